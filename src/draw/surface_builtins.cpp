// The surface and screenshot builtins: thin argument checks over the surface table and
// target stack (gfx/surface.h), surface drawing, read-back and the PNG writer. Every failure here is a runtime error the player may ignore, except
// the two the game cannot go on from (a zero-sized surface, a bad global texture scale).
#include <cstdint>
#include <cstdio>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "draw/draw_services.h"
#include "draw/draw_state.h"
#include "draw/graphic_functions.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "gfx/image.h"
#include "gfx/surface.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "visual/visual_services.h"

namespace {

// Script-callable functions for creating, targeting, drawing, copying and saving surfaces. Each
// reads its arguments from `arg`, checks the surface id where needed and passes the work to the
// surface table, the draw calls or the pixel read-back. The helpers at the top hold the shared
// steps, and the read-back helpers own the buffers they receive and free them after use. Targets
// form a stack, so a copy pushes its destination and pops it again before returning. The two
// registration functions at the end bind script names to these functions.
constexpr int32_t kMaxSurfaceSide = 8192;

inline float F(RValue* a, int i) { return VXGF(a, i); }
inline int32_t I(RValue* a, int i) { return VXGI32(a, i); }
// Reads a colour through the signed conversion and reinterprets the bits, so -1 becomes
// 0xFFFFFFFF.
inline uint32_t U(RValue* a, int i) { return static_cast<uint32_t>(VXGI32(a, i)); }
constexpr uint32_t kWhite = 0xffffffu;

// Asked for on each call rather than cached, so tiled drawing covers the room size in force at
// that moment.
float RoomW() { return float(Visual_GetServices().roomWidth()); }
float RoomH() { return float(Visual_GetServices().roomHeight()); }

void MissingSurface() { Error_Report("Trying to use non-existing surface.", false); }

// Reports the error itself, so callers just skip their work on false and must not report again.
bool SurfaceThere(int32_t id) {
  if (Surface_Exists(id)) return true;
  MissingSurface();
  return false;
}

void CreateSurface(RValue& result, int32_t w, int32_t h, int32_t format, bool special) {
  // Only exact zeros are caught here, before any surface is made. The result is left unwritten on
  // this path.
  if (w == 0 || h == 0) {
    Error_Fatal("Can't create a surface with either a width or height of 0");
    return;
  }
  // `format` matters only for special surfaces; the plain call drops it, which is why
  // `F_SurfaceCreate` can pass -1.
  const int32_t id = special ? Surface_CreateSpecial(w, h, -1, format) : Surface_Create(w, h, -1);
  RValue_MakeReal(&result, double(id));
  char text[96];
  std::snprintf(text, sizeof text, "Create %ix%i surface (id %i)", w, h, id);
  Draw_DebugLog(text);
}

// The surface's pixel at (x, y) as 0xAABBGGRR, 0 when nothing came back.
uint32_t ReadPixel(int32_t id, int32_t x, int32_t y) {
  // A read of one pixel returns a four-byte buffer that this function owns and has to release with
  // `delete[]`.
  uint8_t* p = GR_D3D_ReadPixels(Surface_GetDeviceTexture(id), x, y, 1, 1);
  if (!p) return 0;
  // Each byte is widened to `uint32_t` before shifting, because shifting a promoted `int` left by
  // 24 could run into its sign bit. Bytes 10, 20, 30, FF (hex) give 0xFF302010.
  const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  delete[] p;
  return v;
}

void SavePart(int32_t id, const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
  // The surface test comes first, so a missing surface is reported even when the size is also bad.
  // An empty area or a null name ends quietly.
  if (!SurfaceThere(id) || w <= 0 || h <= 0 || !name) return;
  uint8_t* p = GR_D3D_ReadPixels(Surface_GetDeviceTexture(id), x, y, w, h);
  if (!p) return;
  // The pixels are written as read back, with their own alpha, whereas `SaveScreen` changes them
  // before writing.
  write_png_file(name, p, w, h);
  delete[] p;
}

void CopyPart(int32_t dest, int32_t x, int32_t y, int32_t source, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  // Both ids are checked before anything is pushed, so a missing source leaves the target stack
  // and render state as they were.
  if (!SurfaceThere(dest) || !SurfaceThere(source)) return;
  // From here on each push needs its pop. State is pushed after the target and popped before it,
  // so the two unwind in reverse order; an early return added between them would leave the caller
  // drawing into `dest`.
  if (!Surface_PushTarget(0, dest)) return;
  GR_State_Push();
  // Blending stays on except into surface 0, as the copy always drew.
  GR_State_SetRenderState(RS_ALPHABLENDENABLE, dest != 0 ? 1u : 0u);
  // Depth testing is turned off so that the copied region is not rejected by depth values already
  // present.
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
  // Has to run before the write, since it changes the buffer in place.
  Pixels_SetOpaque(p, w, h);
  write_png_file(name, p, w, h);
  delete[] p;
}

}  // namespace

// Game code's direct entry point.
bool SurfaceSetTarget(int32_t id) { return Surface_PushTarget(0, id); }

namespace {

// ---- surfaces -------------------------------------------------------------------------------------
BUILTIN(F_SurfaceCreate) { CreateSurface(result, I(arg, 0), I(arg, 1), -1, false); }

BUILTIN(F_SurfaceCreateSpecial) { CreateSurface(result, I(arg, 0), I(arg, 1), I(arg, 2), true); }

BUILTIN(F_SurfaceCreateExt) {
  // The name stays registered, so a script calling it gets this error and a result of -1.
  Error_Report("surface_create_ext() not supported", false);
  RValue_MakeReal(&result, -1.0);
}

BUILTIN(F_SurfaceFree) {
  const int32_t id = I(arg, 0);
  // Negative ids are ignored without an error.
  if (id < 0) return;
  // A surface that is still a render target must stay alive until it is popped, so the request is
  // refused and the script has to reset the target first.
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
  Draw_DebugLog(text);
}

BUILTIN(F_SurfaceExists) { RValue_MakeReal(&result, Surface_Exists(I(arg, 0)) ? 1.0 : 0.0); }

BUILTIN(F_SurfaceResize) {
  const int32_t id = I(arg, 0), w = I(arg, 1), h = I(arg, 2);
  // Both sides must lie within 1 to 8192. The test stands before the application surface branch,
  // so that surface obeys the same limits.
  if (w < 1 || w > kMaxSurfaceSide || h < 1 || h > kMaxSurfaceSide) {
    Error_Report("Invalid surface dimensions", false);
    return;
  }
  // Handled before the existence test because the resize is only a request to the draw stage. The
  // result 1 means the request was accepted; until the surface is re-created, its old size is
  // still in effect.
  if (id == g_Surfaces.applicationSurface) {
    // The draw stage re-creates the application surface at the start of its next frame.
    Draw_GetServices().appSurfaceResize(w, h);
    RValue_MakeReal(&result, 1.0);
    return;
  }
  if (!Surface_Exists(id)) {
    Error_Report("Surface does not exist", false);
    return;
  }
  // Neither the result nor the log line is written when the resize fails.
  if (!Surface_Resize(id, w, h)) return;
  RValue_MakeReal(&result, 1.0);
  char text[96];
  std::snprintf(text, sizeof text, "Resize surface to %ix%i (id %i)", w, h, id);
  Draw_DebugLog(text);
}

BUILTIN(F_SurfaceGetWidth) { RValue_MakeReal(&result, double(Surface_GetWidth(I(arg, 0)))); }
BUILTIN(F_SurfaceGetHeight) { RValue_MakeReal(&result, double(Surface_GetHeight(I(arg, 0)))); }

BUILTIN(F_SurfaceGetTexture) {
  // The texture number is carried in a pointer value and is not an address to be dereferenced;
  // widening through `intptr_t` keeps its value, including a negative one.
  RValue_MakePtr(&result, reinterpret_cast<void*>(intptr_t(Surface_GetTexture(I(arg, 0)))));
}

// The plain form uses slot 0 and the extended form below takes the slot as its first argument.
// Both answer 1 or 0 as the push succeeded or not.
BUILTIN(F_SurfaceSetTarget) { RValue_MakeReal(&result, Surface_PushTarget(0, I(arg, 0)) ? 1.0 : 0.0); }
BUILTIN(F_SurfaceSetTargetExt) { RValue_MakeReal(&result, Surface_PushTarget(I(arg, 0), I(arg, 1)) ? 1.0 : 0.0); }
BUILTIN(F_SurfaceResetTarget) { RValue_MakeReal(&result, Surface_PopTarget() ? 1.0 : 0.0); }
BUILTIN(F_SurfaceGetTarget) { RValue_MakeReal(&result, double(Surface_GetTarget())); }

BUILTIN(F_SurfaceGetTargetExt) {
  const int32_t slot = I(arg, 0);
  // Slots run from 0 to 3. The range is checked before the call, so any other slot answers -1
  // without reaching the target table.
  RValue_MakeReal(&result, slot < 0 || slot > 3 ? -1.0 : double(Surface_GetTargetExt(slot)));
}

// The script speaks of disabling while the stored flag means enabled, so the value is inverted
// here and inverted back in the getter.
BUILTIN(F_SurfaceDepthDisable) { g_Surfaces.depthEnabled = !VXGB(arg, 0); }
BUILTIN(F_SurfaceGetDepthDisable) { RValue_MakeReal(&result, g_Surfaces.depthEnabled ? 0.0 : 1.0); }

// ---- drawing surfaces -----------------------------------------------------------------------------
BUILTIN(F_DrawSurface) {
  const int32_t id = I(arg, 0);
  const float x = F(arg, 1), y = F(arg, 2);
  if (SurfaceThere(id)) Surface_Draw(id, x, y);
}

BUILTIN(F_DrawSurfaceExt) {
  const int32_t id = I(arg, 0);
  const float x = F(arg, 1), y = F(arg, 2), xs = F(arg, 3), ys = F(arg, 4), a = F(arg, 5);
  const uint32_t c = U(arg, 6);
  const float alpha = F(arg, 7);
  if (SurfaceThere(id)) Surface_DrawExt(id, x, y, xs, ys, a, c, alpha);
}

BUILTIN(F_DrawSurfaceStretched) {
  const int32_t id = I(arg, 0);
  const float x = F(arg, 1), y = F(arg, 2), w = F(arg, 3), h = F(arg, 4);
  // The short form has no colour or alpha arguments, so it uses white and the current draw alpha;
  // the extended form takes both from the script.
  if (SurfaceThere(id)) Surface_DrawStretched(id, x, y, w, h, kWhite, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSurfaceStretchedExt) {
  const int32_t id = I(arg, 0);
  const float x = F(arg, 1), y = F(arg, 2), w = F(arg, 3), h = F(arg, 4);
  const uint32_t c = U(arg, 5);
  const float alpha = F(arg, 6);
  if (SurfaceThere(id)) Surface_DrawStretched(id, x, y, w, h, c, alpha);
}

BUILTIN(F_DrawSurfacePart) {
  const int32_t id = I(arg, 0);
  const float l = F(arg, 1), t = F(arg, 2), w = F(arg, 3), h = F(arg, 4), x = F(arg, 5), y = F(arg, 6);
  // No check beforehand: `Surface_DrawPart` returns false when it cannot draw, and that is
  // reported as a missing surface. Adding `SurfaceThere` as well would report the same fault
  // twice.
  if (!Surface_DrawPart(id, l, t, w, h, x, y, 1.0f, 1.0f, kWhite, GR_Draw_GetAlpha())) MissingSurface();
}

BUILTIN(F_DrawSurfacePartExt) {
  const int32_t id = I(arg, 0);
  const float l = F(arg, 1), t = F(arg, 2), w = F(arg, 3), h = F(arg, 4), x = F(arg, 5), y = F(arg, 6),
              xs = F(arg, 7), ys = F(arg, 8);
  const uint32_t c = U(arg, 9);
  const float alpha = F(arg, 10);
  if (!Surface_DrawPart(id, l, t, w, h, x, y, xs, ys, c, alpha)) MissingSurface();
}

BUILTIN(F_DrawSurfaceGeneral) {
  const int32_t id = I(arg, 0);
  const float l = F(arg, 1), t = F(arg, 2), w = F(arg, 3), h = F(arg, 4), x = F(arg, 5), y = F(arg, 6),
              xs = F(arg, 7), ys = F(arg, 8), a = F(arg, 9);
  // Four separate colours replace the single one of the other forms, with one alpha shared by all
  // of them.
  const uint32_t c1 = U(arg, 10), c2 = U(arg, 11), c3 = U(arg, 12), c4 = U(arg, 13);
  const float alpha = F(arg, 14);
  if (SurfaceThere(id)) Surface_DrawGeneral(id, l, t, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
}

BUILTIN(F_DrawSurfaceTiled) {
  const int32_t id = I(arg, 0);
  const float x = F(arg, 1), y = F(arg, 2);
  if (SurfaceThere(id))
    Surface_DrawTiled(id, x, y, 1.0f, 1.0f, true, true, 0.0f, 0.0f, RoomW(), RoomH(), kWhite, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSurfaceTiledExt) {
  const int32_t id = I(arg, 0);
  const float x = F(arg, 1), y = F(arg, 2), xs = F(arg, 3), ys = F(arg, 4);
  const uint32_t c = U(arg, 5);
  const float alpha = F(arg, 6);
  // Both tiling flags are on and the area runs from 0, 0 to the room's size, so x and y only shift
  // the pattern.
  if (SurfaceThere(id)) Surface_DrawTiled(id, x, y, xs, ys, true, true, 0.0f, 0.0f, RoomW(), RoomH(), c, alpha);
}

// ---- reading, copying and saving surfaces ---------------------------------------------------------
BUILTIN(F_SurfaceGetpixelExt) {
  const int32_t id = I(arg, 0);
  if (!SurfaceThere(id)) return;
  // A `double` holds any 32-bit value exactly, so the alpha in the top byte survives. 0xFF302010
  // is returned as 4281344016, not as a negative number.
  RValue_MakeReal(&result, double(ReadPixel(id, I(arg, 1), I(arg, 2))));
}

BUILTIN(F_SurfaceGetpixel) {
  const int32_t id = I(arg, 0);
  if (!SurfaceThere(id)) return;
  // The mask drops the alpha byte: 0xFF302010 becomes 0x302010, which is 3153936.
  RValue_MakeReal(&result, double(ReadPixel(id, I(arg, 1), I(arg, 2)) & 0xFFFFFFu));
}

BUILTIN(F_SurfaceCopy) {
  const int32_t source = I(arg, 3);
  // The source's size is fetched before its existence is checked. `CopyPart` makes that check, so
  // the size is not used for a missing source.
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

// ---- screenshots --------------------------------------------------------------------------------------
BUILTIN(F_ScreenSave) {
  int32_t r[4];
  Draw_GetServices().appSurfaceWindowRect(r);
  // The rectangle holds left, top, right and bottom edges, so width and height are differences:
  // edges 100, 50, 740, 530 give 640 by 480.
  SaveScreen(VXGS(arg, 0), r[0], r[1], r[2] - r[0], r[3] - r[1]);
}

BUILTIN(F_ScreenSavePart) {
  int32_t x = I(arg, 1), y = I(arg, 2), w = I(arg, 3), h = I(arg, 4);
  // Clips the left edge by shrinking the width before moving x. With x = -10 and w = 100 the
  // result is x = 0 and w = 90, so the right edge stays at 90. Setting x first would lose the
  // amount to subtract.
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  // Clips against the window after x and y are final. In a window 640 wide, x = 600 and w = 90
  // leave 40. An x beyond the window makes the width negative, which `SaveScreen` turns away
  // without writing a file.
  if (w > GR_Window_GetWidth() - x) w = GR_Window_GetWidth() - x;
  if (h > GR_Window_GetHeight() - y) h = GR_Window_GetHeight() - y;
  SaveScreen(VXGS(arg, 0), x, y, w, h);
}

}  // namespace

// Registered apart from the surface rows, so a caller can bind the screenshot names on their own.
void Surface_RegisterScreenshotBuiltins() {
  Function_Add("screen_save", F_ScreenSave, 1);
  Function_Add("screen_save_part", F_ScreenSavePart, 5);
}

// The last number is the argument count and must cover the highest index a function reads:
// `draw_surface_general` reads up to argument 14 and so is registered with 15.
void Surface_RegisterBuiltins() {
  Function_Add("surface_create", F_SurfaceCreate, 2);
  Function_Add("surface_create_ext", F_SurfaceCreateExt, 3);
  Function_Add("surface_create_special", F_SurfaceCreateSpecial, 3);
  Function_Add("surface_resize", F_SurfaceResize, 3);
  Function_Add("surface_free", F_SurfaceFree, 1);
  Function_Add("surface_exists", F_SurfaceExists, 1);
  Function_Add("surface_get_width", F_SurfaceGetWidth, 1);
  Function_Add("surface_get_height", F_SurfaceGetHeight, 1);
  Function_Add("surface_get_texture", F_SurfaceGetTexture, 1);
  Function_Add("surface_get_target", F_SurfaceGetTarget, 0);
  Function_Add("surface_set_target", F_SurfaceSetTarget, 1);
  Function_Add("surface_get_target_ext", F_SurfaceGetTargetExt, 1);
  Function_Add("surface_set_target_ext", F_SurfaceSetTargetExt, 2);
  Function_Add("surface_reset_target", F_SurfaceResetTarget, 0);
  Function_Add("surface_depth_disable", F_SurfaceDepthDisable, 1);
  Function_Add("surface_get_depth_disable", F_SurfaceGetDepthDisable, 0);
  Function_Add("draw_surface", F_DrawSurface, 3);
  Function_Add("draw_surface_ext", F_DrawSurfaceExt, 8);
  Function_Add("draw_surface_stretched", F_DrawSurfaceStretched, 5);
  Function_Add("draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7);
  Function_Add("draw_surface_part", F_DrawSurfacePart, 7);
  Function_Add("draw_surface_part_ext", F_DrawSurfacePartExt, 11);
  Function_Add("draw_surface_general", F_DrawSurfaceGeneral, 15);
  Function_Add("draw_surface_tiled", F_DrawSurfaceTiled, 3);
  Function_Add("draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7);
  Function_Add("surface_save", F_SurfaceSave, 2);
  Function_Add("surface_save_part", F_SurfaceSavePart, 6);
  Function_Add("surface_getpixel", F_SurfaceGetpixel, 3);
  Function_Add("surface_getpixel_ext", F_SurfaceGetpixelExt, 3);
  Function_Add("surface_copy", F_SurfaceCopy, 4);
  Function_Add("surface_copy_part", F_SurfaceCopyPart, 8);
}
