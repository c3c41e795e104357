// The surface, texture and screenshot builtins: thin argument checks over the surface
// table and target stack (gfx/surface.h), the texture table (gfx/texture.h), read-back
// and the PNG writer. Every failure here is a runtime error the player may ignore, except
// the two the game cannot go on from (a zero-sized surface, a bad global texture scale).
#include <cstdint>
#include <cstdio>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "data/data_services.h"
#include "draw/graphic_functions.h"
#include "scene/draw_room.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "gfx/image.h"
#include "gfx/surface.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"

namespace {

constexpr int32_t kDebugLogKind = 4;
constexpr int32_t kMaxSurfaceSide = 8192;

inline int32_t I(RValue* a, int i) { return VXGI32(a, i); }

// Surface life-cycle lines for the remote debugger, when it listens.
void DebugLog(const char* text) {
  const DataServices& s = Data_GetServices();
  if (s.debuggerWantsMessages()) s.debuggerQueueMessage(kDebugLogKind, text);
}

bool SurfaceThere(int32_t id) {
  if (Surface_Exists(id)) return true;
  Error_Report("Trying to use non-existing surface.", false);
  return false;
}

void CreateSurface(RValue& result, int32_t w, int32_t h, int32_t format, bool special) {
  if (w == 0 || h == 0) {
    Error_Fatal("Can't create a surface with either a width or height of 0");
    return;
  }
  const int32_t id = special ? Surface_CreateSpecial(w, h, -1, format) : Surface_Create(w, h, -1);
  RValue_MakeReal(&result, double(id));
  char text[96];
  std::snprintf(text, sizeof text, "Create %ix%i surface (id %i)", w, h, id);
  DebugLog(text);
}

// The surface's pixel at (x, y) as 0xAABBGGRR, 0 when nothing came back.
uint32_t ReadPixel(int32_t id, int32_t x, int32_t y) {
  uint8_t* p = GR_D3D_ReadPixels(Surface_GetDeviceTexture(id), x, y, 1, 1);
  if (!p) return 0;
  const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  delete[] p;
  return v;
}

void SavePart(int32_t id, const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!SurfaceThere(id) || w <= 0 || h <= 0 || !name) return;
  uint8_t* p = GR_D3D_ReadPixels(Surface_GetDeviceTexture(id), x, y, w, h);
  if (!p) return;
  write_png_file(name, p, w, h);
  delete[] p;
}

void CopyPart(int32_t dest, int32_t x, int32_t y, int32_t source, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  if (!SurfaceThere(dest) || !SurfaceThere(source)) return;
  if (!Surface_PushTarget(0, dest)) return;
  GR_State_Push();
  // Blending stays on except into surface 0, as the copy always drew.
  GR_State_SetRenderState(RS_ALPHABLENDENABLE, dest != 0 ? 1u : 0u);
  GR_State_SetRenderState(RS_ZENABLE, 0);
  GR_D3D_CopyRegion(Surface_GetWidth(dest), Surface_GetHeight(dest), x, y, Surface_GetDeviceTexture(source), sx, sy,
                    w, h);
  GR_State_Pop();
  Surface_PopTarget();
}

void SaveScreen(const char* name, int x, int y, int w, int h) {
  if (!name || w <= 0 || h <= 0) return;
  uint8_t* p = GR_D3D_ReadScreenPixels(x, y, w, h);
  if (!p) return;
  Pixels_SetOpaque(p, w, h);
  write_png_file(name, p, w, h);
  delete[] p;
}

// A script's texture value: the id of a live texture, else -1.
int TextureIdOf(RValue* arg, int i, TexturePageEntry** entry = nullptr) {
  int id = -1;
  if (!GR_Texture_ResolveValue(VXGPtr(arg, i), &id, entry)) return -1;
  return id;
}

bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace

// ---- surfaces -------------------------------------------------------------------------------------
BUILTIN(F_SurfaceCreate) { CreateSurface(result, I(arg, 0), I(arg, 1), -1, false); }

BUILTIN(F_SurfaceCreateSpecial) { CreateSurface(result, I(arg, 0), I(arg, 1), I(arg, 2), true); }

BUILTIN(F_SurfaceCreateExt) {
  Error_Report("surface_create_ext() not supported", false);
  RValue_MakeReal(&result, -1.0);
}

BUILTIN(F_SurfaceFree) {
  const int32_t id = I(arg, 0);
  if (id < 0) return;
  if (Surface_IsOnStack(id)) {
    Error_Show(
        "Surface in use via surface_set_target(). It can not be freed until it has been removed from the surface "
        "stack.",
        false);
    return;
  }
  Surface_Free(id, false);
  char text[64];
  std::snprintf(text, sizeof text, "Free surface (id %i)", id);
  DebugLog(text);
}

BUILTIN(F_SurfaceExists) { RValue_MakeReal(&result, Surface_Exists(I(arg, 0)) ? 1.0 : 0.0); }

BUILTIN(F_SurfaceResize) {
  const int32_t id = I(arg, 0), w = I(arg, 1), h = I(arg, 2);
  if (w < 1 || w > kMaxSurfaceSide || h < 1 || h > kMaxSurfaceSide) {
    Error_Report("Invalid surface dimensions", false);
    return;
  }
  if (id == g_ApplicationSurface) {
    // The draw stage re-creates the application surface at the start of its next frame.
    g_Render.requestedWidth = w;
    g_Render.requestedHeight = h;
    g_Render.pendingWidth = w;
    g_Render.pendingHeight = h;
    g_Render.pendingResize = true;
    RValue_MakeReal(&result, 1.0);
    return;
  }
  if (!Surface_Exists(id)) {
    Error_Report("Surface does not exist", false);
    return;
  }
  if (!Surface_Resize(id, w, h)) return;
  RValue_MakeReal(&result, 1.0);
  char text[96];
  std::snprintf(text, sizeof text, "Resize surface to %ix%i (id %i)", w, h, id);
  DebugLog(text);
}

BUILTIN(F_SurfaceGetWidth) { RValue_MakeReal(&result, double(Surface_GetWidth(I(arg, 0)))); }
BUILTIN(F_SurfaceGetHeight) { RValue_MakeReal(&result, double(Surface_GetHeight(I(arg, 0)))); }

BUILTIN(F_SurfaceGetTexture) {
  RValue_MakePtr(&result, reinterpret_cast<void*>(intptr_t(Surface_GetTexture(I(arg, 0)))));
}

BUILTIN(F_SurfaceSetTarget) { RValue_MakeReal(&result, Surface_PushTarget(0, I(arg, 0)) ? 1.0 : 0.0); }
BUILTIN(F_SurfaceSetTargetExt) { RValue_MakeReal(&result, Surface_PushTarget(I(arg, 0), I(arg, 1)) ? 1.0 : 0.0); }
BUILTIN(F_SurfaceResetTarget) { RValue_MakeReal(&result, Surface_PopTarget() ? 1.0 : 0.0); }
BUILTIN(F_SurfaceGetTarget) { RValue_MakeReal(&result, double(Surface_GetTarget())); }

BUILTIN(F_SurfaceGetTargetExt) {
  const int32_t slot = I(arg, 0);
  RValue_MakeReal(&result, slot < 0 || slot > 3 ? -1.0 : double(Surface_GetTargetExt(slot)));
}

BUILTIN(F_SurfaceDepthDisable) { g_SurfaceDepthEnabled = !VXGB(arg, 0); }
BUILTIN(F_SurfaceGetDepthDisable) { RValue_MakeReal(&result, g_SurfaceDepthEnabled ? 0.0 : 1.0); }

BUILTIN(F_SurfaceGetpixelExt) {
  const int32_t id = I(arg, 0);
  if (!SurfaceThere(id)) return;
  RValue_MakeReal(&result, double(ReadPixel(id, I(arg, 1), I(arg, 2))));
}

BUILTIN(F_SurfaceGetpixel) {
  const int32_t id = I(arg, 0);
  if (!SurfaceThere(id)) return;
  RValue_MakeReal(&result, double(ReadPixel(id, I(arg, 1), I(arg, 2)) & 0xFFFFFFu));
}

BUILTIN(F_SurfaceCopy) {
  const int32_t source = I(arg, 3);
  CopyPart(I(arg, 0), I(arg, 1), I(arg, 2), source, 0, 0, Surface_GetWidth(source), Surface_GetHeight(source));
}

BUILTIN(F_SurfaceCopyPart) {
  CopyPart(I(arg, 0), I(arg, 1), I(arg, 2), I(arg, 3), I(arg, 4), I(arg, 5), I(arg, 6), I(arg, 7));
}

BUILTIN(F_SurfaceSave) {
  const int32_t id = I(arg, 0);
  SavePart(id, VXGS(arg, 1), 0, 0, Surface_GetWidth(id), Surface_GetHeight(id));
}

BUILTIN(F_SurfaceSavePart) { SavePart(I(arg, 0), VXGS(arg, 1), I(arg, 2), I(arg, 3), I(arg, 4), I(arg, 5)); }

// Game code's direct entry point.
bool SurfaceSetTarget(int32_t id) { return Surface_PushTarget(0, id); }

// ---- screenshots --------------------------------------------------------------------------------------
BUILTIN(F_ScreenSave) {
  int32_t r[4];
  AppSurface_GetWindowRect(r);
  SaveScreen(VXGS(arg, 0), r[0], r[1], r[2] - r[0], r[3] - r[1]);
}

BUILTIN(F_ScreenSavePart) {
  int32_t x = I(arg, 1), y = I(arg, 2), w = I(arg, 3), h = I(arg, 4);
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  if (w > GR_Window_GetWidth() - x) w = GR_Window_GetWidth() - x;
  if (h > GR_Window_GetHeight() - y) h = GR_Window_GetHeight() - y;
  SaveScreen(VXGS(arg, 0), x, y, w, h);
}

// ---- textures -------------------------------------------------------------------------------------------
BUILTIN(F_TextureExists) {
  int id = -1;
  const bool live = GR_Texture_ResolveValue(VXGPtr(arg, 0), &id) && id >= 0;
  RValue_MakeReal(&result, live ? 1.0 : 0.0);
}

BUILTIN(F_TextureGetWidth) {
  TexturePageEntry* entry = nullptr;
  const int id = TextureIdOf(arg, 0, &entry);
  const GRTexture* t = !entry && id >= 0 ? GR_Texture_Get(id) : nullptr;
  RValue_MakeReal(&result, t ? double(float(t->width) * t->texelWidth) : 1.0);
}

BUILTIN(F_TextureGetHeight) {
  TexturePageEntry* entry = nullptr;
  const int id = TextureIdOf(arg, 0, &entry);
  const GRTexture* t = !entry && id >= 0 ? GR_Texture_Get(id) : nullptr;
  RValue_MakeReal(&result, t ? double(float(t->height) * t->texelHeight) : 1.0);
}

BUILTIN(F_TextureGetUVs) {
  TexturePageEntry* e = nullptr;
  const int id = TextureIdOf(arg, 0, &e);
  const GRTexture* t = e && id >= 0 ? GR_Texture_Get(id) : nullptr;
  RValue_MakeTextureUVs(&result, e, t);
}

BUILTIN(F_TexturePreload) {
  const int id = TextureIdOf(arg, 0);
  if (id >= 0) GR_Texture_Preload(id);
}

BUILTIN(F_TextureSetPriority) {
  const int id = TextureIdOf(arg, 0);
  if (id >= 0) GR_Texture_SetPriority(id, float(I(arg, 1)));
}

BUILTIN(F_TextureSetInterpolation) { GR_State_SetInterpolation(VXGB(arg, 0)); }

BUILTIN(F_TextureSetInterpolationExt) {
  const int32_t stage = I(arg, 0);
  if (stage <= 7) GR_State_SetInterpolationExt(stage, VXGB(arg, 1));
}

BUILTIN(F_TextureSetRepeat) { GR_State_SetRepeat(VXGB(arg, 0)); }

BUILTIN(F_TextureSetRepeatExt) {
  const int32_t stage = I(arg, 0);
  if (stage <= 7) GR_State_SetRepeatExt(stage, VXGB(arg, 1));
}

BUILTIN(F_TextureSetBlending) { GR_Batch_Flush(); }

BUILTIN(F_TextureGlobalScale) {
  const int32_t scale = I(arg, 0);
  if (!PowerOfTwo(scale)) {
    Error_Fatal("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
    return;
  }
  GR_Texture_SetScale(scale);
}
