// PNG writing, the texture code's shared decoder slot, the texture-scale halving and
// decoding in bands.
#include <gtest/gtest.h>

#include <algorithm>

#include "files/loadsave.h"
#include "gfx/image.h"
#include "gfx/image_test_support.h"
#include "platform/os.h"
#include "support/test_support.h"

using imagetest::Word;

namespace {

// Encodes generated pixels and follows them back by different routes: a file in the save
// directory, the shared decoder slot with its optional halving, and streaming in bands. The
// pattern keeps colour under its pixels of alpha 0, so a writer that dropped hidden colour would
// fail the byte comparison. The save directory, the slot and the texture scale are shared
// settings, which is why the tests that touch them reset or free them before they end.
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

  // An outside checker is needed because an encoder and a decoder that share a mistake would still
  // agree with each other in the round trip below.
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
    // Pixel (5, 3) is one with visible colour: red 5 * 7 + 3 = 38, green 39, blue 5 ^ 3 = 6, and
    // alpha 250 because 8 is not a multiple of 3.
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
  // A refusal must come before anything is created: none of the calls above may leave a file or
  // folder behind.
  EXPECT_TRUE(os::ListDir(dir.path()).empty());
  LoadSave_Reset();
}

TEST(ImagePngHeader, GetInfoReadsOnlyTheSize) {
  std::vector<uint8_t> bytes;
  // A width of 300 does not fit in one byte, so reading the size in the wrong byte order would
  // show.
  std::vector<uint8_t> px = Pattern(300, 2);
  ASSERT_TRUE(PNG_Encode(px.data(), 300, 2, bytes));
  int w, h;
  // The chunks before the pixel data are enough.
  ASSERT_TRUE(PNG_GetInfo(bytes.data(), bytes.size() - 20, &w, &h));
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 2);
  // Twelve bytes hold the signature and the first chunk's length, and stop short of the width.
  EXPECT_FALSE(PNG_GetInfo(bytes.data(), 12, &w, &h));
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
}

TEST(ImagePngSlot, DecodeKeepsOneImageUntilFreed) {
  std::vector<uint8_t> a, b;
  std::vector<uint8_t> pa = Pattern(4, 4), pb = Pattern(6, 2);
  ASSERT_TRUE(PNG_Encode(pa.data(), 4, 4, a));
  ASSERT_TRUE(PNG_Encode(pb.data(), 6, 2, b));
  // Sets the shared scale to 1 so that the decodes below, which permit halving, keep their full
  // size.
  PNG_SetTextureScale(1);
  int w, h;
  uint8_t* first = PNG_Decode(a.data(), a.size(), &w, &h, true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(w, 4);
  // The slot still holds the first image: the same pixels come back.
  EXPECT_EQ(PNG_Decode(b.data(), b.size(), &w, &h, true), first);
  EXPECT_EQ(w, 4);
  // Freeing is what makes room for the next picture. A caller that forgets it gets the old pixels
  // and the old size for new data, without an error.
  PNG_Free();
  uint8_t* second = PNG_Decode(b.data(), b.size(), &w, &h, true);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 2);
  PNG_Free();

  std::vector<uint8_t> junk(100, 0);
  // This relies on the slot having been freed just before; a held picture would be returned
  // without a look at the junk.
  EXPECT_EQ(PNG_Decode(junk.data(), junk.size(), &w, &h, false), nullptr);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  PNG_Free();
}

TEST(ImagePngSlot, TextureScaleHalvesUntilASideWouldDropBelowOne) {
  // Width and height are halved together while the scale allows: 1000 x 600 at scale 4 goes
  // through 500 x 300 to 250 x 150. A 3 x 3 picture stops at 1 x 1 after one step, and 9 x 1 is
  // left alone because its height cannot be halved, although its width could.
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
    // A uniform value survives averaging unchanged, so the pixel check below holds after any
    // number of halvings.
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
  // The second block is pixels 2, 3, 6 and 7: (20 + 30 + 60 + 70) / 4 = 45.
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

// ---- decoding in bands ---------------------------------------------------------------------

// What a sink was given: the size, then every band in order.
struct Received {
  int w = -1, h = -1;
  PngGrey grey = PngGrey::kColour;
  bool refuse = false;
  int bands = 0;
  size_t largestBand = 0;
  bool inOrder = true;
  std::vector<uint8_t> pixels;
  PngBandSink Sink() {
    // The sink carries a plain pointer to this object, so the object must outlive the decode. The
    // first function gets the size and can stop the decode by returning false; the second gets
    // each band with its starting row.
    return {this,
            [](void* c, int w, int h, PngGrey grey) {
              auto* r = static_cast<Received*>(c);
              r->w = w;
              r->h = h;
              r->grey = grey;
              return !r->refuse;
            },
            [](void* c, int y, int count, const uint8_t* rgba) {
              auto* r = static_cast<Received*>(c);
              const size_t bytes = size_t(count) * size_t(r->w) * 4;
              // The bytes gathered so far must end exactly where this band begins, which catches
              // gaps, repeats and swapped bands. For a width of 37, a band at row 3 needs 3 * 37 *
              // 4 = 444 bytes before it. Once false, the flag stays false.
              r->inOrder &= r->pixels.size() == size_t(y) * size_t(r->w) * 4;
              r->pixels.insert(r->pixels.end(), rgba, rgba + bytes);
              r->largestBand = std::max(r->largestBand, bytes);
              ++r->bands;
            }};
  }
};

TEST(ImagePngBands, EveryKindOfPngStreamsTheRowsTheWholeDecodeGives) {
  struct Case {
    const char* name;
    std::vector<uint8_t> png;
    size_t bandBytes;
    PngGrey grey;  // what the sink is told the pixels are
  } cases[] = {
      {"RGBA, bands of 3 rows over 11", imagetest::EncodePng(37, 11, 4, 8, false), 37 * 4 * 3, PngGrey::kColour},
      {"RGB gets opaque alpha, a band of less than a row", imagetest::EncodePng(20, 9, 3, 8, false), 10,
       PngGrey::kColour},
      {"grey", imagetest::EncodePng(16, 5, 1, 8, false), 16 * 4 * 2, PngGrey::kGrey},
      {"16-bit grey + alpha", imagetest::EncodePng(13, 7, 2, 16, false), 13 * 4 * 4, PngGrey::kGreyAlpha},
      {"16-bit RGBA", imagetest::EncodePng(9, 10, 4, 16, false), 9 * 4 * 3, PngGrey::kColour},
      {"one band holds the image", imagetest::EncodePng(8, 8, 4, 8, false), 1 << 20, PngGrey::kColour},
      {"palette + tRNS", imagetest::ReadBytes(imagetest::CMakeTemplate("Logo.png")), 150 * 4 * 16, PngGrey::kColour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.png.empty());
    int w = 0, h = 0;
    // The whole decode serves as the reference, so this test shows that both routes agree, not
    // that either is right by itself.
    uint8_t* whole = PNG_DecodeOwned(c.png.data(), c.png.size(), &w, &h);
    ASSERT_NE(whole, nullptr);
    const std::vector<uint8_t> expected(whole, whole + size_t(w) * h * 4);
    Image_Free(whole);

    Received got;
    EXPECT_EQ(PNG_DecodeInBands(c.png.data(), c.png.size(), c.bandBytes, got.Sink()), PngBands::kDone);
    EXPECT_EQ(got.w, w);
    EXPECT_EQ(got.h, h);
    EXPECT_EQ(int(got.grey), int(c.grey));
    EXPECT_TRUE(got.inOrder);
    EXPECT_TRUE(got.pixels == expected);
    // No band is larger than asked, unless one row already is.
    EXPECT_LE(got.largestBand, std::max(c.bandBytes, size_t(w) * 4));
    // Rows per band are the bytes asked for divided by the row size, but at least one, and the
    // count is the height divided by that, rounded up. For 37 x 11, 444 / 148 = 3 rows make 4
    // bands; for 20 x 9, 10 / 80 is raised to 1 row and makes 9.
    EXPECT_EQ(got.bands, (h + std::max(1, int(c.bandBytes / (size_t(w) * 4))) - 1) /
                             std::max(1, int(c.bandBytes / (size_t(w) * 4))));
  }
}

TEST(ImagePngBands, WhatCannotStreamSaysSo) {
  const std::vector<uint8_t> good = imagetest::EncodePng(40, 30, 4, 8, false);
  // Half the file keeps the header, so the sink hears the size before the pixel data runs out.
  const std::vector<uint8_t> cut(good.begin(), good.begin() + ptrdiff_t(good.size() / 2));
  struct Case {
    const char* name;
    std::vector<uint8_t> png;
    bool refuse;
    PngBands result;
    bool sized;  // the sink heard the size
  } cases[] = {
      // Interlaced rows exist only once every pass is read: nothing is sent, the caller
      // decodes the image whole.
      {"interlaced", imagetest::EncodePng(40, 30, 4, 8, true), false, PngBands::kNotStreamable, false},
      {"cut in the middle of its pixels", cut, false, PngBands::kFailed, true},
      {"not a PNG", std::vector<uint8_t>(64, 0x42), false, PngBands::kFailed, false},
      {"the sink refuses the size", good, true, PngBands::kFailed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Received got;
    got.refuse = c.refuse;
    EXPECT_EQ(PNG_DecodeInBands(c.png.data(), c.png.size(), 40 * 4 * 4, got.Sink()), c.result);
    // The width starts at -1 and changes when the sink is told the size, so it doubles as the
    // record of that call.
    EXPECT_EQ(got.w >= 0, c.sized);
    // The cut file is left out of this check: bands may already have gone out before the failure
    // is found, so after kFailed a sink must not take what it received for a complete picture.
    if (c.refuse || c.result == PngBands::kNotStreamable) {
      EXPECT_EQ(got.bands, 0);
    }
  }
}

}  // namespace
