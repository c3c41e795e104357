// Argument guard shared by the math and string builtin families.
#pragma once
#include "core/rvalue.h"

// Builtins read their arguments by position without looking at the count, since game
// code passes what each builtin expects. A call that passes fewer gets undefined values
// for the missing ones, which the getters then report, instead of a read past the
// caller's array. `storage` must hold n values.
inline RValue* Args_AtLeast(int argc, RValue* arg, int n, RValue* storage) {
  if (argc >= n) return arg;
  int i = 0;
  for (; i < argc; ++i) storage[i] = arg[i];  // shallow: only read, never released
  for (; i < n; ++i) RValue_MakeUndefined(&storage[i]);
  return storage;
}

// Opens a builtin body that reads up to n arguments; `arg` then holds at least n values.
#define NEED_ARGS(n) \
  RValue padded_[n]; \
  arg = Args_AtLeast(argc, arg, n, padded_)
