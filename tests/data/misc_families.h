// Registration of the families these tests call (math and strings through
// mathtest::EnsureMathRegistered, then types, arrays, random and the misc family with its
// dates), once per test program; again after a fixture freed the builtin table.
#pragma once
#include "builtin_call.h"
#include "core/builtins.h"
#include "data/array_builtins.h"
#include "data/ds.h"
#include "data/math_core.h"
#include "data/misc.h"
#include "data/random_builtins.h"
#include "data/typeof_builtins.h"

namespace misctest {

inline void RegisterOwnFamilies() {
  InitTypeFunctions();
  InitArrayFunctions();
  InitRandomFunctions();
  InitMiscFunctions();
}

inline void EnsureRegistered() {
  static bool done = false;
  mathtest::EnsureMathRegistered();
  if (done) return;
  done = true;
  RegisterOwnFamilies();
}

// After a fixture emptied the builtin table: every family the test program uses again
// (a family whose tests register it later only adds rows the lookups never reach).
inline void RegisterAllAgain() {
  InitMathFunctions();
  InitDSFunctions();
  RegisterOwnFamilies();
}

// Runtime errors are recorded; every family is registered.
class MiscTest : public mathtest::BuiltinTest {
protected:
  void SetUp() override {
    EnsureRegistered();
    BuiltinTest::SetUp();
  }
};

}  // namespace misctest
