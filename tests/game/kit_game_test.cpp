// The kit on a small game bound as glimmerfold binds its data file: the kit's variables and
// builtins from the loader, instances and `with`, variables of targets, calls of builtins
// and scripts, and stack-trace scopes in error reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/error_capture.h"
#include "core/instance.h"
#include "core/random.h"
#include "core/variables.h"
#include "datafile/chunk_objt.h"
#include "datafile/writer.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/code.h"
#include "gamedata/code_table.h"
#include "gamedata/game_data.h"
#include "kit/kit.h"
#include "scene/current_room.h"
#include "scene/event.h"
#include "scene/object.h"
#include "scene/pending.h"
#include "shell/builtin_families.h"
#include "shell/builtin_variables.h"
#include "shell/shell_service_rows.h"

namespace {

using namespace kit;

// These are object indices, so they must match the order in which SetUp adds o_base, o_child and
// o_other to the data file.
constexpr int32_t kBase = 0, kChild = 1, kOther = 2;

// A script's typed function, under its table name Test_Add: adds two numbers, or fails
// (raising an error) when asked to.
double Add(bool fail, double a, double b) {
  GAME_FUNCTION_AS(Test_Add);
  if (fail) {
    // The call returns here when the error does not end the game, so the function still has to
    // hand back a number.
    Error_Fatal("nothing to add");
    return 0;
  }
  return a + b;
}

// Opens its own scope before calling Add, so an error raised there is reported with two entries,
// Test_Add first and this function after it.
void Test_OuterEvent(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Add(true, 0, 0);
}

// Builds a three-object data file in memory and loads it with a code table made from the kit's own
// lists, so the tests run against real loader state instead of stubs.
class KitGameTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The runtime's state is global, so it is cleared before loading too, whatever ran earlier in
    // the process.
    Reset();
    g_Error.headless = true;
    Shell_InstallServices();
    Variable_BuiltIn_Init();
    datafile::DataFileWriter w;
    w.gen8().major = 2;
    for (const char* name : {"o_base", "o_child", "o_other"}) {
      datafile::ObjectRecord o;
      o.name = name;
      // Only o_child gets a parent, index 0; the others get -1. That is why targeting kBase also
      // reaches instances of kChild.
      o.parent = std::string(name) == "o_child" ? kBase : -1;
      datafile::AddObject(w, o);
    }
    // Static because table_ keeps this pointer after SetUp returns. With functionCount at 0 the
    // row merely gives the pointer something to point at.
    static const GameCodeRow kNoRows[] = {GameCodeRow()};
    table_.functionCount = 0;
    table_.functions = kNoRows;
    // One variable list serves both scopes, which lets the tests use v___part_type as a global and
    // as an instance variable.
    table_.globalCount = table_.instanceCount = OwnVariableCount();
    table_.variables = VariableList();
    table_.builtins = BuiltinList();
    table_.stackTraceHead = &g_StackTraceHead;
    g_CodeRun.nativeCode = true;
    // This points into the fixture, so Reset must null it in TearDown, before the fixture is
    // destroyed.
    g_CodeRun.gameCodeTable = &table_;
    // Has to come before the image is loaded, and again for every test, because Reset clears the
    // chunk loaders.
    Objects_RegisterChunkLoader();
    GameLoadOptions options;
    options.registerBuiltins = InitTWLFunctions;
    std::string error;
    // A failed assertion leaves SetUp early; gtest then skips the test body but still runs
    // TearDown.
    ASSERT_TRUE(GameData_LoadImage(w.build(), "", &error, options)) << error;
    ASSERT_TRUE(GameData_SecondPass()) << GameData_LastError();
    Object_Prepare();
  }
  void TearDown() override { Reset(); }

  // Runs both before loading and after the test, so it must work when nothing is loaded. Instances
  // go first, ahead of the objects and game data they were made from.
  static void Reset() {
    Instances_FreeAll();
    Objects_Free();
    EventLists_Free();
    GameData_Free();
    Code_TableFree();
    ChunkLoader_Clear();
    Function_Free();
    Variable_BuiltIn_Free();
    g_CodeRun.nativeCode = false;
    g_CodeRun.gameCodeTable = nullptr;
  }

  GameCodeTable table_;
};

TEST_F(KitGameTest, OwnVariablesLiveInTheInstanceAndBuiltinsGoThroughTheirSetters) {
  CInstance* a = Room_AddInstance(10, 20, kBase);
  // var gives a writable cell, so the compound assignment works in place: 5, then 5 + 2 = 7, read
  // back the same through get and var.
  var(a, v___part_syst) = 5;
  var(a, v___part_syst) += 2;
  EXPECT_EQ(get(a, v___part_syst).Real(), 7.0);
  EXPECT_EQ(var(a, v___part_syst).Real(), 7.0);
  // A never written variable reads as undefined.
  EXPECT_TRUE(get(a, v___part_type).IsUndefined());
  set(a, v_x, 40);
  set(a, v_alarm, 12, 3);
  EXPECT_EQ(a->x, 40.0f);
  EXPECT_EQ(a->GetAlarm(3), 12);
  EXPECT_EQ(get(a, v_alarm, 3).Real(), 12.0);
  EXPECT_EQ(get(a, v_y).Real(), 20.0);
  // Builtin variables have no cell of their own.
  ErrorCapture errors;
  // The refused write must not reach the builtin either, so a->x keeps the 40 set above.
  var(a, v_x) = 1;
  EXPECT_TRUE(errors.One("x is not one of the game's own variables"));
  EXPECT_EQ(a->x, 40.0f);
}

TEST_F(KitGameTest, GlobalsAreTheGlobalObjectsSlots) {
  global(v___part_type) = array_of(-1, -1);
  // Writing index 5 of a two-element array grows it to 6 elements and leaves the earlier -1 at
  // index 1 alone.
  global(v___part_type).Elem(5) = 3;
  EXPECT_EQ(global(v___part_type).Length(), 6);
  EXPECT_EQ(global(v___part_type).At(5).Real(), 3.0);
  EXPECT_EQ(global(v___part_type).At(1).Real(), -1.0);
  CInstance* a = Room_AddInstance(0, 0, kBase);
  EXPECT_TRUE(get(a, v___part_type).IsUndefined());  // a global is not the instance's
}

TEST_F(KitGameTest, TargetsReadTheFirstInstanceAndWriteEveryOne) {
  CInstance* a = Room_AddInstance(0, 0, kBase);
  CInstance* b = Room_AddInstance(0, 0, kChild);
  set_on(kBase, v___part_syst, 4);  // the object and its descendants
  EXPECT_EQ(var(a, v___part_syst).Real(), 4.0);
  EXPECT_EQ(var(b, v___part_syst).Real(), 4.0);
  // A target may also be an instance id, which addresses that one instance instead of an object
  // and its descendants.
  set_on(b->id, v_depth, -7);
  EXPECT_EQ(get_on(b->id, v_depth).Real(), -7.0);
  ErrorCapture errors;
  // A game variable of a target without instances reads as 0 and takes writes silently.
  EXPECT_EQ(get_on(kOther, v___part_syst).Real(), 0.0);
  set_on(kOther, v___part_syst, 1);
  EXPECT_TRUE(errors.None());
  // A builtin variable there is the runtime's error.
  get_on(kOther, v_x);
  EXPECT_TRUE(errors.One("Unable to find any instance for object index '2'"));
}

TEST_F(KitGameTest, WithVisitsEveryInstanceOfTheTargetAndStopsOnFalse) {
  CInstance* caller = Room_AddInstance(0, 0, kOther);
  std::vector<int32_t> made = {id_of(Room_AddInstance(0, 0, kBase)), id_of(Room_AddInstance(0, 0, kChild)),
                               id_of(Room_AddInstance(0, 0, kBase))};
  std::vector<int32_t> seen;
  with(caller, nullptr, kBase, [&](CInstance* s, CInstance* o) {
    EXPECT_EQ(o, caller);
    seen.push_back(s->id);
  });
  // The visiting order is not part of the check, so the ids are sorted. made is left as created,
  // which relies on ids rising with each new instance.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, made);
  int visits = 0;
  // The callback returns true at visits = 1 and false at visits = 2, so the loop ends before the
  // third matching instance.
  with(caller, nullptr, kBase, [&](CInstance*, CInstance*) { return ++visits < 2; });
  EXPECT_EQ(visits, 2);
  with(caller, nullptr, noone, [&](CInstance*, CInstance*) { ADD_FAILURE() << "noone has no instance"; });
  with(caller, nullptr, made[1], [&](CInstance* s, CInstance*) { EXPECT_EQ(s->id, made[1]); });
  EXPECT_TRUE(instance_exists(kBase));
  EXPECT_EQ(instance_number(kBase), 3);
  EXPECT_EQ(instance_number(kChild), 1);
  EXPECT_FALSE(instance_exists(noone));
  EXPECT_EQ(instance_by_id(made[0])->objectIndex, kBase);
  instance_destroy(instance_by_id(made[0]));
  EXPECT_EQ(instance_by_id(made[0]), nullptr);
  // Positions count from 0, so with a single kChild instance position 1 is past the end and gives
  // null.
  EXPECT_EQ(instance_find(kChild, 1), nullptr);
}

TEST_F(KitGameTest, CallsReachBuiltinsByIndex) {
  // The index is filled in when the builtins are registered during loading; a negative one means
  // unbound, as in the hand-made reference below.
  ASSERT_GE(b_NewTWLArray.index, 0);
  Value empty = call(b_NewTWLArray, nullptr, nullptr);
  EXPECT_TRUE(empty.IsArray());
  Value three = call(b_NewTWLArray, nullptr, nullptr, 1, "b", 3.5);
  EXPECT_EQ(three.Length(), 3);
  EXPECT_STREQ(three.At(1).Text(), "b");
  ErrorCapture errors;
  GameBuiltinRef missing{"no_such_builtin", -1};
  EXPECT_TRUE(call(missing, nullptr, nullptr, 1).IsUndefined());
  EXPECT_TRUE(errors.One("Unable to find function no_such_builtin"));
}

TEST_F(KitGameTest, ErrorReportsListTheGameFunctionsOnTheWay) {
  ErrorCapture errors;
  Test_OuterEvent(nullptr, nullptr);
  ASSERT_EQ(errors.reports.size(), 1u);
  const std::string& report = errors.reports[0];
  EXPECT_NE(report.find("nothing to add"), std::string::npos) << report;
  // The newline in the search text makes the whole name match, not just the start of a longer one.
  const size_t inner = report.find("called from - Test_Add\n");
  const size_t outer = report.find("called from - Test_OuterEvent\n");
  EXPECT_NE(inner, std::string::npos) << report;
  EXPECT_NE(outer, std::string::npos) << report;
  EXPECT_LT(inner, outer);
  EXPECT_EQ(g_StackTraceHead, nullptr);  // every scope closed again
}

TEST_F(KitGameTest, RandomDrawsFollowTheRunnersGenerator) {
  Random_SetSeed(42);
  // Declarators are evaluated left to right, so the draws happen in the order a, b, c; the replay
  // below must keep that order to see the same values.
  const double a = irandom(10), b = random(1), c = choose(1, 2, 3).Real();
  Random_SetSeed(42);
  EXPECT_EQ(irandom(10), a);
  EXPECT_EQ(random(1), b);
  EXPECT_EQ(choose(1, 2, 3).Real(), c);
  for (int i = 0; i < 200; ++i) {
    // The bounds are given in reverse on purpose: the result must still be a whole number from 2
    // to 5, both ends included.
    const double r = irandom_range(5, 2);
    EXPECT_TRUE(r >= 2 && r <= 5 && r == double(int(r))) << r;
    const double x = irandom(3);
    EXPECT_TRUE(x >= 0 && x <= 3) << x;
  }
}

}  // namespace
