// Drawing backgrounds: the legacy draw_background family draws the background's page
// entry, version-2 games draw frame 0 of a sprite of that index (or report a missing one),
// and the uvs of a background that owns its texture cover all of it.
#include <gtest/gtest.h>

#include <cstring>

#include "datafile/chunk_bgnd.h"
#include "datafile/chunk_room.h"
#include "draw/draw_state.h"
#include "gfx/gpu_state.h"
#include "gfx/texture_fixture.h"
#include "layer_fixture.h"
#include "scene/room.h"
#include "draw/graphic_functions.h"
#include "visual/background.h"

namespace {

using layertest::Num;
using layertest::Row;

constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFF0000FFu;

class BackgroundDrawTest : public TextureDataTest {
protected:
  void SetUp() override {
    TextureDataTest::SetUp();
    Background_RegisterChunkLoader();
    GR_State_SetInterpolation(false);
    GR_Draw_ResetColour();
    GR_Draw_SetAlpha(1.0f);
    GR_Clear(kBlack, 1.0f, 0, 7);
  }
  void TearDown() override {
    Background_Shutdown();
    TextureDataTest::TearDown();
  }
  // A 4 x 4 red background on a texture page.
  void AddRedBackground() {
    static const std::vector<uint32_t> red(16, kRed);
    datafile::TexturePacker packer;
    const int image = packer.add(4, 4, red.data());
    const std::vector<int> entries = packer.addTo(writer);
    datafile::BackgroundRecord b;
    b.name = "bg_red";
    b.tpagEntry = entries[size_t(image)];
    datafile::AddBackground(writer, b);
  }
};

TEST_F(BackgroundDrawTest, LegacyGamesDrawTheBackgroundItself) {
  writer.gen8().major = 1;
  AddRedBackground();
  ASSERT_EQ("", Load(writer));
  Background_InitTextures();
  ASSERT_NE(nullptr, Background_Get(0));
  EXPECT_EQ(4, Background_Get(0)->GetWidth());
  RValue result;
  RValue args[3] = {Num(0), Num(10), Num(10)};
  F_DrawBackground(result, nullptr, nullptr, 3, args);
  RValue stretched[5] = {Num(0), Num(30), Num(10), Num(0), Num(8)};  // width 0: nothing
  F_DrawBackgroundStretched(result, nullptr, nullptr, 5, stretched);
  GR_Batch_Flush();
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  EXPECT_EQ(kRed, Screen(10, 10));
  EXPECT_EQ(kRed, Screen(13, 13));
  EXPECT_EQ(kBlack, Screen(14, 14));
  EXPECT_EQ(kBlack, Screen(9, 10));
  EXPECT_EQ(kBlack, Screen(31, 12));
}

// A stretched room background fills the room: the 4 x 4 background in a 640 x 480 room
// scales by 160 and 120; without stretch, or for a missing background, the scales stay 1.
TEST_F(BackgroundDrawTest, StretchedRoomBackgroundScalesToTheRoom) {
  writer.gen8().major = 1;
  AddRedBackground();
  datafile::RoomRecord r;
  r.name = "rm";
  datafile::RoomBackgroundRecord stretched;
  stretched.index = 0;
  stretched.stretch = true;
  datafile::RoomBackgroundRecord plain;
  plain.index = 0;
  datafile::RoomBackgroundRecord missing;
  missing.index = 7;
  missing.stretch = true;
  r.backgrounds = {stretched, plain, missing};
  datafile::AddRoom(writer, r);
  Rooms_RegisterChunkLoaders();
  ASSERT_EQ("", Load(writer));
  const CRoom* room = Room_Find(0);
  ASSERT_NE(nullptr, room);
  EXPECT_EQ(160.0f, room->backgrounds[0].xscale);
  EXPECT_EQ(120.0f, room->backgrounds[0].yscale);
  EXPECT_EQ(1.0f, room->backgrounds[1].xscale);
  EXPECT_EQ(1.0f, room->backgrounds[2].yscale);
  Rooms_Free();
}

TEST_F(BackgroundDrawTest, VersionTwoGamesReportAMissingSprite) {
  AddRedBackground();  // a background 0 exists, but version 2 draws sprite 0
  ASSERT_EQ("", Load(writer));
  Error_ResetState();
  RValue result;
  RValue args[3] = {Num(0), Num(0), Num(0)};
  F_DrawBackground(result, nullptr, nullptr, 3, args);
  EXPECT_NE(nullptr, std::strstr(Error_LastText(), "Trying to draw non-existing background."));
}

TEST_F(BackgroundDrawTest, AColourBackgroundsUvsCoverItsOwnTexture) {
  ASSERT_EQ("", Load(writer));
  const int32_t index = Background_AddEmpty();
  Background_Get(index)->CreateColour(8, 8, 0x0000FF, false);
  RValue result;
  RValue args[2] = {Num(index), Num(0)};
  F_BackgroundGetUVs(result, nullptr, nullptr, 2, args);
  EXPECT_EQ((std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}), Row(result));
  RValue_Free(&result);
  RValue missing[1] = {Num(99)};
  Error_ResetState();
  F_BackgroundGetTexture(result, nullptr, nullptr, 1, missing);
  EXPECT_NE(nullptr, std::strstr(Error_LastText(), "Trying to get texture from non-existing background."));
}

}  // namespace
