// The ds_* tests' fixture: the family registered once, every container destroyed before
// each test (so new indices start at 0), builtins called by name as game code calls them.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "core/builtins.h"
#include "data/ds.h"

namespace dstest {

using mathtest::Bool;
using mathtest::Int32;
using mathtest::Int64;
using mathtest::Real;
using mathtest::Text;
using mathtest::Undefined;

inline void EnsureDsRegistered() {
  static bool done = false;
  if (done) return;
  done = true;
  mathtest::EnsureMathRegistered();
  InitDSFunctions();
}

class DsTest : public mathtest::BuiltinTest {
protected:
  void SetUp() override {
    EnsureDsRegistered();
    mathtest::BuiltinTest::SetUp();
    DsGrid_RegisterAccessors(true);
    Ds_FreeAll();
  }
  void TearDown() override {
    Ds_FreeAll();
    mathtest::BuiltinTest::TearDown();
  }

  static RValue Call(const char* name, std::vector<RValue> args) { return mathtest::Call(name, std::move(args)); }
  // The builtin's number result; NaN when it gave something else.
  static double Num(const char* name, std::vector<RValue> args) {
    RValue r = Call(name, std::move(args));
    const double d = r.Kind() == VALUE_NUMBER ? r.real : std::nan("");
    RValue_Free(&r);
    return d;
  }
  static void Run(const char* name, std::vector<RValue> args) {
    RValue r = Call(name, std::move(args));
    RValue_Free(&r);
  }
  static bool IsUndefined(const char* name, std::vector<RValue> args) {
    RValue r = Call(name, std::move(args));
    const bool u = r.Kind() == VALUE_UNDEFINED;
    RValue_Free(&r);
    return u;
  }
  static std::string Str(const char* name, std::vector<RValue> args) {
    RValue r = Call(name, std::move(args));
    const char* t = r.Kind() == VALUE_STRING ? RValue_GetCString(&r) : nullptr;
    std::string s = t ? t : "<not a string>";
    RValue_Free(&r);
    return s;
  }
  bool ReportedMissing() const { return ErrorShown() && LastError().find("Data structure with index does not exist.") != std::string::npos; }
};

}  // namespace dstest
