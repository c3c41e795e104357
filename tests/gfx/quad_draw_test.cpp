// Textured quads drawn on the real device from a texture page the writer built: the
// image's pixels land at the right place (trimmed margins included), scale and rotation
// follow the matrices, values that name nothing draw nothing, and a tiled background
// shaded for one tile and copied over its target leaves the pixels drawing every tile does.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "draw/draw_state.h"
#include "gfx/matrix.h"
#include "gfx/gpu_state.h"
#include "gfx/quad.h"
#include "gfx/surface.h"
#include "texture_fixture.h"

namespace {

constexpr int kFrameW = 12, kFrameH = 10, kX0 = 3, kY0 = 2, kW = 6, kH = 5;

class QuadDrawTest : public TextureDataTest {
protected:
  void SetUp() override {
    TextureDataTest::SetUp();
    image = TrimmedImage(kFrameW, kFrameH, kX0, kY0, kW, kH, 0x40);
    datafile::TexturePacker packer;
    const int a = packer.add(kFrameW, kFrameH, image.data());
    entryIndex = packer.addTo(writer)[size_t(a)];
    ASSERT_EQ("", Load(writer));
    entry = TPE_FileEntry(entryIndex);
    ASSERT_NE(entry, nullptr);
    GR_State_SetInterpolation(false);
    GR_Draw_SetAlpha(1.0f);
    GR_Clear(0xFF000000u, 1.0f, 0, 7);
  }
  // The frame's pixel (fx, fy); transparent black outside the stored rectangle.
  uint32_t Frame(int fx, int fy) const { return image[size_t(fy) * kFrameW + fx]; }

  std::vector<uint32_t> image;
  int entryIndex = -1;
  TexturePageEntry* entry = nullptr;
};

TEST_F(QuadDrawTest, AnEntryDrawsItsStoredPixelsWhereTheFrameHasThem) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  ASSERT_EQ(entry->w, kW);           // the packer trimmed the margins away
  ASSERT_EQ(entry->xOffset, kX0);
  ASSERT_TRUE(GR_TPE_Draw(entry, 0, 0, 20, 10, 1, 1, 0, 0xFFFFFF, 1.0f));
  GR_Batch_Flush();
  for (int fy = 0; fy < kFrameH; ++fy)
    for (int fx = 0; fx < kFrameW; ++fx) {
      const uint32_t want = Frame(fx, fy) ? Frame(fx, fy) : 0xFF000000u;   // margins: the clear colour
      ASSERT_EQ(Screen(20 + fx, 10 + fy), want) << fx << "," << fy;
    }
}

TEST_F(QuadDrawTest, TheOriginShiftsAndTheScaleStretches) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  // Origin at the frame's (kX0, kY0): the stored image's top-left lands on (30, 20); each
  // pixel becomes 3 x 2.
  ASSERT_TRUE(GR_TPE_Draw(entry, kX0, kY0, 30, 20, 3, 2, 0, 0xFFFFFF, 1.0f));
  GR_Batch_Flush();
  for (int j = 0; j < kH; ++j)
    for (int i = 0; i < kW; ++i) {
      const uint32_t want = Frame(kX0 + i, kY0 + j);
      EXPECT_EQ(Screen(30 + 3 * i, 20 + 2 * j), want);
      EXPECT_EQ(Screen(30 + 3 * i + 2, 20 + 2 * j + 1), want);
    }
  EXPECT_EQ(Screen(29, 20), 0xFF000000u);
  EXPECT_EQ(Screen(30 + 3 * kW, 20), 0xFF000000u);
}

TEST_F(QuadDrawTest, AQuarterTurnIsCounterClockwiseOnScreen) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  // Frame pixel (fx, fy) at scale 2 covers dx = 2fx .. 2fx+2, dy = 2fy .. 2fy+2; a turn of
  // +90 degrees maps (dx, dy) to (x + dy, y - dx).
  const float x = 10, y = 40;
  ASSERT_TRUE(GR_TPE_Draw(entry, 0, 0, x, y, 2, 2, float(M_PI / 2), 0xFFFFFF, 1.0f));
  GR_Batch_Flush();
  for (int fy = kY0; fy < kY0 + kH; ++fy)
    for (int fx = kX0; fx < kX0 + kW; ++fx) {
      const int sx = int(x) + 2 * fy + 1, sy = int(y) - 2 * fx - 1;
      EXPECT_EQ(Screen(sx, sy), Frame(fx, fy)) << fx << "," << fy;
    }
}

TEST_F(QuadDrawTest, TheWorldMatrixMovesWhatIsDrawn) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  Matrix world, view, proj;
  GR_GetMatrix(MATRIX_VIEW, &view);
  GR_GetMatrix(MATRIX_PROJECTION, &proj);
  Matrix_SetTranslation(&world, 25, 7, 0);
  GR_SetMatrices(&world, &view, &proj);
  ASSERT_TRUE(GR_TPE_Draw(entry, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));
  GR_Batch_Flush();
  Matrix id;
  Matrix_SetIdentity(&id);
  GR_SetMatrices(&id, &view, &proj);
  EXPECT_EQ(Screen(25 + kX0, 7 + kY0), Frame(kX0, kY0));
  EXPECT_EQ(Screen(25 + kX0 + kW - 1, 7 + kY0 + kH - 1), Frame(kX0 + kW - 1, kY0 + kH - 1));
}

TEST_F(QuadDrawTest, ColourAndAlphaTintThePixels) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  GR_State_SetBlendMode(0);
  // Blue channel only, alpha 1: red and green go, blue stays.
  ASSERT_TRUE(GR_TPE_Draw(entry, 0, 0, 0, 0, 1, 1, 0, 0xFF0000, 1.0f));
  GR_Batch_Flush();
  EXPECT_EQ(Screen(kX0, kY0), Frame(kX0, kY0) & 0xFFFF0000u);
}

TEST_F(QuadDrawTest, PartsOfAFrameSkipTheTrimmedMargins) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  // The frame rectangle from (1, 1), 6 x 5: its first kX0 - 1 columns and kY0 - 1 rows lie
  // in the margin, so the stored image starts that far into the draw.
  ASSERT_TRUE(GR_TPE_DrawPart(entry, 1, 1, 6, 5, 40, 30, 1, 1, 0, 0xFFFFFF, 1.0f));
  GR_Batch_Flush();
  for (int fy = 1; fy < 6; ++fy)
    for (int fx = 1; fx < 7; ++fx) {
      const uint32_t want = Frame(fx, fy) ? Frame(fx, fy) : 0xFF000000u;
      EXPECT_EQ(Screen(40 + fx - 1, 30 + fy - 1), want) << fx << "," << fy;
    }
  EXPECT_EQ(Screen(40 + 6, 30 + 2), 0xFF000000u);   // the part ends at its width
}

TEST_F(QuadDrawTest, WholeTexturesDrawByIdAndBadValuesDrawNothing) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  const int page = entry->page;
  // The whole page at 1:1: the entry's pixels sit at its page coordinates.
  ASSERT_TRUE(GR_Texture_DrawSimple(page, 0, 0));
  GR_Batch_Flush();
  EXPECT_EQ(Screen(entry->x, entry->y), Frame(kX0, kY0));
  GR_Clear(0xFF000000u, 1.0f, 0, 7);
  int id = 0;
  for (intptr_t bad : {intptr_t(4000), TPE_HANDLE_BASE + 777, intptr_t(-3)}) {
    EXPECT_FALSE(GR_Texture_ResolveValue(bad, &id));
    EXPECT_FALSE(GR_Texture_Draw(int(bad), 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));
  }
  EXPECT_FALSE(GR_TPE_Draw(nullptr, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));
  GR_Batch_Flush();
  for (int y = 0; y < 48; y += 5)
    for (int x = 0; x < 64; x += 5) ASSERT_EQ(Screen(x, y), 0xFF000000u);
}

// Which of the file's entries a page knows to be opaque, found as the page is set up: an
// image every pixel of which has alpha 255, or whose transparent margins the packer
// trimmed away, is; one texel of alpha 254 makes an image not; writing the page's pixels
// forgets what was known. A draw of an opaque entry is made without blending, to the
// same pixels.
TEST_F(TextureDataTest, PagesKnowWhichOfTheirEntriesAreOpaque) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  const std::vector<uint32_t> whole = TrimmedImage(8, 6, 0, 0, 8, 6, 0x10);
  const std::vector<uint32_t> trimmed = TrimmedImage(9, 7, 2, 1, 5, 4, 0x20);
  std::vector<uint32_t> nearly = TrimmedImage(8, 6, 0, 0, 8, 6, 0x30);
  nearly[size_t(3) * 8 + 5] = 0xFE000000u | (nearly[size_t(3) * 8 + 5] & 0xFFFFFFu);
  datafile::TexturePacker packer;
  const int a = packer.add(8, 6, whole.data()), b = packer.add(9, 7, trimmed.data()), c = packer.add(8, 6, nearly.data());
  const std::vector<int> entries = packer.addTo(writer);
  ASSERT_EQ("", Load(writer));
  TexturePageEntry* opaque = TPE_FileEntry(entries[size_t(a)]);
  TexturePageEntry* cropped = TPE_FileEntry(entries[size_t(b)]);
  TexturePageEntry* notOpaque = TPE_FileEntry(entries[size_t(c)]);
  ASSERT_TRUE(opaque && cropped && notOpaque);
  ASSERT_EQ(opaque->page, notOpaque->page);
  D3DTexture* page = GR_Texture_Get(opaque->page)->texture;
  GR_D3D_EnsureResident(page);
  EXPECT_TRUE(GR_D3D_EntryOpaque(page, opaque));
  EXPECT_TRUE(GR_D3D_EntryOpaque(page, cropped));
  EXPECT_FALSE(GR_D3D_EntryOpaque(page, notOpaque));

  GR_State_SetDefaults();
  GR_State_SetInterpolation(false);
  GR_Clear(0xFF000000u, 1.0f, 0, 7);
  const uint64_t before = g_GRBatchStats.drawnUnblended;
  ASSERT_TRUE(GR_TPE_Draw(opaque, 0, 0, 4, 4, 2, 2, 0, 0xFFFFFF, 1.0f));
  GR_Batch_Flush();
  EXPECT_EQ(g_GRBatchStats.drawnUnblended, before + 1);
  ASSERT_TRUE(GR_TPE_Draw(notOpaque, 0, 0, 30, 4, 2, 2, 0, 0xFFFFFF, 1.0f));
  GR_Batch_Flush();
  EXPECT_EQ(g_GRBatchStats.drawnUnblended, before + 1);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(Screen(4 + 2 * x, 4 + 2 * y), whole[size_t(y) * 8 + x]) << x << ", " << y;

  const uint32_t clear = 0;
  GR_D3D_WriteTexturePixels(&clear, page, opaque->x + 1, opaque->y + 1, 1, 1);
  EXPECT_FALSE(GR_D3D_EntryOpaque(page, opaque));
  EXPECT_FALSE(GR_D3D_EntryOpaque(page, cropped));
  GR_State_SetDefaults();
}

// ---- a tiled background shaded for one tile and copied over the rest ------------------------

struct RepeatCase {
  const char* name;
  float x, y;        // the layer's corner in the first frame
  float dx, dy;      // its drift each frame
  float scale;
  float alpha;
  bool repeated;     // drawn as one tile and copies
};
std::ostream& operator<<(std::ostream& out, const RepeatCase& c) { return out << c.name; }

class TileRepeatTest : public TextureDataTest, public testing::WithParamInterface<RepeatCase> {};

std::vector<RepeatCase> RepeatCases() {
  return {
      {"DriftingByFractions", 0.0f, 0.0f, 0.2f, 0.1f, 1.0f, 1.0f, true},
      {"NegativeOddOffsets", -57.3f, -11.9f, -0.7f, 0.3f, 1.0f, 1.0f, true},
      {"FarOffsets", 4013.6f, -2987.45f, 1.3f, -0.9f, 1.0f, 1.0f, true},
      // A drift at which a tile's far edge worked out as its near edge plus its size
      // came out a bit off the next tile's near edge in some frames.
      {"SlowDriftNearOrigin", 0.05f, 0.11f, 0.013f, 0.029f, 1.0f, 1.0f, true},
      {"WholePixels", 7.0f, -3.0f, 3.0f, 1.0f, 1.0f, 1.0f, true},
      {"DoubledToWholePixels", 5.25f, 2.5f, 0.4f, 0.2f, 2.0f, 1.0f, true},
      {"ScaledToPartsOfPixels", 5.25f, 2.5f, 0.4f, 0.2f, 1.5f, 1.0f, false},
      {"SeeThrough", 3.5f, 1.5f, 0.2f, 0.1f, 1.0f, 0.5f, false},
  };
}

// An opaque tile 37 x 23 whose pixels all differ, tiled over a surface of 301 x 173 (no
// whole number of tiles either way), filtered, drifting for 40 frames: drawn tile by tile
// and drawn as one tile's period copied over the surface, every pixel of the surface is
// the same each frame, over what was on it before. A copy a pixel off, or a period taken
// at another phase, changes most of them.
TEST_P(TileRepeatTest, ATiledBackgroundCopiedFromOnePeriodLeavesTheSamePixels) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  const RepeatCase& c = GetParam();
  constexpr int kTw = 37, kTh = 23, kSw = 301, kSh = 173;
  std::vector<uint32_t> tile(size_t(kTw) * kTh);
  for (int y = 0; y < kTh; ++y)
    for (int x = 0; x < kTw; ++x)
      tile[size_t(y) * kTw + x] = 0xFF000000u | uint32_t((x * 37 + y * 11) & 255) |
                                  uint32_t((x * 5 ^ y * 29) & 255) << 8 | uint32_t((x * y + 3) & 255) << 16;
  datafile::TexturePacker packer;
  const int a = packer.add(kTw, kTh, tile.data());
  const int index = packer.addTo(writer)[size_t(a)];
  ASSERT_EQ("", Load(writer));
  TexturePageEntry* e = TPE_FileEntry(index);
  ASSERT_NE(e, nullptr);
  Surface_ResetAll();
  const int32_t id = Surface_Create(kSw, kSh, -1);
  ASSERT_GE(id, 0);
  D3DTexture* target = Surface_GetDeviceTexture(id);
  ASSERT_NE(target, nullptr);
  size_t differing = 0, worst = 0;
  for (int f = 0; f < 40; ++f) {
    std::vector<uint8_t> pixels[2];
    uint64_t repeated = 0;
    for (bool repeat : {false, true}) {
      g_GRRepeatTiles = repeat;
      ASSERT_TRUE(Surface_PushTarget(0, id));
      GR_State_SetDefaults();
      GR_State_SetInterpolation(true);
      GR_Clear(0xFF203040u, 1.0f, 0, 1);
      Rect(3, 4, 90, 60, 0xFF00FF00u);   // under the background: none of it may show
      GR_Batch_Flush();
      const uint64_t before = g_GRBatchStats.repeatedTiles;
      ASSERT_TRUE(GR_TPE_DrawTiled(e, 0, 0, c.x + c.dx * float(f), c.y + c.dy * float(f), c.scale, c.scale, true,
                                   true, 0xFFFFFF, c.alpha));
      GR_Batch_Flush();
      repeated += g_GRBatchStats.repeatedTiles - before;
      Surface_PopTarget();
      uint8_t* got = GR_D3D_ReadPixels(target, 0, 0, kSw, kSh);
      ASSERT_NE(got, nullptr);
      pixels[repeat].assign(got, got + size_t(kSw) * kSh * 4);
      delete[] got;
    }
    g_GRRepeatTiles = true;
    EXPECT_EQ(repeated, c.repeated ? 1u : 0u) << "frame " << f;
    for (size_t i = 0; i < pixels[0].size(); ++i) {
      const size_t d = size_t(std::abs(int(pixels[0][i]) - int(pixels[1][i])));
      if (d) ++differing;
      worst = std::max(worst, d);
    }
  }
  g_GRRepeatTiles = true;
  EXPECT_EQ(differing, 0u) << "largest difference " << worst;
  GR_State_SetDefaults();
  Surface_ResetAll();
}

INSTANTIATE_TEST_SUITE_P(Cases, TileRepeatTest, testing::ValuesIn(RepeatCases()),
                         [](const testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

}  // namespace

// A page of grey pixels lives on the device as grey (and alpha) alone, a page of white
// pixels (a font's glyphs) as alpha alone; drawn filtered, turned, stretched, tinted and
// blended over a colour, it gives the very pixels its RGBA picture (the same pixels on an
// uncompressed RGBA page) gives.
TEST_F(TextureDataTest, NarrowPagesDrawTheSamePixelsAsTheirRgbaPicture) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  constexpr int kSide = 12;
  // The pages are wider and taller than their one entry: a white page's RGBA twin differs
  // from it in a corner texel no draw of the entry samples, which keeps the twin RGBA.
  constexpr int kPage = kSide + 4;
  struct Case {
    const char* name;
    bool alpha;
    bool white;
    gpu::Format format;
  } cases[] = {{"opaque grey", false, false, gpu::Format::R8},
               {"grey and alpha", true, false, gpu::Format::RG8},
               {"white and alpha", true, true, gpu::Format::A8}};
  auto& pages = writer.chunk<datafile::TxtrChunk>().pages;
  auto& entries = writer.chunk<datafile::TpagChunk>().entries;
  // A page with one entry at its top-left corner.
  auto addPage = [&](std::vector<uint8_t> block) {
    datafile::TexturePageRecord page;
    page.block = std::move(block);
    pages.push_back(std::move(page));
    datafile::TpagEntry e;
    e.w = e.cropWidth = e.frameWidth = kSide;
    e.h = e.cropHeight = e.frameHeight = kSide;
    e.page = uint16_t(pages.size() - 1);
    entries.push_back(e);
    return int(entries.size()) - 1;
  };
  std::vector<std::pair<int, int>> drawn;  // per case: the narrow page's entry, the RGBA page's
  for (const Case& c : cases) {
    std::vector<uint32_t> px(size_t(kPage) * kPage);
    for (int y = 0; y < kPage; ++y)
      for (int x = 0; x < kPage; ++x) {
        const uint32_t v = c.white ? 0xFF : uint32_t(x * 23 + y * 11) & 0xFF;
        const uint32_t a = c.alpha ? uint32_t(x * 20 + y * 3) & 0xFF : 0xFF;
        px[size_t(y) * kPage + x] = a << 24 | v * 0x010101u;
      }
    std::vector<uint8_t> narrow;
    if (c.white) {
      narrow = datafile::RawBlock(kPage, kPage, 0, px.data());
      px.back() = 0xFF0000FFu;
    } else {
      ASSERT_TRUE(datafile::EncodePng(px.data(), kPage, kPage, narrow));
    }
    const int entry = addPage(std::move(narrow));
    drawn.push_back({entry, addPage(datafile::RawBlock(kPage, kPage, 0, px.data()))});
  }
  ASSERT_EQ("", Load(writer));
  GR_State_SetInterpolation(true);
  GR_Draw_SetAlpha(1.0f);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    TexturePageEntry* narrow = TPE_FileEntry(drawn[i].first);
    TexturePageEntry* rgba = TPE_FileEntry(drawn[i].second);
    ASSERT_TRUE(narrow && rgba);
    GR_Clear(0xFF3060A0u, 1.0f, 0, 7);
    // Side by side, 32 pixels apart, in the same place within their halves.
    ASSERT_TRUE(GR_TPE_Draw(narrow, 0, 0, 6, 8, 1.5f, 1.2f, 0.3f, 0xFFC080, 0.8f));
    ASSERT_TRUE(GR_TPE_Draw(rgba, 0, 0, 38, 8, 1.5f, 1.2f, 0.3f, 0xFFC080, 0.8f));
    GR_Batch_Flush();
    for (const auto& [entry, format] : {std::pair{narrow, cases[i].format}, std::pair{rgba, gpu::Format::RGBA8}}) {
      D3DTexture* t = GR_Texture_GetD3D(entry->page);
      ASSERT_TRUE(t && t->tex);
      gpu::TextureDesc d;
      ASSERT_TRUE(GR_D3D_Device->GetTextureDesc(t->tex, &d));
      EXPECT_EQ(int(d.format), int(format));
    }
    int differ = 0, covered = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        differ += Screen(x, y) != Screen(32 + x, y);
        covered += Screen(x, y) != 0xFF3060A0u;
      }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(covered, 100);
  }
}
