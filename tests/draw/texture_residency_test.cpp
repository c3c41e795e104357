// Texture residency: sprites, backgrounds and texture groups uploaded and released on
// game code's request, and what a texture group lists.
#include "datafile/chunk_txtr.h"
#include "gfx/gr_targets.h"
#include "gfx/texture_group.h"
#include "gfx/image.h"
#include "visual/skeleton_sprite.h"
#include "visual/sprite.h"
#include "support/resource_fixture.h"

namespace {

using restest::Num;
using restest::Str;

// A one-row array of reals (and, at `intAt`, a 32-bit integer entry).
RValue Array(std::vector<double> values, int intAt = -1) {
  // The entries are written one at a time by flat index, so they form one row. An `intAt` of -1
  // matches no index and leaves every entry a real.
  RValue a;
  RValue_MakeArray(&a);
  for (size_t i = 0; i < values.size(); ++i) {
    RValue v;
    // With `{0, 0, 7}` and `intAt` 1, the entries become real 0, int32 0 and real 7, which gives a
    // test one entry of the wrong type between two of the right type.
    if (int(i) == intAt) RValue_MakeInt32(&v, int32_t(values[i]));
    else RValue_MakeReal(&v, values[i]);
    RValue_SetIndexed(&a, &v, int32_t(i));
  }
  return a;
}

// True only when the id resolves to an entry, the entry has a device texture object and that
// texture carries the unpacked flag. An id with no entry gives false, so a test expecting false
// should first establish that the texture exists or was uploaded.
bool Uploaded(int textureId) {
  const GRTexture* t = GR_Texture_Get(textureId);
  return t && t->texture && (t->texture->flags & D3DTEX_UNPACKED);
}

// Each test starts from a loaded game holding one 4x4 sprite and a texture group "Menus", with a
// PNG on disk that can be added as a sprite at run time. The group and sprite have to be
// registered before LoadGame(), which therefore comes last in SetUp.
class ResourceTextures : public restest::ResourceTest {
protected:
  void SetUp() override {
    ResourceTest::SetUp();
    AddSprite("spr_page", 4, 4, {SolidFrame(4, 4, 0xFF0000FFu)});
    datafile::TextureGroupRecord group;
    group.name = "Menus";
    group.pages = {0};
    // GroupListsAndTheDebugLevel reads this list back and expects two entries with 3 at index 1,
    // so changing it means changing that test.
    group.sprites = {0, 3};
    writer.chunk<datafile::TginChunk>().groups.push_back(group);
    // The image is 8x2, so the two frames that Added() asks for are 4x2 each.
    std::vector<uint32_t> px(8 * 2, 0xFF00FF00u);
    std::vector<uint8_t> png;
    ASSERT_TRUE(PNG_Encode(px.data(), 8, 2, png));
    testsupport::WriteFile(save.file("two.png"), std::string(png.begin(), png.end()));
    LoadGame();
  }
  // A run-time sprite of two frames with textures of its own.
  int32_t Added() {
    // The second argument is the frame count. Two frames give the sprite textures[0] and
    // textures[1], and the tests check both to see that a call reaches every frame.
    return int32_t(CallReal("sprite_add", {Str("two.png"), Num(2), Num(0), Num(0), Num(0), Num(0)}));
  }
};

TEST_F(ResourceTextures, AMissingGroupOnlyLogs) {
  restest::ConsoleCapture console;
  // The group calls answer -1 here and also when the group exists, so the return value cannot tell
  // the two cases apart; only the console text does.
  EXPECT_EQ(CallReal("texture_flush", {Str("IntroAnimations")}), -1);
  EXPECT_EQ(CallReal("texture_prefetch", {Str("IntroAnimations")}), -1);
  EXPECT_EQ(CallReal("texture_is_ready", {Str("IntroAnimations")}), 0);
  const std::string text = console.Text();
  EXPECT_NE(text.find("texture_flush(): Texture group IntroAnimations not found\n"), std::string::npos);
  EXPECT_NE(text.find("texture_prefetch(): Texture group IntroAnimations not found\n"), std::string::npos);
  // A missing group must stay a console message: no error is raised and nothing aborts.
  EXPECT_EQ(errors.Last(), "");
  EXPECT_EQ(restest::ErrorLog::aborts, 0);
}

TEST_F(ResourceTextures, AGroupIsReadyAfterAPrefetchAndNotAfterAFlush) {
  if (!Real()) GTEST_SKIP() << "uploads need the OpenGL device";
  EXPECT_EQ(CallReal("texture_prefetch", {Str("Menus")}), -1);
  EXPECT_EQ(CallReal("texture_is_ready", {Str("Menus")}), 1);
  EXPECT_EQ(CallReal("texture_flush", {Str("Menus")}), -1);
  EXPECT_EQ(CallReal("texture_is_ready", {Str("Menus")}), 0);
  // A texture id alone.
  const int page = TextureGroup_Find("Menus")->textures.at(0);
  // The same builtins take a number as a texture id in place of a group name. The group's flush
  // above has just left this page not ready, so a result of 1 comes from this prefetch.
  EXPECT_EQ(CallReal("texture_prefetch", {Num(page)}), -1);
  EXPECT_EQ(CallReal("texture_is_ready", {Num(page)}), 1);
  EXPECT_EQ(CallReal("texture_is_ready", {Num(999)}), 0);
}

TEST_F(ResourceTextures, AVectorSpriteEndsAMultiFlush) {
  if (!Real()) GTEST_SKIP() << "uploads need the OpenGL device";
  const int32_t a = Added(), vector = Added(), c = Added();
  // Only the kind is changed. The sprite is still built from the PNG, so it is the kind check that
  // ends the flush below.
  Sprite_Get(vector)->kind = SPRITE_VECTOR;
  RValue all = Array({double(a), double(c)});
  EXPECT_EQ(CallReal("sprite_prefetch_multi", {all}), 0);
  // Both sprites must be uploaded first, otherwise the checks after the flush would say nothing
  // about what it released.
  for (int32_t s : {a, c}) ASSERT_TRUE(Uploaded(Sprite_Get(s)->textures[1]));

  restest::ConsoleCapture console;
  // Entries are handled in order: `a` is released, `vector` ends the call with -1, and `c` is
  // never reached, so its texture stays uploaded. Work done before the stop is not undone.
  EXPECT_EQ(CallReal("sprite_flush_multi", {Array({double(a), double(vector), double(c)})}), -1);
  EXPECT_FALSE(Uploaded(Sprite_Get(a)->textures[0]));
  EXPECT_FALSE(Uploaded(Sprite_Get(a)->textures[1]));
  EXPECT_TRUE(Uploaded(Sprite_Get(c)->textures[0]));
  EXPECT_NE(console.Text().find("sprite_flush_multi: not supported for vector sprites (sprite id " +
                                std::to_string(vector) + ")\n"),
            std::string::npos);
}

// A skeleton sprite read from files: a prefetch uploads its atlas's pages and a flush
// releases them, but the call answers -1 and a multi call stops at it. A page whose image
// is missing has no texture and is reported.
TEST_F(ResourceTextures, ASkeletonSpritesPagesAreActedOnButTheCallAnswersMinusOneAndStops) {
  if (!Real()) GTEST_SKIP() << "uploads need the OpenGL device";
  testsupport::WriteFile(save.file("rig.json"), R"({"bones": [{"name": "root"}],
    "slots": [{"name": "a", "bone": "root", "attachment": "a"}, {"name": "b", "bone": "root", "attachment": "b"},
              {"name": "c", "bone": "root", "attachment": "c"}],
    "skins": {"default": {"a": {"a": {"width": 4, "height": 4}}, "b": {"b": {"width": 4, "height": 4}},
                          "c": {"c": {"width": 4, "height": 4}}}}})");
  // The atlas names three pages, and gone.png in the middle is never written. Page 1 therefore has
  // no texture while pages 0 and 2 do, which shows that a missing page does not keep the later one
  // from loading.
  testsupport::WriteFile(save.file("rig.atlas"), "a.png\nsize: 2,2\na\n  xy: 0, 0\n  size: 2, 2\n\n"
                                                 "gone.png\nsize: 2,2\nc\n  xy: 0, 0\n  size: 2, 2\n\n"
                                                 "b.png\nsize: 2,2\nb\n  xy: 0, 0\n  size: 2, 2\n");
  std::vector<uint32_t> px(4, 0xFF00FF00u);
  std::vector<uint8_t> png;
  ASSERT_TRUE(PNG_Encode(px.data(), 2, 2, png));
  for (const char* name : {"a.png", "b.png"}) testsupport::WriteFile(save.file(name), std::string(png.begin(), png.end()));
  const int32_t sprite = int32_t(CallReal("sprite_add", {Str("rig.json"), Num(1), Num(0), Num(0), Num(0), Num(0)}));
  const CSprite* s = Sprite_Get(sprite);
  ASSERT_TRUE(s && s->kind == SPRITE_SKELETON && s->skeleton);
  ASSERT_EQ(3, s->skeleton->GetPageCount());
  ASSERT_EQ(-1, s->skeleton->GetPageTexture(1));
  const int pages[2] = {s->skeleton->GetPageTexture(0), s->skeleton->GetPageTexture(2)};
  // Loading the skeleton creates the page textures without uploading them, so the uploads seen
  // after the prefetch are its own doing.
  for (int page : pages) EXPECT_FALSE(Uploaded(page)) << page;

  restest::ConsoleCapture console;
  EXPECT_EQ(CallReal("sprite_prefetch", {Num(sprite)}), -1);
  for (int page : pages) EXPECT_TRUE(Uploaded(page)) << page;
  EXPECT_EQ(CallReal("sprite_flush", {Num(sprite)}), -1);
  for (int page : pages) EXPECT_FALSE(Uploaded(page)) << page;
  // The bitmap sprite after it is left alone.
  const int32_t bitmap = Added();
  // The skeleton comes first on purpose: its own pages are uploaded, then the call stops with -1
  // before it reaches the bitmap sprite.
  EXPECT_EQ(CallReal("sprite_prefetch_multi", {Array({double(sprite), double(bitmap)})}), -1);
  for (int page : pages) EXPECT_TRUE(Uploaded(page)) << page;
  EXPECT_FALSE(Uploaded(Sprite_Get(bitmap)->textures[0]));
  const std::string id = std::to_string(sprite);
  const std::string text = console.Text();
  for (const std::string& line : {"sprite_prefetch: spine sprite atlas texture not valid (sprite id " + id + ")\n",
                                  "sprite_flush: spine sprite atlas texture not valid (sprite id " + id + ")\n",
                                  "sprite_prefetch_multi: spine sprite atlas texture not valid (sprite id " + id + ")\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

TEST_F(ResourceTextures, MultiFormsCheckTheirArray) {
  restest::ConsoleCapture console;
  EXPECT_EQ(CallReal("sprite_prefetch_multi", {Num(0)}), -1);
  // Writing at row 1, column 0 gives the array a second row, and the multi calls refuse anything
  // but a single row.
  RValue twoRows = Array({0});
  RValue one = Num(0);
  RValue_SetIndexed(&twoRows, &one, ArrayIndex(1, 0));
  EXPECT_EQ(CallReal("background_flush_multi", {twoRows}), -1);
  // An integer entry is reported and skipped; a missing sprite is reported and passed.
  EXPECT_EQ(CallReal("sprite_prefetch_multi", {Array({0, 0, 7}, 1)}), 0);
  // The single form also answers 0 for a missing sprite and leaves the report to the console.
  EXPECT_EQ(CallReal("sprite_flush", {Num(7)}), 0);
  const std::string text = console.Text();
  for (const char* line : {"sprite_prefetch_multi: parameter should be array of sprite indices\n",
                           "background_flush_multi: array parameter invalid\n",
                           "sprite_prefetch_multi: array entry 1 has wrong type\n",
                           "sprite_prefetch_multi: Sprite id 7 not found\n", "sprite_flush: Sprite id 7 not found\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(ResourceTextures, GroupListsAndTheDebugLevel) {
  RValue sprites = Call("texturegroup_get_sprites", {Str("Menus")});
  ASSERT_EQ(RValue_ArrayLength(&sprites), 2);
  EXPECT_EQ(RValue_Index(&sprites, 1)->real, 3);
  RValue_Free(&sprites);
  // An unknown group gives an empty array, so game code can loop over the result without checking
  // it first.
  RValue none = Call("texturegroup_get_fonts", {Str("NoSuchGroup")});
  EXPECT_EQ(none.Kind(), VALUE_ARRAY);
  EXPECT_EQ(RValue_ArrayLength(&none), 0);
  RValue_Free(&none);
  EXPECT_EQ(CallReal("texture_debug_messages", {Num(2)}), -1);
  EXPECT_EQ(g_GRTextures.debugMessages, 2);
  // The level is a global that outlives the test, so it is put back to 0 for those that follow.
  g_GRTextures.debugMessages = 0;
}

}  // namespace
