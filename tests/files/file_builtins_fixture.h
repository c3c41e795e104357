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
#include "platform/os.h"
#include "support/test_support.h"
#include "builtin_call.h"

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

class FileBuiltins : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterFileFamilies();
    root = os::RealPath(dir.path());
    game = root + "/game";
    save = root + "/save";
    outside = root + "/outside";
    os::MakeDirs(game);
    os::MakeDirs(save);
    os::MakeDirs(outside);
    LoadSave_Reset();
    LoadSave_SetSaveDirectory(save);
    LoadSave_SetGameDataPath(game + "/data.win");
    oldCwd = os::CurrentDir();
    os::SetCurrentDir(game);
    FileSlots_Reset();
    fatalBefore = FatalCount();
    Error_ResetState();
  }
  void TearDown() override {
    FileSlots_Reset();
    os::SetCurrentDir(oldCwd);
    LoadSave_Reset();
  }
  int Fatals() const { return FatalCount() - fatalBefore; }
  // The text of the last runtime error report ("" when none).
  static std::string LastError() {
    const char* t = Error_LastText();
    return t ? t : "";
  }
  static void ClearLastError() { Error_ResetState(); }

  testsupport::TempDir dir;
  std::string root, game, save, outside, oldCwd;
  int fatalBefore = 0;
};

}  // namespace filestest
