// The texture table: every image the engine draws (texture pages, surfaces, fonts,
// run-time images, built-in images) is known by a texture id, an index into this table.
// A record wraps one device texture and keeps the image size and the texel size that
// turn pixel rectangles into texture coordinates.
//
// Texture values held by game code are checked handles: a texture id, -1 for none, or a
// texture-page entry handle (gfx/tpage.h). Nothing a script passes is ever taken for a
// pointer. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

struct D3DTexture;
struct TexturePageEntry;
class CBitmap32;

struct GRTexture {
  D3DTexture* texture;      // owned; null in a free record
  int16_t width, height;    // the image's size in pixels
  float texelWidth;         // 1 / the device texture's width (the page may exceed the image)
  float texelHeight;
  uint8_t inUse;
};

// Lowest free id, growing the table by one record when none is free.
int GR_Texture_AllocSlot();
// A texture-page block ("RAW " or PNG) of at most `sizeBound` bytes; decoded at first use.
// Without `scaled` the texture scale never halves it. The block must outlive the id.
int GR_Texture_LoadPage(const uint8_t* block, uint32_t sizeBound, bool scaled);
int GR_Texture_LoadBlock(const uint8_t* block, uint32_t size);
// size == width * height * 4: raw RGBA pixels (a power-of-two page holding them);
// otherwise an encoded block, which is copied. -1 when nothing could be made.
int GR_Texture_Create(int width, int height, const void* data, size_t size);
// width x height RGBA pixels in a device texture of exactly that size, not padded to a
// power of two: for images whose coordinates wrap (repeating the image, never padding)
// and whose coordinates are fractions of the image. -1 when nothing could be made.
int GR_Texture_CreateExact(int width, int height, const void* rgba);
int GR_Texture_CreateFromBitmap(const CBitmap32* bitmap);
// width x height texture of colour 0xFFFFFF with the bytes as alpha; -1 on failure.
int GR_Texture_CreateFromAlphaMap(int width, int height, const uint8_t* alpha);
// A render-target texture; `createFlags` as GR_D3D_CreateTexture's (2 is implied; 4 adds
// a depth buffer), `format` an internal format. The surfaces choose both.
int GR_Texture_CreateRenderTarget(int width, int height, int createFlags, int format);
// Wraps a device texture made elsewhere (the table then owns it).
int GR_Texture_Register(D3DTexture* texture, int width, int height);
void GR_Texture_Free(int id);
bool GR_Texture_Exists(int id);
GRTexture* GR_Texture_Get(int id);
D3DTexture* GR_Texture_GetD3D(int id);
int GR_Texture_Count();
// The part of the device texture the image covers; 1.0 for an id that names nothing.
float GR_Texture_GetUVWidth(int id);
float GR_Texture_GetUVHeight(int id);
GRTexture* GR_Texture_Preload(int id);
GRTexture* GR_Texture_SetPriority(int id, float priority);
// Flushes every device texture (`all`), or every one not exempt from flushing.
void GR_Texture_FlushAll(bool all);
// Shutdown: releases every device texture in use and the table.
void GR_Texture_FreeAll();
// Frees the table without touching device textures.
void GR_Texture_ClearTable();
// Shutdown's name for GR_Texture_FreeAll.
void Textures_FreeAll();
// What freeing the whole table asks of the surfaces, which hold its textures: their table
// empties with it. The surface table fills the row as the program starts; null: no
// surfaces in the program.
struct GRTextureTableHooks {
  void (*tableFreed)();
};
extern GRTextureTableHooks g_GRTextureTableHooks;

// The texture scale (a power of two, 1 = full size) for PNG pages that allow it.
void GR_Texture_SetScale(int scale);
int GR_Texture_GetScale();

// ---- texture values of game code ----------------------------------------------------
// Resolves a value: true with *id the texture (-1 for none) when it names a texture in
// use or none; false when it names nothing (an id not in use, an unknown or freed entry
// handle, an entry whose page is not a texture in use). *entry gets the entry, if any.
bool GR_Texture_ResolveValue(intptr_t value, int* id, TexturePageEntry** entry = nullptr);
