// Glyph-page rasteriser over FreeType. See font_raster.h.
#include "datafile/font_raster.h"

#include "datafile/chunk_txtr.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <iterator>

namespace datafile {

namespace {

// Holds a glyph's own copy of its pixels, because FreeType reuses the face's glyph slot on the
// next load and packing needs all sizes first.
struct Rendered {
  FontGlyphRecord rec;
  int top = 0;                 // first row of the bitmap inside the cell
  std::vector<uint8_t> pixels; // w x rows
  int rows = 0;
};

// Turns FreeType's 1/64-pixel units into whole pixels, rounding up: 64 gives 1 and 65 gives 2.
inline int Ceil64(long v) { return static_cast<int>((v + 63) >> 6); }

}  // namespace

// Renders each character, packs the glyphs on a page and copies their coverage there. `out` is
// first written after rendering, so a false return leaves it untouched.
bool RasterizeFontFile(const std::string& path, float size, uint32_t first, uint32_t last, bool antialias,
                       RasterFont* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // FreeType reads from this buffer without copying it, so it must outlive the face.
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib)) return false;
  FT_Face face = nullptr;
  // The size is in points at 96 dpi: 12 is passed as 768 and comes to 16 pixels. If the first call
  // fails the face stays null, hence the test before releasing it.
  if (FT_New_Memory_Face(lib, file.data(), static_cast<FT_Long>(file.size()), 0, &face) ||
      FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64.0f), 96, 96) ||
      FT_Select_Charmap(face, FT_ENCODING_UNICODE)) {
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return false;
  }
  const int ascender = Ceil64(face->size->metrics.ascender);
  std::vector<Rendered> glyphs;
  // Glyph records hold 16-bit characters; the bound also ends the loop when `last` is the largest
  // uint32_t.
  for (uint32_t c = first; c <= last && c < 0x10000; ++c) {
    const FT_UInt index = FT_Get_Char_Index(face, c);
    // Index 0 is the font's missing-glyph image, so unmapped characters are left out, except the
    // space.
    if (index == 0 && c != 32) continue;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) ||
        FT_Render_Glyph(face->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO))
      continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    Rendered r;
    r.rec.ch = static_cast<uint16_t>(c);
    r.rec.w = static_cast<int16_t>(bm.width);
    // Places the bitmap below the common ascender line, so glyphs drawn at one y share a baseline.
    // An ascender of 15 and a bitmap_top of 12 leave 3 empty rows; a taller glyph is held at row
    // 0.
    r.top = std::max(0, ascender - slot->bitmap_top);
    r.rows = static_cast<int>(bm.rows);
    // A glyph without pixels, such as a space, still gets a height of 1.
    r.rec.h = static_cast<int16_t>(std::max(r.top + r.rows, 1));
    r.rec.shift = static_cast<int16_t>(Ceil64(slot->advance.x));
    r.rec.offset = static_cast<int16_t>(slot->bitmap_left);
    r.pixels.assign(size_t(bm.width) * bm.rows, 0);
    for (int y = 0; y < r.rows; ++y)
      for (int x = 0; x < static_cast<int>(bm.width); ++x) {
        const uint8_t* row = bm.buffer + size_t(y) * bm.pitch;
        // Monochrome bitmaps pack eight pixels to a byte, highest bit first: x = 10 tests 0x20 in
        // byte 1. Set bits become 255, so both modes yield the same coverage format.
        r.pixels[size_t(y) * bm.width + x] =
            bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0) : row[x];
      }
    glyphs.push_back(std::move(r));
  }
  // These values belong to the face and must be read before it is released.
  out->lineHeight = Ceil64(face->size->metrics.height);
  out->size = size;
  out->bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  out->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  out->familyName = face->family_name ? face->family_name : "";
  FT_Done_Face(face);
  FT_Done_FreeType(lib);

  // Shelf packing into a page 256 wide (wider for large faces), height a power of two.
  int width = 256;
  // The extra 4 covers the 2-pixel margin on both sides, so even the widest glyph fits on a shelf.
  for (const Rendered& g : glyphs) width = std::max(width, g.rec.w + 4);
  int x = 2, y = 2, shelf = 0;
  for (Rendered& g : glyphs) {
    // At x = 240 on a 256-wide page, a glyph 20 wide would need 262, so it opens a new shelf below
    // the tallest glyph of this one.
    if (x + g.rec.w + 2 > width) {
      x = 2;
      y += shelf + 2;
      shelf = 0;
    }
    g.rec.x = static_cast<int16_t>(x);
    g.rec.y = static_cast<int16_t>(y);
    x += g.rec.w + 2;
    shelf = std::max<int>(shelf, g.rec.h);
  }
  // Doubles until the last shelf and its margin fit: y = 40 with a shelf of 18 needs 60 and gives
  // 64.
  int height = 1;
  while (height < y + shelf + 2) height *= 2;
  out->pageWidth = width;
  out->pageHeight = height;
  out->alpha.assign(size_t(width) * height, 0);
  out->glyphs.clear();
  for (const Rendered& g : glyphs) {
    for (int r = 0; r < g.rows; ++r)
      for (int c = 0; c < g.rec.w; ++c)
        out->alpha[size_t(g.rec.y + g.top + r) * width + g.rec.x + c] = g.pixels[size_t(r) * g.rec.w + c];
    out->glyphs.push_back(g.rec);
  }
  // FontRecordFromRaster takes the character range from the first and last glyph, so this order
  // matters.
  std::sort(out->glyphs.begin(), out->glyphs.end(),
            [](const FontGlyphRecord& a, const FontGlyphRecord& b) { return a.ch < b.ch; });
  return true;
}

// Every pixel is white, with the glyph's coverage carried in alpha alone.
std::vector<uint8_t> RasterFontRGBA(const RasterFont& r) {
  std::vector<uint8_t> rgba(r.alpha.size() * 4);
  for (size_t i = 0; i < r.alpha.size(); ++i) {
    rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 255;
    rgba[4 * i + 3] = r.alpha[i];
  }
  return rgba;
}

// Adds one TPAG entry spanning the whole page, so glyph positions on the page hold unchanged
// within the entry. Returns that entry's index, for FontRecordFromRaster.
int AddRasterPage(DataFileWriter& w, const RasterFont& r) {
  TxtrChunk& txtr = w.chunk<TxtrChunk>();
  TexturePageRecord page;
  page.flags = 0;  // glyph images keep their texels: the texture scale never halves them
  // The temporary RGBA buffer lives until the end of this statement, long enough for RawBlock to
  // copy it.
  page.block = RawBlock(static_cast<uint32_t>(r.pageWidth), static_cast<uint32_t>(r.pageHeight), 0,
                        RasterFontRGBA(r).data());
  txtr.pages.push_back(std::move(page));
  TpagChunk& tpag = w.chunk<TpagChunk>();
  TpagEntry e;
  e.w = e.cropWidth = e.frameWidth = static_cast<int16_t>(r.pageWidth);
  e.h = e.cropHeight = e.frameHeight = static_cast<int16_t>(r.pageHeight);
  e.page = static_cast<uint16_t>(txtr.pages.size() - 1);
  tpag.entries.push_back(e);
  return static_cast<int>(tpag.entries.size()) - 1;
}

FontRecord FontRecordFromRaster(const RasterFont& r, const std::string& name, const std::string& fontName,
                                int tpagEntry) {
  FontRecord f;
  f.name = name;
  f.fontName = fontName;
  f.size = r.size;
  f.bold = r.bold;
  f.italic = r.italic;
  // A font without glyphs gets the range 32 to 32.
  f.first = r.glyphs.empty() ? 32 : r.glyphs.front().ch;
  f.last = r.glyphs.empty() ? 32 : r.glyphs.back().ch;
  f.tpagEntry = tpagEntry;
  f.glyphs = r.glyphs;
  return f;
}

}  // namespace datafile
