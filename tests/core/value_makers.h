// Values for the core tests: a value of each kind made from a C++ one, and a value's text as
// the runner prints it. Strings and arrays made here are the test's to release.
#pragma once
#include <cstdint>
#include <string>

#include "core/rvalue.h"

namespace coretest {

inline RValue Num(double d) {
  RValue v;
  RValue_MakeReal(&v, d);
  return v;
}
inline RValue I32(int32_t i) {
  RValue v;
  RValue_MakeInt32(&v, i);
  return v;
}
inline RValue I64(int64_t i) {
  RValue v;
  RValue_MakeInt64(&v, i);
  return v;
}
inline RValue Str(const char* s) {
  RValue v;
  RValue_MakeString(&v, s);
  return v;
}
inline RValue Bool(bool b) {
  RValue v;
  RValue_MakeBool(&v, b);
  return v;
}

inline std::string Text(const RValue& v) {
  StringBuilder sb;
  RValue_ToString(&sb, &v);
  std::string s = StringBuilder_Text(&sb);
  StringBuilder_Free(&sb);
  return s;
}

}  // namespace coretest
