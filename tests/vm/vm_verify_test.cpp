// Hostile bytecode: blocks that would make the interpreter take raw words for a value,
// pop into its caller's frame, or leave a stack that does not add up are refused before
// they run; what the verifier cannot see at load is refused at run time; the process
// always survives.
#include <cstring>

#include "vm/vm_internal.h"
#include "vm/vm_verify.h"
#include "vm_fixture.h"

int VMTest_Calls();

namespace {

// The first words of a forged value: kind string, no flags, a pointer chosen by the code.
const char* kForgeValue = R"(
    push.i.i 1
    push.i.i 0
    push.l 0x4141414141414141
)";

struct RefusedCase {
  const char* what;
  std::string text;
  const char* reason;
};

}  // namespace

TEST_F(VMTest, BlocksThatWouldTakeRawWordsForAValueAreRefused) {
  const RefusedCase cases[] = {
      {"popz.v of typed pushes", std::string(kForgeValue) + "popz.v\nexit.i\n", "another kind than was pushed"},
      {"pop.v.v of typed pushes", std::string(kForgeValue) + "pop.v.v global.0\nexit.i\n",
       "another kind than was pushed"},
      {"ret.v of typed pushes", std::string(kForgeValue) + "ret.v\n", "another kind than was pushed"},
      {"a builtin argument of typed pushes", std::string(kForgeValue) + "call.i vm_count 1\npopz.v\nexit.i\n",
       "another kind than was pushed"},
      {"add.v.v of typed pushes", std::string(kForgeValue) + "push.d 1\nconv.d.v\nadd.v.v\npopz.v\nexit.i\n",
       "another kind than was pushed"},
      {"conv.v.d of typed pushes", std::string(kForgeValue) + "conv.v.d\npopz.d\nexit.i\n",
       "another kind than was pushed"},
      {"dup.v of typed pushes", std::string(kForgeValue) + "dup.v 0\nexit.i\n", "another kind than was pushed"},
      {"a string handle from an int", "push.i.i 7\npopz.s\nexit.i\n", "another kind than was pushed"},
      {"a rotation that splits a value", "push.d 1\nconv.d.v\n.word 0x452f0001\nexit.i\n", "not whole items"},
      {"a rotation that exposes stale bytes", "push.i.i 1\n.word 0x452fff00\nexit.i\n", "no instruction pushed"},
      {"a struct target over ints", "push.i.i 5\npush.i.i 5\npush.i.i 5\npush.i.i 5\npush.i.i -9\n"
                                    "push.v stack.3\npopz.v\nexit.i\n",
       "another kind than was pushed"},
      {"popenv without pushenv", "push.i.i 1\npush.i.i 1\npopenv exit\nexit.i\n", "not open"},
      {"paths that join with different stacks", "push.i.i 1\nbt skip\npush.i.i 2\nskip:\nexit.i\n",
       "disagree where paths join"},
      {"a loop that pushes each time round", "top:\npush.i.i 1\npush.i.i 1\nbt top\nexit.i\n",
       "disagree where paths join"},
      {"a call with more arguments than pushed", "push.i.i 1\nconv.i.v\ncall.i vm_count 2\npopz.v\nexit.i\n",
       "pops more than the code pushed"},
      {"popz on an empty stack", "popz.i\nexit.i\n", "pops more than the code pushed"},
  };
  for (const RefusedCase& c : cases) {
    ErrorCapture errors;
    const int calls = VMTest_Calls();
    RValue r = RunText(c.text);
    EXPECT_TRUE(errors.One("bytecode damaged")) << c.what;
    EXPECT_TRUE(errors.One(c.reason)) << c.what;
    EXPECT_EQ(r.Kind(), VALUE_UNSET) << c.what;
    EXPECT_EQ(VMTest_Calls(), calls) << c.what << ": nothing of a refused block runs";
  }
}

TEST_F(VMTest, WellFormedShapesStillVerify) {
  struct Case {
    const char* what;
    const char* text;
    double expected;
  } cases[] = {
      // Both arms of the branch leave one value: the join agrees.
      {"if-else", "push.i.i 1\nbf other\npush.i.i 2\nconv.i.v\nb done\nother:\npush.i.i 3\nconv.i.v\n"
                  "done:\nret.v\n",
       2.0},
      // A repeat-style counter lives on the stack across the loop.
      {"counted loop", "push.i.i 0\nconv.i.v\npop.v.v local.0\npush.i.i 3\ntop:\ndup.i 0\npush.i.i 0\n"
                       "set.i.i gt\nbf end\npush.v local.0\npush.i.i 1\nadd.i.v\npop.v.v local.0\npush.i.i 1\n"
                       "sub.i.i\nb top\nend:\npopz.i\npush.v local.0\nret.v\n",
       3.0},
      // The struct target as a known constant takes its container value (an undefined
      // one: with bad references ignored the member reads as undefined).
      {"constant struct target", "call.i vm_undefined 0\npush.i.i -9\npush.v stack.0\npopz.v\npush.i.i 4\n"
                                 "conv.i.v\nret.v\n",
       4.0},
      // A swap rotation: the int under the double moves on top.
      {"rotation", "push.i.i 7\npush.d 1.5\n.word 0x450f0001\nconv.i.v\nret.v\n", 7.0},
  };
  VM_SetIgnoreBadRefs(true);
  for (const Case& c : cases) {
    ErrorCapture errors;
    RValue r = RunText(c.text);
    EXPECT_TRUE(errors.None()) << c.what << ": " << (errors.None() ? "" : errors.reports[0]);
    EXPECT_EQ(Real(r), c.expected) << c.what;
  }
  VM_SetIgnoreBadRefs(false);
}

TEST_F(VMTest, AScriptThatPopsMoreThanItPushedNeverReachesItsFrameRecord) {
  // Inside a call the frame record and the caller's items lie right above the callee's
  // stack: the popping script is refused when it is entered, the caller stops cleanly.
  ASSERT_TRUE(Load({{"gml_Script_thief", "popz.v\npopz.v\npopz.v\npopz.v\npopz.v\nexit.i\n", "thief"},
                    {"gml_Object_o_Create_0", "push.i.i 1\nconv.i.v\npush.i.i 2\nconv.i.v\ncall.i 100000 0\n"
                                               "popz.v\npopz.v\npopz.v\nexit.i\n"}}));
  ErrorCapture errors;
  RValue r;
  RValue_MakeUnset(&r);
  VM_ExecuteCode(Unit(1), nullptr, nullptr, &r);
  EXPECT_TRUE(errors.One("pops more than the code pushed"));
  EXPECT_FALSE(VM_IsRunning());
}

TEST_F(VMTest, AStackTargetTheVerifierCouldNotSeeIsRefusedWhenItNamesAContainer) {
  // The target comes out of arithmetic, so the verifier cannot know it is -9; at run time
  // the struct target would take a value that was never pushed.
  ErrorCapture errors;
  RValue r = RunText("push.i.i -10\npush.i.i 1\nadd.i.i\npush.v stack.3\nret.v\n");
  EXPECT_TRUE(errors.One("Variable references invalid object (-9)"));
  EXPECT_EQ(r.Kind(), VALUE_UNSET);
}

TEST_F(VMTest, ACompareOfUntypedItemsStopsTheRunBeforeTheCodeAfterIt) {
  // A compare whose type codes name no item (0xe) takes nothing and would push its
  // result, 1 here: the int lands where a value's kind goes, and the long and int pushed
  // after it complete a string value pointing at 0x3030 for neg.v.v to read.
  ErrorCapture errors;
  const int calls = VMTest_Calls();
  RValue r = RunText(".word 0x15ee0400\npush.l 0\npush.i.i 12336\nneg.v.v\ncall.i vm_count 0\npopz.v\nexit.i\n");
  EXPECT_TRUE(errors.One("DoSet :: Execution Error"));
  EXPECT_EQ(VMTest_Calls(), calls);
  EXPECT_EQ(r.Kind(), VALUE_UNSET);
  EXPECT_FALSE(VM_IsRunning());
}

TEST_F(VMTest, InfiniteRecursionReachesStackOverflowQuickly) {
  // Each call adds a frame record; the stack doubles on its way to its limit, so the
  // overflow comes after a few dozen moves of the stack, not thousands.
  ASSERT_TRUE(Load({{"gml_Script_down", "call.i 100000 0\nret.v\n", "down", 0},
                    {"gml_Object_o_Create_0", "call.i 100000 0\nret.v\n"}}));
  ErrorCapture errors;
  RValue r;
  RValue_MakeUnset(&r);
  VM_ExecuteCode(Unit(1), nullptr, nullptr, &r);
  EXPECT_TRUE(errors.One("Stack overflow detected"));
  EXPECT_FALSE(VM_IsRunning());
}

TEST_F(VMTest, ALoweredStackLimitEndsRunawayRecursionAtThatSize) {
  // Each level counts itself, then calls itself again; the default limit lets it go far
  // deeper than a small one does, and both end in a clean overflow.
  ASSERT_TRUE(Load({{"gml_Script_down", "call.i vm_count 0\npopz.v\ncall.i 100000 0\npopz.v\ncall.i 100000 0\nret.v\n",
                     "down", 0},
                    {"gml_Object_o_Create_0", "call.i 100000 0\nret.v\n"}}));
  auto levels = [&] {
    ErrorCapture errors;
    const int before = VMTest_Calls();
    RValue r;
    RValue_MakeUnset(&r);
    VM_ExecuteCode(Unit(1), nullptr, nullptr, &r);
    EXPECT_TRUE(errors.One("Stack overflow detected"));
    EXPECT_FALSE(VM_IsRunning());
    return VMTest_Calls() - before;
  };
  constexpr int32_t kSmall = 64 * 1024;
  VM_SetStackLimit(kSmall);
  const int shallow = levels();
  VM_SetStackLimit(INT32_MAX);  // back to the default
  const int deep = levels();
  EXPECT_GT(shallow, 0);
  EXPECT_LE(shallow, kSmall / static_cast<int>(sizeof(VMCallFrame)));
  EXPECT_GT(deep, 100 * shallow);
}

TEST_F(VMTest, ARunEndsWithAResultOnlyWhereAValueIsOnTop) {
  struct Case {
    const char* what;
    const char* text;
    bool kept;  // the caller's result stays
  } cases[] = {
      {"exit over ints leaves the result alone", "push.i.i 1\npush.i.i 2\npush.i.i 3\npush.i.i 4\nexit.i\n", true},
      {"running off the end over a double", "push.d 2.5\n", true},
      {"running off the end over a value", "push.d 2.5\nconv.d.v\n", false},
      {"ret.i gives a whole value", "push.i.i 6\nret.i\n", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load({{"gml_Object_o_Create_0", c.text}})) << c.what;
    ErrorCapture errors;
    RValue r;
    RValue_MakeString(&r, "kept");
    VM_ExecuteCode(Unit(0), nullptr, nullptr, &r);
    EXPECT_TRUE(errors.None()) << c.what;
    EXPECT_EQ(Text(r) == "kept", c.kept) << c.what;
    RValue_Free(&r);
  }
}

TEST_F(VMTest, OneChangedWordNeverMakesTheInterpreterActOnForgedMemory) {
  // A valid program with each word in turn replaced by hostile words; every variant is
  // refused or runs to an end (under the sanitizers: without touching memory it does not own).
  const char* program = R"(
    push.i.i 2
    conv.i.v
    push.i.i 3
    conv.i.v
    add.v.v
    pop.v.v global.0
    push.v global.0
    push.i.i 1
    add.i.v
    call.i vm_count 1
    popz.v
    push.s "text"
    push.i.i 2
    mul.i.s
    conv.s.v
    ret.v
  )";
  ASSERT_TRUE(Load({{"gml_Object_o_Create_0", program}}));
  const VMBuffer* b = Unit(0)->code;
  std::vector<uint8_t> original(b->code, b->code + b->size);
  const uint32_t hostile[] = {0x7fffffffu, 0x9e050000u, 0x0c520000u, 0x45f0ff00u, 0x86050112u,
                              0xc0050000u, 0x84020001u, 0xb67fffffu, 0x9c050000u, 0xd9020005u};
  for (size_t word = 0; word < original.size() / 4; ++word) {
    for (uint32_t h : hostile) {
      ASSERT_TRUE(Load({{"gml_Object_o_Create_0", program}}));
      uint8_t* code = const_cast<uint8_t*>(Unit(0)->code->code);
      std::memcpy(code + 4 * word, &h, 4);
      ErrorCapture errors;
      RValue r;
      RValue_MakeUnset(&r);
      VM_ExecuteCode(Unit(0), nullptr, nullptr, &r);
      RValue_Free(&r);
      EXPECT_FALSE(VM_IsRunning());
    }
  }
}

TEST_F(VMTest, VerifierFactsMarkStackTargetsAndEnds) {
  const uint32_t words[] = {
      0x84020005,              // push.i 5: the target
      0xc0050000, 0x800186a0,  // push.v, target from the stack (a known constant), no index
      0x9e050000,              // popz.v
      0x84020001, 0x84020001, 0x0c220000,  // 1 + 1: an unknown target
      0xc0050000, 0x800186a0,
      0x9d000000,              // exit over a value
  };
  VMVerifyResult r = VM_Verify(reinterpret_cast<const uint8_t*>(words), sizeof words, 0);
  ASSERT_TRUE(r.ok) << r.reason;
  ASSERT_EQ(r.facts.size(), 8u);
  EXPECT_TRUE(r.facts[1] & kVerifyStackTarget) << "a plain target from the stack";
  EXPECT_TRUE(r.facts[6] & kVerifyStackTarget);
  EXPECT_TRUE((r.facts[7] & kVerifyEndsRun) && (r.facts[7] & kVerifyEndValue));
  EXPECT_FALSE(r.facts[0] & kVerifyEndsRun);
}
