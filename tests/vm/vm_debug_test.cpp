// The interpreter under a debugger: the breakpoint table's checks, breaks before the
// instruction they name (which still runs once), and the three kinds of step.
#include <string>
#include <vector>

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

}  // namespace
