// The OPTN and LANG readers and the game-global defaults.
#include <gtest/gtest.h>

#include "datafile/chunk_lang.h"
#include "datafile/chunk_optn.h"
#include "scene/draw_room.h"
#include "gfx/surface.h"
#include "scene/room_fixture.h"
#include "gamedata/language.h"
#include "gamedata/game_options.h"
#include "shell/startup.h"

namespace roomtest {
namespace {

// Checks what loading a game leaves in the engine's globals. Most tests fill a chunk through the
// Game's writer, or add raw bytes, then call LoadRooms, which answers an empty text on success and
// something else on failure, and read the results from g_GameOptions, g_Error, g_Frame,
// g_FrameTiming or Language_Tables. The last two tests load nothing and call
// Game_SetGlobalDefaults and Rooms_Init directly. Those globals outlive a test, so TearDown resets
// the options and frees the language tables before the base fixture's own teardown.
class RoomOptionsTest : public RoomTest {
protected:
  void TearDown() override {
    Options_Reset();
    Language_Free();
    RoomTest::TearDown();
  }
};

TEST_F(RoomOptionsTest, UnknownLayoutVersionKeepsTheDefaults) {
  Game g;
  auto& o = g.writer.chunk<datafile::OptnChunk>();
  // Flags and colour are given values that would show if this layout were read: 0x123456 would
  // replace the default 0xffffff, and the bits left clear would turn the cursor and the toggle key
  // off.
  o.layoutVersion = 3;
  o.flags = 0x8000 | 0x200000;
  o.windowColour = 0x123456;
  g_Error.dialogsEnabled = false;  // as "-noerrors" leaves it
  ASSERT_EQ("", LoadRooms(g));
  EXPECT_TRUE(g_GameOptions.showCursor);
  EXPECT_EQ(0xffffffu, g_GameOptions.windowColour);
  EXPECT_FALSE(g_GameOptions.freezeWhenInactive);
  EXPECT_TRUE(g_GameOptions.fullscreenToggleKey);
  EXPECT_TRUE(g_Error.dialogsEnabled);  // the second pass turns the dialog back on
}

TEST_F(RoomOptionsTest, NewLayoutFlagsDriveTheEngineSwitches) {
  Game g;
  // With major 1 the collision tree can be off. The next test leaves major alone and gets the
  // tree.
  g.writer.gen8().major = 1;
  auto& o = g.writer.chunk<datafile::OptnChunk>();
  // The four bits set here match the four switches expected true below; the three the comment
  // names are those left clear.
  o.flags = 0x4 | 0x8000 | 0x200000 | 0x10000000;  // no cursor, no toggle key, no tree
  o.windowColour = 0x123456;
  o.resolutionCode = 3;
  ASSERT_EQ("", LoadRooms(g));
  const GameOptions& opt = g_GameOptions;
  EXPECT_TRUE(opt.audioSystem);
  EXPECT_FALSE(opt.showCursor);
  EXPECT_FALSE(opt.fullscreenToggleKey);
  EXPECT_TRUE(opt.freezeWhenInactive);
  // The option must also reach the frame state, as errorsAbort must reach g_Error below; filling
  // g_GameOptions alone is not enough.
  EXPECT_TRUE(g_Frame.freezeWhenInactive);
  EXPECT_TRUE(opt.errorsAbort);
  EXPECT_TRUE(g_Error.abortOnAllErrors);
  EXPECT_TRUE(opt.pathMapping);
  EXPECT_FALSE(opt.collisionTree);
  EXPECT_EQ(0x123456u, opt.windowColour);
  EXPECT_EQ(3, opt.resolutionCode);
}

TEST_F(RoomOptionsTest, Version2GamesAlwaysUseTheCollisionTree) {
  Game g;
  g.writer.chunk<datafile::OptnChunk>().flags = 0x10;
  ASSERT_EQ("", LoadRooms(g));
  EXPECT_TRUE(g_GameOptions.collisionTree);
  EXPECT_TRUE(g_GameOptions.boxRounding);
}

TEST_F(RoomOptionsTest, OldLayoutReadsFixedOffsets) {
  Game g;
  g.writer.gen8().major = 1;
  auto& o = g.writer.chunk<datafile::OptnChunk>();
  // In the old layout the cursor and freeze settings are given as fields of their own instead of
  // bits in flags.
  o.newLayout = false;
  o.showCursor = false;
  o.freezeWhenInactive = true;
  o.windowColour = 0xabcdef;
  o.constants = {{"VersionMinor", "4"}};
  ASSERT_EQ("", LoadRooms(g));
  EXPECT_FALSE(g_GameOptions.showCursor);
  EXPECT_TRUE(g_GameOptions.freezeWhenInactive);
  EXPECT_EQ(0xabcdefu, g_GameOptions.windowColour);
  EXPECT_EQ(4, g_GameOptions.versionMinor);
}

TEST_F(RoomOptionsTest, EngineConstantsAreConsumedAndTheRestKeptInOrder) {
  Game g;
  // The two @@ names are taken out, so four constants leave two. VersionMajor is both applied and
  // kept, which is why it stays first in the list.
  g.writer.chunk<datafile::OptnChunk>().constants = {
      {"VersionMajor", "3"}, {"@@DrawColour", "0xff0000"}, {"MyConst", "12"}, {"@@SleepMargin", "4"}};
  ASSERT_EQ("", LoadRooms(g));
  // The value's text is hexadecimal: 0xff0000 is 255 * 65536 = 16711680.
  EXPECT_EQ(16711680u, g_GameOptions.drawColour);
  EXPECT_EQ(4, g_FrameTiming.sleepMargin);
  ASSERT_EQ(2u, g_GameOptions.constants.size());
  EXPECT_EQ("VersionMajor", g_GameOptions.constants[0].name);
  EXPECT_EQ("MyConst", g_GameOptions.constants[1].name);
  EXPECT_EQ("12", g_GameOptions.constants[1].value);
  EXPECT_EQ(3, g_GameOptions.versionMajor);
  // Put back by hand, so that the 4 loaded above does not carry over into later tests.
  g_FrameTiming.sleepMargin = 10;
}

TEST_F(RoomOptionsTest, ConstantCountPastTheChunkFailsTheLoad) {
  Game g;
  // The count fills bytes 60 to 63, the last of the 64, so even the first constant would lie past
  // the chunk's end.
  std::vector<uint8_t> body(64, 0);
  body[0] = body[1] = body[2] = body[3] = 0xff;  // new layout
  body[4] = 2;
  body[60] = 0x40;                               // 64 constants, none there
  g.writer.addRawChunk("OPTN", body);
  EXPECT_NE("", LoadRooms(g));
}

TEST_F(RoomOptionsTest, LanguageTablesAreReadWhole) {
  Game g;
  auto& l = g.writer.chunk<datafile::LangChunk>();
  l.keys = {"hello", "bye"};
  l.languages = {{"English", "GB", {"Hello", "Bye"}}, {"Deutsch", "DE", {"Hallo", "Tschuess"}}};
  ASSERT_EQ("", LoadRooms(g));
  const LanguageTables& t = Language_Tables();
  ASSERT_EQ(2u, t.languages.size());
  EXPECT_EQ((std::vector<std::string>{"hello", "bye"}), t.keys);
  EXPECT_EQ("DE", t.languages[1].region);
  // Entries follow the order of the keys: index 1 is "bye" in each language.
  EXPECT_EQ("Tschuess", t.languages[1].entries[1]);
}

TEST_F(RoomOptionsTest, EmptyOrOversizedLanguageTables) {
  {
    Game g;
    g.writer.chunk<datafile::LangChunk>();  // both counts 0
    ASSERT_EQ("", LoadRooms(g));
    EXPECT_TRUE(Language_Tables().languages.empty());
    EXPECT_TRUE(Language_Tables().keys.empty());
  }
  // The block above has already destroyed the first Game, so the second load starts after both
  // that and this reset.
  Reset();
  Game g;
  std::vector<uint8_t> body(12, 0);
  body[4] = 0xff;  // 255 languages
  body[8] = 0xff;  // of 255 entries: far more than the chunk holds
  g.writer.addRawChunk("LANG", body);
  EXPECT_NE("", LoadRooms(g));
  // A refused chunk must leave no partly filled table behind.
  EXPECT_TRUE(Language_Tables().languages.empty());
}

TEST_F(RoomOptionsTest, GameGlobalDefaults) {
  // Each value set here differs from its default, so the checks fail if the call skips one.
  g_GameGlobals.score = 5;
  g_Surfaces.applicationSurface = 3;
  g_Render.drawAutomatically = false;
  g_Render.pendingResize = true;
  g_Render.pendingWidth = 800;
  Game_SetGlobalDefaults();
  // The application surface starts over: none, drawn automatically, no resize waiting.
  EXPECT_EQ(SURFACE_NONE, g_Surfaces.applicationSurface);
  EXPECT_TRUE(g_Render.drawAutomatically);
  EXPECT_FALSE(g_Render.pendingResize);
  EXPECT_EQ(-1, g_Render.pendingWidth);
  EXPECT_EQ(0, g_GameGlobals.score);
  EXPECT_EQ(-1, g_GameGlobals.lives);
  EXPECT_EQ(100, g_GameGlobals.health);
  EXPECT_TRUE(g_GameGlobals.showScore);
  EXPECT_FALSE(g_GameGlobals.showLives);
  ASSERT_NE(nullptr, g_GameGlobals.captionScore);
  EXPECT_STREQ("Score: '", g_GameGlobals.captionScore->text);
  EXPECT_STREQ("Health: ", g_GameGlobals.captionHealth->text);
  // Comes after the text checks, because freeing also clears the caption pointers they read
  // through.
  Options_FreeCaptions();
  EXPECT_EQ(nullptr, g_GameGlobals.captionLives);
}

// A new room table (each game's ROOM chunk) starts the renderer's port scale and GUI
// settings over: a game change must not inherit the last game's GUI size.
TEST_F(RoomOptionsTest, NewRoomTableResetsPortScaleAndGuiSize) {
  g_Render.portScaleX = 2.0f;
  g_Render.portScaleY = 3.0f;
  g_Render.guiWidth = 320;
  g_Render.guiHeight = 200;
  g_Render.guiMaximise = true;
  Rooms_Init();
  EXPECT_EQ(1.0f, g_Render.portScaleX);
  EXPECT_EQ(1.0f, g_Render.portScaleY);
  EXPECT_EQ(-1, g_Render.guiWidth);
  EXPECT_EQ(-1, g_Render.guiHeight);
  EXPECT_FALSE(g_Render.guiMaximise);
}

}  // namespace
}  // namespace roomtest
