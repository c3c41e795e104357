// PNG writing, the texture code's shared decoder slot and the texture-scale halving.
#include <gtest/gtest.h>

#include "files/loadsave.h"
#include "gfx/image.h"
#include "gfx/image_test_support.h"
#include "platform/os.h"
#include "support/test_support.h"

using imagetest::Word;

namespace {

std::vector<uint8_t> Pattern(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 7 + y);
      p[1] = uint8_t(y * 13);
      p[2] = uint8_t(x ^ y);
      p[3] = uint8_t((x + y) % 3 == 0 ? 0 : 255 - x);
    }
  return px;
}

TEST(ImagePngWrite, WrittenFilePassesPngcheckAndReadsBackEqual) {
  testsupport::TempDir dir;
  LoadSave_Reset();
  LoadSave_SetSaveDirectory(dir.path());
  const int w = 37, h = 11;
  std::vector<uint8_t> px = Pattern(w, h);
  // A folder of the save area that does not exist yet is made first.
  ASSERT_TRUE(write_png_file("shots/new/one.png", px.data(), w, h));
  std::string path = dir.file("shots/new/one.png");
  ASSERT_TRUE(os::FileExists(path));

  if (imagetest::HaveProgram("pngcheck")) {
    std::string out;
    EXPECT_EQ(imagetest::Run({"pngcheck", path}, &out), 0) << out;
  } else {
    ADD_FAILURE() << "pngcheck is missing: scripts/setup installs it";
  }

  std::vector<uint8_t> bytes = imagetest::ReadBytes(path);
  int rw, rh;
  uint8_t* back = PNG_DecodeOwned(bytes.data(), bytes.size(), &rw, &rh);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(rw, w);
  EXPECT_EQ(rh, h);
  EXPECT_EQ(std::vector<uint8_t>(back, back + px.size()), px);
  Image_Free(back);

  if (imagetest::HaveConvert()) {
    std::optional<imagetest::Rgba> p = imagetest::ConvertPixel(path, 5, 3);
    ASSERT_TRUE(p.has_value());
    const uint8_t* mine = &px[(3 * w + 5) * 4];
    EXPECT_EQ(p->r, mine[0]);
    EXPECT_EQ(p->g, mine[1]);
    EXPECT_EQ(p->b, mine[2]);
    EXPECT_EQ(p->a, mine[3]);
  }
  LoadSave_Reset();
}

TEST(ImagePngWrite, RefusesWhatCannotBeWritten) {
  testsupport::TempDir dir;
  LoadSave_Reset();
  LoadSave_SetSaveDirectory(dir.path());
  std::vector<uint8_t> px = Pattern(4, 4);
  std::vector<uint8_t> out;
  EXPECT_FALSE(PNG_Encode(px.data(), 0, 4, out));
  EXPECT_FALSE(PNG_Encode(nullptr, 4, 4, out));
  EXPECT_FALSE(write_png_file(nullptr, px.data(), 4, 4));
  EXPECT_FALSE(write_png_file("x.png", px.data(), -1, 4));
  // Outside the save area the file layer refuses the name.
  EXPECT_FALSE(write_png_file("/proc/not_here/x.png", px.data(), 4, 4));
  EXPECT_TRUE(os::ListDir(dir.path()).empty());
  LoadSave_Reset();
}

TEST(ImagePngHeader, GetInfoReadsOnlyTheSize) {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> px = Pattern(300, 2);
  ASSERT_TRUE(PNG_Encode(px.data(), 300, 2, bytes));
  int w, h;
  // The chunks before the pixel data are enough.
  ASSERT_TRUE(PNG_GetInfo(bytes.data(), bytes.size() - 20, &w, &h));
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 2);
  EXPECT_FALSE(PNG_GetInfo(bytes.data(), 12, &w, &h));
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
}

TEST(ImagePngSlot, DecodeKeepsOneImageUntilFreed) {
  std::vector<uint8_t> a, b;
  std::vector<uint8_t> pa = Pattern(4, 4), pb = Pattern(6, 2);
  ASSERT_TRUE(PNG_Encode(pa.data(), 4, 4, a));
  ASSERT_TRUE(PNG_Encode(pb.data(), 6, 2, b));
  PNG_SetTextureScale(1);
  int w, h;
  uint8_t* first = PNG_Decode(a.data(), a.size(), &w, &h, true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(w, 4);
  // The slot still holds the first image: the same pixels come back.
  EXPECT_EQ(PNG_Decode(b.data(), b.size(), &w, &h, true), first);
  EXPECT_EQ(w, 4);
  PNG_Free();
  uint8_t* second = PNG_Decode(b.data(), b.size(), &w, &h, true);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 2);
  PNG_Free();

  std::vector<uint8_t> junk(100, 0);
  EXPECT_EQ(PNG_Decode(junk.data(), junk.size(), &w, &h, false), nullptr);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  PNG_Free();
}

TEST(ImagePngSlot, TextureScaleHalvesUntilASideWouldDropBelowOne) {
  struct Case {
    int w, h, scale;
    bool allow;
    int outW, outH;
  } cases[] = {
      {1000, 600, 4, true, 250, 150},
      {3, 3, 4, true, 1, 1},
      {1000, 600, 4, false, 1000, 600},
      {9, 1, 8, true, 9, 1},
      {16, 16, 3, true, 8, 8},  // 3 -> one halving, then 1
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> px(size_t(c.w) * c.h * 4, 0x80), png;
    ASSERT_TRUE(PNG_Encode(px.data(), c.w, c.h, png));
    PNG_SetTextureScale(c.scale);
    int w, h;
    uint8_t* out = PNG_Decode(png.data(), png.size(), &w, &h, c.allow);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(w, c.outW) << c.w << "x" << c.h << " scale " << c.scale;
    EXPECT_EQ(h, c.outH) << c.w << "x" << c.h << " scale " << c.scale;
    EXPECT_EQ(out[0], 0x80);
    PNG_Free();
  }
  PNG_SetTextureScale(1);
}

TEST(ImagePngHalve, AveragesTwoByTwoBlocksInPlace) {
  // 4 x 2 -> 2 x 1: each output pixel is the truncated mean of a 2 x 2 block.
  uint8_t px[4 * 2 * 4];
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 4; ++k) px[i * 4 + k] = uint8_t(i * 10 + k);
  PNG_Halve(2, 1, px, 4, 2, px);
  // Block of pixels 0, 1, 4, 5: (0 + 10 + 40 + 50) / 4 = 25, plus the channel.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(px[k], 25 + k);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(px[4 + k], 45 + k);
  // Truncation, not rounding: 1, 1, 1, 0 -> 0.
  uint8_t t[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0};
  PNG_Halve(1, 1, t, 2, 2, t);
  EXPECT_EQ(t[0], 0);
}

TEST(ImageDecodeAny, PicksTheDecoderBySignature) {
  std::vector<uint8_t> png;
  std::vector<uint8_t> px = Pattern(3, 3);
  ASSERT_TRUE(PNG_Encode(px.data(), 3, 3, png));
  std::vector<uint8_t> jpg = imagetest::EncodeGreyJpeg(8, 8, 90);
  std::vector<uint8_t> gif = imagetest::EncodeGif(2, 1, {0, 1}, {0, 0, 0, 255, 255, 255}, -1);
  for (auto* v : {&png, &jpg, &gif}) {
    int w, h;
    uint8_t* out = Image_Decode(v->data(), v->size(), &w, &h);
    EXPECT_NE(out, nullptr);
    EXPECT_GT(w, 0);
    Image_Free(out);
  }
}

}  // namespace
