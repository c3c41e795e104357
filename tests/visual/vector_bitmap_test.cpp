// The bitmaps that vector data carries itself: each kind decodes to the pixels it holds
// (JPEG alone, JPEG after the shared tables, JPEG with a zlib alpha plane, PNG, GIF,
// palette, raw), and a block too short for the size it claims gives no pixels rather
// than a read past it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>  // jpeglib.h needs FILE first
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "datafile/vector_block.h"
#include "gfx/image.h"
#include "gfx/image_test_support.h"
#include "visual/sprite_vector.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An 8 x 8 RGB JPEG of one colour; with `tables`, the quantisation and Huffman tables go
// there and the image stream leaves them out (it cannot be decoded alone).
Bytes FlatJpeg(uint8_t r, uint8_t g, uint8_t b, Bytes* tables = nullptr) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  c.image_width = c.image_height = 8;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  if (tables) {
    jpeg_mem_dest(&c, &mem, &size);
    jpeg_write_tables(&c);
    tables->assign(mem, mem + size);
    std::free(mem);
    mem = nullptr;
    size = 0;
    jpeg_suppress_tables(&c, TRUE);
  }
  jpeg_mem_dest(&c, &mem, &size);
  jpeg_start_compress(&c, tables ? FALSE : TRUE);
  uint8_t row[8 * 3];
  for (int x = 0; x < 8; ++x) row[x * 3] = r, row[x * 3 + 1] = g, row[x * 3 + 2] = b;
  while (c.next_scanline < c.image_height) {
    JSAMPROW p = row;
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(mem, mem + size);
  std::free(mem);
  return out;
}

Bytes Deflate(const Bytes& in) {
  uLongf size = compressBound(uLong(in.size()));
  Bytes out(size);
  compress(out.data(), &size, in.data(), uLong(in.size()));
  out.resize(size);
  return out;
}

struct Decoded {
  bool ok = false;
  int32_t w = 0, h = 0;
  Bytes rgba;
  uint32_t At(int x, int y) const { return imagetest::Word(rgba.data(), size_t(y * w + x)); }
};

Decoded Decode(int32_t kind, int32_t w, int32_t h, Bytes a, Bytes b = {}, const Bytes& tables = {}) {
  Bytes blocks[3] = {std::move(a), std::move(b), {}};
  Decoded d;
  d.ok = Vector_DecodeBitmap(kind, w, h, blocks, tables, &d.rgba, &d.w, &d.h);
  return d;
}

// Whether each channel of a word lies within `slack` of the expected one (JPEG is lossy).
bool Near(uint32_t got, uint32_t want, int slack) {
  for (int s = 0; s < 32; s += 8)
    if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > slack) return false;
  return true;
}

TEST(VectorBitmap, EachKindDecodesToThePixelsItHolds) {
  Bytes tables;
  const Bytes abbreviated = FlatJpeg(0, 0, 255, &tables);
  const Bytes red = FlatJpeg(255, 0, 0);
  Bytes ramp(64);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i * 4);
  Bytes png;
  const uint32_t twoByOne[2] = {0xFF00FF00u, 0x80FFFFFFu};  // green, half-clear white
  ASSERT_TRUE(PNG_Encode(twoByOne, 2, 1, png));
  const Bytes gif = imagetest::EncodeGif(2, 1, {1, 0}, {255, 0, 0, 0, 0, 255}, -1);
  // 3 x 2 indices, rows padded to 4 bytes; colour 2 is past the two-entry table.
  const Bytes indices = {1, 0, 2, 9, 0, 1, 1, 9};
  const Bytes palette = {10, 20, 30, 40, 50, 60, 70, 255};
  const Bytes raw = {1, 2, 3, 4, 5, 6, 7, 8};

  struct Case {
    const char* name;
    Decoded d;
    int32_t w, h;
    int x, y;
    uint32_t want;
    int slack;
  };
  const Case cases[] = {
      {"jpeg", Decode(1, 99, 99, red), 8, 8, 3, 3, 0xFF0000FFu, 4},
      {"jpeg after the shared tables", Decode(0, 0, 0, abbreviated, {}, tables), 8, 8, 5, 5, 0xFFFF0000u, 4},
      {"jpeg without tables", Decode(0, 0, 0, red), 8, 8, 0, 0, 0xFF0000FFu, 4},
      {"jpeg with an alpha plane", Decode(2, 0, 0, red, Deflate(ramp)), 8, 8, 2, 1, 0x280000FFu, 4},
      {"png", Decode(3, 0, 0, png), 2, 1, 1, 0, 0x80FFFFFFu, 0},
      {"gif", Decode(4, 0, 0, gif), 2, 1, 0, 0, 0xFFFF0000u, 0},
      {"palette", Decode(5, 3, 2, indices, palette), 3, 2, 0, 0, 0xFF463C32u, 0},
      {"palette, second row", Decode(8, 3, 2, indices, palette), 3, 2, 0, 1, 0x281E140Au, 0},
      {"palette index past the table", Decode(5, 3, 2, indices, palette), 3, 2, 2, 0, 0u, 0},
      {"raw", Decode(6, 2, 1, raw), 2, 1, 1, 0, 0x08070605u, 0},
      {"raw kind 7", Decode(7, 1, 1, raw), 1, 1, 0, 0, 0x04030201u, 0},
      {"raw kind 9", Decode(9, 2, 1, raw), 2, 1, 0, 0, 0x04030201u, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.d.ok) << c.name;
    EXPECT_EQ(c.w, c.d.w) << c.name;
    EXPECT_EQ(c.h, c.d.h) << c.name;
    ASSERT_EQ(size_t(c.d.w) * size_t(c.d.h) * 4, c.d.rgba.size()) << c.name;
    EXPECT_TRUE(Near(c.d.At(c.x, c.y), c.want, c.slack))
        << c.name << ": " << std::hex << c.d.At(c.x, c.y) << " for " << c.want;
  }
  // The image stream of the table split cannot stand alone: the tables did the work.
  EXPECT_FALSE(Decode(1, 0, 0, abbreviated).ok);
}

TEST(VectorBitmap, BlocksShortOfTheirSizeOrBadDataGiveNoPixels) {
  const Bytes red = FlatJpeg(255, 0, 0);
  Bytes shortAlpha(63, 1);
  Bytes cutJpeg(red.begin(), red.begin() + long(red.size() / 2));
  struct Case {
    const char* name;
    Decoded d;
  };
  const Case cases[] = {
      {"alpha plane inflating short of the pixels", Decode(2, 0, 0, red, Deflate(shortAlpha))},
      {"alpha plane that is not zlib", Decode(2, 0, 0, red, Bytes(64, 7))},
      {"cut jpeg", Decode(1, 0, 0, cutJpeg)},
      {"png that is not one", Decode(3, 0, 0, Bytes(40, 1))},
      {"empty gif", Decode(4, 0, 0, {})},
      {"palette indices short of the padded rows", Decode(5, 3, 2, Bytes(7, 0), Bytes(8, 1))},
      {"raw short of its pixels", Decode(6, 2, 2, Bytes(15, 1))},
      {"raw of no size", Decode(9, 0, 5, Bytes(16, 1))},
      {"raw larger than any bitmap", Decode(6, 1 << 20, 1 << 20, Bytes(16, 1))},
      {"kind past the last", Decode(10, 1, 1, Bytes(4, 1))},
      {"negative kind", Decode(-1, 1, 1, Bytes(4, 1))},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.d.ok) << c.name;
    EXPECT_TRUE(c.d.rgba.empty()) << c.name;
  }
}

TEST(VectorBitmap, TheReaderKeepsEachBitmapsBlocksAndTheSharedTables) {
  datafile::VectorBlockRecord v;
  v.version = 4;
  v.jpegTables = {0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9};
  datafile::VectorBitmapRecord b;
  b.id = 7;
  b.kind = 5;
  b.width = 3;
  b.height = 2;
  b.blocks[0] = {1, 0, 2, 9, 0, 1, 1, 9};
  b.blocks[1] = {10, 20, 30};
  b.blocks[2] = {4};
  v.bitmaps = {b};
  datafile::VectorFillRecord fill;
  fill.type = 3;
  fill.bitmapId = 7;
  v.shapes = {datafile::VectorSquareShape(1, 800, fill)};
  v.frames = {{{.item = 1}}};
  const Bytes block = datafile::WriteVectorBlock(v);
  VectorData d;
  const char* why = nullptr;
  ASSERT_TRUE(Vector_Read(block.data(), block.size(), &d, &why)) << why;
  EXPECT_EQ(v.jpegTables, d.jpegTables);
  ASSERT_EQ(2u, d.items.size());
  EXPECT_EQ(2, d.items[0].type);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(b.blocks[k], d.items[0].blocks[k]) << k;
  EXPECT_EQ(0, d.items[1].subshapes[0].fills[0].bitmapItem);
  // Lengths that claim more than is there are refused at every cut.
  for (size_t n = 0; n + 4 < block.size(); n += 4) {
    VectorData cut;
    if (Vector_Read(block.data(), n, &cut, &why)) {
      EXPECT_FALSE(cut.hasTimeline) << n;
    }
  }
}

}  // namespace
