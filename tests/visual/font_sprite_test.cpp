// Sprite fonts: one glyph per frame, the appended space, proportional extents, and the
// table operations that add and replace them.
#include <gtest/gtest.h>

#include "font_test_support.h"

using fonttest::FakeSprite;

namespace {

class SpriteFontTest : public ::testing::Test {
protected:
  void SetUp() override {
    FakeSprite::Install();
    Font_Init();
  }
  void TearDown() override {
    Font_Shutdown();
    FakeSprite::Remove();
  }
};

TEST_F(SpriteFontTest, TenFramesFromAGiveAToJAndASpaceAsWideAsTheWidest) {
  const int index = Font_AddSprite(0, 'A', true, 1);
  CFontTW* f = Font_Get(index);
  ASSERT_EQ(11u, f->glyphs.size());
  EXPECT_EQ(0, f->sprite);
  EXPECT_EQ(32, f->GetFirst());
  EXPECT_EQ(43, f->GetLast());
  EXPECT_EQ(11, f->lineHeight);
  // Frame j spans 1 .. 2 + j: advance separation + width, image one pixel left of the pen.
  const FontGlyph* c = f->FindGlyph('C');
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(2, c->w);  // the frame
  EXPECT_EQ(1 + 3, c->shift);
  EXPECT_EQ(-1, c->offset);
  EXPECT_EQ(1 + 10, f->GetCharShift(' '));
  EXPECT_EQ(nullptr, f->FindGlyph('K'));
}

TEST_F(SpriteFontTest, CharacterStringsKeepTheirOwnSpaceAndStopAtTheFrames) {
  CFontTW* f = Font_Get(Font_AddSpriteExt(0, "AB C\xc3\xa9", false, 2));
  ASSERT_EQ(5u, f->glyphs.size());  // no space appended: the string has one
  const FontGlyph* e = f->FindGlyph(0xE9);
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(4, e->w);
  EXPECT_EQ(2 + 7, e->shift);       // not proportional: the sprite's width
  FakeSprite::frames = 2;
  CFontTW* g = Font_Get(Font_AddSpriteExt(0, "XYZ", false, 0));
  FakeSprite::frames = 10;
  EXPECT_EQ(3u, g->glyphs.size());  // X, Y and the appended space
}

TEST_F(SpriteFontTest, MissingSpriteGivesAnEmptyFont) {
  CFontTW* f = Font_Get(Font_AddSprite(5, 'A', false, 0));
  ASSERT_NE(nullptr, f);
  EXPECT_TRUE(f->glyphs.empty());
  const uint32_t line[] = {'A', 0};
  f->DrawText(0, 0, line, 0, 1.0f);
  EXPECT_TRUE(FakeSprite::draws.empty());
}

TEST_F(SpriteFontTest, ReplaceKeepsTheSlotAndItsName) {
  const int index = Font_AddSprite(0, 'A', false, 0);
  EXPECT_FALSE(Font_ReplaceSprite(index + 1, 0, 'a', false, 0));
  ASSERT_TRUE(Font_ReplaceSpriteExt(index, 0, "xy", false, 0));
  EXPECT_STREQ("__newfont0", Font_Name(index));
  EXPECT_NE(nullptr, Font_Get(index)->FindGlyph('x'));
  EXPECT_EQ(nullptr, Font_Get(index)->FindGlyph('A'));
  EXPECT_TRUE(Font_Delete(index));
  EXPECT_FALSE(Font_Delete(index));
  EXPECT_EQ(1, Font_Count());
  EXPECT_EQ(0, Font_CountLoaded());
}

}  // namespace
