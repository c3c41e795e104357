// Instance commands (the event fixture logs Clean Up as "Event12_0"): which events run, in which order, when instances are made, changed,
// copied and destroyed, and how instances are counted and found.
#include <gtest/gtest.h>

#include <cstring>

#include "command_fixture.h"
#include "core/variables.h"

namespace commandtest {
namespace {

// Take returns the events logged since the last call and empties the log, so the tests call it
// after making instances to drop the creation events from what they compare.
class CommandInstanceTest : public CommandTest {
protected:
  // o_a (0) and its child o_kid (1), o_b (2): each logs Pre-Create, Create, Destroy and
  // Clean Up.
  void LoadObjects() {
    const std::vector<std::pair<int32_t, int32_t>> events = {
        {EVENT_PRECREATE, 0}, {EVENT_CREATE, 0}, {EVENT_DESTROY, 0}, {EVENT_CLEANUP, 0}};
    // The indexes are checked because the tests pass 0, 1 and 2 as literal object numbers and
    // targets.
    ASSERT_EQ(0, game.Object("o_a", events));
    ASSERT_EQ(1, game.Object("o_kid", events, /*parent=*/0));
    ASSERT_EQ(2, game.Object("o_b", events));
    ASSERT_EQ("", LoadAndEnter());
  }
};

TEST_F(CommandInstanceTest, CreateRunsPreCreateThenCreateOnTheNewInstance) {
  LoadObjects();
  CInstance* i = Command_InstanceCreate(3, 4, 0);
  ASSERT_NE(nullptr, i);
  EXPECT_EQ((V{"o_a.PreCreate" + Id(i), "o_a.Create" + Id(i)}), Take());
  EXPECT_NE(0u, i->instanceFlags & INSTANCE_CREATED);
  EXPECT_EQ(3.0f, i->x);
  EXPECT_EQ(4.0f, i->y);
  EXPECT_TRUE(room().active->Contains(i));

  CInstance* deep = Command_InstanceCreateDepth(0, 0, 25, 2);
  ASSERT_NE(nullptr, deep);
  EXPECT_EQ(25.0f, deep->depth);
  EXPECT_EQ((V{"o_b.PreCreate" + Id(deep), "o_b.Create" + Id(deep)}), Take());
  EXPECT_GT(deep->id, i->id);
}

TEST_F(CommandInstanceTest, CreatingAMissingObjectIsReportedAndMakesNothing) {
  LoadObjects();
  EXPECT_EQ(nullptr, Command_InstanceCreate(0, 0, 7));
  EXPECT_NE(nullptr, std::strstr(Error_LastText(), "Creating instance for non-existing object: 7")) << Error_LastText();
  // -3 means every instance when used as a target, but here it is taken as a plain object index
  // and refused.
  EXPECT_EQ(nullptr, Command_InstanceCreateDepth(0, 0, 0, -3));
  EXPECT_NE(nullptr, std::strstr(Error_LastText(), "Creating instance for non-existing object: -3")) << Error_LastText();
  EXPECT_EQ(0, room().active->count);
  EXPECT_TRUE(Take().empty());
}

TEST_F(CommandInstanceTest, ChangeRunsTheOldObjectsEndingThenTheNewObjectsStart) {
  LoadObjects();
  CInstance* i = New(0);
  Take();
  Command_InstanceChange(i, 0, true);  // its own object: nothing at all
  EXPECT_TRUE(Take().empty());
  Command_InstanceChange(i, 2, true);
  // Destroy and Clean Up still belong to the old object; Pre-Create and Create run only after the
  // switch, so they are the new object's. The instance keeps its id throughout.
  EXPECT_EQ((V{"o_a.Destroy" + Id(i), "o_a.Event12_0" + Id(i), "o_b.PreCreate" + Id(i), "o_b.Create" + Id(i)}), Take());
  EXPECT_EQ(2, i->objectIndex);
  Command_InstanceChange(i, 0, false);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(0, i->objectIndex);
  Command_InstanceChange(i, 9, true);
  EXPECT_NE(nullptr, std::strstr(Error_LastText(), "Asking to change into non-existing object: 9")) << Error_LastText();
  EXPECT_EQ(0, i->objectIndex);
}

TEST_F(CommandInstanceTest, DestroyingTwiceInOneFrameRunsTheDestroyEventOnce) {
  LoadObjects();
  CInstance* i = New(0);
  Take();
  Instance_Destroy(i);
  Instance_Destroy(i);
  // -1 targets self, so this is a third attempt by another route, and it adds no events either.
  Instance_DestroyTarget(i, i, -1, true);
  EXPECT_EQ((V{"o_a.Destroy" + Id(i), "o_a.Event12_0" + Id(i)}), Take());
  EXPECT_NE(0u, i->instanceFlags & INSTANCE_DESTROYED);
  // One entry despite three calls; the instance stays in memory until it is purged, so its flags
  // can still be read.
  EXPECT_EQ(1, Instance_PendingDestroyCount());
  EXPECT_EQ(0, Instance_Number(i, i, -1));  // being destroyed: no longer counted
}

TEST_F(CommandInstanceTest, DestroyTargetWithoutTheEventRunsOnlyCleanUp) {
  LoadObjects();
  CInstance* parent = New(0);
  CInstance* kid = New(1);
  CInstance* other = New(2);
  Take();
  Instance_DestroyTarget(other, other, 0, false);  // o_a and its child
  EXPECT_EQ((V{"o_a.Event12_0" + Id(parent), "o_kid.Event12_0" + Id(kid)}), Take());
  // Both are uncounted at once, although they are still waiting for removal, as the pending count
  // of 2 shows.
  EXPECT_EQ(0, Instance_Count(0));
  EXPECT_EQ(1, Instance_Count(-3));
  EXPECT_EQ(2, Instance_PendingDestroyCount());
}

TEST_F(CommandInstanceTest, DestroyFromArgumentsDefaultsToSelfWithItsEvent) {
  LoadObjects();
  CInstance* self = New(0);
  CInstance* b = New(2);
  Take();
  // With a count of 0 the argument pointer may be null; self is destroyed and other is left alone.
  Instance_DestroyFromArgs(self, b, 0, nullptr);
  EXPECT_EQ((V{"o_a.Destroy" + Id(self), "o_a.Event12_0" + Id(self)}), Take());
  RValue args[2];
  RValue_MakeReal(&args[0], b->id);
  RValue_MakeReal(&args[1], 0);
  Instance_DestroyFromArgs(self, b, 2, args);
  EXPECT_EQ((V{"o_b.Event12_0" + Id(b)}), Take());
}

TEST_F(CommandInstanceTest, CountsFollowTargetsAndSkipInstancesThatAreGone) {
  LoadObjects();
  CInstance* a = New(0);
  CInstance* kid = New(1);
  CInstance* b = New(2);
  CInstance* off = New(2);
  // The counts below must leave this one out both by object (2 gives 1, not 2) and by id.
  off->SetDeactivated(true);
  struct Case {
    // A target is an object index, which takes in descendants (0 counts o_a and o_kid), an
    // instance id, or -3 for all; an unknown object or id gives 0.
    int32_t target;
    int32_t count;
  } cases[] = {{-3, 3}, {0, 2}, {1, 1}, {2, 1}, {5, 0}, {kid->id, 1}, {off->id, 0}, {999999, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.count, Instance_Number(a, b, c.target)) << c.target;
  EXPECT_EQ(1, Instance_Number(a, b, -1));
  EXPECT_EQ(1, Instance_Number(a, nullptr, -1));
  EXPECT_EQ(0, Instance_Number(a, nullptr, -2));
  EXPECT_TRUE(Instance_Exists(a, b, 0));
  EXPECT_FALSE(Instance_Exists(a, b, off->id));
  EXPECT_FALSE(Instance_Exists(a, b, 5));
}

TEST_F(CommandInstanceTest, ChangedInstanceCountsForItsNewObjectBeforeTheListsCatchUp) {
  LoadObjects();
  CInstance* a = New(0);
  New(2);
  Command_InstanceChange(a, 2, false);
  // Two: the instance made as o_b and the changed one, which the count must pick up before it is
  // moved to o_b's own list.
  EXPECT_EQ(2, Instance_Count(2));
}

TEST_F(CommandInstanceTest, FindWalksTheObjectsInstancesInOrder) {
  LoadObjects();
  CInstance* first = New(0);
  CInstance* b = New(2);
  CInstance* kid = New(1);
  CInstance* last = New(0);
  // Three instances match object 0, but a destroyed one is skipped, so index 2 below finds
  // nothing.
  Instance_Destroy(last);
  EXPECT_EQ(first, Instance_FindNth(b, b, 0, 0));
  EXPECT_EQ(kid, Instance_FindNth(b, b, 0, 1));  // descendants count
  EXPECT_EQ(nullptr, Instance_FindNth(b, b, 0, 2));
  // -3 walks the live instances of all objects in creation order: first, b, kid, so index 1 is b.
  EXPECT_EQ(b, Instance_FindNth(b, b, -3, 1));
  EXPECT_EQ(nullptr, Instance_FindNth(b, b, 4, 0));
}

TEST_F(CommandInstanceTest, CopyGetsItsOwnIdTheSourcesVariablesAndOptionallyTheEvents) {
  LoadObjects();
  CInstance* src = New(0, 12, 34);
  RValue v;
  RValue_MakeReal(&v, 99);
  // Set before copying, so that the copy can be seen to carry this slot as well as built-in fields
  // such as x.
  RValue_Assign(src->GetMapSlot(100000), &v);
  Take();
  CInstance* quiet = Command_InstanceCopy(src, false);
  ASSERT_NE(nullptr, quiet);
  EXPECT_TRUE(Take().empty());
  EXPECT_NE(src->id, quiet->id);
  EXPECT_EQ(quiet, Instance_Find(quiet->id));
  // The copy must be entered under its own id without displacing the source in the id table.
  EXPECT_EQ(src, Instance_Find(src->id));
  EXPECT_EQ(12.0f, quiet->x);
  EXPECT_EQ(99.0, quiet->GetMapSlot(100000)->real);
  EXPECT_EQ(2, Instance_Count(0));
  CInstance* loud = Command_InstanceCopy(src, true);
  EXPECT_EQ((V{"o_a.PreCreate" + Id(loud), "o_a.Create" + Id(loud)}), Take());
}

TEST_F(CommandInstanceTest, ServicesReportMissingNamesAndSprites) {
  LoadObjects();
  Command_ScreenSave("");
  EXPECT_NE(nullptr, std::strstr(Error_LastText(), "Trying to save screen to empty image file name.")) << Error_LastText();
  CInstance* i = New(0);
  Command_SetSprite(i, 3);
  EXPECT_NE(nullptr, std::strstr(Error_LastText(), "Setting instance to non-existing sprite: 3")) << Error_LastText();
  // The refused sprite is not stored: the index stays -1.
  EXPECT_EQ(-1, i->spriteIndex);
  // An archive that is absent gives 0.
  EXPECT_EQ(0, Command_Unzip("missing.zip", "out"));
}

}  // namespace
}  // namespace commandtest
