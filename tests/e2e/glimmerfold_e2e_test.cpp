// The real glimmerfold started as a person starts it, with no arguments: it finds the data
// file the build wrote beside it, loads every chunk, enters its main loop and keeps
// running its start room (the game never ends by itself) without a load or runtime error,
// and without a line that looks like a fault to a player watching the terminal.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"

namespace {

TEST(GlimmerfoldE2E, StartsOnItsOwnDataFileAndKeepsRunning) {
  e2e::RunOptions run;
  run.exe = e2e::GlimmerfoldExe();
  run.args = {"-headless"};
  run.workDir = GLIMMERFOLD_DATA_DIR;  // started from its folder: the audio group files beside it load
  run.timeoutMs = 60000;
  run.settleAfter = "Entering main loop.";
  run.settleMs = 3000;
  e2e::RunResult r = e2e::Run(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_TRUE(r.timedOut) << "glimmerfold ended by itself (exit " << r.exitCode << "):\n" << r.output;
  EXPECT_TRUE(r.Contains("RunnerLoadGame: " + std::string(GLIMMERFOLD_DATA_DIR) + "/data.win")) << r.output;
  EXPECT_TRUE(r.Contains("Entering main loop.")) << r.output;
  EXPECT_FALSE(r.Contains("Failed to load")) << r.output;
  EXPECT_FALSE(r.Contains("ERROR")) << r.output;
  // Developer notes stay on the quiet console; the icon ships beside the program.
  EXPECT_FALSE(r.Contains("not supported yet")) << r.output;
  EXPECT_FALSE(r.Contains("Unable to load icon")) << r.output;
  EXPECT_FALSE(r.Contains("Unable to load small icon")) << r.output;
}

}  // namespace
