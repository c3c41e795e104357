// A game folder (the current folder and bundle), a save area and a folder outside both,
// with the file, buffer, JSON and ds builtin families registered and errors captured.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/error.h"
#include "data/ds.h"
#include "files/buffer_builtins.h"
#include "files/buffer_groups.h"
#include "files/file_builtins.h"
#include "files/loadsave.h"
#include "builtin_call.h"
#include "game_folder_fixture.h"

namespace filestest {

inline void RegisterFileFamilies() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterOnce();
  InitFileFunctions();
  InitBufferFunctions();
  InitDSFunctions();
}

// A number result (-999 when something else comes back) and a text result.
inline double Num(const char* name, std::initializer_list<RValue*> args) {
  RValue r = Call(name, args);
  double d = r.Kind() == VALUE_NUMBER ? r.real : -999;
  RValue_Free(&r);
  return d;
}

inline std::string Str(const char* name, std::initializer_list<RValue*> args) {
  RValue r = Call(name, args);
  std::string s = RValue_GetCString(&r) ? RValue_GetCString(&r) : "<not a string>";
  RValue_Free(&r);
  return s;
}

class FileBuiltins : public GameFolderTest {
protected:
  void SetUp() override {
    RegisterFileFamilies();
    GameFolderTest::SetUp();
    FileSlots_Reset();
    fatalBefore = FatalCount();
    Error_ResetState();
  }
  void TearDown() override {
    FileSlots_Reset();
    GameFolderTest::TearDown();
  }
  int Fatals() const { return FatalCount() - fatalBefore; }
  // The text of the last runtime error report ("" when none).
  static std::string LastError() {
    const char* t = Error_LastText();
    return t ? t : "";
  }
  static void ClearLastError() { Error_ResetState(); }

  int fatalBefore = 0;
};

}  // namespace filestest
