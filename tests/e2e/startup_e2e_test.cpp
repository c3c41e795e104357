#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "datafile/assembler.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "datafile/writer.h"
#include "e2e/bytecode_game.h"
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

// The window's making and the game's start leave their debug lines: the frame fitted
// around the client area, the window class, the window itself, and once the first room has
// started the memory in use.
TEST(StartupDebugLinesE2E, WindowCreationAndGameStartPrintTheirDebugLines) {
  using namespace bytecode_e2e::text;
  bytecode_e2e::BytecodeGame g;
  datafile::ObjectRecord o;
  o.name = "o_once";
  o.events.push_back({datafile::kEvCreate, 0,
                      g.Code("gml_Object_o_once_Create_0", Show(S("room started")) + Drop(CallWith("game_end", {I(0)})))});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  g.args = {"-debugoutput", g.File("debug.txt")};
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  const std::string debug = testsupport::ReadFile(g.File("debug.txt"));
  EXPECT_TRUE(bytecode_e2e::LinesInOrder(debug, {"Create Window", "AdjustWindowRectEx", "RegisterClassEx",
                                                 "CreateWindowEx", "Init Graphics"}))
      << debug;
  const size_t total = debug.find("\nTotal memory used = ");
  ASSERT_NE(std::string::npos, total) << debug;
  EXPECT_LT(debug.find("CreateWindowEx"), total);
  // "%ld(0x%08lx) bytes": the same count in decimal and in hexadecimal.
  long decimal = -1;
  unsigned long hex = 1;
  ASSERT_EQ(2, std::sscanf(debug.c_str() + total, "\nTotal memory used = %ld(0x%lx) bytes", &decimal, &hex)) << debug;
  EXPECT_GT(decimal, 0);
  EXPECT_EQ(static_cast<unsigned long>(decimal), hex);
  EXPECT_TRUE(r.Contains("room started")) << r.output;
}

// A terminal's interrupt or a system's termination request ends the run cleanly whenever it
// comes: while the window, the device or the game are still being set up as well as once
// the loop runs (where the game's end events run too). The game never ends by itself.
struct SignalCase {
  const char* after;  // sent once the output holds this
  int signal;
};
class SignalE2E : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalE2E, ATerminationRequestAtAnyMomentEndsTheRunCleanly) {
  testsupport::TempDir work;
  datafile::DataFileWriter w;
  w.gen8().name = "Endless";
  datafile::Assembler a = datafile::AssemblerFor(w);
  std::vector<uint8_t> code;
  std::vector<datafile::FunctionReference> calls;
  std::string error;
  ASSERT_TRUE(a.Assemble("push.s \"game end event\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\n", &code,
                         &error, &calls))
      << error;
  const int gameEnd = w.addCode("gml_Object_o_end_Other_3", code, 1, 0);
  w.addFunctionReferences(gameEnd, calls);
  datafile::ObjectRecord o;
  o.name = "o_end";
  o.events.push_back({datafile::kEvOther, 3, gameEnd});
  const int object = datafile::AddObject(w, o);
  datafile::RoomRecord room;
  room.name = "rm_endless";
  room.instances.push_back({.x = 0, .y = 0, .object = object, .id = 100001});
  datafile::AddRoom(w, room);
  std::vector<uint8_t> bytes = w.build();
  testsupport::WriteFile(work.file("endless.win"), std::string(bytes.begin(), bytes.end()));

  e2e::RunOptions run;
  run.exe = e2e::RunnerExe();
  run.args = {"-game", "endless.win"};
  run.workDir = work.path();
  run.timeoutMs = 30000;
  run.signalAfter = GetParam().after;
  run.signalNumber = GetParam().signal;
  const e2e::RunResult r = e2e::Run(run);
  ASSERT_TRUE(r.started) << r.output;
  ASSERT_TRUE(r.Contains(GetParam().after)) << r.output;
  EXPECT_FALSE(r.timedOut) << "the request was lost\n" << r.output;
  EXPECT_EQ(r.signal, 0) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  if (std::string(GetParam().after) == "Entering main loop.") {
    EXPECT_TRUE(r.Contains("game end event")) << r.output;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, SignalE2E,
    ::testing::Values(SignalCase{"RunnerLoadGame", SIGTERM}, SignalCase{"Create Window", SIGINT},
                      SignalCase{"IO Init", SIGTERM}, SignalCase{"Process Messages", SIGINT},
                      SignalCase{"Do The Work", SIGTERM}, SignalCase{"Run_Start", SIGINT},
                      SignalCase{"Entering main loop.", SIGTERM}, SignalCase{"Entering main loop.", SIGINT}),
    [](const auto& info) {
      std::string name;
      for (const char* p = info.param.after; *p; ++p)
        if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) name += *p;
      return name + (info.param.signal == SIGINT ? "Interrupt" : "Terminate");
    });

INSTANTIATE_TEST_SUITE_P(Executables, StartupE2E,
                         ::testing::Values(ExeCase{"glimmerfold", e2e::GlimmerfoldExe},
                                           ExeCase{"vxrunner", e2e::RunnerExe}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
