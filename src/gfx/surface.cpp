// Surfaces and the target stack. See surface.h.
#include "gfx/surface.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/error.h"
#include "files/files_services.h"
#include "gfx/bitmap.h"
#include "gfx/gfx_services.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device_state.h"
#include "gfx/gr_frame.h"
#include "gfx/gr_targets.h"
#include "gfx/matrix_transform.h"
#include "gfx/quad.h"
#include "gfx/texture.h"

// Keeps surfaces in a table by id, each an entry with a size and the id of its texture in the
// texture table, and keeps the stack of render targets they are drawn into. Creating a surface
// makes the entry and its device texture together, and the draw functions look the id up and hand
// the texture id on to the texture code. A push on slot 0 saves the viewport, view, cull flag and
// bound slots, and a pop puts them back, so the two must balance. Code that changes targets, frees
// textures or reads pixels flushes the batch first, so queued draws still land where they were
// meant to.
SurfaceShared g_Surfaces;

namespace {

// What was in effect just before a push. `bound` is a copy of all four slots, so a pop can both
// restore them and, by comparing, tell whether the device targets have to change at all.
struct StackLevel {
  int32_t viewport[4];
  GfxCameraView view;  // the active camera's (version 2), else the 2D view's rectangle
  uint8_t cullDisable;
  int32_t bound[4];
};

// The surface table's own state (main thread only).
struct SurfaceTable {
  // 128 chains keyed by the id's low bits; new entries go to the tail of their chain.
  std::vector<Surface*> buckets[128];
  int32_t nextId = 0;                           // the id the next surface made without one gets
  int32_t slots[4] = {-1, -1, -1, -1};          // the surface set as target 0..3 at the current level (-1: none)
  StackLevel levels[SURFACE_STACK_LEVELS];      // what each push of the target stack saved
  int depth = 0;                                // pushes on the target stack (0: the frame's own target)
};
SurfaceTable g_table;

// The surface table empties with the texture table that holds its textures.
[[maybe_unused]] const bool kTableHook = (g_GRTextureTableHooks.tableFreed = Surface_ForgetTable, true);

// The cast to unsigned keeps the index in 0..127 for a negative id too: 130 lands in chain 2, -1
// in chain 127.
std::vector<Surface*>& Chain(int32_t id) { return g_table.buckets[uint32_t(id) & 127u]; }

void Insert(Surface* s) { Chain(s->id).push_back(s); }

// Deletes the entry only, not its texture, so a caller that still holds a texture must free it
// first. Pointers got from Surface_Get for this id dangle afterwards.
void Remove(int32_t id) {
  auto& c = Chain(id);
  for (size_t i = 0; i < c.size(); ++i)
    if (c[i]->id == id) {
      delete c[i];
      c.erase(c.begin() + long(i));
      return;
    }
}

// Looks at the current level only; surfaces bound at levels further down are found by
// Surface_IsOnStack.
bool BoundInSlot(int32_t id) {
  for (int32_t s : g_table.slots)
    if (s == id) return true;
  return false;
}

// Frees a surface's texture, taking it off the current target first.
void FreeTexture(Surface* s) {
  // The pop comes first because it flushes queued draws and switches targets, which has to happen
  // while the texture still exists.
  if (BoundInSlot(s->id)) Surface_PopTarget();
  if (s->textureId >= 0) GR_Texture_Free(s->textureId);
  s->textureId = -1;
}

// A negative id asks for a new entry; any other id must already exist and gets a new texture in
// its old entry. Either way a failure removes the entry, so a reused id stops existing as well.
int32_t CreateWithFormat(int32_t width, int32_t height, int32_t id, int32_t format) {
  Surface* s = nullptr;
  if (id < 0) {
    // nextId only moves forward until Surface_ResetAll, so the id of a freed surface is not handed
    // out again and a stale id cannot reach a newer surface.
    id = g_table.nextId;
    while (Surface_Exists(id)) ++id;
    g_table.nextId = id + 1;
    s = new Surface;
    s->id = id;
    Insert(s);
  } else {
    s = Surface_Get(id);
    if (!s) return -1;
    // A texture it still has would be lost.
    if (s->textureId >= 0) FreeTexture(s);
  }
  // Format kinds 1 and 2 have no pixel layout of their own on this device: they are made
  // as 32-bit RGBA like every other surface.
  (void)format;
  int32_t texture = -1;
  if (GR_D3D_Device) {
    texture = GR_Texture_CreateRenderTarget(width, height, g_Surfaces.depthEnabled ? 4 : 0, 6);
    D3DTexture* t = GR_Texture_GetD3D(texture);
    // The device texture is made now rather than at first use, so that a refusal shows up as a
    // failed creation. A texture id without a device texture behind it is given back just below.
    if (t) GR_D3D_EnsureResident(t);
    if (texture >= 0 && (!t || !t->tex)) {
      GR_Texture_Free(texture);
      texture = -1;
    }
  }
  // Also reached when there is no device, since `texture` then stays -1.
  if (texture < 0) {
    if (id == g_Surfaces.applicationSurface) g_Surfaces.applicationWidth = g_Surfaces.applicationHeight = 1;
    Remove(id);
    return -1;
  }
  s->textureId = texture;
  s->width = width;
  s->height = height;
  // The application surface's size is mirrored here because Surface_GetWidth and Surface_GetHeight
  // answer for it from g_Surfaces and not from the entry.
  if (id == g_Surfaces.applicationSurface) {
    g_Surfaces.applicationWidth = width;
    g_Surfaces.applicationHeight = height;
  }
  return id;
}

void SetViewRect(float x, float y, float w, float h, float angle) {
  // The camera gets the first try in version 2; when it declines, the plain 2D view is set
  // instead.
  if (g_GRDevice.version2 && Gfx_GetServices().cameraViewRect(x, y, w, h, angle)) return;
  GR_SetView2D(x, y, w, h, angle);
}

}  // namespace

int32_t Surface_Create(int32_t width, int32_t height, int32_t id) { return CreateWithFormat(width, height, id, 0); }

int32_t Surface_CreateSpecial(int32_t width, int32_t height, int32_t id, int32_t format) {
  return CreateWithFormat(width, height, id, format);
}

Surface* Surface_Get(int32_t id) {
  for (Surface* s : Chain(id))
    if (s->id == id) return s;
  return nullptr;
}

// Counts entries, including those whose texture was released.
int32_t Surface_Count() {
  size_t n = 0;
  for (const std::vector<Surface*>& chain : g_table.buckets) n += chain.size();
  return static_cast<int32_t>(n);
}

// `visit` must not create or free surfaces: the loop walks the chains themselves, and a changed
// chain would invalidate it.
void Surface_VisitIds(void (*visit)(int32_t id, void* context), void* context) {
  for (const std::vector<Surface*>& chain : g_table.buckets)
    for (const Surface* s : chain) visit(s->id, context);
}

bool Surface_Exists(int32_t id) { return Surface_Get(id) != nullptr; }

int32_t Surface_GetWidth(int32_t id) {
  if (id == g_Surfaces.applicationSurface) return g_Surfaces.applicationWidth;
  Surface* s = Surface_Get(id);
  return s ? s->width : -1;
}

int32_t Surface_GetHeight(int32_t id) {
  if (id == g_Surfaces.applicationSurface) return g_Surfaces.applicationHeight;
  Surface* s = Surface_Get(id);
  return s ? s->height : -1;
}

int32_t Surface_GetTexture(int32_t id) {
  Surface* s = Surface_Get(id);
  return s ? s->textureId : -1;
}

D3DTexture* Surface_GetDeviceTexture(int32_t id) {
  Surface* s = Surface_Get(id);
  return s ? GR_Texture_GetD3D(s->textureId) : nullptr;
}

// The application surface goes only with `force`. The texture is freed before the entry, because
// FreeTexture still reads the entry that Remove deletes.
bool Surface_Free(int32_t id, bool force) {
  Surface* s = Surface_Get(id);
  if (!s || (id == g_Surfaces.applicationSurface && !force)) return false;
  GR_Batch_Flush();
  FreeTexture(s);
  Remove(id);
  if (id == g_Surfaces.applicationSurface) g_Surfaces.applicationSurface = SURFACE_NONE;
  return true;
}

// Drops the texture but keeps the entry and its id, which is what lets Surface_Resize create again
// under the same id.
bool Surface_ReleaseTexture(int32_t id) {
  Surface* s = Surface_Get(id);
  if (!s) return false;
  GR_Batch_Flush();
  FreeTexture(s);
  s->width = s->height = 0;
  if (id == g_Surfaces.applicationSurface) g_Surfaces.applicationWidth = g_Surfaces.applicationHeight = 1;
  return true;
}

// Refused while the surface is bound at any level, since its texture is replaced. If the new
// texture cannot be made, the entry is gone too and the id no longer exists.
bool Surface_Resize(int32_t id, int32_t width, int32_t height) {
  if (Surface_IsOnStack(id)) {
    Error_Fatal("Surface in use via surface_set_target(). It can not be resized until it has been removed from the surface stack.");
    return false;
  }
  if (!Surface_ReleaseTexture(id)) return false;
  return Surface_Create(width, height, id) >= 0;
}

void Surface_FreeAll() {
  for (auto& chain : g_table.buckets) {
    for (Surface* s : chain) {
      if (BoundInSlot(s->id)) Surface_PopTarget();
      if (s->textureId >= 0) GR_Texture_Free(s->textureId);
      delete s;
    }
    chain.clear();
  }
  g_Surfaces.applicationSurface = SURFACE_NONE;
}

namespace {
// Leaves the slots and the stack alone. `freeTextures` is false when the texture table is itself
// being emptied, as the ids held here then no longer need freeing.
void ForgetAll(bool freeTextures) {
  for (auto& chain : g_table.buckets) {
    for (Surface* s : chain) {
      if (freeTextures && s->textureId >= 0) GR_Texture_Free(s->textureId);
      delete s;
    }
    chain.clear();
  }
}
}  // namespace

void Surface_ForgetTable() {
  ForgetAll(false);
  g_Surfaces.applicationSurface = SURFACE_NONE;
}

// Starts over: ids count from 0 again and the stack is emptied by resetting its bookkeeping,
// without popping device targets.
void Surface_ResetAll() {
  ForgetAll(true);
  g_table.nextId = 0;
  g_table.depth = 0;
  for (int32_t& s : g_table.slots) s = -1;
  g_Surfaces.applicationSurface = SURFACE_NONE;
  g_Surfaces.applicationWidth = g_Surfaces.applicationHeight = -1;
}

// With A pushed and then B, slot 0 holds B and the second level's `bound` holds A, so both count
// as in use.
bool Surface_IsOnStack(int32_t id) {
  if (BoundInSlot(id)) return true;
  for (int l = 0; l < g_table.depth; ++l)
    for (int32_t s : g_table.levels[l].bound)
      if (s == id) return true;
  return false;
}

// Only slot 0 opens a level; slots 1 to 3 are set on the current one. After A on slot 0 and B on
// slot 1, a single pop brings back both earlier values, because the level saved all four slots
// before A was bound.
bool Surface_PushTarget(int slot, int32_t id) {
  if (slot < 0 || slot > 3) return false;
  if (id != g_table.slots[slot]) {
    if (!GR_D3D_Device) return false;
    // Vertices queued so far belong to the old target and must be drawn before it changes.
    GR_Batch_Flush();
  }
  Surface* s = Surface_Get(id);
  if (!s) {
    Error_Fatal("Trying to set a surface target that does not exist.");
    return false;
  }
  D3DTexture* texture = GR_Texture_GetD3D(s->textureId);
  if (!texture) return false;
  GR_D3D_EnsureResident(texture);
  if (!texture->tex) return false;
  if (g_table.depth >= SURFACE_STACK_LEVELS) {
    Error_Fatal("Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    return false;
  }
  if (slot != 0) {
    if (id == g_table.slots[slot]) return true;
    g_table.slots[slot] = id;
    return GR_D3D_SetRenderTarget(slot, texture);
  }
  // Everything is saved before the first change below, at index `depth`, which is then raised; the
  // pop reads it back at depth - 1.
  StackLevel& L = g_table.levels[g_table.depth];
  std::memcpy(L.viewport, g_GRFrame.viewport, sizeof L.viewport);
  if (!(g_GRDevice.version2 && Gfx_GetServices().cameraSave(&L.view)))
    std::memcpy(L.view.rect, g_GRFrame.view2D, sizeof L.view.rect);
  L.cullDisable = g_GRFrame.cullDisable;
  std::memcpy(L.bound, g_table.slots, sizeof L.bound);
  ++g_table.depth;
  // Pushing the surface already bound still counts a level, so the caller's pops balance, but the
  // device push is skipped. A pop that finds the slots unchanged skips the device pop in the same
  // way.
  if (id == g_table.slots[0]) return true;
  if (!GR_D3D_PushTargets()) {
    Error_Fatal("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    return false;
  }
  if (!GR_D3D_SetRenderTarget(0, texture)) return false;
  GR_SetViewport(0, 0, s->width, s->height);
  SetViewRect(0, 0, float(s->width), float(s->height), 0);
  g_table.slots[0] = id;
  GR_InvalidateCullBounds();
  return true;
}

int Surface_PopTarget() {
  if (g_table.depth < 1) {
    Error_Fatal("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
    return 0;
  }
  const StackLevel& L = g_table.levels[g_table.depth - 1];
  // Decides whether the device is involved at all: with equal slots only the bookkeeping and the
  // cull flag go back.
  const bool changed = std::memcmp(L.bound, g_table.slots, sizeof g_table.slots) != 0;
  if (changed) {
    if (!GR_D3D_Device) return 0;
    GR_Batch_Flush();
    if (!GR_D3D_PopTargets()) return 0;
  }
  // Lowered only after the device pop succeeded, so a failed pop leaves the level in place. L
  // stays readable, as the levels are a fixed array.
  --g_table.depth;
  std::memcpy(g_table.slots, L.bound, sizeof g_table.slots);
  g_GRFrame.cullDisable = L.cullDisable;
  // Back on the screen during the GUI pass: the GUI's view again.
  const GfxServices& services = Gfx_GetServices();
  // The GUI view is asked for only at depth 0; when it is restored, it takes the place of the
  // saved viewport and view.
  if (g_table.depth != 0 || !services.guiViewRestore()) {
    if (!changed) return 1;
    GR_SetViewport(L.viewport[0], L.viewport[1], L.viewport[2], L.viewport[3]);
    const float* r = L.view.rect;
    if (!g_GRDevice.version2) GR_SetView2D(r[0], r[1], r[2], r[3], r[4]);
    else if (!services.cameraRestore(L.view)) SetViewRect(r[0], r[1], r[2], r[3], r[4]);
  }
  if (changed) GR_InvalidateCullBounds();
  return 1;
}

int32_t Surface_GetTarget() { return g_table.slots[0]; }
int32_t Surface_GetTargetExt(int slot) { return slot >= 0 && slot <= 3 ? g_table.slots[slot] : -1; }
int Surface_StackDepth() { return g_table.depth; }

// Reaching outside the surface is only logged and the read goes on; null comes back for a missing
// texture or device or an empty size. The sums are made in 64 bits so that a large x plus w cannot
// overflow the check.
TBitmap* Surface_GrabBitmap(int32_t id, int x, int y, int w, int h) {
  GR_Batch_Flush();
  Surface* s = Surface_Get(id);
  D3DTexture* t = s ? GR_Texture_GetD3D(s->textureId) : nullptr;
  if (!GR_D3D_Device || !t || w <= 0 || h <= 0) return nullptr;
  if (x < 0 || y < 0 || int64_t(x) + w > t->width || int64_t(y) + h > t->height)
    DebugConsole->Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y, w, h);
  // The read pads whatever lies outside the texture with zero pixels.
  uint8_t* px = GR_D3D_ReadPixels(t, x, y, w, h);
  TBitmap* bmp = Bitmap_New32(px, w, h);
  delete[] px;
  return bmp;
}

// `out` must hold width * height * 4 bytes: 8192 for a 64 by 32 surface.
bool Surface_ReadPixels(int32_t id, uint8_t* out) {
  GR_Batch_Flush();
  Surface* s = Surface_Get(id);
  D3DTexture* t = s ? GR_Texture_GetD3D(s->textureId) : nullptr;
  if (!GR_D3D_Device || !t || !out || s->width <= 0 || s->height <= 0) return false;
  uint8_t* px = GR_D3D_ReadPixels(t, 0, 0, s->width, s->height);
  if (!px) return false;
  std::memcpy(out, px, size_t(s->width) * size_t(s->height) * 4);
  delete[] px;
  return true;
}

bool Surface_WritePixels(int32_t id, const uint8_t* pixels) {
  GR_Batch_Flush();
  Surface* s = Surface_Get(id);
  D3DTexture* t = s ? GR_Texture_GetD3D(s->textureId) : nullptr;
  if (!GR_D3D_Device || !t || !t->tex || !pixels || s->width <= 0 || s->height <= 0) return false;
  // Rows are tightly packed, so the pitch is width * 4, 256 bytes for a width of 64, and `pixels`
  // must hold `height` such rows.
  GR_D3D_Device->UpdateTexture(t->tex, 0, 0, 0, s->width, s->height, pixels, s->width * 4);
  return true;
}

void Gfx_InstallServices() {
  // Starts from the services already installed and replaces three entries, so the others survive
  // the set.
  FilesServices f = Files_GetServices();
  f.surfaceSize = [](int32_t id, int32_t* width, int32_t* height) {
    const Surface* s = Surface_Get(id);
    if (!s) return false;
    *width = s->width;
    *height = s->height;
    return true;
  };
  f.surfaceRead = Surface_ReadPixels;
  f.surfaceWrite = Surface_WritePixels;
  Files_SetServices(f);
}

bool Surface_Draw(int32_t id, float x, float y) {
  Surface* s = Surface_Get(id);
  return s && GR_Texture_DrawSimple(s->textureId, x, y);
}

bool Surface_DrawExt(int32_t id, float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha) {
  Surface* s = Surface_Get(id);
  // Untransformed and untinted, unblended at whole pixels, the draw is a copy: a software
  // renderer then moves memory instead of running a fragment program.
  if (s && xs == 1.0f && ys == 1.0f && angle == 0.0f && (colour & 0xFFFFFFu) == 0xFFFFFFu && alpha == 1.0f &&
      GR_D3D_CopyOntoTarget(GR_Texture_GetD3D(s->textureId), 0, 0, s->width, s->height, x, y, GR_GetDepth()))
    return true;
  // Reached when the copy does not apply or is refused. The factor turns degrees into radians: 90
  // becomes about 1.5708.
  return s && GR_Texture_Draw(s->textureId, 0, 0, x, y, xs, ys, angle * 0.017453292f, colour, alpha);
}

bool Surface_DrawStretched(int32_t id, float x, float y, float w, float h, uint32_t colour, float alpha) {
  Surface* s = Surface_Get(id);
  // Written as a negated test so that a NaN size is refused too; it also keeps the divisions below
  // from dividing by zero.
  if (!s || !(w > 0 && h > 0 && s->width > 0 && s->height > 0)) return false;
  // The target size becomes a scale: 250 wide from a 100 wide surface gives 2.5.
  return GR_Texture_Draw(s->textureId, 0, 0, x, y, w / float(s->width), h / float(s->height), 0, colour, alpha);
}

bool Surface_DrawPart(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                      uint32_t colour, float alpha) {
  Surface* s = Surface_Get(id);
  if (!s) {
    Error_Report("Trying to use non-existing surface.", false);
    return false;
  }
  // A whole-texel part drawn untransformed and untinted may be a copy, as a whole surface.
  const bool whole = left == std::floor(left) && top == std::floor(top) && w == std::floor(w) &&
                     h == std::floor(h) && std::fabs(left) < 65536.0f && std::fabs(top) < 65536.0f &&
                     std::fabs(w) < 65536.0f && std::fabs(h) < 65536.0f;
  // `whole` also bounds the values below 65536, so the casts to int neither drop a fraction nor
  // overflow; a left of 10.5 goes to the ordinary draw.
  if (whole && xs == 1.0f && ys == 1.0f && (colour & 0xFFFFFFu) == 0xFFFFFFu && alpha == 1.0f &&
      GR_D3D_CopyOntoTarget(GR_Texture_GetD3D(s->textureId), int(left), int(top), int(w), int(h), x, y, GR_GetDepth()))
    return true;
  return GR_Texture_DrawPart(s->textureId, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
}

bool Surface_DrawGeneral(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                         float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  Surface* s = Surface_Get(id);
  return s && GR_Texture_DrawGeneral(s->textureId, left, top, w, h, x, y, xs, ys, angle * 0.017453292f, c1, c2, c3,
                                     c4, alpha);
}

bool Surface_DrawTiled(int32_t id, float x, float y, float xs, float ys, bool tileH, bool tileV, float areaLeft,
                       float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha) {
  Surface* s = Surface_Get(id);
  // The lookup is tested first, so a missing surface gives false without its entry being read.
  return s && GR_Texture_DrawTiled(s->textureId, 0, 0, x, y, xs, ys, tileH, tileV, areaLeft, areaTop, areaWidth,
                                   areaHeight, colour, alpha);
}

