// Instance targets, with-statements and the scope chain over a small fake room: an
// active list, per-object lists and the two pending lists.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/error_capture.h"
#include "core/rvalue.h"
#include "core/targets.h"
#include "core/variables.h"
#include "support/core_contracts.h"

namespace {

// Has no destructor for slot0: Room frees it for the instances it made. Those built on the stack
// in the tests never get a value stored there.
struct Inst {
  Inst(int32_t id, int32_t object) : id(id), object(object) {}
  int32_t id;
  int32_t object;
  uint32_t flags = 0;
  RValue slot0;  // every fake instance has one slot variable
};

// Only "all" owns the instances; the other lists borrow them. An instance may therefore sit in
// several lists, or in none after a list is cleared, and is still freed exactly once.
struct Room {
  std::vector<Inst*> active, pendingChange, pendingActivation;
  std::map<int32_t, int32_t> parent;  // object -> parent object
  std::vector<Inst*> all;
  ~Room() {
    for (Inst* i : all) {
      RValue_Free(&i->slot0);
      delete i;
    }
  }
  Inst* Add(int32_t id, int32_t object, std::vector<Inst*>* list) {
    Inst* i = new Inst(id, object);
    RValue_MakeUnset(&i->slot0);
    all.push_back(i);
    list->push_back(i);
    return i;
  }
};
// The contract entries are lambdas without captures, so they reach the current room through this
// pointer. It must be set before a call that uses them.
Room* g_room = nullptr;

// The core sees a fake instance only as an opaque pointer. This works as long as its fields are
// reached through the entries of RoomServices, which cast it back.
Inst* AsInst(CInstance* c) { return reinterpret_cast<Inst*>(c); }
CInstance* AsC(Inst* i) { return reinterpret_cast<CInstance*>(i); }

int g_visits = 0;  // instances the walks handed out

// A visitor that returns false ends the walk of this list, and the instance it stopped on is
// already counted. Dead instances are handed out as well: filtering them is left to the visitor.
void Visit(const std::vector<Inst*>& list, InstanceVisitor visit, void* ctx) {
  for (Inst* i : list) {
    ++g_visits;
    if (!visit(AsC(i), ctx)) return;
  }
}

// The room's rows and the instances' slot rows, on top of the defaults.
CoreContracts RoomServices() {
  // Entries not replaced below keep the answers of the core alone.
  CoreContracts s = CoreContracts::Defaults();
  ObjectTable& h = s.objects;
  h.forEachActive = [](InstanceVisitor v, void* c) { Visit(g_room->active, v, c); };
  h.forEachPendingChange = [](InstanceVisitor v, void* c) { Visit(g_room->pendingChange, v, c); };
  h.forEachPendingActivation = [](InstanceVisitor v, void* c) { Visit(g_room->pendingActivation, v, c); };
  // Matches are collected first, so g_visits counts only instances of the object and not those
  // passed over. An instance matches through its ancestors: with parent[2] = 1, one of object 2 is
  // found for target 1. Only the active list is searched, so pending instances must come from the
  // other two walks.
  h.forEachOfObject = [](int32_t object, InstanceVisitor v, void* c) {
    std::vector<Inst*> mine;
    for (Inst* i : g_room->active) {
      int32_t o = i->object;
      while (o >= 0 && o != object) o = g_room->parent.count(o) ? g_room->parent[o] : -1;
      if (o == object) mine.push_back(i);
    }
    Visit(mine, v, c);
  };
  // Searches every instance of the room, including pending and dead ones and those in no list, and
  // adds nothing to g_visits.
  s.instances.findById = [](int32_t id) -> CInstance* {
    for (Inst* i : g_room->all)
      if (i->id == id) return AsC(i);
    return nullptr;
  };
  s.instances.instanceFlags = [](CInstance* c) { return AsInst(c)->flags; };
  s.instances.instanceId = [](CInstance* c) { return AsInst(c)->id; };
  s.instances.objectIndex = [](CInstance* c) { return AsInst(c)->object; };
  // A chain that runs out ends at -1, which matches no real object index.
  h.objectIsOrDescends = [](int32_t o, int32_t ancestor) {
    while (o >= 0 && o != ancestor) o = g_room->parent.count(o) ? g_room->parent[o] : -1;
    return o == ancestor;
  };
  h.objectName = [](int32_t o) -> const char* { return o == 1 ? "o_parent" : o == 2 ? "o_child" : nullptr; };
  s.instances.slotCount = [](CInstance*) { return 1; };
  // The address of the single slot serves as an array of one, in line with the slot count of 1.
  s.instances.slotArray = [](CInstance* c) { return &AsInst(c)->slot0; };
  return s;
}

class Targets : public ::testing::Test {
protected:
  // The live contracts are saved before the fake ones go in; the other way round, TearDown would
  // restore the fakes.
  void SetUp() override {
    g_room = &room;
    room.parent[2] = 1;  // o_child descends from o_parent
    saved_ = CoreContracts::Live();
    RoomServices().Install();
  }
  // The fake entries are taken out before the pointer they use is cleared. The room itself is
  // destroyed later, with the fixture.
  void TearDown() override {
    saved_.Install();
    g_room = nullptr;
  }
  CoreContracts saved_;
  Room room;
  static constexpr int32_t kSlotVar = VARIABLE_ID_SLOT_BASE + 0;
};

// Answers -1 when the target names no instance and -2 when the value is not a number, so the tests
// must not store those two values.
double Read(int32_t target) {
  RValue r;
  if (!Variable_GetValueForTarget(target, VARIABLE_ID_SLOT_BASE, ARRAY_INDEX_NONE, &r)) return -1;
  return r.Kind() == VALUE_NUMBER ? r.real : -2;
}

}  // namespace

TEST_F(Targets, ReadsTheFirstLiveInstanceTheTargetNames) {
  Inst* dead = room.Add(100001, 1, &room.active);
  dead->flags = INSTANCE_FLAG_DEACTIVATED;
  Inst* a = room.Add(100002, 2, &room.active);
  RValue_MakeReal(&dead->slot0, 1);
  RValue_MakeReal(&a->slot0, 2);
  struct Case {
    int32_t target;
    double want;
  } cases[] = {
      {TARGET_ALL, 2}, {1, 2}, {2, 2}, {100002, 2}, {100001, 1},  // ids skip only destroyed ones
      {100099, -1},    {5, -1}, {TARGET_SELF, -1}, {-5, -1},
  };
  // An expected -1 also means that the access error must say no instance was found. Targets "all"
  // and 1 pass over the deactivated instance and read 2 from the next one, which matches object 1
  // through its parent.
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.target), c.want) << c.target;
    EXPECT_EQ(g_AccessError.noInstance, c.want == -1) << c.target;
  }
}

TEST_F(Targets, FirstInstanceStopsTheWalkWhereItFindsOne) {
  Inst* dead = room.Add(100001, 2, &room.active);
  dead->flags = INSTANCE_FLAG_DESTROYED;
  Inst* child = room.Add(100002, 2, &room.active);
  Inst* parent = room.Add(100003, 1, &room.active);
  room.Add(100004, 1, &room.active);
  Inst* waiting = room.Add(100005, 3, &room.pendingChange);
  struct Case {
    int32_t target;
    Inst* want;
    int visits;  // the walk ends at the first live match
  } cases[] = {
      {TARGET_ALL, child, 2}, {1, child, 2}, {2, child, 2}, {100003, parent, 0},
      {3, waiting, 1},        {100001, nullptr, 0}, {7, nullptr, 1}, {TARGET_SELF, nullptr, 0},
  };
  // Visits traced: "all", 1 and 2 pass the destroyed instance and stop at the child, which makes
  // 2. Ids are looked up without a walk, so 0. Object 3 has no active instance and is met first in
  // the pending change list, so 1. Object 7 looks at that same pending instance and rejects it,
  // also 1.
  for (const Case& c : cases) {
    g_visits = 0;
    EXPECT_EQ(Target_First(c.target), AsC(c.want)) << c.target;
    EXPECT_EQ(g_visits, c.visits) << c.target;
  }
}

TEST_F(Targets, ObjectReadFallsBackToAPendingChildInstance) {
  Inst* pending = room.Add(100005, 2, &room.pendingActivation);
  RValue_MakeReal(&pending->slot0, 9);
  // The active list is empty, so the value can only come from the pending activation list, where
  // object 2 matches target 1 by descent.
  EXPECT_EQ(Read(1), 9.0);  // a child of o_parent waiting to be activated
  RValue r;
  EXPECT_TRUE(Variable_GetSlotForTarget(2, 0, ARRAY_INDEX_NONE, &r));   // exact object
  EXPECT_FALSE(Variable_GetSlotForTarget(1, 0, ARRAY_INDEX_NONE, &r));  // slot forms match exactly
}

TEST_F(Targets, WritesReachEveryLiveInstanceOrReport) {
  Inst* a = room.Add(100001, 1, &room.active);
  Inst* b = room.Add(100002, 2, &room.active);
  Inst* c = room.Add(100003, 2, &room.pendingChange);
  RValue v;
  RValue_MakeReal(&v, 4);
  // One write covers three kinds of match: the object itself, an active child, and a child waiting
  // in the pending change list.
  EXPECT_TRUE(Variable_SetValueForTarget(1, kSlotVar, ARRAY_INDEX_NONE, &v));
  EXPECT_EQ(a->slot0.real, 4.0);
  EXPECT_EQ(b->slot0.real, 4.0);
  EXPECT_EQ(c->slot0.real, 4.0);

  // Emptying the lists hides the instances from the walks but not from the id lookup, so the id
  // case below uses one that was never added.
  room.active.clear();
  room.pendingChange.clear();
  // Object targets add a name to the message, while "all" and ids do not. Object 7 has no name in
  // the fake table and prints as '(null)'.
  struct Case {
    int32_t target;
    const char* message;
  } cases[] = {
      {TARGET_ALL, "Unable to find any instance for object index '-3'"},
      {100050, "Unable to find any instance for object index '100050'"},
      {2, "Unable to find any instance for object index '2' name 'o_child'"},
      {7, "Unable to find any instance for object index '7' name '(null)'"},
  };
  for (const Case& k : cases) {
    // A new capture for each case, so that One sees the error of this call alone.
    ErrorCapture errors;
    EXPECT_FALSE(Variable_SetValueForTarget(k.target, kSlotVar, ARRAY_INDEX_NONE, &v));
    EXPECT_TRUE(errors.One(k.message)) << k.target;
  }
  EXPECT_TRUE(Variable_SetSlotForTarget(7, 0, ARRAY_INDEX_NONE, &v));  // slot forms stay silent
}

TEST_F(Targets, CheckedReadsReportWhatFailed) {
  Inst* a = room.Add(100001, 1, &room.active);
  RValue_MakeArray(&a->slot0);
  // Writing element 1 makes an array of two elements. Index 4 is therefore outside the range [1,2]
  // reported below, while index 1 reads back 5.
  RValue_SetReal(RValue_ElementPtrForWrite(&a->slot0, 1), 5);
  // For an object without a name the checked read prints '<undefined>', where the write in the
  // test above prints '(null)'. The two texts differ and are both fixed here.
  struct Case {
    int32_t target;
    int32_t index;
    const char* message;
  } cases[] = {
      {1, 4, "Variable Index [0,4] out of range [1,2] - 1.100000(100000,4)"},
      {3, ARRAY_INDEX_NONE, "Unable to find any instance for object index '3' name '<undefined>'"},
  };
  for (const Case& c : cases) {
    ErrorCapture errors;
    RValue r;
    EXPECT_FALSE(Variable_GetValueForTargetChecked(c.target, kSlotVar, c.index, &r));
    EXPECT_TRUE(errors.One(c.message)) << c.target;
  }
  ErrorCapture errors;
  RValue r;
  EXPECT_TRUE(Variable_GetValueForTargetChecked(1, kSlotVar, 1, &r));
  EXPECT_EQ(r.real, 5.0);
  EXPECT_TRUE(errors.None());
}

TEST_F(Targets, WithRunsBackwardsOverLiveInstances) {
  Inst* a = room.Add(100001, 1, &room.active);
  Inst* gone = room.Add(100002, 1, &room.active);
  gone->flags = INSTANCE_FLAG_DESTROYED;
  Inst* b = room.Add(100003, 2, &room.active);
  Inst* c = room.Add(100004, 1, &room.active);
  // Plays the caller of the with-statement. It is in no list of the room, so it cannot turn up as
  // a target.
  Inst runner(200000, 9);
  CInstance* self = AsC(&runner);
  CInstance* other = nullptr;
  WithIterator it;
  // Four instances are active and one is destroyed, hence 3. Begin already sets self to the first
  // instance to run, which is why the loop tests Next at its end.
  ASSERT_EQ(WithIterator_Begin(&it, &self, &other, TARGET_ALL), 3);
  std::vector<int32_t> order;
  do {
    order.push_back(AsInst(self)->id);
    // Inside the body, other is the instance that was self before Begin.
    EXPECT_EQ(other, AsC(&runner));
  } while (WithIterator_Next(&it, &self));
  EXPECT_FALSE(WithIterator_Next(&it, &self));  // stays finished
  // End puts back both pointers, including an other that was null.
  WithIterator_End(&it, &self, &other);
  EXPECT_EQ(order, (std::vector<int32_t>{100004, 100003, 100001}));
  EXPECT_EQ(self, AsC(&runner));
  EXPECT_EQ(other, nullptr);
  (void)a;
  (void)b;
  (void)c;
}

TEST_F(Targets, WithTargetsWithoutAList) {
  Inst me(100010, 1), them(100011, 1);
  CInstance* self = AsC(&me);
  CInstance* other = AsC(&them);
  struct Case {
    int32_t target;
    int32_t count;
  } cases[] = {{TARGET_SELF, 1}, {TARGET_OTHER, 1}, {-5, -1}, {-20, 0}, {100077, 0}, {8, 0}};
  // The same self and other go through all the cases, so each End must restore them or the next
  // case starts from the wrong pair. End is called whatever Begin answered, also for 0 and -1.
  for (const Case& c : cases) {
    WithIterator it;
    EXPECT_EQ(WithIterator_Begin(&it, &self, &other, c.target), c.count) << c.target;
    // Targeting other swaps the pair for the length of the body.
    if (c.target == TARGET_OTHER) {
      EXPECT_EQ(self, AsC(&them));
      EXPECT_EQ(other, AsC(&me));
    }
    // With at most one instance to run, the first Next has to finish.
    EXPECT_FALSE(WithIterator_Next(&it, &self));
    WithIterator_End(&it, &self, &other);
    EXPECT_EQ(self, AsC(&me));
    EXPECT_EQ(other, AsC(&them));
  }
}

TEST_F(Targets, ObjectWithListsPendingInstancesOnce) {
  Inst* a = room.Add(100001, 1, &room.active);
  room.pendingChange.push_back(a);  // also pending: listed once, moved to the end
  Inst* p = room.Add(100002, 1, &room.pendingActivation);
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  WithIterator it;
  // The walk meets a, then a again, then p. Keeping only the last place of a gives the list a, p,
  // and running it from the end starts with p.
  ASSERT_EQ(WithIterator_Begin(&it, &self, &other, 1), 2);
  EXPECT_EQ(self, AsC(p));
  ASSERT_TRUE(WithIterator_Next(&it, &self));
  EXPECT_EQ(self, AsC(a));
  EXPECT_FALSE(WithIterator_Next(&it, &self));
  WithIterator_End(&it, &self, &other);
}

// An instance listed again takes its last place, whatever lies between: the body runs
// for the last place first.
TEST_F(Targets, ObjectWithListsKeepEachInstancesLastPlace) {
  Inst* a = room.Add(100001, 1, &room.active);
  Inst* b = room.Add(100002, 1, &room.active);
  Inst* c = room.Add(100003, 1, &room.active);
  room.pendingChange.push_back(a);
  room.pendingActivation.push_back(b);
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  WithIterator it;
  ASSERT_EQ(WithIterator_Begin(&it, &self, &other, 1), 3);
  // Begin has already put the first instance in self, so it is recorded before Next is called.
  std::vector<CInstance*> order = {self};
  while (WithIterator_Next(&it, &self)) order.push_back(self);
  WithIterator_End(&it, &self, &other);
  // The walk finds a, b, c (the object), a (pending change), b (pending activation): the
  // list is c, a, b, and the body runs from its end.
  EXPECT_EQ(order, (std::vector<CInstance*>{AsC(b), AsC(a), AsC(c)}));
}

// Rooms of many instances, some destroyed: each pass of an object's with-statement runs
// every live one once, last first, and a with-statement over the same object inside the
// body (the list each one makes) leaves the outer pass where it was.
TEST_F(Targets, ObjectWithPassesEveryLiveInstanceAlsoWhenNested) {
  for (const int count : {1, 63, 64, 65, 150}) {
    // Each count gets its own room, which g_room must point to while it lives; the pointer goes
    // back to the fixture's room before this one is destroyed.
    Room many;
    g_room = &many;
    std::vector<int32_t> live;
    for (int k = 0; k < count; ++k) {
      Inst* i = many.Add(100001 + k, 1, &many.active);
      // Destroys k = 3, 10, 17 and so on: of 150 instances 21 are destroyed and 129 remain.
      // Inserting at the front builds the expected list last first, the order in which the body
      // runs.
      if (k % 7 == 3) i->flags = INSTANCE_FLAG_DESTROYED;
      else live.insert(live.begin(), i->id);
    }
    Inst runner(200000, 9);
    CInstance* self = AsC(&runner);
    CInstance* other = nullptr;
    WithIterator outer;
    ASSERT_EQ(WithIterator_Begin(&outer, &self, &other, 1), static_cast<int32_t>(live.size())) << count;
    std::vector<int32_t> order;
    do {
      order.push_back(AsInst(self)->id);
      // The inner statement moves its own copies, so a change in the outer order can only come
      // from the iterators disturbing each other.
      CInstance* innerSelf = self;
      CInstance* innerOther = other;
      WithIterator inner;
      std::vector<int32_t> innerOrder;
      // The do loop needs at least one instance, because its body runs before Next is asked. End
      // follows in either case.
      if (WithIterator_Begin(&inner, &innerSelf, &innerOther, 1) > 0) {
        do innerOrder.push_back(AsInst(innerSelf)->id);
        while (WithIterator_Next(&inner, &innerSelf));
      }
      WithIterator_End(&inner, &innerSelf, &innerOther);
      EXPECT_EQ(innerOrder, live) << count;
      EXPECT_EQ(innerSelf, self) << count;
    } while (WithIterator_Next(&outer, &self));
    WithIterator_End(&outer, &self, &other);
    EXPECT_EQ(order, live) << count;
    EXPECT_EQ(self, AsC(&runner)) << count;
    g_room = &room;
  }
}

namespace {

// A scope chain of two script objects with a map of slots each.
struct ScopeObj {
  std::map<int32_t, RValue> slots;
  ScopeObj* next = nullptr;
  ~ScopeObj() {
    for (auto& [k, v] : slots) RValue_Free(&v);
  }
};
// The first object of the chain, global because the scopeFirst entry has no capture.
ScopeObj* g_scope = nullptr;

VXObjectBase* AsObj(ScopeObj* s) { return reinterpret_cast<VXObjectBase*>(s); }
ScopeObj* AsScope(VXObjectBase* o) { return reinterpret_cast<ScopeObj*>(o); }

}  // namespace

TEST_F(Targets, ScopeChainFindsSetsAndDeletes) {
  ScopeObj inner, outer;
  inner.next = &outer;
  g_scope = &inner;
  // Builds the room's entries again and adds the scope ones, since Install puts in a whole set.
  // The contracts saved in SetUp are still the ones TearDown restores.
  CoreContracts h = RoomServices();
  h.interpreter.scopeFirst = [] { return AsObj(g_scope); };
  h.interpreter.scopeNext = [](VXObjectBase* o) { return AsObj(AsScope(o)->next); };
  // Looks without creating: null tells the chain search to go on to the next object.
  h.scriptObjects.findSlot = [](VXObjectBase* o, int32_t slot) -> RValue* {
    auto it = AsScope(o)->slots.find(slot);
    return it == AsScope(o)->slots.end() ? nullptr : &it->second;
  };
  // Creates a missing slot as unset. The map keeps its elements in place, so the returned pointer
  // stays good when other slots are added.
  h.scriptObjects.getSlot = [](VXObjectBase* o, int32_t slot) -> RValue* {
    auto [it, added] = AsScope(o)->slots.try_emplace(slot);
    if (added) RValue_MakeUnset(&it->second);
    return &it->second;
  };
  h.Install();

  RValue_MakeReal(&outer.slots[3], 30);
  outer.slots[3].flags = RVALUE_FLAG_SLOT_1;  // not deletable
  RValue r, v;
  ASSERT_TRUE(Variable_Scope_Get(VARIABLE_ID_SLOT_BASE + 3, ARRAY_INDEX_NONE, &r));
  EXPECT_EQ(r.real, 30.0);
  // No object in the chain has slot 4. The result still held 30 from the read before, so a failed
  // read must overwrite it with unset.
  EXPECT_FALSE(Variable_Scope_Get(VARIABLE_ID_SLOT_BASE + 4, ARRAY_INDEX_NONE, &r));
  EXPECT_EQ(r.Kind(), VALUE_UNSET);

  RValue_MakeReal(&v, 31);
  Variable_Scope_Set(VARIABLE_ID_SLOT_BASE + 3, &v, ARRAY_INDEX_NONE);  // where it is set: outer
  EXPECT_EQ(outer.slots[3].real, 31.0);
  // Writing to an existing slot changes its value and keeps its flags. A new slot, as below, gets
  // all the flags, and that is what lets it be deleted later.
  EXPECT_EQ(outer.slots[3].flags, RVALUE_FLAG_SLOT_1);
  Variable_Scope_Set(VARIABLE_ID_SLOT_BASE + 4, &v, ARRAY_INDEX_NONE);  // new: the first object
  EXPECT_EQ(inner.slots[4].real, 31.0);
  EXPECT_EQ(inner.slots[4].flags, RVALUE_FLAG_SLOT_ALL);

  // Slot 3 is found in the outer object but its flags forbid deletion, so the call answers false
  // and the value stays 31.
  EXPECT_FALSE(Variable_Scope_Delete(VARIABLE_ID_SLOT_BASE + 3, ARRAY_INDEX_NONE));
  EXPECT_EQ(outer.slots[3].real, 31.0);
  EXPECT_TRUE(Variable_Scope_Delete(VARIABLE_ID_SLOT_BASE + 4, ARRAY_INDEX_NONE));
  EXPECT_EQ(inner.slots[4].Kind(), VALUE_UNSET);
  // Slot 9 was never set anywhere: deleting a missing variable counts as success.
  EXPECT_TRUE(Variable_Scope_Delete(VARIABLE_ID_SLOT_BASE + 9, ARRAY_INDEX_NONE));
  // The chain objects are locals of this test, so the global must not outlive them.
  g_scope = nullptr;
}
