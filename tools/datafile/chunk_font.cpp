// FONT: an offset table, then one record per font: names, size, flags, range, page entry,
// scales, (format 17+) the ascender offset, and the glyph table.
#include "datafile/chunk_font.h"

#include "datafile/chunk_txtr.h"

#include <cmath>
#include <cstring>

namespace datafile {


// Writes the count, a table of one slot per font, then the records, patching a slot with the
// current end of the output just before its record is appended. An empty slot keeps its place in
// the table as 0, so the indices AddFont answered still hold.
void FontChunk::write(const DataFileWriter& w, ChunkBytes& out) const {
  const bool withAscender = w.gen8().version >= 17;
  const uint32_t count = static_cast<uint32_t>(fonts.size());
  out.u32(count);
  const uint32_t table = out.offsetTable(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!fonts[i].present) {
      out.patchU32(table + 4 * i, 0);
      continue;
    }
    const FontRecord& f = fonts[i].record;
    out.patchLocalRef(table + 4 * i, out.size());
    out.str(f.name);
    out.str(f.fontName);
    // With format 17 a size of 12.5 goes out as the bits of -12.5, 0xC1480000, whose top bit is
    // set, while 12 goes out as the plain integer 12. Below format 17 the fraction is cut off and
    // sizeAsFloat has no effect.
    if (withAscender && (f.sizeAsFloat || f.size != std::floor(f.size))) {
      // A fractional size: the bits of the float with its sign flipped.
      const float neg = -f.size;
      uint32_t bits;
      std::memcpy(&bits, &neg, 4);
      out.u32(bits);
    } else {
      out.i32(static_cast<int32_t>(f.size));
    }
    out.u32(f.bold ? 1 : 0);
    out.u32(f.italic ? 1 : 0);
    // Shifted by one so that 0 can mean "not given": -1 gives 0, level 0 gives 1. One byte is
    // kept, so 254 is the highest level that stays distinct.
    const uint32_t aa = f.antialias >= 0 ? static_cast<uint32_t>(f.antialias + 1) & 0xFF : 0;
    // Three fields share the word: first 32, charset 1 and antialias 2 give 0x03010020.
    out.u32(uint32_t(f.first) | uint32_t(f.charset) << 16 | aa << 24);
    out.u32(f.last);
    WriteTpagRef(w, out, f.tpagEntry);
    out.f32(f.xScale);
    out.f32(f.yScale);
    if (withAscender) out.i32(f.ascenderOffset);
    const uint32_t g = static_cast<uint32_t>(f.glyphs.size());
    out.u32(g);
    const uint32_t glyphTable = out.offsetTable(g);
    for (uint32_t k = 0; k < g; ++k) {
      const FontGlyphRecord& r = f.glyphs[k];
      out.patchLocalRef(glyphTable + 4 * k, out.size());
      out.u16(r.ch);
      // The casts keep the bit pattern, so a negative offset of -1 is stored as 0xFFFF.
      out.u16(static_cast<uint16_t>(r.x));
      out.u16(static_cast<uint16_t>(r.y));
      out.u16(static_cast<uint16_t>(r.w));
      out.u16(static_cast<uint16_t>(r.h));
      out.u16(static_cast<uint16_t>(r.shift));
      out.u16(static_cast<uint16_t>(r.offset));
      out.u16(0);  // kerning count: written, never read
    }
  }
}

int AddFont(DataFileWriter& w, const FontRecord& record) {
  // The index counts empty slots too: after one font and one empty slot, the next font is 2.
  FontChunk& c = w.chunk<FontChunk>();
  c.fonts.push_back({true, record});
  return static_cast<int>(c.fonts.size()) - 1;
}

int AddEmptyFontSlot(DataFileWriter& w) {
  FontChunk& c = w.chunk<FontChunk>();
  c.fonts.push_back({false, {}});
  return static_cast<int>(c.fonts.size()) - 1;
}

}  // namespace datafile
