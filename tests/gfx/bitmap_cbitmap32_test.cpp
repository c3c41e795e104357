// CBitmap32: construction from colours, gradients and TBitmaps, and the editing steps.
#include <gtest/gtest.h>

#include <memory>

#include "gfx/bitmap.h"
#include "gfx/bitmap32.h"

namespace {

// Checks how CBitmap32 objects are built, edited in place and turned back into a TBitmap, by
// comparing single pixels with values worked out by hand. Most editing tests pass a row-major list
// of 0xAARRGGBB words through this helper, run one operation and read the result back with
// GetPixel(x, y). The list must hold at least w * h words, since only its bare pointer is handed
// on. Factories that refuse their input return an object whose IsValid() is false, so the tests
// check that before relying on pixels.
CBitmap32 FromWords(int w, int h, const std::vector<uint32_t>& words) {
  return CBitmap32::CBitmap32_Pixels(words.data(), w, h);
}

TEST(Bitmap32Colour, FillsOpaqueRgbAndClampsTheSize) {
  // Both sizes are below 1 and are raised to 1. In 0x00332211 the low byte 0x11 is red and 0x33 is
  // blue, so the stored word has the two swapped: 0xFF112233.
  CBitmap32 b = CBitmap32::CBitmap32_Colour(0, -5, 0x00332211);  // BBGGRR
  ASSERT_TRUE(b.IsValid());
  EXPECT_EQ(b.GetWidth(), 1);
  EXPECT_EQ(b.GetHeight(), 1);
  EXPECT_EQ(b.GetPixel(0, 0), 0xFF112233u);
  EXPECT_EQ(b.GetData().byteSize, 4);
  // The top byte 0xAA of the colour is dropped: alpha still comes out as 0xFF.
  CBitmap32 c = CBitmap32::CBitmap32_Colour(3, 2, 0xAA0000FF);
  EXPECT_EQ(c.GetPixel(2, 1), 0xFFFF0000u);
}

TEST(Bitmap32Gradient, KindsRunFromTheFirstColourToTheSecond) {
  const uint32_t black = 0x000000, white = 0xFFFFFF;
  auto grey = [](uint32_t p) { return int(p & 0xFF); };
  // The position is divided by the full width, not width - 1, so the last column stops at 3/4 and
  // never reaches the second colour.
  CBitmap32 h = CBitmap32::CBitmap32_Gradient(4, 2, black, white, 0);
  EXPECT_EQ(h.GetPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(grey(h.GetPixel(1, 0)), 64);   // round(255 * 1/4)
  EXPECT_EQ(grey(h.GetPixel(3, 1)), 191);  // round(255 * 3/4)
  CBitmap32 v = CBitmap32::CBitmap32_Gradient(2, 4, black, white, 1);
  EXPECT_EQ(grey(v.GetPixel(0, 2)), 128);  // 127.5 rounds up
  // Rectangle: 0 at the border, rising towards the middle.
  CBitmap32 r = CBitmap32::CBitmap32_Gradient(6, 6, black, white, 2);
  // The shade follows the distance to the nearest border over half the size, 3 here: 0/3 gives 0,
  // 1/3 gives 85 and 2/3 gives 170.
  EXPECT_EQ(grey(r.GetPixel(0, 3)), 0);
  EXPECT_EQ(grey(r.GetPixel(1, 3)), 85);
  EXPECT_EQ(grey(r.GetPixel(2, 2)), 170);
  // Double horizontal: symmetric about the middle column.
  CBitmap32 d = CBitmap32::CBitmap32_Gradient(5, 1, black, white, 4);
  EXPECT_EQ(d.GetPixel(0, 0), d.GetPixel(4, 0));
  EXPECT_EQ(d.GetPixel(1, 0), d.GetPixel(3, 0));
  EXPECT_EQ(grey(d.GetPixel(2, 0)), 255);
  CBitmap32 dv = CBitmap32::CBitmap32_Gradient(1, 5, black, white, 5);
  EXPECT_EQ(grey(dv.GetPixel(0, 2)), 255);
  // Ellipse: corners keep the first colour, the centre gets close to the second.
  CBitmap32 e = CBitmap32::CBitmap32_Gradient(20, 10, black, white, 3);
  EXPECT_EQ(e.GetPixel(0, 0), 0xFF000000u);
  EXPECT_GT(grey(e.GetPixel(10, 5)), 200);
  EXPECT_LT(grey(e.GetPixel(2, 5)), grey(e.GetPixel(6, 5)));
  // Unknown kind: opaque black.
  CBitmap32 u = CBitmap32::CBitmap32_Gradient(3, 3, white, white, 9);
  EXPECT_EQ(u.GetPixel(1, 1), 0xFF000000u);
  // Channels come from 0x00BBGGRR and land as 0xFFRRGGBB.
  CBitmap32 col = CBitmap32::CBitmap32_Gradient(2, 1, 0x0000FF, 0x0000FF, 0);
  EXPECT_EQ(col.GetPixel(1, 0), 0xFFFF0000u);
  // One pixel wide: no division by zero.
  CBitmap32 thin = CBitmap32::CBitmap32_Gradient(1, 1, white, black, 4);
  EXPECT_EQ(thin.GetPixel(0, 0), 0xFFFFFFFFu);
}

TEST(Bitmap32FromTBitmap, OpaqueForcesAlphaAndAlphaKeepsIt) {
  // The four alphas differ (0x10, 0x00, 0x80, 0xFF), so forcing alpha and keeping it give
  // different words for all but the last pixel.
  const uint32_t px[4] = {0x10203040, 0x00FFFFFF, 0x80000001, 0xFF0A0B0C};
  std::unique_ptr<BitmapLoader> loader(BitmapLoader::Create(px, 2, 2));
  std::unique_ptr<TBitmap> t(loader->CreateBitmap(0));
  CBitmap32 opaque = CBitmap32::CBitmap32_FromBitmap(t.get(), false, false, false);
  CBitmap32 alpha = CBitmap32::CBitmap32_FromBitmap(t.get(), false, false, true);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(opaque.GetPixel(i % 2, i / 2), px[i] | 0xFF000000u) << i;
    EXPECT_EQ(alpha.GetPixel(i % 2, i / 2), px[i]) << i;
  }
  // 24-bit: only the opaque form exists; its bytes are read at the bitmap's pitch.
  TBitmap t24;
  t24.SetFormat(BITMAP_24BIT);
  t24.SetWidth(3);
  t24.SetHeight(2);
  uint8_t* row;
  int pitch;
  uint8_t* p = t24.Lock(1, &row, &pitch);
  // Three pixels take 9 bytes, padded to 12. A reader that stepped by 9 would miss row 1, which
  // starts at byte 12.
  ASSERT_EQ(pitch, 12);
  // Bytes 6 to 8 of row 1 are pixel x = 2 in blue, green, red order, so 1, 2, 3 reads back as
  // 0xFF030201.
  row[6] = 1;
  row[7] = 2;
  row[8] = 3;
  p[0] = 9;
  CBitmap32 o24 = CBitmap32::CBitmap32_Opaque(&t24, false, false);
  ASSERT_TRUE(o24.IsValid());
  EXPECT_EQ(o24.GetPixel(2, 1), 0xFF030201u);
  EXPECT_EQ(o24.GetPixel(0, 0), 0xFF000009u);
  EXPECT_FALSE(CBitmap32::CBitmap32_Alpha(&t24, false, false).IsValid());
  TBitmap t8;
  t8.SetFormat(BITMAP_8BIT);
  t8.SetWidth(2);
  t8.SetHeight(2);
  t8.Lock(0, &row, &pitch);
  EXPECT_FALSE(CBitmap32::CBitmap32_Opaque(&t8, false, false).IsValid());
}

TEST(Bitmap32, CropNeedsTheWholeRectangle) {
  std::vector<uint32_t> w(16);
  // Each word equals its own index, y * 4 + x, so a pixel's value tells where it was copied from.
  for (int i = 0; i < 16; ++i) w[size_t(i)] = uint32_t(i);
  CBitmap32 b = FromWords(4, 4, w);
  // Columns 1 to 3 and rows 2 to 3 just touch the far edges, which is allowed. The first pixel is
  // 2 * 4 + 1 = 9 and the last 3 * 4 + 3 = 15.
  CBitmap32 c = CBitmap32::CBitmap32_Crop(b, 1, 2, 3, 2);
  ASSERT_TRUE(c.IsValid());
  EXPECT_EQ(c.GetPixel(0, 0), 9u);
  EXPECT_EQ(c.GetPixel(2, 1), 15u);
  // 2 + 3 = 5 exceeds the width of 4: the crop is refused, not trimmed to fit.
  EXPECT_FALSE(CBitmap32::CBitmap32_Crop(b, 2, 2, 3, 1).IsValid());
  EXPECT_FALSE(CBitmap32::CBitmap32_Crop(b, -1, 0, 1, 1).IsValid());
  EXPECT_FALSE(CBitmap32::CBitmap32_Crop(CBitmap32(), 0, 0, 1, 1).IsValid());
}

TEST(Bitmap32, OpaqueBounds) {
  std::vector<uint32_t> w(100, 0x00FFFFFF);
  CBitmap32 clear = FromWords(10, 10, w);
  CBitmap32::Rect r = clear.GetOpaqueBounds();
  // With no visible pixel the bounds come back inverted, left 9 beyond right 0, which callers can
  // use to detect a fully clear bitmap.
  EXPECT_EQ(r.left, 9);
  EXPECT_EQ(r.top, 9);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0);
  // An alpha of 1 is enough to count as opaque. Right and bottom are inclusive: they name the last
  // such pixel, not the one after it.
  w[3 * 10 + 2] = 0x01000000;
  w[7 * 10 + 6] = 0xFF000000;
  r = FromWords(10, 10, w).GetOpaqueBounds();
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.top, 3);
  EXPECT_EQ(r.right, 6);
  EXPECT_EQ(r.bottom, 7);
  r = CBitmap32().GetOpaqueBounds();
  EXPECT_EQ(r.left + r.top + r.right + r.bottom, 0);
}

TEST(Bitmap32, StretchPicksNearestPixels) {
  std::vector<uint32_t> w(16);
  for (int i = 0; i < 16; ++i) w[size_t(i)] = uint32_t(i);
  CBitmap32 b = FromWords(4, 4, w);
  // Target x reads source x * 4 / 2, so columns 0 and 2 of rows 0 and 2 survive: 0, 2, 8, 10.
  b.Stretch(2, 2);
  ASSERT_EQ(b.GetWidth(), 2);
  EXPECT_EQ(b.GetPixel(0, 0), 0u);
  EXPECT_EQ(b.GetPixel(1, 0), 2u);
  EXPECT_EQ(b.GetPixel(0, 1), 8u);
  EXPECT_EQ(b.GetPixel(1, 1), 10u);
  EXPECT_EQ(b.GetData().byteSize, 16);
  // Works on the 2x2 result above, not the first pixels: x = 2 reads column 2 * 2 / 3 = 1, which
  // holds 2.
  b.Stretch(3, 1);  // up and down at once
  EXPECT_EQ(b.GetPixel(0, 0), 0u);
  EXPECT_EQ(b.GetPixel(2, 0), 2u);
}

TEST(Bitmap32, RemoveBackgroundClearsTheKeyAndBleedsNeighbourColours) {
  const uint32_t M = 0xFFFF00FF, R = 0xFFFF0000, G = 0xFF00FF00;
  // Bottom-left is magenta: every magenta pixel becomes transparent.
  CBitmap32 b = FromWords(3, 3, {M, R, M,  //
                                 M, M, G,  //
                                 M, M, M});
  b.RemoveBackground();
  EXPECT_EQ(b.GetPixel(1, 0), R);
  EXPECT_EQ(b.GetPixel(2, 1), G);
  EXPECT_EQ(b.GetPixel(0, 0), R & 0x00FFFFFFu);  // right neighbour is opaque red
  EXPECT_EQ(b.GetPixel(2, 0), R & 0x00FFFFFFu);  // left (red) wins over down (green)
  // The pixel above is opaque red as well, so this also fixes that right is preferred to up.
  EXPECT_EQ(b.GetPixel(1, 1), G & 0x00FFFFFFu);  // left is clear, right is green
  EXPECT_EQ(b.GetPixel(0, 2), M & 0x00FFFFFFu);  // no opaque neighbour: keeps its colour
  EXPECT_EQ(b.GetPixel(2, 2), G & 0x00FFFFFFu);  // up is green
}

TEST(Bitmap32, SmoothEdgesTakesAlphaPerTransparentNeighbour) {
  // The right neighbour's alpha of 0x10 does not count as transparent, so the middle loses a
  // single step of 0x20: 0xFF - 0x20 = 0xDF. Positions outside the bitmap, above and below this
  // one row, don't count either.
  CBitmap32 b = FromWords(3, 1, {0x00000000, 0xFF000000, 0x10000000});
  b.SmoothEdges();
  EXPECT_EQ(b.GetPixel(1, 0) >> 24, 0xDFu);  // one transparent neighbour
  EXPECT_EQ(b.GetPixel(2, 0) >> 24, 0x10u);  // below 0x20: untouched
  CBitmap32 two = FromWords(3, 1, {0x00000000, 0xFF000000, 0x00000000});
  two.SmoothEdges();
  EXPECT_EQ(two.GetPixel(1, 0) >> 24, 0xBFu);
}

TEST(Bitmap32, SetAlphaFromUsesTheOthersBrightness) {
  CBitmap32 b = FromWords(2, 1, {0xFF112233, 0x40112233});
  // The mask's own alpha is 0 and plays no part. Being 1x1, it reaches only pixel (0, 0) of the
  // target.
  CBitmap32 mask = FromWords(1, 1, {0x00306090});  // (0x30 + 0x60 + 0x90) / 3 = 0x60
  b.SetAlphaFrom(mask);
  EXPECT_EQ(b.GetPixel(0, 0), 0x60112233u);
  EXPECT_EQ(b.GetPixel(1, 0), 0x40112233u);  // outside the common area
}

TEST(Bitmap32, CreateTBitmapStoresWordsLowByteFirst) {
  CBitmap32 b = FromWords(2, 1, {0x44332211, 0x88776655});
  // The caller owns the returned bitmap; an empty CBitmap32 gives null instead.
  std::unique_ptr<TBitmap> t(b.CreateTBitmap());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetFormat(), BITMAP_32BIT);
  // Comparing raw bytes pins the memory layout blue, green, red, alpha, which a word comparison
  // would not show.
  const uint8_t want[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  EXPECT_EQ(std::vector<uint8_t>(t->Pixels(), t->Pixels() + 8), std::vector<uint8_t>(want, want + 8));
  // And back again, alpha kept.
  CBitmap32 round = CBitmap32::CBitmap32_Alpha(t.get(), false, false);
  EXPECT_EQ(round.GetPixel(1, 0), 0x88776655u);
  EXPECT_EQ(CBitmap32().CreateTBitmap(), nullptr);
}

}  // namespace
