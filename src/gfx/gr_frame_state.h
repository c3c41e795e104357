// What the frame draws with: the matrix slots, the drawing size, viewport and 2D view, the
// culling rectangle and switch, and the last clear colour. The frame operations
// (gr_frame.h), the batch's matrix setters and clears (gr_batch.h) and the transform layer
// keep it; the shaders and the state shadow read the matrices.
#pragma once
#include <cstdint>

#include "gfx/matrix.h"

// Main thread only; the frame operations write it.
struct GRFrameState {
  // The device-side matrices by slot (MATRIX_WORLD ..): world, view, projection and their
  // two products; GR_SetMatrix and its kin write them. All start as the identity.
  Matrix matrices[MATRIX_MAX] = {
      {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
  };
  int drawWidth = 0, drawHeight = 0;            // the drawing size
  int viewport[4] = {0, 0, 0, 0};               // last GR_SetViewport
  int deviceViewport[4] = {0, 0, 0, 0};         // last sent to the device
  float view2D[5] = {0, 0, 0, 0, 0};            // x, y, width, height, angle
  int viewBounds[4] = {0, 0, 0, 0};             // left, top, right, bottom
  bool orthographic = true;                     // the projection is orthographic (false: a perspective one)
  float projNear = 1.0f, projFar = 32000.0f;    // near and far planes of the 2D view's projection (not read)
  // The view bounds through the inverse world matrix: what quads are culled against.
  int cullRect[4] = {0, 0, 0, 0};
  bool cullStale = true;                        // cullRect must be worked out again from the matrices
  // While set, sprite drawing skips its culling test (saved and restored by the surface
  // target stack; set while the room draws the cursor and by the orthographic set-up).
  uint8_t cullDisable = 0;
  uint32_t lastClearColour = 0;                 // colour word of the last colour clear (GR_Clear)
  int frameOpen = 0;                            // 1 between GR_D3D_BeginFrame and GR_D3D_EndFrame
};
extern GRFrameState g_GRFrame;
