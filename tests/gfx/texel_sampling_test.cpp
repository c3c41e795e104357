// How the batch samples textures: linear filtering of texels drawn one to a pixel at a
// whole-pixel shift is point sampled (the same pixels), and nothing else is; opaque white
// vertices draw with the program that leaves out the vertex colour, tinted ones keep it.
#include <ostream>
#include <string>

#include "gfx/quad.h"
#include "gr_fixture.h"

namespace {

constexpr int kSide = 16;

// A 16 x 16 texture whose neighbouring texels all differ, so that any weight a filter
// gives a neighbour shows in the pixel.
uint32_t Texel(int x, int y) {
  return 0xFF000000u | uint32_t((x * 37 + y * 11) & 0xFF) | uint32_t((y * 53 + x * 7) & 0xFF) << 8 |
         uint32_t(((x ^ y) * 29) & 0xFF) << 16;
}

D3DTexture* MakeTexture() {
  uint32_t px[kSide * kSide];
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) px[y * kSide + x] = Texel(x, y);
  D3DTexture* t = GR_D3D_CreateTexture(kSide, kSide, 1, 0, 6);
  GR_D3D_UpdateTexture(t, kSide, kSide, px);
  return t;
}

struct SamplingCase {
  const char* name;
  float x, y;          // where texel (0, 0)'s corner lands
  float sx, sy;        // pixels a texel spans (negative: mirrored)
  bool swapAxes;       // texture turned a quarter
  bool pointSampled;   // whether the batch samples one texel a pixel centre
  bool blends;         // whether linear filtering mixes texels somewhere
};

std::ostream& operator<<(std::ostream& o, const SamplingCase& c) { return o << c.name; }

class SamplingTest : public GrDeviceTest, public testing::WithParamInterface<SamplingCase> {};

// Linear filtering is on for every case; only texels drawn one to a pixel, unturned, at
// a whole-pixel shift are point sampled, and those pixels are exactly the texels.
TEST_P(SamplingTest, OnlyTexelCentresArePointSampled) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  const SamplingCase& c = GetParam();
  D3DTexture* t = MakeTexture();
  GR_State_SetDefaults();
  GR_State_SetInterpolation(true);
  GR_Clear(0xFF000000u, 1.0f, 0, 7);
  GR_Batch_Flush();
  const uint64_t before = g_GRBatchStats.pointSampled;
  const float w = kSide * c.sx, h = kSide * c.sy;
  // Corners in the order of the texture's (0,0), (1,0), (1,1), (0,1).
  float px[4] = {c.x, c.x + w, c.x + w, c.x}, py[4] = {c.y, c.y, c.y + h, c.y + h};
  if (c.swapAxes) {
    px[1] = c.x, py[1] = c.y + h;
    px[3] = c.x + w, py[3] = c.y;
  }
  const uint32_t white = 0xFFFFFFFFu;
  GR_Texture_EmitQuad(t, px[0], py[0], px[1], py[1], px[2], py[2], px[3], py[3], 0, 0, 1, 1, white, white, white,
                      white, true);
  GR_Batch_Flush();
  EXPECT_EQ(g_GRBatchStats.pointSampled - before, c.pointSampled ? 1u : 0u);
  if (c.pointSampled) {
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        ASSERT_EQ(GR_GetPixelExt(int(c.x) + x, int(c.y) + y), Texel(x, y)) << x << ", " << y;
  } else if (c.blends) {
    // Filtering still blends neighbours somewhere: some pixel is no texel at all.
    int blended = 0;
    for (int y = 1; y < 40; ++y)
      for (int x = 1; x < 60; ++x) {
        const uint32_t p = GR_GetPixelExt(x, y);
        bool texel = p == 0xFF000000u;
        for (int ty = 0; ty < kSide && !texel; ++ty)
          for (int tx = 0; tx < kSide && !texel; ++tx) texel = p == Texel(tx, ty);
        blended += !texel;
      }
    EXPECT_GT(blended, 0);
  }
  GR_State_SetDefaults();
  GR_D3D_FreeTexture(t);
}

const SamplingCase kSamplingCases[] = {
    {"OneToOneAtWholePixels", 3, 2, 1, 1, false, true, false},
    {"OneToOneAtHalfPixels", 3.5f, 2, 1, 1, false, false, true},
    {"Scaled", 3, 2, 2, 2, false, false, true},
    {"ScaledInOneAxis", 3, 2, 1, 1.5f, false, false, true},
    // Texel centres still, but left to the filter as they are.
    {"Mirrored", 30, 2, -1, 1, false, false, false},
    {"Turned", 3, 2, 1, 1, true, false, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, SamplingTest, testing::ValuesIn(kSamplingCases),
                         [](const testing::TestParamInfo<SamplingCase>& info) { return std::string(info.param.name); });

// A view that moves the room by whole pixels keeps texels on pixel centres; one that moves
// it by a fraction or scales it does not.
TEST_F(GrDeviceTest, TheViewDecidesWhereTexelsLand) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  D3DTexture* t = MakeTexture();
  GR_State_SetDefaults();
  GR_State_SetInterpolation(true);
  const uint32_t white = 0xFFFFFFFFu;
  struct View { float x, y, w, h; bool pointSampled; } views[] = {
      {-5, -1, 64, 48, true}, {-5.25f, 0, 64, 48, false}, {0, 0, 32, 24, false}};
  for (const View& v : views) {
    GR_SetView2D(v.x, v.y, v.w, v.h, 0);
    const uint64_t before = g_GRBatchStats.pointSampled;
    GR_Texture_EmitQuad(t, 0, 0, 16, 0, 16, 16, 0, 16, 0, 0, 1, 1, white, white, white, white, true);
    GR_Batch_Flush();
    EXPECT_EQ(g_GRBatchStats.pointSampled - before, v.pointSampled ? 1u : 0u) << v.x << " " << v.w;
  }
  GR_SetView2D(0, 0, 64, 48, 0);
  GR_State_SetDefaults();
  GR_D3D_FreeTexture(t);
}

// Opaque white vertices draw with a program of their own, and the texels come out as
// they are; a tint or a translucent vertex keeps the program that multiplies.
TEST_F(GrCaptureTest, OnlyOpaqueWhiteVerticesLeaveOutTheColour) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  D3DTexture* t = MakeTexture();
  GR_State_SetDefaults();
  GR_State_SetInterpolation(false);
  GR_Clear(0xFF000000u, 1.0f, 0, 7);
  GR_Batch_Flush();
  log()->Clear();
  const uint32_t colours[] = {0xFFFFFFFFu, 0xFF80FFFFu, 0xFEFFFFFFu, 0xFFFFFFFFu};
  for (int i = 0; i < 4; ++i) {
    const float x = float(i * 16);
    const uint32_t c = colours[i];
    // The last one has one tinted corner.
    GR_Texture_EmitQuad(t, x, 0, x + 16, 0, x + 16, 16, x, 16, 0, 0, 1, 1, c, c, c, i == 3 ? 0xFFFFFF80u : c, true);
    GR_Batch_Flush();
  }
  ASSERT_EQ(log()->draws.size(), 4u);
  EXPECT_NE(log()->draws[0].program, log()->draws[1].program);
  EXPECT_EQ(log()->draws[1].program, log()->draws[3].program);
  EXPECT_EQ(log()->draws[2].program, log()->draws[1].program);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) ASSERT_EQ(GR_GetPixelExt(x, y), Texel(x, y)) << x << ", " << y;
  // Blue at half: the tint shows.
  const uint32_t tinted = GR_GetPixelExt(16 + 5, 6), texel = Texel(5, 6);
  EXPECT_EQ(tinted & 0xFF00FFFFu, texel & 0xFF00FFFFu);
  EXPECT_LT(tinted & 0xFF0000u, texel & 0xFF0000u);
  GR_State_SetDefaults();
  GR_D3D_FreeTexture(t);
}

}  // namespace

namespace {

class SamplerReuseTest : public GrCaptureTest {};

// A batch point-sampled between filtered ones turns the filter off and back on, and an
// unblended one the blending: each description's state object is made once, and the
// same objects serve every draw after, however many there are.
TEST_F(SamplerReuseTest, StateObjectsAreMadeOnceForEachDescription) {
  D3DTexture* t = MakeTexture();
  GR_State_SetDefaults();
  GR_State_SetInterpolation(true);
  const uint32_t white = 0xFFFFFFFFu;
  const auto drawPair = [&] {
    // Texels on pixel centres (point sampled), then half a pixel off (filtered).
    GR_Texture_EmitQuad(t, 3, 2, 19, 2, 19, 18, 3, 18, 0, 0, 1, 1, white, white, white, white, true);
    GR_Batch_Flush();
    GR_Texture_EmitQuad(t, 3.5f, 2, 19.5f, 2, 19.5f, 18, 3.5f, 18, 0, 0, 1, 1, white, white, white, white, true);
    GR_Batch_Flush();
  };
  const uint64_t pointBefore = g_GRBatchStats.pointSampled;
  drawPair();
  drawPair();
  const int made = log()->statesMade;
  const size_t draws = log()->draws.size();
  for (int i = 0; i < 20; ++i) drawPair();
  EXPECT_EQ(log()->statesMade, made);
  EXPECT_EQ(log()->draws.size(), draws + 40);
  EXPECT_EQ(g_GRBatchStats.pointSampled - pointBefore, 22u);
  GR_State_SetDefaults();
  GR_D3D_FreeTexture(t);
}

}  // namespace
