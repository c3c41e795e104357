// The whole game's end-to-end check: glimmerfold started headless with "-autoqa=26" plays
// every level at difficulty stages 0 and 26 (no step on, all five on), five rounds each
// (each round adds its own room distraction and flips one step halfway), through the same
// accusations as a player's clicks, and ends by itself when the tour is done. Any runtime error, a level whose pieces cannot be accused, or a faker
// that brute force never finds ends the run early with an error instead.
// (scripts/autoplay-tour runs the full tour of all 32 stages by hand.)
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"

namespace {

TEST(AutoplayE2E, TheCommandLineTourPlaysEveryLevelWithNoAndAllStepsToTheEndWithoutAnError) {
  e2e::RunOptions run;
  run.exe = e2e::GlimmerfoldExe();
  run.args = {"-headless", "-autoqa=26"};
  run.workDir = GLIMMERFOLD_DATA_DIR;
  run.timeoutMs = 280000;
  e2e::RunResult r = e2e::Run(run);
  ASSERT_TRUE(r.started) << r.output;
  ASSERT_FALSE(r.timedOut) << r.output.substr(r.output.size() > 4000 ? r.output.size() - 4000 : 0);
  EXPECT_EQ(r.exitCode, 0) << r.output.substr(r.output.size() > 4000 ? r.output.size() - 4000 : 0);
  // 18 levels x 2 stages x 5 rounds.
  EXPECT_TRUE(r.Contains("AUTOQA: done, 180 rounds played")) << r.output.substr(r.output.size() > 4000 ? r.output.size() - 4000 : 0);
  EXPECT_FALSE(r.Contains("ERROR"));
  EXPECT_FALSE(r.Contains("AUTOQA: No illusions"));
  EXPECT_FALSE(r.Contains("AUTOQA: More than one"));
  for (const char* room : {"STARTING ROOM: ColoredShadows", "STARTING ROOM: Munker", "STARTING ROOM: Jastrow"}) {
    EXPECT_TRUE(r.Contains(room)) << room;
  }
}

}  // namespace
