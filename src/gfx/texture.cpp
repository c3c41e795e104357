// The texture table and texture values. See texture.h.
#include "gfx/texture.h"

#include <cstring>
#include <vector>

#include "gfx/bitmap32.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_targets.h"
#include "gfx/image.h"
#include "gfx/tpage_entry.h"


// Maps texture ids to device textures and keeps the sizes that turn pixel rectangles into texture
// coordinates. The creating functions take a slot, wrap a device texture and let Fill write the
// record, while lookups go through Valid, so an id whose record is free answers nothing. A freed
// record stays in the vector and is handed out again later. Emptying the whole table also empties
// the page table, which holds ids into it. Texture values from game code are sorted into ids, none
// and entry handles by GR_Texture_ResolveValue.
GRTextureTableHooks g_GRTextureTableHooks = {};

namespace {

// The texture table's state (main thread only).
struct TextureTable {
  // Records by texture id; never removed, so an id stays the same record for the
  // process's life.
  std::vector<GRTexture*> records;
  int scale = 1;  // the texture scale: a power of two, 1 = full size (GR_Texture_SetScale)
};
TextureTable g_table;

// A record in use may still have a null texture, as GR_Texture_LoadPage leaves after a failed
// load, so a valid id does not promise a device texture.
bool Valid(int id) { return id >= 0 && id < int(g_table.records.size()) && g_table.records[size_t(id)]->inUse; }

// The texel size follows the device size, not the image size: an image 100 wide on a texture 128
// wide gets texelWidth 1/128, and GR_Texture_GetUVWidth then answers 100/128 = 0.78125. The sizes
// are stored as int16_t, so they have to fit 32767.
void Fill(int id, D3DTexture* t, int w, int h, int deviceW, int deviceH) {
  GRTexture* r = g_table.records[size_t(id)];
  r->texture = t;
  r->width = int16_t(w);
  r->height = int16_t(h);
  r->texelWidth = deviceW > 0 ? 1.0f / float(deviceW) : 0.0f;
  r->texelHeight = deviceH > 0 ? 1.0f / float(deviceH) : 0.0f;
  r->inUse = 1;
  if (t) t->textureId = id;
}

}  // namespace

int GR_Texture_AllocSlot() {
  // The slot found here is not reserved: it counts as free until Fill sets inUse, so a second call
  // before Fill answers the same id.
  for (size_t i = 0; i < g_table.records.size(); ++i)
    if (!g_table.records[i]->inUse) return int(i);
  auto* r = new GRTexture;
  std::memset(r, 0, sizeof *r);
  g_table.records.push_back(r);
  return int(g_table.records.size()) - 1;
}

int GR_Texture_Count() { return int(g_table.records.size()); }

int GR_Texture_LoadPage(const uint8_t* block, uint32_t sizeBound, bool scaled) {
  const int id = GR_Texture_AllocSlot();
  D3DTextureInfo info;
  // A failed load still takes an id, with a null texture and zero sizes. The caller tells the
  // failure by GR_Texture_GetD3D, not by the id.
  D3DTexture* t = GR_D3D_CreateTextureFromData(block, sizeBound, &info, scaled);
  // Coordinates of page entries stay in full-size pixels even when the decoded page is
  // smaller: the texel size follows the header's size.
  if (t)
    Fill(id, t, info.width, info.height, info.width, info.height);
  else
    Fill(id, nullptr, 0, 0, 0, 0);
  return id;
}

int GR_Texture_LoadBlock(const uint8_t* block, uint32_t size) { return GR_Texture_LoadPage(block, size, false); }

int GR_Texture_Create(int width, int height, const void* data, size_t size) {
  if (!data || width <= 0 || height <= 0) return -1;
  // The byte count alone picks the branch: 16 x 16 with 1024 bytes is raw pixels, any other count
  // is handed to the decoder.
  if (size == size_t(width) * size_t(height) * 4) {
    D3DTextureInfo info;
    D3DTexture* t = GR_D3D_CreateTextureFromPixels(data, width, height, &info);
    if (!t) return -1;
    const int id = GR_Texture_AllocSlot();
    // The device texture may be larger than the image, so its own width and height give the texel
    // size.
    Fill(id, t, width, height, t->width, t->height);
    return id;
  }
  // The decoder takes a 32-bit size; without this check the cast below would cut a larger one
  // short.
  if (size > 0xffffffffu) return -1;
  // The texture keeps its source until it is set up again after a flush: take a copy.
  auto* copy = new uint8_t[size];
  std::memcpy(copy, data, size);
  D3DTextureInfo info;
  D3DTexture* t = GR_D3D_CreateTextureFromData(copy, uint32_t(size), &info, false, true);
  // The copy is deleted here only on failure; after success the texture still reads from it.
  if (!t) {
    delete[] copy;
    return -1;
  }
  const int id = GR_Texture_AllocSlot();
  Fill(id, t, info.width, info.height, info.width, info.height);
  return id;
}

int GR_Texture_CreateExact(int width, int height, const void* rgba) {
  if (!rgba || width <= 0 || height <= 0) return -1;
  D3DTextureInfo info;
  D3DTexture* t = GR_D3D_CreateTextureFromPixels(rgba, width, height, &info, true);
  if (!t) return -1;
  const int id = GR_Texture_AllocSlot();
  Fill(id, t, width, height, t->width, t->height);
  return id;
}

int GR_Texture_CreateFromBitmap(const CBitmap32* bitmap) {
  if (!bitmap || !bitmap->IsValid() || !bitmap->Bytes()) return -1;
  const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
  // Passing exactly w * h * 4 bytes selects the raw pixel branch of GR_Texture_Create.
  return GR_Texture_Create(w, h, bitmap->Bytes(), size_t(w) * size_t(h) * 4);
}

int GR_Texture_CreateFromAlphaMap(int width, int height, const uint8_t* alpha) {
  if (!alpha || width <= 0 || height <= 0) return -1;
  std::vector<uint32_t> px(size_t(width) * size_t(height));
  // Alpha goes in the top byte over white, so 0x80 becomes 0x80FFFFFF. The cast comes before the
  // shift because a byte of 0x80 or more would otherwise be shifted into the sign bit of an int.
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0x00FFFFFFu | uint32_t(alpha[i]) << 24;
  D3DTexture* t = GR_D3D_CreateTexture(width, height, 1, 0, 6);
  if (!t || !t->pixels || !GR_D3D_UpdateTexture(t, width, height, px.data())) {
    GR_D3D_FreeTexture(t);
    return -1;
  }
  const int id = GR_Texture_AllocSlot();
  Fill(id, t, width, height, t->width, t->height);
  return id;
}

int GR_Texture_CreateRenderTarget(int width, int height, int createFlags, int format) {
  if (width <= 0 || height <= 0) return -1;
  D3DTexture* t = GR_D3D_CreateTexture(width, height, 0, createFlags | 2, format);
  if (!t) return -1;
  const int id = GR_Texture_AllocSlot();
  Fill(id, t, width, height, t->width, t->height);
  return id;
}

int GR_Texture_Register(D3DTexture* texture, int width, int height) {
  const int id = GR_Texture_AllocSlot();
  // With a null texture the texel size falls back to the given size, and the record is in use all
  // the same.
  Fill(id, texture, width, height, texture ? texture->width : width, texture ? texture->height : height);
  return id;
}

void GR_Texture_Free(int id) {
  if (!Valid(id)) return;
  GRTexture* r = g_table.records[size_t(id)];
  D3DTexture* t = r->texture;
  // A texture that is a current target keeps its record as well, so the id stays valid and can be
  // freed later. The screen texture is exempt from this check.
  if (t && t != g_GRTextures.screen && GR_D3D_IsTarget(t)) {
    GR_D3D_FreeTexture(t);  // reports the refusal; the texture stays usable
    return;
  }
  // The record is emptied before the device texture goes, so the id no longer resolves during the
  // release.
  r->texture = nullptr;
  r->inUse = 0;
  if (t) GR_D3D_FreeTexture(t);
}

bool GR_Texture_Exists(int id) { return Valid(id); }
GRTexture* GR_Texture_Get(int id) { return Valid(id) ? g_table.records[size_t(id)] : nullptr; }
D3DTexture* GR_Texture_GetD3D(int id) { return Valid(id) ? g_table.records[size_t(id)]->texture : nullptr; }

float GR_Texture_GetUVWidth(int id) {
  if (!Valid(id)) return 1.0f;
  const GRTexture* r = g_table.records[size_t(id)];
  return float(r->width) * r->texelWidth;
}

float GR_Texture_GetUVHeight(int id) {
  if (!Valid(id)) return 1.0f;
  const GRTexture* r = g_table.records[size_t(id)];
  return float(r->height) * r->texelHeight;
}

// The device layer's preload and priority hooks have nothing to do: set-up is already
// lazy and the device keeps no residency priorities.
GRTexture* GR_Texture_Preload(int id) {
  // Only the range is checked here, so unlike GR_Texture_Get this also answers a free record,
  // whose texture is null.
  if (id < 0 || id >= int(g_table.records.size())) return nullptr;
  return g_table.records[size_t(id)];
}

GRTexture* GR_Texture_SetPriority(int id, float) {
  if (id < 0 || id >= int(g_table.records.size())) return nullptr;
  return g_table.records[size_t(id)];
}

void GR_Texture_FlushAll(bool all) {
  // Walks the device layer's own list rather than the records, so a texture needs no id to be
  // flushed.
  for (int i = 0; i < GR_D3D_TextureCount(); ++i) {
    D3DTexture* t = GR_D3D_TextureAt(i);
    if (all || !(t->flags & D3DTEX_NO_FLUSH)) GR_D3D_FlushTexture(t);
  }
}

void GR_Texture_FreeAll() {
  for (GRTexture* r : g_table.records) {
    if (r->inUse && r->texture) GR_D3D_FreeTexture(r->texture);
    delete r;
  }
  g_table.records.clear();
  g_table.records.shrink_to_fit();
  // Page ids left behind would name records that later textures may take, and TexturePages_Reset
  // would then free those.
  TexturePages_ForgetTextures();
  // The surface table empties with the textures.
  if (g_GRTextureTableHooks.tableFreed) g_GRTextureTableHooks.tableFreed();
}

// Unlike GR_Texture_FreeAll, this does not call the tableFreed hook, so the surface table is not
// told.
void GR_Texture_ClearTable() {
  for (GRTexture* r : g_table.records) delete r;
  g_table.records.clear();
  g_table.records.shrink_to_fit();
  TexturePages_ForgetTextures();
}

// What the ordered shutdown calls.
void Textures_FreeAll() { GR_Texture_FreeAll(); }

void GR_Texture_SetScale(int scale) {
  // Rounds down to a power of two: 5 gives 4, zero or a negative scale gives 1, and the result
  // stops at 16384.
  int s = 1;
  while (s * 2 <= scale && s < (1 << 14)) s *= 2;  // a power of two, at least 1
  g_table.scale = s;
  PNG_SetTextureScale(s);
}

int GR_Texture_GetScale() { return g_table.scale; }

bool GR_Texture_ResolveValue(intptr_t value, int* id, TexturePageEntry** entry) {
  if (entry) *entry = nullptr;
  if (id) *id = -1;
  if (value == -1) return true;
  // Ids are tried before handles, which start far higher. With 40 records, 39 is taken as an id,
  // while 40 is neither an id nor a handle and answers false.
  if (value >= 0 && value < intptr_t(g_table.records.size())) {
    if (id) *id = int(value);
    return Valid(int(value));
  }
  TexturePageEntry* e = TPE_FromHandle(value);
  if (!e) return false;
  if (entry) *entry = e;
  if (id) *id = e->page;
  // The entry and its page id are already stored when this answers false, so callers must go by
  // the result and not by the outputs.
  return Valid(e->page);
}
