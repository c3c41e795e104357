// Steam in a bytecode game on the plain runner: without the client library every steam_*
// row answers "not initialised" and the game runs; with the fake library beside a copy of
// the runner and an app id in the header, start-up initialises, achievements set in game
// code reach the library at most one store a frame, and shutdown runs its steps in order.
#include <filesystem>
#include <string>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
using namespace bytecode_e2e::text;

// Step: prints steam_initialised and steam_stats_ready, sets an achievement twice a frame
// once the stats are ready, and ends on the fifth step.
void AddSteamGame(BytecodeGame& g, uint32_t appId) {
  g.w.gen8().name = "SteamE2E";
  g.w.gen8().steamAppId = appId;
  g.w.setVariableCounts(0, 1, 0);
  g.w.addVariable("steps", -1, 0);
  const std::string step = Show(Call("steam_initialised", 0)) + Show(Call("steam_stats_ready", 0)) +
                           Call("steam_stats_ready", 0) + "    push.i.i 0\n    set.i.v gt\n    bf skip\n" +
                           Drop(CallWith("steam_set_achievement", {S("ACH_WIN")})) +
                           Drop(CallWith("steam_set_achievement", {S("ACH_TEN")})) + "skip:\n" +
                           Show(CallWith("steam_get_user_account_id", {})) + EndAfterFrames(5, 0);
  datafile::ObjectRecord o;
  o.name = "o_steam";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_steam_Create_0", Store(I(0), 0))});
  o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_steam_Step_0", step)});
  g.AddRoomWith(datafile::AddObject(g.w, o));
}

size_t Count(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

TEST(SteamE2E, WithoutTheClientLibraryTheRowsAnswerNotInitialisedAndTheGameRuns) {
  BytecodeGame g;
  AddSteamGame(g, 480);  // an app id, but no library beside the runner
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"0", "-1", "-1", "0", "-1", "-1"})) << r.output;
  EXPECT_TRUE(r.Contains("SteamInit failed: Error loading libsteam_api.so")) << r.output;
  EXPECT_TRUE(r.Contains("Not shutting down steam as it is not initialised")) << r.output;
}

TEST(SteamE2E, WithTheFakeLibraryAchievementsReachItAtMostOneStoreAFrameAndShutdownRunsInOrder) {
  testsupport::TempDir exeDir;
  namespace fs = std::filesystem;
  // The library is looked for beside the executable: a link to the runner (or a copy when
  // the folders sit on different file systems) with the fake next to it.
  const fs::path runner = exeDir.file("vxrunner");
  std::error_code ec;
  fs::create_hard_link(e2e::RunnerExe(), runner, ec);
  if (ec) fs::copy_file(e2e::RunnerExe(), runner, ec);
  ASSERT_FALSE(ec) << ec.message();
  fs::copy_file(FAKE_STEAM_LIBRARY, exeDir.file("libsteam_api.so"), ec);
  ASSERT_FALSE(ec) << ec.message();

  BytecodeGame g;
  AddSteamGame(g, 480);
  g.exe = runner.string();
  g.env = {{"FAKE_STEAM_LOG", exeDir.file("calls.txt")}};
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(testsupport::ReadFile(exeDir.file("steam_appid.txt")), "480");
  // Initialised from the first step; the stats arrive in the first frame's Steam stage.
  EXPECT_TRUE(LinesInOrder(r.output, {"1", "1", "1000"})) << r.output;
  const std::string calls = testsupport::ReadFile(exeDir.file("calls.txt"));
  const size_t sets = Count(calls, "SetAchievement ACH_WIN\n"), stores = Count(calls, "StoreStats\n");
  EXPECT_GE(sets, 4u) << calls;
  EXPECT_GE(stores, 1u) << calls;
  EXPECT_LE(stores, sets) << calls;  // two changes a frame, one store
  EXPECT_TRUE(r.Contains("StoreStats - success")) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"Steam_Shutdown1", "Steam_Shutdown2", "Steam_Shutdown3", "Steam_Shutdown4",
                                      "Steam_Shutdown5", "Steam_Shutdown6", "Steam_Shutdown7", "Steam_Shutdown8",
                                      "Steam_Shutdown9"}))
      << r.output;
  EXPECT_NE(calls.find("SteamAPI_Shutdown"), std::string::npos);
}

}  // namespace
