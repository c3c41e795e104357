// Scripts called by index with script_execute.
#include "support/resource_fixture.h"
#include "gamedata/code_run.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"
#include "support/core_contracts.h"

namespace {

using restest::Num;
using restest::Str;

struct SeenCall {
  int argc = -1;
  int argumentCount = -1;
  double sum = 0;
};
SeenCall g_seen;

// Adds its arguments up and answers the sum; records what it was called with.
RValue& SumScript(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
  g_seen.argc = argc;
  g_seen.argumentCount = g_CodeRun.ArgumentCount();
  g_seen.sum = 0;
  for (int i = 0; i < argc; ++i) g_seen.sum += RValue_ToReal(args[i]);
  RValue_SetReal(&result, g_seen.sum);
  return result;
}

RValue& SilentScript(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }

class ResourceScripts : public restest::ResourceTest {
protected:
  void SetUp() override {
    ResourceTest::SetUp();
    silent = Script("scr_silent", SilentScript);
    sum = Script("scr_sum", SumScript);
    LoadGame();
    g_seen = SeenCall{};
  }
  int silent = -1, sum = -1;
};

TEST_F(ResourceScripts, ExecuteRunsAScriptByIndexWithItsArguments) {
  EXPECT_EQ(CallReal("script_execute", {Num(sum), Num(1), Num(2), Num(3.5)}), 6.5);
  EXPECT_EQ(g_seen.argc, 3);
  EXPECT_EQ(g_seen.argumentCount, 3);

  // More than fifteen arguments: only the first fifteen reach the script, and the
  // caller's argument count is back afterwards.
  g_CodeRun.SetArguments(g_CodeRun.Arguments(), 2);
  std::vector<RValue> args{Num(sum)};
  for (int i = 1; i <= 20; ++i) args.push_back(Num(i));
  EXPECT_EQ(CallReal("script_execute", std::move(args)), 120);
  EXPECT_EQ(g_seen.argc, 15);
  EXPECT_EQ(g_seen.argumentCount, 15);
  EXPECT_EQ(g_CodeRun.ArgumentCount(), 2);
  g_CodeRun.SetArguments(g_CodeRun.Arguments(), 0);

  // Texts pass through, and a script that answers nothing gives 0.
  EXPECT_EQ(CallReal("script_execute", {Num(silent), Str("ignored")}), 0);
}

CInstance* g_methodSelf = nullptr;

// 100 a call plus its first argument; records its self.
BUILTIN(F_Method) {
  g_methodSelf = self;
  RValue_SetReal(&result, argc * 100 + (argc > 0 ? RValue_ToReal(&arg[0]) : 0));
}

TEST_F(ResourceScripts, AMethodValueRunsWithTheCallersSelfInAGameWithScriptObjects) {
  const CoreContracts saved = CoreContracts::Live();
  ScriptObjects_Install();
  GC_SetForcedOn(true);
  GC_SetMultithreaded(false);
  BuiltinFunction execute = nullptr;
  for (int32_t id = 0; id < Function_Count() && !execute; ++id) {
    const char* name = nullptr;
    BuiltinFunction fn = nullptr;
    int32_t count = 0;
    Function_GetRow(id, &name, &fn, &count);
    if (name && std::string(name) == "script_execute") execute = fn;
  }
  ASSERT_NE(execute, nullptr);
  CInstance caller(0, 0, 100007, 0, false);
  RValue args[2];
  RValue_MakeObjectRef(&args[0], JS_NewBuiltinFunction(F_Method, 1));
  RValue_MakeReal(&args[1], 7);
  RValue result;
  RValue_MakeReal(&result, 0);
  execute(result, &caller, &caller, 2, args);
  EXPECT_EQ(result.real, 107);
  EXPECT_EQ(g_methodSelf, &caller);
  EXPECT_EQ(g_seen.argc, -1);  // no script ran
  // A game without script objects reads the value as a script index instead.
  GC_SetForcedOn(false);
  g_methodSelf = nullptr;
  const int aborts = restest::ErrorLog::aborts;
  execute(result, &caller, &caller, 2, args);
  EXPECT_EQ(g_methodSelf, nullptr);
  restest::ErrorLog::aborts = aborts;  // its refusal of the argument is no concern here
  errors.Clear();
  GC_SetForcedOn(true);
  GC_FreeAll();
  GC_Shutdown();
  GC_SetForcedOn(false);
  GC_SetMultithreaded(true);
  saved.Install();
}

TEST_F(ResourceScripts, ANonExistingScriptIsAnErrorAndLeavesTheResultAlone) {
  RValue r = Call("script_execute", {Num(42), Num(1)});
  EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(errors.Last(), "Trying to execute non-existing script.");
  EXPECT_EQ(CallReal("script_exists", {Num(sum)}), 1);
  EXPECT_EQ(CallReal("script_exists", {Num(42)}), 0);
  EXPECT_EQ(CallText("script_get_name", {Num(sum)}), "scr_sum");
  EXPECT_EQ(CallText("script_get_name", {Num(42)}), "<undefined>");
  EXPECT_EQ(CallText("script_get_text", {Num(42)}), "");
}

}  // namespace
