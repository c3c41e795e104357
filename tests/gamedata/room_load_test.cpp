// The ROOM reader and the room table: records into rooms, damaged records refused, the
// room order and the rooms made at run time.
#include <gtest/gtest.h>

#include <cstring>

#include "scene/room_fixture.h"
#include "gamedata/code.h"
#include "gamedata/code_table.h"

namespace roomtest {
namespace {

// Rooms pass through three stages in these tests: a RoomRecord written to the data file, a stored
// room in the room table that holds only definitions, and a live room whose instances and tiles
// are made from those definitions. LoadRooms covers the first step and returns an empty string on
// success. CopyFrom, or starting the game, covers the second. Several tests skip the file and fill
// the table with Rooms_Init and Room_Add.
TEST_F(RoomTest, RecordFieldsBecomeTheStoredRoom) {
  Game g;
  const int obj = g.Object("o_thing", {});
  datafile::RoomRecord r;
  r.name = "rm_main";
  r.caption = "Main";
  r.width = 800;
  r.height = 600;
  r.speed = 45;
  r.persistent = true;
  r.colour = 0x123456;
  r.showColour = false;
  r.creationCode = g.Code("rm_main_create");
  r.viewsEnabled = true;
  r.keepDisplay = true;
  r.physics = true;
  r.gravityX = -2.5f;
  r.gravityY = 9.8f;
  r.backgrounds.push_back({.visible = true, .index = 3, .x = 5, .y = 7, .tileH = false, .hspeed = 2});
  r.views.push_back({.visible = true, .viewX = 10, .viewW = 320, .viewH = 240, .follow = obj});
  r.instances.push_back({.x = 16, .y = 32, .object = obj, .id = 100005, .xscale = 2.0f, .colour = 0x80FF0000u});
  // An entry without an object is still kept as a definition, so the stored room counts two; it is
  // dropped only when instances are made.
  r.instances.push_back({.object = -1, .id = 100006});
  r.tiles.push_back({.x = 1, .y = 2, .depth = 1000, .id = 10000001});
  datafile::AddRoom(g.writer, r);
  ASSERT_EQ("", LoadRooms(g));

  CRoom* room = Room_Find(0);
  ASSERT_NE(nullptr, room);
  EXPECT_STREQ("rm_main", Room_Name(0));
  EXPECT_STREQ("Main", room->caption);
  EXPECT_EQ(800, room->width);
  EXPECT_EQ(600, room->height);
  EXPECT_EQ(45, room->speed);
  EXPECT_TRUE(room->persistent);
  EXPECT_EQ(0x123456, room->colour);
  EXPECT_FALSE(room->showColour);
  // The record holds a code index; loading must have resolved it to the code entry itself.
  EXPECT_NE(nullptr, room->creationCode);
  EXPECT_TRUE(room->viewsEnabled);
  EXPECT_FALSE(room->clearViewBackground);
  EXPECT_FALSE(room->clearDisplay);  // bit 2 keeps the display
  EXPECT_TRUE(room->physicsEnabled);
  EXPECT_EQ(-2, room->gravityX);     // truncated toward zero
  EXPECT_EQ(9, room->gravityY);
  EXPECT_TRUE(room->backgrounds[0].visible);
  EXPECT_EQ(3, room->backgrounds[0].index);
  EXPECT_FLOAT_EQ(5.0f, room->backgrounds[0].x);
  EXPECT_FALSE(room->backgrounds[0].tileH);
  EXPECT_FLOAT_EQ(2.0f, room->backgrounds[0].hspeed);
  EXPECT_EQ(0xFFFFFF, room->backgrounds[0].blend);
  EXPECT_EQ(-1, room->backgrounds[1].index);  // entries past the list keep the reset values
  EXPECT_TRUE(room->views[0].visible);
  EXPECT_FLOAT_EQ(320.0f, room->views[0].viewW);
  EXPECT_EQ(obj, room->views[0].followObject);
  // The record lists one view, so view 1 shows the reset border of 32.
  EXPECT_EQ(32, room->views[1].hborder);
  ASSERT_NE(nullptr, room->InstanceDefinitions());
  ASSERT_EQ(2u, room->InstanceDefinitions()->size());
  EXPECT_EQ(100005, (*room->InstanceDefinitions())[0].id);
  ASSERT_EQ(1u, room->TileDefinitions()->size());
  EXPECT_TRUE(room->tiles.empty());  // a stored room has definitions, not live tiles
  // Loading fills the table but starts no room.
  EXPECT_EQ(nullptr, Room_Current());
}

TEST_F(RoomTest, CopyWithInstancesMakesOnlyEntriesWithAnObject) {
  Game g;
  const int obj = g.Object("o_thing", {});
  datafile::RoomRecord r = RoomWith("rm", {{obj, 100005}, {-1, 100006}});
  // The top byte is the alpha and the low 24 bits are the blend colour: 0x80FF0000 gives alpha
  // 128/255, about 0.5, and blend 0xFF0000. The tile's 0x40102030 splits the same way into 64/255
  // and 0x102030.
  r.instances[0].colour = 0x80FF0000u;
  r.instances[0].xscale = 2.0f;
  r.tiles.push_back({.x = 1, .y = 2, .depth = 1000, .id = 10000001, .colour = 0x40102030u});
  datafile::AddRoom(g.writer, r);
  ASSERT_EQ("", LoadRooms(g));

  CRoom live;
  // The last argument asks for live instances; without them the room would carry definitions only.
  live.CopyFrom(Room_Find(0), false, true);
  EXPECT_EQ((std::vector<int32_t>{100005}), live.createdIds);
  ASSERT_EQ(1, live.active->count);
  CInstance* i = live.active->head;
  // The instance made for the copy can also be found by id through the global lookup, although
  // this room is a local variable and not the current room.
  EXPECT_EQ(i, Instance_Find(100005));
  EXPECT_EQ(0xFF0000u, i->imageBlend);
  EXPECT_FLOAT_EQ(128.0f / 255.0f, i->imageAlpha);
  EXPECT_FLOAT_EQ(2.0f, i->imageXScale);
  EXPECT_EQ(0, i->instanceFlags & INSTANCE_CREATED);  // the copy runs no events
  ASSERT_EQ(1u, live.tiles.size());
  EXPECT_FLOAT_EQ(1000.0f, live.tiles[0].depth);
  EXPECT_EQ(0x102030, live.tiles[0].blend);
  EXPECT_FLOAT_EQ(64.0f / 255.0f, live.tiles[0].alpha);
  live.Reset();
}

TEST_F(RoomTest, RecordWithoutATileListLoadsAndMakesNoTiles) {
  Game g;
  const int obj = g.Object("o_thing", {});
  datafile::RoomRecord r = RoomWith("rm", {{obj, 100001}});
  r.tileListPresent = false;
  datafile::AddRoom(g.writer, r);
  ASSERT_EQ("", LoadRooms(g));
  ASSERT_NE(nullptr, Room_Find(0));
  // A record with no tile list is remembered as such, apart from a list that is present and empty.
  EXPECT_FALSE(Room_Find(0)->definitions->listsTiles);
  CRoom live;
  live.CopyFrom(Room_Find(0), false, true);
  EXPECT_TRUE(live.tiles.empty());
  EXPECT_EQ(1, live.active->count);
  live.Reset();  // before the fixture frees the instances it still lists
}

// format and major go into the GEN8 header and roomVersion into the room record; together they
// choose the layout the record is written and read in.
struct FormatCase {
  const char* name;
  uint8_t format;
  uint32_t major;
  uint16_t roomVersion;
};
class RoomFormatTest : public RoomTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(RoomFormatTest, RecordLoadsInEveryLayout) {
  Game g;
  g.writer.gen8().version = GetParam().format;
  g.writer.gen8().major = GetParam().major;
  const int obj = g.Object("o_thing", {});
  datafile::RoomRecord r = RoomWith("rm_x", {{obj, 100001}});
  r.roomVersion = GetParam().roomVersion;
  // Not zero, so that a record without the physics block, which loads as 0, can be told from one
  // that has it.
  r.gravityY = 4.0f;
  r.width = 321;
  datafile::AddRoom(g.writer, r);
  // Old headers overlay their later words with the room order: a second room keeps the
  // words the reader needs in place.
  datafile::AddRoom(g.writer, RoomWith("rm_y", {}));
  ASSERT_EQ("", LoadRooms(g));
  CRoom* room = Room_Find(0);
  ASSERT_NE(nullptr, room);
  EXPECT_EQ(321, room->width);
  // The instance list must be found in each layout, so a wrong field offset shows here even when
  // the width is right.
  EXPECT_EQ(1u, room->InstanceDefinitions()->size());
  // The physics block exists only from format 6.
  EXPECT_EQ(GetParam().format >= 6 ? 4 : 0, room->gravityY);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RoomFormatTest,
                         ::testing::Values(FormatCase{"format5", 5, 1, 1}, FormatCase{"format15_legacy", 15, 1, 1},
                                           FormatCase{"version2_room1", 15, 2, 1},
                                           FormatCase{"version2_room2_layers", 15, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The file offset of room 0's record in a built file.
uint32_t RoomRecordOffset(const std::vector<uint8_t>& file) {
  // The same walk as in the object tests: 8 bytes of file header, then a tag, a size and a body
  // for each chunk.
  for (size_t at = 8; at + 8 <= file.size();) {
    uint32_t size;
    std::memcpy(&size, file.data() + at + 4, 4);
    if (std::memcmp(file.data() + at, "ROOM", 4) == 0) {
      uint32_t record;
      // Twelve bytes past the chunk's start: 8 for tag and size, 4 for the room count. The word
      // there is room 0's offset from the start of the file.
      std::memcpy(&record, file.data() + at + 12, 4);
      return record;
    }
    at += 8 + size;
  }
  // No record can start at 0, where the file header stands, so 0 means that there is no ROOM
  // chunk.
  return 0;
}

// One word is overwritten for each case. With inList set, at is ignored and the word is found
// through the record instead.
struct DamageCase {
  const char* name;
  uint32_t at;     // offset inside the record of the word to spoil
  uint32_t value;
  bool inList;     // spoil the count of the instance list instead
};
class RoomDamageTest : public RoomTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(RoomDamageTest, DamagedRecordFailsTheLoadWithoutReadingOutside) {
  Game g;
  const int obj = g.Object("o_thing", {});
  datafile::AddRoom(g.writer, RoomWith("rm", {{obj, 100001}}));
  std::vector<uint8_t> file = g.writer.build();
  const uint32_t record = RoomRecordOffset(file);
  ASSERT_NE(0u, record);
  uint32_t target = record + GetParam().at;
  // The word at +48 holds the file offset of the instance list, and the list begins with its
  // count, so target becomes the position of that count.
  if (GetParam().inList) std::memcpy(&target, file.data() + record + 48, 4);
  std::memcpy(file.data() + target, &GetParam().value, 4);

  g_CodeRun.nativeCode = true;
  g_CodeRun.gameCodeTable = g.Table();
  Objects_RegisterChunkLoader();
  Rooms_RegisterChunkLoaders();
  std::string error;
  // Only the content of a record is spoiled, so the image itself loads and the failure must come
  // from the second pass, leaving slot 0 without a room.
  ASSERT_TRUE(GameData_LoadImage(file, "", &error)) << error;
  EXPECT_FALSE(GameData_SecondPass());
  EXPECT_EQ(nullptr, Room_Find(0));
}

// The offset 3 lies inside the file but in its header, ahead of the ROOM chunk, so a check against
// the file size alone would accept it. The values near 0xffffffff would wrap if a length were
// added in 32 bits before comparing.
INSTANTIATE_TEST_SUITE_P(Records, RoomDamageTest,
                         ::testing::Values(DamageCase{"instance_list_count", 0, 0x7fffffffu, true},
                                           DamageCase{"instance_list_offset", 48, 0xfffffff0u, false},
                                           DamageCase{"background_list_offset", 40, 3u, false},
                                           DamageCase{"name_reference", 0, 0xfffffff0u, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomTest, RecordOffsetOutsideTheChunkFailsTheLoad) {
  Game g;
  // A hand-made chunk body: a count of 1 in the first four bytes, then the offset of that one
  // record, far past the end of the file.
  std::vector<uint8_t> body(8, 0);
  body[0] = 1;
  const uint32_t far = 0x7ffffff0u;
  std::memcpy(body.data() + 4, &far, 4);
  g.writer.addRawChunk("ROOM", body);
  EXPECT_NE("", LoadRooms(g));
  EXPECT_EQ(0, Room_CountFilled());
}

// The stored rooms are made from the data file and the live ones from them: freeing the
// game data frees them all, current room included.
TEST_F(RoomTest, TheRoomsGoWithTheGameData) {
  Game g;
  const int obj = g.Object("o_thing", {});
  datafile::AddRoom(g.writer, RoomWith("rm_a", {{obj, 100001}}));
  datafile::AddRoom(g.writer, RoomWith("rm_b", {}));
  ASSERT_EQ("", LoadRooms(g));
  // Starting the game makes the live room and its instance. The asserts that follow confirm they
  // exist, as the checks after GameData_Free would otherwise pass on nothing.
  GameStartInner();
  ASSERT_NE(nullptr, Room_Current());
  ASSERT_NE(nullptr, Instance_Find(100001));
  ASSERT_EQ(2, Room_CountFilled());
  GameData_Free();
  EXPECT_EQ(0, Room_Count());
  EXPECT_EQ(nullptr, Room_Find(0));
  EXPECT_EQ(nullptr, Room_Current());
  // Live rooms are kept in a table apart from the stored ones, so both have to be empty.
  EXPECT_EQ(nullptr, Room_RunTime(0));
  EXPECT_EQ(0, Room_RunTimeCount());
  EXPECT_EQ(nullptr, Instance_Find(100001));
}

// ---- the room table ------------------------------------------------------------------------------
TEST_F(RoomTest, OrderWalksNextAndPrevious) {
  Rooms_Init();
  // Four rooms, 0 to 3, of which 0 is left out of the order below: a room can exist without being
  // in the order.
  for (int k = 0; k < 4; ++k) Room_Add();
  Room_SetOrder({3, 1, 2});
  EXPECT_EQ(3, Room_First());
  EXPECT_EQ(2, Room_Last());
  EXPECT_EQ(2, Room_Next(1));
  EXPECT_EQ(3, Room_Previous(1));
  EXPECT_EQ(-1, Room_Next(2));      // the last has no next
  EXPECT_EQ(-1, Room_Previous(3));  // the first has no previous
  EXPECT_EQ(-1, Room_Next(0));      // not in the order
  // Setting the order replaces the earlier one. Room 1 is now both first and last, so the 2 that
  // followed it before must be gone.
  Room_SetOrder({1});
  EXPECT_EQ(-1, Room_Next(1));
  Room_SetOrder({});
  EXPECT_EQ(-1, Room_First());
  EXPECT_EQ(-1, Room_Last());
}

TEST_F(RoomTest, LookupsOutsideTheTableAndOfEmptySlots) {
  Game g;
  datafile::AddRoom(g.writer, RoomWith("rm_a", {}));
  // The empty slot takes index 1, which makes the table three long with two rooms in it.
  datafile::AddEmptyRoomSlot(g.writer);
  datafile::AddRoom(g.writer, RoomWith("rm_c", {}));
  ASSERT_EQ("", LoadRooms(g));
  EXPECT_EQ(3, Room_Count());
  EXPECT_EQ(2, Room_CountFilled());
  // Below the table, the empty slot, the first index past the end, and one far beyond it.
  for (int32_t index : {-1, 1, 3, 1000}) {
    EXPECT_EQ(nullptr, Room_Find(index)) << index;
    EXPECT_FALSE(Room_Exists(index)) << index;
    EXPECT_STREQ("<undefined>", Room_Name(index)) << index;
  }
  EXPECT_EQ(2, Room_FindByName("rm_c"));
  // Names are matched with case.
  EXPECT_EQ(-1, Room_FindByName("rm_C"));
  EXPECT_EQ(-1, Room_FindByName(nullptr));
  // The order names only the filled slots, so a walk through the rooms does not meet the empty
  // one.
  EXPECT_EQ((std::vector<int32_t>{0, 2}), Room_Order());
}

TEST_F(RoomTest, AddedRoomsAreNamedByTheirIndex) {
  Rooms_Init();
  // Ten rooms take 0 to 9, so the next two get names with two digits.
  for (int k = 0; k < 10; ++k) Room_Add();
  EXPECT_EQ(10, Room_Add());
  EXPECT_EQ(11, Room_Add());
  EXPECT_STREQ("__newroom10", Room_Name(10));
  EXPECT_STREQ("__newroom11", Room_Name(11));
  EXPECT_EQ(11, Room_FindByName("__newroom11"));
  EXPECT_EQ(30, Room_Find(11)->speed);
  // A room made at run time has a definition list that is empty, not null, so it can be used
  // without a check.
  EXPECT_EQ(0u, Room_Find(11)->InstanceDefinitions()->size());
}

TEST_F(RoomTest, DuplicateAndAssignCopyWithoutSharingEdits) {
  Game g;
  const int obj = g.Object("o_thing", {});
  datafile::AddRoom(g.writer, RoomWith("rm_src", {{obj, 100001}}));
  datafile::AddRoom(g.writer, RoomWith("rm_dst", {}));
  ASSERT_EQ("", LoadRooms(g));
  // Slot 7 has no room, so nothing is added; the next duplicate still gets index 2.
  EXPECT_EQ(-1, Room_Duplicate(7));
  const int32_t dup = Room_Duplicate(0);
  ASSERT_EQ(2, dup);
  // The copy is named for its own slot and does not take rm_src, which would make lookups by name
  // ambiguous.
  EXPECT_STREQ("__newroom2", Room_Name(dup));
  EXPECT_EQ(1u, Room_Find(dup)->InstanceDefinitions()->size());

  // The target comes first and the source second, and the call fails when either is not a room.
  EXPECT_FALSE(Room_Assign(1, 9));
  EXPECT_FALSE(Room_Assign(9, 0));
  ASSERT_TRUE(Room_Assign(1, dup));
  // Assigning replaces the content but leaves the target its name.
  EXPECT_STREQ("rm_dst", Room_Name(1));
  // The stored copy makes no live instances: they are made when the room starts.
  EXPECT_EQ(0, Room_Find(1)->active->count);
  EXPECT_EQ(nullptr, Instance_Find(100001));

  // Definitions edited in one room never show in another.
  Room_Find(dup)->AddInstanceDefinition(1, 1, obj);
  // Room 0 is the room dup was copied from and room 1 was copied from dup. Both still have one
  // definition, so neither way of copying shares the list.
  EXPECT_EQ(2u, Room_Find(dup)->InstanceDefinitions()->size());
  EXPECT_EQ(1u, Room_Find(0)->InstanceDefinitions()->size());
  EXPECT_EQ(1u, Room_Find(1)->InstanceDefinitions()->size());
}

}  // namespace
}  // namespace roomtest
