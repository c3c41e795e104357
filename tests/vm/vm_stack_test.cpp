// The value stack under pushes larger than its spare room, calls of scripts with nothing
// to run, and containers that are not objects.
#include <algorithm>
#include <climits>
#include <string>

#include "data/misc.h"
#include "shell/shell_service_rows.h"
#include "support/core_contracts.h"
#include "vm_fixture.h"

namespace {

// dup.v copying the top 256 values (the most one dup copies): 4 KB.
constexpr uint32_t kDupVar256 = 0x860500ffu;
constexpr int32_t kDupItems = 256;

// A context over a bare page of `size` bytes, for driving one handler directly.
struct BarePage {
  explicit BarePage(int32_t size) {
    vm.page = VMMem_Alloc(static_cast<size_t>(size));
    vm.stackSize = size;
  }
  ~BarePage() { VMPage_Free(vm.page, vm.stackSize); }
  // 256 numbers 0, 3, 6, ... at `at` (the lowest on top).
  static void FillNumbers(uint8_t* at) {
    for (int32_t i = 0; i < kDupItems; ++i) {
      RValue v;
      RValue_MakeReal(&v, 3.0 * i);
      StoreV(at + 16 * i, v);
    }
  }
  VMExec vm;
};

}  // namespace

TEST_F(VMTest, DupOfMoreThanTheSpareRoomMovesToAPageThatHoldsIt) {
  // 2 KB spare below sp is above the low-water mark, yet half of what the copy needs.
  BarePage p(32768);
  uint8_t* sp = p.vm.page + 2048;
  BarePage::FillNumbers(sp);
  sp = DoDup(kDupVar256, sp, nullptr, &p.vm);
  ASSERT_FALSE(p.vm.stopped);
  ASSERT_GE(sp, p.vm.page) << "the copy went below the stack's memory";
  ASSERT_LE(sp + 32 * kDupItems, p.vm.page + p.vm.stackSize);
  for (int32_t i = 0; i < kDupItems; ++i) {
    ASSERT_EQ(LoadV(sp + 16 * i).real, 3.0 * i) << "copy " << i;
    ASSERT_EQ(LoadV(sp + 16 * (kDupItems + i)).real, 3.0 * i) << "original " << i;
  }
}

TEST_F(VMTest, DupThatWouldPassTheStackLimitStopsWithOverflow) {
  // A page just under the 64 MB limit, nearly full, cannot take another growth step.
  BarePage p(64 * 1024 * 1024 - 4096);
  uint8_t* sp = p.vm.page + 2048;
  BarePage::FillNumbers(sp);
  VMExec* saved = g_VM.current;
  g_VM.current = &p.vm;
  ErrorCapture errors;
  uint8_t* after = DoDup(kDupVar256, sp, nullptr, &p.vm);
  g_VM.current = saved;
  EXPECT_TRUE(errors.One("Stack overflow detected"));
  EXPECT_TRUE(p.vm.stopped);
  EXPECT_EQ(after, sp);
}

TEST_F(VMTest, LargeDupInARunKeepsEveryValue) {
  // 1852 values leave about 3 KB of the first page when the dup of the top 256 runs; the
  // sum reads both the originals and the copies.
  const int n = 1852;
  std::string text;
  for (int i = 1; i <= n; ++i) text += "push.i.i " + std::to_string(i) + "\nconv.i.v\n";
  text += "dup.v 255\n";
  for (int i = 1; i < n + kDupItems; ++i) text += "add.v.v\n";
  text += "ret.v\n";
  ErrorCapture errors;
  RValue r = RunText(text);
  EXPECT_TRUE(errors.None()) << errors.reports[0];
  const double copied = double(n) * (n + 1) / 2 - double(n - kDupItems) * (n - kDupItems + 1) / 2;
  EXPECT_EQ(Real(r), double(n) * (n + 1) / 2 + copied);
}

// The room a block's items need is made once, when it is entered: a block deeper than the
// room left (the first run's page, or what its caller left of it) must still get it all.
TEST_F(VMTest, ABlockGetsTheRoomForItsDeepestStackWhenEntered) {
  // n values pushed, then summed: n * 16 bytes below the block's entry.
  auto deep = [](int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "push.i.i " + std::to_string(i) + "\nconv.i.v\n";
    text += "call.i vm_room 0\npopz.v\n";  // at the deepest point
    for (int i = 1; i < n; ++i) text += "add.v.v\n";
    return text;
  };
  struct Case {
    const char* what;
    int callerItems;  // values the caller holds across the call (0: the block runs alone)
    int calleeItems;
  } cases[] = {
      {"a run deeper than its first page", 0, 2600},
      {"a call after its caller took most of the page", 1900, 600},
      {"a call deeper than a whole page", 10, 2600},
  };
  for (const Case& c : cases) {
    std::string caller;
    if (c.callerItems) {
      caller = deep(c.callerItems) + "call.i 100000 0\nadd.v.v\nret.v\n";
      ASSERT_TRUE(Load({{"gml_Script_deep", deep(c.calleeItems) + "ret.v\n", "deep", 0, 0},
                        {"gml_Object_o_Create_0", caller}}));
    } else {
      ASSERT_TRUE(Load({TestUnit("gml_Script_test", deep(c.calleeItems) + "ret.v\n")}));
    }
    ErrorCapture errors;
    RValue r;
    RValue_MakeUnset(&r);
    VMTest_TakeLeastRoom();
    VM_ExecuteCode(Unit(c.callerItems ? 1 : 0), nullptr, nullptr, &r);
    EXPECT_TRUE(errors.None()) << c.what << ": " << errors.reports[0];
    EXPECT_GE(VMTest_TakeLeastRoom(), 0) << c.what << ": items below the stack's memory";
    auto sum = [](double n) { return n * (n + 1) / 2; };
    EXPECT_EQ(Real(r), sum(c.callerItems) + sum(c.calleeItems)) << c.what;
  }
}

// A caller that leaves a little less, just as much, and a little more room than the
// callee's deepest point needs, in steps of one item: the quick call takes only the calls
// that fit, and every callee still finds the low water below its deepest point.
TEST_F(VMTest, CallsAtTheEdgeOfThePagesRoomKeepTheLowWater) {
  auto deep = [](int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "push.i.i " + std::to_string(i) + "\nconv.i.v\n";
    text += "call.i vm_room 0\npopz.v\n";
    for (int i = 1; i < n; ++i) text += "add.v.v\n";
    return text;
  };
  constexpr int kCallee = 600;
  int64_t least = INT64_MAX;
  for (int callerItems = 1365; callerItems <= 1385; ++callerItems) {
    // The caller's items stay on the stack across the call and are summed after it; a
    // first call decodes the callee, so the second can be a quick one.
    std::string caller = "call.i 100000 0\npopz.v\n";
    for (int i = 1; i <= callerItems; ++i) caller += "push.i.i " + std::to_string(i) + "\nconv.i.v\n";
    caller += "call.i 100000 0\n";
    for (int i = 0; i < callerItems; ++i) caller += "add.v.v\n";
    ASSERT_TRUE(Load({{"gml_Script_deep", deep(kCallee) + "ret.v\n", "deep", 0, 0},
                      {"gml_Object_o_Create_0", caller + "ret.v\n"}}));
    ErrorCapture errors;
    RValue r;
    RValue_MakeUnset(&r);
    VMTest_TakeLeastRoom();
    VM_ExecuteCode(Unit(1), nullptr, nullptr, &r);
    EXPECT_TRUE(errors.None()) << callerItems << ": " << errors.reports[0];
    const int64_t room = VMTest_TakeLeastRoom();
    EXPECT_GE(room, 1024) << callerItems << ": a callee's deepest point left less than the low water below it";
    least = std::min(least, room);
    auto sum = [](double n) { return n * (n + 1) / 2; };
    EXPECT_EQ(Real(r), sum(callerItems) + sum(kCallee)) << callerItems;
  }
  EXPECT_LT(least, 1024 + 32) << "the sweep never came to the edge of the room";
}

TEST_F(VMTest, CallOfAScriptWithNoCodeReplacesItsArgumentsWithZero) {
  // 100 lies under the two arguments; after the call it must be right under the 0 result.
  ASSERT_TRUE(Load({{"gml_Script_nothing", "", "nothing", 0, 2},
                    {"gml_Object_o_Create_0", R"(
                        push.i.i 100
                        conv.i.v
                        push.i.i 7
                        conv.i.v
                        push.s "kept alive only by the stack"
                        conv.s.v
                        call.i 100000 2
                        add.v.v
                        ret.v)"}}));
  ErrorCapture errors;
  RValue r;
  RValue_MakeUnset(&r);
  VM_ExecuteCode(Unit(1), nullptr, nullptr, &r);
  EXPECT_TRUE(errors.None()) << errors.reports[0];
  EXPECT_EQ(r.Kind(), VALUE_NUMBER);
  EXPECT_EQ(Real(r), 100.0);
}

TEST_F(VMTest, PointerValuesAreNotObjectsToReadMembersOf) {
  static int lookups = 0;
  lookups = 0;
  const CoreContracts saved = CoreContracts::Live();
  CoreContracts h = saved;
  h.scriptObjects.findSlot = [](VXObjectBase*, int32_t) -> RValue* {
    ++lookups;
    return nullptr;
  };
  h.Install();
  int handle = 0;  // a texture or surface handle stands behind a pointer value
  RValue_MakePtr(&globals_[0], &handle);
  {
    ErrorCapture errors;
    RValue r = RunText("push.v global.0\npush.v value.3\nret.v\n");
    RValue_Free(&r);
    EXPECT_TRUE(errors.One("unable to convert to object"));
  }
  saved.Install();
  EXPECT_EQ(lookups, 0);
  RValue_MakeUnset(&globals_[0]);
}

// The debug commands reach the interpreter's bad-references switch through the data
// layer's services: while it is set a member of an undefined container reads undefined.
TEST_F(VMTest, DebugCommandsSwitchBadReferencesBetweenIgnoredAndErrors) {
  Shell_InstallServices();
  RValue_MakeUndefined(&globals_[0]);
  Debug_Event("VMBadRefsIgnore");
  {
    ErrorCapture errors;
    RValue r = RunText("push.v global.0\npush.v value.3\nret.v\n");
    EXPECT_TRUE(errors.None());
    EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
    RValue_Free(&r);
  }
  Debug_Event("VMBadRefsCrash");
  {
    ErrorCapture errors;
    RValue r = RunText("push.v global.0\npush.v value.3\nret.v\n");
    RValue_Free(&r);
    ASSERT_FALSE(errors.reports.empty());
    EXPECT_NE(std::string::npos, errors.reports[0].find("cannot be resolved.")) << errors.reports[0];
  }
  RValue_MakeUnset(&globals_[0]);
}
