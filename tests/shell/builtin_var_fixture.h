// Builtin-variable tests: the registry filled as at start-up, and reads and writes by
// variable name as game code makes them.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/rvalue.h"
#include "core/variables.h"
#include "scene/var_builtin.h"
#include "shell/builtin_variables.h"

namespace vartest {

// Reads and writes built-in variables by name, with the registry filled before each test and freed
// after it. Row turns the name into a registry row, and Get and Set pass that row to the core's
// accessors together with an optional subscript. Real and Text build on Get, check the kind of the
// value and free it after taking the number or text out.
class BuiltinVarTest : public ::testing::Test {
protected:
  void SetUp() override { Variable_BuiltIn_Init(); }
  void TearDown() override { Variable_BuiltIn_Free(); }

public:
  static int32_t Row(const char* name) {
    const int32_t row = Variable_BuiltIn_Find(name);
    // An unknown name is reported here but does not end the test.
    EXPECT_GE(row, 0) << name;
    return row;
  }
  // The value read; kind unset when the getter wrote nothing.
  static RValue Get(CInstance* self, const char* name, int32_t index = ARRAY_INDEX_NONE) {
    RValue v;
    // Starting from unset lets a caller tell a getter that wrote nothing from one that wrote a
    // value.
    RValue_MakeUnset(&v);
    Variable_GetValue(self, Row(name), index, &v);
    return v;
  }
  static double Real(CInstance* self, const char* name, int32_t index = ARRAY_INDEX_NONE) {
    RValue v = Get(self, name, index);
    EXPECT_EQ(VALUE_NUMBER, v.Kind()) << name;
    const double d = v.real;
    RValue_Free(&v);
    return d;
  }
  static std::string Text(CInstance* self, const char* name) {
    RValue v = Get(self, name);
    EXPECT_EQ(VALUE_STRING, v.Kind()) << name;
    const char* t = RValue_GetCString(&v);
    std::string s = t ? t : "";
    RValue_Free(&v);
    return s;
  }
  static bool Set(CInstance* self, const char* name, double d, int32_t index = ARRAY_INDEX_NONE) {
    RValue v;
    RValue_MakeReal(&v, d);
    return Variable_SetValue(self, Row(name), index, &v);
  }
  static bool SetText(CInstance* self, const char* name, const char* text) {
    RValue v;
    RValue_MakeString(&v, text);
    const bool done = Variable_SetValue(self, Row(name), ARRAY_INDEX_NONE, &v);
    RValue_Free(&v);
    return done;
  }
};

}  // namespace vartest
