// The platform builtins as a game meets them in the plain runner started headless: the
// system's language, opening URLs, the high-score table across runs and drawn, and the
// achievement cache kept in the save area from one start to the next.
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "platform/os.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
using namespace bytecode_e2e::text;

// A stand-in for the desktop's URL opener that notes each URL it is handed.
std::string FakeOpener(const testsupport::TempDir& dir) {
  const std::string bin = dir.file("bin");
  os::MakeDirs(bin);
  const std::string script = bin + "/xdg-open";
  testsupport::WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + dir.file("opened.txt") + "'\n");
  chmod(script.c_str(), 0755);
  return bin + ":" + os::GetEnv("PATH");
}

// The opener runs detached: give it a moment to write what it got.
std::string Opened(const testsupport::TempDir& dir, bool expectSome) {
  for (int i = 0; i < 100 && expectSome && testsupport::ReadFile(dir.file("opened.txt")).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!expectSome) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return testsupport::ReadFile(dir.file("opened.txt"));
}

TEST(PlatformE2E, LanguageRegionHashesConstantsAndUrlsFromGameCode) {
  testsupport::TempDir tools;
  BytecodeGame g;
  g.w.gen8().name = "PlatformE2E";
  g.env = {{"LANG", "nl_NL.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"PATH", FakeOpener(tools)}};
  std::string code;
  code += Show(Call("os_get_language", 0));
  code += Show(Call("os_get_region", 0));
  code += Show(CallWith("md5_string_utf8", {S("")}));
  code += Show(CallWith("md5_string_unicode", {S("a")}));  // the bytes 61 00
  code += Show(CallWith("base64_decode", {CallWith("base64_encode", {S("glimmer")})}));
  code += Show(Call("os_is_paused", 0));
  code += Show(CallWith("ds_map_find_value", {Call("os_get_info", 0), S("video_adapter_revision")}));
  code += Show(CallWith("url_open", {S("file:///etc/passwd")}));
  code += Show(CallWith("url_open", {S("FILE:/etc/passwd")}));
  code += Show(CallWith("url_open", {S("ftp://example.com/x")}));
  code += Show(CallWith("url_open", {S("nowhere.txt")}));
  code += Show(CallWith("url_open_full", {S("https://example.com//a///b"), S("_blank"), S("")}));
  code += Show(Call("achievement_available", 0));
  g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_platform", code)));
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"nl", "NL", "d41d8cd98f00b204e9800998ecf8427e",
                                      "4144e195f46de78a3623da7364d04f11", "glimmer", "0", "0"}))
      << r.output;
  EXPECT_TRUE(r.Contains("file URI protocol not support.")) << r.output;
  EXPECT_TRUE(r.Contains("Protocol missing from URL.")) << r.output;
  EXPECT_TRUE(r.Contains("only http, https and mailto open")) << r.output;
  // Only the https URL reached the opener, as one argument, its slashes set right.
  EXPECT_EQ(Opened(tools, true), "https://example.com/a/b\n");
}

TEST(PlatformE2E, TenHighScoresKeepTheBestInOrderAcrossARestart) {
  testsupport::TempDir home;
  const std::vector<int> scores = {50, 10, 90, 30, 70, 110, 20, 80, 60, 40, 100};
  {
    BytecodeGame g;
    g.w.gen8().name = "ScoresE2E";
    std::string code;
    for (int s : scores) code += Drop(CallWith("highscore_add", {S("n" + std::to_string(s)), I(s)}));
    g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_add", code)));
    const e2e::RunResult r = g.Run(30000, home.path());
    ASSERT_TRUE(r.started) << r.output;
    ASSERT_EQ(r.exitCode, 0) << r.output;
  }
  BytecodeGame g;
  g.w.gen8().name = "ScoresE2E";
  std::string code;
  for (int pos = 1; pos <= 10; ++pos) {
    code += Show(CallWith("highscore_name", {I(pos)}));
    code += Show(CallWith("highscore_value", {I(pos)}));
  }
  g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_show", code)));
  const e2e::RunResult r = g.Run(30000, home.path());
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::vector<std::string> wanted;
  for (int s = 110; s >= 20; s -= 10) {
    wanted.push_back("n" + std::to_string(s));
    wanted.push_back(std::to_string(s));
  }
  EXPECT_TRUE(LinesInOrder(r.output, wanted)) << r.output;
}

// Self slots: 0 the surface, 1 the buffer, 2 a score's x. Draws into a fresh 96 x 100 surface cleared to
// black, then shows the MD5 of its pixels.
std::string OntoSurface(const std::string& drawing) {
  std::string t;
  t += Drop(CallWith("surface_set_target", {Self(0)}));
  t += Drop(CallWith("draw_clear_alpha", {I(0), I(1)}));
  t += drawing;
  t += Drop(Call("surface_reset_target", 0));
  t += Drop(CallWith("buffer_get_surface", {Self(1), Self(0), I(0), I(0), I(0)}));
  t += Show(CallWith("buffer_md5", {Self(1), I(0), I(96 * 100 * 4)}));
  return t;
}

TEST(PlatformE2E, DrawHighscoreDrawsNamesLeftAndScoresEndingAtTheRightEdge) {
  BytecodeGame g;
  g.w.gen8().name = "DrawScoresE2E";
  g.w.setVariableCounts(0, 3, 0);
  for (int slot = 0; slot < 3; ++slot) g.w.addVariable("v" + std::to_string(slot), -1, slot);
  std::string t;
  t += Drop(CallWith("highscore_set_strings", {S("Best"), S(""), S("")}));
  t += Drop(Call("highscore_clear", 0));
  t += Drop(CallWith("highscore_add", {S("ann"), I(300)}));
  t += Drop(CallWith("highscore_add", {S("bob"), I(25)}));
  t += Store(CallWith("surface_create", {I(96), I(100)}), 0);
  t += Store(CallWith("buffer_create", {I(96 * 100 * 4), I(0), I(1)}), 1);
  t += Drop(CallWith("draw_set_colour", {I(16777215)}));
  t += OntoSurface("");
  t += OntoSurface(Drop(CallWith("draw_highscore", {I(0), I(0), I(96), I(100)})));
  // The same table drawn by hand: rows 10 pixels apart, each score's end at x = 96 (the
  // empty names draw nothing).
  std::string byHand;
  const std::vector<std::pair<std::string, std::string>> rows = {{"ann", "300"}, {"bob", "25"}};
  for (int row = 0; row < 10; ++row) {
    const std::string name = row < 2 ? rows[row].first : "";
    const std::string score = row < 2 ? rows[row].second : "0";
    if (!name.empty()) byHand += Drop(CallWith("draw_text", {I(0), I(row * 10), S(name)}));
    byHand += "    push.i.i 96\n    conv.i.v\n" + CallWith("string_width", {S(score)}) + "    sub.v.v\n";
    byHand += Drop("    pop.v.v self.2\n" + CallWith("draw_text", {Self(2), I(row * 10), S(score)}));
  }
  t += OntoSurface(byHand);
  t += Drop(CallWith("game_end", {I(0)}));
  datafile::ObjectRecord o;
  o.name = "o_scores";
  o.events.push_back({datafile::kEvDraw, 0, g.Code("gml_Object_o_scores_Draw_0", t)});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // Three digests: the blank surface, draw_highscore's, the hand-drawn table's.
  std::vector<std::string> digests;
  size_t at = 0;
  while ((at = r.output.find('\n', at)) != std::string::npos && digests.size() < 3) {
    const size_t end = r.output.find('\n', at + 1);
    const std::string line = r.output.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    if (line.size() == 32 && line.find_first_not_of("0123456789abcdef") == std::string::npos) digests.push_back(line);
    ++at;
  }
  ASSERT_EQ(digests.size(), 3u) << r.output;
  EXPECT_NE(digests[0], digests[1]) << r.output;
  EXPECT_EQ(digests[1], digests[2]) << r.output;
}

std::string FindFile(const std::string& root, const std::string& name) {
  for (const std::string& entry : os::ListDir(root)) {
    const std::string path = root + "/" + entry;
    if (entry == name) return path;
    if (os::DirExists(path)) {
      const std::string found = FindFile(path, name);
      if (!found.empty()) return found;
    }
  }
  return std::string();
}

TEST(PlatformE2E, AnAchievementPostedOfflineIsCachedAtShutdownAndReadBackAtTheNextStart) {
  testsupport::TempDir home;
  auto runPosting = [&](const std::string& name, int value) {
    BytecodeGame g;
    g.w.gen8().name = "AchieveE2E";
    std::string code = Show(CallWith("achievement_post_score", {S(name), I(value)}));
    g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_post", code)));
    return g.Run(30000, home.path());
  };
  e2e::RunResult r = runPosting("first", 7);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string file = FindFile(home.path(), "playerachievementcache.dat");
  ASSERT_FALSE(file.empty());
  const std::string one = std::string("\2\0\0\0first\0\7\0\0\0", 14);
  EXPECT_EQ(testsupport::ReadFile(file), one);
  // The second start reads the first post back; its own follows it in the file.
  r = runPosting("second", 9);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(testsupport::ReadFile(file), one + std::string("\2\0\0\0second\0\x09\0\0\0", 15));
}

}  // namespace

namespace {

// environment_get_variable and load_csv from game code: a set and an unset variable, and a
// comma-separated file beside the game read into a grid of strings.
TEST(PlatformE2E, EnvironmentVariablesAndCsvGridsFromGameCode) {
  BytecodeGame g;
  g.env.push_back({"GLIMMER_TEST_VALUE", "lantern"});
  g.AddFile("table.csv", "name,score\r\n\"Vex, the\",\"say \"\"hi\"\"\"\r\n");
  g.w.setVariableCounts(0, 1, 0);
  g.w.addVariable("grid", -1, 0);
  datafile::ObjectRecord o;
  o.name = "o_reader";
  o.events.push_back({datafile::kEvCreate, 0,
                      g.Code("gml_Object_o_reader_Create_0",
                             Show(CallWith("environment_get_variable", {S("GLIMMER_TEST_VALUE")})) +
                                 Show(S("[") ) + Show(CallWith("environment_get_variable", {S("GLIMMER_NOT_SET_X")})) +
                                 Store(CallWith("load_csv", {S("table.csv")}), 0) +
                                 Show(CallWith("ds_grid_width", {Self(0)})) +
                                 Show(CallWith("ds_grid_height", {Self(0)})) +
                                 Show(CallWith("ds_grid_get", {Self(0), I(0), I(1)})) +
                                 Show(CallWith("ds_grid_get", {Self(0), I(1), I(1)})) +
                                 Drop(CallWith("game_end", {I(0)})))});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  // Two lines, two rows: the line break at the end of the file ends the second line.
  EXPECT_TRUE(LinesInOrder(r.output, {"lantern", "[", "", "2", "2", "Vex, the", "say \"hi\""})) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
}

}  // namespace
