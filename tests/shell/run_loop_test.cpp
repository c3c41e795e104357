/*
 * Checks what a run leaves for the next one: a requested game change, or a child game returning to
 * its parent, becomes a new argument list and a restart flag in g_RunState, and the next run
 * parses that list. Other tests cover a missing game, the game folder of a data file held in
 * memory, and how game names become save folder names. The state is global, so the fixture starts
 * from an empty RunState and restores the old one, while the folder tests reset the file layer
 * themselves.
 */
#include "shell/run_loop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "core/memory.h"
#include "datafile/chunk_room.h"
#include "datafile/writer.h"
#include "gamedata/code_run.h"
#include "gamedata/code_table.h"
#include "gamedata/game_data.h"
#include "files/loadsave.h"
#include "platform/os.h"
#include "shell/command_line.h"
#include "shell/folders.h"
#include "shell/load_game.h"
#include "shell/startup.h"
#include "platform/dialogs.h"
#include "support/test_support.h"

namespace {

class RunTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = g_RunState;
    g_RunState = RunState{};
    Dialog_SetHeadless(true);
  }
  void TearDown() override {
    g_RunState = saved_;
    // Options parsed from one test's command line must not carry over into the next.
    g_Options = CommandLineOptions{};
    // "-headless" reaches past the run: its crash report and its quiet dialogs.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, SIG_DFL);
    MemoryManager::SetHeadless(false);
    Dialog_SetHeadless(false);
  }
  RunState saved_;
};

TEST_F(RunTest, GameChangeRebuildsTheCommandLineAsArguments) {
  const std::string exe = GetExecutablePath();
  Run_RequestGameChange("/games/child game.win", "/games/parent \"x\".win", "/saves/shared/");
  testing::internal::CaptureStdout();
  GameChange();
  std::string shown = testing::internal::GetCapturedStdout();
  // The child keeps the save area the request named.
  EXPECT_EQ(GetSavePrePend(), "/saves/shared/");
  // The list keeps each path as one element, so the space in the child's name and the quotes in
  // the parent's survive. The printed text puts quotes round a path without escaping those inside
  // it, so it cannot stand in for the list.
  EXPECT_EQ(g_RunState.commandLine,
            (std::vector<std::string>{exe, "-game", "/games/child game.win", "-exit", "/games/parent \"x\".win"}));
  EXPECT_EQ(shown, "-game \"/games/child game.win\" -exit \"/games/parent \"x\".win\"\n");
  EXPECT_TRUE(g_RunState.restart);
  EXPECT_TRUE(g_RunState.launchedAsChild);
  EXPECT_FALSE(g_RunState.gameChange.pending);

  // The child's run reads both back; when it ends, the parent's game is next.
  ParseCommandLine(g_RunState.commandLine);
  EXPECT_EQ(g_RunState.gameFile, "/games/child game.win");
  EXPECT_EQ(g_RunState.exitFile, "/games/parent \"x\".win");
  // Cleared by hand, so that finding it set again proves the next GameChange did it.
  g_RunState.restart = false;
  // With no change pending, GameChange falls back on exitFile: it builds a command line for the
  // parent without "-exit", drops the child mark and empties exitFile. The call after it therefore
  // finds nowhere to go and leaves restart alone.
  GameChange();
  EXPECT_EQ(g_RunState.commandLine, (std::vector<std::string>{exe, "-game", "/games/parent \"x\".win"}));
  EXPECT_TRUE(g_RunState.restart);
  EXPECT_FALSE(g_RunState.launchedAsChild);
  EXPECT_TRUE(g_RunState.exitFile.empty());

  // The parent's end has nothing to return to.
  g_RunState.restart = false;
  GameChange();
  EXPECT_FALSE(g_RunState.restart);
}

TEST_F(RunTest, ChangeWithoutReturnFileNamesOnlyTheGame) {
  Run_RequestGameChange("next.win", "");
  testing::internal::CaptureStdout();
  GameChange();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "-game \"next.win\"\n");
  // Executable, "-game" and the name: an empty return file adds no "-exit" pair.
  EXPECT_EQ(g_RunState.commandLine.size(), 3u);
}

TEST_F(RunTest, MissingGameEndsTheProcessWithOne) {
  testsupport::TempDir dir;
  std::string missing = dir.file("nowhere.win");
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  int code = Runner_Run({"exe", "-game", missing, "-exit", dir.file("back.win")});
  // Reading the captured output also ends the capture; the text itself is not needed.
  testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(g_RunState.restart) << "only a child run returns to another game";
  EXPECT_NE(err.find("Unable to find game!!: " + missing), std::string::npos);
}

TEST_F(RunTest, MissingGameInAChildRunReturnsToTheParent) {
  testsupport::TempDir dir;
  std::string parent = dir.file("parent.win");
  testsupport::WriteFile(parent, "FORM");
  // This mark is what separates the test from the one above: with it, the "-exit" file is followed
  // when the game is missing.
  g_RunState.launchedAsChild = true;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  g_RunState.commandLine = {"exe", "-game", dir.file("gone.win"), "-exit", parent};
  // Makes a single run, so the return to the parent is left as a command line and a restart flag
  // for the test to read. Element 2 is the name after "-game".
  Runner_RunOnce();
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(g_RunState.restart);
  EXPECT_EQ(g_RunState.commandLine[2], parent);
}

// A game whose data file is linked into the executable ships its files beside the
// executable: that folder is its game folder, for `working_directory` and for every
// relative name game code reads from the bundle.
TEST_F(RunTest, ADataFileLinkedIntoTheExecutableHasTheExecutablesFolderAsItsGameFolder) {
  datafile::DataFileWriter w;
  w.gen8().name = "Linked";
  datafile::RoomRecord room;
  room.name = "rm_linked";
  datafile::AddRoom(w, room);
  const std::vector<uint8_t> bytes = w.build();
  GameCodeTable table;
  // The table points into `bytes` and holds no copy, so the vector must stay alive and unchanged
  // while the game is loaded.
  table.embeddedImage = bytes.data();
  table.embeddedSize = static_cast<uint32_t>(bytes.size());
  const bool nativeBefore = g_CodeRun.nativeCode;
  const GameCodeTable* tableBefore = g_CodeRun.gameCodeTable;
  g_CodeRun.nativeCode = true;
  g_CodeRun.gameCodeTable = &table;
  LoadSave_Reset();
  testing::internal::CaptureStdout();
  const bool loaded = RunnerLoadGame();
  testing::internal::GetCapturedStdout();
  const std::string exe = GetExecutablePath();
  // The + 1 keeps the trailing slash, so a relative name can be appended directly.
  const std::string folder = exe.substr(0, exe.find_last_of('/') + 1);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(LoadSave_GetWorkingDirectory(), folder);
  std::string shipped;
  LoadSave_GetBundlePath(shipped, "shipped.txt");
  EXPECT_EQ(shipped, folder + "shipped.txt");
  // Unloads the game while `bytes` and `table` still exist. The global pointer is then put back,
  // since `table` ends with this test.
  GameData_Free();
  g_CodeRun.nativeCode = nativeBefore;
  g_CodeRun.gameCodeTable = tableBefore;
  LoadSave_Reset();
}

struct NameCase {
  std::string game;
  std::string folder;
};
class SaveFolderName : public ::testing::TestWithParam<NameCase> {};

// `game_save_id` and the file layer name one folder.
TEST_P(SaveFolderName, GameNameCannotReachOutsideTheDataHome) {
  testsupport::TempDir home;
  const std::string old = os::GetEnv("XDG_DATA_HOME");
  setenv("XDG_DATA_HOME", home.path().c_str(), 1);
  // Reset after the variable changes, so that no folder set by an earlier test is carried into
  // this one.
  LoadSave_Reset();
  LoadSave_SetGameName(GetParam().game);
  EXPECT_EQ(GetSavePrePend(), home.path() + "/" + GetParam().folder + "/");
  EXPECT_EQ(GetSavePrePend(), LoadSave_GetSaveDirectory());
  LoadSave_Reset();
  // An empty old value is taken as "was not set", so the variable is removed instead of being left
  // empty.
  if (old.empty()) unsetenv("XDG_DATA_HOME"); else setenv("XDG_DATA_HOME", old.c_str(), 1);
}

// Slashes, backslashes and colons become underscores and leading dots are dropped, while inner
// dots, spaces and non-ASCII bytes stay. "../../etc" becomes ".._.._etc" and then "_.._etc".
// Nothing remains of "..", so a single underscore takes its place.
INSTANTIATE_TEST_SUITE_P(Names, SaveFolderName,
                         ::testing::Values(NameCase{"Glimmerfold", "Glimmerfold"},
                                           NameCase{"My Game-2_v1.0", "My Game-2_v1.0"},
                                           NameCase{"Glimmerfold: Deluxe!", "Glimmerfold_ Deluxe!"},
                                           NameCase{"../../etc", "_.._etc"}, NameCase{"a/b\\c", "a_b_c"},
                                           NameCase{".hidden", "hidden"}, NameCase{"..", "_"},
                                           NameCase{"caf\xc3\xa9", "caf\xc3\xa9"}));

}  // namespace
