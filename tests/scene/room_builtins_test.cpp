// The room rows: they edit the stored rooms, copy whole rooms and add instance and tile
// definitions.
#include "datafile/chunk_bgnd.h"
#include "support/resource_fixture.h"
#include "scene/camera.h"

namespace {

using restest::Num;
using restest::Str;

// Loads one background and one room, both at index 0, then edits the room through the builtins.
// Most checks read the stored CRoom directly, so they show what was really written and not just
// what a getter answers.
class ResourceRooms : public restest::ResourceTest {
protected:
  void SetUp() override {
    ResourceTest::SetUp();
    datafile::BackgroundRecord back;
    back.name = "bg_sky";
    datafile::AddBackground(writer, back);
    datafile::RoomRecord room;
    room.name = "rm_main";
    room.caption = "Main";
    // Eight views make 0 to 7 the valid slots; the tests use 8 as the first one outside.
    room.views.resize(8);
    room.views[0].visible = true;
    datafile::AddRoom(writer, room);
    LoadGame();
  }
};

TEST_F(ResourceRooms, EditsChangeTheStoredRoom) {
  EXPECT_EQ(CallText("room_get_name", {Num(0)}), "rm_main");
  EXPECT_EQ(CallText("room_name", {Num(3)}), "<undefined>");
  Call("room_set_width", {Num(0), Num(800)});
  Call("room_set_caption", {Num(0), Str("Renamed")});
  Call("room_set_code", {Num(0), Str("x = 1;")});
  Call("room_set_persistent", {Num(0), Num(1)});
  Call("room_set_background_colour", {Num(0), Num(0x00ff00), Num(0)});
  // After the room and slot 2 come the visible flag and two flags left at 0, then the position (5,
  // 6), horizontal tiling off and vertical on, speeds 1.5 and 0, and alpha 0.25.
  Call("room_set_background", {Num(0), Num(2), Num(1), Num(0), Num(0), Num(5), Num(6), Num(0), Num(1), Num(1.5),
                               Num(0), Num(0.25)});
  Call("room_set_background", {Num(0), Num(8), Num(1), Num(1), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0),
                               Num(0)});  // slot 8: none
  const CRoom* r = Room_Find(0);
  EXPECT_EQ(r->width, 800);
  EXPECT_STREQ(r->caption, "Renamed");
  EXPECT_STREQ(r->creationCodeText, "x = 1;");
  EXPECT_TRUE(r->persistent);
  EXPECT_EQ(r->colour, 0x00ff00);
  EXPECT_FALSE(r->showColour);
  EXPECT_TRUE(r->backgrounds[2].visible);
  EXPECT_EQ(r->backgrounds[2].x, 5.0f);
  EXPECT_FALSE(r->backgrounds[2].tileH);
  EXPECT_EQ(r->backgrounds[2].hspeed, 1.5f);
  EXPECT_EQ(r->backgrounds[2].alpha, 0.25f);
  // No argument carries a scale, so it must still be 1 after the edit.
  EXPECT_EQ(r->backgrounds[2].xscale, 1.0f);

  Call("room_set_viewport", {Num(0), Num(1), Num(1), Num(10), Num(20), Num(300), Num(200)});
  RValue port = Call("room_get_viewport", {Num(0), Num(1)});
  // A view outside the range still answers an array of five entries, all zero, so callers can
  // index it like a real one.
  RValue none = Call("room_get_viewport", {Num(0), Num(8)});
  for (int i = 0; i < 5; ++i) {
    // In order: visible, x, y, width, height, as they were passed to room_set_viewport.
    const double want[5] = {1, 10, 20, 300, 200};
    EXPECT_EQ(RValue_Index(&port, i)->real, want[i]);
    EXPECT_EQ(RValue_Index(&none, i)->real, 0.0);
  }
  // The returned arrays belong to the test, which has to release them itself.
  RValue_Free(&port);
  RValue_Free(&none);
  EXPECT_EQ(CallReal("room_get_camera", {Num(0), Num(8)}), -1);
  Call("room_set_camera", {Num(0), Num(3), Num(12)});
  EXPECT_EQ(CallReal("room_get_camera", {Num(0), Num(3)}), 12);
}

TEST_F(ResourceRooms, DefinitionsTakeNewIdsAndTilesCarryTheirAlpha) {
  const double a = CallReal("room_instance_add", {Num(0), Num(10.7), Num(20), Num(0)});
  const double b = CallReal("room_instance_add", {Num(0), Num(0), Num(0), Num(0)});
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(CallReal("room_instance_add", {Num(5), Num(0), Num(0), Num(0)}), -1);
  Call("room_instance_clear", {Num(0)});
  // Both additions are still counted after room_instance_clear, unlike the tiles, which
  // room_tile_clear empties below.
  ASSERT_EQ(Room_Find(0)->InstanceDefinitions()->size(), 2u);
  // The fraction of 10.7 is dropped, not rounded up to 11.
  EXPECT_EQ(Room_Find(0)->InstanceDefinitions()->front().x, 10);

  // Alpha is clamped to 0..1, scaled to 255 and put in the top byte over white. So 2 gives 0xff,
  // -1 gives 0x00, and 0.5 gives 127.5, cut to 0x7f.
  struct Case {
    double alpha;
    uint32_t blend;
  } cases[] = {{2, 0xffffffffu}, {-1, 0x00ffffffu}, {0.5, 0x7fffffffu}};
  for (const Case& c : cases) {
    // The source is a 16 by 16 piece at (0, 0) of background 0, placed at (32, 48) with depth 100
    // and scales 2 and 1. New tiles go to the end of the list, so back() is the one just added.
    const double id = CallReal("room_tile_add_ext", {Num(0), Num(0), Num(0), Num(0), Num(16), Num(16), Num(32), Num(48),
                                                     Num(100), Num(2), Num(1), Num(c.alpha)});
    ASSERT_GT(id, 0);
    EXPECT_EQ(Room_Find(0)->TileDefinitions()->back().colour, c.blend);
    EXPECT_EQ(Room_Find(0)->TileDefinitions()->back().id, int32_t(id));
  }
  EXPECT_EQ(Room_Find(0)->TileDefinitions()->back().xscale, 2.0f);

  // The background is checked first, and a missing room answers -1 without a word.
  EXPECT_EQ(CallReal("room_tile_add", {Num(9), Num(7), Num(0), Num(0), Num(1), Num(1), Num(0), Num(0), Num(0)}), -1);
  // Room 9 and background 7 are both missing here, and the message names the background. With a
  // valid background the next call fails silently on the room.
  EXPECT_EQ(errors.Last(), "Background does not exist.");
  errors.Clear();
  EXPECT_EQ(CallReal("room_tile_add", {Num(9), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0), Num(0), Num(0)}), -1);
  EXPECT_EQ(errors.Last(), "");
  Call("room_tile_clear", {Num(0)});
  EXPECT_TRUE(Room_Find(0)->TileDefinitions()->empty());
}

TEST_F(ResourceRooms, WholeRoomsAreAddedDuplicatedAndAssigned) {
  const double added = CallReal("room_add");
  EXPECT_EQ(CallText("room_get_name", {Num(added)}), "__newroom1");
  // A width set before copying lets the later checks tell a real copy from a fresh room.
  Call("room_set_width", {Num(0), Num(320)});
  const double copy = CallReal("room_duplicate", {Num(0)});
  EXPECT_EQ(copy, 2);
  EXPECT_EQ(Room_Find(2)->width, 320);
  EXPECT_EQ(CallReal("room_duplicate", {Num(9)}), -1);
  // A copy's view cameras are its own: the clean-up at a room's end leaves them alone.
  int cameras = 0;
  for (const CView& v : Room_Find(2)->views) {
    // Views without a camera are skipped, so the count after the loop is needed to prove that at
    // least one flag was checked.
    const CCamera* c = g_CM.GetCamera(v.camera);
    if (!c) continue;
    EXPECT_FALSE(c->roomCopy);
    ++cameras;
  }
  EXPECT_GT(cameras, 0);
  // The target comes first, the source second. The contents are taken over, but the target keeps
  // its own name.
  Call("room_assign", {Num(added), Num(0)});
  EXPECT_EQ(Room_Find(1)->width, 320);
  EXPECT_EQ(CallText("room_get_name", {Num(1)}), "__newroom1");
  // A missing source is reported as an error.
  Call("room_assign", {Num(1), Num(9)});
  EXPECT_EQ(errors.Last(), "Error assigning a room.");
}

}  // namespace
