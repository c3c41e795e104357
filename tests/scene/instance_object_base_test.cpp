// The object base under instances: the robin-hood map, the chained hash, value cells,
// the member-adding family and the free-object pool.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/object_base.h"
#include "core/robin_hood.h"
#include "core/rvalue.h"
#include "core/variables.h"
#include "support/core_contracts.h"

namespace {

// Drives the storage under instances directly: two hash containers, the slots in which an object
// keeps its variables, and the pool that takes freed objects. V turns small integers into
// pointers, so the containers can be checked without allocating values; the tests compare these
// pointers and do not dereference them. The map tests check against known counts or a std::set
// model, while the object tests watch process-wide counters change as objects come and go. The
// dispose test replaces the live service table and has to put the saved one back before it ends.
void* V(intptr_t x) { return reinterpret_cast<void*>(x); }

TEST(RobinHoodMapTest, GrowsPastSixtyPercentAndKeepsEveryKey) {
  RobinHoodMap m(8, RobinHoodMap::HashKind::Int);
  // The load is checked before each insert: the fifth key sees a count of 4, which is not above
  // the threshold, so the capacity stays 8. The sixth sees 5 and doubles it.
  for (int k = 1; k <= 5; ++k) m.Insert(k * 7, V(k));
  EXPECT_EQ(8, m.Capacity());
  m.Insert(1000, V(6));  // count 5 is above the threshold 4: grow first
  EXPECT_EQ(16, m.Capacity());
  EXPECT_EQ(6, m.Count());
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(V(k), m.Find(k * 7));
  EXPECT_EQ(V(6), m.Find(1000));
  EXPECT_EQ(-1, m.FindIndex(8));
}

TEST(RobinHoodMapTest, ReplacingAKeyKeepsTheCount) {
  RobinHoodMap m;
  m.Insert(3, V(1));
  m.Insert(3, V(2));
  EXPECT_EQ(1, m.Count());
  EXPECT_EQ(V(2), m.Find(3));
}

// Every kind of key, many keys, removals in between: the map must agree with a model.
TEST(RobinHoodMapTest, AgreesWithAModelUnderInsertsAndRemovals) {
  for (auto kind : {RobinHoodMap::HashKind::Int, RobinHoodMap::HashKind::Index, RobinHoodMap::HashKind::Key64,
                    RobinHoodMap::HashKind::Pointer}) {
    RobinHoodMap m(4, kind);
    // The model holds only keys, because the value is always key + 1. That also keeps the value
    // for key 0 distinct from the null of a failed lookup.
    std::set<int64_t> model;
    std::mt19937 rng(7);
    for (int step = 0; step < 4000; ++step) {
      int64_t key = static_cast<int64_t>(rng() % 600);
      // Spreads 0..599 over both halves of the 64-bit key without collisions: 31 becomes high word
      // 1 and low word 2. A hash that ignored one half would still have to tell these keys apart.
      if (kind == RobinHoodMap::HashKind::Key64) key = (key % 15) << 32 | (key / 15);
      // Multiples of 16, like the addresses of aligned allocations, whose low bits carry no
      // information.
      if (kind == RobinHoodMap::HashKind::Pointer) key <<= 4;
      if (rng() % 3 == 0) {
        EXPECT_EQ(model.erase(key) == 1, m.Remove(key));
      } else {
        m.Insert(key, V(static_cast<intptr_t>(key + 1)));
        model.insert(key);
      }
    }
    ASSERT_EQ(static_cast<int32_t>(model.size()), m.Count());
    for (int64_t key : model) ASSERT_EQ(V(static_cast<intptr_t>(key + 1)), m.Find(key)) << key;
    // The inline lookup (its first look at the home place, then the walk) agrees.
    for (int64_t key = 0; key < 600 && kind == RobinHoodMap::HashKind::Int; ++key)
      ASSERT_EQ(model.count(key) ? V(static_cast<intptr_t>(key + 1)) : nullptr, m.FindInt(key)) << key;
    int32_t cursor = -1, seen = 0;
    while (m.Next(&cursor)) ++seen;
    EXPECT_EQ(m.Count(), seen);
  }
}

// Lookups keep a found value with the map's stamp: the stamp must change whenever a key
// loses its value or gets another, and no two maps (one freed, one made at its address)
// may share one.
TEST(RobinHoodMapTest, TheStampChangesWheneverAKeyLosesOrChangesItsValue) {
  struct Case {
    const char* what;
    void (*change)(RobinHoodMap& m);
    bool changes;
  } cases[] = {
      {"a new key", [](RobinHoodMap& m) { m.Insert(99, V(99)); }, false},
      {"a key given the value it has", [](RobinHoodMap& m) { m.Insert(7, V(1)); }, false},
      {"a key given another value", [](RobinHoodMap& m) { m.Insert(7, V(2)); }, true},
      {"a key removed", [](RobinHoodMap& m) { m.Remove(7); }, true},
      {"an absent key removed", [](RobinHoodMap& m) { m.Remove(12345); }, false},
      {"emptied", [](RobinHoodMap& m) { m.Clear(); }, true},
      {"an entry taken out",
       [](RobinHoodMap& m) {
         int32_t cursor = -1;
         RobinHoodMap::Entry e;
         m.TakeNext(&cursor, &e);
       },
       true},
      {"grown", [](RobinHoodMap& m) { m.Grow(); }, false},
  };
  for (const Case& c : cases) {
    RobinHoodMap m(8, RobinHoodMap::HashKind::Int);
    m.Insert(7, V(1));
    m.Insert(8, V(3));
    // Read after both inserts, so only the change under test can move the stamp. Growing must
    // leave it alone: entries move, but each key keeps its value.
    const uint64_t before = m.Stamp();
    c.change(m);
    EXPECT_EQ(c.changes, m.Stamp() != before) << c.what;
  }
  std::set<uint64_t> stamps;
  // Each map is deleted before the next is made, so the allocator may hand out the same address
  // again. A stamp taken from the address, or restarted for each map, would repeat and make insert
  // report false.
  for (int i = 0; i < 100; ++i) {
    auto* m = new RobinHoodMap(8, RobinHoodMap::HashKind::Int);
    EXPECT_TRUE(stamps.insert(m->Stamp()).second);
    delete m;
  }
}

TEST(HashTest, KeepsInsertionOrderPerBucketAndDeletesTheFirst) {
  Hash h(4);
  h.Insert(1, V(10));
  h.Insert(5, V(50));  // same bucket as 1
  // Unlike the robin-hood map, this container keeps a second entry for a repeated key. Find
  // returns the older value, 10, until Delete removes that entry and uncovers 11.
  h.Insert(1, V(11));
  EXPECT_EQ(V(10), h.Find(1));
  EXPECT_TRUE(h.Delete(1));
  EXPECT_EQ(V(11), h.Find(1));
  EXPECT_FALSE(h.Delete(9));
  EXPECT_EQ(2, h.Count());
  int disposed = 0;
  // The callback captures nothing, so it reaches the local count through a static pointer, which
  // is set again on each run.
  static int* counter;
  counter = &disposed;
  h.Clear([](void*) { ++*counter; });
  EXPECT_EQ(2, disposed);
  EXPECT_EQ(nullptr, h.Find(5));
}

TEST(ObjectBaseTest, GetSlotCreatesOnceWithTheDefaultKind) {
  VXObjectBase o(0, VALUE_UNSET);
  RValue* a = o.GetSlot(4);
  EXPECT_EQ(uint32_t{VALUE_UNSET}, a->Kind());
  EXPECT_EQ(a, o.GetSlot(4));
  // A plain lookup must not create the slot; only GetSlot does.
  EXPECT_EQ(nullptr, o.FindMapSlot(5));
  EXPECT_EQ(a, o.FindMapSlot(4));
}

TEST(ObjectBaseTest, CellsAreRecycledWhenAnObjectGoes) {
  int32_t before = 0;
  {
    VXObjectBase o(0, VALUE_UNDEFINED);
    RValue_MakeString(o.GetSlot(1), "text");
    o.GetSlot(2);
    // Read while the object still holds its two cells, so the rise of 2 is what its destructor
    // gives back. The next object takes one of them, leaving before + 1.
    before = ValueCell_RecycledCount();
  }
  EXPECT_EQ(before + 2, ValueCell_RecycledCount());
  VXObjectBase again(0, VALUE_UNDEFINED);
  again.GetSlot(9);
  EXPECT_EQ(before + 1, ValueCell_RecycledCount());
}

TEST(ObjectBaseTest, MembersAreIgnoredOnANonExtensibleObject) {
  VXObjectBase o(0, VALUE_UNSET);
  o.flags &= ~OBJECT_FLAG_EXTENSIBLE;
  // The call still returns the flags it was given, 3, but stores nothing, so not even the map is
  // created.
  EXPECT_EQ(3u, o.AddMemberInt("instance_test_member", 5, 3));
  EXPECT_EQ(nullptr, o.map);
  o.flags |= OBJECT_FLAG_EXTENSIBLE;
  o.AddMemberString("instance_test_member", "first", 2);
  o.AddMemberBool("instance_test_member", true, 6);  // releases the text
  RValue* v = o.FindSlotByName("instance_test_member");
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(uint32_t{VALUE_BOOL}, v->Kind());
  EXPECT_EQ(6u, v->flags);
  EXPECT_TRUE(o.HasVariable("instance_test_member"));
  EXPECT_FALSE(o.HasVariable("instance_test_never_named"));
}

// Kept outside the test because the service callbacks capture nothing and need a fixed place to
// record their calls.
struct DisposeSpy {
  int calls = 0;
  VXObjectBase* self = nullptr;
} g_dispose;

TEST(ObjectBaseTest, FreeCallsDisposeOnceAndPoolsTheObject) {
  const CoreContracts saved = CoreContracts::Live();
  CoreContracts services = saved;
  // Stands for the dispose method: getProperty hands it out and isCallable recognises it by
  // address. It is static so that the captureless callbacks can name it.
  static VXObjectBase marker(0, VALUE_UNSET);
  services.scriptObjects.getProperty = [](VXObjectBase*, RValue* result, const char* name) {
    if (std::string(name) == "dispose") {
      result->bits = 0;
      result->obj = &marker;
      result->flags = 0;
      result->kind = VALUE_OBJECT;
    }
  };
  services.scriptObjects.isCallable = [](const RValue* v) { return v->obj == &marker; };
  services.scriptObjects.call = [](VXObjectBase* self, RValue*, RValue*, int, RValue*) {
    ++g_dispose.calls;
    g_dispose.self = self;
    return 0;
  };
  services.Install();
  g_dispose = {};
  VXObjectBase* o = VXObjectBase::Alloc(0, VALUE_UNSET, false);
  o->GetSlot(1);
  // The object goes to the pool instead of being deleted, which is why o->map can still be read
  // below and why the next Alloc returns the same address.
  VXObjectBase::Free(o, false);
  EXPECT_EQ(1, g_dispose.calls);
  EXPECT_EQ(o, g_dispose.self);
  EXPECT_EQ(nullptr, o->map);
  VXObjectBase* again = VXObjectBase::Alloc(2, VALUE_UNSET, false);
  EXPECT_EQ(o, again);
  EXPECT_EQ(0, again->generation);
  EXPECT_EQ(2, again->slotCount);
  // Restored before the second Free, so the spy callbacks do not take part in it.
  saved.Install();
  VXObjectBase::Free(again, false);
  VXObjectBase::FreePool();
  EXPECT_EQ(0, VXObjectBase::PoolSize());
}

TEST(ObjectBaseTest, ScriptReferencesAreDeletedNotPooled) {
  const int32_t pooled = VXObjectBase::PoolSize();
  // A CScriptRef holds values beyond those of the base object. If it were pooled, a later
  // VXObjectBase::Alloc could hand it out as a plain object.
  CScriptRef* r = new CScriptRef(0, VALUE_UNSET);
  RValue_MakeString(&r->held[0], "bound");
  VXObjectBase::Free(r, false);
  EXPECT_EQ(pooled, VXObjectBase::PoolSize());
}

}  // namespace
