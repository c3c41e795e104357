// The vertices the textured-quad routines write, seen through the device recorder: angle
// thresholds, trimming arithmetic, crop fixes, corner colours and ids, and the tilers.
#include <cmath>
#include <cstring>
#include <vector>

#include "draw/draw_state.h"
#include "gfx/quad.h"
#include "texture_fixture.h"

namespace {

// Draws one small page entry, or its whole 64 x 64 page, and checks the positions, texture
// coordinates and colours that come out as numbers, without reading a pixel. Quads can wait in a
// batch, so Drawn() flushes before it decodes the recorded vertex bytes, then empties the log so
// that the next call returns new vertices only. Corner id mode and the draw alpha are global state
// that SetUp puts at known values, since both can alter the colour words.
class QuadVertexTest : public GrCaptureTest {
protected:
  void SetUp() override {
    GrCaptureTest::SetUp();
    std::vector<uint32_t> px(64 * 64, 0xFFFFFFFFu);
    page = GR_Texture_Create(64, 64, px.data(), px.size() * 4);
    ASSERT_GE(page, 0);
    // A 20 x 16 frame whose stored 10 x 8 image sits at (5, 4) in the frame and at
    // (8, 16) on the page.
    entry = TexturePageEntry{8, 16, 10, 8, 5, 4, 10, 8, 20, 16, uint16_t(page)};
    GR_Draw_SetCornerIdMode(false);
    GR_Draw_SetAlpha(1.0f);
    log()->Clear();
  }
  void TearDown() override {
    GR_Draw_SetCornerIdMode(false);
    GR_Texture_FreeAll();
    GrCaptureTest::TearDown();
  }
  // Every vertex drawn since the last call.
  std::vector<GRVertexTextured> Drawn() {
    GR_Batch_Flush();
    std::vector<GRVertexTextured> out;
    for (const gpu::CapturedDraw& d : log()->draws) {
      // Draws with another vertex size are passed over, because their bytes would decode to
      // nonsense as textured vertices.
      if (d.stride != sizeof(GRVertexTextured)) continue;
      const size_t n = d.vertices.size() / sizeof(GRVertexTextured);
      const size_t at = out.size();
      out.resize(at + n);
      std::memcpy(&out[at], d.vertices.data(), n * sizeof(GRVertexTextured));
    }
    log()->Clear();
    return out;
  }

  int page = -1;
  TexturePageEntry entry{};
};

TEST_F(QuadVertexTest, AnEntryIsPlacedByItsOffsetsAndSampledFromItsPageRectangle) {
  ASSERT_TRUE(GR_TPE_Draw(&entry, 2, 1, 100, 50, 2, 3, 0, 0xFFFFFF, 1.0f));
  const std::vector<GRVertexTextured> v = Drawn();
  ASSERT_EQ(v.size(), 6u);
  // Left = (5 - 2) * 2, top = (4 - 1) * 3; size 10 * 2 by 8 * 3.
  EXPECT_FLOAT_EQ(v[0].x, 106);
  EXPECT_FLOAT_EQ(v[0].y, 59);
  EXPECT_FLOAT_EQ(v[2].x, 126);
  EXPECT_FLOAT_EQ(v[2].y, 83);
  EXPECT_FLOAT_EQ(v[0].u, 8.0f / 64);
  EXPECT_FLOAT_EQ(v[0].v, 16.0f / 64);
  EXPECT_FLOAT_EQ(v[2].u, 18.0f / 64);
  EXPECT_FLOAT_EQ(v[2].v, 24.0f / 64);
  // Order: top-left, top-right, bottom-right, bottom-right, bottom-left, top-left.
  EXPECT_EQ(std::memcmp(&v[2], &v[3], sizeof v[2]), 0);
  EXPECT_EQ(std::memcmp(&v[0], &v[5], sizeof v[0]), 0);
  EXPECT_FLOAT_EQ(v[1].x, 126);
  EXPECT_FLOAT_EQ(v[1].y, 59);
  EXPECT_FLOAT_EQ(v[4].x, 106);
  EXPECT_FLOAT_EQ(v[4].y, 83);
}

TEST_F(QuadVertexTest, SmallAnglesRotateOnlyTheGeneralForms) {
  // At half a thousandth of a radian GR_TPE_Draw leaves the quad unturned, while
  // GR_TPE_DrawGeneral applies the angle.
  const float angle = 0.0005f;
  ASSERT_TRUE(GR_TPE_Draw(&entry, 0, 0, 0, 0, 1, 1, angle, 0xFFFFFF, 1.0f));
  std::vector<GRVertexTextured> v = Drawn();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_FLOAT_EQ(v[2].x, 15);   // unrotated: exactly offset + crop
  EXPECT_FLOAT_EQ(v[2].y, 12);
  ASSERT_TRUE(GR_TPE_DrawGeneral(&entry, 5, 4, 10, 8, 0, 0, 1, 1, angle, ~0u, ~0u, ~0u, ~0u, 1.0f));
  v = Drawn();
  ASSERT_EQ(v.size(), 6u);
  const float c = float(std::cos(double(angle))), s = float(std::sin(double(angle)));
  // The corner (10, 8) turns to about (10.004, 7.995), far enough from 8 for the last check to
  // tell it from an unturned one.
  EXPECT_FLOAT_EQ(v[2].x, 10 * c + 8 * s);
  EXPECT_FLOAT_EQ(v[2].y, -10 * s + 8 * c);
  EXPECT_NE(v[2].y, 8.0f);
}

TEST_F(QuadVertexTest, PartsInTheTrimmedMarginDrawNothingButSucceed) {
  // The stored image covers frame columns 5 to 14. Columns 0 to 3 and 16 to 19 miss it, which
  // counts as success with no vertices.
  EXPECT_TRUE(GR_TPE_DrawPart(&entry, 0, 0, 4, 16, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));   // left margin
  EXPECT_TRUE(GR_TPE_DrawPart(&entry, 16, 0, 4, 16, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));  // right margin
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(QuadVertexTest, APartStartingInTheMarginMovesRightAndStartsAtTheStoredEdge) {
  // Frame columns 2 to 7 are asked for but the stored ones begin at 5, so three are cut and
  // columns 5 to 7 remain.
  ASSERT_TRUE(GR_TPE_DrawPart(&entry, 2, 4, 6, 8, 50, 20, 1, 1, 0, 0xFFFFFF, 1.0f));
  const std::vector<GRVertexTextured> v = Drawn();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_FLOAT_EQ(v[0].x, 53);          // moved right by 5 - 2
  EXPECT_FLOAT_EQ(v[2].x, 53 + 3);      // width 6 shrank by 3
  EXPECT_FLOAT_EQ(v[0].u, 8.0f / 64);   // the stored image's left edge
  EXPECT_FLOAT_EQ(v[2].u, 11.0f / 64);
}

TEST_F(QuadVertexTest, ZeroCropAndZeroSizeAreDrawnAtTheirFallbackSizes) {
  // A copy, because the draw writes the corrected crop width back into the entry it is given.
  TexturePageEntry thin = entry;
  thin.cropWidth = 0;
  ASSERT_TRUE(GR_TPE_Draw(&thin, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));
  std::vector<GRVertexTextured> v = Drawn();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_FLOAT_EQ(v[1].x - v[0].x, 1);
  EXPECT_EQ(thin.cropWidth, 1);   // the entry keeps the fix
  GRTexture* t = GR_Texture_Get(page);
  // Zeroes the width in the live texture record. The draw then falls back to 8 for both sides, so
  // the height comes out as 8 and not 64.
  t->width = 0;
  ASSERT_TRUE(GR_Texture_Draw(page, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));
  v = Drawn();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_FLOAT_EQ(v[2].x, 8);
  EXPECT_FLOAT_EQ(v[2].y, 8);
  EXPECT_FLOAT_EQ(v[2].u, 1.0f);   // 8 * 0.125
  EXPECT_EQ(t->width, 8);
}

TEST_F(QuadVertexTest, AlphaBecomesTheColourWordsTopByte) {
  // Times 255, 0.5 gives 127.5 and 0.999 gives 254.745: GR_Texture_Draw drops the fraction,
  // GR_TPE_DrawGeneral rounds to the nearest. Alphas of 2.0 and -1.0 are clamped to 255 and 0.
  const struct {
    float alpha;
    uint32_t truncated, rounded;
  } cases[] = {{0.5f, 127, 128}, {2.0f, 255, 255}, {-1.0f, 0, 0}, {0.999f, 254, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    GR_Texture_Draw(page, 0, 0, 0, 0, 1, 1, 0, 0x0000FF, c.alpha);
    std::vector<GRVertexTextured> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].colour, c.truncated << 24 | 0x0000FFu);
    GR_TPE_DrawGeneral(&entry, 5, 4, 10, 8, 0, 0, 1, 1, 0, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, c.alpha);
    v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].colour, c.rounded << 24 | 0x0000FFu);
  }
}

TEST_F(QuadVertexTest, CornersCarryTheirIdsInCornerIdMode) {
  GR_Draw_SetCornerIdMode(true);
  // Expected ids by vertex: top-left 0, top-right 1, bottom-right 2, 2, bottom-left 3, 0.
  const int quadIds[6] = {0, 1, 2, 2, 3, 0};
  // An id's low bit sits in bit 0 of the colour and its high bit in bit 16, so id 2 is 0x010000
  // and id 3 is 0x010001.
  auto id = [](uint32_t c) { return int((c & 1) | ((c >> 16) & 1) << 1); };
  ASSERT_TRUE(GR_TPE_Draw(&entry, 0, 0, 0, 0, 1, 1, 0, 0x808080, 1.0f));
  std::vector<GRVertexTextured> v = Drawn();
  ASSERT_EQ(v.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(id(v[size_t(i)].colour), quadIds[i]) << i;
  // White already has both id bits set, so ids 0 to 2 appear only if the mode clears bits as well
  // as setting them; 0x808080 above has both clear.
  ASSERT_TRUE(GR_TPE_DrawGeneral(&entry, 5, 4, 10, 8, 0, 0, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0f));
  v = Drawn();
  ASSERT_EQ(v.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(id(v[size_t(i)].colour), quadIds[i]) << i;
  // The tiler numbers bottom-left 0, top-left 1, top-right 2, bottom-right 3.
  ASSERT_TRUE(GR_TPE_DrawTiled(&entry, 0, 0, 0, 0, 1, 1, true, false, 0x808080, 1.0f));
  v = Drawn();
  ASSERT_GE(v.size(), 6u);
  const int tileIds[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(id(v[size_t(i)].colour), tileIds[i]) << i;
  EXPECT_GT(v[0].y, v[1].y);   // vertex 0 is a bottom corner
}

TEST_F(QuadVertexTest, TilersRefuseBadScalesAndTileTheArea) {
  EXPECT_FALSE(GR_TPE_DrawTiled(&entry, 0, 0, 0, 0, -1, 1, true, true, 0xFFFFFF, 1.0f));
  EXPECT_FALSE(GR_TPE_DrawTiled(nullptr, 0, 0, 0, 0, 1, 1, true, true, 0xFFFFFF, 1.0f));
  EXPECT_FALSE(GR_Texture_DrawTiled(page, 0, 0, 0, 0, 0, 1, true, true, 0, 0, 64, 48, 0xFFFFFF, 1.0f));
  EXPECT_TRUE(Drawn().empty());
  // A 64 x 64 texture at scale 0.5 over a 64 x 48 area: 2 x 2 tiles, red, one fan each.
  ASSERT_TRUE(GR_Texture_DrawTiled(page, 0, 0, 5, 3, 0.5f, 0.5f, true, true, 0, 0, 64, 48, 0x0000FF, 1.0f));
  GR_Batch_Flush();
  // Summed over the draws, so the total does not depend on how tiles are split into batches. A
  // step is 64 * 0.5 = 32; the next column, 69, and the next row, 67, would start past the 64 x 48
  // area.
  size_t tiles = 0;
  for (const gpu::CapturedDraw& d : log()->draws) {
    ASSERT_EQ(d.vertices.size() % sizeof(GRVertexTextured), 0u);
    GRVertexTextured first;
    std::memcpy(&first, d.vertices.data(), sizeof first);
    EXPECT_EQ(first.colour, 0xFF0000FFu);
    tiles += d.vertexCount / 6;   // each fan of 4 is drawn as 2 triangles
  }
  EXPECT_EQ(tiles, 3u * 3u);   // columns start at 5 - 32 = -27: -27, 5, 37; rows -29, 3, 35
  // The loop above reads the log without Drawn(), so the log must be emptied here, or the next
  // Drawn() would return these tiles too.
  log()->Clear();
  // The entry tiler covers the culling rectangle plus a step on each side.
  ASSERT_TRUE(GR_TPE_DrawTiled(&entry, 0, 0, 0, 0, 1, 1, true, true, 0xFFFFFF, 1.0f));
  EXPECT_EQ(Drawn().size() % 6, 0u);
}

TEST_F(QuadVertexTest, ImagesOfOnePageShareOneDraw) {
  TexturePageEntry other = entry;
  other.x = 30;
  // Entry, angle, position and alpha vary and two routines take turns, yet all of that is carried
  // in the vertices, so the batch never has to break: 10 rounds of 2 quads make 20 * 6 = 120
  // vertices in one draw.
  for (int i = 0; i < 10; ++i) {
    GR_TPE_Draw(i % 2 ? &entry : &other, 0, 0, float(i), 0, 1, 1, i * 0.3f, 0xFFFFFF, 1.0f);
    GR_Texture_DrawPart(page, 0, 0, 4, 4, 0, float(i), 1, 1, 0, 0xFFFFFF, 0.5f);
  }
  GR_Batch_Flush();
  ASSERT_EQ(log()->draws.size(), 1u);
  EXPECT_EQ(log()->draws[0].vertexCount, 20u * 6u);
}

}  // namespace
