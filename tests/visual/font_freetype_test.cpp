// Fonts from font files: loading through FreeType, the glyph cache page and its reuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "../gfx/gr_fixture.h"
#include "files/loadsave.h"
#include "gfx/gr_device.h"
#include "gfx/gr_targets.h"
#include "gfx/texture.h"
#include "platform/os.h"
#include "support/test_support.h"
#include "visual/font.h"
#include "visual/font_texture.h"
#include "visual/text.h"

namespace {

const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The face copied into a fresh save area, where font_add looks first.
class FontFileTest : public GrCaptureTest {
protected:
  void SetUp() override {
    GrCaptureTest::SetUp();
    std::vector<uint8_t> face;
    if (!os::ReadWholeFile(kFace, face, true, uint64_t(64) << 20)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    testsupport::WriteFile(dir.file("face.ttf"), std::string(face.begin(), face.end()));
    LoadSave_SetSaveDirectory(dir.path() + "/");
    Font_Init();
  }
  void TearDown() override {
    Font_Shutdown();
    GR_Text_Free();
    GR_Texture_FreeAll();  // the table's records too
    GrCaptureTest::TearDown();
  }
  testsupport::TempDir dir;
};

TEST_F(FontFileTest, AddClampsTheRangeAndMeasuresLazily) {
  const int index = Font_Add("face.ttf", 12, false, false, -5, 300);
  EXPECT_STREQ("__newfont0", Font_Name(index));
  CFontTW* f = Font_Get(index);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(0, f->GetFirst());
  EXPECT_EQ(255, f->GetLast());
  ASSERT_GT(f->glyphs.size(), 100u);
  EXPECT_GT(f->lineHeight, 12);
  ASSERT_TRUE(FontTex_Exists(f->texture));

  FontGlyph* a = f->FindGlyph('a');
  ASSERT_NE(nullptr, a);
  EXPECT_NE(-1, a->x);  // rendered into the cache by the lookup
  // A monospaced face: every advance is the same, and text widths add up.
  const uint32_t line[] = {'a', 'W', 'i', 0};
  EXPECT_EQ(3 * a->shift, f->TextWidth(line));
  // The rendered cell holds coverage somewhere, and nothing outside the cells was touched.
  const uint32_t* px = FontTex_Pixels(f->texture);
  const int pw = FontTex_Width(f->texture);
  int covered = 0;
  for (int y = a->y; y < a->y + f->cache->CellHeight(); ++y)
    for (int x = a->x; x < a->x + f->cache->CellWidth(); ++x) covered += (px[y * pw + x] >> 24) > 128;
  EXPECT_GT(covered, 4);
  EXPECT_EQ(0x00FFFFFFu, px[0]);
}

TEST_F(FontFileTest, FullCacheReusesCellsAndFlushesBeforeReusingOneOfThisFrame) {
  // A small range wants few cells; the page is sized for them.
  const int index = Font_Add("face.ttf", 10, false, false, 'A', 'D');
  CFontTW* f = Font_Get(index);
  ASSERT_NE(nullptr, f->cache);
  const int n = f->cache->CellCount();
  ASSERT_GE(n, 2);
  ASSERT_LE(n, 5);
  GR_Batch_Flush();
  log()->Clear();
  // Two more distinct characters than cells, in one frame.
  std::vector<uint32_t> line;
  for (int i = 0; i < n + 2; ++i) line.push_back('A' + i);
  line.push_back(0);
  f->DrawText(0, 0, line.data(), 0xFFFFFF, 1.0f);
  GR_Batch_Flush();
  // Character n takes the first one's cell, used this frame: the n quads so far are drawn
  // first; character n + 1 takes the second's: the one quad between is drawn.
  ASSERT_EQ(3u, log()->draws.size());
  EXPECT_EQ(6u * n, log()->draws[0].vertexCount);
  EXPECT_EQ(6u, log()->draws[1].vertexCount);
  EXPECT_EQ(6u, log()->draws[2].vertexCount);
  FontGlyph* a = f->FindGlyph('A');
  EXPECT_NE(-1, a->x);  // rendered again on its next use
}

TEST_F(FontFileTest, CachePageFollowsTheTextureTheDeviceMade) {
  // The game sets the page size; the device rounds it up to a power of two and caps it at
  // its maximum (2048 here). Cells and their stride must follow the texture really made.
  struct Case { int request; float size; int pageSide; };
  const Case cases[] = {
      {600, 12, 512},     // halved to 300 for a small font, made 512 wide
      {4096, 120, 2048},  // kept whole for a large font, capped by the device
  };
  const int savedRequest = g_Visual.fontTexturePageSize, savedLevel = g_GRDevice.featureLevel;
  g_GRDevice.featureLevel = 0x9100;
  GR_D3D_SetMaxTextureSize();
  ASSERT_EQ(2048, GR_D3D_GetMaxTextureSize());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    g_Visual.fontTexturePageSize = c.request;
    CFontTW* f = Font_Get(Font_Add("face.ttf", c.size, false, false, 0, 255));
    ASSERT_TRUE(f && f->cache && FontTex_Exists(f->texture));
    const int pw = FontTex_Width(f->texture), ph = FontTex_Height(f->texture);
    EXPECT_EQ(c.pageSide, pw);
    EXPECT_EQ(pw, f->cache->PageWidth());
    EXPECT_EQ(ph, f->cache->PageHeight());
    FontGlyph* a = f->FindGlyph('a');
    ASSERT_NE(nullptr, a);
    ASSERT_GE(a->x, 0);
    ASSERT_LE(a->x + f->cache->CellWidth(), pw);
    ASSERT_LE(a->y + f->cache->CellHeight(), ph);
    // The glyph's coverage is where its cell says, read with the texture's own stride.
    const uint32_t* px = FontTex_Pixels(f->texture);
    int covered = 0;
    for (int y = a->y; y < a->y + f->cache->CellHeight(); ++y)
      for (int x = a->x; x < a->x + f->cache->CellWidth(); ++x) covered += (px[size_t(y) * pw + x] >> 24) > 128;
    EXPECT_GT(covered, 4);
  }
  g_Visual.fontTexturePageSize = savedRequest;
  g_GRDevice.featureLevel = savedLevel;
  GR_D3D_SetMaxTextureSize();
}

TEST_F(FontFileTest, MissingFileGivesAFontThatDrawsAndMeasuresNothing) {
  const int index = Font_Add("nothing-here.ttf", 12, false, false, 32, 127);
  CFontTW* f = Font_Get(index);
  ASSERT_NE(nullptr, f);
  EXPECT_TRUE(f->glyphs.empty());
  EXPECT_EQ(-1, f->texture);
  GR_Text_SetFont(index);
  EXPECT_EQ(0, GR_Text_Width("abc", -1, -1));
  log()->Clear();
  GR_Text_Draw(0, 0, "abc", -1, -1);
  GR_Batch_Flush();
  EXPECT_TRUE(log()->draws.empty());
  GR_Text_ResetState();
}

}  // namespace
