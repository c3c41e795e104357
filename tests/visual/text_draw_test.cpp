// Text drawn from a FONT chunk made of DejaVu, read back from the screen.
#include <gtest/gtest.h>

#include "../gfx/gr_fixture.h"
#include "datafile/chunk_font.h"
#include "datafile/font_raster.h"
#include "core/rvalue.h"
#include "draw/draw_state.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/game_data.h"
#include "visual/font.h"
#include "visual/text.h"

// Rasterises DejaVu Sans into a data file built in memory, loads it through the chunk loaders and
// checks how the font's text comes out. One fixture reads pixels back from the device, the other
// looks at the vertices kept in a draw log, so placement is tested both on screen and as exact
// numbers. Each test loads the font itself and skips when it cannot be rasterised. The loaders,
// fonts and texture pages are global state, so each fixture's TearDown undoes the load for the
// next test.
class CInstance;
void F_FontGetUVs(RValue&, CInstance*, CInstance*, int, RValue*);
void F_FontGetTexture(RValue&, CInstance*, CInstance*, int, RValue*);

namespace {

// Font 0 of a data file holding DejaVu Sans 12 rasterised on its own texture page.
// Answers "" or why not.
std::string LoadDejaVuFont(datafile::RasterFont* raster) {
  // "skip" is a marker and not an error text: callers compare against it before they assert on "",
  // so a machine without the font skips instead of failing.
  if (!datafile::RasterizeFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12, 32, 127, true, raster))
    return "skip";
  datafile::DataFileWriter w;
  // The page goes in before the font because the font record needs the entry number returned here.
  const int entry = datafile::AddRasterPage(w, *raster);
  datafile::AddFont(w, datafile::FontRecordFromRaster(*raster, "fnt_test", "DejaVu Sans", entry));
  ChunkLoader_Clear();
  Textures_RegisterChunkLoaders();
  Fonts_RegisterChunkLoader();
  std::string error;
  if (!GameData_LoadImage(w.build(), "", &error)) return error;
  if (!GameData_SecondPass()) return GameData_LastError();
  // The tests address the font as number 0, so another index is reported here rather than showing
  // up later as wrong pixels.
  return Font_Find("fnt_test") == 0 ? "" : "font 0 is not fnt_test";
}

// TearDown runs after a skipped or failed test as well, so these calls also happen when no font
// was loaded.
void Unload() {
  GR_Text_Free();
  Font_Init();
  TexturePages_Reset();
  GameData_Free();
  ChunkLoader_Clear();
  GR_Texture_FreeAll();  // the table's records too
}

class TextDrawTest : public GrDeviceTest {
protected:
  void TearDown() override {
    Unload();
    GrDeviceTest::TearDown();
  }
};

class TextQuadTest : public GrCaptureTest {
protected:
  void TearDown() override {
    Unload();
    GrCaptureTest::TearDown();
  }
};

TEST_F(TextDrawTest, GlyphPixelsLandInTheirBoxInTheDrawColour) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  datafile::RasterFont raster;
  const std::string why = LoadDejaVuFont(&raster);
  if (why == "skip") GTEST_SKIP() << "fonts-dejavu-core is not installed";
  ASSERT_EQ("", why);
  CFontTW* font = Font_Get(0);
  ASSERT_TRUE(font->HasPageEntry());
  const FontGlyph* h = font->FindGlyph('H');
  ASSERT_NE(nullptr, h);

  GR_Clear(0xFF000000u, 1.0f, 0, 7);
  GR_Text_SetFont(0);
  GR_Draw_SetColour(0x0000FF);  // red
  GR_Draw_SetAlpha(1.0f);
  const int x0 = 10, y0 = 6;
  GR_Text_Draw(x0, y0, "H", -1, -1);
  GR_Batch_Flush();

  // The offset moves the glyph sideways only; its top is the y that was passed. With an offset of
  // 1 and a width of 9, the box would hold x = 11 to 19, as right and bottom are exclusive.
  const int left = x0 + h->offset, right = left + h->w, bottom = y0 + h->h;
  int red = 0, strayOutside = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // The mask drops the top byte, alpha. Red sits in the lowest byte, so partly covered edge
      // pixels blended over black are darker reds and still have nothing in the upper two colour
      // bytes.
      const uint32_t p = ScreenPixel(x, y) & 0xFFFFFFu;
      const bool inBox = x >= left && x < right && y >= y0 && y < bottom;
      if (inBox && p == 0x0000FFu) ++red;
      if (!inBox && p != 0) ++strayOutside;
      if (p != 0) {
        EXPECT_EQ(0u, p & 0xFFFF00u) << "not a shade of red at " << x << "," << y;
      }
    }
  // The two stems and the bar of an H at 16 px: well over a dozen full-coverage texels.
  EXPECT_GT(red, 12);
  // The quad is wider than the glyph by a border, as the next test shows; that border must leave
  // the black background untouched.
  EXPECT_EQ(0, strayOutside);
}

TEST_F(TextQuadTest, GlyphQuadCoversItsCellWithAOneTexelBorder) {
  datafile::RasterFont raster;
  const std::string why = LoadDejaVuFont(&raster);
  if (why == "skip") GTEST_SKIP() << "fonts-dejavu-core is not installed";
  ASSERT_EQ("", why);
  CFontTW* font = Font_Get(0);
  // Scaling x alone tells the axes apart: offsets and widths double in the expectations below
  // while heights stay as they are.
  font->xScale = 2.0f;
  const FontGlyph g = *font->FindGlyph('q');
  // Emptied so that the single draw expected below can only come from this text.
  log()->Clear();
  const uint32_t line[] = {' ', 'q', 0};
  const int space = font->GetCharShift(' ');
  font->DrawText(10, 20, line, 0x00FF00, 0.5f);
  GR_Batch_Flush();
  ASSERT_EQ(1u, log()->draws.size());
  ASSERT_EQ(12u, log()->draws[0].vertexCount);  // the space has a quad too
  // Two triangles make six vertices a glyph, so + 6 steps over the space to the first vertex of
  // 'q'.
  const auto* v = reinterpret_cast<const GRVertexTextured*>(log()->draws[0].vertices.data()) + 6;
  // The border moves the left edge by one pixel even at scale 2, although the width (g.w + 2) is
  // scaled as a whole. A space of 4 and an offset of 1 would give 10 + 8 + 2 - 1 = 19.
  const float left = 10 + space * 2.0f + g.offset * 2.0f - 1, top = 19;
  EXPECT_FLOAT_EQ(left, v[0].x);
  EXPECT_FLOAT_EQ(top, v[0].y);
  EXPECT_FLOAT_EQ(left + (g.w + 2) * 2.0f, v[2].x);
  EXPECT_FLOAT_EQ(top + g.h + 2, v[2].y);
  EXPECT_FLOAT_EQ((g.x - 1) / float(raster.pageWidth), v[0].u);
  EXPECT_FLOAT_EQ((g.y - 1 + g.h + 2) / float(raster.pageHeight), v[2].v);
  // Alpha goes into the top byte truncated: 0.5 * 255 = 127.5 becomes 0x7F.
  EXPECT_EQ(0x7F00FF00u, v[0].colour);
  // Triangles top-left, top-right, bottom-right and bottom-right, bottom-left, top-left.
  EXPECT_FLOAT_EQ(v[2].x, v[3].x);
  EXPECT_FLOAT_EQ(v[0].y, v[5].y);
}

TEST_F(TextQuadTest, UvsAndTextureOfAFont) {
  datafile::RasterFont raster;
  const std::string why = LoadDejaVuFont(&raster);
  if (why == "skip") GTEST_SKIP() << "fonts-dejavu-core is not installed";
  ASSERT_EQ("", why);
  RValue args[2];
  RValue_MakeReal(&args[0], 0);
  RValue_MakeReal(&args[1], 0);
  RValue result;
  F_FontGetUVs(result, nullptr, nullptr, 2, args);
  ASSERT_EQ(4, RValue_ArrayLength(&result));
  EXPECT_EQ(0.0, result.arr->rows[0].items[0].real);
  EXPECT_EQ(1.0, result.arr->rows[0].items[2].real);  // the entry covers its whole page
  // The array is released and the value reset before the next builtin writes its result into the
  // same variable.
  RValue_Free(&result);
  RValue_MakeUndefined(&result);
  F_FontGetTexture(result, nullptr, nullptr, 1, args);
  EXPECT_NE(nullptr, TPE_FromHandle(reinterpret_cast<intptr_t>(result.ptr)));

  // A font file's font has no entry: the whole cache texture.
  Font_Init();
  GR_Text_CreateDefaultFont();
  CFontTW* builtin = GR_Text_PickFont();
  ASSERT_NE(nullptr, builtin);
  EXPECT_FALSE(builtin->HasPageEntry());
}

}  // namespace
