// Spatial queries, each run with the collision tree on and off: the same instances must be
// found either way, only live ones, with notme, object and id targets, output lists, and
// the placement tests that move the caller for the test and put it back.
#include <gtest/gtest.h>

#include <algorithm>

#include "command_fixture.h"

namespace commandtest {
namespace {

using collisiontest::Box;
using collisiontest::g_sprites;

class SpatialQueryTest : public CommandTest, public ::testing::WithParamInterface<bool> {
protected:
  // o_box (0: 10 x 10), its child o_kid (1), o_wall (2: solid, 10 x 10), o_dot (3: no sprite).
  void SetUp() override {
    CommandTest::SetUp();
    g_CollisionMode.tree = GetParam();
    g_sprites[0] = Box(10, 10);
    ASSERT_EQ(0, game.Object(Obj("o_box", 0)));
    datafile::ObjectRecord kid = Obj("o_kid", 0);
    kid.parent = 0;
    ASSERT_EQ(1, game.Object(kid));
    ASSERT_EQ(2, game.Object(Obj("o_wall", 0, /*solid=*/true)));
    ASSERT_EQ(3, game.Object(Obj("o_dot", -1)));
    ASSERT_EQ("", LoadAndEnter());
  }
  static std::vector<CInstance*> Sorted(std::vector<CInstance*> v) {
    std::sort(v.begin(), v.end(), [](CInstance* a, CInstance* b) { return a->id < b->id; });
    return v;
  }
};

TEST_P(SpatialQueryTest, RectangleFindsOverlappingLiveInstancesOfTheTarget) {
  CInstance* a = New(0, 0, 0);
  CInstance* kid = New(1, 20, 0);
  CInstance* far = New(0, 100, 100);
  CInstance* gone = New(0, 5, 5);
  Instance_Destroy(gone);
  CInstance* off = New(0, 5, 5);
  off->SetDeactivated(true);
  struct Case {
    float x1, y1, x2, y2;
    int32_t target;
    CInstance* found;
  } cases[] = {
      {5, 5, 8, 8, -3, a},       {25, 5, 22, 2, 0, kid},  // corners in any order; descendants
      {25, 5, 22, 2, 2, nullptr}, {50, 50, 60, 60, -3, nullptr}, {95, 95, 200, 200, far->id, far},
      {95, 95, 200, 200, a->id, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.found, Command_CollisionRectangle(nullptr, c.x1, c.y1, c.x2, c.y2, c.target, true, false, nullptr))
        << c.x1 << "," << c.y1 << " target " << c.target;
  // notme skips the caller, whatever the target.
  EXPECT_EQ(nullptr, Command_CollisionRectangle(a, 5, 5, 8, 8, -3, false, true, nullptr));
  EXPECT_EQ(nullptr, Command_CollisionRectangle(a, 5, 5, 8, 8, a->id, false, true, nullptr));
}

TEST_P(SpatialQueryTest, ListQueriesAppendEveryHitAndAnswerNull) {
  CInstance* a = New(0, 0, 0);
  CInstance* b = New(0, 5, 0);
  CInstance* kid = New(1, 8, 8);
  New(0, 200, 0);
  std::vector<CInstance*> hits;
  EXPECT_EQ(nullptr, Command_CollisionRectangle(nullptr, 6, 6, 9, 9, 0, true, false, &hits));
  EXPECT_EQ(Sorted({a, b, kid}), Sorted(hits));
  hits.clear();
  EXPECT_EQ(nullptr, Command_CollisionPoint(a, 7, 7, -3, true, true, &hits));
  EXPECT_EQ((std::vector<CInstance*>{b}), hits);  // list order, a skipped as notme, kid's box starts at 8
  hits.clear();
  Command_CollisionLine(nullptr, -5, 3, 30, 3, -3, true, false, &hits);
  EXPECT_EQ(Sorted({a, b}), Sorted(hits));
  hits.clear();
  Command_CollisionEllipse(nullptr, 200, 0, 209, 9, 0, true, false, &hits);
  EXPECT_EQ(1u, hits.size());
}

TEST_P(SpatialQueryTest, CircleOfRadiusZeroIsAOnePointQuery) {
  CInstance* a = New(0, 0, 0);
  EXPECT_EQ(a, Command_CollisionEllipse(nullptr, 3, 3, 3, 3, -3, true, false, nullptr));
  EXPECT_EQ(nullptr, Command_CollisionEllipse(nullptr, 10, 3, 10, 3, -3, true, false, nullptr));
}

TEST_P(SpatialQueryTest, PositionQueriesTestThePointAgainstEachInstance) {
  CInstance* a = New(0, 0, 0);
  New(3, 4, 4);  // no sprite: never at a position
  EXPECT_EQ(a, Command_InstancePosition(4, 4, -3, nullptr));
  EXPECT_EQ(nullptr, Command_InstancePosition(10, 4, -3, nullptr));
  EXPECT_TRUE(Command_PositionMeeting(9.5f, 0, 0));
  EXPECT_FALSE(Command_PositionMeeting(4, 4, 3));
  EXPECT_TRUE(Command_PositionMeetingPixel(9, 9, a->id));
  EXPECT_FALSE(Command_PositionMeetingPixel(10, 9, -3));
}

TEST_P(SpatialQueryTest, NearestAndFurthestKeepTheFirstOfEqualDistances) {
  CInstance* left = New(0, -10, 0);
  CInstance* right = New(0, 10, 0);
  CInstance* far = New(1, 0, 50);
  EXPECT_EQ(left, Command_InstanceNearest(0, 0, 0));
  EXPECT_EQ(right, Command_InstanceNearest(1, 0, 0));
  EXPECT_EQ(far, Command_InstanceFurthest(0, 0, -3));
  EXPECT_EQ(left, Command_InstanceFurthest(0, 50, 0));
  EXPECT_EQ(nullptr, Command_InstanceNearest(0, 0, left->id));  // an id target finds nothing
  EXPECT_EQ(nullptr, Command_InstanceNearest(0, 0, 9));
}

TEST_P(SpatialQueryTest, PlaceTestsMoveTheCallerOnlyForTheTest) {
  CInstance* me = New(0, 0, 0);
  CInstance* wall = New(2, 30, 0);
  CInstance* box = New(0, 60, 0);
  EXPECT_TRUE(Command_PlaceEmpty(me, 0, 0, -3));  // only itself there
  EXPECT_FALSE(Command_PlaceEmpty(me, 25, 0, -3));
  EXPECT_TRUE(Command_PlaceEmpty(me, 25, 0, 0));  // the wall is not an o_box
  EXPECT_FALSE(Command_PlaceFree(me, 25, 0));
  EXPECT_TRUE(Command_PlaceFree(me, 55, 0));  // o_box is not solid
  EXPECT_EQ(wall, Command_InstancePlace(me, 25, 0, -3, nullptr));
  EXPECT_EQ(box, Command_InstancePlace(me, 55, 0, 0, nullptr));
  EXPECT_TRUE(Command_PlaceMeeting(me, wall->id, 39, 0));
  EXPECT_FALSE(Command_PlaceMeeting(me, wall->id, 40, 0));
  std::vector<CInstance*> hits;
  Command_InstancePlace(me, 35, 0, -3, &hits);
  EXPECT_EQ((std::vector<CInstance*>{wall}), hits);
  EXPECT_EQ(0.0f, me->x);
  EXPECT_EQ(0.0f, me->y);
  // The box as the tree and the queries see it is the real one again.
  Collision_FlushChanged();
  EXPECT_EQ(me, Command_CollisionPoint(nullptr, 5, 5, -3, true, false, nullptr));
  EXPECT_EQ(nullptr, Command_CollisionRectangle(nullptr, 20, 0, 28, 5, -3, true, false, nullptr));
}

TEST_P(SpatialQueryTest, CopiesAndChangedInstancesAreFoundWhereTheyStand) {
  CInstance* src = New(0, 0, 0);
  CInstance* copy = Command_InstanceCopy(src, false);
  ASSERT_NE(nullptr, copy);
  Instance_Destroy(src);
  EXPECT_EQ(copy, Command_CollisionRectangle(nullptr, 2, 2, 3, 3, -3, true, false, nullptr));
  EXPECT_EQ(copy, Command_CollisionRectangle(nullptr, 2, 2, 3, 3, 0, true, false, nullptr));
  CInstance* probe = New(0, 50, 50);
  EXPECT_TRUE(Command_PlaceFree(probe, 0, 0));
  Command_InstanceChange(copy, 2, false);  // now a solid wall
  EXPECT_FALSE(Command_PlaceFree(probe, 0, 0));
  EXPECT_EQ(copy, Command_CollisionRectangle(nullptr, 2, 2, 3, 3, -3, true, false, nullptr));
}

INSTANTIATE_TEST_SUITE_P(TreeAndLists, SpatialQueryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tree" : "Lists"; });

}  // namespace
}  // namespace commandtest
