// The frame's drawing size, viewport, 2D view and culling rectangle: the record the frame
// operations (gr_frame.h) keep and the vertex batch reads when it clears.
#pragma once

// Main thread only; the frame operations write it.
struct GRFrameState {
  int drawWidth = 0, drawHeight = 0;            // the drawing size
  int viewport[4] = {0, 0, 0, 0};               // last GR_SetViewport
  int deviceViewport[4] = {0, 0, 0, 0};         // last sent to the device
  float view2D[5] = {0, 0, 0, 0, 0};            // x, y, width, height, angle
  int viewBounds[4] = {0, 0, 0, 0};             // left, top, right, bottom
  bool orthographic = true;                     // the projection is orthographic (false: a perspective one)
  float projNear = 1.0f, projFar = 32000.0f;    // near and far planes of the 2D view's projection (not read)
  int cullRect[4] = {0, 0, 0, 0};               // the view bounds through the inverse world matrix: what quads are culled against
  bool cullStale = true;                        // cullRect must be worked out again from the matrices
  int frameOpen = 0;                            // 1 between GR_D3D_BeginFrame and GR_D3D_EndFrame
};
extern GRFrameState g_GRFrame;
