// Font textures over device texture records. See font_texture.h.
#include "visual/font_texture.h"

#include <cstring>

#include "gfx/gr_device.h"
#include "gfx/gr_targets.h"
#include "gfx/texture.h"

namespace {

constexpr uint32_t kClearTexel = 0x00FFFFFFu;  // white, alpha 0

D3DTexture* Get(int id) { return GR_Texture_GetD3D(id); }

}  // namespace

void FontPageEntry_Read(const uint8_t* b, FontPageEntry* e) {
  int16_t f[10];
  std::memcpy(f, b, sizeof f);
  e->x = f[0]; e->y = f[1]; e->width = f[2]; e->height = f[3];
  e->xOffset = f[4]; e->yOffset = f[5]; e->cropWidth = f[6]; e->cropHeight = f[7];
  e->frameWidth = f[8]; e->frameHeight = f[9];
  std::memcpy(&e->page, b + 20, 2);
}

int FontTex_CreatePage(int width, int height) {
  if (width <= 0 || height <= 0) return -1;
  D3DTexture* t = GR_D3D_CreateTexture(width, height, 1, 0, 6);
  if (!t || !t->pixels) return -1;
  // The device rounds the size up to a power of two and caps it at its maximum: the page
  // is what it made, not what was asked for.
  auto* px = reinterpret_cast<uint32_t*>(t->pixels);
  for (size_t i = 0, n = size_t(t->width) * size_t(t->height); i < n; ++i) px[i] = kClearTexel;
  return GR_Texture_Register(t, t->width, t->height);
}

int FontTex_CreateFromAlpha(int width, int height, const uint8_t* alpha) {
  return GR_Texture_CreateFromAlphaMap(width, height, alpha);
}

bool FontTex_Exists(int id) { return Get(id) != nullptr; }

void FontTex_Free(int id) { GR_Texture_Free(id); }

uint32_t* FontTex_Pixels(int id) {
  D3DTexture* t = Get(id);
  return t ? reinterpret_cast<uint32_t*>(t->pixels) : nullptr;
}

int FontTex_Width(int id) {
  D3DTexture* t = Get(id);
  return t ? t->width : 0;
}

int FontTex_Height(int id) {
  D3DTexture* t = Get(id);
  return t ? t->height : 0;
}

void FontTex_UploadRect(int id, int x, int y, int w, int h) {
  D3DTexture* t = Get(id);
  if (!t || !t->pixels) return;
  if (x < 0) { w += x; x = 0; }
  if (y < 0) { h += y; y = 0; }
  if (x + w > t->width) w = t->width - x;
  if (y + h > t->height) h = t->height - y;
  if (w <= 0 || h <= 0) return;
  // A texture not on the device yet takes its whole CPU copy at its first bind.
  if (!t->tex || !GR_D3D_Device || t->generation != g_GRDisplay.deviceCount) return;
  const uint8_t* src = t->pixels + (size_t(y) * t->width + x) * 4;
  GR_D3D_Device->UpdateTexture(t->tex, 0, x, y, w, h, src, t->width * 4);
}

D3DTexture* FontTex_Device(int id) { return Get(id); }

float FontTex_TexelWidth(int id) {
  const GRTexture* t = GR_Texture_Get(id);
  return t ? t->texelWidth : 1.0f;
}

float FontTex_TexelHeight(int id) {
  const GRTexture* t = GR_Texture_Get(id);
  return t ? t->texelHeight : 1.0f;
}
