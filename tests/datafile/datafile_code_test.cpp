// Code units bound to the game's native function table, scripts, and the FUNC/VARI
// binding, read from files the writer made.
#include <gtest/gtest.h>

#include <cstring>

#include "core/error.h"
#include "core/rvalue.h"
#include "datafile_fixture.h"
#include "gamedata/code_chunks.h"
#include "gamedata/code_run.h"
#include "gamedata/code_table.h"

namespace {

using datafile::DataFileWriter;

// Instances are only passed through and compared: any distinct addresses will do.
alignas(16) char g_instanceA[16], g_instanceB[16];
CInstance* const kA = reinterpret_cast<CInstance*>(g_instanceA);
CInstance* const kB = reinterpret_cast<CInstance*>(g_instanceB);

// What the native functions saw.
struct Calls {
  // Names in call order. Tests compare the whole vector, so an extra, missing or reordered call
  // fails them.
  std::vector<std::string> log;
  // One entry per argument ScrJoin received, each holding the text joined so far: "ab" and 7 leave
  // "ab" and "ab7". The size therefore tells how many arguments really arrived.
  std::vector<std::string> args;
  // Written by EvCreate and ScrJoin; the other functions leave the last value standing.
  CInstance* self = nullptr;
  CInstance* other = nullptr;
} g_calls;

void EvCreate(CInstance* self, CInstance* other) {
  g_calls.log.push_back("create");
  g_calls.self = self;
  g_calls.other = other;
}
void EvStep(CInstance*, CInstance*) { g_calls.log.push_back("step"); }
void GlobalInit(CInstance*, CInstance*) { g_calls.log.push_back("glob"); }
void GameEnd(CInstance*, CInstance*) { g_calls.log.push_back("twen"); }

// Strings are appended as they are, while an argument without a C string goes through int, so the
// real 7 adds "7" and not "7.000000".
RValue& ScrJoin(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  g_calls.log.push_back("scr_join");
  g_calls.self = self;
  std::string joined;
  for (int i = 0; i < argc; ++i) {
    const char* s = RValue_GetCString(args[i]);
    joined += s ? s : std::to_string(static_cast<int>(RValue_ToReal(args[i])));
    g_calls.args.push_back(joined);
  }
  RValue_SetString(&result, joined.c_str());
  return result;
}

// Leaves the result as it came and logs a name of its own, so a run of row 4 can't be mistaken for
// ScrJoin in row 2.
RValue& ScrLater(CInstance*, CInstance*, RValue& result, int, RValue**) {
  g_calls.log.push_back("scr_later");
  return result;
}

void BuiltinNothing(RValue&, CInstance*, CInstance*, int, RValue*) {}
bool GetNothing(CInstance*, int32_t, RValue*) { return true; }

// Position matters here: code entry i is bound to row i, and TestGame and the tests refer to rows
// by number (2 and 4 as scripts, 3 as global init, 5 as game end, 0 as an event). Moving a row
// means changing those numbers too. Event rows take two instances; script rows also take a result
// and arguments.
const GameCodeRow kRows[] = {
    {"twl_Object_o_x_Create_0", EvCreate},
    {"twl_Object_o_x_Step_0", EvStep},
    {"twl_Script_scr_join", ScrJoin},
    {"twl_GlobalScript_0", GlobalInit},
    {"twl_Script_scr_join_again", ScrLater},
    {"twl_GlobalScript_1", GameEnd},
};

// Slots 0 and 1 are positions among the game's own variables, while -1 marks a name to be looked
// up among the built-in ones. Loading writes the final id over the slot, which is why these are
// not const.
GameVarRef g_varScore = {"score", 0};
GameVarRef g_varLives = {"lives", 1};
GameVarRef g_varX = {"x", -1};
// No count goes with this list or the next in the table; the null entry ends each.
GameVarRef* const kVariables[] = {&g_varScore, &g_varLives, &g_varX, nullptr};
GameBuiltinRef g_refShow = {"show_debug_message", 0};
// Starts at 0, so the -1 that a test expects afterwards must have been written by the binding.
GameBuiltinRef g_refMissing = {"no_such_builtin", 0};
GameBuiltinRef* const kBuiltins[] = {&g_refShow, &g_refMissing, nullptr};

GameCodeTable TestTable() {
  GameCodeTable t;
  t.globalCount = 2;
  t.instanceCount = 2;
  // Taken from the array, so an added row is counted without a change here.
  t.functionCount = static_cast<int32_t>(sizeof(kRows) / sizeof(kRows[0]));
  t.functions = kRows;
  t.variables = kVariables;
  t.builtins = kBuiltins;
  t.stackTraceHead = &g_StackTraceHead;
  return t;
}

// The data file that goes with kRows: code entries in row order.
std::vector<uint8_t> TestGame() {
  DataFileWriter w;
  w.gen8().name = "Bound";
  // The names are those of the rows because a test compares the loaded unit's name with its row's.
  for (const GameCodeRow& r : kRows) w.addCode(r.name);
  // Script 0 points at code entry 2 (ScrJoin) and script 1 at entry 4 (ScrLater). A lookup by name
  // gives 1, yet performing index 0 still reaches ScrJoin.
  w.addScript("scr_join", 2);
  w.addScript("scr_join", 4);  // same name, later index: the later one is found
  w.addGlobalInit(3);
  w.addGameEnd(5);
  w.addFunction("show_debug_message");
  w.addFunction("scr_join");
  return w.build();
}

class CodeTest : public DataFileTest {
protected:
  // The function and variables are registered before any test loads a file, since names are
  // resolved against them during loading.
  void SetUp() override {
    DataFileTest::SetUp();
    g_calls = Calls{};
    table_ = TestTable();
    g_CodeRun.nativeCode = true;
    // Only the address is stored, so the table is a fixture member that outlives every load in the
    // test body.
    g_CodeRun.gameCodeTable = &table_;
    Function_Add("show_debug_message", BuiltinNothing, 1);
    Variable_BuiltIn_Add("y", GetNothing, nullptr);
    Variable_BuiltIn_Add("x", GetNothing, nullptr);
    // An earlier test's load may have left final ids such as 100000 in these globals; they have to
    // be raw slots again before the next binding.
    g_varScore.slot = 0;
    g_varLives.slot = 1;
    g_varX.slot = -1;
  }
  GameCodeTable table_;
};

TEST_F(CodeTest, CodeUnitsTakeTheRowOfTheirIndexAndRunIt) {
  ASSERT_EQ(Load(TestGame()), "");
  ASSERT_TRUE(GameData_SecondPass()) << GameData_LastError();
  for (int i : {0, 1}) {
    CCode unit(i, 0);
    EXPECT_EQ(unit.name, kRows[i].name);
    EXPECT_EQ(unit.nativeRow, &kRows[i]);
    EXPECT_EQ(unit.kind, 1);
    RValue result;
    EXPECT_TRUE(Code_Execute(kA, kB, &unit, &result, 0));
  }
  EXPECT_EQ(g_calls.log, (std::vector<std::string>{"create", "step"}));
  // Still the pair EvCreate recorded, as EvStep stores neither pointer.
  EXPECT_EQ(g_calls.self, kA);
  EXPECT_EQ(g_calls.other, kB);

  // An index outside the table: a unit with nothing to run.
  CCode none(99, 0);
  EXPECT_EQ(none.nativeRow, nullptr);
  RValue result;
  EXPECT_TRUE(Code_Execute(kA, kB, &none, &result, 0));
  EXPECT_EQ(g_calls.log.size(), 2u);
}

TEST_F(CodeTest, CodeTableAndListOfUnits) {
  ASSERT_EQ(Load(TestGame()), "");
  int before = Code_ListCount();
  int p0 = Code_Add(1, 0);
  // Index -1 uses up a table position but creates no unit, so the list grows by one and not by
  // two.
  int p1 = Code_Add(-1, 0);
  EXPECT_EQ(Code_Get(p0)->nativeRow, &kRows[1]);
  EXPECT_EQ(Code_Get(p1), nullptr);
  EXPECT_EQ(Code_Get(-1), nullptr);
  EXPECT_EQ(Code_Get(Code_TableCount()), nullptr);
  EXPECT_EQ(Code_ListCount(), before + 1);
  EXPECT_EQ(Code_ListHead(), Code_Get(p0));
  // Freeing the table also unlinks its units from the list, bringing the count back to its
  // starting value.
  Code_TableFree();
  EXPECT_EQ(Code_ListCount(), before);
}

TEST_F(CodeTest, CodeExecutionSwitchStopsEveryRun) {
  ASSERT_EQ(Load(TestGame()), "");
  ASSERT_TRUE(GameData_SecondPass());
  g_CodeRun.execution = false;
  CCode unit(0, 0);
  RValue result;
  EXPECT_TRUE(Code_Execute(nullptr, nullptr, &unit, &result, 0));
  // With execution off this still succeeds, but the global init entry is not run, hence the empty
  // log.
  EXPECT_TRUE(Script_Prepare());
  EXPECT_TRUE(g_calls.log.empty());
}

TEST_F(CodeTest, ConstantUnitWritesItsValue) {
  CCode unit(-1, 0);
  unit.kind = 3;
  RValue_MakeString(&unit.constant, "const");
  RValue result;
  // The result begins as a real, so the string read below can only have come from the unit's
  // constant.
  RValue_MakeReal(&result, 1);
  EXPECT_TRUE(Code_Execute(nullptr, nullptr, &unit, &result, 0));
  EXPECT_STREQ(RValue_GetCString(&result), "const");
  RValue_Free(&result);
}

TEST_F(CodeTest, ScriptFoundByNameRunsWithArgumentsThatTheCallOwns) {
  ASSERT_EQ(Load(TestGame()), "");
  ASSERT_TRUE(GameData_SecondPass());
  ASSERT_TRUE(Script_Prepare());
  EXPECT_EQ(g_calls.log, (std::vector<std::string>{"glob"}));  // GLOB ran once
  g_calls.log.clear();

  EXPECT_EQ(Script_Find("scr_join"), 1);  // the later of two with one name
  EXPECT_EQ(Script_Find("nope"), -1);
  EXPECT_STREQ(Script_GetName(0), "scr_join");
  EXPECT_STREQ(Script_GetName(-1), "<undefined>");
  EXPECT_STREQ(Script_GetName(2), "<undefined>");

  RValue values[2];
  RValue_MakeString(&values[0], "ab");
  RValue_MakeReal(&values[1], 7);
  ScriptArguments block{2, values};
  RValue result;
  ASSERT_TRUE(Script_Perform(0, kA, nullptr, 2, &result, &block));
  EXPECT_EQ(g_calls.log, (std::vector<std::string>{"scr_join"}));
  EXPECT_EQ(g_calls.self, kA);
  EXPECT_STREQ(RValue_GetCString(&result), "ab7");
  // The arguments belonged to the call.
  EXPECT_EQ(values[0].Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(values[1].Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(g_CodeRun.Arguments(), nullptr);
  RValue_Free(&result);

  // A bad index answers false and leaves result and arguments alone.
  RValue_MakeReal(&values[0], 5);
  RValue_MakeReal(&result, 9);
  EXPECT_FALSE(Script_Perform(7, nullptr, nullptr, 1, &result, &block));
  EXPECT_EQ(RValue_ToReal(&values[0]), 5);
  EXPECT_EQ(RValue_ToReal(&result), 9);

  // A count beyond the block only passes what the block holds.
  ScriptArguments one{1, values};
  g_calls.args.clear();
  EXPECT_TRUE(Script_Perform(0, nullptr, nullptr, 5, &result, &one));
  EXPECT_EQ(g_calls.args.size(), 1u);
  RValue_Free(&result);

  Script_RunGameEnd();
  EXPECT_EQ(g_calls.log.back(), "twen");
}

TEST_F(CodeTest, FunctionNamesResolveToBuiltinsAndScripts) {
  ASSERT_EQ(Load(TestGame()), "");
  ASSERT_TRUE(GameData_SecondPass()) << GameData_LastError();
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("scr_join", &id));
  // Script ids are 100000 plus the script index; the later scr_join has index 1, giving 100001.
  EXPECT_EQ(id, 100000 + 1);
  ASSERT_TRUE(Function_Find("show_debug_message", &id));
  EXPECT_EQ(g_refShow.index, id);
  // A missing name in the native table only gets -1 and the second pass succeeds, whereas an
  // unknown name in the FUNC chunk fails it.
  EXPECT_EQ(g_refMissing.index, -1);
}

TEST_F(CodeTest, UnknownFunctionNameStopsTheLoad) {
  DataFileWriter w;
  w.addCode("c");
  w.addFunction("show_debug_message");
  w.addFunction("no_such_function");
  // The first load accepts the file; names are resolved in the second pass, and that is where the
  // failure shows.
  ASSERT_EQ(Load(w.build()), "");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(GameData_SecondPass());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(GameData_LastError(), "Error on load\nUnable to find function no_such_function\n");
  EXPECT_NE(out.find("Unable to find function no_such_function"), std::string::npos);
}

TEST_F(CodeTest, VariableReferencesGetGameAndBuiltinIds) {
  ASSERT_EQ(Load(TestGame()), "");
  ASSERT_TRUE(GameData_SecondPass());
  // Game variables get 100000 plus their slot and built-in ones stay below 10000, so the two id
  // ranges cannot meet.
  EXPECT_EQ(g_varScore.slot, 100000);
  EXPECT_EQ(g_varLives.slot, 100001);
  EXPECT_EQ(g_varX.slot, Variable_BuiltIn_Find("x"));
  EXPECT_GE(g_varX.slot, 0);
  EXPECT_LT(g_varX.slot, 10000);
}

TEST_F(CodeTest, ScriptWithoutAScriptRowIsRefused) {
  DataFileWriter w;
  for (const GameCodeRow& r : kRows) w.addCode(r.name);
  w.addScript("scr_event", 0);  // row 0 is an event, not a script
  ASSERT_EQ(Load(w.build()), "");
  ASSERT_TRUE(GameData_SecondPass());
  std::string error;
  testing::internal::CaptureStdout();
  // Loading and the second pass both accept the file; the mismatch between script and event row
  // comes out only when scripts are prepared.
  EXPECT_FALSE(Script_Prepare(nullptr, &error));
  testing::internal::GetCapturedStdout();
  // rfind with position 0 is a prefix test, leaving the text after the first line open.
  EXPECT_EQ(error.rfind("COMPILATION ERROR in Script: scr_event\n", 0), 0u) << error;
}

// The plain runner: code entries carry bytecode, scripts get bytecode units.
TEST_F(CodeTest, BytecodeEntriesRoundTrip) {
  // Undoes what SetUp chose, so units are built from the file's bytecode and not from kRows.
  g_CodeRun.nativeCode = false;
  g_CodeRun.gameCodeTable = nullptr;
  // One version on each side of the layout change after 14; argument counts and local names are
  // checked only for the newer one.
  for (uint8_t version : {13, 16}) {
    SCOPED_TRACE(static_cast<int>(version));
    DataFileWriter w;
    w.gen8().version = version;
    w.addCode("gml_Script_a", {1, 2, 3, 4, 5, 6, 7, 8}, 3, 2);
    w.addCode("gml_Script_b", {9, 9, 9, 9});
    w.addScript("a", 0);
    w.addScript("b", 1);
    w.addCodeLocals("gml_Script_a", {"i", "j", "k"});
    ASSERT_EQ(Load(w.build()), "");
    ASSERT_TRUE(GameData_SecondPass()) << GameData_LastError();
    ASSERT_TRUE(Script_Prepare());
    CScript* a = Script_Data(Script_Find("a"));
    ASSERT_TRUE(a && a->code && a->code->code);
    EXPECT_EQ(a->code->name, "gml_Script_a");
    EXPECT_EQ(a->code->code->size, 8);
    // Bits 0-23 of each word stay as written; old-layout opcodes (the top bytes) are renumbered.
    EXPECT_EQ(a->code->code->code[6], 7);
    if (version > 14) {
      EXPECT_EQ(a->code->localsCount, 3);
      EXPECT_EQ(a->code->argumentCount, 2);
      std::string name;
      int locals = 0;
      ASSERT_EQ(CodeLocals_Count(), 1);
      ASSERT_TRUE(CodeLocals_Get(0, &name, &locals));
      EXPECT_EQ(name, "gml_Script_a");
      EXPECT_EQ(locals, 3);
    }
    EXPECT_EQ(Script_FindShared("b"), Script_Data(1));
  }
}

// The variable chunk's local count sizes the locals of code without its own; it goes
// with the file.
TEST_F(CodeTest, TheVariableChunkGivesTheGameLocalCount) {
  DataFileWriter w;
  w.setVariableCounts(1, 2, 5);
  w.addVariable("score", -5, 0);
  w.addVariable("hp", -1, 0);
  ASSERT_EQ(Load(w.build()), "");
  EXPECT_EQ(Code_GameLocalCount(), 5);
  // Freeing the game must clear the count, or code run for the next file could be sized by this
  // one's 5.
  GameData_Free();
  EXPECT_EQ(Code_GameLocalCount(), 0);
}

// Counts that would size every run's locals or every instance's variables are checked
// against what a game can hold: a damaged count refuses the file instead of allocating
// gigabytes at the first event.
TEST_F(CodeTest, VariableCountsBeyondAnyGameRefuseTheFile) {
  // Each case spoils one count and keeps the other two plausible, so a refusal can be traced to
  // that count. The flipped byte turns 5 into 83,886,085.
  struct Case {
    const char* what;
    uint32_t globals, instances, locals;
  } cases[] = {
      {"local count", 1, 2, 0x7fffffffu},
      {"local count with one byte flipped", 1, 2, 0x05000005u},
      {"instance count", 1, 0x7fffffffu, 5},
      {"global count", 0x7fffffffu, 2, 5},
  };
  for (const Case& c : cases) {
    DataFileWriter w;
    w.setVariableCounts(c.globals, c.instances, c.locals);
    w.addVariable("score", -5, 0);
    w.addVariable("hp", -1, 0);
    EXPECT_NE(Load(w.build()), "") << c.what;
    Reset();
  }
}

TEST_F(CodeTest, ASharedEntryStartingOutsideItsBytecodeRefusesTheFile) {
  DataFileWriter w;
  const int parent = w.addCode("gml_Script_a", std::vector<uint8_t>(16, 0));
  // The parent has 16 bytes of bytecode, so a start offset of 64 lies beyond its end.
  w.addSharedCode("gml_Script_b", parent, 64);
  w.addVariable("score", -5, 0);
  EXPECT_NE(Load(w.build()), "");
}

}  // namespace
