// The collector: the object table, the write barrier, roots, what a collection frees and
// keeps, dispose calls and the thread hand-over, and the choice of the next generation.
#include <vector>

#include "core/instance.h"
#include "core/object_base.h"
#include "core/robin_hood.h"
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

TEST_F(GCTest, WithTheCollectorOffNothingIsTrackedOrCollected) {
  GC_SetForcedOn(false);
  VXObjectBase* o = JS_NewPlainObject();
  EXPECT_EQ(o->gcIndex, -1);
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
  GC_Collect();  // dispose runs, the object stays; its unreachable function goes
  EXPECT_EQ(g_disposeCalls, 1);
  EXPECT_EQ(GC_ObjectCount(), tracked - 1);
  GC_SetNextGeneration(0);
  GC_Collect();  // now queued for the thread
  EXPECT_EQ(g_disposeCalls, 1);
  EXPECT_EQ(GC_ObjectCount(), tracked - 2);
  const int32_t pool = VXObjectBase::PoolSize();
  GC_SetNextGeneration(0);
  GC_Collect();  // the thread's batch is spliced back before the next collection
  EXPECT_GT(VXObjectBase::PoolSize(), pool);
}

TEST_F(GCTest, WithoutTheThreadDisposeRunsWhenTheObjectIsFreed) {
  g_disposeCalls = 0;
  WithDispose();
  GC_Collect();
  EXPECT_EQ(g_disposeCalls, 1);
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
