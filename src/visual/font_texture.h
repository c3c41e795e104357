// The textures a font draws from: the glyph-cache page of a FreeType font, the alpha
// texture made from a coverage block, and the texture-page entry of a data-file font.
// Ids are those of the shared texture table (gfx/texture.h).
#pragma once
#include <cstdint>

struct D3DTexture;

// The eleven 16-bit fields of a texture-page entry as a font reads them.
struct FontPageEntry {
  int16_t x = 0, y = 0, width = 0, height = 0;
  int16_t xOffset = 0, yOffset = 0, cropWidth = 0, cropHeight = 0;
  int16_t frameWidth = 0, frameHeight = 0;
  uint16_t page = 0;  // texture id of the page
};
constexpr int FONT_PAGE_ENTRY_BYTES = 22;
// Reads an entry from its 22 stored bytes (little-endian, any alignment).
void FontPageEntry_Read(const uint8_t* bytes, FontPageEntry* out);

// A texture of w x h texels, white with alpha 0, with a CPU copy the glyph cache writes.
int FontTex_CreatePage(int width, int height);
// White texels with the alpha of each byte; -1 for a bad size or no data.
int FontTex_CreateFromAlpha(int width, int height, const uint8_t* alpha);
bool FontTex_Exists(int id);
void FontTex_Free(int id);
// The CPU copy (RGBA words, row pitch = width) of a live id; null otherwise.
uint32_t* FontTex_Pixels(int id);
int FontTex_Width(int id);
int FontTex_Height(int id);
// Sends the rectangle (clipped to the texture) of the CPU copy to the device.
void FontTex_UploadRect(int id, int x, int y, int w, int h);
// What the batch binds for an id; null for an id that is not live.
D3DTexture* FontTex_Device(int id);
// 1 / the device texture's width and height (texture coordinates from texels).
float FontTex_TexelWidth(int id);
float FontTex_TexelHeight(int id);
