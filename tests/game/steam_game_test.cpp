// The game with Steam running (the tests' fake client library started in this process):
// the player's folder is named for the Steam account, and a level's achievement reaches
// the library once the stats have arrived, never before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "game_run.h"
#include "kit/kit.h"
#include "platform/os.h"
#include "scripts.h"
#include "steam/steam.h"

namespace {

using namespace kit;

class SteamGameTest : public gametest::GameRunTest {};

TEST_F(SteamGameTest, TheSaveFolderIsTheAccountsAndAnAchievementIsSetOnlyOnceTheStatsHaveArrived) {
  testsupport::TempDir exe;
  // The fake is built beside the test programs, in a folder of its own.
  const std::string fake = os::ExecutableDir() + "/fake_steam/libsteam_api.so";
  ASSERT_EQ(symlink(fake.c_str(), exe.file("libsteam_api.so").c_str()), 0) << fake;
  const std::string log = exe.file("calls.txt");
  setenv("FAKE_STEAM_LOG", log.c_str(), 1);
  std::string before, after, early;
  gametest::GameRun r = Run({}, [&](int frame) {
    CInstance* c = instance_find(o_KORVATEL, 0);
    if (frame == 2) {
      before = controller::SaveLocation(c, c);
      Steam_Start(480, exe.path());
      after = controller::SaveLocation(c, c);
      controller::Achievement(c, c, "ACH_EARLY");  // the stats have not arrived
    }
    if (frame == 3) controller::Achievement(c, c, "ACH_WIN");
    return frame == 5;
  });
  unsetenv("FAKE_STEAM_LOG");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(before, "user-default");
  EXPECT_EQ(after, "user-1000");
  const std::string calls = gametest::GameRunTest::ReadFile(log);
  EXPECT_EQ(calls.find("SetAchievement ACH_EARLY"), std::string::npos) << calls;
  const size_t set = calls.find("SetAchievement ACH_WIN\n");
  ASSERT_NE(set, std::string::npos) << calls;
  EXPECT_NE(calls.find("StoreStats\n", set), std::string::npos) << calls;
  EXPECT_NE(calls.find("SteamAPI_Shutdown"), std::string::npos) << calls;
}

}  // namespace
