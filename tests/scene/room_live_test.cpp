// The live room's work: instances in and out of its lists, purging, activation, legacy
// tiles and the edits of stored rooms.
#include <gtest/gtest.h>

#include <memory>

#include "room_fixture.h"

namespace roomtest {
namespace {

// Calls the room methods straight on a CRoom that the fixture owns, so most tests need no loaded
// game; the stored-room test loads one through the event fixture instead. Tests fill the room's
// instance, tile or background lists, call one operation and read the lists back. Changes to
// activation and destruction are checked after ApplyActivation and PurgeDestroyed have run. Tiles
// are addressed by their index in the list, which shifts on sorting and deletion, so tests that
// follow a tile across such a step hold its id.
class RoomLiveTest : public RoomTest {
protected:
  void SetUp() override {
    RoomTest::SetUp();
    Rooms_Init();
  }
  // The room goes before the fixture frees every instance left in the id table.
  void TearDown() override {
    owned_.reset();
    RoomTest::TearDown();
  }
  // Built together with the fixture object, so the CRoom constructor runs before SetUp and
  // Rooms_Init. It must stay declared above the reference below, which binds to it in member order
  // and dangles once TearDown resets the pointer.
  std::unique_ptr<CRoom> owned_ = std::make_unique<CRoom>();
  CRoom& room = *owned_;
};

RoomTile TileAt(float x, float y, float depth, int32_t w = 16, int32_t h = 16, float xscale = 1.0f) {
  RoomTile t;
  t.x = x;
  t.y = y;
  t.depth = depth;
  t.width = w;
  t.height = h;
  t.xscale = xscale;
  return t;
}

// The header's last id is 100500, so the added definition gets 100501 and the next request 100502.
// 10.9 must become 10; rounding would give 11.
TEST_F(RoomLiveTest, StoredRoomInstanceAddTruncatesAndTakesTheNextId) {
  Game g;
  g.writer.gen8().lastInstanceId = 100500;
  const int obj = g.Object("o_x", {});
  datafile::AddRoom(g.writer, RoomWith("rm", {}));
  ASSERT_EQ("", LoadRooms(g));
  CRoom* stored = Room_Find(0);
  EXPECT_EQ(100501, stored->AddInstanceDefinition(10.9f, 20.2f, obj));
  const RoomInstanceDef& d = stored->InstanceDefinitions()->back();
  EXPECT_EQ(10, d.x);
  EXPECT_EQ(20, d.y);
  EXPECT_EQ(0, d.creationCode);
  EXPECT_EQ(0xFFFFFFFFu, d.colour);
  EXPECT_EQ(100502, Room_NewInstanceId());
}

TEST_F(RoomLiveTest, PurgeDeletesOnlyDestroyedInstances) {
  CInstance* a = room.AddInstance(0, 0, 0);
  CInstance* b = room.AddInstance(0, 0, 0);
  // Copied now because the purge deletes the instance, after which its id can no longer be read
  // through the pointer.
  const int32_t idA = a->id;
  a->instanceFlags |= INSTANCE_DESTROYED;
  room.PurgeDestroyed();
  EXPECT_EQ(nullptr, Instance_Find(idA));
  EXPECT_EQ(b, Instance_Find(b->id));
  EXPECT_EQ(1, room.active->count);
  EXPECT_EQ(0, g_RoomIds.destroyedSincePurge);
}

// The active list runs from the smallest depth at its head to the greatest at its tail: -5, 5, 10.
TEST_F(RoomLiveTest, ReactivationPutsTheInstanceBackByDepth) {
  CInstance* deep = room.AddInstanceAtDepth(0, 0, 10, 0);
  CInstance* mid = room.AddInstanceAtDepth(0, 0, 5, 0);
  CInstance* shallow = room.AddInstanceAtDepth(0, 0, -5, 0);
  EXPECT_EQ(shallow, room.active->head);
  mid->SetDeactivated(true);
  room.ApplyActivation();
  EXPECT_EQ(2, room.active->count);
  EXPECT_TRUE(room.deactivated->Contains(mid));
  // The depth changes while the instance is off the active list. Reinsertion has to use the new
  // value: 20 lies beyond 10, so it lands behind the deep instance.
  mid->depth = 20;
  mid->SetDeactivated(false);
  room.ApplyActivation();
  EXPECT_EQ(mid, room.active->tail);  // by its depth now, not at its old place
  EXPECT_EQ(deep, mid->previous);
  EXPECT_EQ(0, room.deactivated->count);
}

TEST_F(RoomLiveTest, TilesSortDeepestFirstAndStably) {
  const int32_t first = room.tiles.empty() ? 0 : -1;
  ASSERT_EQ(0, first);
  room.AddTile(TileAt(0, 0, 10));
  room.AddTile(TileAt(0, 0, 20));
  room.AddTile(TileAt(0, 0, 10));
  // Ids are noted before the sort because it moves tiles to other indices. Depths 10, 20, 10
  // become second, first, third: the two tens keep their order.
  const int32_t ids[3] = {room.tiles[0].id, room.tiles[1].id, room.tiles[2].id};
  EXPECT_EQ(ids[0] + 1, ids[1]);
  room.SortTiles();
  EXPECT_EQ(ids[1], room.tiles[0].id);
  EXPECT_EQ(ids[0], room.tiles[1].id);
  EXPECT_EQ(ids[2], room.tiles[2].id);
  // FindTile takes an id and returns an index, or -1 for an unknown id.
  EXPECT_EQ(1, room.FindTile(ids[0]));
  EXPECT_EQ(-1, room.FindTile(12345));
}

TEST_F(RoomLiveTest, TileBoxesIncludeTheLeftEdgeAndExcludeTheRight) {
  room.AddTile(TileAt(100, 100, 0, 16, 16, 2.0f));  // spans x 100 .. 132
  room.AddTile(TileAt(100, 100, 0, 16, 16, -1.0f)); // spans x 84 .. 100
  struct Case {
    float x, y;
    int32_t found;
  };
  // The found value is a tile index. At x = 100 the two tiles meet: the mirrored one excludes its
  // right edge, so tile 0 wins. The last case fails on y, since 100 + 16 = 116 is already outside.
  for (Case c : {Case{100, 100, 0}, Case{131.9f, 115, 0}, Case{132, 100, -1}, Case{99, 100, 1}, Case{84, 100, 1},
                 Case{83.9f, 100, -1}, Case{110, 116, -1}})
    EXPECT_EQ(c.found, room.FindTileAt(0, c.x, c.y)) << c.x << "," << c.y;
  EXPECT_EQ(-1, room.FindTileAt(1, 100, 100));  // another depth
  room.DeleteTilesAt(0, 132, 100);               // on the right edge: nothing goes
  EXPECT_EQ(2u, room.tiles.size());
  room.DeleteTilesAt(0, 120, 100);
  ASSERT_EQ(1u, room.tiles.size());
  EXPECT_FLOAT_EQ(-1.0f, room.tiles[0].xscale);
}

// From (11,11) the third tile's centre is 1 away on each axis and the others' 5, so index 2 wins.
// The point (15,15) is outside the third tile's 10 .. 14, and the tie between the first two goes
// to the lower index.
TEST_F(RoomLiveTest, FindAtPicksTheNearestCentreAndTheFirstOfEquals) {
  room.AddTile(TileAt(0, 0, 0, 32, 32));   // centre 16,16
  room.AddTile(TileAt(8, 8, 0, 16, 16));   // centre 16,16: equal, later
  room.AddTile(TileAt(10, 10, 0, 4, 4));   // centre 12,12
  EXPECT_EQ(2, room.FindTileAt(0, 11, 11));
  EXPECT_EQ(0, room.FindTileAt(0, 15, 15));
}

TEST_F(RoomLiveTest, LayerOperationsTouchOnlyTheirDepth) {
  room.AddTile(TileAt(0, 0, 5));
  room.AddTile(TileAt(0, 0, 7));
  room.AddTile(TileAt(1, 1, 5));
  room.ShiftTileLayer(5, 3, 4);
  EXPECT_FLOAT_EQ(3, room.tiles[0].x);
  EXPECT_FLOAT_EQ(5, room.tiles[2].y);
  EXPECT_FLOAT_EQ(0, room.tiles[1].x);
  room.SetTileLayerVisible(7, false);
  EXPECT_FALSE(room.tiles[1].visible);
  EXPECT_TRUE(room.tiles[0].visible);
  // Changing the depth leaves the tiles at their indices, so index 1 is still the tile at depth 7
  // when its id is read.
  room.ChangeTileLayerDepth(5, 9);
  EXPECT_FLOAT_EQ(9, room.tiles[2].depth);
  const int32_t keptId = room.tiles[1].id;
  room.DeleteTileLayer(9);
  ASSERT_EQ(1u, room.tiles.size());
  EXPECT_EQ(keptId, room.tiles[0].id);
  room.DeleteTile(5);   // outside: nothing
  room.DeleteTile(-1);
  EXPECT_EQ(1u, room.tiles.size());
  room.DeleteTile(0);
  EXPECT_TRUE(room.tiles.empty());
}

TEST_F(RoomLiveTest, BackgroundsScrollBySpeed) {
  room.backgrounds[2].hspeed = 1.5f;
  room.backgrounds[2].vspeed = -2.0f;
  room.ScrollBackgrounds();
  room.ScrollBackgrounds();
  EXPECT_FLOAT_EQ(3.0f, room.backgrounds[2].x);
  EXPECT_FLOAT_EQ(-4.0f, room.backgrounds[2].y);
  EXPECT_FLOAT_EQ(0.0f, room.backgrounds[0].x);
}

// Fields are first set to values that differ from the defaults, so the checks show that Reset
// wrote them; the view's surface is the exception that it must leave alone.
TEST_F(RoomLiveTest, ResetDestroysInstancesAndRestoresDefaults) {
  CInstance* i = room.AddInstance(0, 0, 0);
  const int32_t id = i->id;
  room.width = 1;
  room.views[3].surface = 7;
  room.AddTile(TileAt(0, 0, 0));
  room.Reset();
  EXPECT_EQ(nullptr, Instance_Find(id));
  EXPECT_EQ(0, room.active->count);
  EXPECT_EQ(640, room.width);
  EXPECT_EQ(0xC0C0C0, room.colour);
  EXPECT_EQ(7, room.views[3].surface);  // the surface survives a reset
  EXPECT_EQ(32, room.views[3].hborder);
  EXPECT_TRUE(room.tiles.empty());
  EXPECT_EQ(-1, room.lastTileIndex);
}

}  // namespace
}  // namespace roomtest
