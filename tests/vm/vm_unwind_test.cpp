// What a run leaves on its stack when it does not end with a return: an error that stops
// it (a failing builtin, a stack overflow) and a throw caught further out release every
// item the stopped or left calls held, and a catch starts with the exception alone. A
// function value called from bytecode runs as a call on the caller's stack.
#include <string>
#include <vector>

#include "data/array_builtins.h"
#include "gamedata/gamedata_services.h"
#include "scriptobj/gc.h"
#include "scriptobj/scriptobj_services.h"
#include "scriptobj/js_object.h"
#include "vm/vm_string_items.h"
#include "vm_fixture.h"

namespace {

// vm_fail(): the interpreter's runtime error (the run stops).
void F_VmFail(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  RValue_Free(&Result);
  RValue_MakeReal(&Result, 0);
  VM_Error("vm_fail was called");
}

// vm_contexts(): how many interpreter contexts are open (a nested run opens one).
void F_VmContexts(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  int n = 0;
  for (VMExec* vm = g_VM.current; vm; vm = vm->enclosing) ++n;
  RValue_Free(&Result);
  RValue_MakeReal(&Result, n);
}

class VMUnwindTest : public VMTest {
protected:
  ScriptobjServices savedScriptobj_;
  GamedataServices savedGamedata_;
  void SetUp() override {
    VMTest::SetUp();
    savedScriptobj_ = Scriptobj_GetServices();
    savedGamedata_ = Gamedata_GetServices();
    VM_InstallServices();  // the runtime's rows the interpreter fills (handlers, roots)
    ScriptObjects_Install();
    JS_RegisterHooks();
    InitArrayFunctions();
    Function_AddExtra("vm_fail", F_VmFail, 0);
    Function_AddExtra("vm_contexts", F_VmContexts, 0);
    // global 0: an array whose references the runs take and must give back.
    RValue one;
    RValue_MakeReal(&one, 1.0);
    RValue_MakeArray(&globals_[0]);
    RefArray_SetElement(&globals_[0], &one, 0);
  }
  void TearDown() override {
    VM_SetStackLimit(64 * 1024 * 1024);
    Scriptobj_SetServices(savedScriptobj_);
    Gamedata_SetServices(savedGamedata_);
    VMTest::TearDown();
  }
  int32_t ArrayReferences() const { return globals_[0].arr->refCount; }

  // The byte size of assembled text (where a label after it lands).
  static int32_t BytesOf(const std::string& text) {
    datafile::DataFileWriter w;
    datafile::Assembler a = datafile::AssemblerFor(w);
    a.functions = [](const std::string& name) {
      int32_t id = -1;
      return Function_Find(name.c_str(), &id) ? id : -1;
    };
    std::vector<uint8_t> code;
    std::string error;
    EXPECT_TRUE(a.Assemble(text, &code, &error)) << error;
    return static_cast<int32_t>(code.size());
  }

  RValue Run(const std::vector<TestUnit>& units) {
    RValue r;
    RValue_MakeUnset(&r);
    EXPECT_TRUE(Load(units));
    if (!units_.empty()) VM_ExecuteCode(Unit(0), nullptr, nullptr, &r);
    return r;
  }
};

const char* const kTemporaries = R"(
    push.v global.0
    push.s "held"
    push.v global.0
)";

// A stopped run gives back what its stack held: its own temporaries, those of every call
// it was inside, and the arguments of the call that failed.
TEST_F(VMUnwindTest, AStoppedRunReleasesTheItemsOfEveryCallItWasIn) {
  struct Case {
    const char* what;
    std::vector<TestUnit> units;
  } cases[] = {
      {"a failing builtin", {TestUnit("gml_Script_main", std::string(kTemporaries) + R"(
    push.v global.0
    call.i vm_fail 1
    ret.v
)")}},
      {"a failing builtin two calls down",
       {TestUnit("gml_Script_main", std::string(kTemporaries) + "    push.v global.0\n    call.i 100001 1\n    ret.v\n",
                 "main"),
        TestUnit("gml_Script_mid", std::string(kTemporaries) + "    push.v global.0\n    call.i 100002 1\n    ret.v\n",
                 "mid"),
        TestUnit("gml_Script_leaf", std::string(kTemporaries) + "    call.i vm_fail 0\n    ret.v\n", "leaf")}},
      {"runaway recursion", {TestUnit("gml_Script_deep", std::string(kTemporaries) + R"(
    push.v global.0
    call.i 100000 1
    ret.v
)", "deep")}},
  };
  VM_SetStackLimit(64 * 1024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t strings = VMStr_LiveCount();
    ErrorCapture errors;
    RValue r = Run(c.units);
    RValue_Free(&r);
    EXPECT_FALSE(errors.reports.empty());
    EXPECT_EQ(ArrayReferences(), 1);
    EXPECT_EQ(VMStr_LiveCount(), strings);
  }
}

// try { temporaries; call a script that throws with temporaries of its own } catch: both
// calls' items go, and the catch code finds the exception alone on its stack (what it
// pops is the exception; the value it returns is what it pushed after).
TEST_F(VMUnwindTest, ACaughtThrowReleasesTheItemsOfTheCallsItLeaves) {
  for (bool inCallee : {false, true}) {
    SCOPED_TRACE(inCallee ? "thrown by a called script" : "thrown in the same call");
    const std::string thrower = std::string(kTemporaries) + "    push.i.i 5\n    conv.i.v\n    call.i @@throw@@ 1\n";
    auto body = [&](int32_t catchAt) {
      return "    push.i.i -1\n    conv.i.v\n    push.i.i " + std::to_string(catchAt) +
             "\n    conv.i.v\n    call.i @@try_hook@@ 2\n    popz.v\n" + kTemporaries +
             (inCallee ? std::string("    call.i 100001 0\n") : thrower) + "    popz.v\n    exit.i\n";
    };
    const int32_t catchAt = BytesOf(body(0));
    const std::string main = body(catchAt) + R"(
    pop.v.v local.0
    call.i @@finish_catch@@ 0
    popz.v
    call.i @@try_unhook@@ 0
    popz.v
    push.v local.0
    push.i.i 10
    add.i.v
    ret.v
)";
    const int32_t strings = VMStr_LiveCount();
    ErrorCapture errors;
    RValue r = Run({TestUnit("gml_Script_main", main, "main"), TestUnit("gml_Script_thrower", thrower + "    ret.v\n", "thrower")});
    EXPECT_TRUE(errors.reports.empty()) << (errors.reports.empty() ? "" : errors.reports[0]);
    ASSERT_EQ(r.Kind(), VALUE_NUMBER);
    EXPECT_EQ(r.real, 15.0);
    RValue_Free(&r);
    EXPECT_EQ(ArrayReferences(), 1);
    EXPECT_EQ(VMStr_LiveCount(), strings);
  }
}

// A call returns in place only when its frame holds no try record: one that returns from
// inside a try (or from inside the inner of two, the outer one ended) takes the general
// way, which frees its records (the leak check would see one left), and one whose try
// ended returns as any call. The results come back in order either way.
TEST_F(VMUnwindTest, ACallReturningFromInsideATryLetsGoOfItsRecords) {
  const std::string hook = "    push.i.i -1\n    conv.i.v\n    push.i.i -1\n    conv.i.v\n    call.i @@try_hook@@ 2\n    popz.v\n";
  const std::string unhook = "    call.i @@try_unhook@@ 0\n    popz.v\n";
  auto returning = [](int n) { return "    push.i.i " + std::to_string(n) + "\n    conv.i.v\n    ret.v\n"; };
  const std::string main = R"(
    call.i 100001 0
    call.i 100002 0
    add.v.v
    call.i 100003 0
    add.v.v
    call.i 100002 0
    add.v.v
    ret.v
)";
  const int32_t strings = VMStr_LiveCount();
  ErrorCapture errors;
  RValue r = Run({TestUnit("gml_Script_main", main, "main"), TestUnit("gml_Script_inside", hook + returning(7), "inside"),
                  TestUnit("gml_Script_ended", hook + unhook + returning(8), "ended"),
                  TestUnit("gml_Script_inner", hook + hook + unhook + returning(9), "inner")});
  EXPECT_TRUE(errors.reports.empty()) << (errors.reports.empty() ? "" : errors.reports[0]);
  ASSERT_EQ(r.Kind(), VALUE_NUMBER);
  EXPECT_EQ(r.real, 7.0 + 8.0 + 9.0 + 8.0);
  RValue_Free(&r);
  EXPECT_EQ(VMStr_LiveCount(), strings);
}

// call.v of a function value whose body is bytecode: a call on the same stack (no nested
// run), with the given self, and its missing declared arguments undefined.
TEST_F(VMUnwindTest, AFunctionValueRunsAsACallOnTheCallersStack) {
  GC_SetForcedOn(true);
  GC_SetMultithreaded(false);
  const std::string main = R"(
    push.i.i 4
    conv.i.v
    push.i.i 3
    conv.i.v
    call.i @@Null@@ 0
    push.i 100001
    conv.i.v
    call.i @@script_ref@@ 1
    call.v 0 2
    ret.v
)";
  // (a + b) * 10 + the number of interpreter contexts open inside the call
  const std::string method = R"(
    push.v argument.#0
    push.v argument.#1
    add.v.v
    push.i.i 10
    mul.i.v
    call.i vm_contexts 0
    add.v.v
    ret.v
)";
  RValue r = Run({TestUnit("gml_Script_main", main, "main"), TestUnit("gml_Script_method", method, "method", 4, 2)});
  ASSERT_EQ(r.Kind(), VALUE_NUMBER);
  EXPECT_EQ(r.real, 71.0);
  RValue_Free(&r);
  GC_FreeAll();
  GC_Shutdown();
  GC_SetForcedOn(false);
  GC_SetMultithreaded(true);
}

// With the collector off nothing is collected, but what a run made still belongs to the
// object table: a function value and the locals it captured are freed at shutdown.
TEST_F(VMUnwindTest, WithTheCollectorOffCapturedLocalsAreFreedAtShutdown) {
  const int32_t before = GC_ObjectCount();
  const std::string main = R"(
    push.i.i 9
    conv.i.v
    pop.v.v local.0
    push.i 100000
    conv.i.v
    call.i @@script_ref@@ 1
    popz.v
    push.i.i 1
    conv.i.v
    ret.v
)";
  RValue r = Run({TestUnit("gml_Script_main", main, "main")});
  RValue_Free(&r);
  EXPECT_GE(GC_ObjectCount(), before + 2);  // the function value and the locals
  GC_FreeAll();
  EXPECT_EQ(GC_ObjectCount(), 0);
}

}  // namespace
