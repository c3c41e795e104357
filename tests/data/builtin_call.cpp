/*
 * Runs builtins by name for the tests and turns their results into plain C++ values. Call
 * registers the math functions once, invokes the builtin and releases the arguments; CallReal and
 * CallText also check and release the result. BuiltinTest installs an exit hook that only counts,
 * so a fatal error can be tested without ending the process, and its TearDown puts the default
 * hook back.
 */
#include "builtin_call.h"

#include "core/shell_hooks.h"
#include "data/math_core.h"
#include "support/builtin_call.h"

namespace mathtest {

namespace {
int g_fatalCount = 0;
void CountExit(int) { ++g_fatalCount; }
}  // namespace

void EnsureMathRegistered() {
  static bool done = false;
  if (done) return;
  done = true;
  InitMathFunctions();
}

RValue Call(const char* name, std::vector<RValue> args) {
  EnsureMathRegistered();
  RValue result = testsupport::CallBuiltin(name, args);
  // Callers give up their arguments here, so a value they want to keep goes in as a copy.
  for (RValue& a : args) RValue_Free(&a);
  return result;
}

double CallReal(const char* name, std::vector<RValue> args) {
  RValue r = Call(name, std::move(args));
  EXPECT_EQ(r.Kind(), VALUE_NUMBER) << name;
  // The odd fallback makes the caller's own comparison fail too.
  const double d = r.Kind() == VALUE_NUMBER ? r.real : -12345.0;
  RValue_Free(&r);
  return d;
}

std::string CallText(const char* name, std::vector<RValue> args) {
  RValue r = Call(name, std::move(args));
  EXPECT_EQ(r.Kind(), VALUE_STRING) << name;
  const char* t = RValue_GetCString(&r);
  // Copied before the release below, which may end the life of the text.
  std::string text = t ? t : "<null>";
  RValue_Free(&r);
  return text;
}

void BuiltinTest::SetUp() {
  EnsureMathRegistered();
  Error_ResetState();
  g_Error.headless = true;
  ShellHooks services = g_ShellHooks;
  services.exitProcess = CountExit;
  ShellHooks_Set(services);
  g_fatalCount = 0;
}

void BuiltinTest::TearDown() {
  ShellHooks services = g_ShellHooks;
  services.exitProcess = ShellHooks_Default().exitProcess;
  ShellHooks_Set(services);
  Error_ResetState();
  TempString_Reset();
}

int BuiltinTest::FatalCount() const { return g_fatalCount; }
bool BuiltinTest::ErrorShown() const { return g_Error.errorOccurred; }
std::string BuiltinTest::LastError() const { return Error_LastText(); }

}  // namespace mathtest
