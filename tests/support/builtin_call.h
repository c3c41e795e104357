// Calling a builtin from a test as game code does: found by name in the builtin table, with
// RValue arguments. Each test folder wraps this in the argument forms its tests read best with.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/builtins.h"
#include "core/rvalue.h"

namespace testsupport {

// Calls builtin `name` with `argc` arguments. A name that is not registered fails the test
// and calls nothing (the result stays undefined). The arguments and the result remain the
// caller's to release.
inline RValue CallBuiltin(const char* name, int argc, RValue** args, CInstance* self = nullptr,
                          CInstance* other = nullptr) {
  RValue result;
  RValue_MakeUndefined(&result);
  int32_t id = -1;
  const bool found = Function_Find(name, &id);
  EXPECT_TRUE(found) << name << " is not registered";
  if (found) Function_CallBuiltin(self, other, result, argc, id, args);
  return result;
}

// As above with the arguments in a vector, which stays the caller's.
inline RValue CallBuiltin(const char* name, std::vector<RValue>& args, CInstance* self = nullptr,
                          CInstance* other = nullptr) {
  std::vector<RValue*> pointers;
  pointers.reserve(args.size());
  for (RValue& a : args) pointers.push_back(&a);
  return CallBuiltin(name, static_cast<int>(args.size()), pointers.data(), self, other);
}

// A vector of real arguments, for builtins that read only numbers.
inline std::vector<RValue> RealArgs(const std::vector<double>& values) {
  std::vector<RValue> args(values.size());
  for (size_t i = 0; i < values.size(); ++i) RValue_MakeReal(&args[i], values[i]);
  return args;
}

}  // namespace testsupport
