// Decoding PNG, JPEG and GIF files that come from Debian packages, checked against a
// second decoder, plus the transforms and the failure paths.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <zlib.h>

#include "gfx/image.h"
#include "gfx/image_test_support.h"

using imagetest::ConvertPixel;
using imagetest::ReadBytes;
using imagetest::Word;

namespace {

// Feeds encoded images to the decoders and checks sizes, pixels and failure results. Installed
// sample files go through ExpectMatchesConvert, which compares chosen points with an outside tool,
// while generated GIFs and JPEGs have known contents and are checked against those. Pixels are
// read as 32-bit words with red in the low byte and alpha in the top one, and Owned gives its
// buffer to Image_Free at the end of the scope. The failure tests damage good files with small
// helpers and expect a null result.
struct Owned {
  uint8_t* px = nullptr;
  int w = -1, h = -1;
  ~Owned() { Image_Free(px); }
  uint32_t at(int x, int y) const { return Word(px, size_t(y) * w + x); }
};

std::string SdlSample(const char* name) { return std::string(imagetest::kSdlImageDir) + name; }

// Decodes the file and compares a spread of pixels with what convert reads.
void ExpectMatchesConvert(const std::string& path, int w, int h, int tolerance) {
  std::vector<uint8_t> bytes = ReadBytes(path);
  // Skips and fatal assertions return from this helper, not from the test that called it, so a
  // caller should have nothing after the call that relies on its success.
  if (bytes.empty()) {
    GTEST_SKIP() << path << " is missing: scripts/setup installs its package";
  }
  Owned img;
  img.px = Image_Decode(bytes.data(), bytes.size(), &img.w, &img.h);
  ASSERT_NE(img.px, nullptr) << path;
  ASSERT_EQ(img.w, w);
  ASSERT_EQ(img.h, h);
  if (!imagetest::HaveConvert()) {
    GTEST_SKIP() << "convert (imagemagick) is missing: pixels not cross-checked";
  }
  // Corners catch a wrong row length or a lost last row, and the inner points catch errors that
  // build up along the way. For 23 x 42 the inner ones are (11, 21), (7, 10) and (15, 31).
  const int pts[][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}, {w / 3, h / 4}, {2 * w / 3, 3 * h / 4}};
  for (const auto& p : pts) {
    std::optional<imagetest::Rgba> ref = ConvertPixel(path, p[0], p[1]);
    ASSERT_TRUE(ref.has_value()) << "convert could not read " << path;
    uint32_t got = img.at(p[0], p[1]);
    int mine[4] = {int(got & 0xFF), int(got >> 8 & 0xFF), int(got >> 16 & 0xFF), int(got >> 24)};
    int theirs[4] = {ref->r, ref->g, ref->b, ref->a};
    // Fully transparent pixels carry no meaningful colour in either decoder.
    int channels = theirs[3] == 0 && mine[3] == 0 ? 0 : 4;
    for (int c = 0; c < channels; ++c)
      EXPECT_NEAR(mine[c], theirs[c], tolerance) << path << " at " << p[0] << "," << p[1] << " channel " << c;
    if (channels == 0) {
      EXPECT_EQ(mine[3], 0);
    }
  }
}

TEST(ImageDecode, DebianRgbPngMatchesConvert) { ExpectMatchesConvert(SdlSample("sample.png"), 23, 42, 0); }
// Two JPEG decoders may round the inverse transform and the colour conversion differently, hence a
// tolerance of 2 where the lossless formats above and below demand equality.
TEST(ImageDecode, DebianProgressiveJpegMatchesConvert) { ExpectMatchesConvert(SdlSample("sample.jpg"), 23, 42, 2); }
TEST(ImageDecode, DebianGifMatchesConvert) { ExpectMatchesConvert(SdlSample("palette.gif"), 23, 42, 0); }

TEST(ImageDecode, DebianPalettePngWithTransparencyMatchesConvert) {
  std::string path = imagetest::CMakeTemplate("Logo.png");  // 150 x 150, palette + tRNS
  if (path.empty()) GTEST_SKIP() << "cmake-data's Logo.png is missing";
  ExpectMatchesConvert(path, 150, 150, 0);
}

// Reducing 16 bits to 8 can be done by dropping the low byte or by scaling, and the two differ by
// one at times: 0x12F0 gives 18 when cut and 19 when divided by 257 and rounded. The tolerance of
// 1 admits both.
TEST(ImageDecode, Debian16BitGreyAlphaPngMatchesConvert) {
  std::string path = imagetest::CMakeTemplate("SmallLogo.png");  // 30 x 30, 16-bit grey + alpha
  if (path.empty()) GTEST_SKIP() << "cmake-data's SmallLogo.png is missing";
  ExpectMatchesConvert(path, 30, 30, 1);
}

TEST(ImageDecode, Debian16BitRgbaPngMatchesConvert) { ExpectMatchesConvert(imagetest::kMagickIcon16, 16, 16, 1); }

TEST(ImageDecode, PaletteTransparencyBecomesPerEntryAlpha) {
  std::vector<uint8_t> bytes = ReadBytes(imagetest::CMakeTemplate("Logo.png"));
  if (bytes.empty()) GTEST_SKIP() << "cmake-data's Logo.png is missing";
  Owned img;
  img.px = PNG_DecodeOwned(bytes.data(), bytes.size(), &img.w, &img.h);
  ASSERT_NE(img.px, nullptr);
  // Its tRNS chunk gives the first 11 entries these alphas; the others are opaque.
  const std::set<uint32_t> allowed = {0, 191, 179, 36, 12, 155, 72, 119, 96, 131, 48, 255};
  std::set<uint32_t> seen;
  for (int i = 0; i < img.w * img.h; ++i) seen.insert(Word(img.px, size_t(i)) >> 24);
  for (uint32_t a : seen) EXPECT_TRUE(allowed.count(a)) << "alpha " << a;
  // The loop above would pass for an image that is opaque throughout. Demanding a clear pixel and
  // at least four different alphas shows that the transparency was read, and not reduced to on and
  // off.
  EXPECT_TRUE(seen.count(0));
  EXPECT_GE(seen.size(), 4u);
}

// libvorbis-dev's documentation: a 598 x 89 palette PNG without a tRNS chunk.
const char* const kPaletteNoTrns = "/usr/share/doc/libvorbis-dev/html/floorval.png";

TEST(ImageDecode, DebianPalettePngWithoutTransparencyMatchesConvert) { ExpectMatchesConvert(kPaletteNoTrns, 598, 89, 0); }

TEST(ImageDecode, PaletteAndRgbWithoutTransparencyAreOpaque) {
  int checked = 0;
  for (std::string path : {std::string(kPaletteNoTrns), SdlSample("sample.png")}) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    // One missing file does not spoil the test; the counter turns it into a skip when neither
    // could be read.
    if (bytes.empty()) continue;
    Owned img;
    img.px = PNG_DecodeOwned(bytes.data(), bytes.size(), &img.w, &img.h);
    ASSERT_NE(img.px, nullptr) << path;
    for (int i = 0; i < img.w * img.h; ++i) ASSERT_EQ(Word(img.px, size_t(i)) >> 24, 0xFFu) << path;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "neither sample PNG is installed";
}

TEST(ImageDecode, GreyscaleJpegGivesOpaqueGrey) {
  std::vector<uint8_t> jpg = imagetest::EncodeGreyJpeg(64, 8, 95);
  Owned img;
  img.px = JPEG_Decode(jpg.data(), jpg.size(), &img.w, &img.h);
  ASSERT_NE(img.px, nullptr);
  ASSERT_EQ(img.w, 64);
  ASSERT_EQ(img.h, 8);
  for (int i = 0; i < img.w * img.h; ++i) {
    uint32_t p = Word(img.px, size_t(i));
    ASSERT_EQ(p >> 24, 0xFFu);
    ASSERT_EQ(p & 0xFF, p >> 8 & 0xFF);
    ASSERT_EQ(p & 0xFF, p >> 16 & 0xFF);
  }
  // The encoded picture runs from dark on the left to bright on the right. JPEG is lossy, so the
  // ends are held to within 8 of 0 and 255 rather than to exact values, while the equality of the
  // three channels above is exact.
  EXPECT_LT(img.at(0, 4) & 0xFF, 8u);
  EXPECT_GT(img.at(63, 4) & 0xFF, 247u);
}

TEST(ImageDecode, GifTransparencyAppliesToExactlyThatIndex) {
  const std::vector<uint8_t> colours = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  const std::vector<uint8_t> idx = {0, 1, 2, 3, 1, 1, 0, 2};  // 4 x 2
  struct Case {
    int transparent;
    bool flagged;
    uint32_t clearIndex;  // 99: none
  } cases[] = {{1, true, 1}, {3, true, 3}, {1, false, 99}, {-1, false, 99}};
  // The third case names index 1 without setting the flag, and must stay opaque. In the cases that
  // expect no clear pixel, 99 matches none of the indices 0 to 3.
  for (const Case& c : cases) {
    std::vector<uint8_t> gif = imagetest::EncodeGif(4, 2, idx, colours, c.transparent, c.flagged);
    Owned img;
    img.px = GIF_Decode(gif.data(), gif.size(), &img.w, &img.h);
    ASSERT_NE(img.px, nullptr);
    ASSERT_EQ(img.w, 4);
    ASSERT_EQ(img.h, 2);
    for (int i = 0; i < 8; ++i) {
      uint32_t p = Word(img.px, size_t(i));
      const uint8_t* rgb = &colours[size_t(idx[size_t(i)]) * 3];
      // The colour is checked for transparent pixels too: with index 1 clear, pixels 1, 4 and 5
      // have alpha 0 but keep their green.
      EXPECT_EQ(p & 0xFFFFFF, uint32_t(rgb[0] | rgb[1] << 8 | rgb[2] << 16)) << i;
      EXPECT_EQ(p >> 24, idx[size_t(i)] == c.clearIndex ? 0u : 255u) << "pixel " << i << " transparent " << c.transparent;
    }
  }
}

TEST(ImageDecode, GifInterlacedRowsLandInPlace) {
  const int w = 3, h = 11;
  std::vector<uint8_t> idx(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) idx[size_t(y * w + x)] = uint8_t(y % 4);
  std::vector<uint8_t> colours = {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0};
  // Interlaced rows are stored in four passes: 0, 8, then 4, then 2, 6, 10, then the odd rows. A
  // decoder that kept the stored order would put row 8 in row 1 and show 10 there instead of 20.
  std::vector<uint8_t> gif = imagetest::EncodeGif(w, h, idx, colours, -1, false, true);
  Owned img;
  img.px = GIF_Decode(gif.data(), gif.size(), &img.w, &img.h);
  ASSERT_NE(img.px, nullptr);
  for (int y = 0; y < h; ++y) EXPECT_EQ(img.at(1, y) & 0xFF, uint32_t(10 * (y % 4 + 1))) << "row " << y;
}

TEST(ImageDecode, GifSmallerFirstImageSitsAtItsOffsetOnTheScreen) {
  std::vector<uint8_t> idx = {1, 1, 1, 1};
  std::vector<uint8_t> colours = {0, 0, 0, 200, 100, 50};
  // The 2 x 2 image lies at (3, 1) on a 5 x 4 screen. The result takes the size of the screen, and
  // what the image does not cover is a zero word, clear black.
  std::vector<uint8_t> gif = imagetest::EncodeGif(2, 2, idx, colours, -1, false, false, 5, 4, 3, 1);
  Owned img;
  img.px = GIF_Decode(gif.data(), gif.size(), &img.w, &img.h);
  ASSERT_NE(img.px, nullptr);
  ASSERT_EQ(img.w, 5);
  ASSERT_EQ(img.h, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      bool inside = x >= 3 && y >= 1 && y <= 2;
      EXPECT_EQ(img.at(x, y), inside ? 0xFF3264C8u : 0u) << x << "," << y;
    }
}

// ---- failures ---------------------------------------------------------------------------------

struct BadCase {
  const char* what;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Cut(std::vector<uint8_t> v, size_t keep) {
  // A length beyond the end leaves the data whole, since resizing upwards would append zeros.
  v.resize(std::min(keep, v.size()));
  return v;
}

std::vector<uint8_t> Flip(std::vector<uint8_t> v, size_t from) {
  // Damages every seventh byte and leaves the length alone. Starting at 60 spares the PNG
  // signature and header chunk, which end at byte 33; starting at 2 spares the JPEG start marker.
  for (size_t i = from; i < v.size(); i += 7) v[i] ^= 0x5A;
  return v;
}

// The PNG with its IHDR width replaced and the chunk's CRC made right again, so only
// the size check can refuse it.
std::vector<uint8_t> PngWithWidth(std::vector<uint8_t> v, uint32_t width) {
  // The width is a big-endian word at byte 16, after the 8-byte signature and the chunk's length
  // and type. The checksum covers the type and the 13 data bytes, 17 from byte 12, and is stored
  // right behind them at byte 29.
  for (int i = 0; i < 4; ++i) v[16 + size_t(i)] = uint8_t(width >> (24 - 8 * i));
  uint32_t crc = uint32_t(crc32(0, &v[12], 17));
  for (int i = 0; i < 4; ++i) v[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
  return v;
}

// The JPEG with its frame header claiming a larger image than the data holds.
std::vector<uint8_t> JpegWithSize(std::vector<uint8_t> v, uint16_t w, uint16_t h) {
  // Looks for the frame header of a baseline (0xC0) or progressive (0xC2) image. Marker, length
  // and precision take five bytes, then height comes before width. The loop bound keeps the write
  // to i + 8 inside the data, and a file without such a header comes back unchanged.
  for (size_t i = 2; i + 9 < v.size(); ++i) {
    if (v[i] == 0xFF && (v[i + 1] == 0xC0 || v[i + 1] == 0xC2)) {
      v[i + 5] = uint8_t(h >> 8);
      v[i + 6] = uint8_t(h);
      v[i + 7] = uint8_t(w >> 8);
      v[i + 8] = uint8_t(w);
      break;
    }
  }
  return v;
}

TEST(ImageDecode, CorruptAndTruncatedFilesFailCleanly) {
  std::vector<uint8_t> png = ReadBytes(SdlSample("sample.png"));
  std::vector<uint8_t> jpg = ReadBytes(SdlSample("sample.jpg"));
  std::vector<uint8_t> gif = ReadBytes(SdlSample("palette.gif"));
  // Must come before the cases are built: PngWithWidth writes at fixed positions and would run
  // outside an empty vector.
  if (png.empty() || jpg.empty() || gif.empty()) GTEST_SKIP() << "libsdl2-image-tests is not installed";
  std::vector<BadCase> cases = {
      {"empty", {}},
      {"png signature only", Cut(png, 8)},
      {"png cut in the header", Cut(png, 20)},
      {"png cut in the pixels", Cut(png, png.size() / 2)},
      {"png scrambled pixels", Flip(png, 60)},
      // Sizes past the texture limit are refused before any pixel memory is taken.
      {"png huge width", PngWithWidth(png, 1u << 30)},
      {"png width past the limit", PngWithWidth(png, 16385)},
      {"jpeg huge size", JpegWithSize(jpg, 40000, 40000)},
      {"jpeg cut in the header", Cut(jpg, 40)},
      {"jpeg cut in the scans", Cut(jpg, jpg.size() - 60)},
      {"jpeg scrambled", Flip(jpg, 2)},
      {"gif cut in the header", Cut(gif, 10)},
      {"gif cut in the pixels", Cut(gif, gif.size() - 100)},
      {"not an image", std::vector<uint8_t>(64, 0x42)},
  };
  for (const BadCase& c : cases) {
    // Starting from 7 proves that the decoder itself writes -1 on failure.
    int w = 7, h = 7;
    uint8_t* px = Image_Decode(c.bytes.data(), c.bytes.size(), &w, &h);
    EXPECT_EQ(px, nullptr) << c.what;
    Image_Free(px);
    EXPECT_EQ(w, -1) << c.what;
    EXPECT_EQ(h, -1) << c.what;
  }
  // Straight to each decoder, whatever the signature says.
  for (const BadCase& c : cases) {
    int w, h;
    EXPECT_EQ(JPEG_Decode(c.bytes.data(), c.bytes.size(), &w, &h), nullptr) << "jpeg: " << c.what;
    uint8_t* g = GIF_Decode(c.bytes.data(), c.bytes.size(), &w, &h);
    // The GIF decoder is held to a refusal just for data that begins as a GIF; for the rest, the
    // call has merely to return. The length is tested first so that the comparison does not read
    // beyond a short case.
    if (c.bytes.size() >= 6 && std::memcmp(c.bytes.data(), "GIF", 3) == 0 && g) {
      ADD_FAILURE() << "gif decoded " << c.what;
    }
    Image_Free(g);
  }
}

// A GIF written by hand with an LZW code size of 8 over a 2-entry colour table, so its
// pixel indices can exceed the table (an encoder would mask them).
std::vector<uint8_t> HandGif(int w, int h, const std::vector<uint8_t>& indices) {
  // Width and height are written as a low byte with a zero high byte, so both must stay below 256.
  // The 0x80 flag announces a global table of two colours, and the final 8 is the LZW code size.
  std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a', uint8_t(w), 0, uint8_t(h), 0, 0x80, 0, 0,
                            10, 20, 30, 40, 50, 60,  // two colours
                            0x2C, 0, 0, 0, 0, uint8_t(w), 0, uint8_t(h), 0, 0, 8};
  // With a code size of 8, code 256 clears the dictionary and 257 ends the data; both are one
  // above the pixel values, and codes start out 9 bits wide.
  std::vector<int> codes = {256};
  for (uint8_t i : indices) codes.push_back(i);
  codes.push_back(257);
  std::vector<uint8_t> data;
  uint32_t acc = 0;
  int bits = 0;
  for (int c : codes) {
    // Codes are packed from the low bit up. Four pixels make six codes, or 54 bits: six full bytes
    // leave here and the last 6 bits are flushed after the loop as a seventh.
    acc |= uint32_t(c) << bits;
    bits += 9;  // few enough codes that the width never grows
    while (bits >= 8) {
      data.push_back(uint8_t(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits) data.push_back(uint8_t(acc));
  // The data goes out as one sub-block whose length is a single byte, so it may not exceed 255
  // bytes. The zero after it ends the block chain and 0x3B ends the file.
  g.push_back(uint8_t(data.size()));
  g.insert(g.end(), data.begin(), data.end());
  g.push_back(0);
  g.push_back(0x3B);
  return g;
}

TEST(ImageDecode, JpegClaimingMoreBlocksThanItsDataIsFilledNotOverread) {
  // Missing entropy-coded data is only a warning to the JPEG library (it fills the
  // rest), the way viewers show a damaged photo; what matters is that nothing past the
  // block is read (the sanitizer build checks that).
  std::vector<uint8_t> jpg = ReadBytes(SdlSample("sample.jpg"));
  if (jpg.empty()) GTEST_SKIP() << "libsdl2-image-tests is not installed";
  // Ten times the real 23 x 42 each way, so the data covers a small part of the claimed picture.
  std::vector<uint8_t> big = JpegWithSize(jpg, 230, 420);
  Owned img;
  img.px = JPEG_Decode(big.data(), big.size(), &img.w, &img.h);
  // A refusal is accepted as well. If a picture does come back, it must have the full claimed size
  // and be opaque down to its last pixel.
  if (img.px) {
    EXPECT_EQ(img.w, 230);
    EXPECT_EQ(img.h, 420);
    EXPECT_EQ(img.at(229, 419) >> 24, 0xFFu);
  }
}

TEST(ImageDecode, GifColourIndexOutsideTheTableFails) {
  int w, h;
  std::vector<uint8_t> good = HandGif(2, 2, {0, 1, 1, 0});
  uint8_t* px = GIF_Decode(good.data(), good.size(), &w, &h);
  ASSERT_NE(px, nullptr) << "the hand-made GIF itself must be readable";
  EXPECT_EQ(Word(px, 1), 0xFF3C3228u);  // entry 1: 40, 50, 60
  Image_Free(px);
  // Differs from the good file in one pixel, so the failure can be put down to index 200 in a
  // table of two colours.
  std::vector<uint8_t> bad = HandGif(2, 2, {0, 1, 200, 0});
  EXPECT_EQ(GIF_Decode(bad.data(), bad.size(), &w, &h), nullptr);
  EXPECT_EQ(w, -1);
}

}  // namespace
