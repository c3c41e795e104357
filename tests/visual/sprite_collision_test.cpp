// Sprites feed the collision code: instances placed in a room from a data file get the
// boxes of their sprites (origin, box, scale) and collide through them; an instance whose
// sprite is gone has only a point and collides with nothing.
#include <iterator>
#include <vector>

#include "core/instance_collision.h"
#include "core/instance.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "files/loadsave.h"
#include "gfx/image.h"
#include "input/input_events.h"
#include "input/input_listeners.h"
#include "scene/event.h"
#include "scene/object.h"
#include "scene/room.h"
#include "scene/pending.h"
#include "sprite_fixture.h"
#include "support/test_support.h"

namespace {

// Builds a data file with one sprite, one object using it and one room, then runs the room and
// tests the boxes and hits of its instances. SetUp registers the chunk loaders and adds the sprite
// and object; each test then calls Start with its places, which writes the room, loads everything
// and starts it. Start needs at least two places, because it requires both first and second to
// exist. TearDown ends the room and frees the instances before the objects, rooms and sprites they
// refer to.
class SpriteCollision : public SpriteTestT<GrCaptureTest> {
protected:
  void SetUp() override {
    SpriteTestT<GrCaptureTest>::SetUp();
    Objects_RegisterChunkLoader();
    Rooms_RegisterChunkLoaders();
    // 4 x 4, origin at the centre: the box runs from x-2 to x+1.
    AddSprite("spr_box", 4, 4, {SolidFrame(4, 4, 0xFF0000FFu)}, 2, 2);
    datafile::ObjectRecord o;
    o.name = "o_box";
    // Index 0 is the sprite added just above.
    o.spriteWord = 0;
    object = datafile::AddObject(writer, o);
  }
  void TearDown() override {
    RoomEnd(true);
    Instances_FreeAll();
    Objects_Free();
    Rooms_Free();
    SpriteTestT<GrCaptureTest>::TearDown();
  }

  // Starts a room holding instances 100001, 100002, ... at the places given.
  void Start(std::vector<datafile::RoomInstanceRecord> places) {
    datafile::RoomRecord r;
    r.name = "rm_test";
    r.width = 64;
    r.height = 48;
    int32_t id = 100001;
    for (auto& p : places) {
      // Callers give only position and scale; the object and the id are filled in here, so ids
      // follow the order of the list.
      p.object = object;
      p.id = id++;
    }
    r.instances = std::move(places);
    datafile::AddRoom(writer, r);
    ASSERT_EQ("", LoadSprites());
    // Objects are prepared after loading and before the room starts, since starting it creates
    // their instances.
    ASSERT_TRUE(Object_Prepare());
    RoomStart(0, true);
    first = Instance_Find(100001);
    second = Instance_Find(100002);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
  }

  int object = -1;
  CInstance* first = nullptr;
  CInstance* second = nullptr;
};

TEST_F(SpriteCollision, InstancesTakeTheBoxOfTheirSprite) {
  Start({{.x = 10, .y = 20}, {.x = 40, .y = 30, .xscale = 2, .yscale = 3}});
  Compute_BoundingBox(first, false);
  Compute_BoundingBox(second, false);
  EXPECT_EQ(first->bbox[0], 8);
  EXPECT_EQ(first->bbox[1], 18);
  EXPECT_EQ(first->bbox[2], 11);
  EXPECT_EQ(first->bbox[3], 21);
  // The origin scales with the sprite: across, 40 - 2 * 2 = 36 to 36 + 4 * 2 - 1 = 43; down, 30 -
  // 2 * 3 = 24 to 24 + 4 * 3 - 1 = 35.
  EXPECT_EQ(second->bbox[0], 36);
  EXPECT_EQ(second->bbox[2], 43);
  EXPECT_EQ(second->bbox[1], 24);
  EXPECT_EQ(second->bbox[3], 35);
}

TEST_F(SpriteCollision, OverlappingSpritesCollideAndApartOnesDoNot) {
  struct Case {
    int x, y;
    // The first box covers 8-11. At 13 the other covers 11-14 and shares column 11; at 14 it
    // covers 12-15 and only touches.
    bool hit;
  } cases[] = {{10, 10, true}, {13, 10, true}, {14, 10, false}, {10, 13, true}, {10, 14, false}, {30, 30, false}};
  std::vector<datafile::RoomInstanceRecord> places = {{.x = 10, .y = 10}};
  for (const Case& c : cases) places.push_back({.x = c.x, .y = c.y});
  Start(places);
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(k);
    // Place 0 is the fixed instance 100001, so case k is instance 100002 + k.
    CInstance* other = Instance_Find(100002 + int32_t(k));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Collision_Instance(first, other, true), cases[k].hit);
    // The answer must not depend on which instance asks.
    EXPECT_EQ(Collision_Instance(other, first, true), cases[k].hit);
  }
}

TEST_F(SpriteCollision, TheMousePointTestUsesTheSpriteBox) {
  Start({{.x = 10, .y = 10}, {.x = 40, .y = 10}});
  EXPECT_TRUE(Instance_CollisionPoint(first, 8.0f, 8.0f, true));
  EXPECT_TRUE(Instance_CollisionPoint(first, 11.4f, 11.4f, true));
  // The mask test takes the point to its nearest pixel: 11.5 is pixel 12, past the sprite.
  EXPECT_FALSE(Instance_CollisionPoint(first, 11.5f, 11.5f, true));
  // Without the mask test the point is not rounded, and the box reaches up to, but not including,
  // 12.
  EXPECT_TRUE(Instance_CollisionPoint(first, 11.5f, 11.5f, false));
  EXPECT_FALSE(Instance_CollisionPoint(first, 12.0f, 10.0f, true));
  EXPECT_FALSE(Instance_CollisionPoint(first, 40.0f, 10.0f, true));
  EXPECT_FALSE(Instance_CollisionPoint(nullptr, 10.0f, 10.0f, true));
}

TEST_F(SpriteCollision, ReplacingASpriteGivesItsInstancesTheNewBox) {
  testsupport::TempDir dir;
  // The image is written and looked up by a bare name, so the save directory must be set before
  // both.
  LoadSave_SetSaveDirectory(dir.path() + "/");
  const std::vector<uint32_t> big = SolidFrame(16, 16, 0xFF00FF00u);
  ASSERT_TRUE(write_png_file("big.png", big.data(), 16, 16));
  Start({{.x = 10, .y = 10}, {.x = 40, .y = 10}});
  // The old box is computed first, so that the later values can only come from the replacement.
  Compute_BoundingBox(first, false);
  ASSERT_EQ(first->bbox[2], 11);
  ASSERT_TRUE(Sprite_Replace(0, "big.png", 1, false, false, false, true, 0, 0));
  LoadSave_Reset();
  // Origin 0 now: 10 .. 25 across, with no recompute asked for.
  EXPECT_EQ(first->bbox[0], 10);
  EXPECT_EQ(first->bbox[2], 25);
  // The second instance has grown too, to 40-55, still clear of 10-25.
  EXPECT_FALSE(Collision_Instance(first, second, true));
  EXPECT_TRUE(Instance_CollisionPoint(first, 24.0f, 24.0f, true));
}

TEST_F(SpriteCollision, AnInstanceWithoutASpriteCollidesWithNothing) {
  // Both stand on the same spot, so only the missing sprite can prevent a hit.
  Start({{.x = 10, .y = 10}, {.x = 10, .y = 10}});
  second->spriteIndex = 7;  // no such sprite
  Compute_BoundingBox(second, false);
  EXPECT_FALSE(Collision_Instance(first, second, true));
  EXPECT_FALSE(Instance_CollisionPoint(second, 10.0f, 10.0f, true));
  // The same point hits the instance that still has its sprite.
  EXPECT_TRUE(Instance_CollisionPoint(first, 10.0f, 10.0f, true));
}

}  // namespace
