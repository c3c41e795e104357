// Room, background and view variables of the current room.
#include <gtest/gtest.h>

#include <string>

#include "../core/error_capture.h"
#include "builtin_var_fixture.h"
#include "core/instance.h"
#include "shell/main_loop.h"
#include "gamedata/game_options.h"
#include "scene/room.h"
#include "scene/layer.h"

namespace vartest {
namespace {

// Builds five rooms and makes room 1 current, so tests can request 2 or 4 as existing rooms and 9
// as a missing one. The room pointer belongs to the room list and is dead after Rooms_Free.
class RoomVarTest : public BuiltinVarTest {
protected:
  void SetUp() override {
    BuiltinVarTest::SetUp();
    Rooms_Init();
    for (int k = 0; k < 5; ++k) Room_Add();
    room = Room_Find(1);
    Room_SetCurrent(room, 1);
    // The request is global and writes to "room" change it, so it is cleared on both sides of a
    // test.
    g_RunState.roomRequest = kRoomNone;
  }
  void TearDown() override {
    g_RunState.roomRequest = kRoomNone;
    Rooms_Free();
    BuiltinVarTest::TearDown();
  }
  CRoom* room = nullptr;
};

// The limit is tested on the rounded value: 0.4 rounds to 0 and is refused, and the speed of 30
// set beforehand stays.
TEST_F(RoomVarTest, RoomSpeedBelowOneIsReportedAndRefused) {
  ErrorCapture errors;
  room->speed = 30;
  EXPECT_FALSE(Set(nullptr, "room_speed", 0.4));
  EXPECT_NE(std::string(Error_LastText()).find("Trying to set the room speed to a value <= 0."), std::string::npos);
  EXPECT_TRUE(g_Error.errorOccurred);
  EXPECT_FALSE(g_Error.aborting);  // the player may go on
  EXPECT_EQ(30.0, Real(nullptr, "room_speed"));
  // 0.6 passes the check (it rounds to 1) and is stored truncated.
  EXPECT_TRUE(Set(nullptr, "room_speed", 0.6));
  EXPECT_EQ(0, room->speed);
  // Storing truncates, so 45.9 becomes 45 where rounding would give 46.
  EXPECT_TRUE(Set(nullptr, "room_speed", 45.9));
  EXPECT_EQ(45.0, Real(nullptr, "room_speed"));
}

TEST_F(RoomVarTest, RoomWriteRequestsTheRoundedRoom) {
  EXPECT_EQ(1.0, Real(nullptr, "room"));
  g_GameGlobals.transitionKind = 5;
  Set(nullptr, "room", 2.5);
  EXPECT_EQ(2, g_RunState.roomRequest);
  EXPECT_EQ(0, g_GameGlobals.transitionKind);
  Set(nullptr, "room", 3.5);
  EXPECT_EQ(4, g_RunState.roomRequest);
  EXPECT_EQ(1.0, Real(nullptr, "room"));  // the switch happens at the frame's end
}

// A number with no room behind it is reported, and the request becomes the stop marker, not 9.
TEST_F(RoomVarTest, MissingRoomStopsTheRun) {
  ErrorCapture errors;
  Set(nullptr, "room", 9);
  EXPECT_EQ(kRoomStopRun, g_RunState.roomRequest);
  EXPECT_NE(std::string(Error_LastText()).find("Unexisting room number: 9"), std::string::npos);
}

// Each row writes a value and reads it back, showing which conversion the setter applies. Integer
// fields round ties to even, so 800.5 gives 800 and 601.5 gives 602; flags become 0 or 1;
// view_xview passes through a float, so 0.1 comes back slightly larger. The two transition rows
// accept a write and still read 0.
TEST_F(RoomVarTest, RoomRowsReadAndWriteTheCurrentRoom) {
  struct Case {
    const char* name;
    int32_t index;
    double written, read;
  } cases[] = {
      {"room_width", ARRAY_INDEX_NONE, 800.5, 800},     {"room_height", ARRAY_INDEX_NONE, 601.5, 602},
      {"room_persistent", ARRAY_INDEX_NONE, 0.6, 1},    {"background_showcolour", ARRAY_INDEX_NONE, 0.5, 0},
      {"view_enabled", ARRAY_INDEX_NONE, 1, 1},         {"view_xview", 9, 20, 20},
      {"view_xview", 3, 0.1, 0.10000000149011612},       {"view_wport", 2, 320.5, 320},
      {"view_angle", 1, 30, 30},                         {"view_object", 0, 7, 7},
      {"view_camera", 7, 3, 3},                          {"view_visible", 5, 1, 1},
      {"background_x", 2, 1.5, 1.5},                     {"background_index", 4, 2.5, 2},
      {"background_htiled", 1, 0.4, 0},                  {"background_alpha", 0, 0.5, 0.5},
      {"transition_steps", ARRAY_INDEX_NONE, 40, 0},     {"transition_kind", ARRAY_INDEX_NONE, 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Set(nullptr, c.name, c.written, c.index)) << c.name;
    EXPECT_EQ(c.read, Real(nullptr, c.name, c.index)) << c.name << "[" << c.index << "] := " << c.written;
  }
  EXPECT_EQ(800, room->width);
  // The later write to subscript 3 must leave this view's value alone.
  EXPECT_EQ(20.0f, room->views[0].viewX);  // subscript 9 wrote view 0
  EXPECT_EQ(320, room->views[2].portW);
  EXPECT_EQ(2, room->backgrounds[4].index);
}

// The colour is held in a signed field but read as unsigned: with the top bit set the field is
// negative, yet the read gives 2147483648.
TEST_F(RoomVarTest, BackgroundColourReadsUnsigned) {
  room->colour = 0xFFFFFF;
  EXPECT_EQ(16777215.0, Real(nullptr, "background_color"));
  room->colour = static_cast<int32_t>(0x80000000u);
  EXPECT_EQ(2147483648.0, Real(nullptr, "background_colour"));
  Set(nullptr, "background_colour", 255);
  EXPECT_EQ(255, room->colour);
  EXPECT_EQ(0.0, Real(nullptr, "background_width", 3));  // no background resource
}

TEST_F(RoomVarTest, CaptionCopiesTextAndClearsForNonStrings) {
  SetText(nullptr, "room_caption", "Level 1");
  EXPECT_EQ("Level 1", Text(nullptr, "room_caption"));
  // A number is not turned into text here: it drops the caption, and the null pointer then reads
  // as an empty string.
  Set(nullptr, "room_caption", 5);
  EXPECT_EQ("", Text(nullptr, "room_caption"));
  EXPECT_EQ(nullptr, room->caption);
}

// The subscript counts along the room's active list from its head. Past the end the read gives -4,
// and so does a read with no subscript, which does not fall back to entry 0 as the view arrays do.
TEST_F(RoomVarTest, InstanceIdWalksTheActiveList) {
  CInstance* a = room->AddInstance(0, 0, -1);
  CInstance* b = room->AddInstance(0, 0, -1);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(2.0, Real(nullptr, "instance_count"));
  EXPECT_EQ(static_cast<double>(room->active->head->id), Real(nullptr, "instance_id", 0));
  EXPECT_EQ(static_cast<double>(room->active->head->next->id), Real(nullptr, "instance_id", 1));
  EXPECT_EQ(-4.0, Real(nullptr, "instance_id", 2));
  EXPECT_EQ(-4.0, Real(nullptr, "instance_id"));
}

// The read and the stored field can differ. An unknown layer id such as 9999 is kept in the
// instance's field, but the on-layer flag is cleared and the variable reads -1, the same answer as
// for an automatic layer.
TEST_F(RoomVarTest, LayerMovesTheInstanceBetweenTheRoomsLayers) {
  CLayer* named = Layer_Create(room, 100, "Actors");
  CLayer* automatic = Layer_CreateAutomatic(room, 200);
  ASSERT_NE(nullptr, named);
  ASSERT_NE(nullptr, automatic);
  CInstance* i = room->AddInstance(0, 0, -1);
  ASSERT_NE(nullptr, i);
  Set(i, "layer", named->id);
  EXPECT_NE(0u, i->instanceFlags & INSTANCE_ON_LAYER);
  EXPECT_EQ(static_cast<double>(named->id), Real(i, "layer"));
  Set(i, "layer", automatic->id);  // a layer made for a depth reads as none
  EXPECT_EQ(-1.0, Real(i, "layer"));
  Set(i, "layer", 9999);
  EXPECT_EQ(0u, i->instanceFlags & INSTANCE_ON_LAYER);
  EXPECT_EQ(9999, i->layer);
  EXPECT_EQ(-1.0, Real(i, "layer"));
}

// A dropped write still returns true, so callers cannot use the result of Set to learn whether a
// value was stored.
TEST_F(RoomVarTest, WithoutACurrentRoomReadsAreZeroAndWritesDropped) {
  Room_SetCurrent(nullptr, -1);
  EXPECT_EQ(0.0, Real(nullptr, "room_width"));
  EXPECT_TRUE(Set(nullptr, "view_xview", 5, 0));
  EXPECT_EQ(0.0, Real(nullptr, "view_xview", 0));
  EXPECT_EQ(0.0, Real(nullptr, "instance_count"));
}

}  // namespace
}  // namespace vartest
