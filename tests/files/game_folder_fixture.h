// A game folder (the current folder, holding data.win), a save area and a folder outside
// both, all inside one temporary folder; the file layer is pointed at them for each test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "files/loadsave.h"
#include "platform/os.h"
#include "support/test_support.h"

namespace filestest {

class GameFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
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
  }
  void TearDown() override {
    os::SetCurrentDir(oldCwd);
    LoadSave_Reset();
  }

  testsupport::TempDir dir;
  std::string root, game, save, outside, oldCwd;
};

}  // namespace filestest
