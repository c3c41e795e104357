// Surfaces: off-screen images that scripts and the engine draw into and then draw like
// textures. The surface table, the application surface's bookkeeping, the 17-level
// target stack behind surface_set_target / surface_reset_target, the surface drawing
// operations and reading a surface back.
#pragma once
#include <cstdint>

struct D3DTexture;
class TBitmap;

struct Surface {
  int32_t id = 0;
  int32_t textureId = -1;     // its render-target texture (gfx/texture.h); -1 once released
  int32_t width = 0;
  int32_t height = 0;
};

constexpr int32_t SURFACE_NONE = int32_t(0xFEEEDEADu);
constexpr int SURFACE_STACK_LEVELS = 17;

// What the surface table shares with the room's draw passes and the surface builtins
// (main thread only).
struct SurfaceShared {
  int32_t applicationSurface = SURFACE_NONE;  // the application surface's id (SURFACE_NONE: none)
  // The kept size that width and height queries answer for it (-1: none kept; 1 x 1 once
  // the surface is freed).
  int32_t applicationWidth = -1, applicationHeight = -1;
  bool depthEnabled = true;                   // new surfaces get a depth buffer (surface_depth_disable clears it)
};
extern SurfaceShared g_Surfaces;

int32_t Surface_Create(int32_t width, int32_t height, int32_t id);
int32_t Surface_CreateSpecial(int32_t width, int32_t height, int32_t id, int32_t format);
bool Surface_Exists(int32_t id);
int32_t Surface_Count();  // the surfaces in the table (the application surface included)
Surface* Surface_Get(int32_t id);
// Every surface id in table order: chain by chain from the first, each chain in order.
void Surface_VisitIds(void (*visit)(int32_t id, void* context), void* context);
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
D3DTexture* Surface_GetDeviceTexture(int32_t id);   // null without a surface or texture
bool Surface_Free(int32_t id, bool force);
bool Surface_ReleaseTexture(int32_t id);
bool Surface_Resize(int32_t id, int32_t width, int32_t height);
void Surface_FreeAll();
bool Surface_IsOnStack(int32_t id);
bool Surface_PushTarget(int slot, int32_t id);
int Surface_PopTarget();
int32_t Surface_GetTarget();
int32_t Surface_GetTargetExt(int slot);
int Surface_StackDepth();
// Forgets every surface and the stack without touching the device (game restart, tests).
void Surface_ResetAll();
// Forgets every surface, leaving their textures alone: the texture table was freed as a
// whole (GR_Texture_FreeAll).
void Surface_ForgetTable();
TBitmap* Surface_GrabBitmap(int32_t id, int x, int y, int width, int height);
// The whole surface's pixels as width x height x 4 bytes (red first, rows top-down), read
// into `out` / replaced from `pixels`; false without the surface or its device texture.
bool Surface_ReadPixels(int32_t id, uint8_t* out);
bool Surface_WritePixels(int32_t id, const uint8_t* pixels);

// The graphics back end's rows in the lower layers' service tables (the files layer's
// surface rows); the device start fills them.
void Gfx_InstallServices();

bool Surface_Draw(int32_t id, float x, float y);
bool Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha);
bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                      float yscale, uint32_t colour, float alpha);
bool Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
bool Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool tileH, bool tileV, float areaLeft,
                       float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha);
