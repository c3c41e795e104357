// The runner's built-in image table.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/image.h"
#include "gfx/image_test_support.h"

namespace {

// Checks the built-in image table from two sides: as raw little-endian words and pixels, and
// through the lookup functions that hand out entries by index. The content tests fetch the table
// and install it with BuiltinImage_SetTable before they ask for entries, while the first test
// takes the runner's own route to see when drawing happens. The last one gives hand-written tables
// to the same installer to show which bounds it enforces.
uint32_t Rd32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Start-up makes the runner's table current without drawing or encoding a picture; the
// first entry asked for draws it. (Each test runs in a process of its own.)
TEST(ImageBuiltin, RunnerTableIsDrawnOnlyWhenAnEntryIsAskedFor) {
  BuiltinImage_UseRunnerTable();
  int local = 0;
  // Asked before the first Get on purpose: testing whether an address belongs to the table must
  // not itself cause the table to be drawn.
  EXPECT_FALSE(BuiltinImage_Contains(&local));
  EXPECT_FALSE(BuiltinImage_RunnerTableDrawn());
  const uint8_t* data = nullptr;
  int bytes = 0;
  ASSERT_TRUE(BuiltinImage_Get(BUILTIN_IMAGE_FONT, &data, &bytes));
  EXPECT_TRUE(BuiltinImage_RunnerTableDrawn());
  EXPECT_EQ(std::memcmp(data, "RAW ", 4), 0);
  EXPECT_TRUE(BuiltinImage_Contains(data));
}

TEST(ImageBuiltin, RunnerTableHasTheLayoutTheTextureCodeReads) {
  size_t size = 0;
  const uint8_t* table = BuiltinImage_RunnerTable(&size);
  ASSERT_TRUE(BuiltinImage_SetTable(table, size));
  // The table opens with a count word, followed by a size word and an offset word per entry, so
  // byte 8 holds the offset of entry 0.
  ASSERT_EQ(Rd32(table), uint32_t(BUILTIN_IMAGE_COUNT));
  EXPECT_EQ(Rd32(table + 8), 256u);  // first image
  for (int i = 0; i < BUILTIN_IMAGE_COUNT; ++i) {
    const uint8_t* data;
    int bytes;
    ASSERT_TRUE(BuiltinImage_Get(i, &data, &bytes)) << i;
    EXPECT_EQ(size_t(data - table) % 128, 0u) << i;
    EXPECT_TRUE(BuiltinImage_Contains(data)) << i;
    EXPECT_TRUE(BuiltinImage_Contains(data + bytes - 1)) << "last byte of " << i;
    if (i <= BUILTIN_IMAGE_FONT) {
      ASSERT_EQ(std::memcmp(data, "RAW ", 4), 0) << i;
      uint32_t w = Rd32(data + 4), h = Rd32(data + 8);
      EXPECT_EQ(w, i == BUILTIN_IMAGE_FONT ? 256u : 64u);
      EXPECT_EQ(h, i == BUILTIN_IMAGE_FONT ? 128u : 64u);
      // A raw entry is a 16-byte header and four bytes per pixel: 16 + 64 * 64 * 4 = 16400 bytes
      // for a shape, 16 + 256 * 128 * 4 = 131088 for the font.
      EXPECT_EQ(size_t(bytes), 16 + size_t(w) * h * 4) << i;
    } else {
      int w, h;
      uint8_t* px = PNG_DecodeOwned(data, size_t(bytes), &w, &h);
      ASSERT_NE(px, nullptr) << i;
      EXPECT_GT(w, 0);
      Image_Free(px);
    }
  }
  const uint8_t* data;
  int bytes;
  EXPECT_FALSE(BuiltinImage_Get(BUILTIN_IMAGE_COUNT, &data, &bytes));
  EXPECT_FALSE(BuiltinImage_Get(-1, &data, &bytes));
  // The end is exclusive: the address just past the table does not belong to it.
  EXPECT_FALSE(BuiltinImage_Contains(table + size));
  int local = 0;
  EXPECT_FALSE(BuiltinImage_Contains(&local));
}

TEST(ImageBuiltin, ParticleShapesDifferAndHaveCoverage) {
  size_t size = 0;
  const uint8_t* table = BuiltinImage_RunnerTable(&size);
  ASSERT_TRUE(BuiltinImage_SetTable(table, size));
  std::vector<std::vector<uint8_t>> seen;
  for (int i = 1; i <= 14; ++i) {
    const uint8_t* data;
    int bytes;
    ASSERT_TRUE(BuiltinImage_Get(i, &data, &bytes));
    // Drops the 16-byte header, so that coverage and comparison look at pixels alone; entry i is
    // reported as shape i - 1.
    std::vector<uint8_t> px(data + 16, data + bytes);
    int covered = 0;
    for (size_t p = 0; p < px.size(); p += 4) covered += px[p + 3] != 0;
    EXPECT_GT(covered, 0) << "shape " << i - 1 << " is empty";
    for (const auto& other : seen) EXPECT_NE(other, px) << "shape " << i - 1 << " repeats another";
    seen.push_back(px);
  }
}

TEST(ImageBuiltin, FontGlyphsSitInsideTheImageAndHaveInk) {
  size_t size = 0;
  const uint8_t* table = BuiltinImage_RunnerTable(&size);
  ASSERT_TRUE(BuiltinImage_SetTable(table, size));
  const uint8_t* font;
  int bytes;
  ASSERT_TRUE(BuiltinImage_Get(BUILTIN_IMAGE_FONT, &font, &bytes));
  for (int ch = 32; ch <= 136; ++ch) {
    BuiltinGlyph g = BuiltinImage_FontGlyph(ch);
    ASSERT_GT(g.w, 0) << ch;
    ASSERT_LE(g.u + g.w, 256) << ch;
    ASSERT_LE(g.v + g.h, 128) << ch;
    int ink = 0;
    // Counts pixels whose alpha is not 0. Rows are 256 pixels wide, so the alpha of pixel (0, 1)
    // sits at 16 + 256 * 4 + 3 = 1043.
    for (int y = g.v; y < g.v + g.h; ++y)
      for (int x = g.u; x < g.u + g.w; ++x) ink += font[16 + (size_t(y) * 256 + x) * 4 + 3] != 0;
    EXPECT_EQ(ink > 0, ch != ' ') << "glyph " << ch;
  }
  EXPECT_EQ(BuiltinImage_FontGlyph(31).w, 0);
  EXPECT_EQ(BuiltinImage_FontGlyph(137).w, 0);
}

TEST(ImageBuiltin, MalformedTablesAreRefused) {
  std::vector<uint8_t> t(64, 0);
  t[0] = 2;  // two entries
  t[4] = 8;  // size 8
  t[8] = 40;  // at 40: fits
  t[12] = 8;
  t[16] = 60;  // at 60: runs past the end
  EXPECT_FALSE(BuiltinImage_SetTable(t.data(), t.size()));
  const uint8_t* data;
  int bytes;
  // Entry 0 would fit by itself, but one bad entry refuses the whole table.
  EXPECT_FALSE(BuiltinImage_Get(0, &data, &bytes));
  // Now 50 + 8 = 58 stays within the 64 bytes. The offset is no multiple of 128, so that spacing
  // is not a condition for being accepted.
  t[16] = 50;
  EXPECT_TRUE(BuiltinImage_SetTable(t.data(), t.size()));
  ASSERT_TRUE(BuiltinImage_Get(1, &data, &bytes));
  EXPECT_EQ(data, t.data() + 50);
  // A count of 255 needs 4 + 255 * 8 = 2044 bytes of header alone, far more than 64.
  t[0] = 0xFF;  // more entries than the bytes could hold
  EXPECT_FALSE(BuiltinImage_SetTable(t.data(), t.size()));
}

}  // namespace
