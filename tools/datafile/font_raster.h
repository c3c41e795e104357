// Rasterising a font file into one glyph page with FreeType, for the FONT records of
// fixtures and of the game's own fonts.
//
// Each glyph's image is a cell from the line's top (the ascender) down to the glyph's
// bottom, so a glyph drawn at the pen's y sits on a common baseline. Cells are packed in
// rows with a 2-texel gap (text drawing samples one texel around each cell).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/chunk_font.h"

namespace datafile {

struct RasterFont {
  int pageWidth = 0, pageHeight = 0;
  std::vector<uint8_t> alpha;               // pageWidth x pageHeight coverage
  std::vector<FontGlyphRecord> glyphs;      // sorted by ch
  int lineHeight = 0;
  float size = 0.0f;
  bool bold = false, italic = false;
  std::string familyName;
};

// `size` in points at 96 dpi (as fonts added at run time). Characters first..last the face
// has (a space is always included); `antialias` false renders one bit a pixel. False when
// the file cannot be read or opened.
bool RasterizeFontFile(const std::string& path, float size, uint32_t first, uint32_t last, bool antialias,
                       RasterFont* out);
// The page as RGBA: white texels with the coverage as alpha.
std::vector<uint8_t> RasterFontRGBA(const RasterFont& r);
// Adds the page as a TXTR page ("RAW " block) with one untrimmed TPAG entry covering it;
// answers the entry's index.
int AddRasterPage(DataFileWriter& w, const RasterFont& r);
// A FONT record over the raster whose images sit on TPAG entry `tpagEntry`.
FontRecord FontRecordFromRaster(const RasterFont& r, const std::string& name, const std::string& fontName,
                                int tpagEntry);

}  // namespace datafile
