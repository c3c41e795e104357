// The instruction loop runs the common instructions (and runs of them) in place. With a
// debugger attached every instruction goes through its handler instead, so each program
// here runs both ways: the outcome (result, errors, string items left, window pumps) must
// be the same, and where the program has a known answer, that answer.
#include "vm_fixture.h"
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

// Counts 0..9 in local 0 and, in local 1, the counts for which `i <kind> 5` holds; leaves
// hits + 100 * 10. Both branch senses and a counter written back make up the loop.
std::string CountingLoop(const char* kind) {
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
    set.i.v )") + kind + R"(
    bf skip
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
    g_VMBranchCount = 0;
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

}  // namespace

TEST_F(VMFastTest, EveryComparisonInALoopCountsWhatTheHandlersCount) {
  struct Case {
    const char* kind;
    int hits;  // of 0..9
  } cases[] = {{"lt", 5}, {"le", 6}, {"eq", 1}, {"ne", 9}, {"ge", 5}, {"gt", 4}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Load({{"gml_Object_o_Create_0", CountingLoop(c.kind)}})) << c.kind;
    const auto [quick, handlers] = RunBoth(0);
    EXPECT_EQ(quick, handlers) << c.kind;
    EXPECT_EQ(quick.real, c.hits + 1000.0) << c.kind;
    EXPECT_TRUE(quick.errors.empty()) << c.kind;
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
