// Running code: results, calls between scripts, builtins, variables, with-statements,
// nested runs and how errors end a run.
#include "support/core_contracts.h"
#include "vm_fixture.h"

int VMTest_Calls();

TEST_F(VMTest, RawWordsAddTwoIntegersToTwelve) {
  RValue r = RunText(R"(
    .word 0x84020005
    .word 0x84020007
    .word 0x0C220000
    .word 0x07520000
    .word 0x9C050000
  )");
  EXPECT_EQ(r.Kind(), VALUE_NUMBER);
  EXPECT_EQ(Real(r), 12.0);
  EXPECT_FALSE(VM_IsRunning());
}

TEST_F(VMTest, CodeThatLeavesNothingKeepsTheCallersResult) {
  ASSERT_TRUE(Load({{"gml_Object_o_Create_0", "push.i.i 1\npopz.i\n"}}));
  RValue r;
  RValue_MakeString(&r, "kept");
  VM_ExecuteCode(Unit(0), nullptr, nullptr, &r);
  EXPECT_EQ(Text(r), "kept");
  RValue_Free(&r);
}

TEST_F(VMTest, RecursiveScriptCallComputesFibonacci) {
  ASSERT_TRUE(Load({{"gml_Script_fib", kVMFibScript, "fib", 0, 1},
                    {"gml_Object_o_Create_0", "push.i.i 15\nconv.i.v\ncall.i 100000 1\nret.v\n"}}));
  const int32_t strings = VMStr_LiveCount();
  RValue r;
  RValue_MakeUnset(&r);
  VM_ExecuteCode(Unit(1), nullptr, nullptr, &r);
  EXPECT_EQ(Real(r), 610.0);
  EXPECT_EQ(VMStr_LiveCount(), strings);
}

TEST_F(VMTest, DeepRecursionGrowsTheStack) {
  // Each level keeps a frame record and an argument: far more than one 32 KB page. Each
  // level reads its argument again after its call returns, from wherever the stack moved.
  const char* deep = R"(
    push.v argument.#0
    push.i.i 0
    set.i.v le
    bf more
    push.i.i 0
    conv.i.v
    ret.v
more:
    push.v argument.#0
    push.i.i 1
    sub.i.v
    call.i 100000 1
    push.v argument.#0
    add.v.v
    ret.v
  )";
  ASSERT_TRUE(Load({{"gml_Script_deep", deep, "deep", 0, 1},
                    {"gml_Object_o_Create_0", "push.i 3000\nconv.i.v\ncall.i 100000 1\nret.v\n"}}));
  RValue r;
  RValue_MakeUnset(&r);
  VM_ExecuteCode(Unit(1), nullptr, nullptr, &r);
  EXPECT_EQ(Real(r), 3000.0 * 3001 / 2);
}

TEST_F(VMTest, ScriptsReturnZeroWhenTheyRunOffTheirEnd) {
  ASSERT_TRUE(Load({{"gml_Script_empty", "push.i.i 4\npopz.i\n", "empty"},
                    {"gml_Object_o_Create_0", "call.i 100000 0\npush.i.i 3\nadd.i.v\nret.v\n"}}));
  RValue r;
  RValue_MakeUnset(&r);
  VM_ExecuteCode(Unit(1), nullptr, nullptr, &r);
  EXPECT_EQ(Real(r), 3.0);
}

TEST_F(VMTest, ScriptExecuteCallsTheScriptNamedByItsFirstArgument) {
  ASSERT_TRUE(Load({{"gml_Script_twice", "push.v argument.#0\npush.i.i 2\nmul.i.v\nret.v\n", "twice", 0, 1},
                    {"gml_Object_o_Create_0", R"(
                        push.i.i 21
                        conv.i.v
                        push.i.i 0
                        conv.i.v
                        call.i 499999 2
                        ret.v)"}}));
  RValue r;
  RValue_MakeUnset(&r);
  VM_ExecuteCode(Unit(1), nullptr, nullptr, &r);
  EXPECT_EQ(Real(r), 42.0);
}

TEST_F(VMTest, BuiltinCallsReplaceTheirArgumentsWithTheResult) {
  RValue r = RunText(R"(
    push.i.i 100
    push.i.i 2
    conv.i.v
    push.i.i 3
    conv.i.v
    call.i vm_sum 2
    conv.v.i
    add.i.i
    conv.i.v
    ret.v
  )");
  EXPECT_EQ(Real(r), 105.0);
}

TEST_F(VMTest, GlobalsLocalsAndInstanceVariablesKeepTheirValues) {
  FakeInstance self;
  RValue r = RunText(R"(
    push.i.i 7
    conv.i.v
    pop.v.v global.2
    push.i.i 30
    conv.i.v
    pop.v.v local.1
    push.i.i 500
    conv.i.v
    pop.v.v self.3
    push.v global.2
    push.l.v local.1
    add.v.v
    push.v self.3
    add.v.v
    ret.v
  )", self.AsInstance());
  EXPECT_EQ(Real(r), 537.0);
  EXPECT_EQ(Real(globals_[2]), 7.0);
  EXPECT_EQ(Real(self.slots[3]), 500.0);
}

// `self.N = v` then reading every one back, on an instance that keeps its variables in a
// slot array and on one that keeps them in its variable map (40 variables make the map
// grow and rehash past its first size); `other.N` reads the other instance's own.
TEST_F(VMTest, InstanceVariablesReadBackWhereTheInstanceKeepsThem) {
  struct Case {
    const char* name;
    bool slotArray;
    int variables;
  } cases[] = {{"slot array", true, 8}, {"variable map", false, 40}, {"variable map, one", false, 1}};
  for (const Case& c : cases) {
    FakeInstance withSlots;
    VXObjectBase withMap(0, VALUE_UNSET);
    CInstance* self = c.slotArray ? withSlots.AsInstance() : Instance_SelfOf(&withMap);
    std::string text;
    double sum = 0;
    for (int i = 0; i < c.variables; ++i) {
      text += "push.i.i " + std::to_string(i * 3 + 1) + "\nconv.i.v\npop.v.v self." + std::to_string(i) + "\n";
      sum += i * 3 + 1;
    }
    text += "push.v self.0\n";
    for (int i = 1; i < c.variables; ++i) text += "push.v self." + std::to_string(i) + "\nadd.v.v\n";
    text += "ret.v\n";
    ErrorCapture errors;
    RValue r = RunText(text, self);
    EXPECT_TRUE(errors.None()) << c.name << ": " << errors.reports[0];
    EXPECT_EQ(Real(r), sum) << c.name;

    // The same variables seen from code whose self is a fresh instance and whose other is
    // this one.
    FakeInstance caller;
    ASSERT_TRUE(Load({TestUnit("gml_Script_other", "push.v other." + std::to_string(c.variables - 1) + "\nret.v\n")}));
    RValue o;
    RValue_MakeUnset(&o);
    VM_ExecuteCode(Unit(0), caller.AsInstance(), self, &o);
    EXPECT_EQ(Real(o), (c.variables - 1) * 3 + 1) << c.name;
  }
}

// What an instance does not hold: an unset slot and a variable its map never had are
// errors; a slot past the slot array is no variable of the instance; an element of an
// instance variable's array is written and read in place.
TEST_F(VMTest, InstanceVariableEdgesReadAsBefore) {
  struct Case {
    const char* name;
    bool slotArray;
    const char* text;
    const char* error;  // null: none, and the result is 9
  } cases[] = {
      {"unset slot", true, "push.v self.2\nret.v\n", "not set before reading it."},
      {"missing map cell", false, "push.v self.2\nret.v\n", "Variable Get"},
      {"past the slot array", true, "push.i.i 9\nconv.i.v\npop.v.v self.8\npush.v self.8\nret.v\n",
       "Variable Get"},
      {"array element, slots", true,
       "push.i.i 9\nconv.i.v\npush.i.i 3\npop.v.v self.1[]\npush.i.i 3\npush.v self.1[]\nret.v\n", nullptr},
      {"array element, map", false,
       "push.i.i 9\nconv.i.v\npush.i.i 3\npop.v.v self.1[]\npush.i.i 3\npush.v self.1[]\nret.v\n", nullptr},
  };
  for (const Case& c : cases) {
    FakeInstance withSlots;
    VXObjectBase withMap(0, VALUE_UNSET);
    CInstance* self = c.slotArray ? withSlots.AsInstance() : Instance_SelfOf(&withMap);
    ErrorCapture errors;
    RValue r = RunText(c.text, self);
    if (c.error) {
      EXPECT_TRUE(errors.One(c.error)) << c.name;
    } else {
      EXPECT_TRUE(errors.reports.empty()) << c.name;
      EXPECT_EQ(Real(r), 9.0) << c.name;
    }
    RValue_Free(&r);
  }
}

TEST_F(VMTest, ArrayElementsOfLocalsAreWrittenAndRead) {
  RValue r = RunText(R"(
    push.i.i 9
    conv.i.v
    push.i.i 2
    pop.v.v local.0[]
    push.i.i 2
    push.v local.0[]
    ret.v
  )");
  EXPECT_EQ(Real(r), 9.0);
}

// Element writes and reads of local arrays from bytecode, where the owner writes in place
// and every other holder copies first; string elements keep their references counted.
TEST_F(VMTest, LocalArrayElementsGrowShareAndCopyOnWrite) {
  // local.0 = [0, 1, ... 299] appended one at a time, then summed by reading back.
  const std::string appendAndSum = R"(
    push.i.i 0
    conv.i.v
    pop.v.v local.1
    push.i.i 0
    conv.i.v
    pop.v.v local.3
fill:
    push.v local.1
    push.i 300
    set.i.v lt
    bf sum
    push.v local.1
    push.v local.1
    conv.v.i
    pop.v.v local.0[]
    push.v local.1
    push.i.i 1
    add.i.v
    pop.v.v local.1
    b fill
sum:
    push.v local.1
    push.i.i 1
    sub.i.v
    pop.v.v local.1
    push.v local.3
    push.v local.1
    conv.v.i
    push.v local.0[]
    add.v.v
    pop.v.v local.3
    push.v local.1
    push.i.i 0
    set.i.v gt
    bt sum
    push.v local.3
    ret.v
)";
  struct Case {
    const char* what;
    std::string text;
    double number;     // the result when it is a number
    const char* text_;  // the result when it is a text
  } cases[] = {
      {"300 appends keep every element", appendAndSum, 44850.0, nullptr},
      {"a write past the end leaves zeros before it",
       "push.i.i 5\nconv.i.v\npush.i.i 3\npop.v.v local.0[]\npush.i.i 1\npush.v local.0[]\n"
       "push.i.i 3\npush.v local.0[]\nadd.v.v\nret.v",
       5.0, nullptr},
      {"a copy written through copies first: the original keeps its element",
       "push.i.i 1\nconv.i.v\npush.i.i 0\npop.v.v local.0[]\npush.v local.0\npop.v.v local.1\n"
       "push.i.i 7\nconv.i.v\npush.i.i 0\npop.v.v local.1[]\n"
       "push.i.i 0\npush.v local.0[]\npush.i.i 10\nmul.i.v\npush.i.i 0\npush.v local.1[]\nadd.v.v\nret.v",
       17.0, nullptr},
      {"a joined text stored, copied to another element and overwritten",
       "push.s \"x\"\npush.s \"y\"\nadd.s.s\nconv.s.v\npush.i.i 0\npop.v.v local.0[]\n"
       "push.i.i 0\npush.v local.0[]\npush.i.i 1\npop.v.v local.0[]\n"
       "push.i.i 5\nconv.i.v\npush.i.i 0\npop.v.v local.0[]\npush.i.i 1\npush.v local.0[]\nret.v",
       0.0, "xy"},
  };
  const int32_t strings = VMStr_LiveCount();
  for (const Case& c : cases) {
    ErrorCapture errors;
    RValue r = RunText(c.text);
    EXPECT_TRUE(errors.None()) << c.what << (errors.None() ? "" : ": " + errors.reports[0]);
    if (c.text_) {
      EXPECT_EQ(Text(r), c.text_) << c.what;
    } else {
      EXPECT_EQ(r.Kind(), VALUE_NUMBER) << c.what;
      EXPECT_EQ(Real(r), c.number) << c.what;
    }
    RValue_Free(&r);
    EXPECT_EQ(VMStr_LiveCount(), strings) << c.what;
  }
}

// One push.s instruction run three times: the first pass keeps its text as a value, the
// others drop the item. The items borrow the constant's record, so neither the drops nor
// the value count against it: afterwards the constant and the value hold it.
TEST_F(VMTest, ATextConstantPushedAgainAndAgainKeepsItsRecord) {
  RValue r = RunText(R"(
    push.i.i 0
    conv.i.v
    pop.v.v local.1
pass:
    push.s "kept"
    push.v local.1
    push.i.i 0
    set.i.v eq
    bf drop
    conv.s.v
    pop.v.v local.0
    b next
drop:
    popz.s
next:
    push.v local.1
    push.i.i 1
    add.i.v
    pop.v.v local.1
    push.v local.1
    push.i.i 3
    set.i.v lt
    bt pass
    push.v local.0
    ret.v
  )");
  ASSERT_EQ(r.Kind(), VALUE_STRING);
  EXPECT_EQ(Text(r), "kept");
  EXPECT_EQ(r.str->refCount, 2) << "the decoded constant and the value";
  RValue_Free(&r);
}

// Reads the element fast path does not take still report as the general path does.
TEST_F(VMTest, LocalArrayReadsOutsideTheElementsAreErrors) {
  struct Case {
    const char* what;
    const char* text;
    const char* message;
  } cases[] = {
      {"past the last element", "push.i.i 1\nconv.i.v\npush.i.i 0\npop.v.v local.0[]\npush.i.i 1\npush.v local.0[]\nret.v",
       "out of range"},
      {"a negative index", "push.i.i 1\nconv.i.v\npush.i.i 0\npop.v.v local.0[]\npush.i.i -1\npush.v local.0[]\nret.v",
       "out of range"},
      {"an unset local", "push.i.i 0\npush.v local.0[]\nret.v", "not set before reading it"},
      {"a local that is no array", "push.i.i 1\nconv.i.v\npop.v.v local.0\npush.i.i 0\npush.v local.0[]\nret.v",
       "not an array"},
  };
  for (const Case& c : cases) {
    ErrorCapture errors;
    RValue r = RunText(c.text);
    EXPECT_TRUE(errors.One(c.message)) << c.what;
    RValue_Free(&r);
  }
}

TEST_F(VMTest, ReadingAnUnsetLocalIsAnError) {
  ErrorCapture errors;
  RValue r = RunText("push.l.v local.2\nret.v\n");
  EXPECT_TRUE(errors.One("not set before reading it."));
  EXPECT_EQ(r.Kind(), VALUE_UNSET);
}

TEST_F(VMTest, WithStatementRunsItsBodyOncePerInstance) {
  const char* with = R"(
    push.i.i %d
    pushenv done
top:
    call.i vm_count 0
    popz.v
done:
    popenv top
    call.i vm_count 0
    ret.v
  )";
  struct Case {
    int target;
    double calls;
  } cases[] = {{-1, 2.0}, {-4, 1.0}, {-20, 1.0}};
  for (const Case& c : cases) {
    char text[512];
    std::snprintf(text, sizeof text, with, c.target);
    FakeInstance self;
    const int before = VMTest_Calls();
    RValue r = RunText(text, self.AsInstance());
    EXPECT_EQ(Real(r) - before, c.calls) << "target " << c.target;
  }
}

TEST_F(VMTest, NestedRunRestoresTheEnclosingContext) {
  ASSERT_TRUE(Load({{"gml_Object_o_Create_0", R"(
                        push.i.i 1
                        conv.i.v
                        call.i vm_run 1
                        push.i.i 1
                        add.i.v
                        ret.v)"},
                    {"gml_Object_o_Step_0", "push.i.i 41\nconv.i.v\nret.v\n"}}));
  RValue r;
  RValue_MakeUnset(&r);
  VM_ExecuteCode(Unit(0), nullptr, nullptr, &r);
  EXPECT_EQ(Real(r), 42.0);
  EXPECT_FALSE(VM_IsRunning());
}

TEST_F(VMTest, CallStackListsInnermostFirstAndEndsWithZero) {
  StackTraceScope outer("outer");
  outer.Line(4);
  RValue r = RunText("call.i debug_get_callstack 0\nret.v\n");
  ASSERT_EQ(r.Kind(), VALUE_ARRAY);
  ASSERT_EQ(RValue_ArrayLength(&r), 3);
  EXPECT_EQ(Text(*RValue_ElementPtr(&r, 0)), "debug_get_callstack");
  EXPECT_EQ(Text(*RValue_ElementPtr(&r, 1)), "outer:5");
  EXPECT_EQ(RValue_ElementPtr(&r, 2)->Kind(), VALUE_NUMBER);
  EXPECT_EQ(RValue_ElementPtr(&r, 2)->real, 0.0);
  RValue_Free(&r);
}

TEST_F(VMTest, ErrorInsideANestedCallEndsTheWholeRunInQuietMode) {
  ASSERT_TRUE(Load({{"gml_Script_boom", "push.i.i 1\npush.i.i 0\ndiv.i.i\nconv.i.v\nret.v\n", "boom"},
                    {"gml_Object_o_Create_0", "call.i 100000 0\npopz.v\ncall.i vm_count 0\nret.v\n"}}));
  RValue r;
  RValue_MakeString(&r, "kept");
  {
    QuietErrorScope quiet;
    g_Error.errorFlag = false;
    VM_ExecuteCode(Unit(1), nullptr, nullptr, &r);
    EXPECT_TRUE(g_Error.errorFlag);
  }
  EXPECT_EQ(VMTest_Calls(), 0);
  EXPECT_EQ(Text(r), "kept");
  RValue_Free(&r);
  g_Error.errorFlag = false;
}

TEST_F(VMTest, CallOfAMissingScriptIsReported) {
  ErrorCapture errors;
  RValue r = RunText("call.i 100007 0\nret.v\n");
  RValue_Free(&r);
  EXPECT_TRUE(errors.One("call to non-existent script"));
}

TEST_F(VMTest, ExtensionIdsGoToTheExtensionCall) {
  static int32_t seen = -1;
  VM_SetExtensionCall([](int32_t index, RValue* result, int argc, RValue*) {
    seen = index;
    RValue_MakeReal(result, 100.0 + argc);
  });
  RValue r = RunText("push.i.i 1\nconv.i.v\ncall.i 500000 1\nret.v\n");
  VM_SetExtensionCall(nullptr);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(Real(r), 101.0);
}

TEST_F(VMTest, ErrorReportsNameTheRunningCode) {
  ErrorCapture errors;
  RunningCode hooks = g_RunningCode;
  hooks.errorFrame = VM_ErrorFrame;
  RunningCode_Set(hooks);
  RunText("push.i.i 1\npush.i.i 0\nmod.i.i\nconv.i.v\nret.v\n");
  EXPECT_TRUE(errors.One("at gml_Script_test"));
}

namespace {

std::vector<CInstance*> g_Visited;
FakeInstance* g_Room = nullptr;  // three instances of object 4

void F_VmVisit(RValue& Result, CInstance* self, CInstance*, int, RValue*) {
  g_Visited.push_back(self);
  RValue_Free(&Result);
  RValue_MakeUndefined(&Result);
}

// The table with object 4's instances being g_Room's three, first to last.
CoreContracts WithObject4Room(const CoreContracts& base) {
  CoreContracts h = base;
  h.objects.forEachOfObject = [](int32_t object, InstanceVisitor visit, void* context) {
    if (object != 4) return;
    for (int i = 0; i < 3; ++i)
      if (!visit(g_Room[i].AsInstance(), context)) return;
  };
  return h;
}

}  // namespace

TEST_F(VMTest, WithOverAnObjectVisitsItsInstancesFromTheLast) {
  FakeInstance room[3], caller;
  g_Room = room;
  g_Visited.clear();
  Function_AddExtra("vm_visit", F_VmVisit, 0);
  const CoreContracts saved = CoreContracts::Live();
  WithObject4Room(saved).Install();
  RValue r = RunText(R"(
    push.i.i 4
    pushenv done
top:
    call.i vm_visit 0
    popz.v
done:
    popenv top
    call.i vm_visit 0
    ret.v
  )", caller.AsInstance());
  saved.Install();
  // The body saw the three, last first; after the statement self is the caller again.
  const std::vector<CInstance*> expected = {room[2].AsInstance(), room[1].AsInstance(), room[0].AsInstance(),
                                            caller.AsInstance()};
  EXPECT_EQ(g_Visited, expected);
  EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
}

// `obj.x` reads the variable of the object's first instance; an object without
// instances is an error.
TEST_F(VMTest, ObjectVariableReadsTheFirstInstance) {
  FakeInstance room[3];
  g_Room = room;
  for (int i = 0; i < 3; ++i) RValue_MakeReal(&room[i].slots[0], 10.0 * (i + 1));
  const CoreContracts saved = CoreContracts::Live();
  WithObject4Room(saved).Install();
  struct Case {
    int object;
    const char* error;  // null: reads 10
  } cases[] = {{4, nullptr}, {5, "Unable to find any instance for object index '5'"}};
  for (const Case& c : cases) {
    ErrorCapture errors;
    RValue r = RunText("push.v " + std::to_string(c.object) + ".0\nret.v\n");
    if (c.error) {
      EXPECT_TRUE(errors.One(c.error)) << c.object;
    } else {
      EXPECT_TRUE(errors.None()) << errors.reports[0];
      EXPECT_EQ(Real(r), 10.0);
    }
  }
  saved.Install();
}

// Arguments and locals are read straight from their places when set; what is not set (an
// argument past the count, a local never written) reports as the general read does.
TEST_F(VMTest, ArgumentAndLocalReadsCopyTheirValues) {
  ASSERT_TRUE(Load({{"gml_Script_echo", "push.v argument.#0\npush.v argument.#0\nadd.v.v\nret.v\n", "echo", 0, 1},
                    {"gml_Script_second", "push.v argument.#1\nret.v\n", "second", 0, 2},
                    {"gml_Object_o_Create_0", "push.s \"ab\"\nconv.s.v\ncall.i 100000 1\nret.v\n"},
                    {"gml_Object_o_Create_1", "push.i.i 1\nconv.i.v\ncall.i 100001 1\nret.v\n"}}));
  const int32_t strings = VMStr_LiveCount();
  RValue r;
  RValue_MakeUnset(&r);
  VM_ExecuteCode(Unit(2), nullptr, nullptr, &r);
  EXPECT_EQ(Text(r), "abab");
  RValue_Free(&r);
  EXPECT_EQ(VMStr_LiveCount(), strings);
  {
    ErrorCapture errors;
    RValue_MakeUnset(&r);
    VM_ExecuteCode(Unit(3), nullptr, nullptr, &r);
    EXPECT_TRUE(errors.One("not set before reading it")) << "an argument past the count";
  }
  RValue local = RunText("push.s \"xy\"\nconv.s.v\npop.v.v local.0\npush.v local.0\npush.v local.0\nadd.v.v\nret.v\n");
  EXPECT_EQ(Text(local), "xyxy");
  RValue_Free(&local);
  ErrorCapture errors;
  RunText("push.v local.1\nret.v\n");
  EXPECT_TRUE(errors.One("not set before reading it")) << "a local never written";
}

// A text constant is one record made when the block is decoded: every push shares it,
// and values keep it after the block's decode is released.
TEST_F(VMTest, TextConstantsAreSharedRecords) {
  ASSERT_TRUE(Load({{"gml_Object_o_Create_0", "push.s \"glim\"\nconv.s.v\nret.v\n"}}));
  RValue a, b;
  RValue_MakeUnset(&a);
  RValue_MakeUnset(&b);
  VM_ExecuteCode(Unit(0), nullptr, nullptr, &a);
  VM_ExecuteCode(Unit(0), nullptr, nullptr, &b);
  ASSERT_EQ(a.Kind(), VALUE_STRING);
  EXPECT_EQ(a.str, b.str);
  VM_ReleaseDecode(Unit(0)->code);
  EXPECT_EQ(Text(a), "glim");
  EXPECT_EQ(a.str->refCount, 2);
  RValue_Free(&a);
  EXPECT_EQ(Text(b), "glim");
  RValue_Free(&b);
}

// A run's or call's locals object is handed on to later runs and calls once it ends: each
// starts with every local unset, and what the last one left there is released.
TEST_F(VMTest, EachRunAndCallStartsWithItsLocalsUnset) {
  ASSERT_TRUE(Load({{"gml_Script_set", "push.v argument.#0\npop.v.v local.0\npush.v local.0\nret.v\n", "set", 2, 1},
                    {"gml_Script_read", "push.v local.0\nret.v\n", "read", 2, 0},
                    {"gml_Object_o_Create_0", "push.s \"glint\"\nconv.s.v\npop.v.v local.0\npush.v local.0\nret.v\n"},
                    {"gml_Object_o_Create_1", "push.v local.0\nret.v\n"},
                    {"gml_Object_o_Create_2", "push.i.i 5\nconv.i.v\ncall.i 100000 1\npopz.v\ncall.i 100001 0\nret.v\n"}}));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    RValue text;
    RValue_MakeUnset(&text);
    VM_ExecuteCode(Unit(2), nullptr, nullptr, &text);
    ASSERT_EQ(text.Kind(), VALUE_STRING);
    EXPECT_EQ(text.str->refCount, 2) << "the block's constant and the result: the local let go of it";
    RValue_Free(&text);
    for (size_t unit : {3, 4}) {
      ErrorCapture errors;
      RValue r;
      RValue_MakeUnset(&r);
      VM_ExecuteCode(Unit(unit), nullptr, nullptr, &r);
      EXPECT_TRUE(errors.One("not set before reading it")) << "unit " << unit;
      RValue_Free(&r);
    }
  }
}

// A local that owned an array and is given a number lets go of the array: when the array
// comes back to it through another holder, a write through it copies instead of changing
// what that holder sees.
TEST_F(VMTest, ALocalGivenANumberLetsGoOfTheArrayItOwned) {
  RValue r = RunText(R"(
    push.i.i 1
    conv.i.v
    push.i.i 0
    pop.v.v local.0[]
    push.v local.0
    pop.v.v local.1
    push.i.i 5
    conv.i.v
    pop.v.v local.0
    push.v local.1
    pop.v.v local.0
    push.i.i 9
    conv.i.v
    push.i.i 0
    pop.v.v local.0[]
    push.i.i 0
    push.v local.1[]
    ret.v
  )");
  EXPECT_EQ(Real(r), 1.0);
}
