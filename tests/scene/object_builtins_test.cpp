// The object rows: queries and setters of object records, and the parent relation, which
// stays free of cycles and keeps each object's inherited events and instance lists in
// step with its parents.
#include "support/resource_fixture.h"

namespace {

using restest::Num;

// Loads a game of four objects, then drives the object builtins by name. The tests check both the
// values the builtins return and the records behind them, found with Object_Find, because a parent
// change must update the record, its events and the instance lists together.
class ResourceObjects : public restest::ResourceTest {
protected:
  // o_base (Step) <- o_mid (Destroy) <- o_leaf; o_other stands alone (Alarm).
  void SetUp() override {
    ResourceTest::SetUp();
    // Each returned index is the parent argument of a later call, so a parent has to be made
    // before its child. LoadGame comes last, once the four objects are described.
    base = Object("o_base", -1, {EVENT_STEP});
    mid = Object("o_mid", base, {EVENT_DESTROY});
    leaf = Object("o_leaf", mid);
    other = Object("o_other", -1, {EVENT_ALARM});
    LoadGame();
  }
  // Sees inherited events as well as own ones: o_leaf declares none, yet it answers Step through
  // o_mid and o_base. The object must exist, since the result of Object_Find is used unchecked.
  bool Answers(int32_t object, int32_t type) { return Object_Find(object)->GetEvent(type, 0) != nullptr; }
  int32_t base = -1, mid = -1, leaf = -1, other = -1;
};

TEST_F(ResourceObjects, AncestorsAreProperAncestorsOnly) {
  struct Case {
    int32_t object, ancestor;
    double answer;
  } cases[] = {
      {leaf, mid, 1}, {leaf, base, 1}, {mid, base, 1}, {base, leaf, 0}, {mid, leaf, 0},
      {leaf, leaf, 0}, {leaf, other, 0},
      // Every chain ends in -1; a missing object has no ancestors.
      {leaf, -1, 1}, {99, -1, 0}, {99, base, 0},
  };
  for (const Case& c : cases) {
    // Names the failing pair, as one expectation serves the whole table.
    SCOPED_TRACE(std::to_string(c.object) + " of " + std::to_string(c.ancestor));
    EXPECT_EQ(CallReal("object_is_ancestor", {Num(c.object), Num(c.ancestor)}), c.answer);
  }
  EXPECT_EQ(CallText("object_get_name", {Num(mid)}), "o_mid");
  EXPECT_EQ(CallText("object_name", {Num(99)}), "<undefined>");
  EXPECT_EQ(CallReal("object_get_parent", {Num(leaf)}), mid);
}

TEST_F(ResourceObjects, AParentThatWouldCloseACycleIsRefused) {
  ASSERT_TRUE(Answers(leaf, EVENT_STEP));
  // The chain already runs leaf, mid, base, so hanging base under leaf would make it endless. The
  // refusal must leave both the index and the pointer of base without a parent.
  Call("object_set_parent", {Num(base), Num(leaf)});
  EXPECT_EQ(errors.Last(), "Creating a cycle in the parent relation.");
  EXPECT_EQ(Object_Find(base)->parentIndex, -1);
  EXPECT_EQ(Object_Find(base)->parent, nullptr);
  // Both objects get Step from base alone, so these fail if the refused call breaks a link below
  // it.
  EXPECT_TRUE(Answers(leaf, EVENT_STEP));
  EXPECT_TRUE(Answers(mid, EVENT_STEP));

  errors.Clear();
  // 42 lies beyond the four loaded objects; the old parent has to survive the failed change.
  Call("object_set_parent", {Num(mid), Num(42)});
  EXPECT_EQ(errors.Last(), "Setting a non-existing parent.");
  EXPECT_EQ(Object_Find(mid)->parentIndex, base);
  EXPECT_TRUE(Answers(mid, EVENT_STEP));  // the events it lost for a moment are back

  errors.Clear();
  // Naming an object as its own parent is ignored silently, unlike the longer cycle above. The
  // Clear before it is what lets the empty message prove that.
  Call("object_set_parent", {Num(mid), Num(mid)});
  EXPECT_EQ(errors.Last(), "");
  EXPECT_EQ(Object_Find(mid)->parentIndex, base);
}

TEST_F(ResourceObjects, ANewParentBringsItsEventsAndCountsTheChildsInstances) {
  CInstance* i = new CInstance(0, 0, 100001, leaf, true);
  // The instance belongs to leaf, yet base counts it too, two levels up.
  ASSERT_EQ(Object_Find(base)->instancesRecursive.count, 1);

  Call("object_set_parent", {Num(leaf), Num(other)});
  EXPECT_EQ(CallReal("object_get_parent", {Num(leaf)}), other);
  EXPECT_TRUE(Answers(leaf, EVENT_ALARM));
  // Step came from base and Destroy from mid, so both must go when leaf leaves that branch.
  EXPECT_FALSE(Answers(leaf, EVENT_STEP));
  EXPECT_FALSE(Answers(leaf, EVENT_DESTROY));
  // The one instance moves with its object: base and mid drop from 1 to 0, and other rises from 0
  // to 1.
  EXPECT_EQ(Object_Find(base)->instancesRecursive.count, 0);
  EXPECT_EQ(Object_Find(mid)->instancesRecursive.count, 0);
  EXPECT_EQ(Object_Find(other)->instancesRecursive.count, 1);
  EXPECT_EQ(CallReal("object_is_ancestor", {Num(leaf), Num(other)}), 1);

  // -1 detaches the object, which also takes its instance out of the old parent's count.
  Call("object_set_parent", {Num(leaf), Num(-1)});
  EXPECT_FALSE(Answers(leaf, EVENT_ALARM));
  EXPECT_EQ(Object_Find(leaf)->parent, nullptr);
  EXPECT_EQ(Object_Find(other)->instancesRecursive.count, 0);
  delete i;
}

TEST_F(ResourceObjects, SettersChangeTheRecordAndTheTableGrowsAndShrinks) {
  Call("object_set_solid", {Num(mid), Num(1)});
  Call("object_set_visible", {Num(mid), Num(0)});
  Call("object_set_sprite", {Num(mid), Num(7)});
  Call("object_set_persistent", {Num(99), Num(1)});  // nothing for a missing object
  EXPECT_EQ(CallReal("object_get_solid", {Num(mid)}), 1);
  EXPECT_EQ(CallReal("object_get_visible", {Num(mid)}), 0);
  EXPECT_EQ(CallReal("object_get_sprite", {Num(mid)}), 7);
  EXPECT_EQ(CallReal("object_get_persistent", {Num(99)}), 0);
  EXPECT_EQ(CallReal("object_get_mask", {Num(99)}), -1);

  const double added = CallReal("object_add");
  // Four objects were loaded as 0 to 3, so the new one is 4, and its default name carries that
  // number.
  EXPECT_EQ(added, 4);
  EXPECT_EQ(CallText("object_get_name", {Num(added)}), "__newobject4");
  EXPECT_EQ(CallReal("object_delete", {Num(added)}), 1);
  EXPECT_EQ(CallReal("object_delete", {Num(added)}), 0);
  EXPECT_EQ(errors.Last(), "Trying to delete non-existing object.");
}

}  // namespace
