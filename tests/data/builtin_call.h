// Calling builtins as game code does: by name through the builtin table, with RValue
// arguments; plus a fixture that keeps runtime errors from ending the test process.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"

namespace mathtest {

inline RValue Real(double d) { RValue v; RValue_MakeReal(&v, d); return v; }
inline RValue Text(const char* s) { RValue v; RValue_MakeString(&v, s); return v; }
inline RValue Int32(int32_t i) { RValue v; RValue_MakeInt32(&v, i); return v; }
inline RValue Int64(int64_t i) { RValue v; RValue_MakeInt64(&v, i); return v; }
inline RValue Bool(bool b) { RValue v; RValue_MakeBool(&v, b); return v; }
inline RValue Undefined() { RValue v; RValue_MakeUndefined(&v); return v; }

// Registers the math family (strings included) once for the whole test program.
void EnsureMathRegistered();

// Calls builtin `name` with `args` (released afterwards); the caller releases the result.
RValue Call(const char* name, std::vector<RValue> args);
double CallReal(const char* name, std::vector<RValue> args);  // fails unless a number comes back
std::string CallText(const char* name, std::vector<RValue> args);  // fails unless a string

// Runtime errors are recorded instead of shown or ending the process.
class BuiltinTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  int FatalCount() const;   // Error_Fatal calls since SetUp (each also reported)
  bool ErrorShown() const;  // any error (fatal or not) reported since SetUp
  std::string LastError() const;
};

}  // namespace mathtest
