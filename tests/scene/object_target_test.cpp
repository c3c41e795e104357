// Objects seen through the instance targets of game code: an object target names its
// instances and its descendants'; deactivated and destroyed instances drop out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rvalue.h"
#include "core/targets.h"
#include "event_fixture.h"
#include "scene/object.h"

namespace eventtest {
namespace {

class ObjectTargetTest : public GameTest {};

std::vector<int32_t> WithIds(int32_t target) {
  WithIterator it;
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  std::vector<int32_t> ids;
  if (WithIterator_Begin(&it, &self, &other, target) > 0) {
    do ids.push_back(self->id);
    while (WithIterator_Next(&it, &self));
  }
  WithIterator_End(&it, &self, &other);
  return ids;
}

TEST_F(ObjectTargetTest, ObjectTargetCoversDescendantsAndSkipsInactive) {
  Game g;
  const int p = g.Object("o_p", {{EVENT_STEP, 0}});
  const int c = g.Object("o_c", {}, p);
  const int other = g.Object("o_other", {});
  ASSERT_EQ("", Load(g));
  CInstance* a = Make(p);
  CInstance* b = Make(c);
  Make(other);
  CInstance* d = Make(c);
  // With-statements visit from the last to the first.
  EXPECT_EQ((std::vector<int32_t>{d->id, b->id, a->id}), WithIds(p));
  EXPECT_EQ((std::vector<int32_t>{d->id, b->id}), WithIds(c));
  EXPECT_EQ((std::vector<int32_t>{b->id}), WithIds(b->id));

  b->SetDeactivated(true);
  Pending_AddActivation(b);
  d->instanceFlags |= INSTANCE_DESTROYED;
  EXPECT_EQ((std::vector<int32_t>{a->id}), WithIds(p));
  Take();
  HandleStep(STEP_NORMAL);  // inherited Step: o_c's instances too, but not b or d
  EXPECT_EQ((std::vector<std::string>{"o_p.Step #" + std::to_string(a->id)}), Take());

  UpdateActiveLists();
  EXPECT_EQ(1, Room_DeactivatedList()->count);
  EXPECT_FALSE(Room_ActiveList()->Contains(b));
  b->SetDeactivated(false);
  Pending_AddActivation(b);
  UpdateActiveLists();
  EXPECT_TRUE(Room_ActiveList()->Contains(b));
  EXPECT_EQ(0, Room_DeactivatedList()->count);
}

// The with-list of an object follows its instances as they come and go, then the
// instances waiting to become the object's.
TEST_F(ObjectTargetTest, WithListsFollowTheInstancesAsTheyComeAndGo) {
  Game g;
  const int p = g.Object("o_p", {});
  const int c = g.Object("o_c", {}, p);
  const int x = g.Object("o_x", {});
  ASSERT_EQ("", Load(g));
  CInstance* a = Make(p);
  CInstance* b = Make(c);
  CInstance* d = Make(p);
  EXPECT_EQ((std::vector<int32_t>{d->id, b->id, a->id}), WithIds(p));
  CInstance* e = Make(c);
  EXPECT_EQ((std::vector<int32_t>{e->id, d->id, b->id, a->id}), WithIds(p)) << "made after a with";
  b->SetObject(x, true);  // out of o_p's lists at once
  EXPECT_EQ((std::vector<int32_t>{e->id, d->id, a->id}), WithIds(p)) << "one left the lists";
  CInstance* f = Make(p);
  a->SetDeactivated(true);
  EXPECT_EQ((std::vector<int32_t>{f->id, e->id, d->id}), WithIds(p)) << "made after a removal";
  b->SetObjectIndex(p);  // waits in the object-change list, visited after the lists
  EXPECT_EQ((std::vector<int32_t>{b->id, f->id, e->id, d->id}), WithIds(p)) << "with a pending change";
  EXPECT_EQ((std::vector<int32_t>{e->id}), WithIds(c));
  Objects_ClearInstanceLists();
  EXPECT_EQ((std::vector<int32_t>{b->id}), WithIds(p)) << "lists cleared";
}

TEST_F(ObjectTargetTest, VariablesReadAndWriteThroughObjectTargets) {
  Game g;
  const int p = g.Object("o_p", {});
  const int c = g.Object("o_c", {}, p);
  ASSERT_EQ("", Load(g));
  CInstance* a = Make(c);
  CInstance* b = Make(c);
  const int32_t id = Code_Variable_FindSlot(a, "instance_target_score") + VARIABLE_ID_SLOT_BASE;
  RValue v;
  RValue_MakeReal(&v, 42);
  ASSERT_TRUE(Variable_SetValueForTarget(p, id, ARRAY_INDEX_NONE, &v));  // every instance of o_p's line
  for (CInstance* i : {a, b}) {
    RValue got;
    ASSERT_TRUE(Variable_GetValue(i, id, ARRAY_INDEX_NONE, &got));
    EXPECT_EQ(42.0, RValue_ToReal(&got));
  }
  EXPECT_STREQ("o_c", Variable_TargetObjectName(b->id));
}

TEST_F(ObjectTargetTest, IteratorVisitsListOrderThenPendingChangesOfThatObject) {
  Game g;
  const int p = g.Object("o_p", {});
  const int c = g.Object("o_c", {}, p);
  const int x = g.Object("o_x", {});
  ASSERT_EQ("", Load(g));
  CInstance* p1 = Make(p);
  CInstance* c1 = Make(c);
  CInstance* p2 = Make(p);
  CInstance* changed = Make(x);
  changed->SetObjectIndex(p);  // waits in the object-change list
  CInstance* toChild = Make(x);
  toChild->SetObjectIndex(c);  // a descendant's pending change is not the object's own
  std::vector<CInstance*> seen;
  for (CInstanceIterator it(p, nullptr, nullptr, false); CInstance* i = it.Current(); it.Next()) seen.push_back(i);
  EXPECT_EQ((std::vector<CInstance*>{p1, c1, p2, changed}), seen);

  seen.clear();
  for (CInstanceIterator it(-1, p2, p1, false); CInstance* i = it.Current(); it.Next()) seen.push_back(i);
  EXPECT_EQ((std::vector<CInstance*>{p2}), seen);
  CInstanceIterator missing(55, nullptr, nullptr, true);
  EXPECT_EQ(nullptr, missing.Current());
}

}  // namespace
}  // namespace eventtest
