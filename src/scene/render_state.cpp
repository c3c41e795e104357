// The draw stage's shared settings and the application surface's place in the window. See
// render_state.h.
#include "scene/render_state.h"

#include "gfx/gr_device_state.h"
#include "gfx/surface.h"

RenderState g_Render;

// All of the window, or the surface fitted to its aspect.
void AppSurface_GetWindowArea(float* left, float* top, float* width, float* height) {
  const float W = float(g_GRDisplay.backBufferWidth), H = float(g_GRDisplay.backBufferHeight);
  *left = 0;
  *top = 0;
  *width = W;
  *height = H;
  const int32_t sw = Surface_GetWidth(g_Surfaces.applicationSurface), sh = Surface_GetHeight(g_Surfaces.applicationSurface);
  // Keep aspect: the header's information flag 0x10, or switched on by the game.
  const bool keepAspect = g_Render.keepAspect || (g_GRDevice.creationFlags & 0x10u) != 0;
  if (!keepAspect || sw <= 0 || sh <= 0) return;
  const float fitted = W * float(sh) / float(sw);
  if (H > fitted) {
    *height = fitted;
    *top = (H - fitted) / 2;
  } else if (H < fitted) {
    *width = H * float(sw) / float(sh);
    *left = (W - *width) / 2;
  }
}

void AppSurface_GetWindowRect(int32_t rect[4]) {
  float l, t, w, h;
  AppSurface_GetWindowArea(&l, &t, &w, &h);
  rect[0] = int32_t(l);
  rect[1] = int32_t(t);
  rect[2] = int32_t(l + w);
  rect[3] = int32_t(t + h);
}
