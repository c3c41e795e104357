// The interpreter under a debugger: the breakpoint table's checks, breaks before the
// instruction they name (which still runs once), and the three kinds of step.
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/error.h"
#include "datafile/assembler.h"
#include "vm/vm_debug.h"
#include "vm/vm_fixture.h"
#include "vm/vm_services.h"

namespace {

// The script adds one to its argument; the caller calls it and adds ten.
const char* kScript = R"(
    push.v argument.#0
    push.i.i 1
    add.i.v
    ret.v
)";
const char* kCaller = R"(
    push.i.i 5
    conv.i.v
    call.i 100000 1
    push.i.i 10
    add.i.v
    ret.v
)";
// Byte offsets of the instructions above (push.v and push.i.i with a 4-byte operand or none).
constexpr int32_t kScriptSecond = 8;   // push.i.i 1 after push.v argument.#0 (4 + 4)
constexpr int32_t kCallerCall = 8;     // call.i after push.i.i 5 (4) and conv.i.v (4)
constexpr int32_t kCallerAfterCall = 16;

struct Stop {
  const uint8_t* code;
  int32_t pc;
  size_t frames;
};

class VMDebugTest : public VMTest {
protected:
  void SetUp() override {
    VMTest::SetUp();
    saved_ = VM_GetServices();
    current_ = this;
    VMServices s = saved_;
    s.debuggerAttached = [] { return true; };
    s.debuggerService = [](int64_t) {};
    s.debuggerBreak = [] {
      const std::vector<VMDebugFrame> f = VM_DebugFrames();
      current_->stops.push_back({f.empty() ? nullptr : f[0].code, f.empty() ? -1 : f[0].pc, f.size()});
      const size_t n = current_->stops.size();
      if (n <= current_->steps.size()) VM_RequestStep(current_->steps[n - 1]);
    };
    VM_SetServices(s);
    ASSERT_TRUE(Load({{"gml_Script_bump", kScript, "bump", 0, 1}, {"gml_Object_o_Create_0", kCaller}}));
    VM_ResetBreakpoints();
  }
  void TearDown() override {
    VM_ResetBreakpoints();
    VM_CancelStep();
    VM_SetServices(saved_);
    current_ = nullptr;
    VMTest::TearDown();
  }

  double RunCaller() {
    RValue r;
    RValue_MakeUnset(&r);
    VM_ExecuteCode(Unit(1), nullptr, nullptr, &r);
    const double v = r.real;
    RValue_Free(&r);
    return v;
  }
  VMBuffer* Block(size_t unit) { return Unit(unit)->code; }

  std::vector<Stop> stops;
  std::vector<int32_t> steps;  // the step each stop asks for, in order
  VMServices saved_;
  static inline VMDebugTest* current_ = nullptr;
};

TEST_F(VMDebugTest, BreakpointsNameInstructionStartsOnlyAndTheTableHoldsAtMost255) {
  struct Case {
    int32_t offset;
    bool accepted;
  } cases[] = {{0, true}, {kScriptSecond, true}, {2, false}, {4, false}, {-4, false}, {4096, false}};
  for (const Case& c : cases) {
    VM_ResetBreakpoints();
    EXPECT_EQ(VM_AddBreakpoint(Block(0), c.offset, {}), c.accepted) << c.offset;
    EXPECT_EQ(VM_BreakpointCount(), c.accepted ? 1 : 0) << c.offset;
  }
  EXPECT_FALSE(VM_AddBreakpoint(nullptr, 0, {}));

  // The same address twice keeps one row; removing it frees the row.
  VM_ResetBreakpoints();
  EXPECT_TRUE(VM_AddBreakpoint(Block(0), 0, {}));
  EXPECT_TRUE(VM_AddBreakpoint(Block(0), 0, {1}));
  EXPECT_EQ(VM_BreakpointCount(), 1);
  EXPECT_TRUE(VM_FindBreakpoint(Block(0)->code, 0)->empty());
  EXPECT_TRUE(VM_RemoveBreakpoint(Block(0), 0));
  EXPECT_FALSE(VM_RemoveBreakpoint(Block(0), 0));

  // A table of 255 distinct rows refuses the next.
  std::string longText;
  for (int i = 0; i < 150; ++i) longText += "    push.i.i 1\n    popz.i\n";
  ASSERT_TRUE(Load({{"gml_Script_long", longText}}));
  VM_ResetBreakpoints();
  int added = 0;
  for (int32_t off = 0; off < Block(0)->size; off += 4) added += VM_AddBreakpoint(Block(0), off, {}) ? 1 : 0;
  EXPECT_EQ(Block(0)->size, 4 * 300);
  EXPECT_EQ(added, kVMBreakpointRows);
}

TEST_F(VMDebugTest, ABreakpointStopsBeforeItsInstructionWhichStillRunsOnce) {
  ASSERT_TRUE(VM_AddBreakpoint(Block(0), 0, {}));
  EXPECT_EQ(RunCaller(), 16.0);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].code, Block(0)->code);
  EXPECT_EQ(stops[0].pc, 0);
  EXPECT_EQ(stops[0].frames, 2u);  // the script and its caller

  // Every run stops there again while the breakpoint stays.
  EXPECT_EQ(RunCaller(), 16.0);
  EXPECT_EQ(stops.size(), 2u);
}

TEST_F(VMDebugTest, StepsStopWhereTheirKindSays) {
  struct Case {
    const char* name;
    int32_t kind;
    size_t unit;      // where the breakpoint is
    int32_t offset;
    size_t stoppedIn; // where the step stops
    int32_t at;
  } cases[] = {
      {"into enters the call", kVMStepInto, 1, kCallerCall, 0, 0},
      {"over passes the call", kVMStepOver, 1, kCallerCall, 1, kCallerAfterCall},
      {"into takes the next instruction", kVMStepInto, 0, 0, 0, kScriptSecond},
      {"out returns to the caller", kVMStepOut, 0, kScriptSecond, 1, kCallerAfterCall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stops.clear();
    steps = {c.kind};
    VM_ResetBreakpoints();
    ASSERT_TRUE(VM_AddBreakpoint(Block(c.unit), c.offset, {}));
    EXPECT_EQ(RunCaller(), 16.0);
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[1].code, Block(c.stoppedIn)->code);
    EXPECT_EQ(stops[1].pc, c.at);
    EXPECT_EQ(VM_StepKind(), kVMStepNone);
  }
}

// An expression runs on the idle instance when no bytecode runs, takes its ".ds" strings
// from its own table, and anything that would change the game is refused before it runs.
TEST_F(VMDebugTest, ExpressionsOnlyLookAndTakeTheirStringsFromTheirOwnTable) {
  FakeInstance idle;
  RValue_MakeReal(&idle.slots[0], 42.0);
  static int32_t sum = -1;
  ASSERT_TRUE(Function_Find("vm_sum", &sum));
  const VMPureBuiltin pure = [](int32_t id) { return id == sum; };
  datafile::Assembler a;
  a.functions = [](const std::string& name) {
    int32_t id = -1;
    return Function_Find(name.c_str(), &id) ? id : -1;
  };
  struct Case {
    const char* name;
    const char* text;
    bool runs;
    const char* value;  // its text ("" for a number check of 42 + 5)
  } cases[] = {
      {"a debugger string", "    .word 0xc0070000\n    .word 1\n    conv.s.v\n", true, "bc"},
      {"the idle instance and a side-effect-free builtin",
       "    push.v self.0\n    push.i.i 5\n    conv.i.v\n    call.i vm_sum 2\n", true, ""},
      {"a string outside the table", "    .word 0xc0070000\n    .word 2\n    conv.s.v\n", false, nullptr},
      {"a builtin not known to change nothing", "    call.i vm_count 0\n", false, nullptr},
      {"a store", "    push.i.i 1\n    conv.i.v\n    pop.v.v self.0\n    push.v self.0\n", false, nullptr},
      {"a runtime error", "    push.v self.3\n", false, nullptr},
  };
  const std::vector<std::string> strings = {"a", "bc"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> code;
    std::string error;
    ASSERT_TRUE(a.Assemble(c.text, &code, &error)) << error;
    RValue r;
    RValue_MakeUndefined(&r);
    g_Error.errorFlag = false;
    EXPECT_EQ(VM_RunExpression(code, strings, pure, idle.AsInstance(), &r), c.runs);
    EXPECT_FALSE(g_Error.errorFlag);  // the game's error state is its own again
    EXPECT_FALSE(g_Error.quiet);
    if (c.runs && *c.value) {
      EXPECT_EQ(Text(r), c.value);
    }
    if (c.runs && !*c.value) {
      EXPECT_EQ(Real(r), 47.0);
    }
    RValue_Free(&r);
  }
  EXPECT_EQ(idle.slots[0].real, 42.0);  // the refused store changed nothing
  EXPECT_EQ(VM_DebugStringCount(), 0);
  EXPECT_EQ(VM_DebugString(0), nullptr);
}

// While held at a breakpoint, an expression sees the held run's self and locals, and its
// own run never stops at a breakpoint.
TEST_F(VMDebugTest, AnExpressionRunsInTheHeldContextWithoutBreaking) {
  static std::vector<double> seen;
  seen.clear();
  VMServices s = VM_GetServices();
  s.debuggerBreak = [] {
    std::vector<uint8_t> code;
    std::string error;
    datafile::Assembler a;
    // Argument 0 of the script is held in its frame, not visible here; its self is.
    EXPECT_TRUE(a.Assemble("    push.v self.1\n", &code, &error)) << error;
    RValue r;
    RValue_MakeUndefined(&r);
    EXPECT_TRUE(VM_RunExpression(code, {}, nullptr, nullptr, &r));
    seen.push_back(r.real);
    RValue_Free(&r);
  };
  VM_SetServices(s);
  FakeInstance self;
  RValue_MakeReal(&self.slots[1], 7.0);
  ASSERT_TRUE(VM_AddBreakpoint(Block(0), 0, {}));
  RValue r;
  RValue_MakeUnset(&r);
  VM_ExecuteCode(Unit(1), self.AsInstance(), self.AsInstance(), &r);
  EXPECT_EQ(r.real, 16.0);
  RValue_Free(&r);
  EXPECT_EQ(seen, std::vector<double>{7.0});
}

}  // namespace
