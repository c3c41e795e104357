// Device textures: power-of-two padding with repeated edges, the size cap, lazy set-up
// from encoded blocks (PNG pages of every kind, damaged ones too), CPU-built mipmaps, refusals while a texture is a render target,
// and re-creation after a device loss.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "gfx/gr_device.h"
#include "gfx/image.h"
#include "gfx/image_test_support.h"
#include "platform/dialogs.h"
#include "gr_fixture.h"

namespace {

uint32_t At(const D3DTexture* t, int x, int y) {
  uint32_t v;
  std::memcpy(&v, t->pixels + (size_t(y) * t->width + x) * 4, 4);
  return v;
}

std::vector<uint32_t> Gradient(int w, int h) {
  std::vector<uint32_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = 0xFF000000u | uint32_t(y) << 8 | uint32_t(x);
  return px;
}

std::vector<uint8_t> Raw(uint32_t w, uint32_t h, uint32_t format, size_t pixelBytes) {
  std::vector<uint8_t> b(16 + pixelBytes, 0x7F);
  const uint32_t head[4] = {0x20574152u, w, h, format};
  std::memcpy(b.data(), head, 16);
  return b;
}

uint32_t ReadBack(D3DTexture* t, int x, int y) {
  std::unique_ptr<uint8_t[]> p(GR_D3D_ReadTexturePixels(t, x, y, 1, 1));
  if (!p) return 0xDEADBEEFu;
  uint32_t v;
  std::memcpy(&v, p.get(), 4);
  return v;
}

TEST_F(GrDeviceTest, PixelTexturesArePaddedToAPowerOfTwoRepeatingTheEdges) {
  const std::vector<uint32_t> px = Gradient(100, 60);
  D3DTextureInfo info;
  D3DTexture* t = GR_D3D_CreateTextureFromPixels(px.data(), 100, 60, &info);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 128);
  EXPECT_EQ(t->height, 64);
  EXPECT_EQ(info.width, 128);
  EXPECT_EQ(info.bitsPerPixel, 32);
  EXPECT_EQ(At(t, 99, 10), px[10 * 100 + 99]);
  EXPECT_EQ(At(t, 100, 10), px[10 * 100 + 99]);   // column 100 repeats column 99
  EXPECT_EQ(At(t, 30, 60), px[59 * 100 + 30]);    // row 60 repeats row 59
  EXPECT_EQ(At(t, 100, 60), px[59 * 100 + 99]);   // and the corner
  EXPECT_EQ(At(t, 101, 10), 0u);                  // beyond the repeated edge stays clear
  GR_D3D_FreeTexture(t);
}

TEST_F(GrDeviceTest, TheMaximumSizeFollowsTheFeatureLevel) {
  const int saved = g_GRDevice.featureLevel;
  g_GRDevice.featureLevel = GR_FEATURE_LEVEL_9_3;
  GR_D3D_SetMaxTextureSize();
  EXPECT_EQ(GR_D3D_GetMaxTextureSize(), 4096);
  D3DTexture* t = GR_D3D_CreateTexture(5000, 10, 1, 0, 6);
  EXPECT_EQ(t->width, 4096);
  EXPECT_EQ(t->height, 16);
  GR_D3D_FreeTexture(t);
  g_GRDevice.featureLevel = saved;
  GR_D3D_SetMaxTextureSize();
}

TEST_F(GrDeviceTest, RenderTargetsKeepTheirSizeAndGetADepthBufferOnRequest) {
  D3DTexture* t = GR_D3D_CreateTexture(30, 20, 4, 2 | 4, 6);
  EXPECT_EQ(t->width, 30);
  EXPECT_EQ(t->height, 20);
  EXPECT_EQ(t->mipLevels, 0);
  EXPECT_EQ(t->pixels, nullptr);
  GR_D3D_EnsureResident(t);
  if (Real()) {
    EXPECT_TRUE(t->tex);
    EXPECT_TRUE(t->depth);
  }
  GR_D3D_FreeTexture(t);
}

TEST_F(GrDeviceTest, RawBlocksAreCheckedAndUploadedAtFirstUse) {
  struct Case {
    uint32_t w, h, format;
    size_t bytes;
    bool accepted;
    int internal;
  } cases[] = {
      {4, 2, 0, 4 * 2 * 4, true, 6},
      {4, 2, 1, 4 * 2 * 2, true, 11},   // 16-bit 5-6-5
      {4, 2, 0, 4 * 2 * 4 - 1, false, 0},  // one byte short
      {0, 2, 0, 64, false, 0},
      {0x10000, 0x10000, 0, 64, false, 0},  // a size whose pixels cannot be there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << c.format);
    std::vector<uint8_t> block = Raw(c.w, c.h, c.format, c.bytes);
    D3DTextureInfo info;
    D3DTexture* t = GR_D3D_CreateTextureFromData(block.data(), uint32_t(block.size()), &info, true);
    ASSERT_EQ(t != nullptr, c.accepted);
    if (!t) continue;
    EXPECT_EQ(t->format, c.internal);
    EXPECT_EQ(t->width, int(c.w));
    EXPECT_FALSE(t->tex);   // nothing on the device before first use
    GR_D3D_EnsureResident(t);
    if (Real()) {
      EXPECT_TRUE(t->tex);
    }
    GR_D3D_FreeTexture(t);
  }
  const uint8_t junk[32] = {1, 2, 3, 4};
  EXPECT_EQ(GR_D3D_CreateTextureFromData(junk, sizeof junk, nullptr, true), nullptr);
}

TEST_F(GrDeviceTest, PngSourcesDecodeLazilyAndHalveOnlyWhenAllowed) {
  const std::vector<uint32_t> px = Gradient(64, 32);
  std::vector<uint8_t> png;
  ASSERT_TRUE(PNG_Encode(px.data(), 64, 32, png));
  PNG_SetTextureScale(2);
  D3DTexture* scaled = GR_D3D_CreateTextureFromData(png.data(), uint32_t(png.size()), nullptr, true);
  D3DTexture* full = GR_D3D_CreateTextureFromData(png.data(), uint32_t(png.size()), nullptr, false);
  ASSERT_TRUE(scaled && full);
  EXPECT_EQ(scaled->width, 64);   // the header's size, whatever the decode gives
  GR_D3D_EnsureResident(scaled);
  GR_D3D_EnsureResident(full);
  PNG_SetTextureScale(1);
  if (Real()) {
    EXPECT_EQ(scaled->deviceWidth, 32);
    EXPECT_EQ(scaled->deviceHeight, 16);
    EXPECT_EQ(full->deviceWidth, 64);
    EXPECT_EQ(ReadBack(full, 5, 7), px[7 * 64 + 5]);
  }
  GR_D3D_FreeTexture(scaled);
  GR_D3D_FreeTexture(full);
}

TEST_F(GrDeviceTest, PngPagesReachTheDeviceWhateverTheirKindOrDamage) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  // 300 x 700 RGBA: rows of 1200 bytes, so an upload in bands of rows takes more than one.
  const std::vector<uint8_t> page = imagetest::EncodePng(300, 700, 4, 8, false);
  const std::vector<uint8_t> cut(page.begin(), page.begin() + ptrdiff_t(page.size() * 3 / 4));
  struct Case {
    const char* name;
    std::vector<uint8_t> png;
    int mipMode;
    bool made;
    // The device texture's format: a grey page keeps one byte a texel, or two with alpha.
    gpu::Format format;
  } cases[] = {
      {"plain", page, -1, true, gpu::Format::RGBA8},
      {"interlaced", imagetest::EncodePng(300, 700, 4, 8, true), -1, true, gpu::Format::RGBA8},
      {"mipmaps asked for", page, 1, true, gpu::Format::RGBA8},
      {"cut short", cut, -1, false, gpu::Format::RGBA8},
      {"grey", imagetest::EncodePng(300, 700, 1, 8, false), -1, true, gpu::Format::R8},
      {"grey and alpha", imagetest::EncodePng(300, 700, 2, 8, false), -1, true, gpu::Format::RG8},
      // Scaled or with a mip chain the page is decoded whole, to RGBA.
      {"grey, mipmaps asked for", imagetest::EncodePng(300, 700, 2, 8, false), 1, true, gpu::Format::RGBA8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int w = 0, h = 0;
    const std::vector<uint8_t>& whole = c.made ? c.png : page;
    std::unique_ptr<uint8_t, void (*)(void*)> pixels(PNG_DecodeOwned(whole.data(), whole.size(), &w, &h), Image_Free);
    ASSERT_NE(pixels, nullptr);
    auto expected = [&](int x, int y) {
      uint32_t v;
      std::memcpy(&v, pixels.get() + (size_t(y) * w + x) * 4, 4);
      return v;
    };
    D3DTexture* t = GR_D3D_CreateTextureFromData(c.png.data(), uint32_t(c.png.size()), nullptr, false);
    ASSERT_NE(t, nullptr);
    GR_D3D_EnsureResident(t, true, c.mipMode);
    EXPECT_EQ(bool(t->tex), c.made);
    if (t->tex) {
      EXPECT_EQ(t->deviceWidth, 300);
      EXPECT_EQ(t->deviceHeight, 700);
      gpu::TextureDesc d;
      ASSERT_TRUE(GR_D3D_Device->GetTextureDesc(t->tex, &d));
      EXPECT_EQ(int(d.format), int(c.format));
      // Corners, and rows on both sides of where one band of rows ends and the next
      // begins; a grey page reads back as the RGBA picture it stands for.
      for (int y : {0, 435, 436, 437, 699})
        for (int x : {0, 151, 299}) EXPECT_EQ(ReadBack(t, x, y), expected(x, y)) << x << "," << y;
    }
    GR_D3D_FreeTexture(t);
  }
}

// A RAW page of white texels (a font's glyphs) keeps its alpha alone, one byte a texel;
// one texel of another colour keeps it RGBA. Either reads back as the block's pixels.
TEST_F(GrDeviceTest, RawPagesOfWhiteTexelsKeepTheirAlphaAlone) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  constexpr int kW = 40, kH = 30;
  struct Case {
    const char* name;
    uint32_t odd;        // the texel at (kW - 1, kH - 1)
    bool alpha;          // alpha varies over the page
    int mipMode;
    gpu::Format format;
  } cases[] = {
      {"white and alpha", 0x00FFFFFFu, true, -1, gpu::Format::A8},
      {"opaque white", 0xFFFFFFFFu, false, -1, gpu::Format::A8},
      {"one grey texel", 0x80FEFEFEu, true, -1, gpu::Format::RGBA8},
      {"one coloured texel", 0xFFFFFF00u, true, -1, gpu::Format::RGBA8},
      // A mip chain is built from RGBA levels.
      {"white, mipmaps asked for", 0x00FFFFFFu, true, 1, gpu::Format::RGBA8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> block = Raw(kW, kH, 0, size_t(kW) * kH * 4);
    std::vector<uint32_t> px(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) px[size_t(y) * kW + x] = (c.alpha ? uint32_t(x * 7 + y * 5) & 0xFF : 0xFF) << 24 | 0xFFFFFFu;
    px.back() = c.odd;
    std::memcpy(block.data() + 16, px.data(), px.size() * 4);
    D3DTexture* t = GR_D3D_CreateTextureFromData(block.data(), uint32_t(block.size()), nullptr, false);
    ASSERT_NE(t, nullptr);
    GR_D3D_EnsureResident(t, true, c.mipMode);
    ASSERT_TRUE(t->tex);
    gpu::TextureDesc d;
    ASSERT_TRUE(GR_D3D_Device->GetTextureDesc(t->tex, &d));
    EXPECT_EQ(int(d.format), int(c.format));
    for (int y : {0, 13, kH - 1})
      for (int x : {0, 21, kW - 1}) EXPECT_EQ(ReadBack(t, x, y), px[size_t(y) * kW + x]) << x << "," << y;
    GR_D3D_FreeTexture(t);
  }
}

TEST_F(GrDeviceTest, MipChainsAreBuiltWhenTheModeAsksForThem) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  D3DTexture* t = GR_D3D_CreateTexture(256, 64, 0, 0x20, 6);
  GR_D3D_EnsureResident(t, true, 1);
  gpu::TextureDesc d;
  ASSERT_TRUE(GR_D3D_Device->GetTextureDesc(t->tex, &d));
  EXPECT_EQ(d.mipLevels, 9);
  EXPECT_TRUE(t->resFlags & D3DRES_HAS_MIPS);
  // Mode -1 wants none: the texture is made again without a chain.
  GR_D3D_EnsureResident(t, true, -1);
  ASSERT_TRUE(GR_D3D_Device->GetTextureDesc(t->tex, &d));
  EXPECT_EQ(d.mipLevels, 1);
  // Mode 2 only for textures that may have mips; a level cap of 2 gives 3 levels.
  t->mipLevels = 2;
  GR_D3D_EnsureResident(t, true, 2);
  ASSERT_TRUE(GR_D3D_Device->GetTextureDesc(t->tex, &d));
  EXPECT_EQ(d.mipLevels, 3);
  GR_D3D_FreeTexture(t);
}

class TextureTargetTest : public GrDeviceTest {
protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    g_Error.headless = true;
    Error_ResetState();
  }
  void TearDown() override {
    g_Error = ErrorState{};
    GrDeviceTest::TearDown();
  }
};

TEST_F(TextureTargetTest, FreeingACurrentTargetIsRefusedAndTheTextureStaysUsable) {
  D3DTexture* target = GR_D3D_CreateTexture(16, 16, 1, 2, 6);
  ASSERT_TRUE(GR_D3D_PushTargets());
  GR_D3D_SetRenderTarget(0, target);
  GR_D3D_FreeTexture(target);
  EXPECT_NE(std::string(Error_LastText()).find("Cannot free this surface - call surface_reset_target"),
            std::string::npos);
  EXPECT_EQ(GR_D3D_GetRenderTarget(0), target);   // still there
  GR_D3D_PopTargets();
  if (Real()) {
    EXPECT_NE(ReadBack(target, 3, 3), 0xDEADBEEFu);   // still on the device
  }
  Error_ResetState();
  GR_D3D_FreeTexture(target);   // no longer a target: freed without a report
  EXPECT_STREQ(Error_LastText(), "");
}

// Slot 0 also makes the texture the level's depth target, which is checked first.
TEST_F(TextureTargetTest, BindingACurrentTargetIsRefusedAndTheStageKeepsItsTexture) {
  const struct {
    int slot;
    const char* message;
  } cases[] = {
      {0, "Trying to set texture that is also bound as depth buffer - bailing..."},
      {1, "Trying to set texture that is also bound as surface - bailing..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    D3DTexture* target = GR_D3D_CreateTexture(16, 16, 1, 2, 6);
    D3DTexture* other = GR_D3D_CreateTexture(4, 4, 1, 0, 6);
    GR_D3D_SetTexture(1, other);
    ASSERT_TRUE(GR_D3D_PushTargets());
    GR_D3D_SetRenderTarget(c.slot, target);
    testing::internal::CaptureStdout();
    GR_D3D_SetTexture(1, target);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(GR_D3D_GetTexture(1), other);
    GR_D3D_SetRenderTarget(c.slot, nullptr);
    GR_D3D_PopTargets();
    GR_D3D_SetTexture(1, nullptr);
    GR_D3D_FreeTexture(other);
    GR_D3D_FreeTexture(target);
  }
}

TEST_F(GrDeviceTest, AfterADeviceLossTheNextBindMakesTheTextureAgain) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  const std::vector<uint32_t> px = Gradient(8, 8);
  std::vector<uint8_t> raw = Raw(8, 8, 0, 8 * 8 * 4);
  std::memcpy(raw.data() + 16, px.data(), px.size() * 4);
  D3DTexture* fromPixels = GR_D3D_CreateTextureFromPixels(px.data(), 8, 8, nullptr);
  D3DTexture* fromBlock = GR_D3D_CreateTextureFromData(raw.data(), uint32_t(raw.size()), nullptr, true);
  GR_D3D_EnsureResident(fromPixels);
  GR_D3D_EnsureResident(fromBlock);
  // A new device generation: every texture is stale.
  g_GRDisplay.deviceCount += 1;
  GR_D3D_SetTexture(0, fromPixels);
  GR_D3D_SetTexture(1, fromBlock);
  EXPECT_EQ(fromPixels->generation, g_GRDisplay.deviceCount);
  EXPECT_EQ(fromBlock->generation, g_GRDisplay.deviceCount);
  EXPECT_EQ(ReadBack(fromPixels, 6, 3), px[3 * 8 + 6]);
  EXPECT_EQ(ReadBack(fromBlock, 6, 3), px[3 * 8 + 6]);
  // A flush keeps the CPU copy and the source: the next use makes them again.
  GR_D3D_FlushTexture(fromBlock);
  EXPECT_FALSE(fromBlock->tex);
  EXPECT_EQ(ReadBack(fromBlock, 2, 5), px[5 * 8 + 2]);
  GR_D3D_SetTexture(0, nullptr);
  GR_D3D_SetTexture(1, nullptr);
  GR_D3D_FreeTexture(fromPixels);
  GR_D3D_FreeTexture(fromBlock);
}

std::vector<std::string> g_boxes;

TEST_F(GrDeviceTest, OversizedTexturesAreReportedOnceAndBindTheBlankTexture) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  g_boxes.clear();
  Dialog_SetHeadless(true);
  Dialog_SetAnswerHook([](const DialogRequest& r) {
    g_boxes.push_back(r.text);
    return -1;
  });
  std::vector<uint8_t> raw = Raw(16385, 1, 1, 16385 * 2);
  D3DTexture* t = GR_D3D_CreateTextureFromData(raw.data(), uint32_t(raw.size()), nullptr, true);
  ASSERT_NE(t, nullptr);
  GR_D3D_SetTexture(0, t);
  GR_D3D_SetTexture(0, nullptr);
  GR_D3D_SetTexture(0, t);
  Dialog_SetAnswerHook(nullptr);
  Dialog_SetHeadless(false);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("Attempting to create a texture of size 16385 x 1 in SetupD3DTexture, this is bigger "
                            "than the maximum allowable dimension (16384)"),
            std::string::npos);
  EXPECT_FALSE(t->tex);
  EXPECT_FALSE(GR_D3D_IsStageBound(0));   // the blank texture stands in
  GR_D3D_SetTexture(0, nullptr);
  GR_D3D_FreeTexture(t);
}

}  // namespace
