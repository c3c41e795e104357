// The text state and where lines land: alignment, separation, the font picked, and the
// measuring builtins' answers. Drawn through a sprite font whose draws are recorded.
#include <gtest/gtest.h>

#include "draw/draw_state.h"
#include "gfx/texture.h"
#include "font_test_support.h"

using fonttest::FakeSprite;

namespace {

class TextStateTest : public ::testing::Test {
protected:
  void SetUp() override {
    GR_Text_SetHashNewlines(0);
    FakeSprite::Install();
    Font_Init();
    font = Font_AddSprite(0, 'A', false, 0);  // A..J and a space, each 7 wide, 11 high
    GR_Text_SetFont(font);
    GR_Text_SetHAlign(0);
    GR_Text_SetVAlign(0);
  }
  void TearDown() override {
    GR_Text_Free();
    Font_Shutdown();
    GR_Texture_FreeAll();  // the built-in font's page and the table's records
    FakeSprite::Remove();
    GR_Text_SetHashNewlines(-1);
  }

  const std::vector<fonttest::SpriteDraw>& draws() { return FakeSprite::draws; }
  int font = -1;
};

TEST_F(TextStateTest, CentredLineStartsHalfItsWidthLeftRoundedTowardZero) {
  GR_Text_SetHAlign(1);
  GR_Text_Draw(100, 50, "A", -1, -1);  // width 7
  ASSERT_EQ(1u, draws().size());
  EXPECT_FLOAT_EQ(97.0f, draws()[0].x);
  FakeSprite::draws.clear();
  GR_Text_SetHAlign(2);
  GR_Text_Draw(100, 50, "AB", -1, -1);
  ASSERT_EQ(2u, draws().size());
  EXPECT_FLOAT_EQ(86.0f, draws()[0].x);
  EXPECT_FLOAT_EQ(93.0f, draws()[1].x);
}

TEST_F(TextStateTest, MiddleAlignedBlockStartsHalfItsHeightUp) {
  GR_Text_SetVAlign(1);
  GR_Text_Draw(10, 100, "A\nB\nC", 11, -1);
  ASSERT_EQ(3u, draws().size());
  EXPECT_FLOAT_EQ(84.0f, draws()[0].y);  // 100 - 33 / 2
  EXPECT_FLOAT_EQ(95.0f, draws()[1].y);
  EXPECT_FLOAT_EQ(106.0f, draws()[2].y);
  FakeSprite::draws.clear();
  GR_Text_SetVAlign(2);
  GR_Text_Draw(10, 100, "A\n\nC", -1, -1);  // separation: the line height, 11
  ASSERT_EQ(2u, draws().size());            // the empty line keeps its row
  EXPECT_FLOAT_EQ(67.0f, draws()[0].y);
  EXPECT_FLOAT_EQ(89.0f, draws()[1].y);
}

TEST_F(TextStateTest, SpacesAdvanceWithoutDrawingAndPassTheDrawColour) {
  GR_Draw_SetColour(0x123456);
  GR_Text_Draw(0, 0, "A B", -1, -1);
  ASSERT_EQ(2u, draws().size());
  EXPECT_EQ(0, draws()[0].frame);
  EXPECT_EQ(1, draws()[1].frame);
  EXPECT_FLOAT_EQ(14.0f, draws()[1].x);
  EXPECT_EQ(0x123456u, draws()[1].colour);
}

TEST_F(TextStateTest, ColouredDrawBlendsCornerColoursAcrossTheLine) {
  // Red to blue along the top, green to white along the bottom; two glyphs of 7.
  GR_Text_DrawColour(0, 0, "AB", -1, -1, 0x0000FF, 0xFF0000, 0xFFFFFF, 0x00FF00, 1.0f);
  ASSERT_EQ(2u, draws().size());
  const uint32_t midTop = Colour_Merge(0x0000FF, 0xFF0000, 0.5f) & 0xFFFFFF;
  const uint32_t midBottom = Colour_Merge(0x00FF00, 0xFFFFFF, 0.5f) & 0xFFFFFF;
  const uint32_t* a = draws()[0].corners;
  const uint32_t* b = draws()[1].corners;
  EXPECT_EQ(0x0000FFu, a[0]);
  EXPECT_EQ(midTop, a[1]);
  EXPECT_EQ(midBottom, a[2]);
  EXPECT_EQ(0x00FF00u, a[3]);
  EXPECT_EQ(a[1], b[0]);
  EXPECT_EQ(0xFF0000u, b[1]);
  EXPECT_EQ(0xFFFFFFu, b[2]);
  EXPECT_FLOAT_EQ(7.0f, draws()[1].x);
}

TEST_F(TextStateTest, TransformedDrawStepsLinesAlongTheRotatedAxis) {
  GR_Text_DrawTransformed(50, 50, "A\nB", 10, -1, 2.0f, 1.0f, 90.0f);
  ASSERT_EQ(2u, draws().size());
  // At 90 degrees the next line lies to the right (+x) and glyphs advance up (-y).
  EXPECT_NEAR(60.0f, draws()[1].x, 1e-4);
  EXPECT_NEAR(50.0f, draws()[1].y, 1e-4);
  EXPECT_FLOAT_EQ(2.0f, draws()[0].xscale);
  EXPECT_FLOAT_EQ(90.0f, draws()[0].angle);
}

TEST_F(TextStateTest, AlignmentsOutsideTheRangeStoreZero) {
  GR_Text_SetHAlign(2);
  GR_Text_SetHAlign(7);
  EXPECT_EQ(0, GR_Text_GetHAlign());
  GR_Text_SetVAlign(-1);
  EXPECT_EQ(0, GR_Text_GetVAlign());
}

TEST_F(TextStateTest, DeletedFontFallsBackToTheBuiltinFont) {
  EXPECT_EQ(font, GR_Text_GetFont());
  ASSERT_TRUE(Font_Delete(font));
  EXPECT_EQ(font, GR_Text_GetFont());    // still reported until set again
  GR_Text_Draw(0, 0, "A", -1, -1);
  EXPECT_TRUE(draws().empty());          // drawn with the built-in font instead
  GR_Text_SetFont(font);
  EXPECT_EQ(-1, GR_Text_GetFont());
}

TEST_F(TextStateTest, Measurements) {
  EXPECT_EQ(21, GR_Text_Width("ABC", -1, -1));
  Font_Get(font)->xScale = 1.5f;
  EXPECT_EQ(30, GR_Text_Width("ABC", -1, -1));  // 10, 20, 30 after each glyph
  Font_Get(font)->xScale = 1.0f;
  EXPECT_EQ(21, GR_Text_Width("A\nABC\nAB", -1, -1));
  EXPECT_EQ(0, GR_Text_Width("", -1, -1));
  EXPECT_EQ(0, GR_Text_Height("", -1, -1));
  EXPECT_EQ(11, GR_Text_Height("AB", -1, -1));
  EXPECT_EQ(11 + 2 * 20, GR_Text_Height("A\nB\nC", 20, -1));
  EXPECT_EQ(33, GR_Text_Height("A\nB\nC", -1, -1));
  EXPECT_EQ(0, GR_Text_Height("ABC", -1, 3));   // the first character does not fit
  EXPECT_EQ(22, GR_Text_Height("AB CD", -1, 20));
}

}  // namespace
