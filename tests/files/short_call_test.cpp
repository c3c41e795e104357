// Game code may pass a builtin fewer arguments than it was registered with. The builtin then
// sees the missing ones as undefined and never reads past the arguments it was given.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "builtin_call.h"
#include "core/error.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "files/ini_file.h"

namespace {

using Arg = std::variant<double, const char*>;
constexpr double kBuffer = -1;  // stands for the index of the test's buffer

struct Case {
  const char* name;
  std::vector<Arg> args;  // what the array holds; only the first argc are passed
  int argc;
};

// Fresh state for each call: an open ini file and a three-byte buffer.
int Reset() {
  Ini_Discard();
  Ini_OpenFromString("[s]\nk=v\n");
  Buffer_FreeAll();
  Error_ResetState();
  int index = Buffer_Create(3, buffer_fixed, 1);
  IBuffer* b = Buffer_Lookup(index);
  memcpy(b->data, "abc", 3);
  b->usedSize = 3;
  return index;
}

std::vector<RValue> MakeArgs(const Case& c, int buffer, bool undefinedTail) {
  std::vector<RValue> out(c.args.size());
  for (size_t i = 0; i < c.args.size(); ++i) {
    if (undefinedTail && int(i) >= c.argc) {
      RValue_MakeUndefined(&out[i]);
    } else if (const double* d = std::get_if<double>(&c.args[i])) {
      RValue_MakeReal(&out[i], *d == kBuffer ? double(buffer) : *d);
    } else {
      RValue_MakeString(&out[i], std::get<const char*>(c.args[i]));
    }
  }
  return out;
}

// The result and what the call left in the ini file and the buffer.
std::string Snapshot(RValue& result, int buffer) {
  std::string s = result.Kind() == VALUE_UNDEFINED ? "<undefined>" : RValue_ToTempString(&result);
  RValue_Free(&result);
  if (IniFile* ini = Ini_Current()) s += "|" + ini->Write();
  if (IBuffer* b = Buffer_Lookup(buffer)) s += "|" + std::string(reinterpret_cast<char*>(b->data), size_t(b->size));
  return s;
}

// Calls the builtin straight from the array, as the VM does, telling it only argc.
std::string CallWith(const Case& c, int argc, bool undefinedTail) {
  filestest::RegisterOnce();
  int buffer = Reset();
  std::vector<RValue> args = MakeArgs(c, buffer, undefinedTail);
  int32_t id = -1;
  EXPECT_TRUE(Function_Find(c.name, &id)) << c.name;
  RValue result;
  RValue_MakeUndefined(&result);
  if (const BuiltinFunctionRow* row = Function_Row(id)) {
    const BuiltinFunctionRow* saved = Function_SetCurrent(row);
    row->function(result, nullptr, nullptr, argc, args.data());
    Function_SetCurrent(saved);
  }
  std::string snapshot = Snapshot(result, buffer);
  for (RValue& v : args) RValue_Free(&v);
  return snapshot;
}

TEST(ShortCalls, MissingArgumentsReadAsUndefinedNotFromPastTheArray) {
  const Case cases[] = {
      {"ini_read_string", {"s", "missing", "leaked"}, 2},
      {"ini_read_real", {"s", "missing", 42.0}, 2},
      {"ini_write_string", {"s", "k", "leaked"}, 2},
      {"ini_write_real", {"s", "k", 42.0}, 2},
      {"ini_key_exists", {"s", "k"}, 1},
      {"ini_key_delete", {"s", "k"}, 1},
      {"ini_section_exists", {"s"}, 0},
      {"ini_section_delete", {"s"}, 0},
      {"buffer_md5", {kBuffer, 0.0, 1.0}, 2},
      {"buffer_sha1", {kBuffer, 0.0, 1.0}, 2},
      {"buffer_base64_encode", {kBuffer, 0.0, 1.0}, 2},
      {"buffer_base64_decode_ext", {kBuffer, "WFla", 1.0}, 2},
      {"buffer_base64_decode", {"WFla"}, 0},
  };
  for (const Case& c : cases) {
    // The array passed short holds real values after argc; the reference call passes
    // undefined values in their place, at the full count.
    EXPECT_EQ(CallWith(c, c.argc, false), CallWith(c, int(c.args.size()), true)) << c.name;
  }
  Ini_Discard();
  Buffer_FreeAll();
  Error_ResetState();
}

}  // namespace
