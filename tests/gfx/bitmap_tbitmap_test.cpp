// TBitmap (BMP data, locking, copying) and BitmapLoader.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "gfx/bitmap.h"
#include "gfx/image.h"
#include "gfx/image_test_support.h"

namespace {

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

// A BMP file: 14-byte file header, 40-byte information header, palette, rows as given
// (bottom row first unless the height is negative).
std::vector<uint8_t> MakeBmp(int w, int h, int bits, const std::vector<uint8_t>& palette, const std::vector<uint8_t>& rows,
                             uint32_t paletteCount = 0) {
  size_t offset = 54 + palette.size();
  std::vector<uint8_t> f(offset + rows.size(), 0);
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, uint32_t(f.size()));
  Put32(f, 10, uint32_t(offset));
  Put32(f, 14, 40);
  Put32(f, 18, uint32_t(w));
  Put32(f, 22, uint32_t(h));
  f[26] = 1;
  f[28] = uint8_t(bits);
  Put32(f, 46, paletteCount);
  if (!palette.empty()) std::memcpy(&f[54], palette.data(), palette.size());
  if (!rows.empty()) std::memcpy(&f[offset], rows.data(), rows.size());
  return f;
}

TEST(BitmapLoadBMP, TwentyFourBitRowsArePaddedToFourBytesAndFlipped) {
  // 3 x 2: each row 9 pixel bytes + 3 padding; the file's first row is the bottom one.
  std::vector<uint8_t> rows = {
      1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE,          // bottom
      11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE, 0xEE, 0xEE,  // top
  };
  std::vector<uint8_t> file = MakeBmp(3, 2, 24, {}, rows);
  TBitmap bmp;
  ASSERT_TRUE(bmp.LoadBMP(file.data(), file.size()));
  EXPECT_EQ(bmp.GetFormat(), BITMAP_24BIT);
  EXPECT_EQ(bmp.GetWidth(), 3);
  EXPECT_EQ(bmp.GetHeight(), 2);
  EXPECT_EQ(bmp.Pitch(), 12);
  EXPECT_EQ(bmp.Pixels()[0], 11);  // top row first now
  EXPECT_EQ(bmp.Pixels()[12], 1);
  // The block is the file without "BM"; its pixels keep the file's offset less two.
  EXPECT_EQ(bmp.Pixels() - bmp.Block(), 52);
}

TEST(BitmapLoadBMP, EightBitPaletteBecomesOpaqueBgra) {
  std::vector<uint8_t> palette(256 * 4, 0);
  palette[200 * 4 + 0] = 0x30;  // blue
  palette[200 * 4 + 1] = 0x20;  // green
  palette[200 * 4 + 2] = 0x10;  // red
  palette[200 * 4 + 3] = 0x00;  // reserved, not alpha
  palette[7 * 4 + 2] = 0xFF;
  std::vector<uint8_t> rows = {200, 7, 0, 0};  // 2 x 1, padded to 4
  std::vector<uint8_t> file = MakeBmp(2, 1, 8, palette, rows);
  TBitmap bmp;
  ASSERT_TRUE(bmp.LoadBMP(file.data(), file.size()));
  EXPECT_EQ(bmp.GetFormat(), BITMAP_32BIT);
  EXPECT_EQ(bmp.Pitch(), 8);
  EXPECT_EQ(imagetest::Word(bmp.Pixels(), 0), 0xFF102030u);
  EXPECT_EQ(imagetest::Word(bmp.Pixels(), 1), 0xFFFF0000u);
}

TEST(BitmapLoadBMP, DebianBmpMatchesThePngOfTheSamePicture) {
  // libsdl2-image-tests ships the same picture as BMP (24-bit, a V5 header) and PNG.
  std::vector<uint8_t> bmpFile = imagetest::ReadBytes(std::string(imagetest::kSdlImageDir) + "sample.bmp");
  std::vector<uint8_t> palFile = imagetest::ReadBytes(std::string(imagetest::kSdlImageDir) + "palette.bmp");
  std::vector<uint8_t> pngFile = imagetest::ReadBytes(std::string(imagetest::kSdlImageDir) + "sample.png");
  if (bmpFile.empty() || palFile.empty() || pngFile.empty()) GTEST_SKIP() << "libsdl2-image-tests is not installed";
  int w, h;
  uint8_t* png = PNG_DecodeOwned(pngFile.data(), pngFile.size(), &w, &h);
  ASSERT_NE(png, nullptr);
  TBitmap bmp;
  ASSERT_TRUE(bmp.LoadBMP(bmpFile.data(), bmpFile.size()));
  ASSERT_EQ(bmp.GetWidth(), w);
  ASSERT_EQ(bmp.GetHeight(), h);
  ASSERT_EQ(bmp.GetFormat(), BITMAP_24BIT);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* b = bmp.Pixels() + size_t(y) * bmp.Pitch() + size_t(x) * 3;
      const uint8_t* p = png + (size_t(y) * w + x) * 4;
      ASSERT_EQ(b[2], p[0]) << x << "," << y;  // BMP keeps blue, green, red
      ASSERT_EQ(b[1], p[1]) << x << "," << y;
      ASSERT_EQ(b[0], p[2]) << x << "," << y;
    }
  // The 8-bit version: same size, opaque after the palette conversion.
  TBitmap pal;
  ASSERT_TRUE(pal.LoadBMP(palFile.data(), palFile.size()));
  EXPECT_EQ(pal.GetWidth(), w);
  EXPECT_EQ(pal.GetFormat(), BITMAP_32BIT);
  for (int i = 0; i < w * h; ++i) ASSERT_EQ(pal.Pixels()[i * 4 + 3], 0xFF);
  Image_Free(png);
}

TEST(BitmapLoadBMP, MalformedDataLeavesTheBitmapEmpty) {
  std::vector<uint8_t> good = MakeBmp(3, 2, 24, {}, std::vector<uint8_t>(24, 1));
  std::vector<uint8_t> palette(16 * 4, 0x11);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not BM", std::vector<uint8_t>{'B', 'X', 0, 0}},
      {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
      {"cut in the pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"zero width", MakeBmp(0, 2, 24, {}, std::vector<uint8_t>(24, 1))},
      {"huge height", MakeBmp(3, 1 << 20, 24, {}, std::vector<uint8_t>(24, 1))},
      // Palette of 16 entries (count 16) but a pixel naming entry 40.
      {"index outside the palette", MakeBmp(2, 1, 8, palette, {1, 40, 0, 0}, 16)},
  };
  for (const Case& c : cases) {
    TBitmap bmp;
    EXPECT_FALSE(bmp.LoadBMP(c.bytes.data(), c.bytes.size())) << c.what;
    EXPECT_EQ(bmp.Pixels(), nullptr) << c.what;
  }
  std::vector<uint8_t> badOffset = good;
  Put32(badOffset, 10, 0x7FFFFFF0);
  TBitmap bmp;
  EXPECT_FALSE(bmp.LoadBMP(badOffset.data(), badOffset.size()));
}

TEST(BitmapTBitmap, SettersCountChangesAndLockAllocatesOnce) {
  TBitmap bmp;
  EXPECT_EQ(bmp.GetFormat(), BITMAP_32BIT);
  EXPECT_EQ(bmp.ChangeCount(), -1);
  bmp.SetWidth(5);
  bmp.SetHeight(3);
  EXPECT_EQ(bmp.ChangeCount(), 1);
  EXPECT_EQ(bmp.Pitch(), 20);
  uint8_t* row = nullptr;
  int pitch = 0;
  uint8_t* first = bmp.Lock(2, &row, &pitch);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(pitch, 20);
  EXPECT_EQ(row, first + 40);
  EXPECT_EQ(first[0], 0);  // zeroed
  EXPECT_EQ(bmp.Lock(0, &row, &pitch), first);  // existing pixels are kept
  EXPECT_EQ(bmp.GetReserved(), 0u);
  // 1- and 4-bit rows keep their last partial byte.
  EXPECT_EQ(TBitmap::PitchFor(BITMAP_1BIT, 33), 8);
  EXPECT_EQ(TBitmap::PitchFor(BITMAP_4BIT, 9), 8);
  EXPECT_EQ(TBitmap::PitchFor(BITMAP_16BIT, 3), 8);
  // Growing the size after locking must not let a later lock hand out too few bytes.
  bmp.SetHeight(100);
  uint8_t* grown = bmp.Lock(99, &row, &pitch);
  ASSERT_NE(grown, nullptr);
  std::memset(row, 0xAB, size_t(pitch));
}

TEST(BitmapTBitmap, CopyFromKeepsPixelsOfBmpAndMemoryBlocks) {
  std::vector<uint8_t> file = MakeBmp(3, 2, 24, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0});
  TBitmap a;
  ASSERT_TRUE(a.LoadBMP(file.data(), file.size()));
  TBitmap b;
  b.CopyFrom(&a);
  ASSERT_NE(b.Pixels(), nullptr);
  EXPECT_NE(b.Pixels(), a.Pixels());
  EXPECT_EQ(b.GetFormat(), BITMAP_24BIT);
  EXPECT_EQ(std::memcmp(b.Pixels(), a.Pixels(), 24), 0);
  a.FreePixels();
  EXPECT_EQ(a.Pixels(), nullptr);
  EXPECT_EQ(b.Pixels()[0], 11);
}

TEST(BitmapLoader, HandsOutCopiesInTheDecodersByteOrder) {
  const uint32_t px[6] = {0xFF0000FF, 0x8000FF00, 0x00FF0000, 1, 2, 3};
  std::unique_ptr<BitmapLoader> loader(BitmapLoader::Create(px, 3, 2));
  ASSERT_NE(loader, nullptr);
  EXPECT_FALSE(loader->IsAnimated());
  EXPECT_EQ(loader->GetImageCount(), 1);
  std::unique_ptr<TBitmap> a(loader->CreateBitmap(0)), b(loader->CreateBitmap(0));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->Pixels(), b->Pixels());
  EXPECT_EQ(a->GetWidth(), 3);
  EXPECT_EQ(a->GetHeight(), 2);
  EXPECT_EQ(a->GetFormat(), BITMAP_32BIT);
  EXPECT_EQ(a->Pitch(), 12);
  EXPECT_EQ(std::memcmp(a->Pixels(), px, sizeof px), 0);
  EXPECT_EQ(loader->CreateBitmap(1), nullptr);
  EXPECT_EQ(loader->CreateBitmap(-1), nullptr);
  EXPECT_EQ(BitmapLoader::Create(px, 0, 2), nullptr);
}

TEST(BitmapTBitmap, AttachRefusesBlocksThatDoNotHoldTheirPixels) {
  uint8_t* block = static_cast<uint8_t*>(std::calloc(1, 60));
  block[8] = 52;
  block[16] = 4;  // 4 x 4 would need 64 pixel bytes
  block[20] = 4;
  TBitmap bmp;
  EXPECT_FALSE(bmp.Attach(block, 60));  // frees the block
  EXPECT_EQ(bmp.Pixels(), nullptr);
}

}  // namespace
