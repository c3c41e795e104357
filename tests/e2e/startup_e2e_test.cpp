#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "datafile/writer.h"
#include "e2e/e2e_support.h"
#include "support/test_support.h"

namespace {

struct ExeCase {
  const char* name;
  const char* (*exe)();
};
class StartupE2E : public ::testing::TestWithParam<ExeCase> {};

TEST_P(StartupE2E, MissingGameIsReportedAndExitsWithOne) {
  testsupport::TempDir work;
  e2e::RunOptions run;
  run.exe = GetParam().exe();
  run.args = {"-game", "nowhere.win"};
  run.workDir = work.path();
  e2e::RunResult r = e2e::Run(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  // The relative name is made absolute against the working folder.
  EXPECT_TRUE(r.Contains("Unable to find game!!: " + work.file("nowhere.win"))) << r.output;
}

// Started with no game file and none beside it, the program says what it looked for and
// how to name another game, and fails.
TEST_P(StartupE2E, NoGameFileTellsWhereItLookedAndHowToNameOne) {
  namespace fs = std::filesystem;
  testsupport::TempDir work;
  // A copy of the program in a folder of its own: nothing lies beside it.
  const std::string name = GetParam().name;
  const std::string copy = work.file(name);
  fs::copy_file(GetParam().exe(), copy);
  fs::permissions(copy, fs::perms::owner_all);
  e2e::RunOptions run;
  run.exe = copy;
  run.workDir = work.path();
  e2e::RunResult r = e2e::Run(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_TRUE(r.Contains("No game data file was found.")) << r.output;
  EXPECT_TRUE(r.Contains("\"data.win\" beside the executable: " + work.file("data.win"))) << r.output;
  EXPECT_TRUE(r.Contains(name + " -game <file>")) << r.output;
}

TEST_P(StartupE2E, FlattenedFilesAreUnpackedAtStart) {
  testsupport::TempDir work;
  testsupport::WriteFile(work.file("saves@slot@1.dat"), "slot one");
  testsupport::WriteFile(work.file("..@escape.dat"), "stays");
  e2e::RunOptions run;
  run.exe = GetParam().exe();
  run.args = {"-game", "nowhere.win"};
  run.workDir = work.path();
  e2e::RunResult r = e2e::Run(run);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_EQ(testsupport::ReadFile(work.file("saves/slot/1.dat")), "slot one");
  EXPECT_EQ(testsupport::ReadFile(work.file("..@escape.dat")), "stays");
}

TEST_P(StartupE2E, HeadlessGameRunsStartUpAndEnds) {
  testsupport::TempDir work;
  datafile::DataFileWriter w;
  w.gen8().name = "Tiny";
  std::vector<uint8_t> bytes = w.build();
  testsupport::WriteFile(work.file("tiny.win"), std::string(bytes.begin(), bytes.end()));
  e2e::RunOptions run;
  run.exe = GetParam().exe();
  run.args = {"-game", "tiny.win", "-headless", "-output", work.file("out.log")};
  run.workDir = work.path();
  e2e::RunResult r = e2e::Run(run);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // Start-up announces its steps in order.
  size_t load = r.output.find("RunnerLoadGame");
  size_t window = r.output.find("Create Window");
  size_t doWork = r.output.find("Do The Work");
  ASSERT_NE(load, std::string::npos) << r.output;
  EXPECT_LT(load, window);
  EXPECT_LT(window, doWork);
  EXPECT_NE(testsupport::ReadFile(work.file("out.log")).find("Entering main loop."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Executables, StartupE2E,
                         ::testing::Values(ExeCase{"glimmerfold", e2e::GlimmerfoldExe},
                                           ExeCase{"vxrunner", e2e::RunnerExe}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
