// Fonts from font files: FreeType loading, the glyph cache page, the built-in fonts.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "files/loadsave.h"
#include "gfx/gr_batch.h"
#include "platform/os.h"
#include "visual/font.h"
#include "visual/font_texture.h"

namespace {

// The FreeType side of the fonts.
struct FreeTypeState {
  // FreeType's library handle: made on first need (Font_Init or the first face), null
  // while it could not be made.
  FT_Library library = nullptr;
};
FreeTypeState g_freeType;

// Converts FreeType's 1/64 pixel units to whole pixels, rounding up: 64 gives 1, 65 gives 2.
inline int Ceil64(long v) { return static_cast<int>((v + 63) >> 6); }

// Glyph coverage is ORed into the empty top byte, so the texels of a page differ only in alpha.
constexpr uint32_t kClearTexel = 0x00FFFFFFu;

}  // namespace

FT_LibraryRec_* Font_FreeTypeLibrary() {
  // A failed start leaves the handle null, so every later call tries again and warns again.
  if (!g_freeType.library) {
    const FT_Error e = FT_Init_FreeType(&g_freeType.library);
    if (e) {
      WarningConsole->Output("Error while initialising FreeType %d\n", e);
      g_freeType.library = nullptr;
    }
  }
  return g_freeType.library;
}

// ---- the glyph cache ------------------------------------------------------------------------

void GlyphCache::Init(int pageWidth, int pageHeight, FT_FaceRec_* face, int wantedCells) {
  // Releases any earlier page and face first. The cache then owns the new face, which Clear hands
  // to FT_Done_Face, so the caller must not free it.
  Clear();
  face_ = face;
  const FT_Size_Metrics& m = face->size->metrics;
  cellWidth_ = Ceil64(m.max_advance);
  cellHeight_ = Ceil64(m.height);
  // The draws read one texel beyond each glyph. The gap keeps that border out of the neighbouring
  // cells.
  gapX_ = gapY_ = 2;
  // Cells, their stride and their bounds follow the page as created (rounded up to a power
  // of two, capped at the device's maximum), not the size asked for.
  textureId_ = FontTex_CreatePage(pageWidth, pageHeight);
  pageWidth = pageWidth_ = FontTex_Width(textureId_);
  pageHeight = pageHeight_ = FontTex_Height(textureId_);
  // A 256 by 256 page with cells of 14 by 20 gives 252 / 22 = 11 rows and 252 / 16 = 15 columns,
  // so room for 165 cells. The tests avoid a division by zero, and negative counts from a tiny
  // page become 0 below.
  const int rows = cellHeight_ + gapY_ > 0 ? (pageHeight - 4) / (cellHeight_ + gapY_) : 0;
  const int cols = cellWidth_ + gapX_ > 0 ? (pageWidth - 4) / (cellWidth_ + gapX_) : 0;
  const int capacity = std::max(0, rows) * std::max(0, cols);
  // At least one cell is made even if none fits, since front() and back() below need one.
  cellCount_ = std::max(1, std::min(wantedCells, capacity));

  // The cells link to each other by address, so this vector must not grow or be reallocated once
  // the list is built.
  cells_.assign(static_cast<size_t>(cellCount_), Cell{});
  int x = 2, y = 2;
  for (int i = 0; i < cellCount_; ++i) {
    Cell& c = cells_[i];
    c.x = x;
    c.y = y;
    c.prev = i > 0 ? &cells_[i - 1] : nullptr;
    c.next = i + 1 < cellCount_ ? &cells_[i + 1] : nullptr;
    x += cellWidth_ + gapX_;
    // A cell may end exactly at the right edge; one that would cross it starts the next row.
    if (x > pageWidth - cellWidth_) {
      x = 2;
      y += cellHeight_ + gapY_;
    }
  }
  first_ = &cells_.front();
  last_ = &cells_.back();
}

// Leaves the cache empty and its handles reset, so running it again frees nothing twice.
void GlyphCache::Clear() {
  cells_.clear();
  first_ = last_ = nullptr;
  cellCount_ = 0;
  if (textureId_ >= 0) FontTex_Free(textureId_);
  textureId_ = -1;
  if (face_) FT_Done_Face(face_);
  face_ = nullptr;
}

void GlyphCache::MoveToFront(Cell* c) {
  // Without this return the first cell would be linked to itself.
  if (c == first_) return;
  if (c->prev) c->prev->next = c->next;
  if (c->next) c->next->prev = c->prev;
  // Has to come before c->prev is cleared. Moving C to the front of A, B, C gives C, A, B with B
  // as the new last.
  if (c == last_) last_ = c->prev;
  c->prev = nullptr;
  c->next = first_;
  if (first_) first_->prev = c;
  first_ = c;
  if (!last_) last_ = c;
}

GlyphCache::Cell* GlyphCache::Assign(FontGlyph* glyph, uint64_t frame, bool antialias) {
  if (!last_ || !face_) return nullptr;
  // Every reuse moves a cell to the front, so the last one has waited longest and is the one to
  // give up.
  Cell* cell = last_;
  MoveToFront(cell);
  // The flush test relies on the stamp, which is only read here; the caller has to keep it up to
  // date when a glyph is used.
  if (cell->glyph) {
    // Quads already batched this frame still read the old pixels: draw them first.
    if (cell->stamp == frame) GR_Batch_Flush();
    // The glyph that loses its cell goes back to -1, the mark LoadFace gives to glyphs not on the
    // page.
    cell->glyph->x = -1;
    cell->glyph->y = -1;
  }
  cell->glyph = glyph;
  glyph->x = static_cast<int16_t>(cell->x);
  glyph->y = static_cast<int16_t>(cell->y);

  uint32_t* px = FontTex_Pixels(textureId_);
  if (!px) return cell;
  // The cell as it lies on the page: nothing is ever written outside either.
  const int x0 = cell->x, y0 = cell->y;
  const int x1 = std::min(x0 + cellWidth_, pageWidth_), y1 = std::min(y0 + cellHeight_, pageHeight_);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) px[size_t(y) * pageWidth_ + x] = kClearTexel;

  // A face has a single glyph slot, which each load overwrites, so the bitmap must be copied out
  // before another glyph is loaded.
  FT_GlyphSlot slot = face_->glyph;
  // If loading or rendering fails, the cell stays cleared and is still uploaded, so the previous
  // glyph's image does not linger.
  if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, glyph->ch), FT_LOAD_DEFAULT) == 0 &&
      FT_Render_Glyph(slot, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
    const FT_Bitmap& bm = slot->bitmap;
    // Rows are placed down from the ascender line, so glyphs of one line share a baseline. With an
    // ascender of 15 pixels and a bearing of 11, the bitmap starts 4 rows into the cell.
    const int top = std::max(0, Ceil64(face_->size->metrics.ascender - slot->metrics.horiBearingY));
    const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
    for (int r = 0; r < static_cast<int>(bm.rows); ++r) {
      const int y = y0 + top + r;
      if (y >= y1) break;
      // A negative pitch means the rows are stored bottom up, so the top row is read from the end
      // of the buffer.
      const uint8_t* row = bm.buffer + size_t(bm.pitch < 0 ? int(bm.rows) - 1 - r : r) * pitch;
      for (int col = 0; col < static_cast<int>(bm.width); ++col) {
        const int x = x0 + col;
        if (x >= x1) break;
        uint32_t a;
        switch (bm.pixel_mode) {
          // Eight pixels share a byte, leftmost in the highest bit: column 10 is bit 0x20 of byte
          // 1.
          case FT_PIXEL_MODE_MONO: a = (row[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0; break;
          case FT_PIXEL_MODE_GRAY2: a = ((row[col >> 2] >> (6 - 2 * (col & 3))) & 3) * 63; break;
          case FT_PIXEL_MODE_GRAY4: a = ((row[col >> 1] >> (4 - 4 * (col & 1))) & 15) * 7; break;
          case FT_PIXEL_MODE_GRAY: case FT_PIXEL_MODE_LCD: case FT_PIXEL_MODE_LCD_V: a = row[col]; break;
          default: a = 0; col = static_cast<int>(bm.width); break;  // rows of other modes are skipped
        }
        px[size_t(y) * pageWidth_ + x] = kClearTexel | a << 24;
      }
    }
  }
  // Uploads the whole cell and not just the glyph's box, so the cleared texels reach the device
  // too.
  FontTex_UploadRect(textureId_, x0, y0, x1 - x0, y1 - y0);
  return cell;
}

// ---- loading a font file ------------------------------------------------------------------------

namespace {

// Builds the glyph table and cache from fileData. Each early return leaves font->texture as it
// was, which is how CFontTW_File notices the failure.
void LoadFace(CFontTW* font) {
  FT_Library lib = Font_FreeTypeLibrary();
  if (!lib || font->fileData.empty()) return;
  FT_Face face = nullptr;
  FT_Error e = FT_New_Memory_Face(lib, font->fileData.data(), static_cast<FT_Long>(font->fileData.size()), 0, &face);
  if (e) {
    WarningConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", e, e, font->name.c_str());
    return;
  }
  // The size is in points at 96 dpi, passed in 1/64 units: size 12 becomes 768 and gives 16
  // pixels. A width of 0 means the same as the height.
  e = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(font->size * 64.0f), 96, 96);
  if (e) {
    WarningConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", e, e);
    // The cache does not own the face yet, so every failure from here on has to free it.
    FT_Done_Face(face);
    return;
  }
  e = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  if (e) {
    WarningConsole->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", e, e);
    FT_Done_Face(face);
    return;
  }

  FT_UInt gindex = 0;
  size_t count = 0;
  for (FT_ULong c = FT_Get_First_Char(face, &gindex); gindex != 0; c = FT_Get_Next_Char(face, c, &gindex))
    if (c < 0x10000) ++count;

  std::vector<FontGlyph>& glyphs = font->glyphs;
  glyphs.clear();
  glyphs.reserve(count + 1);
  // A space entry is added even if the face lacks one. The stable sort below keeps it ahead of the
  // face's own entry for code 32.
  FontGlyph space;
  space.ch = 32;
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT) == 0)
    space.shift = static_cast<int16_t>(Ceil64(face->glyph->metrics.horiAdvance));
  glyphs.push_back(space);

  const FT_Size_Metrics& sm = face->size->metrics;
  for (FT_ULong c = FT_Get_First_Char(face, &gindex); gindex != 0; c = FT_Get_Next_Char(face, c, &gindex)) {
    // Glyph codes are 16 bits wide; 0x1F600 would be cut to 0xF600 and pass for another character.
    if (c >= 0x10000) continue;
    FontGlyph g;
    g.ch = static_cast<uint16_t>(c);
    g.x = g.y = -1;
    if (FT_Load_Glyph(face, gindex, FT_LOAD_DEFAULT) == 0) {
      const FT_Glyph_Metrics& m = face->glyph->metrics;
      g.w = static_cast<int16_t>(Ceil64(m.width));
      // The height counts from the ascender line, not from the glyph's top, to match the rows that
      // Assign skips: ascender 15, height 11 and bearing 11 give 15.
      g.h = static_cast<int16_t>(Ceil64(sm.ascender + m.height - m.horiBearingY));
      g.shift = static_cast<int16_t>(Ceil64(m.horiAdvance));
      g.offset = static_cast<int16_t>(Ceil64(m.horiBearingX));
      if (c == 0x21)
        DebugConsole->Output("Font character (%04x) glyph=%d width=%d, shift=%d, offset=%d\n",
                             static_cast<unsigned>(c), static_cast<int>(gindex), g.w, g.shift, g.offset);
    }
    glyphs.push_back(g);
  }
  // Must happen before any cell is assigned, because cells keep pointers to these glyphs. The
  // vector must not be reordered or resized after that.
  std::stable_sort(glyphs.begin(), glyphs.end(), [](const FontGlyph& a, const FontGlyph& b) { return a.ch < b.ch; });
  font->lineHeight = Ceil64(sm.height);

  const int a = Ceil64(sm.height) + 4, b = Ceil64(sm.max_advance) + 4;
  const int n = static_cast<int>(glyphs.size());
  // The number of cells follows the requested range: 32 to 127 asks for 96. An empty or reversed
  // range asks for all glyphs, and the count never exceeds n.
  int u = font->last - font->first > 0 ? font->last - font->first : n;
  u = std::min(u + 1, n);
  // The page is halved while it has over four times the room needed. For 96 cells with a 24 and b
  // 20, a 1024 page holds 2184 and a 512 page 546, both above 384; a 256 page holds 136, so the
  // halving ends there.
  int m = std::max(1, g_Visual.fontTexturePageSize);
  while (m > 1 && (int64_t(m) * m) / (int64_t(a) * b) > 4 * int64_t(u)) m /= 2;

  font->cache = new GlyphCache();
  // From here the cache owns the face, and the font's texture is the cache's page.
  font->cache->Init(m, m, face, u);
  font->cellOfGlyph.assign(glyphs.size(), nullptr);
  font->texture = font->cache->TextureId();
  font->edge = 0.0f;
}

}  // namespace

void CFontTW::LoadFreeType() {
  std::vector<uint8_t> data;
  if (!LoadSave_ReadFileAnywhere(name.c_str(), data)) {
    WarningConsole->Output("FreeType :: unable to find font file %s\n", name.c_str());
    return;
  }
  // FreeType reads a memory face from this buffer for as long as the face is open, so the font has
  // to keep it unchanged.
  fileData = std::move(data);
  LoadFace(this);
}

// The largest font file read from a system path: the biggest real faces are tens of MB.
constexpr uint64_t kFontFileMaxBytes = uint64_t(256) << 20;

void CFontTW::LoadFreeTypeFromPath(const char* path) {
  std::vector<uint8_t> data;
  // An empty file is treated like a missing one.
  if (!os::ReadWholeFile(path, data, true, kFontFileMaxBytes) || data.empty()) {
    WarningConsole->Output("FreeType :: unable to find font file %s\n", path);
    return;
  }
  fileData = std::move(data);
  LoadFace(this);
}

CFontTW* CFontTW::CFontTW_File(const char* fileName, float size, bool bold, bool italic, int first, int last) {
  auto* font = new CFontTW();
  font->name = fileName ? fileName : "";
  font->hasName = true;
  font->bold = bold;
  font->italic = italic;
  font->size = size;
  font->charset = 0;
  // The range is clamped to 0 to 255, but LoadFace uses it only to size the cache; characters
  // outside it still get glyph entries.
  font->first = std::max(first, 0);
  font->last = std::min(last, 255);
  font->antialias = g_Visual.fontAntialias ? 3 : 0;
  // Name, size and range must be set by now, as the load reads them.
  font->LoadFreeType();
  // With no texture after the load, the font gets one from the fallback instead.
  if (font->texture < 0) font->MakeTextureFromCoverage();
  return font;
}

// ---- the built-in fonts --------------------------------------------------------------------------
//
// Our own faces stand in for the built-in glyph images: DejaVu from the system's font
// folder, rendered at start-up through the same glyph cache as any font file.

namespace {
const char* const kBuiltinDir = "/usr/share/fonts/truetype/dejavu/";
}

CFontTW* CFontTW::CFontTW_BuiltinLegacy() {
  auto* font = new CFontTW();
  font->name = "debug";
  font->hasName = true;
  font->size = 10.0f;
  font->antialias = 3;
  font->first = 32;
  font->last = 136;
  font->LoadFreeTypeFromPath((std::string(kBuiltinDir) + "DejaVuSans.ttf").c_str());
  // Must follow the load, because LoadFace resets edge to 0. It widens each quad and its texture
  // rectangle by half a unit per side.
  font->edge = 0.5f;
  return font;
}

CFontTW* CFontTW::CFontTW_Builtin() {
  auto* font = new CFontTW();
  font->name = "DejaVu Sans Mono";
  font->hasName = true;
  font->size = 11.0f;
  font->bold = true;
  font->charset = 1;
  font->antialias = 1;
  font->first = 32;
  font->last = 127;
  // The file comes from this path and not from the name. If it cannot be read, a warning is
  // printed and the font is still returned, without glyphs from the file.
  font->LoadFreeTypeFromPath((std::string(kBuiltinDir) + "DejaVuSansMono-Bold.ttf").c_str());
  return font;
}
