// The event builtins and their direct entry points, end to end: objects written into a
// data file, loaded through both chunk passes, handlers bound to native functions that
// call event_inherited, event_user and event_perform as the game's code does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/misc.h"
#include "misc_families.h"
#include "support/builtin_call.h"
#include "scene/event_fixture.h"

namespace {

using eventtest::g_log;
using eventtest::LogHandler;
using V = std::vector<std::string>;

void CallBuiltin(CInstance* self, CInstance* other, const char* name, std::vector<double> args) {
  std::vector<RValue> values = testsupport::RealArgs(args);
  RValue result = testsupport::CallBuiltin(name, values, self, other);
  RValue_Free(&result);
}

// Handlers as the translated game code writes them.
void LogThenInheritedBuiltin(CInstance* self, CInstance* other) {
  LogHandler(self, other);
  CallBuiltin(self, other, "event_inherited", {});
}
void LogThenInheritedDirect(CInstance* self, CInstance* other) {
  LogHandler(self, other);
  Event_Inherited(self, other);
}
void UserThree(CInstance* self, CInstance* other) { CallBuiltin(self, other, "event_user", {3}); }
void PerformStepOfParent(CInstance* self, CInstance* other) {
  CallBuiltin(self, other, "event_perform_object", {0, EVENT_STEP, 0});
}

class MiscEvents : public eventtest::GameTest {
protected:
  // The fixture empties the builtin table around each test; the data tests sharing this
  // program need every family back afterwards.
  void SetUp() override {
    GameTest::SetUp();
    misctest::RegisterAllAgain();
  }
  void TearDown() override {
    GameTest::TearDown();
    misctest::RegisterAllAgain();
  }

  // o_parent (0) and o_child (1, child of 0), both with user event 0 and a Step; the
  // child's user event 0 runs `childUser`.
  int LoadFamily(eventtest::Game& g, TNativeCode childUser, TNativeCode childStep = LogHandler) {
    const int parent = g.Object("o_parent", {{EVENT_OTHER, OTHER_USER0}, {EVENT_STEP, 0}, {EVENT_OTHER, 13}});
    datafile::ObjectRecord child;
    child.name = "o_child";
    child.parent = parent;
    child.events.push_back({EVENT_OTHER, OTHER_USER0, g.Code("o_child_Other10", childUser)});
    child.events.push_back({EVENT_STEP, 0, g.Code("o_child_Step", childStep)});
    const int c = g.Object(child);
    EXPECT_EQ("", Load(g));
    return c;
  }
};

TEST_F(MiscEvents, InheritedBuiltinRunsTheParentsHandler) {
  eventtest::Game g;
  CInstance* i = Make(LoadFamily(g, LogThenInheritedBuiltin));
  Take();
  CallBuiltin(i, nullptr, "event_user", {0});
  const std::string id = " #" + std::to_string(i->id);
  EXPECT_EQ((V{"o_child.Other10" + id, "o_parent.Other10" + id}), Take());
  EXPECT_EQ(0, g_Event.depth);
}

TEST_F(MiscEvents, InheritedEntryPointRunsTheParentsHandler) {
  eventtest::Game g;
  CInstance* i = Make(LoadFamily(g, LogThenInheritedDirect, LogThenInheritedDirect));
  Take();
  HandleStep(STEP_NORMAL);
  const std::string id = " #" + std::to_string(i->id);
  EXPECT_EQ((V{"o_child.Step" + id, "o_parent.Step" + id}), Take());
}

TEST_F(MiscEvents, InheritedWithoutAParentDoesNothing) {
  eventtest::Game g;
  datafile::ObjectRecord lone;
  lone.name = "o_lone";
  lone.events.push_back({EVENT_OTHER, OTHER_USER0, g.Code("o_lone_Other10", LogThenInheritedBuiltin)});
  const int o = g.Object(lone);
  ASSERT_EQ("", Load(g));
  CInstance* i = Make(o);
  Take();
  Event_User(i, nullptr, 0);
  EXPECT_EQ((V{"o_lone.Other10 #" + std::to_string(i->id)}), Take());
}

TEST_F(MiscEvents, UserEventIsOtherTenPlusN) {
  eventtest::Game g;
  CInstance* i = Make(LoadFamily(g, UserThree));
  Take();
  Event_User(i, nullptr, 0);  // the child's user event 0 calls event_user(3): Other 13, inherited
  EXPECT_EQ((V{"o_parent.Other13 #" + std::to_string(i->id)}), Take());
}

TEST_F(MiscEvents, PerformAndPerformObject) {
  eventtest::Game g;
  CInstance* i = Make(LoadFamily(g, PerformStepOfParent));
  Take();
  const std::string id = " #" + std::to_string(i->id);
  CallBuiltin(i, nullptr, "event_perform", {EVENT_STEP, 0});
  EXPECT_EQ((V{"o_child.Step" + id}), Take());
  CallBuiltin(i, nullptr, "event_perform", {EVENT_OTHER, OTHER_USER0});  // runs event_perform_object
  EXPECT_EQ((V{"o_parent.Step" + id}), Take());
  Event_PerformDirect(i, nullptr, EVENT_OTHER, 13);
  EXPECT_EQ((V{"o_parent.Other13" + id}), Take());
  CallBuiltin(i, nullptr, "event_perform_object", {57, EVENT_STEP, 0});  // no such object
  EXPECT_TRUE(Take().empty());
}

}  // namespace
