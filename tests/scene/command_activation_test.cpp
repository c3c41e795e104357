// Deactivation and activation: which instances each form touches, the pending activation
// list they go on, and the room lists once it is applied.
#include <gtest/gtest.h>

#include <algorithm>

#include "command_fixture.h"

namespace commandtest {
namespace {

using collisiontest::Box;
using collisiontest::g_sprites;

class CommandActivationTest : public CommandTest {
protected:
  // o_box (0, a 10 x 10 sprite), its child o_kid (1), o_dot (2, no sprite).
  void SetUp() override {
    CommandTest::SetUp();
    g_sprites[0] = Box(10, 10);
    ASSERT_EQ(0, game.Object(Obj("o_box", 0)));
    datafile::ObjectRecord kid = Obj("o_kid", 0);
    kid.parent = 0;
    ASSERT_EQ(1, game.Object(kid));
    ASSERT_EQ(2, game.Object(Obj("o_dot", -1)));
    ASSERT_EQ("", LoadAndEnter());
  }
  static bool Off(const CInstance* i) { return (i->instanceFlags & INSTANCE_DEACTIVATED) != 0; }
  static bool Pending(CInstance* i) {
    for (int32_t k = 0; k < Pending_Count(PendingList::Activation); ++k)
      if (Pending_At(PendingList::Activation, k) == i) return true;
    return false;
  }
};

// Region (20, 20) to (80, 80) against 10 x 10 boxes.
TEST_F(CommandActivationTest, RegionDeactivatesOverlappingOrEntirelyOutsideInstances) {
  struct Place {
    float x, y;
    bool overlaps;
  } places[] = {{0, 0, false}, {15, 15, true}, {50, 50, true}, {80, 40, true}, {81, 40, false}, {100, 100, false}};
  for (bool inside : {false, true}) {
    std::vector<CInstance*> made;
    for (const Place& p : places) made.push_back(New(0, p.x, p.y));
    Instance_DeactivateRegion(nullptr, 20, 20, 60, 60, inside, false);
    for (size_t k = 0; k < made.size(); ++k) {
      EXPECT_EQ(places[k].overlaps == inside, Off(made[k])) << "inside " << inside << " at " << places[k].x;
      EXPECT_EQ(Off(made[k]), Pending(made[k]));
    }
    Instance_ActivateAll();
    for (CInstance* i : made) Instance_Destroy(i);
    Pending_Clear();
  }
}

TEST_F(CommandActivationTest, DeactivateAllButMeKeepsTheCallerAndActivateAllBringsTheRestBack) {
  CInstance* me = New(0);
  CInstance* a = New(1, 40, 40);
  CInstance* dot = New(2, 90, 90);
  Instance_DeactivateAll(me, true);
  EXPECT_FALSE(Off(me));
  EXPECT_TRUE(Off(a));
  EXPECT_TRUE(Off(dot));
  EXPECT_EQ(1, Instance_Count(-3));
  // Once applied the room's lists agree with the flags.
  Pending_ApplyActivation();
  EXPECT_EQ(1, room().active->count);
  EXPECT_EQ(2, room().deactivated->count);
  EXPECT_EQ((std::vector<CInstance*>{a, dot}), Instances_DeactivatedArray());
  Instance_ActivateAll();
  EXPECT_FALSE(Off(a));
  EXPECT_FALSE(Off(dot));
  // Activated this frame: already live, and counted for its own object through the
  // pending list before it is back on the object's lists.
  EXPECT_EQ(3u, Instances_ActiveArray().size());
  EXPECT_EQ(1, Instance_Count(1));
  EXPECT_EQ(1, Instance_Count(2));
  Pending_ApplyActivation();
  EXPECT_EQ(3, room().active->count);
}

TEST_F(CommandActivationTest, ObjectTargetsReachDescendants) {
  CInstance* box = New(0);
  CInstance* kid = New(1);
  CInstance* dot = New(2);
  Instance_DeactivateTarget(dot, dot, 0);
  EXPECT_TRUE(Off(box));
  EXPECT_TRUE(Off(kid));
  EXPECT_FALSE(Off(dot));
  Pending_ApplyActivation();
  Instance_ActivateTarget(dot, dot, 1);
  EXPECT_TRUE(Off(box));
  EXPECT_FALSE(Off(kid));
  Instance_ActivateTarget(dot, dot, box->id);
  EXPECT_FALSE(Off(box));
}

TEST_F(CommandActivationTest, RegionSpecialForcesAndKeepsListedInstances) {
  CInstance* inside = New(0, 30, 30);
  CInstance* kid = New(1, 30, 30);
  CInstance* far = New(0, 300, 300);
  CInstance* dot = New(2, 300, 300);
  RValue keep, force;
  RValue_MakeArray(&keep);
  RValue_MakeArray(&force);
  RValue_MakeReal(RValue_ElementPtrForWrite(&keep, 0), 2);          // o_dot by object
  RValue_MakeReal(RValue_ElementPtrForWrite(&force, 0), kid->id);   // the child by id
  // inside = false: instances entirely outside go, except the kept one; the forced one goes too.
  Instance_DeactivateRegionSpecial(nullptr, 0, 0, 100, 100, false, false, &keep, &force);
  EXPECT_FALSE(Off(inside));
  EXPECT_TRUE(Off(kid));
  EXPECT_TRUE(Off(far));
  EXPECT_FALSE(Off(dot));
  RValue_Free(&keep);
  RValue_Free(&force);
}

TEST_F(CommandActivationTest, RegionSpecialMatchesAncestorsAndIgnoresNonArrays) {
  CInstance* kid = New(1, 300, 300);
  RValue keep, none;
  RValue_MakeArray(&keep);
  RValue_MakeReal(RValue_ElementPtrForWrite(&keep, 0), 0);  // the parent object keeps the child
  RValue_MakeReal(&none, 0);
  Instance_DeactivateRegionSpecial(nullptr, 0, 0, 100, 100, false, false, &keep, &none);
  EXPECT_FALSE(Off(kid));
  Instance_DeactivateRegionSpecial(nullptr, 0, 0, 100, 100, false, false, &none, &none);
  EXPECT_TRUE(Off(kid));
  RValue_Free(&keep);
}

TEST_F(CommandActivationTest, ActivateRegionUsesThePositionOfInstancesWithoutASprite) {
  CInstance* dotIn = New(2, 50, 50);
  CInstance* dotOut = New(2, 150, 50);
  CInstance* boxEdge = New(0, 95, 50);  // box 95..104 overlaps the region's right edge
  Instance_DeactivateAll(nullptr, false);
  Pending_ApplyActivation();
  Instance_ActivateRegion(0, 0, 100, 100, true);
  EXPECT_FALSE(Off(dotIn));
  EXPECT_TRUE(Off(dotOut));
  EXPECT_FALSE(Off(boxEdge));
}

}  // namespace
}  // namespace commandtest
