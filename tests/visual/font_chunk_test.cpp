// The FONT chunk: written by the data-file writer, read by the font table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "datafile/chunk_font.h"
#include "gamedata/chunk_reader.h"
#include "visual/font.h"

namespace {

// The body of chunk `tag` in a built file.
bool FindChunk(std::vector<uint8_t>& file, const char* tag, DataImage* image, Chunk* chunk) {
  // The image points into the caller's buffer, so that buffer must outlive it and must not be
  // resized.
  image->data = file.data();
  image->size = static_cast<uint32_t>(file.size());
  // The first chunk starts after the file's own 8-byte header. Each chunk is a 4-byte tag, a
  // 4-byte body size and the body, so the next one is 8 + size further on.
  for (uint32_t at = 8; at + 8 <= file.size();) {
    uint32_t size;
    std::memcpy(&size, &file[at + 4], 4);
    if (std::memcmp(&file[at], tag, 4) == 0) {
      chunk->tag = ChunkTag("FONT");
      chunk->offset = at + 8;
      chunk->size = size;
      return true;
    }
    at += 8 + size;
  }
  return false;
}

// Makes a font with three glyphs that can be told apart: x equals the character code, and only 'B'
// (66) is 14 high while the others are 9, which makes 14 the expected line height.
datafile::FontRecord Record(const char* name) {
  datafile::FontRecord f;
  f.name = name;
  f.fontName = std::string(name) + " Face";
  f.size = 12;
  f.first = 32;
  f.last = 90;
  f.xScale = 1.5f;
  f.yScale = 2.0f;
  for (uint16_t c : {65, 66, 32}) {  // stored as given; the reader keeps file order
    datafile::FontGlyphRecord g;
    g.ch = c;
    g.x = static_cast<int16_t>(c);
    g.y = 3;
    g.w = 5;
    g.h = static_cast<int16_t>(c == 66 ? 14 : 9);
    g.shift = 6;
    g.offset = -1;
    f.glyphs.push_back(g);
  }
  // Puts the glyphs in ascending order, 32, 65, 66. The box glyph that a later test appends,
  // 0x25AF, is greater than these and keeps that order.
  std::sort(f.glyphs.begin(), f.glyphs.end(), [](auto& a, auto& b) { return a.ch < b.ch; });
  return f;
}

class FontChunkTest : public ::testing::Test {
protected:
  void TearDown() override { Font_Init(); }

  // Builds into the member, because the DataImage only points at the bytes. The version comes from
  // the same writer, so the layout written and the layout read agree.
  bool Load(datafile::DataFileWriter& w) {
    file = w.build();
    DataImage image;
    Chunk chunk;
    if (!FindChunk(file, "FONT", &image, &chunk)) return false;
    return Font_LoadVersion(image, chunk, w.gen8().version);
  }
  std::vector<uint8_t> file;
};

TEST_F(FontChunkTest, RoundTripKeepsEveryField) {
  // The two versions lie on either side of a layout change: the ascender offset of 4 comes back
  // from 17 on, while 16 gives 0.
  for (uint8_t version : {16, 17}) {
    SCOPED_TRACE(static_cast<int>(version));
    datafile::DataFileWriter w;
    w.gen8().version = version;
    datafile::FontRecord a = Record("fnt_a");
    a.bold = true;
    a.charset = 2;
    a.antialias = 1;
    a.ascenderOffset = 4;
    datafile::AddFont(w, a);
    datafile::AddEmptyFontSlot(w);
    datafile::AddFont(w, Record("fnt_b"));
    ASSERT_TRUE(Load(w));

    ASSERT_EQ(3, Font_Count());
    // The empty slot counts towards Font_Count but not towards the loaded fonts.
    EXPECT_EQ(2, Font_CountLoaded());
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_STREQ("<undefined>", Font_Name(1));
    EXPECT_STREQ("fnt_b", Font_Name(2));
    EXPECT_EQ(2, Font_Find("fnt_b"));
    EXPECT_EQ(-1, Font_Find("FNT_B"));

    CFontTW* f = Font_Get(0);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ("fnt_a Face", f->name);
    EXPECT_FLOAT_EQ(12.0f, f->GetSize());
    EXPECT_TRUE(f->GetBold());
    EXPECT_FALSE(f->GetItalic());
    EXPECT_EQ(32, f->GetFirst());
    EXPECT_EQ(90, f->GetLast());
    EXPECT_EQ(2, f->charset);
    EXPECT_EQ(1, f->antialias);
    EXPECT_FLOAT_EQ(1.5f, f->xScale);
    EXPECT_FLOAT_EQ(2.0f, f->yScale);
    EXPECT_EQ(version >= 17 ? 4 : 0, f->ascenderOffset);
    EXPECT_EQ(14, f->lineHeight);           // the tallest glyph
    // 14 * 2.0 = 28; the lineHeight field itself stays unscaled.
    EXPECT_EQ(28, f->GetLineHeight());      // times the y scale
    ASSERT_EQ(3u, f->glyphs.size());
    const FontGlyph* b = f->FindGlyph('B');
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(66, b->x);
    EXPECT_EQ(3, b->y);
    EXPECT_EQ(5, b->w);
    EXPECT_EQ(6, b->shift);
    EXPECT_EQ(-1, b->offset);
    EXPECT_FALSE(f->HasPageEntry());
    EXPECT_EQ(-1, f->GetTexture());
  }
}

// 12 is stored both ways and must read back the same. 10.5 does not fit a whole number, so it has
// to survive even though the record does not ask for the float form.
TEST_F(FontChunkTest, SizeWordHoldsAWholeNumberOrNegatedFloatBits) {
  const struct {
    float size;
    bool asFloat;
    float expected;
  } cases[] = {{12.0f, false, 12.0f}, {12.0f, true, 12.0f}, {10.5f, false, 10.5f}};
  for (const auto& c : cases) {
    datafile::DataFileWriter w;
    w.gen8().version = 17;
    datafile::FontRecord r = Record("f");
    r.size = c.size;
    r.sizeAsFloat = c.asFloat;
    datafile::AddFont(w, r);
    ASSERT_TRUE(Load(w));
    EXPECT_FLOAT_EQ(c.expected, Font_Get(0)->GetSize());
  }
}

TEST_F(FontChunkTest, MissingGlyphsTakeTheBoxGlyphWhenThereIsOne) {
  datafile::DataFileWriter w;
  datafile::FontRecord r = Record("f");
  // The comma operator adds the font before Load builds the file.
  ASSERT_TRUE((datafile::AddFont(w, r), Load(w)));
  CFontTW* f = Font_Get(0);
  EXPECT_EQ(nullptr, f->FindGlyph('Z'));
  EXPECT_EQ(nullptr, f->FindGlyph(0x25AF));  // no recursion without a box glyph
  EXPECT_EQ(0, f->GetCharShift('Z'));

  datafile::DataFileWriter w2;
  datafile::FontGlyphRecord box;
  box.ch = 0x25AF;
  box.shift = 9;
  // r still holds the three glyphs from above, so the second font differs from the first only by
  // the box glyph.
  r.glyphs.push_back(box);
  datafile::AddFont(w2, r);
  ASSERT_TRUE(Load(w2));
  f = Font_Get(0);
  ASSERT_NE(nullptr, f->FindGlyph('Z'));
  EXPECT_EQ(9, f->GetCharShift('Z'));
  const uint32_t line[] = {'A', 'Z', 0};
  // 'A' gives 6 * 1.5 = 9 and the box standing in for 'Z' gives 9 * 1.5 = 13.5; the sum of 22.5 is
  // cut to 22.
  EXPECT_EQ(static_cast<int>(6 * 1.5f + 9 * 1.5f), f->TextWidth(line));
}

TEST_F(FontChunkTest, DamagedChunksAreRefused) {
  datafile::DataFileWriter w;
  w.gen8().version = 17;
  datafile::AddFont(w, Record("f"));
  file = w.build();
  DataImage image;
  Chunk chunk;
  // The chunk is located once in the intact file. Its offsets hold for every copy below, since
  // patching a word moves nothing.
  ASSERT_TRUE(FindChunk(file, "FONT", &image, &chunk));
  const struct {
    const char* what;
    uint32_t at;     // body offset of the patched word
    uint32_t value;
  } cases[] = {
      {"font count beyond the chunk", 0, 1000000},
      {"entry outside the file", 4, 0xFFFFFF00u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that one damaged word is tested at a time.
    std::vector<uint8_t> copy = file;
    std::memcpy(&copy[chunk.offset + c.at], &c.value, 4);
    DataImage img{copy.data(), static_cast<uint32_t>(copy.size())};
    EXPECT_FALSE(Font_LoadVersion(img, chunk, 17));
  }
  // A glyph count that runs past the file.
  std::vector<uint8_t> copy = file;
  uint32_t entry;
  // The word after the font count is the first entry's offset. It counts from the start of the
  // file, not of the chunk, so it indexes the copy directly.
  std::memcpy(&entry, &copy[chunk.offset + 4], 4);
  const uint32_t huge = 0x10000000u;
  // In this version the glyph count is 44 bytes into the entry. At 2^28 glyphs, even one byte for
  // each would need 256 MB.
  std::memcpy(&copy[entry + 44], &huge, 4);
  DataImage img{copy.data(), static_cast<uint32_t>(copy.size())};
  EXPECT_FALSE(Font_LoadVersion(img, chunk, 17));
}

}  // namespace
