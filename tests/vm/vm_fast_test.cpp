// The instruction loop runs the common instructions (and runs of them) in place. With a
// debugger attached every instruction goes through its handler instead, so each program
// here runs both ways: the outcome (result, errors, string items left, window pumps) must
// be the same, and where the program has a known answer, that answer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "core/builtin_quick.h"
#include "core/collision_tree.h"
#include "core/instance.h"
#include "core/profiler.h"
#include "core/run_state.h"
#include "gamedata/code_run.h"
#include "scene/collision_stage.h"
#include "support/core_contracts.h"
#include "vm_fixture.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"
#include "shell/builtin_variables.h"
#include "vm/vm_services.h"

namespace {

struct Outcome {
  uint32_t kind = VALUE_UNSET;
  double real = 0;
  std::string text;
  std::vector<std::string> errors;
  int32_t stringsLeft = 0;
  int pumps = 0;
};

int g_Pumps = 0;

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << "kind " << o.kind << ", real " << o.real << ", text \"" << o.text << "\", strings left " << o.stringsLeft
     << ", pumps " << o.pumps << ", errors:";
  for (const std::string& e : o.errors) os << " [" << e << "]";
  return os;
}

bool operator==(const Outcome& a, const Outcome& b) {
  return a.kind == b.kind && (a.real == b.real || (a.real != a.real && b.real != b.real)) && a.text == b.text &&
         a.errors == b.errors && a.stringsLeft == b.stringsLeft && a.pumps == b.pumps;
}

// Counts 0..9 in local 0 and, in local 1, the counts for which `i <kind> 5` holds (fails,
// with `skip` bt); leaves hits + 100 * 10. Both branch senses and a counter written back
// make up the loop.
std::string CountingLoop(const char* kind, const char* skip = "bf") {
  return std::string(R"(
    push.i.i 0
    conv.i.v
    pop.v.v local.0
    push.i.i 0
    conv.i.v
    pop.v.v local.1
loop:
    push.v local.0
    push.i.i 5
    set.i.v )") + kind + "\n    " + skip + R"( skip
    push.v local.1
    push.i.i 1
    add.i.v
    pop.v.v local.1
skip:
    push.v local.0
    push.i.i 1
    add.i.v
    pop.v.v local.0
    push.v local.0
    push.i.i 10
    set.i.v lt
    bt loop
    push.v local.1
    push.v local.0
    push.i.i 100
    mul.i.v
    add.v.v
    ret.v
)";
}

class VMFastTest : public VMTest {
protected:
  // Runs unit `index` (with `args`) once as the loop runs it and once with every
  // instruction through its handler.
  std::pair<Outcome, Outcome> RunBoth(size_t index, std::vector<RValue> args = {}) {
    const Outcome quick = RunOnce(index, args, false);
    const Outcome handlers = RunOnce(index, args, true);
    for (RValue& a : args) RValue_Free(&a);
    return {quick, handlers};
  }

  Outcome RunOnce(size_t index, std::vector<RValue>& args, bool everyHandler) {
    const VMServices saved = VM_GetServices();
    VMServices s = saved;
    s.messagePump = [] { ++g_Pumps; };
    if (everyHandler) {
      s.debuggerAttached = [] { return true; };
      s.debuggerService = [](int64_t) {};
    }
    VM_SetServices(s);
    g_Pumps = 0;
    g_VM.branchCount = 0;
    Outcome o;
    const int32_t strings = VMStr_LiveCount();
    {
      ErrorCapture errors;
      RValue r;
      RValue_MakeUnset(&r);
      VM_ExecuteCode(Unit(index), nullptr, nullptr, &r, nullptr, static_cast<int>(args.size()),
                     args.empty() ? nullptr : args.data());
      o.kind = r.Kind();
      if (r.Kind() == VALUE_STRING) o.text = Text(r);
      else if (r.Kind() != VALUE_UNSET && r.Kind() != VALUE_UNDEFINED) o.real = r.real;
      RValue_Free(&r);
      o.errors = errors.reports;
    }
    o.stringsLeft = VMStr_LiveCount() - strings;
    o.pumps = g_Pumps;
    VM_SetServices(saved);
    return o;
  }
};

RValue Number(double d) {
  RValue v;
  RValue_MakeReal(&v, d);
  return v;
}

// The live contracts as they were when it was made come back when it goes: a test that
// installs its own gets the ones before back however it ends.
class ContractsKept {
 public:
  ContractsKept() : saved_(CoreContracts::Live()) {}
  ~ContractsKept() { saved_.Install(); }
  ContractsKept(const ContractsKept&) = delete;
  ContractsKept& operator=(const ContractsKept&) = delete;

 protected:
  const CoreContracts saved_;
};

// Script objects in the live contracts for one test.
class ScriptObjectsInstalled : ContractsKept {
 public:
  ScriptObjectsInstalled() {
    ScriptObjects_Install();
    CoreContracts withObjects = saved_;
    withObjects.scriptObjects = g_ScriptObjects;
    withObjects.Install();
  }
};

}  // namespace

TEST_F(VMFastTest, EveryComparisonInALoopCountsWhatTheHandlersCount) {
  struct Case {
    const char* kind;
    int hits;  // of 0..9
  } cases[] = {{"lt", 5}, {"le", 6}, {"eq", 1}, {"ne", 9}, {"ge", 5}, {"gt", 4}};
  for (const Case& c : cases) {
    for (const char* skip : {"bf", "bt"}) {
      ASSERT_TRUE(Load({{"gml_Object_o_Create_0", CountingLoop(c.kind, skip)}})) << c.kind;
      const auto [quick, handlers] = RunBoth(0);
      const int hits = skip[1] == 'f' ? c.hits : 10 - c.hits;
      EXPECT_EQ(quick, handlers) << c.kind << " " << skip;
      EXPECT_EQ(quick.real, hits + 1000.0) << c.kind << " " << skip;
      EXPECT_TRUE(quick.errors.empty()) << c.kind << " " << skip;
    }
  }
}

TEST_F(VMFastTest, RecursiveCallsReturnWhatTheHandlersReturn) {
  ASSERT_TRUE(Load({{"gml_Script_fib", kVMFibScript, "fib", 0, 1},
                    {"gml_Script_echo", "push.v argument.#0\nret.v\n", "echo", 0, 1},
                    {"gml_Object_o_Create_0", "push.i.i 16\nconv.i.v\ncall.i 100000 1\nret.v\n"},
                    // A text argument: its reference goes with the frame.
                    {"gml_Object_o_Create_1", "push.s \"lumen\"\nconv.s.v\ncall.i 100001 1\nret.v\n"},
                    // An int under the arguments puts them off the 8-byte step.
                    {"gml_Object_o_Create_2",
                     "push.i.i 7\npush.s \"fold\"\nconv.s.v\ncall.i 100001 1\nret.v\n"},
                    // A script with a local of its own returns it, text or number.
                    {"gml_Script_kept", "push.v argument.#0\npop.v.v local.0\npush.v local.0\nret.v\n", "kept", 1, 1},
                    {"gml_Object_o_Create_3",
                     "push.s \"mote\"\nconv.s.v\ncall.i 100002 1\npush.i.i 5\nconv.i.v\ncall.i 100002 1\n"
                     "popz.v\nret.v\n"}}));
  auto [quick, handlers] = RunBoth(2);
  EXPECT_EQ(quick, handlers);
  EXPECT_EQ(quick.real, 987.0);
  std::tie(quick, handlers) = RunBoth(3);
  EXPECT_EQ(quick, handlers);
  EXPECT_EQ(quick.text, "lumen");
  EXPECT_EQ(quick.stringsLeft, 0);
  std::tie(quick, handlers) = RunBoth(4);
  EXPECT_EQ(quick, handlers);
  EXPECT_EQ(quick.text, "fold");
  std::tie(quick, handlers) = RunBoth(6);
  EXPECT_EQ(quick, handlers);
  EXPECT_EQ(quick.text, "mote");
  EXPECT_EQ(quick.stringsLeft, 0);
}

namespace {
// Starts recording as the main loop does at a frame's start, but from inside a run.
void F_VmProfileOn(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Profiler_Init("", 0, false);
  Profiler_SetEnabled(true);
  Profiler_BeginFrame();
  RValue_Free(&Result);
  RValue_MakeReal(&Result, 0);
}

uint64_t CodeSectionCalls(int32_t codeIndex) {
  for (const ProfileRecord& r : Profiler_Aggregate())
    if (r.kind == PROFILE_CODE && r.index == codeIndex) return r.count;
  return 0;
}
}  // namespace

// The profiler switched on by a builtin in the middle of a run: the calls after it open
// their sections (the quick call would skip them) and close them on return, in both
// forms of the loop; the calls before it record nothing.
TEST_F(VMFastTest, CallsAfterTheProfilerStartsMidRunAreRecorded) {
  Function_AddExtra("vm_profile_on", F_VmProfileOn, 0);
  ASSERT_TRUE(Load({{"gml_Script_echo", "push.v argument.#0\nret.v\n", "echo", 0, 1},
                    {"gml_Object_o_Create_0",
                     "push.i.i 1\nconv.i.v\ncall.i 100000 1\npopz.v\n"
                     "call.i vm_profile_on 0\npopz.v\n"
                     "push.i.i 2\nconv.i.v\ncall.i 100000 1\npopz.v\n"
                     "push.i.i 3\nconv.i.v\ncall.i 100000 1\nret.v\n"}}));
  for (const bool everyHandler : {false, true}) {
    std::vector<RValue> none;
    const Outcome o = RunOnce(1, none, everyHandler);
    EXPECT_EQ(o.real, 3) << everyHandler << ": " << o;
    EXPECT_TRUE(o.errors.empty()) << everyHandler << ": " << o;
    EXPECT_NE(g_CallWatch & kCallWatchProfiler, 0) << everyHandler;
    EXPECT_EQ(CodeSectionCalls(0), 2u) << "every handler: " << everyHandler;
    Profiler_Free();
    EXPECT_EQ(g_CallWatch & kCallWatchProfiler, 0) << everyHandler;
  }
  // The trace has its own bit beside the profiler's.
  Options_SetTrace(true);
  EXPECT_EQ(g_CallWatch, kCallWatchTrace);
  Options_SetTrace(false);
  EXPECT_EQ(g_CallWatch, 0);
  EXPECT_FALSE(g_Options.trace);
}

// A number becomes an int toward zero, NaN as 0 and out of range as the nearest end of the
// 64-bit range, then its low 32 bits: alone, from a local, and as a 2-D index.
TEST_F(VMFastTest, NumbersBecomeIntsAlikeInEveryForm) {
  const struct Case {
    const char* number;
    double expected;
  } cases[] = {
      {"2.9", 2},          {"-2.9", -2},       {"4294967297.5", 1},          {"-2147483649", 2147483647},
      {"nan", 0},          {"inf", -1},        {"-inf", 0},                  {"1e300", -1},
      {"-1e300", 0},       {"9223372036854775808", -1},                      {"-9223372036854775808", 0},
      {"9223372036854774784", -1024},          {"-9223372036854774784", 1024},
  };
  for (const Case& c : cases) {
    const std::string value = std::string("push.d ") + c.number + "\nconv.d.v\n";
    ASSERT_TRUE(Load({{"gml_Object_o_Create_0", value + "conv.v.i\nconv.i.v\nret.v\n"},
                      {"gml_Object_o_Create_1", value + "pop.v.v local.0\npush.v local.0\nconv.v.i\nconv.i.v\nret.v\n"},
                      {"gml_Object_o_Create_2", value +
                                                    "pop.v.v local.0\npush.i.i 0\nconv.i.v\npop.v.v local.1\n"
                                                    "push.v local.0\nconv.v.i\npush.i.i 1\nmul.i.i\npush.v local.1\n"
                                                    "conv.v.i\nadd.i.i\nconv.i.v\nret.v\n"}}))
        << c.number;
    for (size_t unit = 0; unit < 3; ++unit) {
      auto [quick, handlers] = RunBoth(unit);
      EXPECT_EQ(quick, handlers) << c.number << " unit " << unit;
      EXPECT_EQ(quick.real, c.expected) << c.number << " unit " << unit;
    }
  }
}

TEST_F(VMFastTest, ValuesThatAreNoPlainNumberTakeTheHandlersWay) {
  struct Case {
    const char* what;
    const char* code;
    std::vector<double> args;
  } cases[] = {
      {"a bool local in a run",
       "push.i.i 1\nconv.i.b\nconv.b.v\npop.v.v local.0\npush.v local.0\npush.i.i 2\nadd.i.v\nret.v\n", {}},
      {"a bool local compared",
       "push.i.i 1\nconv.i.b\nconv.b.v\npop.v.v local.0\npush.v local.0\npush.i.i 2\nset.i.v lt\nbf no\npush.i.i 1\n"
       "conv.i.v\nret.v\nno:\npush.i.i 2\nconv.i.v\nret.v\n",
       {}},
      {"an argument past the count", "push.v argument.#1\npush.i.i 2\nsub.i.v\nret.v\n", {5}},
      {"a local never set", "push.v local.3\npush.i.i 2\nmul.i.v\nret.v\n", {}},
      {"a number argument to an int", "push.v argument.#0\nconv.v.i\npush.i.i 1\nadd.i.i\nconv.i.v\nret.v\n", {-7.9}},
      {"a bool to an int", "push.i.i 1\nconv.i.b\nconv.b.v\nconv.v.i\nconv.i.v\nret.v\n", {}},
      {"a text to an int", "push.s \"12\"\nconv.s.v\nconv.v.i\nconv.i.v\nret.v\n", {}},
      {"a text written over a number local",
       "push.i.i 4\nconv.i.v\npop.v.v local.0\npush.s \"t\"\nconv.s.v\npop.v.v local.0\npush.v local.0\nret.v\n", {}},
      {"a number written over a text local",
       "push.s \"t\"\nconv.s.v\npop.v.v local.0\npush.i.i 3\nconv.i.v\npop.v.v local.0\npush.v local.0\npush.i.i 1\n"
       "add.i.v\npop.v.v local.0\npush.v local.0\nret.v\n",
       {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load({{"gml_Script_test", c.code}})) << c.what;
    std::vector<RValue> args;
    for (double d : c.args) args.push_back(Number(d));
    const auto [quick, handlers] = RunBoth(0, args);
    EXPECT_EQ(quick, handlers) << c.what;
    EXPECT_EQ(quick.stringsLeft, 0) << c.what;
  }
}

// A branch may land inside a run: from there the run's instructions go one by one.
TEST_F(VMFastTest, ABranchIntoARunsMiddleRunsTheRestOfIt) {
  const char* code = R"(
    push.i.i 3
    conv.i.v
    pop.v.v local.0
    push.i.i 40
    conv.i.v
    pop.v.v local.1
    push.v argument.#0
    conv.v.i
    bt other
    push.v local.0
mid:
    push.i.i 4
    add.i.v
    ret.v
other:
    push.v local.1
    b mid
)";
  ASSERT_TRUE(Load({{"gml_Script_test", code}}));
  for (const double which : {0.0, 1.0}) {
    const auto [quick, handlers] = RunBoth(0, {Number(which)});
    EXPECT_EQ(quick, handlers) << which;
    EXPECT_EQ(quick.real, which == 0 ? 7.0 : 44.0);
  }
}

// The run's result is its top item when every way the code can end there leaves a value:
// the instruction before the end decides, whichever way the loop ran it.
TEST_F(VMFastTest, CodeEndingAfterACommonInstructionLeavesTheSameResult) {
  struct Case {
    const char* what;
    const char* code;
    double expected;
  } cases[] = {
      {"an argument pushed last", "push.v argument.#0\n", 6},
      {"a sum left last", "push.v argument.#0\npush.i.i 2\nadd.i.v\n", 8},
      {"a local pushed last", "push.v argument.#0\npop.v.v local.0\npush.v local.0\n", 6},
      {"a branch to the end", "push.v argument.#0\npush.i.i 1\nbt done\npush.i.i 9\npopz.i\ndone:\n", 6},
      {"a comparison run to the end",
       "push.v argument.#0\npush.v argument.#0\npush.i.i 5\nset.i.v gt\nbt done\npush.i.i 9\npopz.i\ndone:\n", 6},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load({{"gml_Script_test", c.code}})) << c.what;
    const auto [quick, handlers] = RunBoth(0, {Number(6)});
    EXPECT_EQ(quick, handlers) << c.what;
    EXPECT_EQ(quick.real, c.expected) << c.what;
  }
}

// Every 4096th branch lets the window answer, however the branch ran.
TEST_F(VMFastTest, LongLoopsPumpTheWindowAsOften) {
  ASSERT_TRUE(Load({{"gml_Object_o_Create_0", R"(
    push.i.i 0
    conv.i.v
    pop.v.v local.0
loop:
    push.v local.0
    push.i.i 1
    add.i.v
    pop.v.v local.0
    push.v local.0
    push.i 10000
    set.i.v lt
    bt loop
    push.v local.0
    ret.v
)"}}));
  const auto [quick, handlers] = RunBoth(0);
  EXPECT_EQ(quick, handlers);
  EXPECT_EQ(quick.real, 10000.0);
  EXPECT_EQ(quick.pumps, 2);
}

// A loop with its test at the head (while i <kind> n: the step, then a branch back): the
// step makes the branch and the test itself when the head tests the local it wrote. Each
// loop counts its rounds in local 1; long ones must let the window answer as often.
TEST_F(VMFastTest, LoopsTestedAtTheHeadRunAndPumpAsTheHandlers) {
  struct Case {
    const char* what;
    int start, limit;
    const char* kind;   // the head's comparison
    const char* exit;   // bf (leave when it fails) or bt (leave when it holds)
    const char* step;   // add.i.v / sub.i.v / mul.i.v
    int by;
    int stepLocal;      // the local the step writes (the head tests local 0)
    double rounds;
    int pumps;
  } cases[] = {
      {"up to a limit", 0, 10, "lt", "bf", "add.i.v", 1, 0, 10, 0},
      {"up to and with a limit", 0, 10, "le", "bf", "add.i.v", 1, 0, 11, 0},
      {"down to a limit", 10, 0, "gt", "bf", "sub.i.v", 1, 0, 10, 0},
      {"until equal", 0, 12, "ne", "bf", "add.i.v", 3, 0, 4, 0},
      {"left when it holds", 0, 7, "ge", "bt", "add.i.v", 1, 0, 7, 0},
      {"doubling", 1, 1000, "lt", "bf", "mul.i.v", 2, 0, 10, 0},
      {"a step into another local", 0, 5, "lt", "bf", "add.i.v", 1, 2, 5, 0},
      {"long enough to pump", 0, 5000, "lt", "bf", "add.i.v", 1, 0, 5000, 2},
  };
  for (const Case& c : cases) {
    // A step into another local leaves local 0 to the body.
    const std::string body = c.stepLocal == 0 ? "" : "    push.v local.0\n    push.i.i 1\n    add.i.v\n    pop.v.v local.0\n";
    const std::string unit = std::string(R"(
    push.i.i )") + std::to_string(c.start) + R"(
    conv.i.v
    pop.v.v local.0
    push.i.i 0
    conv.i.v
    pop.v.v local.1
    push.i.i 0
    conv.i.v
    pop.v.v local.2
loop:
    push.v local.0
    push.i )" + std::to_string(c.limit) + R"(
    set.i.v )" + c.kind + R"(
    )" + c.exit + R"( done
    push.v local.1
    push.i.i 1
    add.i.v
    pop.v.v local.1
)" + body + R"(    push.v local.)" + std::to_string(c.stepLocal) + R"(
    push.i.i )" + std::to_string(c.by) + R"(
    )" + c.step + R"(
    pop.v.v local.)" + std::to_string(c.stepLocal) + R"(
    b loop
done:
    push.v local.1
    ret.v
)";
    ASSERT_TRUE(Load({{"gml_Object_o_Create_0", unit}})) << c.what;
    const auto [quick, handlers] = RunBoth(0);
    EXPECT_EQ(quick, handlers) << c.what;
    EXPECT_EQ(quick.real, c.rounds) << c.what;
    EXPECT_EQ(quick.pumps, c.pumps) << c.what;
    EXPECT_TRUE(quick.errors.empty()) << c.what;
  }
}

TEST_F(VMFastTest, RecursionPastTheStackLimitStopsAlike) {
  ASSERT_TRUE(Load({{"gml_Script_down", "push.v argument.#0\npush.i.i 1\nadd.i.v\ncall.i 100000 1\nret.v\n", "down", 0, 1},
                    {"gml_Object_o_Create_0", "push.i.i 0\nconv.i.v\ncall.i 100000 1\nret.v\n"}}));
  VM_SetStackLimit(256 * 1024);
  const auto [quick, handlers] = RunBoth(1);
  VM_SetStackLimit(64 * 1024 * 1024);
  EXPECT_EQ(quick, handlers);
  ASSERT_EQ(quick.errors.size(), 1u);
  EXPECT_NE(quick.errors[0].find("Stack overflow"), std::string::npos) << quick.errors[0];
}

// ---- direct forms against the general handlers ---------------------------------------------
// Builtin variables (the argument rows, an instance's own rows), globals, instance variables
// and object targets have handlers and loop forms of their own that skip the general
// variable access. Each program here runs three ways: as the loop runs it, with every
// instruction through the handler the pre-decode picked, and decoded with only each
// instruction's general handler. All three must agree on result, errors and string items.
namespace {

class VMDirectFormTest : public VMFastTest {
protected:
  void SetUp() override {
    VMFastTest::SetUp();
    Variable_BuiltIn_Init();
  }

  struct Three {
    Outcome quick, handlers, plain;
  };

  // {A0} {A1} {A3} the rows of argument0/1/3, {ARG} of argument, {AC} of argument_count,
  // {X} {Y} {BL} {II} of x, y, bbox_left, image_index.
  static std::string Rows(std::string text) {
    const std::pair<const char*, const char*> rows[] = {
        {"{A0}", "argument0"}, {"{A1}", "argument1"}, {"{A3}", "argument3"}, {"{ARG}", "argument"},
        {"{AC}", "argument_count"}, {"{X}", "x"}, {"{Y}", "y"}, {"{BL}", "bbox_left"}, {"{II}", "image_index"}};
    for (const auto& [key, name] : rows) {
      const std::string row = std::to_string(Variable_BuiltIn_Find(name));
      for (size_t at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, std::strlen(key), row);
    }
    return text;
  }

  void ReleaseDecodes() {
    for (auto& u : units_) VM_ReleaseDecode(u->code);
    for (int i = 0; i < Script_Count(); ++i)
      if (CScript* s = Script_Data(i); s && s->code) VM_ReleaseDecode(s->code->code);
  }

  // Unit `index` run the three ways, with `args` (freed after) and self/other.
  Three RunThree(size_t index, std::vector<RValue> args = {}, CInstance* self = nullptr, CInstance* other = nullptr) {
    Three t;
    t.quick = RunWith(index, args, false, self, other);
    t.handlers = RunWith(index, args, true, self, other);
    ReleaseDecodes();
    VM_SetPlainDecode(true);
    t.plain = RunWith(index, args, false, self, other);
    VM_SetPlainDecode(false);
    ReleaseDecodes();
    for (RValue& a : args) RValue_Free(&a);
    return t;
  }

  // Loads `code` as the one script and runs it the three ways: all give one outcome and
  // leave no text behind, and the loop's number is `expected` (-1: only the ways compared).
  void ExpectTheThreeWaysAgree(const std::string& what, const std::string& code, double expected) {
    ASSERT_TRUE(Load({{"gml_Script_test", code}})) << what;
    const Three t = RunThree(0);
    EXPECT_EQ(t.quick, t.plain) << what;
    EXPECT_EQ(t.handlers, t.plain) << what;
    EXPECT_EQ(t.quick.stringsLeft, 0) << what;
    if (expected >= 0) {
      EXPECT_EQ(t.quick.real, expected) << what << ": " << t.quick;
    }
  }

  // Runs unit `index` one of three ways: 0 as the loop runs it, 1 with every instruction
  // through its handler, 2 as decoded without the fast forms.
  Outcome RunWay(int way, size_t index, std::vector<RValue>& args, CInstance* self, CInstance* other) {
    if (way != 2) return RunWith(index, args, way == 1, self, other);
    ReleaseDecodes();
    VM_SetPlainDecode(true);
    Outcome o = RunWith(index, args, false, self, other);
    VM_SetPlainDecode(false);
    ReleaseDecodes();
    return o;
  }

  Outcome RunWith(size_t index, std::vector<RValue>& args, bool everyHandler, CInstance* self, CInstance* other) {
    // Arguments a run changes (a write to argument0) are the run's own copies.
    std::vector<RValue> copies(args.size());
    for (size_t i = 0; i < args.size(); ++i) RValue_Copy(&copies[i], &args[i]);
    const VMServices saved = VM_GetServices();
    VMServices s = saved;
    if (everyHandler) {
      s.debuggerAttached = [] { return true; };
      s.debuggerService = [](int64_t) {};
    }
    VM_SetServices(s);
    Outcome o;
    const int32_t strings = VMStr_LiveCount();
    {
      ErrorCapture errors;
      RValue r;
      RValue_MakeUnset(&r);
      VM_ExecuteCode(Unit(index), self, other, &r, nullptr, static_cast<int>(copies.size()),
                     copies.empty() ? nullptr : copies.data());
      o.kind = r.Kind();
      if (r.Kind() == VALUE_STRING) o.text = Text(r);
      else if (r.Kind() == VALUE_NUMBER || r.Kind() == VALUE_BOOL) o.real = r.real;
      RValue_Free(&r);
      o.errors = errors.reports;
    }
    for (RValue& c : copies) RValue_Free(&c);
    o.stringsLeft = VMStr_LiveCount() - strings;
    VM_SetServices(saved);
    return o;
  }
};

RValue TextValue(const char* s) {
  RValue v;
  RValue_MakeStringN(&v, s, std::strlen(s));
  return v;
}

RValue ArrayOf(std::vector<double> items) {
  RValue a;
  RValue_MakeArray(&a);
  for (size_t i = 0; i < items.size(); ++i) {
    RValue n = Number(items[i]);
    RefArray_SetElement(&a, &n, static_cast<int32_t>(i));
  }
  return a;
}

// A struct as self: no slot array, not an instance, a class name.
struct StructSelf : VXObjectBase {
  StructSelf() : VXObjectBase(0, VALUE_UNSET) { className = "Object"; }
  CInstance* AsInstance() { return Instance_SelfOf(this); }
};

}  // namespace

TEST_F(VMDirectFormTest, ArgumentsReadAsBuiltinVariablesReadWhatTheGeneralReadReads) {
  // The last two read argument[0], the index pushed before the read.
  const std::string fibAs[] = {"builtin.#{A0}", "self.#{A0}", "localorself.#{A0}", "other.#{A0}",
                               "push.i.i 0\npush.v builtin.#{ARG}[]", "push.i.i 0\npush.v other.#{ARG}[]"};
  for (const std::string& ref : fibAs) {
    std::string fib = kVMFibScript;
    const bool indexed = ref.rfind("push", 0) == 0;
    const std::string key = indexed ? "push.v argument.#0" : "argument.#0";
    for (size_t at = fib.find(key); at != std::string::npos; at = fib.find(key)) fib.replace(at, key.size(), ref);
    ASSERT_TRUE(Load({{"gml_Script_fib", Rows(fib), "fib", 0, 1},
                      {"gml_Object_o_Create_0", "push.i.i 15\nconv.i.v\ncall.i 100000 1\nret.v\n"}}))
        << ref;
    FakeInstance inst;
    for (CInstance* self : {static_cast<CInstance*>(nullptr), inst.AsInstance()}) {
      const Three t = RunThree(1, {}, self, self);
      EXPECT_EQ(t.quick, t.plain) << ref;
      EXPECT_EQ(t.handlers, t.plain) << ref;
      EXPECT_EQ(t.quick.real, 610.0) << ref;
    }
  }
  // A sum returned straight to the caller, and the same instructions joining texts.
  ASSERT_TRUE(Load({{"gml_Script_twice", Rows("push.v builtin.#{A0}\npush.v self.#{A0}\nadd.v.v\nret.v\n"), "twice", 0, 1},
                    {"gml_Object_o_Create_0", "push.i.i 21\nconv.i.v\ncall.i 100000 1\nret.v\n"},
                    {"gml_Object_o_Create_1", "push.s \"ab\"\nconv.s.v\ncall.i 100000 1\nret.v\n"}}));
  const Three sum = RunThree(1), joined = RunThree(2);
  EXPECT_EQ(sum.quick, sum.plain);
  EXPECT_EQ(sum.handlers, sum.plain);
  EXPECT_EQ(sum.quick.real, 42.0);
  EXPECT_EQ(joined.quick, joined.plain);
  EXPECT_EQ(joined.handlers, joined.plain);
  EXPECT_EQ(joined.quick.text, "abab");
  EXPECT_EQ(joined.quick.stringsLeft, 0);
  // push.b of argument0 (no instance).
  ASSERT_TRUE(Load({{"gml_Script_b", Rows("push.b.v builtin.#{A0}\npush.i.i 1\nadd.i.v\nret.v\n")}}));
  const Three b = RunThree(0, {Number(4)});
  EXPECT_EQ(b.quick, b.plain);
  EXPECT_EQ(b.handlers, b.plain);
  EXPECT_EQ(b.quick.real, 5.0);

  struct Case {
    const char* what;
    const char* code;
    std::vector<RValue> args;
    bool structSelf = false;
  };
  std::vector<Case> cases;
  cases.push_back({"an argument past the count", "push.v builtin.#{A3}\nret.v\n", {Number(1)}});
  cases.push_back({"an argument past the count in a run", "push.v builtin.#{A1}\npush.i.i 2\nadd.i.v\nret.v\n", {Number(1)}});
  cases.push_back({"a text argument", "push.v self.#{A0}\nret.v\n", {TextValue("glint")}});
  cases.push_back({"a text argument in a run", "push.v self.#{A0}\npush.i.i 2\nadd.i.v\nret.v\n", {TextValue("glint")}});
  cases.push_back({"an array argument", "push.v builtin.#{A0}\nret.v\n", {ArrayOf({1, 2})}});
  cases.push_back({"an element of an array argument", "push.i.i 1\npush.v builtin.#{A0}[]\nret.v\n", {ArrayOf({1, 7})}});
  cases.push_back({"an element of a number argument", "push.i.i 1\npush.v builtin.#{A0}[]\nret.v\n", {Number(3)}});
  cases.push_back({"argument[n] in range", "push.i.i 1\npush.v builtin.#{ARG}[]\nret.v\n", {Number(3), Number(8)}});
  cases.push_back({"argument[n] past the count", "push.i.i 5\npush.v builtin.#{ARG}[]\nret.v\n", {Number(3)}});
  cases.push_back({"argument[n] by a computed index", "push.v builtin.#{A0}\nconv.v.i\npush.v builtin.#{ARG}[]\nret.v\n",
                   {Number(1), TextValue("glint")}});
  cases.push_back({"argument[n] by a computed index past the count",
                   "push.v builtin.#{A0}\nconv.v.i\npush.v builtin.#{ARG}[]\nret.v\n", {Number(4)}});
  cases.push_back({"argument[n] below zero", "push.i.i -1\npush.v builtin.#{ARG}[]\nret.v\n", {Number(3)}});
  cases.push_back({"argument[n] of a text", "push.i.i 1\npush.v builtin.#{ARG}[]\nret.v\n", {Number(3), TextValue("glint")}});
  cases.push_back({"argument[n] of an array", "push.i.i 0\npush.v builtin.#{ARG}[]\nret.v\n", {ArrayOf({4, 5})}});
  cases.push_back({"argument[n] through self and other",
                   "push.i.i 1\npush.v self.#{ARG}[]\npush.i.i 0\npush.v other.#{ARG}[]\nadd.v.v\nret.v\n",
                   {Number(3), Number(8)}});
  cases.push_back({"argument[n] in a loop's arithmetic",
                   "push.i.i 0\npush.v builtin.#{ARG}[]\npush.i.i 2\nset.i.v lt\nbf big\npush.i.i 1\n"
                   "push.v builtin.#{ARG}[]\npush.i.i 1\nsub.i.v\nret.v\nbig:\npush.i.i 0\nconv.i.v\nret.v\n",
                   {Number(1), Number(8)}});
  cases.push_back({"argument[n] with a struct as self", "push.i.i 0\npush.v self.#{ARG}[]\nret.v\n", {Number(2)}, true});
  cases.push_back({"argument[n] returned, past the count", "push.i.i 2\npush.v builtin.#{ARG}[]\nret.v\n", {Number(2)}});
  cases.push_back({"argument[n] of a text tested", "push.i.i 0\npush.v builtin.#{ARG}[]\npush.i.i 2\nset.i.v lt\nbf big\n"
                   "push.i.i 1\nconv.i.v\nret.v\nbig:\npush.i.i 2\nconv.i.v\nret.v\n", {TextValue("glint")}});
  cases.push_back({"argument[n] of a text in arithmetic", "push.i.i 0\npush.v builtin.#{ARG}[]\npush.i.i 2\nadd.i.v\nret.v\n",
                   {TextValue("glint")}});
  cases.push_back({"argument[n] to an int", "push.i.i 1\npush.v builtin.#{ARG}[]\nconv.v.i\nconv.i.v\nret.v\n",
                   {Number(2), Number(-7.75)}});
  cases.push_back({"argument[n] to an int, a text", "push.i.i 0\npush.v builtin.#{ARG}[]\nconv.v.i\nconv.i.v\nret.v\n",
                   {TextValue("12")}});
  cases.push_back({"argument[n] tested through a struct as self",
                   "push.i.i 0\npush.v self.#{ARG}[]\npush.i.i 2\nset.i.v lt\nbf big\npush.i.i 0\npush.v self.#{ARG}[]\n"
                   "ret.v\nbig:\npush.i.i 0\npush.v self.#{ARG}[]\npush.i.i 1\nsub.i.v\nret.v\n", {Number(5)}, true});
  cases.push_back({"a branch between the index and argument[]",
                   "push.i.i 1\npush.v builtin.#{A0}\npush.i.i 2\nset.i.v lt\nbt read\npopz.i\npush.i.i 0\nread:\n"
                   "push.v builtin.#{ARG}[]\npush.i.i 3\nadd.i.v\nret.v\n", {Number(5), Number(8)}});
  cases.push_back({"argument_count", "push.v builtin.#{AC}\nret.v\n", {Number(3), Number(8)}});
  cases.push_back({"argument0 written then read",
                   "push.i.i 9\nconv.i.v\npop.v.v builtin.#{A0}\npush.v builtin.#{A0}\nret.v\n", {Number(3)}});
  cases.push_back({"argument_count written", "push.i.i 9\nconv.i.v\npop.v.v builtin.#{AC}\npush.i.i 1\nconv.i.v\nret.v\n", {}});
  cases.push_back({"argument0 compared in a loop",
                   "push.v builtin.#{A0}\npush.i.i 5\nset.i.v lt\nbf big\npush.i.i 1\nconv.i.v\nret.v\nbig:\n"
                   "push.i.i 2\nconv.i.v\nret.v\n",
                   {Number(7)}});
  cases.push_back({"argument0 with a struct as self", "push.v self.#{A0}\nret.v\n", {Number(2)}, true});
  cases.push_back({"argument0 in a run with a struct as self", "push.v builtin.#{A0}\npush.i.i 2\nadd.i.v\nret.v\n",
                   {Number(2)}, true});
  for (Case& c : cases) {
    ASSERT_TRUE(Load({{"gml_Script_test", Rows(c.code)}})) << c.what;
    StructSelf s;
    const Three t = RunThree(0, std::move(c.args), c.structSelf ? s.AsInstance() : nullptr);
    EXPECT_EQ(t.quick, t.plain) << c.what;
    EXPECT_EQ(t.handlers, t.plain) << c.what;
    EXPECT_EQ(t.quick.stringsLeft, 0) << c.what;
  }
}

namespace {
// vm_seen(n): what a builtin finds as the running script's argument n, as
// n's value + 1000 * the argument count; -1 past the count.
void F_VmSeen(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  const int32_t n = VXGI32(arg, 0);
  const RValue* values = g_CodeRun.Arguments();
  const double seen = n < g_CodeRun.ArgumentCount() && values ? values[n].real + 1000.0 * g_CodeRun.ArgumentCount() : -1.0;
  RValue_Free(&Result);
  RValue_MakeReal(&Result, seen);
}
}  // namespace

// Builtins and the general read of argument0 find the running call's arguments however the
// call was made: after the stack moved to a larger page under a call (the caller's
// arguments move with it), after a call that moved it returned, and after a nested run a
// builtin started ended.
TEST_F(VMDirectFormTest, BuiltinsReadTheRunningCallsArgumentsAfterTheStackMoved) {
  Function_AddExtra("vm_seen", F_VmSeen, 1);
  constexpr int kItems = 2600;  // deeper than a whole page: entering the block moves the stack
  const std::string seen0 = "push.i.i 0\nconv.i.v\ncall.i vm_seen 1\n";
  std::string grow;
  for (int i = 1; i <= kItems; ++i) grow += "push.i.i " + std::to_string(i) + "\nconv.i.v\n";
  // At the deepest point: a nested run (no arguments of its own), then what the builtin
  // and the read of argument0 (the general read in the plain decode) find.
  grow += "push.i.i 3\nconv.i.v\ncall.i vm_run 1\n" + seen0 + "add.v.v\n" + Rows("push.v self.#{A0}\nadd.v.v\n");
  for (int i = 1; i <= kItems; ++i) grow += "add.v.v\n";
  ASSERT_TRUE(Load({{"gml_Script_grow", grow + "ret.v\n", "grow", 0, 1},
                    {"gml_Script_outer", "push.v argument.#0\npush.i.i 1\nadd.i.v\ncall.i 100000 1\n" + seen0 +
                                             "add.v.v\nret.v\n", "outer", 0, 1},
                    {"gml_Object_o_Create_0", "push.i.i 5\nconv.i.v\ncall.i 100001 1\n" + seen0 + "add.v.v\nret.v\n"},
                    {"gml_Object_o_Step_0", seen0 + "ret.v\n"}}));
  // grow(6): its own sum, the nested run's -1, 1006 from the builtin, 6 read as argument0;
  // outer(5) adds 1005, the run of 40 adds 1040.
  const double expected = double(kItems) * (kItems + 1) / 2 - 1 + 1006 + 6 + 1005 + 1040;
  const Three t = RunThree(2, {Number(40)});
  EXPECT_EQ(t.quick, t.plain);
  EXPECT_EQ(t.handlers, t.plain);
  EXPECT_EQ(t.quick.real, expected) << t.quick;
  EXPECT_TRUE(t.quick.errors.empty()) << t.quick;
  EXPECT_EQ(g_CodeRun.Arguments(), nullptr);
  EXPECT_EQ(g_CodeRun.ArgumentCount(), 0);
}

// An argument read as a builtin variable asks self or other, whichever the read names, and
// only that one: with a struct as one and not the other, each read goes the way the plain
// decode goes (the struct's read takes the general way).
TEST_F(VMDirectFormTest, ArgumentReadsAskTheInstanceTheyNameWhenOnlyOneIsAStruct) {
  const char* reads[] = {"push.v self.#{A0}\n", "push.v other.#{A0}\n", "push.v builtin.#{A0}\n", "push.b.v builtin.#{A0}\n",
                         "push.i.i 0\npush.v self.#{ARG}[]\n", "push.i.i 0\npush.v other.#{ARG}[]\n"};
  for (const char* read : reads) {
    // Alone, and at the head of a run that adds to it.
    for (const char* tail : {"ret.v\n", "push.i.i 2\nadd.i.v\nret.v\n"}) {
      ASSERT_TRUE(Load({{"gml_Script_test", Rows(std::string(read) + tail)}})) << read;
      StructSelf s;
      FakeInstance inst;
      for (const bool structIsSelf : {true, false}) {
        CInstance* self = structIsSelf ? s.AsInstance() : inst.AsInstance();
        CInstance* other = structIsSelf ? inst.AsInstance() : s.AsInstance();
        const Three t = RunThree(0, {Number(7)}, self, other);
        EXPECT_EQ(t.quick, t.plain) << read << tail << " struct as self: " << structIsSelf;
        EXPECT_EQ(t.handlers, t.plain) << read << tail << " struct as self: " << structIsSelf;
      }
    }
  }
}

// A test of an argument whose way on returns it, or whose branch goes to arithmetic on it,
// hands the number on without reading it again; a subtraction of an int may run as an
// addition. Each script is called with two arguments (the slots read as arguments and as
// the builtin variables), and the sign of a zero result counts too.
TEST_F(VMDirectFormTest, ANumberTestedOrSubtractedIsTheOneTheInstructionsGive) {
  struct Case {
    const char* what;
    const char* code;  // {S0} {S1}: the two arguments
    double a0, a1;
    double expected;
  } cases[] = {
      {"the tested argument returned", "push.v {S0}\npush.i.i 2\nset.i.v lt\nbf big\npush.v {S0}\nret.v\nbig:\n"
                                       "push.i.i 7\nconv.i.v\nret.v\n", 1.5, 0, 1.5},
      {"a negative zero tested and returned", "push.v {S0}\npush.i.i 2\nset.i.v lt\nbf big\npush.v {S0}\nret.v\n"
                                              "big:\npush.i.i 7\nconv.i.v\nret.v\n", -0.0, 0, -0.0},
      {"the test passed over", "push.v {S0}\npush.i.i 2\nset.i.v lt\nbf big\npush.v {S0}\nret.v\nbig:\n"
                               "push.i.i 7\nconv.i.v\nret.v\n", 5, 0, 7},
      {"another argument returned after the test", "push.v {S0}\npush.i.i 2\nset.i.v lt\nbf big\npush.v {S1}\nret.v\n"
                                                   "big:\npush.i.i 7\nconv.i.v\nret.v\n", 1, 9, 9},
      {"arithmetic on the tested argument at the branch's target",
       "push.v {S0}\npush.i.i 2\nset.i.v ge\nbt big\npush.i.i 0\nconv.i.v\nret.v\nbig:\npush.v {S0}\npush.i.i 3\n"
       "sub.i.v\nret.v\n", 5, 20, 2},
      {"arithmetic on another argument at the branch's target",
       "push.v {S0}\npush.i.i 2\nset.i.v ge\nbt big\npush.i.i 0\nconv.i.v\nret.v\nbig:\npush.v {S1}\npush.i.i 3\n"
       "sub.i.v\nret.v\n", 5, 20, 17},
      {"zero taken from a negative zero", "push.v {S0}\npush.i.i 0\nsub.i.v\nret.v\n", -0.0, 0, -0.0},
      {"the int without a negation taken", "push.v {S0}\npush.i -2147483648\nsub.i.v\nret.v\n", 1, 0, 2147483649.0},
      {"an int taken", "push.v {S0}\npush.i.i 3\nsub.i.v\nret.v\n", 0.25, 0, -2.75},
  };
  for (const Case& c : cases) {
    // The third spelling reads argument[n] with the index pushed just before.
    for (const char* spelling : {"argument.#", "builtin.#{A", "[]"}) {
      std::string code = c.code;
      for (const char* slot : {"0", "1"}) {
        const bool indexed = spelling[0] == '[';
        const std::string key = indexed ? std::string("push.v {S") + slot + "}" : std::string("{S") + slot + "}";
        const std::string ref = indexed ? std::string("push.i.i ") + slot + "\npush.v builtin.#{ARG}[]"
                                        : std::string(spelling) + slot + (spelling[0] == 'b' ? "}" : "");
        for (size_t at = code.find(key); at != std::string::npos; at = code.find(key)) code.replace(at, key.size(), ref);
      }
      ASSERT_TRUE(Load({{"gml_Script_test", Rows(code), "test", 0, 2},
                        {"gml_Object_o_Create_0", "push.v argument.#1\npush.v argument.#0\ncall.i 100000 2\nret.v\n"}}))
          << c.what;
      const Three t = RunThree(1, {Number(c.a0), Number(c.a1)});
      EXPECT_EQ(t.quick, t.plain) << c.what << " " << spelling;
      EXPECT_EQ(t.handlers, t.plain) << c.what << " " << spelling;
      EXPECT_EQ(t.plain.real, c.expected) << c.what << " " << spelling;
      EXPECT_EQ(std::signbit(t.quick.real), std::signbit(c.expected)) << c.what << " " << spelling;
      EXPECT_EQ(std::signbit(t.plain.real), std::signbit(c.expected)) << c.what << " " << spelling;
    }
  }
}

// argument[n] read with its index pushed just before, at the head of each run a read of
// argumentN starts (a test with its return and its arithmetic, arithmetic into a call, a
// number made an int, a plain push, a return), runs as the instructions do one by one:
// for an index in range, past the count, below zero, past argument15, an index that is no
// int constant, through other, and with a branch landing between the index and the read.
TEST_F(VMDirectFormTest, ArgumentNByAConstantIndexRunsAsTheInstructionsInEveryRun) {
  struct Index {
    const char* push;  // the index
    const char* read;
  } indexes[] = {
      {"push.i.i 0", "push.v builtin.#{ARG}[]"},  {"push.i.i 2", "push.v builtin.#{ARG}[]"},
      {"push.i.i 3", "push.v builtin.#{ARG}[]"},  {"push.i.i -1", "push.v builtin.#{ARG}[]"},
      {"push.i.i 15", "push.v builtin.#{ARG}[]"}, {"push.i.i 16", "push.v builtin.#{ARG}[]"},
      {"push.i 1", "push.v builtin.#{ARG}[]"},    {"push.e 1", "push.v builtin.#{ARG}[]"},
      {"push.b true", "push.v builtin.#{ARG}[]"}, {"push.f 1.0", "push.v builtin.#{ARG}[]"},
      {"push.i.i 1", "push.v other.#{ARG}[]"},
  };
  // What follows the read ({R}: the same read again).
  const char* tails[] = {
      "push.i.i 2\nset.i.v lt\nbf big\n{R}\nret.v\nbig:\n{R}\npush.i.i 1\nsub.i.v\nret.v\n",
      "push.i.i 2\nset.i.v ge\nbt big\npush.i.i 0\nconv.i.v\nret.v\nbig:\n{R}\npush.i.i 3\nmul.i.v\nret.v\n",
      "push.i.i 1\nadd.i.v\ncall.i 100001 1\nret.v\n",
      "conv.v.i\nconv.i.v\nret.v\n",
      "{R}\nadd.v.v\nret.v\n",
      "ret.v\n",
  };
  // The callee's arguments; argument0 below 2 takes the branch into the read.
  std::vector<std::vector<double>> numberSets = {{5, 1.5, 7}, {1, 8, -2}, {}};
  for (int i = 0; i < 17; ++i) numberSets[2].push_back(100 + i);
  for (const Index& index : indexes) {
    const std::string read = std::string(index.push) + "\n" + index.read;
    for (const char* tail : tails) {
      std::string rest = tail;
      for (size_t at = rest.find("{R}"); at != std::string::npos; at = rest.find("{R}")) rest.replace(at, 3, read);
      for (const bool between : {false, true}) {
        // With `between`, a branch lands on the read with index 1 already pushed.
        const std::string code = between ? "push.i.i 1\npush.v builtin.#{A0}\npush.i.i 2\nset.i.v lt\nbt at\npopz.i\n" +
                                               std::string(index.push) + "\nat:\n" + index.read + "\n" + rest
                                         : read + "\n" + rest;
        for (int set = 0; set < 4; ++set) {
          std::vector<RValue> args;
          if (set < 3) {
            for (double v : numberSets[static_cast<size_t>(set)]) args.push_back(Number(v));
          } else {
            args = {TextValue("glint"), Number(2), ArrayOf({4, 5})};
          }
          // The caller hands its own arguments on, as they came.
          std::string caller;
          for (size_t a = args.size(); a-- > 0;) caller += "push.v argument.#" + std::to_string(a) + "\n";
          caller += "call.i 100000 " + std::to_string(args.size()) + "\nret.v\n";
          const uint16_t count = static_cast<uint16_t>(args.size());
          ASSERT_TRUE(Load({{"gml_Script_test", Rows(code), "test", 0, count},
                            {"gml_Script_twice", Rows("push.v builtin.#{A0}\npush.v builtin.#{A0}\nadd.v.v\nret.v\n"),
                             "twice", 0, 1},
                            {"gml_Object_o_Create_0", caller}}))
              << code;
          FakeInstance inst;
          const Three t = RunThree(2, std::move(args), inst.AsInstance(), inst.AsInstance());
          EXPECT_EQ(t.quick, t.plain) << code << "\nargument set " << set;
          EXPECT_EQ(t.handlers, t.plain) << code << "\nargument set " << set;
          EXPECT_EQ(t.quick.stringsLeft, 0) << code << "\nargument set " << set;
        }
      }
    }
  }
  // The fused forms are not merely failing alike: an index in range gives its argument.
  ASSERT_TRUE(Load({{"gml_Script_test", Rows("push.i.i 2\npush.v builtin.#{ARG}[]\npush.i.i 2\nset.i.v lt\nbf big\n"
                                              "push.i.i 2\npush.v builtin.#{ARG}[]\nret.v\nbig:\npush.i.i 2\n"
                                              "push.v builtin.#{ARG}[]\npush.i.i 1\nsub.i.v\nret.v\n"),
                     "test", 0, 3},
                    {"gml_Object_o_Create_0", "push.v argument.#2\npush.v argument.#1\npush.v argument.#0\n"
                                              "call.i 100000 3\nret.v\n"}}));
  for (const double v : {1.5, 9.0}) {
    const Three t = RunThree(1, {Number(0), Number(0), Number(v)});
    EXPECT_EQ(t.quick, t.plain) << v;
    EXPECT_EQ(t.quick.real, v < 2 ? v : v - 1) << v;
    EXPECT_TRUE(t.quick.errors.empty()) << t.quick;
  }
}

TEST_F(VMDirectFormTest, BuiltinInstanceVariablesRunTheirGettersAndSetters) {
  struct Case {
    const char* what;
    const char* code;
    bool withInstance = true;
    double expected = -1;  // -1: only the three ways compared
    bool structOther = false;
    bool otherInstance = false;  // other: an instance of its own at (3, 4)
    bool structSelf = false;
  } cases[] = {
      {"x and y read", "push.v self.#{X}\npush.v self.#{Y}\nadd.v.v\nret.v\n", true, 30},
      {"x written, read through other", "push.i.i 5\nconv.i.v\npop.v.v self.#{X}\npush.v other.#{X}\nret.v\n", true, 5},
      {"y written through the builtin target", "push.i.i 7\nconv.i.v\npop.v.v builtin.#{Y}\npush.v localorself.#{Y}\nret.v\n",
       true, 7},
      {"the bounding box after a move", "push.i.i 50\nconv.i.v\npop.v.v self.#{X}\npush.v self.#{BL}\nret.v\n"},
      {"image_index kept as a float", "push.d 1.3\nconv.d.v\npop.v.v self.#{II}\npush.v self.#{II}\nret.v\n"},
      {"a read-only variable written", "push.i.i 1\nconv.i.v\npop.v.v self.#{BL}\npush.i.i 0\nconv.i.v\nret.v\n"},
      {"a text written to x", "push.s \"12\"\nconv.s.v\npop.v.v self.#{X}\npush.v self.#{X}\nret.v\n"},
      {"x without an instance", "push.v self.#{X}\nret.v\n", false},
      {"x written without an instance", "push.i.i 1\nconv.i.v\npop.v.v self.#{X}\npush.i.i 0\nconv.i.v\nret.v\n", false},
      {"x read in a loop, written from other",
       "push.i.i 0\nconv.i.v\npop.v.v local.0\nloop:\npush.v self.#{X}\npush.i.i 2\nadd.i.v\npop.v.v other.#{X}\n"
       "push.v local.0\npush.i.i 1\nadd.i.v\npop.v.v local.0\npush.v local.0\npush.i.i 5\nset.i.v lt\nbt loop\n"
       "push.v self.#{X}\nret.v\n",
       true, 20},
      {"x changed in place, then y from x",
       "push.v self.#{X}\npush.i.i 3\nadd.i.v\npop.v.v self.#{X}\npush.v self.#{X}\npush.i.i 2\nmul.i.v\n"
       "pop.v.v self.#{Y}\npush.v self.#{Y}\npush.v self.#{X}\nsub.v.v\nret.v\n",
       true, 13},
      {"x changed into a read-only variable",
       "push.v self.#{X}\npush.i.i 1\nsub.i.v\npop.v.v self.#{BL}\npush.i.i 0\nconv.i.v\nret.v\n"},
      {"x changed without an instance",
       "push.v self.#{X}\npush.i.i 1\nadd.i.v\npop.v.v self.#{X}\npush.i.i 0\nconv.i.v\nret.v\n", false},
      {"image_index changed as a float",
       "push.d 1.3\nconv.d.v\npop.v.v self.#{II}\npush.v self.#{II}\npush.i.i 2\nmul.i.v\npop.v.v self.#{II}\n"
       "push.v self.#{II}\nret.v\n"},
      {"x changed into a struct as other",
       "push.v self.#{X}\npush.i.i 1\nadd.i.v\npop.v.v other.#{X}\npush.v self.#{X}\nret.v\n", true, -1, true},
      {"x read from a struct as other", "push.v other.#{X}\nret.v\n", true, -1, true},
      {"x written to a struct as other", "push.i.i 3\nconv.i.v\npop.v.v other.#{X}\npush.v self.#{X}\nret.v\n", true, 10, true},
      {"x changed in place, then the bounding box",
       "push.v self.#{X}\npush.i.i 40\nadd.i.v\npop.v.v self.#{X}\npush.v self.#{BL}\nret.v\n"},
      {"y of other changed from x of self",
       "push.v self.#{X}\npush.i.i 5\nadd.i.v\npop.v.v other.#{Y}\npush.v other.#{Y}\npush.v self.#{X}\nadd.v.v\nret.v\n",
       true, 25, false, true},
      {"x changed from x of other",
       "push.v other.#{X}\npush.i.i 1\nadd.i.v\npop.v.v self.#{X}\npush.v self.#{X}\npush.v other.#{Y}\nmul.v.v\nret.v\n",
       true, 16, false, true},
      {"y written as x is read", "push.i.i 6\nconv.i.v\npop.v.v self.#{Y}\npush.v self.#{X}\npush.v self.#{Y}\nsub.v.v\nret.v\n",
       true, 4},
      {"y lowered from y of other",
       "push.v other.#{Y}\npush.i.i 3\nsub.i.v\npop.v.v self.#{Y}\npush.v self.#{Y}\npush.v other.#{Y}\nadd.v.v\nret.v\n",
       true, 5, false, true},
      {"x of other scaled from y of self",
       "push.v self.#{Y}\npush.i.i 3\nmul.i.v\npop.v.v other.#{X}\npush.v other.#{X}\nret.v\n", true, 60, false, true},
      {"x changed with a struct as self",
       "push.v self.#{X}\npush.i.i 1\nadd.i.v\npop.v.v self.#{X}\npush.i.i 0\nconv.i.v\nret.v\n", true, -1, false, false,
       true},
      {"x of an instance as other changed from a struct as self",
       "push.v self.#{X}\npush.i.i 1\nadd.i.v\npop.v.v other.#{X}\npush.v other.#{X}\nret.v\n", true, -1, false, true,
       true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load({{"gml_Script_test", Rows(c.code)}})) << c.what;
    // Each way starts from the same instance state.
    std::vector<Outcome> seen;
    for (int way = 0; way < 3; ++way) {
      CInstance inst(10, 20, 100001, -1, false);
      // A struct as self or other has none of an instance's builtin variables.
      StructSelf s;
      CInstance* self = c.structSelf ? s.AsInstance() : c.withInstance ? &inst : nullptr;
      CInstance second(3, 4, 100002, -1, false);
      CInstance* other = c.structOther ? s.AsInstance() : c.otherInstance ? &second : self;
      std::vector<RValue> none;
      seen.push_back(RunWay(way, 0, none, self, other));
    }
    EXPECT_EQ(seen[0], seen[2]) << c.what;
    EXPECT_EQ(seen[1], seen[2]) << c.what;
    if (c.expected >= 0) {
      EXPECT_EQ(seen[0].real, c.expected) << c.what;
    }
  }
}

namespace {
int g_Marks = 0;
void CountMark(CInstance*) { ++g_Marks; }
}  // namespace

// x and y written by the forms that write them in place reach the box-change hook as the
// general setter's move does: a hook of another's is called for every move, and the
// collision stage's own mark notes a solid instance's move (its changed-box link) and
// leaves a plain one's alone; every move leaves the box out of date.
TEST_F(VMDirectFormTest, CoordinatesWrittenInPlaceReachTheBoxChangeHookAsAMove) {
  const char* codes[] = {
      "push.i.i 50\nconv.i.v\npop.v.v self.#{X}\npush.v self.#{X}\nret.v\n",
      "push.v self.#{Y}\npush.i.i 3\nadd.i.v\npop.v.v self.#{Y}\npush.v self.#{Y}\nret.v\n",
      ("push.v self.#{X}\npush.i.i 1\nadd.i.v\npop.v.v self.#{Y}\npush.v self.#{X}\npush.i.i 1\nadd.i.v\n"
       "pop.v.v self.#{Y}\npush.v self.#{Y}\nret.v\n"),
      "push.i.i 10\nconv.i.v\npop.v.v self.#{X}\npush.v self.#{X}\nret.v\n",  // no move: x is 10
  };
  enum Hook { kCounting, kStageSolid, kStagePlain };
  const CoreContracts saved = CoreContracts::Live();
  for (const Hook hook : {kCounting, kStageSolid, kStagePlain}) {
    for (const char* code : codes) {
      ASSERT_TRUE(Load({{"gml_Script_test", Rows(code)}})) << code;
      struct Seen {
        Outcome outcome;
        int marks;
        bool linked, dirty;
      };
      std::vector<Seen> seen;
      for (int way = 0; way < 3; ++way) {
        if (hook == kCounting) {
          CollisionTree t = g_CollisionTree;
          t.markDirty = CountMark;
          CollisionTree_Set(t);
        } else {
          Collision_InstallHooks();
        }
        g_Marks = 0;
        {
          CInstance inst(10, 20, 100001, -1, false);
          if (hook == kStageSolid) inst.instanceFlags |= INSTANCE_SOLID;
          inst.instanceFlags &= ~INSTANCE_BBOX_DIRTY;
          std::vector<RValue> none;
          const Outcome o = RunWay(way, 0, none, &inst, &inst);
          seen.push_back({o, g_Marks, inst.changedBox.next != &inst.changedBox,
                          (inst.instanceFlags & INSTANCE_BBOX_DIRTY) != 0});
        }
        Collision_ResetTree();
        saved.Install();
      }
      for (int way = 0; way < 2; ++way) {
        EXPECT_EQ(seen[way].outcome, seen[2].outcome) << code << " hook " << hook << " way " << way;
        EXPECT_EQ(seen[way].marks, seen[2].marks) << code << " hook " << hook << " way " << way;
        EXPECT_EQ(seen[way].linked, seen[2].linked) << code << " hook " << hook << " way " << way;
        EXPECT_EQ(seen[way].dirty, seen[2].dirty) << code << " hook " << hook << " way " << way;
      }
      const bool moves = code != codes[3];
      EXPECT_EQ(seen[2].dirty, moves) << code << " hook " << hook;
      EXPECT_EQ(seen[2].linked, moves && hook == kStageSolid) << code << " hook " << hook;
      if (hook == kCounting) EXPECT_EQ(seen[2].marks > 0, moves) << code;
    }
  }
}

TEST_F(VMDirectFormTest, GlobalsInstanceVariablesAndObjectTargetsMatchTheGeneralAccess) {
  struct Case {
    const char* what;
    const char* code;
    bool withInstance = true;
  } cases[] = {
      {"a global written and read", "push.i.i 4\nconv.i.v\npop.v.v global.2\npush.v global.2\npush.v global.2\nadd.v.v\nret.v\n"},
      {"a global text", "push.s \"mote\"\nconv.s.v\npop.v.v global.1\npush.v global.1\nret.v\n"},
      {"a global never set", "push.v global.3\nret.v\n"},
      {"a global past the table", "push.v global.20\nret.v\n"},
      {"a global array element", "push.i.i 4\nconv.i.v\npush.i.i 1\npop.v.v global.0[]\npush.v global.0\nret.v\n"},
      {"a global given an undefined value", "call.i vm_undefined 0\npop.v.v global.4\npush.v global.4\nret.v\n"},
      {"an instance variable written and read",
       "push.i.i 6\nconv.i.v\npop.v.v self.3\npush.v self.3\npush.v other.3\nadd.v.v\nret.v\n"},
      {"two instance variables subtracted",
       "push.i.i 6\nconv.i.v\npop.v.v self.3\npush.i.i 2\nconv.i.v\npop.v.v self.2\npush.v self.3\npush.v self.2\n"
       "sub.v.v\nret.v\n"},
      {"an instance variable written without an instance", "push.i.i 6\nconv.i.v\npop.v.v self.3\npush.i.i 0\nconv.i.v\nret.v\n",
       false},
      {"an instance variable past the slot array", "push.i.i 6\nconv.i.v\npop.v.v self.30\npush.v self.30\nret.v\n"},
      {"an instance variable holding a text, copied and overwritten",
       "push.s \"lamp\"\nconv.s.v\npop.v.v self.2\npush.v self.2\npush.i.i 1\nconv.i.v\npop.v.v self.2\npush.v self.2\n"
       "add.v.v\nret.v\n"},
      {"an instance variable holding an array", "push.i.i 5\nconv.i.v\npush.i.i 2\npop.v.v self.4[]\npush.v self.4\n"
       "pop.v.v self.5\npush.i.i 2\npush.v self.5[]\nret.v\n"},
      {"an instance variable never set", "push.v other.6\nret.v\n"},
      {"an instance variable changed in its cell by ints",
       "push.i.i 6\nconv.i.v\npop.v.v self.3\npush.v self.3\npush.i.i 5\nadd.i.v\npop.v.v self.3\npush.v other.3\n"
       "push.i.i 3\nmul.i.v\npop.v.v other.3\npush.v self.3\npush.i.i 40\nsub.i.v\npop.v.v self.3\npush.v self.3\n"
       "ret.v\n"},
      {"an instance variable changed in its cell by another",
       "push.d 1.5\nconv.d.v\npop.v.v self.2\npush.i.i 4\nconv.i.v\npop.v.v self.3\npush.v self.2\npush.v other.3\n"
       "mul.v.v\npop.v.v self.2\npush.v other.2\npush.v self.2\nadd.v.v\npop.v.v other.2\npush.v self.3\n"
       "push.v self.2\nsub.v.v\npop.v.v self.3\npush.v self.3\npush.v self.2\nadd.v.v\nret.v\n"},
      {"a text instance variable changed in its cell",
       "push.s \"wick\"\nconv.s.v\npop.v.v self.2\npush.v self.2\npush.v self.2\nadd.v.v\npop.v.v self.2\n"
       "push.v self.2\npush.i.i 1\nadd.i.v\npop.v.v self.2\npush.v self.2\nret.v\n"},
      {"an instance variable never set changed in its cell",
       "push.v self.7\npush.i.i 1\nadd.i.v\npop.v.v self.7\npush.v self.7\nret.v\n"},
      {"an instance variable changed by one never set",
       "push.i.i 2\nconv.i.v\npop.v.v self.3\npush.v self.3\npush.v self.8\nadd.v.v\npop.v.v self.3\npush.v self.3\n"
       "ret.v\n"},
      {"local array elements filled and summed",
       "push.i.i 0\nconv.i.v\npop.v.v local.1\nfill:\npush.v local.1\npush.i.i 3\nmul.i.v\npush.v local.1\nconv.v.i\n"
       "push.i.i 32000\nmul.i.i\npush.i.i 2\nadd.i.i\npop.v.v local.0[]\npush.v local.1\npush.i.i 1\nadd.i.v\n"
       "pop.v.v local.1\npush.v local.1\npush.i.i 4\nset.i.v lt\nbt fill\npush.i 32002\npush.v local.0[]\n"
       "push.i 96002\npush.v local.0[]\nadd.v.v\nret.v\n"},
      {"2-D elements addressed by two locals, summed into a local",
       "push.i.i 2\nconv.i.v\npop.v.v local.1\npush.d 3.7\nconv.d.v\npop.v.v local.2\npush.i.i 9\nconv.i.v\n"
       "push.v local.1\nconv.v.i\npush.i.i 32000\nmul.i.i\npush.v local.2\nconv.v.i\nadd.i.i\npop.v.v local.0[]\n"
       "push.i.i 5\nconv.i.v\npop.v.v local.3\npush.v local.3\npush.v local.1\nconv.v.i\npush.i.i 32000\nmul.i.i\n"
       "push.v local.2\nconv.v.i\nadd.i.i\npush.v local.0[]\nadd.v.v\npop.v.v local.3\npush.v local.3\n"
       "push.v local.3\nmul.v.v\npop.v.v local.4\npush.v local.4\nret.v\n"},
      {"a 2-D index from a text local",
       "push.i.i 2\nconv.i.v\npop.v.v local.1\npush.s \"3\"\nconv.s.v\npop.v.v local.2\npush.v local.1\nconv.v.i\n"
       "push.i.i 32000\nmul.i.i\npush.v local.2\nconv.v.i\nadd.i.i\nconv.i.v\nret.v\n"},
      {"a 2-D index from an unset local",
       "push.v local.6\nconv.v.i\npush.i.i 32000\nmul.i.i\npush.v local.7\nconv.v.i\nadd.i.i\nconv.i.v\nret.v\n"},
      {"a 2-D index that wraps",
       "push.i 100000\nconv.i.v\npop.v.v local.1\npush.d -1.9\nconv.d.v\npop.v.v local.2\npush.v local.1\n"
       "conv.v.i\npush.i.i 32000\nmul.i.i\npush.v local.2\nconv.v.i\nadd.i.i\nconv.i.v\nret.v\n"},
      {"a difference into a local", "push.i.i 9\nconv.i.v\npush.i.i 2\nconv.i.v\nsub.v.v\npop.v.v local.1\n"
       "push.v local.1\nret.v\n"},
      {"texts joined into a local", "push.s \"ab\"\nconv.s.v\npush.s \"cd\"\nconv.s.v\nadd.v.v\npop.v.v local.1\n"
       "push.v local.1\nret.v\n"},
      {"a local array element outside the row", "push.i.i 1\nconv.i.v\npush.i.i 0\npop.v.v local.0[]\npush.i.i 7\n"
       "push.v local.0[]\nret.v\n"},
      {"a local array element never set", "push.i.i 1\nconv.i.v\npush.i.i 3\npop.v.v local.0[]\npush.i.i 1\n"
       "push.v local.0[]\nret.v\n"},
      {"a text into a local array element", "push.s \"wick\"\nconv.s.v\npush.i.i 0\npop.v.v local.0[]\npush.i.i 0\n"
       "push.v local.0[]\nret.v\n"},
      {"an array into a local array element", "push.i.i 1\nconv.i.v\npush.i.i 0\npop.v.v local.1[]\npush.v local.1\n"
       "push.i.i 0\npop.v.v local.0[]\npush.i.i 0\npush.v local.0[]\npop.v.v local.2\npush.i.i 0\npush.v local.2[]\n"
       "ret.v\n"},
      {"a negative element index", "push.i.i 1\nconv.i.v\npush.i.i -1\npop.v.v local.0[]\npush.i.i 0\nconv.i.v\nret.v\n"},
      {"two locals added, multiplied and truncated",
       "push.d 2.5\nconv.d.v\npop.v.v local.1\npush.i.i 4\nconv.i.v\npop.v.v local.2\npush.v local.1\npush.v local.2\n"
       "mul.v.v\npop.v.v local.3\npush.v local.3\nconv.v.i\npush.v local.1\npush.v local.2\nsub.v.v\nconv.v.i\n"
       "add.i.i\nconv.i.v\nret.v\n"},
      {"a text local added to a number local",
       "push.s \"n\"\nconv.s.v\npop.v.v local.1\npush.i.i 4\nconv.i.v\npop.v.v local.2\npush.v local.1\npush.v local.2\n"
       "add.v.v\nret.v\n"},
      {"an unset local truncated", "push.v local.5\nconv.v.i\nconv.i.v\nret.v\n"},
      {"a local past the locals added to one", "push.i.i 4\nconv.i.v\npop.v.v local.1\npush.v local.1\npush.v local.90\n"
       "add.v.v\nret.v\n"},
      {"a local added to one past the locals", "push.i.i 4\nconv.i.v\npop.v.v local.1\npush.v local.90\npush.v local.1\n"
       "sub.v.v\nret.v\n"},
      {"int arithmetic wrapping", "push.i 2147483647\npush.i.i 1\nadd.i.i\npush.i 65536\npush.i 65536\nmul.i.i\nsub.i.i\n"
       "conv.i.v\nret.v\n"},
      {"instance variable elements filled in a loop and read through self and other",
       "push.i.i 0\nconv.i.v\npop.v.v local.1\nfill:\npush.v local.1\npush.i.i 3\nmul.i.v\npush.v local.1\nconv.v.i\n"
       "pop.v.v self.4[]\npush.v local.1\npush.i.i 1\nadd.i.v\npop.v.v local.1\npush.v local.1\npush.i.i 4\n"
       "set.i.v lt\nbt fill\npush.i.i 2\npush.v self.4[]\npush.i.i 3\npush.v other.4[]\nadd.v.v\nret.v\n"},
      {"global array elements written and read, one never written",
       "push.i.i 4\nconv.i.v\npush.i.i 2\npop.v.v global.0[]\npush.i.i 2\npush.v global.0[]\npush.i.i 0\n"
       "push.v global.0[]\nadd.v.v\nret.v\n"},
      {"a 2-D element of an instance variable",
       "push.i.i 4\nconv.i.v\npush.i 32001\npop.v.v self.4[]\npush.i 32001\npush.v self.4[]\nret.v\n"},
      {"an instance variable element past its row", "push.i.i 4\nconv.i.v\npush.i.i 0\npop.v.v self.4[]\npush.i.i 7\n"
       "push.v self.4[]\nret.v\n"},
      {"an element of an instance variable holding a number", "push.i.i 6\nconv.i.v\npop.v.v self.3\npush.i.i 0\n"
       "push.v self.3[]\nret.v\n"},
      {"an element of an instance variable never set", "push.i.i 0\npush.v self.9[]\nret.v\n"},
      {"a text into an instance variable element and a global element",
       "push.s \"wick\"\nconv.s.v\npush.i.i 1\npop.v.v self.4[]\npush.i.i 1\npush.v self.4[]\npush.i.i 0\n"
       "pop.v.v global.1[]\npush.i.i 0\npush.v global.1[]\npush.i.i 1\npush.v self.4[]\nadd.v.v\nret.v\n"},
      {"an array into an instance variable element",
       "push.i.i 1\nconv.i.v\npush.i.i 0\npop.v.v global.2[]\npush.v global.2\npush.i.i 0\npop.v.v self.4[]\n"
       "push.i.i 0\npush.v self.4[]\npop.v.v self.5\npush.i.i 0\npush.v self.5[]\nret.v\n"},
      {"an undefined value into an instance variable element", "call.i vm_undefined 0\npush.i.i 0\npop.v.v self.4[]\n"
       "push.i.i 0\npush.v self.4[]\nret.v\n"},
      {"an instance array that is a reference held by a global too, written through each",
       "push.i.i 1\nconv.i.v\npush.i.i 0\npop.v.v self.4[]\npush.v self.4\npop.v.v global.2\npush.i.i 5\nconv.i.v\n"
       "push.i.i 1\npop.v.v self.4[]\npush.i.i 9\nconv.i.v\npush.i.i 0\npop.v.v global.2[]\npush.i.i 0\n"
       "push.v self.4[]\npush.i.i 1\npush.v global.2[]\npush.i.i 10\nmul.i.v\nadd.v.v\npush.i.i 0\n"
       "push.v global.2[]\npush.i.i 100\nmul.i.v\nadd.v.v\nret.v\n"},
      {"a negative global element index", "push.i.i 1\nconv.i.v\npush.i.i 0\npop.v.v global.0[]\npush.i.i 1\n"
       "conv.i.v\npush.i.i -1\npop.v.v global.0[]\npush.i.i -1\npush.v global.0[]\nret.v\n"},
      {"an element of a global never set", "push.i.i 0\npush.v global.3[]\nret.v\n"},
      {"an element of a global past the table", "push.i.i 1\nconv.i.v\npush.i.i 0\npop.v.v global.20[]\npush.i.i 0\n"
       "push.v global.20[]\nret.v\n"},
      {"an instance variable element without an instance", "push.i.i 0\npush.v self.4[]\nret.v\n", false},
      {"an instance variable element written without an instance",
       "push.i.i 1\nconv.i.v\npush.i.i 0\npop.v.v other.4[]\npush.i.i 0\nconv.i.v\nret.v\n", false},
      {"an object's instance variable", "push.v 3.1\nret.v\n"},
      // push.v of instance 100005's variable 1 (the +100000 target bit).
      {"an instance by id", ".word 0xC0050005\n.word 0xE00186A1\nret.v\n"},
  };
  // Instances keep their variables in a slot array or in a variable map.
  for (const bool slotArray : {true, false}) {
    for (const Case& c : cases) {
      ASSERT_TRUE(Load({{"gml_Script_test", c.code}})) << c.what;
      std::vector<Outcome> seen;
      for (int way = 0; way < 3; ++way) {
        FakeInstance withSlots;
        VXObjectBase withMap(0, VALUE_UNSET);
        for (RValue& g : globals_) {
          RValue_Free(&g);
          RValue_MakeUnset(&g);
        }
        CInstance* inst = slotArray ? withSlots.AsInstance() : Instance_SelfOf(&withMap);
        CInstance* self = c.withInstance ? inst : nullptr;
        std::vector<RValue> none;
        seen.push_back(RunWay(way, 0, none, self, self));
      }
      EXPECT_EQ(seen[0], seen[2]) << c.what << (slotArray ? " (slot array)" : " (variable map)");
      EXPECT_EQ(seen[1], seen[2]) << c.what << (slotArray ? " (slot array)" : " (variable map)");
      EXPECT_EQ(seen[0].stringsLeft, 0) << c.what;
    }
  }
}

// A 2-D element addressed by two locals (the index made in one run, the element read or
// written straight after it): each way agrees, whether the shortcut applies or the element
// is missing, the array shared, the local no array or the value an array.
TEST_F(VMDirectFormTest, TwoDimensionalElementsByTwoLocalsMatchTheGeneralAccess) {
  const auto at = [](int i, int j) {
    return "push.i " + std::to_string(i) + "\nconv.i.v\npop.v.v local.1\npush.i " + std::to_string(j) +
           "\nconv.i.v\npop.v.v local.2\n";
  };
  const std::string index = "push.v local.1\nconv.v.i\npush.i.i 32000\nmul.i.i\npush.v local.2\nconv.v.i\nadd.i.i\n";
  const std::string read = index + "push.v local.0[]\n", write = index + "pop.v.v local.0[]\n";
  const std::string seven = "push.i.i 7\nconv.i.v\n";
  const auto atD = [](const char* i, const char* j) {
    return std::string("push.d ") + i + "\nconv.d.v\npop.v.v local.1\npush.d " + j + "\nconv.d.v\npop.v.v local.2\n";
  };
  // local.3 = local.3 <op> the element at local.1, local.2.
  const auto into = [&](const char* op) { return "push.v local.3\n" + read + op + ".v.v\npop.v.v local.3\n"; };
  struct Case {
    std::string what, code;
    double expected;  // -1: only the ways compared
  } cases[] = {
      {"written and read back", at(1, 2) + seven + write + read + "ret.v\n", 7},
      {"a text written and read back", at(0, 1) + "push.s \"wick\"\nconv.s.v\n" + write + read + "ret.v\n", -1},
      {"read past its row's end", at(1, 0) + seven + write + at(1, 5) + read + "ret.v\n", -1},
      {"read past its row's end, inside the room kept for it", at(1, 0) + seven + write + at(1, 4) + seven + write +
                                                                   at(1, 5) + read + "ret.v\n", -1},
      {"read from a row never made", at(0, 0) + seven + write + at(3, 0) + read + "ret.v\n", -1},
      {"an element never set in a row", at(0, 3) + seven + write + at(0, 1) + read + "ret.v\n", -1},
      {"read at a negative index", at(0, 0) + seven + write + at(-1, 2) + read + "ret.v\n", -1},
      {"a column past the row length, read as the next row's element",
       at(1, 2) + seven + write + at(0, 32002) + read + "ret.v\n", 7},
      {"a negative column, read as the row before's last element",
       at(1, 0) + "push.i.i 5\nconv.i.v\n" + write + at(0, 31999) + seven + write + at(1, -1) + read + "ret.v\n", 7},
      {"a row whose index wraps onto row 0", at(0, 8704) + seven + write + at(134218, 0) + read + "ret.v\n", 7},
      {"written at a negative index", at(0, -40000) + seven + write + "push.i.i 1\nconv.i.v\nret.v\n", -1},
      {"read from a local holding a number", seven + "pop.v.v local.0\n" + at(0, 0) + read + "ret.v\n", -1},
      {"an array written into an element",
       "push.i.i 5\nconv.i.v\npush.i.i 0\npop.v.v local.3[]\npush.v local.3\n" + at(0, 1) + write + read +
           "pop.v.v local.4\npush.i.i 0\npush.v local.4[]\nret.v\n",
       -1},
      {"an array shared with another local, written through it",
       at(2, 2) + seven + write + "push.v local.0\npop.v.v local.3\npush.i.i 9\nconv.i.v\n" + index +
           "pop.v.v local.3[]\n" + read + index + "push.v local.3[]\npush.i.i 100\nmul.i.v\nadd.v.v\nret.v\n",
       907},
      {"row and column that are no whole numbers", atD("1.75", "2.5") + seven + write + at(1, 2) + read + "ret.v\n", 7},
      {"a negative zero row and a NaN column", atD("-0.0", "nan") + seven + write + at(0, 0) + read + "ret.v\n", 7},
      {"a row index past 65535 and a column at the stride", at(65536, 0) + seven + write + at(0, 32000) + read + "ret.v\n", -1},
      {"written in order, past the room kept, and past the row's end",
       at(0, 0) + seven + write + at(0, 1) + seven + write + at(0, 2) + seven + write + at(0, 9) + seven + write +
           at(0, 5) + read + at(0, 9) + read + "add.v.v\nret.v\n",
       7},
      {"an element added into a local", at(1, 1) + seven + write + "push.i.i 5\nconv.i.v\npop.v.v local.3\n" +
                                            into("add") + into("mul") + into("sub") + "push.v local.3\nret.v\n",
       77},
      {"an element added into a local named as the row", at(1, 1) + seven + write + "push.i.i 5\nconv.i.v\npop.v.v local.3\n" +
           "push.v local.3\n" + read + "add.v.v\npop.v.v local.1\npush.v local.1\nret.v\n", 12},
      {"a text element added to a text", at(0, 0) + "push.s \"ab\"\nconv.s.v\n" + write +
                                             "push.s \"cd\"\nconv.s.v\npop.v.v local.3\n" + into("add") +
                                             "push.v local.3\nret.v\n", -1},
      {"a text element added to a number", at(0, 0) + "push.s \"ab\"\nconv.s.v\n" + write +
                                               "push.i.i 5\nconv.i.v\npop.v.v local.3\n" + into("add") +
                                               "push.v local.3\nret.v\n", -1},
      {"an unset element added into a local", at(0, 3) + seven + write + at(0, 1) + "push.i.i 5\nconv.i.v\npop.v.v local.3\n" +
           into("add") + "push.v local.3\nret.v\n", -1},
      {"an element added into a local the locals do not have", at(0, 0) + seven + write +
           "push.i.i 5\nconv.i.v\npop.v.v local.3\npush.v local.3\n" + read + "add.v.v\npop.v.v local.40\n"
           "push.i.i 1\nconv.i.v\nret.v\n", -1},
  };
  for (const Case& c : cases) ExpectTheThreeWaysAgree(c.what, c.code, c.expected);
}

// A loop's step of the local its head tests (i = i + k; b head; head: i < n; bf out) runs as
// the five instructions and the test do: from every kind of start, a local changed in the
// body, a branch into the step's middle, and past the 4096th branch. Each program returns
// local.0 + 1000 * the rounds (local.1).
TEST_F(VMDirectFormTest, ALoopsStepOfTheLocalItsHeadTestsRunsAsTheInstructions) {
  // `start` sets local.0; `body` runs each round before the step; `step` changes local.0.
  const auto loop = [](const std::string& start, int limit, const std::string& body, const std::string& step) {
    return start + "pop.v.v local.0\npush.i.i 0\nconv.i.v\npop.v.v local.1\nhead:\npush.v local.0\npush.i " +
           std::to_string(limit) + "\nset.i.v lt\nbf out\npush.v local.1\npush.i.i 1\nadd.i.v\npop.v.v local.1\n" + body +
           step + "b head\nout:\npush.v local.0\npush.v local.1\npush.i 1000\nmul.i.v\nadd.v.v\nret.v\n";
  };
  const std::string zero = "push.i.i 0\nconv.i.v\n";
  const auto by = [](const char* op, int k) {
    return "push.v local.0\npush.i.i " + std::to_string(k) + "\n" + op + "\npop.v.v local.0\n";
  };
  // On round 5 the body pushes local.0 + 100 and branches to the step's push.i.i, past its
  // first instruction.
  const std::string intoTheMiddle =
      "push.v local.1\npush.i.i 5\nset.i.v eq\nbf plain\npush.v local.0\npush.i.i 100\nadd.i.v\nb middle\n"
      "plain:\npush.v local.0\nmiddle:\npush.i.i 1\nadd.i.v\npop.v.v local.0\n";
  struct Case {
    std::string what, code;
    double expected;  // -1: only the ways compared
  } cases[] = {
      {"counted up by one", loop(zero, 10, "", by("add.i.v", 1)), 10010},
      {"by three, past the limit", loop(zero, 10, "", by("add.i.v", 3)), 4012},
      {"by a subtraction of a negative int", loop(zero, 10, "", by("sub.i.v", -2)), 5010},
      {"by a subtraction of zero, the body counting", loop("push.d -0.0\nconv.d.v\n", 3, by("add.i.v", 1), by("sub.i.v", 0)),
       3003},
      {"from a fraction", loop("push.d 0.25\nconv.d.v\n", 3, "", by("add.i.v", 1)), 3003.25},
      {"left one short of the limit by less than the epsilon", loop("push.d -0.000000001\nconv.d.v\n", 10, "", by("add.i.v", 1)),
       [] {
         double v = -0.000000001;
         for (int i = 0; i < 10; ++i) v += 1;
         return v + 10000;
       }()},
      {"from negative zero", loop("push.d -0.0\nconv.d.v\n", 2, "", by("add.i.v", 1)), 2002},
      {"from an int64", loop("push.l 0\nconv.l.v\n", 4, "", by("add.i.v", 1)), -1},
      {"from a text", loop("push.s \"a\"\nconv.s.v\n", 4, "", by("add.i.v", 1)), -1},
      {"a local made a text in the body", loop(zero, 4, "push.s \"a\"\nconv.s.v\npop.v.v local.0\n", by("add.i.v", 1)), -1},
      {"a local made an int64 in the body", loop(zero, 4, "push.l 2\nconv.l.v\npop.v.v local.0\n", by("add.i.v", 3)), -1},
      {"a branch into the step's middle", loop(zero, 200, "", intoTheMiddle), 200 + 1000 * 100},
      {"past the 4096th branch", loop(zero, 5000, "", by("add.i.v", 1)), 5000 + 1000 * 5000},
      {"a limit past 16 bits", loop(zero, 70000, "", by("add.i.v", 7)), 70000 + 1000 * 10000},
  };
  for (const Case& c : cases) ExpectTheThreeWaysAgree(c.what, c.code, c.expected);
}

// Members of a struct read as self and as the value on top: plain values, texts, arrays,
// members never set (an error as self, undefined as a value) and a struct's prototype.
TEST_F(VMDirectFormTest, StructMembersReadWhatTheGeneralReadReads) {
  struct Case {
    const char* what;
    const char* code;
    double expected;  // the result's number (0 for texts, undefined and errors; -1: only the ways compared)
  } cases[] = {
      {"a number member as self, twice", "push.v self.2\npush.v self.2\nadd.v.v\nret.v\n", 3},
      {"a number member as other, squared", "push.v other.2\npush.v other.2\nmul.v.v\nret.v\n", 2.25},
      {"a number member less a prototype's", "push.v self.2\npush.v self.5\nsub.v.v\nret.v\n", -38.5},
      {"a text member and a number member", "push.v self.3\npush.v self.2\nadd.v.v\nret.v\n", 0},
      {"a text member as other", "push.v other.3\nret.v\n", 0},
      {"an array member as self", "push.v self.4\npop.v.v local.0\npush.i.i 1\npush.v local.0[]\nret.v\n", 9},
      {"a member never set as self", "push.v self.6\nret.v\n", 0},
      {"a prototype's member as self", "push.v self.5\nret.v\n", 40},
      {"members of the value on top", "push.v global.0\npush.v value.2\npush.v global.0\npush.v value.5\nadd.v.v\nret.v\n",
       41.5},
      {"a text member of the value on top", "push.v global.0\npush.v value.3\nret.v\n", 0},
      {"an array member of the value on top",
       "push.v global.0\npush.v value.4\npop.v.v local.0\npush.i.i 1\npush.v local.0[]\nret.v\n", 9},
      {"a member never set of the value on top", "push.v global.0\npush.v value.6\nret.v\n", 0},
      // A member of the object a local holds, read as one step.
      {"members of a local's value",
       "push.v global.0\npop.v.v local.0\npush.v local.0\npush.v value.2\npush.v local.0\npush.v value.5\nadd.v.v\nret.v\n",
       41.5},
      {"a text member of a local's value", "push.v global.0\npop.v.v local.0\npush.v local.0\npush.v value.3\nret.v\n", 0},
      {"an array member of a local's value",
       "push.v global.0\npop.v.v local.1\npush.v local.1\npush.v value.4\npop.v.v local.0\npush.i.i 1\npush.v local.0[]\nret.v\n",
       9},
      {"a member never set of a local's value", "push.v global.0\npop.v.v local.0\npush.v local.0\npush.v value.6\nret.v\n", 0},
      {"a member of a local holding a number",
       "push.i.i 3\nconv.i.v\npop.v.v local.0\npush.v local.0\npush.v value.2\nret.v\n", 0},
      {"a member of a local never set", "push.v local.2\npush.v value.2\nret.v\n", 0},
      {"a branch to the member read after a local's push",
       "push.v global.0\npop.v.v local.0\npush.v local.0\nb read\npush.v local.0\nread:\npush.v value.2\nret.v\n", 1.5},
      // A member of the object a local holds, combined with the value under it at once.
      {"a local's number member added to a number", "push.v global.0\npop.v.v local.0\npush.i.i 10\nconv.i.v\n"
                                                    "push.v local.0\npush.v value.2\nadd.v.v\nret.v\n", 11.5},
      {"a local's number member taken from a number", "push.v global.0\npop.v.v local.0\npush.i.i 10\nconv.i.v\n"
                                                      "push.v local.0\npush.v value.2\nsub.v.v\nret.v\n", 8.5},
      {"a number times a local's number member", "push.v global.0\npop.v.v local.0\npush.i.i 10\nconv.i.v\n"
                                                 "push.v local.0\npush.v value.2\nmul.v.v\nret.v\n", 15},
      {"a local's prototype's member taken from a number", "push.v global.0\npop.v.v local.0\npush.i.i 10\nconv.i.v\n"
                                                           "push.v local.0\npush.v value.5\nsub.v.v\nret.v\n", -30},
      {"a local's text member added to a number", "push.v global.0\npop.v.v local.0\npush.i.i 10\nconv.i.v\n"
                                                  "push.v local.0\npush.v value.3\nadd.v.v\nret.v\n", -1},
      {"a local's number member added to a text", "push.v global.0\npop.v.v local.0\npush.s \"a\"\nconv.s.v\n"
                                                  "push.v local.0\npush.v value.2\nadd.v.v\nret.v\n", 0},
      {"a local's member never set added to a number", "push.v global.0\npop.v.v local.0\npush.i.i 10\nconv.i.v\n"
                                                       "push.v local.0\npush.v value.6\nadd.v.v\nret.v\n", 0},
      {"a member of a local holding a number, added", "push.i.i 3\nconv.i.v\npop.v.v local.0\npush.i.i 10\nconv.i.v\n"
                                                      "push.v local.0\npush.v value.2\nadd.v.v\nret.v\n", 0},
      {"a local's number member added to an int64", "push.v global.0\npop.v.v local.0\npush.l 10\nconv.l.v\n"
                                                    "push.v local.0\npush.v value.2\nadd.v.v\nret.v\n", -1},
  };
  // The script objects' own member lookup (prototype chain, accessors).
  const ScriptObjectsInstalled objects;
  for (const Case& c : cases) {
    ASSERT_TRUE(Load({{"gml_Script_test", c.code}})) << c.what;
    std::vector<Outcome> seen;
    for (int way = 0; way < 3; ++way) {
      StructSelf proto, s;
      s.prototype = &proto;
      RValue_MakeReal(proto.GetMapSlot(5), 40);
      RValue_MakeReal(s.GetMapSlot(2), 1.5);
      RValue_MakeString(s.GetMapSlot(3), "ember");
      RValue element;
      RValue_MakeReal(&element, 9);
      RValue_SetIndexed(s.GetMapSlot(4), &element, 1);
      RValue_MakeObjectRef(&globals_[0], &s);
      std::vector<RValue> none;
      seen.push_back(RunWay(way, 0, none, s.AsInstance(), s.AsInstance()));
      RValue_MakeUnset(&globals_[0]);
    }
    EXPECT_EQ(seen[0], seen[2]) << c.what;
    EXPECT_EQ(seen[1], seen[2]) << c.what;
    EXPECT_EQ(seen[0].stringsLeft, 0) << c.what;
    if (c.expected != -1) {
      EXPECT_EQ(seen[0].real, c.expected) << c.what << ": " << seen[0];
    }
  }
}

// A member read keeps the cell it found for the next run of the same instruction. Between
// two runs the cell under the key changes while the object's map stays: the next read must
// see the new cell, even where the old one now holds another member.
TEST_F(VMDirectFormTest, MemberReadsSeeTheCellTheKeyHasNow) {
  auto set = [](VXObjectBase* o, int32_t slot, double v) {
    RValue* cell = o->GetMapSlot(slot);
    RValue_Free(cell);
    RValue_MakeReal(cell, v);
  };
  // Drops member `slot`, giving its cell back to the cells' free list.
  auto drop = [](VXObjectBase* o, int32_t slot) {
    RValue* cell = o->FindMapSlot(slot);
    ASSERT_TRUE(cell && o->map->Remove(slot));
    RValue_Free(cell);
    ValueCell_Give(cell);
  };
  struct Case {
    const char* what;
    // Changes the object between the runs; may free it and answer another one.
    std::function<VXObjectBase*(VXObjectBase*)> change;
    double expected;  // the second run's result: member 2 read as a value and as self
  } cases[] = {
      {"the member removed, its cell taken by another, then set again",
       [&](VXObjectBase* o) {
         drop(o, 2);
         set(o, 3, 7);
         set(o, 2, 4);
         return o;
       },
       8},
      {"another cell put under the key",
       [&](VXObjectBase* o) {
         RValue* old = o->FindMapSlot(2);
         RValue* fresh = ValueCell_Take();
         RValue_MakeReal(fresh, 5);
         o->map->Insert(2, fresh);
         RValue_MakeReal(old, 99);
         return o;
       },
       10},
      {"the object freed and a new one made at its address",
       [&](VXObjectBase* o) {
         VXObjectBase::Free(o, true);
         VXObjectBase* n = VXObjectBase::Alloc(0, VALUE_UNSET, false, false);
         EXPECT_EQ(n, o) << "the pool hands the freed object back";
         n->className = "Object";
         set(n, 3, 7);
         set(n, 2, 6);
         return n;
       },
       12},
      {"the member's value changed in its cell", [&](VXObjectBase* o) { set(o, 2, 20); return o; }, 40},
  };
  const ScriptObjectsInstalled objects;
  // The object read as the value on top, and as what a local holds.
  for (const char* program : {"push.v global.0\npush.v value.2\npush.v self.2\nadd.v.v\nret.v\n",
                              "push.v global.0\npop.v.v local.0\npush.v local.0\npush.v value.2\npush.v self.2\nadd.v.v\nret.v\n"}) {
    ASSERT_TRUE(Load({{"gml_Script_test", program}}));
    for (const Case& c : cases) {
      VXObjectBase* o = VXObjectBase::Alloc(0, VALUE_UNSET, false, false);
      o->className = "Object";
      set(o, 2, 1.5);
      std::vector<RValue> none;
      RValue_MakeObjectRef(&globals_[0], o);
      const Outcome first = RunWith(0, none, false, Instance_SelfOf(o), nullptr);
      EXPECT_EQ(first.real, 3) << c.what << ": " << first;
      o = c.change(o);
      RValue_MakeObjectRef(&globals_[0], o);
      const Outcome second = RunWith(0, none, false, Instance_SelfOf(o), nullptr);
      EXPECT_EQ(second.real, c.expected) << c.what << ": " << program << second;
      EXPECT_TRUE(second.errors.empty()) << c.what << ": " << second;
      RValue_MakeUnset(&globals_[0]);
      VXObjectBase::Free(o, false);
    }
  }
}

// An instance variable kept in the instance's variable map is read through the entry's
// cache as a struct member is: between two runs the instance's map changes, or another
// instance or a struct takes its address, and the next read must see the cell the key has
// now. Read alone and as a pair, in place and by every handler.
TEST_F(VMDirectFormTest, VariableMapReadsSeeTheCellTheKeyHasNow) {
  auto set = [](VXObjectBase* o, int32_t slot, double v) {
    RValue* cell = o->GetMapSlot(slot);
    RValue_Free(cell);
    RValue_MakeReal(cell, v);
  };
  auto fresh = [&](const char* className) {
    VXObjectBase* o = VXObjectBase::Alloc(0, VALUE_UNSET, false, false);
    o->className = className;
    return o;
  };
  struct Case {
    const char* what;
    // Changes the instance between the runs; may free it and answer another one.
    std::function<VXObjectBase*(VXObjectBase*)> change;
    double alone, pair;  // the second run's results: variable 2, and 2 + 3
  } cases[] = {
      {"the value changed in its cell", [&](VXObjectBase* o) { set(o, 2, 20); return o; }, 20, 30},
      {"the variable removed, its cell taken by another, then set again",
       [&](VXObjectBase* o) {
         RValue* cell = o->FindMapSlot(2);
         EXPECT_TRUE(cell && o->map->Remove(2));
         RValue_Free(cell);
         ValueCell_Give(cell);
         set(o, 4, 7);
         set(o, 2, 4);
         return o;
       },
       4, 14},
      {"another cell put under the key",
       [&](VXObjectBase* o) {
         RValue* old = o->FindMapSlot(2);
         RValue* cell = ValueCell_Take();
         RValue_MakeReal(cell, 5);
         o->map->Insert(2, cell);
         RValue_MakeReal(old, 99);
         return o;
       },
       5, 15},
      {"the instance freed and another made at its address",
       [&](VXObjectBase* o) {
         VXObjectBase::Free(o, true);
         VXObjectBase* n = fresh(nullptr);
         EXPECT_EQ(n, o) << "the pool hands the freed object back";
         set(n, 4, 1);
         set(n, 3, 7);
         set(n, 2, 6);
         return n;
       },
       6, 13},
      {"a struct made at its address",
       [&](VXObjectBase* o) {
         VXObjectBase::Free(o, true);
         VXObjectBase* n = fresh("Object");
         EXPECT_EQ(n, o) << "the pool hands the freed object back";
         set(n, 3, 8);
         set(n, 2, 2);
         return n;
       },
       2, 10},
  };
  const ScriptObjectsInstalled objects;
  for (const char* program : {"push.v self.2\nret.v\n", "push.v self.2\npush.v self.3\nadd.v.v\nret.v\n"}) {
    const bool pair = std::strstr(program, "self.3") != nullptr;
    for (const bool everyHandler : {false, true}) {
      ASSERT_TRUE(Load({{"gml_Script_test", program}}));
      for (const Case& c : cases) {
        VXObjectBase* o = fresh(nullptr);
        set(o, 2, 1.5);
        set(o, 3, 10);
        std::vector<RValue> none;
        const Outcome first = RunWith(0, none, everyHandler, Instance_SelfOf(o), nullptr);
        EXPECT_EQ(first.real, pair ? 11.5 : 1.5) << c.what << ": " << first;
        o = c.change(o);
        const Outcome second = RunWith(0, none, everyHandler, Instance_SelfOf(o), nullptr);
        EXPECT_EQ(second.real, pair ? c.pair : c.alone) << c.what << ", " << program << "every handler " << everyHandler
                                                        << ": " << second;
        EXPECT_TRUE(second.errors.empty()) << c.what << ": " << second;
        VXObjectBase::Free(o, false);
      }
    }
  }
}

// A member read in place skips the general read's copies and lookup, so it must step aside
// while a slot reader other than the runtime's own is installed (the reader is asked) and
// while the collector's barrier has a target (the copy of the object charges the barrier).
// The one guard byte follows both setters.
TEST_F(VMDirectFormTest, MemberReadsInPlaceStepAsideForAnotherSlotReaderAndTheBarrier) {
  static int asked = 0, charged = 0;
  const ScriptObjectsInstalled objects;
  EXPECT_EQ(g_MemberReadGuard, 0);
  ASSERT_TRUE(Load({{"gml_Script_test",
                     "push.v global.0\npop.v.v local.0\npush.v local.0\npush.v value.2\npush.v local.0\npush.v value.2\n"
                     "add.v.v\nret.v\n"}}));
  VXObjectBase* o = VXObjectBase::Alloc(0, VALUE_UNSET, false, false);
  o->className = "Object";
  RValue_MakeReal(o->GetMapSlot(2), 1.5);
  RValue_MakeObjectRef(&globals_[0], o);
  std::vector<RValue> none;
  const Outcome plain = RunWith(0, none, false, nullptr, nullptr);
  EXPECT_EQ(plain.real, 3) << plain;

  // Another slot reader (one that answers as the runtime's own does).
  const CoreContracts live = CoreContracts::Live();
  CoreContracts counting = live;
  counting.scriptObjects.findSlot = [](VXObjectBase* obj, int32_t slot) {
    ++asked;
    return JS_FindSlot(obj, slot);
  };
  asked = 0;
  counting.Install();
  EXPECT_EQ(g_MemberReadGuard, kMemberReadsForeignSlots);
  const Outcome viaHook = RunWith(0, none, false, nullptr, nullptr);
  EXPECT_EQ(viaHook.real, 3) << viaHook;
  EXPECT_EQ(asked, 2);
  live.Install();
  EXPECT_EQ(g_MemberReadGuard, 0);

  // The barrier with a target: the copies of the object charge it as the general read's do.
  CoreContracts barrier = live;
  barrier.collector.writeBarrier = [](VXObjectBase*) { ++charged; };
  barrier.Install();
  GC_SetForcedOn(true);
  GC_RootPush(o);
  EXPECT_EQ(g_MemberReadGuard, kMemberReadsBarrier);
  int charges[2] = {0, 0};
  for (const bool everyHandler : {false, true}) {
    charged = 0;
    const Outcome o2 = RunWith(0, none, everyHandler, nullptr, nullptr);
    EXPECT_EQ(o2.real, 3) << everyHandler << ": " << o2;
    charges[everyHandler] = charged;
  }
  EXPECT_EQ(charges[0], charges[1]) << "in place, then every handler";
  GC_RootPop();
  GC_SetForcedOn(false);
  EXPECT_EQ(g_MemberReadGuard, 0);
  live.Install();
  RValue_MakeUnset(&globals_[0]);
  VXObjectBase::Free(o, false);
}

// A function value's body that never reads or writes a local nor calls anything runs
// without a locals object; any other body has its own, and a caller's locals are its own
// across the call. Each program runs three ways, which must agree.
TEST_F(VMDirectFormTest, FunctionValueBodiesKeepTheirLocalsAndTheirCallersLocals) {
  const ScriptObjectsInstalled objects;
  // The method on struct global.1 (members 2 and 3: 1.5 and 2), function global.0.
  const std::string call = "push.v global.1\npush.v global.0\ncall.v 0 0\n";
  const char* memberSum = "push.v self.2\npush.v self.3\nadd.v.v\nret.v\n";
  struct Case {
    const char* what;
    std::string caller;
    std::string body;
    double expected;  // the result's number (0 for errors)
  } cases[] = {
      {"a body of member reads", call + "ret.v\n", memberSum, 3.5},
      {"a body writing and reading its local", call + "ret.v\n",
       "push.v self.2\npop.v.v local.1\npush.v local.1\npush.v self.3\nadd.v.v\nret.v\n", 3.5},
      {"a body reading a local it never set", call + "ret.v\n", "push.v local.1\nret.v\n", 0},
      {"a body returning its local", call + "ret.v\n",
       "push.v self.3\npop.v.v local.0\npush.v local.0\nret.v\n", 2},
      {"the caller's local across a body without locals",
       "push.i.i 7\nconv.i.v\npop.v.v local.0\n" + call + "push.v local.0\nadd.v.v\nret.v\n", memberSum, 10.5},
      {"the caller's local across a body with its own",
       "push.i.i 7\nconv.i.v\npop.v.v local.0\n" + call + "push.v local.0\nadd.v.v\nret.v\n",
       "push.i.i 1\nconv.i.v\npop.v.v local.0\npush.v local.0\npush.v self.3\nadd.v.v\nret.v\n", 10},
      {"a body without locals that fails", call + "ret.v\n",
       "push.v self.2\npush.s \"x\"\nconv.s.v\nsub.v.v\nret.v\n", 0},
      {"a body calling a builtin", call + "ret.v\n", "call.i vm_count 0\npopz.v\npush.v self.3\nret.v\n", 2},
      {"the body called twice", call + call + "add.v.v\nret.v\n", memberSum, 7},
      // The pair's result returned straight, or not: an item of its own under it, more
      // arithmetic after it, a member that is no number.
      {"a body with an item of its own under the pair", call + "ret.v\n",
       "push.i.i 9\nconv.i.v\npush.v self.2\npush.v self.3\nadd.v.v\nret.v\n", 3.5},
      {"a body adding to the pair's result", call + "ret.v\n",
       "push.v self.2\npush.v self.3\nmul.v.v\npush.i.i 1\nconv.i.v\nadd.v.v\nret.v\n", 4},
      {"a body whose pair has a member never set", call + "ret.v\n",
       "push.v self.2\npush.v self.5\nadd.v.v\nret.v\n", 0},
      {"a pair returned inside a loop's body", call + "ret.v\n",
       "push.i.i 0\nconv.i.v\npop.v.v local.0\nagain:\npush.v local.0\npush.i.i 1\nadd.i.v\npop.v.v local.0\n"
       "push.v local.0\npush.i.i 3\nset.i.v lt\nbt again\npush.v self.2\npush.v self.3\nsub.v.v\nret.v\n", -0.5},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load({{"gml_Script_test", c.caller}, {"gml_Script_f", c.body, "f", 4, 0}})) << c.what;
    std::vector<Outcome> seen;
    for (int way = 0; way < 3; ++way) {
      StructSelf s;
      RValue_MakeReal(s.GetMapSlot(2), 1.5);
      RValue_MakeReal(s.GetMapSlot(3), 2);
      JS_NewScriptFunction(&globals_[0], 100000);
      RValue_MakeObjectRef(&globals_[1], &s);
      std::vector<RValue> none;
      seen.push_back(RunWay(way, 0, none, nullptr, nullptr));
      RValue_MakeUnset(&globals_[0]);
      RValue_MakeUnset(&globals_[1]);
    }
    EXPECT_EQ(seen[0], seen[2]) << c.what;
    EXPECT_EQ(seen[1], seen[2]) << c.what;
    EXPECT_EQ(seen[0].stringsLeft, 0) << c.what;
    EXPECT_EQ(seen[0].real, c.expected) << c.what << ": " << seen[0];
  }
}

// A method read from the struct a local holds and called on that struct (push.v local;
// push.v local; push.v value.N; call.v) runs as the four instructions one by one do: the
// struct is self, the arguments are the call's, a member that is no function or a local
// that is no struct fails alike. Each program runs three ways, which must agree.
TEST_F(VMDirectFormTest, MethodsCalledOnALocalsStructRunAsTheInstructionsOneByOne) {
  const ScriptObjectsInstalled objects;
  // local.0 holds struct A (members 2, 3: 1.5 and 2; 6, 8: functions f, h), local.1 struct B
  // (members 2, 3: 10 and 20; 6: function g).
  const std::string locals = "push.v global.0\npop.v.v local.0\npush.v global.1\npop.v.v local.1\n";
  const std::string onA = "push.v local.0\npush.v local.0\npush.v value.6\n";
  // Each call runs twice at its instruction: the second finds the function's record.
  struct Case {
    const char* what;
    std::string before;  // what sets the locals
    std::string call;    // leaves one value
    double expected;     // the two calls' sum (0 for errors)
  } cases[] = {
      {"the method of the local's struct", locals, onA + "call.v 0 0\n", 7},
      {"with an argument under it", locals,
       "push.i.i 5\nconv.i.v\npush.v local.0\npush.v local.0\npush.v value.8\ncall.v 0 1\n", 13},
      {"the other local's method on this local's struct", locals,
       "push.v local.0\npush.v local.1\npush.v value.6\ncall.v 0 0\n", 206},
      {"a member that is no function", locals, "push.v local.0\npush.v local.0\npush.v value.2\ncall.v 0 0\n", 0},
      {"a member never set", locals, "push.v local.0\npush.v local.0\npush.v value.7\ncall.v 0 0\n", 0},
      {"a local holding a number", "push.i.i 3\nconv.i.v\npop.v.v local.0\n", onA + "call.v 0 0\n", 0},
  };
  // f: self.2 + self.3; g: self.2 * 2 + self.3 * 50; h (A's member 8): self.2 + argument 0.
  const char* f = "push.v self.2\npush.v self.3\nadd.v.v\nret.v\n";
  const char* g = "push.v self.2\npush.i.i 2\nmul.i.v\npush.v self.3\npush.i.i 50\nmul.i.v\nadd.v.v\nret.v\n";
  const char* h = "push.v self.2\npush.v argument.#0\nadd.v.v\nret.v\n";
  for (const Case& c : cases) {
    const std::string caller = c.before + "push.i.i 0\nconv.i.v\npop.v.v local.2\npush.i.i 0\nconv.i.v\npop.v.v local.3\n"
                               "loop:\n" + c.call +
                               "push.v local.2\nadd.v.v\npop.v.v local.2\npush.v local.3\npush.i.i 1\nadd.i.v\n"
                               "pop.v.v local.3\npush.v local.3\npush.i.i 2\nset.i.v lt\nbt loop\npush.v local.2\nret.v\n";
    ASSERT_TRUE(Load({{"gml_Script_test", caller}, {"gml_Script_f", f, "f", 0, 0}, {"gml_Script_g", g, "g", 0, 0},
                      {"gml_Script_h", h, "h", 0, 1}}))
        << c.what;
    std::vector<Outcome> seen;
    for (int way = 0; way < 3; ++way) {
      StructSelf a, b;
      RValue_MakeReal(a.GetMapSlot(2), 1.5);
      RValue_MakeReal(a.GetMapSlot(3), 2);
      JS_NewScriptFunction(a.GetMapSlot(6), 100000);
      JS_NewScriptFunction(a.GetMapSlot(8), 100002);
      RValue_MakeReal(b.GetMapSlot(2), 10);
      RValue_MakeReal(b.GetMapSlot(3), 20);
      JS_NewScriptFunction(b.GetMapSlot(6), 100001);
      RValue_MakeObjectRef(&globals_[0], &a);
      RValue_MakeObjectRef(&globals_[1], &b);
      std::vector<RValue> none;
      seen.push_back(RunWay(way, 0, none, nullptr, nullptr));
      RValue_MakeUnset(&globals_[0]);
      RValue_MakeUnset(&globals_[1]);
    }
    EXPECT_EQ(seen[0], seen[2]) << c.what;
    EXPECT_EQ(seen[1], seen[2]) << c.what;
    EXPECT_EQ(seen[0].real, c.expected) << c.what << ": " << seen[0];
    EXPECT_EQ(seen[0].errors.empty(), c.expected != 0) << c.what << ": " << seen[0];
  }
}

// A function-value call keeps where it found the function's "length" (how many arguments
// it declares: missing ones are added as undefined, so argument_count counts them). The
// next call at the same instruction must use the length the function has then.
TEST_F(VMDirectFormTest, FunctionValueCallsUseTheLengthTheFunctionHasNow) {
  const ScriptObjectsInstalled objects;
  auto setLength = [](VXObjectBase* f, double n) {
    RValue* cell = f->FindSlotByName("length");
    ASSERT_NE(cell, nullptr);
    cell->real = n;
  };
  struct Case {
    const char* what;
    // Changes what global 0 holds (function 100000, declaring 3) between the runs.
    std::function<void(RValue* global)> change;
    double expected;  // argument_count in the second call (one argument given)
  } cases[] = {
      {"another function", [](RValue* g) { JS_NewScriptFunction(g, 100001); }, 1},
      {"the length changed in its cell", [&](RValue* g) { setLength(g->obj, 5); }, 5},
      {"the length removed, its cell taken by another member, then set again",
       [&](RValue* g) {
         VXObjectBase* f = g->obj;
         const int32_t slot = Code_Variable_LookupSlot(f, "length");
         RValue* cell = f->FindMapSlot(slot);
         ASSERT_TRUE(cell && f->map->Remove(slot));
         ValueCell_Give(cell);
         RValue_MakeReal(f->GetMapSlot(Code_Variable_FindSlot(f, "spare")), 9);
         RValue_MakeReal(f->GetMapSlot(slot), 2);
       },
       2},
  };
  ASSERT_TRUE(Load({{"gml_Script_test", "push.i.i 5\nconv.i.v\npush.i.i 0\nconv.i.v\npush.v global.0\ncall.v 0 1\nret.v\n"},
                    {"gml_Script_f", Rows("push.v builtin.#{AC}\nret.v\n"), "f", 0, 3},
                    {"gml_Script_g", Rows("push.v builtin.#{AC}\nret.v\n"), "g", 0, 1}}));
  for (const Case& c : cases) {
    JS_NewScriptFunction(&globals_[0], 100000);
    ASSERT_EQ(globals_[0].Kind(), VALUE_OBJECT) << c.what;
    std::vector<RValue> none;
    const Outcome first = RunWith(0, none, false, nullptr, nullptr);
    EXPECT_EQ(first.real, 3) << c.what << ": " << first;
    c.change(&globals_[0]);
    const Outcome second = RunWith(0, none, false, nullptr, nullptr);
    EXPECT_EQ(second.real, c.expected) << c.what << ": " << second;
    EXPECT_TRUE(second.errors.empty()) << c.what << ": " << second;
    RValue_MakeUnset(&globals_[0]);
  }
}

// Text + text writes into the left text's record when nothing else holds it; a text some
// other value holds keeps its own.
TEST_F(VMDirectFormTest, JoinedTextsLeaveEveryHolderItsOwnText) {
  struct Case {
    const char* what;
    const char* code;
    const char* expected;
  } cases[] = {
      {"a chain of joins", "push.s \"ab\"\nconv.s.v\npush.s \"cd\"\nconv.s.v\nadd.v.v\npush.s \"ef\"\nconv.s.v\nadd.v.v\nret.v\n",
       "abcdef"},
      {"the left side a local holds",
       "push.s \"ab\"\nconv.s.v\npush.s \"cd\"\nconv.s.v\nadd.v.v\npop.v.v local.0\npush.v local.0\npush.s \"x\"\nconv.s.v\n"
       "add.v.v\npop.v.v local.1\npush.v local.0\npush.v local.1\nadd.v.v\nret.v\n",
       "abcdabcdx"},
      {"a text joined with itself",
       "push.s \"ab\"\nconv.s.v\npush.s \"cd\"\nconv.s.v\nadd.v.v\ndup.v 0\nadd.v.v\nret.v\n", "abcdabcd"},
      {"a join past the record's block",
       "push.s \"a\"\nconv.s.v\npush.s \"b\"\nconv.s.v\nadd.v.v\npush.s \"0123456789012345678901234567890123456789\"\n"
       "conv.s.v\nadd.v.v\nret.v\n",
       "ab0123456789012345678901234567890123456789"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load({{"gml_Script_test", c.code}})) << c.what;
    const Three t = RunThree(0);
    EXPECT_EQ(t.quick, t.plain) << c.what;
    EXPECT_EQ(t.handlers, t.plain) << c.what;
    EXPECT_EQ(t.quick.text, c.expected) << c.what;
    EXPECT_EQ(t.quick.stringsLeft, 0) << c.what;
  }
}

// A text value compared with a text constant: every comparison, empty and missing texts,
// bytes past ASCII (compared unsigned), values that are no text (the general comparison's
// conversions) and a branch into the comparison from elsewhere.
TEST_F(VMDirectFormTest, TextComparedWithAConstantComparesAsTheGeneralComparison) {
  struct Pair {
    const char* value;  // pushed as a text value; null: the number 0; "?": undefined
    const char* constant;
  } pairs[] = {{"lamp", "lamp"}, {"lamb", "lamp"}, {"lamps", "lamp"}, {"", "a"},   {"a", ""},  {"", ""},
               {"\xc3\xa9", "e"}, {"e", "\xc3\xa9"}, {nullptr, "0"}, {nullptr, "x"}, {"?", "a"}};
  const char* kinds[] = {"lt", "le", "eq", "ne", "ge", "gt"};
  int trueSeen = 0, falseSeen = 0;
  for (const Pair& p : pairs) {
    for (const char* kind : kinds) {
      std::string code = !p.value ? "push.i.i 0\nconv.i.v\n"
                         : std::strcmp(p.value, "?") == 0 ? "call.i vm_undefined 0\n"
                                                          : "push.s \"" + std::string(p.value) + "\"\nconv.s.v\n";
      code += "push.s \"" + std::string(p.constant) + "\"\nset.s.v " + kind + "\nconv.b.v\nret.v\n";
      const std::string what = std::string(p.value ? p.value : "0") + " " + kind + " " + p.constant;
      ASSERT_TRUE(Load({{"gml_Script_test", code}})) << what;
      const Three t = RunThree(0);
      EXPECT_EQ(t.quick, t.plain) << what;
      EXPECT_EQ(t.handlers, t.plain) << what;
      EXPECT_EQ(t.quick.stringsLeft, 0) << what;
      (t.quick.real != 0 ? trueSeen : falseSeen)++;
    }
  }
  EXPECT_GT(trueSeen, 20);
  EXPECT_GT(falseSeen, 20);
  // The comparison reached by a branch with another constant's item on the stack.
  ASSERT_TRUE(Load({{"gml_Script_test",
                     "push.s \"b\"\nconv.s.v\npush.i.i 1\npush.i.i 1\nset.i.i eq\nbt other\npush.s \"b\"\ncmp:\n"
                     "set.s.v eq\nconv.b.v\nret.v\nother:\npush.s \"a\"\nb cmp\n"}}));
  const Three t = RunThree(0);
  EXPECT_EQ(t.quick, t.plain);
  EXPECT_EQ(t.handlers, t.plain);
  EXPECT_EQ(t.quick.kind, VALUE_BOOL);
  EXPECT_EQ(t.quick.real, 0);
  EXPECT_EQ(t.quick.stringsLeft, 0);
}

namespace {
// A native script: the sum of its arguments times 10 plus the count.
RValue& NativeSum(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
  double sum = 0;
  for (int i = 0; i < argc; ++i) sum += args[i]->real;
  RValue_Free(&result);
  RValue_MakeReal(&result, sum * 10 + argc);
  return result;
}
}  // namespace

TEST_F(VMDirectFormTest, NativeScriptsGetEveryArgument) {
  for (const int argc : {0, 3, 16, 17, 24}) {
    std::string caller;
    for (int i = argc; i-- > 0;) caller += "push.i.i " + std::to_string(i + 1) + "\nconv.i.v\n";
    caller += "call.i 100000 " + std::to_string(argc) + "\nret.v\n";
    ASSERT_TRUE(Load({{"gml_Script_native", "push.i.i 0\nconv.i.v\nret.v\n", "native"}, {"gml_Object_o_Create_0", caller}}))
        << argc;
    static const GameCodeRow row("native", NativeSum);
    CScript* s = Script_Data(0);
    CCode* code = s->code;
    s->code = nullptr;
    s->nativeRow = &row;
    const Three t = RunThree(1);
    s->code = code;
    s->nativeRow = nullptr;
    EXPECT_EQ(t.quick, t.plain) << argc;
    EXPECT_EQ(t.handlers, t.plain) << argc;
    EXPECT_EQ(t.quick.real, argc * (argc + 1) / 2 * 10.0 + argc) << argc;
  }
}

namespace {
FakeInstance* g_WithRoom = nullptr;  // object 4's three instances, first to last

// Makes `room` object 4's instances, their slot 0 holding 0, 10 and 20.
void FillWithRoom(FakeInstance (&room)[3]) {
  g_WithRoom = room;
  for (int i = 0; i < 3; ++i) RValue_MakeReal(&room[i].slots[0], i * 10);
}

// Object 4's instances, g_WithRoom, as what a with-statement of object 4 walks, for one
// test.
class WithRoomInstalled : ContractsKept {
 public:
  WithRoomInstalled() {
    CoreContracts h = saved_;
    h.objects.forEachOfObject = [](int32_t object, InstanceVisitor visit, void* context) {
      if (object != 4) return;
      for (int i = 0; i < 3; ++i)
        if (!visit(g_WithRoom[i].AsInstance(), context)) return;
    };
    h.Install();
  }
};
}  // namespace

TEST_F(VMDirectFormTest, WithStatementsPassEveryInstanceAlike) {
  struct Case {
    const char* what;
    const char* code;
  } cases[] = {
      {"a body counting in each instance", R"(
    push.i.i 4
    pushenv done
top:
    push.v self.0
    push.i.i 1
    add.i.v
    pop.v.v self.0
    push.v other.1
    push.v self.0
    add.v.v
    pop.v.v other.1
done:
    popenv top
    push.v self.1
    ret.v
)"},
      {"a body left early", R"(
    push.i.i 4
    pushenv done
top:
    push.v self.0
    push.i.i 5
    add.i.v
    pop.v.v self.0
    popenv exit
    b out
done:
    popenv top
out:
    push.v self.1
    ret.v
)"},
      {"no instances", "push.i.i 5\npushenv done\ntop:\npush.i.i 1\nconv.i.v\npop.v.v self.1\ndone:\npopenv top\npush.v self.1\nret.v\n"},
  };
  const WithRoomInstalled withRoom;
  for (const Case& c : cases) {
    ASSERT_TRUE(Load({{"gml_Script_test", c.code}})) << c.what;
    std::vector<Outcome> seen;
    std::vector<std::vector<double>> values;
    for (int way = 0; way < 3; ++way) {
      FakeInstance room[3], caller;
      FillWithRoom(room);
      RValue_MakeReal(&caller.slots[1], 0);
      std::vector<RValue> none;
      seen.push_back(RunWay(way, 0, none, caller.AsInstance(), caller.AsInstance()));
      values.push_back({room[0].slots[0].real, room[1].slots[0].real, room[2].slots[0].real});
      g_WithRoom = nullptr;
    }
    EXPECT_EQ(seen[0], seen[2]) << c.what;
    EXPECT_EQ(seen[1], seen[2]) << c.what;
    EXPECT_EQ(values[0], values[2]) << c.what;
    EXPECT_EQ(values[1], values[2]) << c.what;
  }
}

// A call made in a with-statement's body whose script opens a with-statement of its own:
// its return closes that one (left open by a return in its body, or ended), and the
// caller's statement goes on to its next instance.
TEST_F(VMDirectFormTest, ReturnsCloseTheWithStatementsTheirCallOpened) {
  const char* caller = R"(
    push.i.i 4
    pushenv done
top:
    call.i 100000 0
    push.v self.0
    add.v.v
    push.v other.1
    add.v.v
    pop.v.v other.1
done:
    popenv top
    push.v self.1
    ret.v
)";
  struct Case {
    const char* what;
    const char* script;
    double expected;  // the caller's sum: 30 and three of the script's results
  } cases[] = {
      {"a return from the body", "push.i.i 4\npushenv done\ntop:\npush.v self.0\nret.v\ndone:\npopenv top\n"
                                 "push.i.i 0\nconv.i.v\nret.v\n", 90},
      {"a return from a nested body", "push.i.i 4\npushenv done\ntop:\npush.i.i 4\npushenv in\nintop:\npush.v self.0\n"
                                      "ret.v\nin:\npopenv intop\ndone:\npopenv top\npush.i.i 0\nconv.i.v\nret.v\n", 90},
      {"a return after the statement", "push.i.i 0\nconv.i.v\npop.v.v self.2\npush.i.i 4\npushenv done\ntop:\n"
                                       "push.v self.0\npush.i.i 10\nadd.i.v\npop.v.v other.2\ndone:\npopenv top\n"
                                       "push.v self.2\nret.v\n", 60},
  };
  const WithRoomInstalled withRoom;
  for (const Case& c : cases) {
    ASSERT_TRUE(Load({{"gml_Script_inner", c.script, "inner", 0, 0}, {"gml_Object_o_Create_0", caller}})) << c.what;
    std::vector<Outcome> seen;
    for (int way = 0; way < 3; ++way) {
      FakeInstance room[3], self;
      FillWithRoom(room);
      RValue_MakeReal(&self.slots[1], 0);
      std::vector<RValue> none;
      seen.push_back(RunWay(way, 1, none, self.AsInstance(), self.AsInstance()));
      g_WithRoom = nullptr;
    }
    EXPECT_EQ(seen[0], seen[2]) << c.what;
    EXPECT_EQ(seen[1], seen[2]) << c.what;
    EXPECT_EQ(seen[2].real, c.expected) << c.what;
    EXPECT_TRUE(seen[0].errors.empty()) << c.what << ": " << seen[0];
  }
}

namespace {

// vm_tally(...): the sum of its arguments, a text counting as its length; the builtin's
// own call adds 1000, so a result tells which way the call went. The quick form declines
// a negative first argument (the builtin then sees every argument as it was pushed).
double TallyOf(int argc, const RValue* arg) {
  double sum = 0;
  for (int i = 0; i < argc; ++i) {
    if (arg[i].Kind() == VALUE_STRING) sum += static_cast<double>(std::strlen(RValue_GetCString(&arg[i])));
    else sum += arg[i].Kind() == VALUE_INT32 ? arg[i].v32 : arg[i].real;
  }
  return sum;
}
void F_VmTally(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const double sum = TallyOf(argc, arg) + 1000;
  RValue_Free(&Result);
  RValue_MakeReal(&Result, sum);
}
bool Q_VmTally(RValue* result, int argc, RValue* arg) {
  if (argc > 0 && TallyOf(1, arg) < 0) return false;
  RValue_MakeReal(result, TallyOf(argc, arg));
  return true;
}

// Two other builtins a row may come to hold: vm_tally's sum negated, with no quick form,
// and its sum doubled, whose quick form answers without the builtin's 1000.
void F_VmTallyNegated(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  RValue_Free(&Result);
  RValue_MakeReal(&Result, -TallyOf(argc, arg));
}
void F_VmTallyDoubled(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  RValue_Free(&Result);
  RValue_MakeReal(&Result, 2 * TallyOf(argc, arg) + 1000);
}
bool Q_VmTallyDoubled(RValue* result, int argc, RValue* arg) {
  RValue_MakeReal(result, 2 * TallyOf(argc, arg));
  return true;
}

// vm_pair: its first two arguments as 10 * first + second (a text counting as its length),
// which shows their order; the builtin adds 1000, its quick form 100 (declining a negative
// first argument) and its form for two numbers nothing (declining a negative second one),
// so the answer also tells which ran.
double PairOf(int argc, RValue* arg) { return 10 * TallyOf(std::min(argc, 1), arg) + TallyOf(argc > 1, arg + 1); }
void F_VmPair(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  RValue_Free(&Result);
  RValue_MakeReal(&Result, 1000 + PairOf(argc, arg));
}
bool Q_VmPair(RValue* result, int argc, RValue* arg) {
  if (argc > 0 && TallyOf(1, arg) < 0) return false;
  RValue_MakeReal(result, 100 + PairOf(argc, arg));
  return true;
}
bool N_VmPair(RValue* result, double first, double second) {
  if (second < 0) return false;
  RValue_MakeReal(result, 10 * first + second);
  return true;
}
// Its form for three numbers counts the third as hundreds (declining a negative one).
bool N3_VmPair(RValue* result, double first, double second, double third) {
  if (third < 0) return false;
  RValue_MakeReal(result, 100 * third + 10 * first + second);
  return true;
}

}  // namespace

TEST_F(VMDirectFormTest, QuickBuiltinFormsLeaveTheResultWhereTheCallDoesAndReleaseEachArgumentOnce) {
  Function_AddExtra("vm_tally", F_VmTally, -1);
  ASSERT_TRUE(Function_SetQuickForm(F_VmTally, Q_VmTally));
  const std::string n = "push.d 2\nconv.d.v\n", i = "push.i.i 3\nconv.i.v\n", neg = "push.d -1\nconv.d.v\n";
  // The text lives in a global: each push takes a reference the call must give back, once.
  RValue_MakeString(&globals_[1], "abcd");
  const std::string s = "push.v global.1\n";
  struct Case {
    const char* what;
    std::string args;  // in push order: the last pushed is the first argument
    int argc;
    double tally;  // what vm_tally answers
  };
  const Case cases[] = {
      {"no argument", "", 0, 0},
      {"numbers", n + i, 2, 5},
      {"three numbers", i + n + i, 3, 8},
      {"a text pushed first", s + n, 2, 6},
      {"a text pushed last", n + i + s, 3, 9},
      {"texts only", s + s, 2, 8},
      {"declined, numbers", i + neg, 2, 1002},
      {"declined, a text", s + neg, 2, 1003},
  };
  for (const Case& c : cases) {
    // An item below the call shows that the result takes the arguments' place, no other.
    const std::string call = "push.d 100\nconv.d.v\n" + c.args + "call.i vm_tally " + std::to_string(c.argc) + "\n";
    ASSERT_TRUE(Load({{"gml_Object_o_Create_0", call + "add.v.v\nret.v\n"},
                      {"gml_Object_o_Create_1", call + "popz.v\npush.d 7\nconv.d.v\nadd.v.v\nret.v\n"}}))
        << c.what;
    std::vector<RValue> none;
    const Outcome kept = RunOnce(0, none, false);
    EXPECT_EQ(kept.real, 100 + c.tally) << c.what;
    EXPECT_TRUE(kept.errors.empty()) << c.what << ": " << kept;
    EXPECT_EQ(kept.stringsLeft, 0) << c.what;
    const Outcome dropped = RunOnce(1, none, false);
    EXPECT_EQ(dropped.real, 107) << c.what;
    EXPECT_TRUE(dropped.errors.empty()) << c.what << ": " << dropped;
    EXPECT_EQ(dropped.stringsLeft, 0) << c.what;
    EXPECT_EQ(globals_[1].str->refCount, 1) << c.what;
  }
}

// A call decoded while its builtin's row held one function calls whatever the row holds at
// the time of the call: after the registry is built again with another function in that
// row, the call runs the new function's quick form, or the function itself when it has
// none, and never the quick form found at decoding. Both ways into a quick call (its
// arguments pushed one by one, or two locals in one step) are asked.
TEST_F(VMDirectFormTest, AQuickCallRunsWhatItsBuiltinsRowHoldsNow) {
  struct Case {
    const char* what;
    BuiltinFunction now;
    BuiltinQuickForm quick;  // given to `now` (null: none)
    double result;           // of vm_tally(2, 3) after the change
  };
  const Case cases[] = {
      {"the same builtin bound again", F_VmTally, Q_VmTally, 5},
      {"a builtin with no quick form", F_VmTallyNegated, nullptr, -5},
      {"a builtin with a quick form of its own", F_VmTallyDoubled, Q_VmTallyDoubled, 10},
  };
  const std::string units[] = {
      "push.i.i 3\nconv.i.v\npush.d 2\nconv.d.v\ncall.i vm_tally 2\nret.v\n",
      "push.d 2\nconv.d.v\npop.v.v local.0\npush.i.i 3\nconv.i.v\npop.v.v local.1\n"
      "push.v local.1\npush.v local.0\ncall.i vm_tally 2\nret.v\n",
  };
  for (const Case& c : cases) {
    Function_AddExtra("vm_tally", F_VmTally, -1);
    ASSERT_TRUE(Function_SetQuickForm(F_VmTally, Q_VmTally));
    int32_t before = -1;
    ASSERT_TRUE(Function_Find("vm_tally", &before));
    ASSERT_TRUE(Load({{"gml_Object_o_Create_0", units[0]}, {"gml_Object_o_Create_1", units[1]}})) << c.what;
    std::vector<RValue> none;
    for (size_t u = 0; u < std::size(units); ++u) {
      const Outcome o = RunOnce(u, none, false);
      EXPECT_EQ(o.real, 5) << c.what << ", unit " << u << ": " << o;  // decoded, and the quick form ran
    }
    // The registry built again as at the start, the row now holding c.now.
    Function_Free();
    RegisterBuiltins();
    Function_AddExtra("vm_tally", c.now, -1);
    if (c.quick) ASSERT_TRUE(Function_SetQuickForm(c.now, c.quick));
    int32_t after = -1;
    ASSERT_TRUE(Function_Find("vm_tally", &after));
    ASSERT_EQ(after, before) << c.what;
    for (size_t u = 0; u < std::size(units); ++u) {
      const Outcome o = RunOnce(u, none, false);
      EXPECT_EQ(o.real, c.result) << c.what << ", unit " << u << ": " << o;
      EXPECT_TRUE(o.errors.empty()) << c.what << ", unit " << u << ": " << o;
    }
    Function_Free();
    RegisterBuiltins();
  }
}

// Two locals pushed for a quick call go to it in one step when both hold plain numbers: the
// form sees them in their places (it declines a negative first argument), the arguments
// pushed before them are released as ever, and a local holding a text, or a call that takes
// fewer arguments than the two, leaves the pushes to their own forms.
TEST_F(VMDirectFormTest, QuickCallsOfTwoLocalsSeeTheArgumentsAsPushed) {
  Function_AddExtra("vm_tally", F_VmTally, -1);
  ASSERT_TRUE(Function_SetQuickForm(F_VmTally, Q_VmTally));
  RValue_MakeString(&globals_[1], "abcd");
  auto set = [](const std::string& value, int local) { return value + "pop.v.v local." + std::to_string(local) + "\n"; };
  const std::string two = "push.d 2\nconv.d.v\n", three = "push.i.i 3\nconv.i.v\n", neg = "push.d -1\nconv.d.v\n",
                    text = "push.v global.1\n";
  struct Case {
    const char* what;
    std::string locals;  // local.0 and local.1 set
    std::string below;   // pushed before the two locals (further arguments)
    int argc;
    double result;  // what the unit answers
    std::string pushes = "push.v local.0\npush.v local.1\n";
  };
  const Case cases[] = {
      {"two numbers", set(two, 0) + set(three, 1), "", 2, 5},
      {"two numbers, the higher local pushed first", set(two, 0) + set(three, 1), "", 2, 5,
       "push.v local.1\npush.v local.0\n"},
      {"the last pushed local holding a text", set(three, 0) + set(text, 1), "", 2, 7},
      {"the first pushed local holding a text, the higher local pushed first", set(text, 0) + set(three, 1), "", 2, 7,
       "push.v local.1\npush.v local.0\n"},
      {"the first argument is the last pushed", set(neg, 0) + set(three, 1), "", 2, 2},
      {"declined: the last pushed is negative", set(three, 0) + set(neg, 1), "", 2, 1002},
      {"a text pushed before them", set(two, 0) + set(three, 1), text, 3, 9},
      {"a number pushed before them", set(two, 0) + set(three, 1), two, 3, 7},
      {"a local holding a text", set(text, 0) + set(three, 1), "", 2, 7},
      {"one argument: the first local stays below", set(two, 0) + set(three, 1), "", 1, 5},
  };
  for (const Case& c : cases) {
    // The item below the call shows where the result goes; a call of one argument leaves
    // the first local on the stack too, which the extra add takes in.
    std::string code = c.locals + "push.d 100\nconv.d.v\n" + c.below + c.pushes + "call.i vm_tally " +
                       std::to_string(c.argc) + "\n";
    if (c.argc == 1) code += "add.v.v\n";
    ASSERT_TRUE(Load({{"gml_Object_o_Create_0", code + "add.v.v\npush.i.i 0\nconv.i.v\npop.v.v local.0\nret.v\n"}}))
        << c.what;
    std::vector<RValue> none;
    const Outcome o = RunOnce(0, none, false);
    EXPECT_EQ(o.real, 100 + c.result) << c.what;
    EXPECT_TRUE(o.errors.empty()) << c.what << ": " << o;
    EXPECT_EQ(o.stringsLeft, 0) << c.what;
    EXPECT_EQ(globals_[1].str->refCount, 1) << c.what;
  }
}

// A call of two locals holding plain numbers goes to the builtin's form for two numbers
// (three, with a plain number under them), which gets them in argument order, then (when
// it declines) to the quick form with both pushed, then to the builtin; a local holding a
// text, a third argument that is none, arguments off the 8-byte step or the profiler
// recording leave the forms for numbers out.
TEST_F(VMDirectFormTest, FormsForNumbersTakeTwoLocalsInArgumentOrder) {
  Function_AddExtra("vm_pair", F_VmPair, -1);
  ASSERT_TRUE(Function_SetQuickForm(F_VmPair, Q_VmPair));
  ASSERT_TRUE(Function_SetNumbersForm(F_VmPair, N_VmPair));
  ASSERT_TRUE(Function_SetNumbers3Form(F_VmPair, N3_VmPair));
  Function_AddExtra("vm_profile_on", F_VmProfileOn, 0);
  RValue_MakeString(&globals_[1], "abcd");
  auto set = [](const std::string& value, int local) { return value + "pop.v.v local." + std::to_string(local) + "\n"; };
  auto number = [](int n) { return "push.d " + std::to_string(n) + "\nconv.d.v\n"; };
  const std::string text = "push.v global.1\n", inOrder = "push.v local.0\npush.v local.1\n",
                    reversed = "push.v local.1\npush.v local.0\n";
  struct Case {
    const char* what;
    std::string locals;  // local.0 and local.1 set
    std::string pushes;
    double result;
    std::string before = "";  // run before the locals are pushed
    int argc = 2;
  };
  const Case cases[] = {
      {"the last pushed is the first argument", set(number(2), 0) + set(number(3), 1), inOrder, 32},
      {"the higher local pushed last", set(number(2), 0) + set(number(3), 1), reversed, 23},
      {"declined by the form: the quick form", set(number(-1), 0) + set(number(3), 1), inOrder, 129},
      {"declined by both: the builtin", set(number(-1), 0) + set(number(-2), 1), inOrder, 979},
      {"a local holding a text: the quick form", set(text, 0) + set(number(3), 1), inOrder, 134},
      {"a third number: the form for three", set(number(2), 0) + set(number(3), 1), inOrder, 532, number(5), 3},
      {"a third number declined: the quick form", set(number(2), 0) + set(number(3), 1), inOrder, 132, number(-5), 3},
      {"a third that is a text: the quick form", set(number(2), 0) + set(number(3), 1), inOrder, 132, text, 3},
      {"a local holding a text, a third number: the quick form", set(text, 0) + set(number(3), 1), inOrder, 134,
       number(5), 3},
      {"three, off the 8-byte step: the builtin", set(number(2), 0) + set(number(3), 1), inOrder, 1032,
       "push.i.i 7\n" + number(5), 3},
      {"off the 8-byte step: the builtin", set(number(2), 0) + set(number(3), 1), inOrder, 1032, "push.i.i 7\n"},
      {"the profiler recording: the builtin", set(number(2), 0) + set(number(3), 1), inOrder, 1032,
       "call.i vm_profile_on 0\npopz.v\n"},
  };
  for (const Case& c : cases) {
    const std::string code =
        c.locals + c.before + c.pushes + "call.i vm_pair " + std::to_string(c.argc) + "\nret.v\n";
    ASSERT_TRUE(Load({{"gml_Object_o_Create_0", code}})) << c.what;
    std::vector<RValue> none;
    const Outcome o = RunOnce(0, none, false);
    EXPECT_EQ(o.real, c.result) << c.what << ": " << o;
    EXPECT_TRUE(o.errors.empty()) << c.what << ": " << o;
    EXPECT_EQ(globals_[1].str->refCount, 1) << c.what;
    Profiler_Free();
  }
}

// While the profiler records, a builtin with a quick form runs as itself, so that its call
// is counted: vm_tally's builtin answers 1000 more than its form, which tells which ran.
// Recording started in the middle of a run reaches the calls after it, pushed one by one or
// two locals in one step, and the form comes back once recording stops.
TEST_F(VMDirectFormTest, QuickFormsStepAsideWhileTheProfilerRecords) {
  Function_AddExtra("vm_tally", F_VmTally, -1);
  ASSERT_TRUE(Function_SetQuickForm(F_VmTally, Q_VmTally));
  Function_AddExtra("vm_profile_on", F_VmProfileOn, 0);
  int32_t tally = -1;
  ASSERT_TRUE(Function_Find("vm_tally", &tally));
  const std::string locals = "push.d 2\nconv.d.v\npop.v.v local.0\npush.i.i 3\nconv.i.v\npop.v.v local.1\n";
  const std::string pushed = "push.i.i 3\nconv.i.v\npush.d 2\nconv.d.v\ncall.i vm_tally 2\n";
  const std::string fromLocals = "push.v local.1\npush.v local.0\ncall.i vm_tally 2\n";
  ASSERT_TRUE(Load({{"gml_Object_o_Create_0", locals + pushed + "call.i vm_profile_on 0\npopz.v\n" + pushed +
                                                  "add.v.v\n" + fromLocals + "add.v.v\nret.v\n"},
                    {"gml_Object_o_Create_1", locals + pushed + fromLocals + "add.v.v\nret.v\n"}}));
  auto builtinCalls = [&] {
    for (const ProfileRecord& r : Profiler_Aggregate())
      if (r.kind == PROFILE_BUILTIN && r.index == tally) return r.count;
    return uint64_t{0};
  };
  std::vector<RValue> none;
  const Outcome during = RunOnce(0, none, false);
  EXPECT_EQ(during.real, 5 + 1005 + 1005) << during;
  EXPECT_TRUE(during.errors.empty()) << during;
  EXPECT_EQ(builtinCalls(), 2u);
  Profiler_Free();
  const Outcome after = RunOnce(1, none, false);
  EXPECT_EQ(after.real, 5 + 5) << after;
  EXPECT_TRUE(after.errors.empty()) << after;
}
