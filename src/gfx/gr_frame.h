// Frame begin and end, the drawing size, viewport and 2D view, the culling rectangle,
// and pixels between device and CPU (read-back, writes, region copies).
#pragma once
#include <cstdint>

#include "gfx/gr_frame_state.h"

struct D3DTexture;
struct Matrix;

bool Start_Frame();
void GR_D3D_BeginFrame();
void GR_D3D_EndFrame();
void GR_SetScreenSize(int width, int height);
void GR_GetScreenSize(int* width, int* height);
void GR_SetViewport(int x, int y, int width, int height);
void GR_D3D_SetViewport(int x, int y, int width, int height);
void GR_SetView2D(float x, float y, float width, float height, float angle);
void GR_ComputeViewBounds(float x, float y, float width, float height, float angle);
void GR_InvalidateCullBounds();
bool Matrix_Invert(Matrix* m);
void GR_UpdateCullBounds();
// Read-back: a zero-filled width * height * 4 block (rows top-down, red first) owned by
// the caller (delete[]), or null when nothing of the rectangle lies in the texture.
uint8_t* GR_D3D_ReadPixels(D3DTexture* t, int x, int y, int width, int height);
uint8_t* GR_D3D_ReadTexturePixels(D3DTexture* t, int x, int y, int width, int height);
uint8_t* GR_D3D_ReadScreenPixels(int x, int y, int width, int height);
uint32_t GR_GetPixelExt(int x, int y);
// While a surface (the application surface during the room's views, or one the game set)
// is the target: its pixel under the point (x, y) as the current matrices and viewport
// draw it, into *out (0 outside the target); true. False while the screen is the target.
bool GR_GetDrawnPixel(float x, float y, uint32_t* out);
// A new 32-bit bitmap of the screen rectangle (clipped to the view bounds' size), or
// null when nothing of it remains. The caller deletes it.
class TBitmap;
TBitmap* GR_Screen_GrabBitmap(int x, int y, int width, int height);
void GR_D3D_WriteTexturePixels(const void* pixels, D3DTexture* t, int x, int y, int width, int height);
// `surface_copy`: a textured quad of the source region into the current target (a device
// copy where that gives the same pixels).
void GR_D3D_CopyRegion(int targetWidth, int targetHeight, int x, int y, D3DTexture* src, int sx, int sy, int width, int height);
// Copies the rectangle (sx, sy, sw, sh) of `src` onto the current target as a device copy
// when that gives the very pixels the plain textured quad of it at room (x, y) and `depth`
// would: the current matrices and viewport put its corners on whole pixels, one texel a
// pixel, and no shader, blending, test or mask could change a texel on the way. False
// (nothing done) otherwise: draw it.
bool GR_D3D_CopyOntoTarget(D3DTexture* src, int sx, int sy, int sw, int sh, float x, float y, float depth);
// Copies the whole of `src` onto the screen texture at (x, y) as a device copy when that
// gives the very pixels a plain textured quad would: the screen is the target, the view
// is the runner's own 2D view of it, and no shader, blending, test, mask or sampling
// could change a texel on the way. False (nothing done) otherwise: draw the quad.
bool GR_D3D_CopyOntoScreen(D3DTexture* src, int x, int y);

// What the run loop calls: a frame's start (its end and present are the device's,
// gr_device.h), and the vertex batch's release at shutdown.
void GR_StartFrame();
void VertexBatch_Free();
