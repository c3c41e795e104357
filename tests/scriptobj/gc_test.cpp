// The collector: the object table, the write barrier, roots, what a collection frees and
// keeps, dispose calls and the thread hand-over, and the choice of the next generation.
#include <string>
#include <vector>

#include "core/instance.h"
#include "core/object_base.h"
#include "core/robin_hood.h"
#include "data/ds.h"
#include "data/ds_internal.h"
#include "data/ds_types.h"
#include "scene/layer.h"
#include "scriptobj/scriptobj_services.h"
#include "scriptobj_fixture.h"

namespace {

class GCTest : public ScriptObjTest {};

int g_disposeCalls = 0;
void CountDispose(RValue&, CInstance*, CInstance*, int, RValue*) { ++g_disposeCalls; }

VXObjectBase* WithDispose() {
  VXObjectBase* o = JS_NewPlainObject();
  o->AddMemberObject("dispose", JS_NewBuiltinFunction(CountDispose, 0), PROP_ALL);
  return o;
}

// With the collector off nothing is remembered, rooted or collected; the table still
// holds what was made, so that shutdown frees it.
TEST_F(GCTest, WithTheCollectorOffNothingIsCollectedButTheTableHoldsWhatWasMade) {
  GC_SetForcedOn(false);
  VXObjectBase* o = JS_NewPlainObject();
  EXPECT_GE(o->gcIndex, 0);
  EXPECT_EQ(GC_RootPush(o), o);
  EXPECT_EQ(GC_RootTop(), nullptr);  // nothing was pushed
  VXObjectBase* old = JS_NewPlainObject();
  old->generation = 3;
  GC_WriteBarrier(old, o);
  EXPECT_FALSE(GC_IsRemembered(0, o));
  const int32_t pass = GC_Pass();
  GC_Collect();
  EXPECT_EQ(GC_Pass(), pass);
  VXObjectBase::Free(o, false);
  VXObjectBase::Free(old, false);
}

TEST_F(GCTest, StoringAYoungObjectIntoAnOldContainerRemembersBoth) {
  VXObjectBase* young = JS_NewPlainObject();
  VXObjectBase* old = JS_NewPlainObject();
  old->generation = 3;
  GC_WriteBarrier(old, young);
  EXPECT_TRUE(GC_IsRemembered(0, young));
  EXPECT_TRUE(GC_IsRemembered(1, old));
  EXPECT_TRUE(GC_IsRemembered(2, old));
  EXPECT_FALSE(GC_IsRemembered(3, old));
  // A store the other way round records nothing.
  VXObjectBase* other = JS_NewPlainObject();
  GC_WriteBarrier(young, other);
  EXPECT_FALSE(GC_IsRemembered(0, other));
  // An object freed by its owner leaves every remembered set with the table.
  VXObjectBase::Free(old, false);
  EXPECT_FALSE(GC_IsRemembered(1, old));
  EXPECT_FALSE(GC_IsRemembered(2, old));
}

TEST_F(GCTest, RootStackPopsInOrderAndAnEmptyPopStaysEmpty) {
  VXObjectBase* a = JS_NewPlainObject();
  VXObjectBase* b = JS_NewPlainObject();
  GC_RootPush(a);
  GC_RootPush(b);
  EXPECT_EQ(GC_RootTop(), b);
  EXPECT_EQ(GC_RootPop(), 1);
  EXPECT_EQ(GC_RootTop(), a);
  EXPECT_EQ(GC_RootPop(), 0);
  EXPECT_EQ(GC_RootPop(), 0);
  EXPECT_EQ(GC_RootTop(), nullptr);
}

TEST_F(GCTest, ACollectionFreesTheUnreachableAndKeepsWhatRootsReach) {
  VXObjectBase* root = Struct({{"n", 1}});
  VXObjectBase* child = Struct({{"n", 2}});
  VXObjectBase* inArray = Struct({{"n", 3}});
  root->AddMemberObject("child", child, PROP_ALL);
  RValue array, element;
  RValue_MakeArray(&array);
  RValue_MakeObjectRef(&element, inArray);
  RefArray_SetElement(&array, &element, 4);
  root->AddMemberValue("list", &array, PROP_ALL);
  RValue_Free(&array);
  for (int i = 0; i < 10; ++i) Struct({{"garbage", double(i)}});
  const int32_t before = GC_ObjectCount();
  GC_RootPush(root);
  GC_Collect();
  GC_RootPop();
  // The ten structs went; the root, its member, the struct held in its array, and the
  // function objects and holders the set-up made stay.
  EXPECT_EQ(GC_ObjectCount(), before - 10);
  EXPECT_EQ(GC_Stats().lastFreed, 10);
  EXPECT_EQ(Number(child, "n"), 2);
  EXPECT_EQ(Number(inArray, "n"), 3);
  EXPECT_GE(VXObjectBase::PoolSize(), 10);
}

TEST_F(GCTest, AYoungObjectKeptOnlyByARememberedOldObjectSurvivesAYoungCollection) {
  VXObjectBase* old = Struct({});
  old->generation = 2;
  VXObjectBase* young = Struct({{"v", 7}});
  GC_RootPush(old);
  old->AddMemberObject("young", young, PROP_ALL);  // charged to `old` through the root top
  GC_RootPop();
  EXPECT_TRUE(GC_IsRemembered(0, young));
  GC_SetNextGeneration(0);
  GC_Collect();
  EXPECT_EQ(Number(young, "v"), 7);
  EXPECT_GE(young->markPass, GC_Pass());
}

VXObjectBase* g_runningLocals = nullptr;

// "Locals" objects keep what their slots and their enclosing scopes hold; the locals of
// running code and the bare instance layer scripts run on are roots of every collection.
TEST_F(GCTest, LocalsScopesRunningLocalsAndTheScriptInstanceKeepWhatTheyHold) {
  enum Holder { kCapturedScope, kRunningLocals, kUntrackedRunningLocals, kLayerScriptInstance };
  for (Holder holder : {kCapturedScope, kRunningLocals, kUntrackedRunningLocals, kLayerScriptInstance}) {
    SCOPED_TRACE(static_cast<int>(holder));
    VXObjectBase* kept = Struct({{"v", 9}});
    RValue value;
    RValue_MakeObjectRef(&value, kept);
    CScriptRef* function = nullptr;
    switch (holder) {
      case kCapturedScope: {
        // A function value's scope is an inner call's locals; the struct sits one scope up.
        VXObjectBase* outer = Locals_Create(2);
        RValue_Copy(&outer->slots[1], &value);
        VXObjectBase* inner = Locals_Create(2);
        inner->scope = outer;
        function = JS_NewBuiltinFunction(nullptr, 0);
        RValue_MakeObjectRef(&function->held[0], inner);
        GC_RootPush(function);
        break;
      }
      case kRunningLocals:
      case kUntrackedRunningLocals: {
        // A run's own locals stay out of the collector's table: shown as a root, they
        // still keep what they hold.
        g_runningLocals = holder == kRunningLocals ? Locals_Create(3) : Locals_CreateRunning(3);
        EXPECT_EQ(g_runningLocals->gcIndex < 0, holder == kUntrackedRunningLocals);
        RValue_Copy(&g_runningLocals->slots[2], &value);
        ScriptobjServices so = Scriptobj_GetServices();
        so.visitRunningLocals = [](void (*visit)(VXObjectBase*, void*), void* data) { visit(g_runningLocals, data); };
        Scriptobj_SetServices(so);
        break;
      }
      case kLayerScriptInstance:
        Layer_MakeScriptInstance();
        RValue_Copy(Layer_ScriptInstance->GetMapSlot(0), &value);
        break;
    }
    for (int i = 0; i < 5; ++i) Struct({{"garbage", double(i)}});
    GC_SetNextGeneration(0);
    GC_Collect();
    EXPECT_GE(GC_Stats().lastFreed, 5);  // the garbage went
    EXPECT_EQ(kept->markPass, GC_Pass());
    EXPECT_EQ(Number(kept, "v"), 9);
    if (function) GC_RootPop();
    Scriptobj_SetServices(ScriptobjServices_Default());
    if (holder == kUntrackedRunningLocals) {
      // Captured, they enter the table like any object; freed, they leave it.
      g_runningLocals->Track();
      EXPECT_GE(g_runningLocals->gcIndex, 0);
      VXObjectBase::Free(g_runningLocals, false);
    }
    g_runningLocals = nullptr;
    Layer_DestroyScriptInstance();
  }
}

TEST_F(GCTest, DisposeRunsOnceBeforeTheThreadFreesTheObject) {
  GC_SetMultithreaded(true);
  GC_StartThread();
  g_disposeCalls = 0;
  WithDispose();
  const int32_t tracked = GC_ObjectCount();
  GC_Collect();  // dispose runs; the object and what it reaches (its function) stay
  EXPECT_EQ(g_disposeCalls, 1);
  EXPECT_EQ(GC_ObjectCount(), tracked);
  GC_SetNextGeneration(0);
  GC_Collect();  // now queued for the thread
  EXPECT_EQ(g_disposeCalls, 1);
  EXPECT_EQ(GC_ObjectCount(), tracked - 2);
  const int32_t pool = VXObjectBase::PoolSize();
  GC_SetNextGeneration(0);
  GC_Collect();  // the thread's batch is spliced back before the next collection
  EXPECT_GT(VXObjectBase::PoolSize(), pool);
}

// Arrays hold structs as well: a young struct held only in an array that an older struct
// holds (the array changed in place, as array builtins change it), and one held only in an
// array that a data structure holds, survive young collections.
TEST_F(GCTest, AYoungStructInAnArrayHeldByAnOlderStructOrAListSurvives) {
  // root (on the root stack) -> old -> array -> young: a young collection walks the root,
  // but not the older struct it holds, unless that struct is remembered.
  VXObjectBase* root = Struct({{"v", 0}});
  GC_RootPush(root);
  VXObjectBase* old = Struct({{"v", 1}});
  root->AddMemberObject("child", old, PROP_ALL);
  RValue array;
  RValue_MakeArray(&array);
  GC_RootPush(old);  // the container the store is charged to
  RValue_Copy(old->GetSlotByName("items"), &array);
  GC_RootPop();
  // Promoted: two collections that move survivors up (the holder is now older).
  GC_CollectGeneration(2, 0, true);
  GC_CollectGeneration(2, 1, true);
  ASSERT_GT(old->generation, 0);
  // As inside a builtin: no container is charged for what is stored.
  GC_RootPush(nullptr);
  VXObjectBase* young = Struct({{"v", 7}});
  RValue value;
  RValue_MakeObjectRef(&value, young);
  RefArray_SetElement(&array, &value, 0);  // in place, through another holder of the array
  RValue_Free(&array);
  const int32_t list = DsList_Create();
  RValue inList;
  RValue_MakeArray(&inList);
  VXObjectBase* listed = Struct({{"v", 8}});
  RValue listedValue;
  RValue_MakeObjectRef(&listedValue, listed);
  RefArray_SetElement(&inList, &listedValue, 0);
  DsList_Get(list)->Add(&inList);
  RValue_Free(&inList);
  GC_RootPop();
  for (int i = 0; i < 4; ++i) Struct({{"garbage", double(i)}});
  GC_CollectGeneration(0, 2, true);
  EXPECT_GE(GC_Stats().lastFreed, 4);
  EXPECT_EQ(young->markPass, GC_Pass());
  EXPECT_EQ(Number(young, "v"), 7);
  EXPECT_EQ(listed->markPass, GC_Pass());
  EXPECT_EQ(Number(listed, "v"), 8);
  DsList_DestroyIndex(list);
  GC_RootPop();
}

// dispose(): reads self.friend.v into g_seen; with g_keepSelf it also keeps its object.
double g_seen = -1;
bool g_keepSelf = false;
VXObjectBase* g_kept = nullptr;
void ReadFriend(RValue&, CInstance* self, CInstance*, int, RValue*) {
  ++g_disposeCalls;
  VXObjectBase* o = reinterpret_cast<VXObjectBase*>(self);
  RValue f;
  RValue_MakeUndefined(&f);
  JS_Get(o, &f, "friend");
  if (f.Kind() == VALUE_OBJECT && f.obj) {
    RValue v;
    RValue_MakeUndefined(&v);
    JS_Get(f.obj, &v, "v");
    if (v.Kind() == VALUE_NUMBER) g_seen = v.real;
    RValue_Free(&v);
  }
  RValue_Free(&f);
  if (g_keepSelf) g_kept = o;
}

// A dispose runs while everything its object reaches is whole, even what dies with it (the
// sweep would otherwise free that first); the next collection frees both without a second
// dispose. A dispose that keeps its object keeps what the object holds whole too.
TEST_F(GCTest, ADisposeSeesWhatItsObjectReachesWhole) {
  GC_AddRootObject(&g_kept);
  for (bool threaded : {false, true}) {
    for (bool keep : {false, true}) {
      SCOPED_TRACE(std::string(threaded ? "threaded" : "single") + (keep ? ", kept" : ""));
      GC_SetMultithreaded(threaded);
      if (threaded) GC_StartThread();
      g_disposeCalls = 0;
      g_seen = -1;
      g_keepSelf = keep;
      g_kept = nullptr;
      VXObjectBase* friendObj = Struct({{"v", 5}});  // made first: the sweep meets it first
      VXObjectBase* o = JS_NewPlainObject();
      o->AddMemberObject("friend", friendObj, PROP_ALL);
      o->AddMemberObject("dispose", JS_NewBuiltinFunction(ReadFriend, 0), PROP_ALL);
      const int32_t tracked = GC_ObjectCount();
      GC_SetNextGeneration(0);
      GC_Collect();
      EXPECT_EQ(g_seen, 5);
      EXPECT_EQ(g_disposeCalls, 1);
      EXPECT_EQ(GC_ObjectCount(), tracked);  // all of it stays for this collection
      GC_SetNextGeneration(0);
      GC_Collect();
      EXPECT_EQ(g_disposeCalls, 1);
      if (keep) {
        ASSERT_EQ(g_kept, o);
        EXPECT_EQ(Number(friendObj, "v"), 5);
        g_kept = nullptr;
        g_keepSelf = false;
      } else {
        EXPECT_EQ(GC_ObjectCount(), tracked - 3);  // the object, its friend, its function
      }
      GC_SetNextGeneration(0);
      GC_Collect();
      GC_SetNextGeneration(0);
      GC_Collect();
    }
  }
  g_keepSelf = false;
}

TEST_F(GCTest, WithoutTheThreadDisposeRunsWhenTheObjectIsFreed) {
  g_disposeCalls = 0;
  WithDispose();
  GC_Collect();
  EXPECT_EQ(g_disposeCalls, 1);
}

// The collector finds and calls a dispose only through the runtime rows it was handed:
// with rows that find none it calls nothing; with rows that find it, the call goes through
// them.
int g_finds = 0, g_calls = 0;
TEST_F(GCTest, DisposeIsFoundAndCalledThroughTheRuntimeRowsTheCollectorWasGiven) {
  struct Case {
    bool find;
    int calls;
  } cases[] = {{false, 0}, {true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.find);
    GCRuntime rows{};
    if (c.find) {
      rows.findDispose = [](VXObjectBase* o, RValue* fn) {
        ++g_finds;
        JS_GetProperty(o, fn, "dispose");
        return JS_IsCallable(fn);
      };
    } else {
      rows.findDispose = [](VXObjectBase*, RValue*) {
        ++g_finds;
        return false;
      };
    }
    rows.call = [](VXObjectBase* self, RValue* result, RValue* fn, int argc, RValue* args) {
      ++g_calls;
      return JS_Call(self, result, fn, argc, args);
    };
    rows.clearGlobals = JS_ClearGlobals;
    GC_Install(rows);
    g_disposeCalls = g_finds = g_calls = 0;
    WithDispose();
    GC_SetNextGeneration(0);
    GC_Collect();
    EXPECT_GE(g_finds, 1);
    EXPECT_EQ(g_calls, c.calls);
    if (c.find) EXPECT_EQ(g_disposeCalls, 1);
  }
  ScriptObjects_Install();  // the runtime's own rows again
}

// The next generation as the statistics decide it: few live objects never escalate, a
// marked count well above the baseline moves on, and escalation past 3 wraps to 0.
TEST_F(GCTest, TheNextGenerationFollowsTheLiveObjectCounts) {
  struct Case {
    int first, second, generation, next;
  } cases[] = {{150, 150, 0, 0}, {200, 500, 0, 1}, {200, 500, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    VXObjectBase* holder = Struct({});
    GC_RootPush(holder);
    auto fill = [&](int upTo) {
      for (int i = holder->map ? int(holder->map->Count()) : 0; i < upTo; ++i)
        holder->AddMemberObject(("m" + std::to_string(i)).c_str(), Struct({}), PROP_ALL);
    };
    fill(c.first);
    GC_SetNextGeneration(c.generation);
    GC_Collect();
    fill(c.second);
    GC_SetNextGeneration(c.generation);
    GC_Collect();
    EXPECT_EQ(GC_Stats().nextGeneration, c.next);
    GC_RootPop();
    GC_FreeAll();
    GC_Shutdown();
  }
}

}  // namespace
