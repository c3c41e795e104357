// The real glimmerfold started as a person starts it, with no arguments: it finds the data
// file the build wrote beside it, loads every chunk, enters its main loop and keeps
// running its start room (the game never ends by itself) without a load or runtime error,
// and without a line that looks like a fault to a player watching the terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/e2e_support.h"
#include "support/test_support.h"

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

// A player's start and exit (the window closed: a termination request), on a display and
// with none: the terminal shows the game's own lines only, none of the runner's
// diagnostics, while the "-output" file still gets the runner's reports.
struct QuietCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> env;
};
class GlimmerfoldQuietE2E : public ::testing::TestWithParam<QuietCase> {};

TEST_P(GlimmerfoldQuietE2E, APlayersStartAndExitShowNoRunnerDiagnostics) {
  testsupport::TempDir logs;
  const std::string outputFile = logs.file("output.txt");
  e2e::RunOptions run;
  run.exe = e2e::GlimmerfoldExe();
  run.args = {"-output", outputFile};
  run.workDir = GLIMMERFOLD_DATA_DIR;
  run.env = GetParam().env;
  run.env.push_back({"VX_DIAGNOSTICS", "0"});
  run.timeoutMs = 60000;
  run.signalNumber = SIGTERM;
  run.signalWhen = [&] { return testsupport::ReadFile(outputFile).find("STARTING ROOM") != std::string::npos; };
  const e2e::RunResult r = e2e::Run(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(r.Contains("STARTING ROOM")) << "the game's own lines stay on the terminal\n" << r.output;
  for (const char* diagnostic : {"Create Error Form", "pwd -", "DirectX11", "Vsync", "Resizing", "Entering main loop",
                                 "Loaded File", "steam", "XDG_RUNTIME_DIR", "rror", "ailed", "Unable"})
    EXPECT_FALSE(r.Contains(diagnostic)) << diagnostic << " on the terminal:\n" << r.output;
  const std::string reports = testsupport::ReadFile(outputFile);
  EXPECT_NE(reports.find("Entering main loop."), std::string::npos) << reports;
  EXPECT_NE(reports.find("Not shutting down steam"), std::string::npos) << reports;
}

INSTANTIATE_TEST_SUITE_P(
    Displays, GlimmerfoldQuietE2E,
    ::testing::Values(QuietCase{"Offscreen", {}},
                      QuietCase{"NoDisplay", {{"SDL_VIDEODRIVER", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                                              {"XDG_RUNTIME_DIR", ""}}}),
    [](const ::testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

}  // namespace
