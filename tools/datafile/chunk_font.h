// FONT: the fonts of the data file, each with its glyph records and the texture-page
// entry its glyph images sit on.
//
//   datafile::RasterFont r;
//   datafile::RasterizeFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12, 32, 127, true, &r);
//   int entry = datafile::AddRasterPage(w, r);          // a TXTR page and its TPAG entry
//   datafile::AddFont(w, datafile::FontRecordFromRaster(r, "fnt_main", "DejaVu Sans", entry));
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/writer.h"

namespace datafile {

struct FontGlyphRecord {
  uint16_t ch = 0;
  int16_t x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0;
};

struct FontRecord {
  std::string name;        // the table name
  std::string fontName;    // the face's name
  float size = 12.0f;      // whole sizes are stored as integers; others (format 17+) as float bits
  bool sizeAsFloat = false;  // format 17+: store the float bits even for a whole size
  bool bold = false, italic = false;
  uint16_t first = 32;
  uint8_t charset = 0;     // 0: not given
  int antialias = -1;      // -1: not given; else the level (stored + 1)
  uint32_t last = 127;
  // The TPAG entry the glyph images sit on (glyph x and y count from its corner, so the
  // entry must not be trimmed); -1: none.
  int tpagEntry = -1;
  float xScale = 1.0f, yScale = 1.0f;
  int32_t ascenderOffset = 0;  // format 17 and later
  std::vector<FontGlyphRecord> glyphs;
};

class FontChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "FONT";
  const char* tag() const override { return kTag; }
  bool present(const DataFileWriter&) const override { return !fonts.empty(); }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;
  struct Slot {
    bool present = true;
    FontRecord record;
  };
  std::vector<Slot> fonts;
};

// Answers the font's index.
int AddFont(DataFileWriter& w, const FontRecord& record);
int AddEmptyFontSlot(DataFileWriter& w);

}  // namespace datafile
