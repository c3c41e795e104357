// The start-up splash. See splash.h.
#include "shell/splash.h"

#include <algorithm>
#include <vector>

#include "files/loadsave.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "gfx/image.h"
#include "gfx/quad.h"
#include "gfx/texture.h"
#include "shell/shell_state.h"

namespace {

// The image as a texture, decoded once for the splash's frames; -1 when there is none.
int SplashTexture(bool builtin) {
  ShellState& sh = g_Shell;
  if (sh.splashTexture >= 0 && sh.splashTextureBuiltin == builtin && GR_Texture_Exists(sh.splashTexture))
    return sh.splashTexture;
  Splash_Release();
  if (builtin) {
    const uint8_t* data = nullptr;
    int size = 0;
    if (BuiltinImage_Get(BUILTIN_IMAGE_SPLASH, &data, &size) && size > 0)
      sh.splashTexture = GR_Texture_Create(1, 1, data, size_t(size));
  } else {
    std::vector<uint8_t> bytes;
    // A one-pixel texture's raw size would read four bytes as pixels: an image file is
    // never that short.
    if (LoadSave_ReadBundleFile("splash.png", bytes) && bytes.size() > 4)
      sh.splashTexture = GR_Texture_Create(1, 1, bytes.data(), bytes.size());
  }
  sh.splashTextureBuiltin = builtin;
  return sh.splashTexture;
}

}  // namespace

bool Splash_DrawFrame(bool builtinImage) {
  if (!GR_D3D_Device) return false;
  const int id = SplashTexture(builtinImage);
  const GRTexture* t = id >= 0 ? GR_Texture_Get(id) : nullptr;
  if (!t || t->width <= 0 || t->height <= 0) return false;
  int w = GR_Window_GetWidth(), h = GR_Window_GetHeight();
  if (w <= 0 || h <= 0) GR_GetScreenSize(&w, &h);
  if (w <= 0 || h <= 0) return false;

  const bool interpolation = GR_State_GetInterpolation();
  GR_State_SetInterpolation(true);
  Start_Frame();
  GR_SetViewport(0, 0, w, h);
  GR_SetView2D(0.0f, 0.0f, float(w), float(h), 0.0f);
  GR_Clear(0xFF000000u, 1.0f, 0, 1);
  // Filled with its aspect ratio kept: bars at the sides of a wider window, above and
  // below in a narrower one.
  const float scale = std::min(float(w) / float(t->width), float(h) / float(t->height));
  const float x = (float(w) - float(t->width) * scale) * 0.5f;
  const float y = (float(h) - float(t->height) * scale) * 0.5f;
  GR_Texture_Draw(id, 0.0f, 0.0f, x, y, scale, scale, 0.0f, 0xFFFFFFu, 1.0f);
  End_Frame(true);
  GR_State_SetInterpolation(interpolation);
  return true;
}

void Splash_Release() {
  int& texture = g_Shell.splashTexture;
  if (texture >= 0 && GR_Texture_Exists(texture)) GR_Texture_Free(texture);
  texture = -1;
}
