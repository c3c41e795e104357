// Calls builtins of this folder through the registry, as game code does.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "core/shell_hooks.h"
#include "files/buffer_table.h"
#include "files/ini_file.h"
#include "support/builtin_call.h"

namespace filestest {

// Fatal runtime errors raised so far.
inline int& FatalCount() {
  static int count = 0;
  return count;
}

inline void RegisterOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  g_Error.headless = true;  // reports print; no dialog waits for a click
  ShellHooks services = g_ShellHooks;
  services.exitProcess = [](int) { ++FatalCount(); };  // a fatal error must not end the tests
  ShellHooks_Set(services);
  InitIniFunctions();
  InitBufferDigestFunctions();
}

// The result is the caller's to release.
inline RValue Call(const char* name, std::initializer_list<RValue*> args) {
  RegisterOnce();
  std::vector<RValue*> list(args);
  return testsupport::CallBuiltin(name, int(list.size()), list.data());
}

// A value that releases itself.
struct Val {
  RValue v;
  explicit Val(double d) { RValue_MakeReal(&v, d); }
  explicit Val(const char* s) { RValue_MakeString(&v, s); }
  explicit Val(const RValue& r) : v(r) {}
  Val() { RValue_MakeReal(&v, 0.0); }
  ~Val() { RValue_Free(&v); }
  Val(const Val&) = delete;
  Val& operator=(const Val&) = delete;
  RValue* operator&() { return &v; }
  RValue* get() { return &v; }
  const char* str() const { return RValue_GetCString(&v); }
};

}  // namespace filestest
