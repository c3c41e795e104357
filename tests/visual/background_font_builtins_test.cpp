// Background and font rows: backgrounds made from a colour that draw in it and save as
// PNG files, the table's errors, and fonts made from sprites with the two font settings.
#include <cstring>

#include "datafile/chunk_bgnd.h"
#include "gfx/image.h"
#include "support/resource_fixture.h"
#include "visual/background.h"
#include "visual/font.h"

namespace {

using restest::Num;
using restest::Str;

class ResourceBackgrounds : public restest::ResourceTest {
protected:
  void SetUp() override {
    ResourceTest::SetUp();
    datafile::BackgroundRecord back;
    back.name = "bg_file";
    datafile::AddBackground(writer, back);
    LoadGame();
  }
};

TEST_F(ResourceBackgrounds, AColourBackgroundDrawsAndSavesItsColour) {
  const double red = 0x0000FF;  // colours are 0xBBGGRR
  const double index = CallReal("background_create_colour", {Num(6), Num(4), Num(red)});
  EXPECT_EQ(index, 1);
  EXPECT_EQ(CallText("background_get_name", {Num(index)}), "__newbackground1");
  EXPECT_EQ(CallReal("background_get_width", {Num(index)}), 6);
  EXPECT_EQ(CallReal("background_get_transparent", {Num(index)}), 0);
  EXPECT_EQ(CallReal("background_get_preload", {Num(index)}), 1);
  EXPECT_EQ(CallReal("background_get_preload", {Num(9)}), -1);

  Call("background_save", {Num(index), Str("red.png")});
  const std::string bytes = testsupport::ReadFile(save.file("red.png"));
  int w = 0, h = 0;
  uint8_t* px = PNG_DecodeOwned(bytes.data(), bytes.size(), &w, &h);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 4);
  uint32_t first = 0;
  std::memcpy(&first, px, 4);
  Image_Free(px);
  EXPECT_EQ(first, 0xFF0000FFu);  // bytes red, green, blue, alpha

  if (Real()) {
    Background_Get(int32_t(index))->DrawSimple(10, 10);
    GR_Batch_Flush();
    EXPECT_EQ(Screen(12, 12), 0xFF0000FFu);
  }
}

// A file that is there but is no image adds no background and replaces none, as a missing
// one does; an image file beside it adds one.
TEST_F(ResourceBackgrounds, AFileThatDoesNotDecodeAddsAndReplacesNothing) {
  const double red = CallReal("background_create_colour", {Num(6), Num(4), Num(0x0000FF)});
  Call("background_save", {Num(red), Str("red.png")});
  testsupport::WriteFile(save.file("junk.png"), "this is text, not an image");
  testsupport::WriteFile(save.file("cut.png"), std::string("\x89PNG\r\n\x1a\n", 8));
  const int32_t before = Background_Count();
  for (const char* name : {"junk.png", "cut.png"}) {
    EXPECT_EQ(CallReal("background_add", {Str(name), Num(0), Num(0)}), -1) << name;
    EXPECT_EQ(CallReal("background_add", {Str(name), Num(1), Num(0), Num(0)}), -1) << name;
    EXPECT_EQ(Background_Count(), before) << name;
    EXPECT_EQ(CallReal("background_replace", {Num(red), Str(name), Num(0), Num(0)}), 0) << name;
  }
  // The background a failed replace was aimed at is left as it was, and still draws.
  EXPECT_EQ(CallReal("background_get_width", {Num(red)}), 6);
  if (Real()) {
    Background_Get(int32_t(red))->DrawSimple(10, 10);
    GR_Batch_Flush();
    EXPECT_EQ(Screen(12, 12), 0xFF0000FFu);
  }
  const double added = CallReal("background_add", {Str("red.png"), Num(0), Num(0)});
  EXPECT_EQ(added, before);
  EXPECT_EQ(CallReal("background_get_width", {Num(added)}), 6);
  EXPECT_EQ(CallReal("background_replace", {Num(added), Str("red.png"), Num(0), Num(0)}), 1);
}

TEST_F(ResourceBackgrounds, TheTableRowsReportMissingBackgrounds) {
  restest::ConsoleCapture console;
  Call("background_save", {Num(0), Str("file.png")});  // the file's background has no image of its own
  EXPECT_NE(console.Text().find("background_save() failed - no bitmap data available\n"), std::string::npos);
  Call("background_save", {Num(9), Str("none.png")});
  EXPECT_EQ(errors.Last(), "Trying to save non-existing background bitmap.");

  EXPECT_EQ(CallReal("background_delete", {Num(0)}), 1);
  EXPECT_EQ(CallReal("background_delete", {Num(0)}), 0);
  EXPECT_EQ(errors.Last(), "Trying to delete non-existing background.");
  EXPECT_EQ(CallReal("background_duplicate", {Num(0)}), -1);
  EXPECT_EQ(errors.Last(), "Trying to duplicate non-existing background.");
  EXPECT_EQ(CallReal("background_replace", {Num(0), Str("x.png"), Num(0), Num(0)}), 0);
  EXPECT_EQ(errors.Last(), "Trying to replace non-existing background.");
  EXPECT_EQ(CallReal("background_add", {Str("no_such.png"), Num(0), Num(0)}), -1);

  // The gradient goes into the one background it adds; the 5-argument screen form adds an
  // empty one.
  const int32_t before = Background_Count();
  const double g = CallReal("background_create_gradient", {Num(4), Num(2), Num(0), Num(0xFFFFFF), Num(0)});
  EXPECT_EQ(Background_Count(), before + 1);
  EXPECT_EQ(CallReal("background_get_width", {Num(g)}), 4);
  const double empty = CallReal("background_create_from_screen", {Num(0), Num(0), Num(4), Num(4), Num(0)});
  EXPECT_EQ(Background_Get(int32_t(empty))->bitmap, nullptr);
}

class ResourceFonts : public restest::ResourceTest {
protected:
  void SetUp() override {
    ResourceTest::SetUp();
    AddSprite("spr_glyphs", 4, 6, {SolidFrame(4, 6, 0xFFFFFFFFu), SolidFrame(4, 6, 0xFFFFFFFFu),
                                   SolidFrame(4, 6, 0xFFFFFFFFu)});
    LoadGame();
  }
};

TEST_F(ResourceFonts, SpriteFontsAndTheFontSettings) {
  EXPECT_EQ(CallReal("font_add_get_enable_aa"), 1);
  Call("font_add_enable_aa", {Num(0)});
  EXPECT_EQ(CallReal("font_add_get_enable_aa"), 0);
  Call("font_add_enable_aa", {Num(1)});
  EXPECT_EQ(CallReal("font_get_dynamic_texture_size"), 1024);
  Call("font_set_dynamic_texture_size", {Num(2048)});
  EXPECT_EQ(g_Visual.fontTexturePageSize, 2048);
  Call("font_set_dynamic_texture_size", {Num(1024)});

  const double font = CallReal("font_add_sprite", {Num(0), Num(65), Num(1), Num(1)});
  ASSERT_GE(font, 0);
  CFontTW* f = Font_Get(int(font));
  EXPECT_NE(f->FindGlyph('A'), nullptr);
  EXPECT_NE(f->FindGlyph('C'), nullptr);
  EXPECT_EQ(f->FindGlyph('D'), nullptr);
  EXPECT_EQ(CallReal("font_get_size", {Num(9)}), 0);
  EXPECT_EQ(CallReal("font_get_first", {Num(9)}), -1);

  EXPECT_EQ(CallReal("font_add_sprite", {Num(5), Num(65), Num(1), Num(1)}), -1);
  EXPECT_EQ(errors.Last(), "Trying to create font from non-existing sprite.");

  // A deleted font's slot: reported, and filled all the same.
  EXPECT_EQ(CallReal("font_delete", {Num(font)}), 1);
  errors.Clear();
  EXPECT_EQ(CallReal("font_replace_sprite", {Num(font), Num(0), Num(97), Num(1), Num(0)}), 1);
  EXPECT_EQ(errors.Last(), "Trying to replace non-existing font.");
  EXPECT_NE(Font_Get(int(font))->FindGlyph('b'), nullptr);
  EXPECT_EQ(CallReal("font_replace_sprite", {Num(font), Num(5), Num(97), Num(1), Num(0)}), 0);
  EXPECT_EQ(errors.Last(), "Trying to replace font from non-existing sprite.");
  EXPECT_NE(Font_Get(int(font)), nullptr);
}

}  // namespace
