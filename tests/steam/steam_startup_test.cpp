// Steam's start-up, its answers without Steam, the frame's stage and shutdown, against
// the fake client library.
#include <string>

#include "steam_test_fixture.h"

namespace steamtest {
namespace {

// One builtin call and the text its result must give. argc is the number of arguments passed, each
// of them the real 1, so a row checks the answer given while Steam is off and not how arguments
// are read.
struct NotInitialisedCase {
  const char* name;
  int argc;
  const char* answer;  // the result's text form
};

// Every row answers without calling Steam; the reset rows and the item-update start give
// no result of their own.
const NotInitialisedCase kNotInitialised[] = {
    {"steam_initialised", 0, "0"},
    {"steam_stats_ready", 0, "-1"},
    {"steam_set_achievement", 1, "-1"},
    {"steam_get_stat_float", 1, "-1"},
    {"steam_get_app_id", 0, "-1"},
    {"steam_get_user_account_id", 0, "-1"},
    {"steam_get_user_steam_id", 0, "-1"},
    {"steam_get_persona_name", 0, ""},
    {"steam_current_game_language", 1, ""},
    {"steam_file_read", 1, ""},
    {"steam_get_user_persona_name", 1, "0"},
    {"steam_activate_overlay", 1, "-1"},
    {"steam_activate_overlay_browser", 1, "0"},
    {"steam_activate_overlay_store", 1, "0"},
    {"steam_upload_score", 2, "-1"},
    {"steam_download_friends_scores", 1, "-1"},
    {"steam_file_write", 3, "-1"},
    {"steam_publish_workshop_file", 4, "-1"},
    {"steam_is_screenshot_requested", 0, "-1"},
    {"steam_ugc_create_query_all", 3, "-1"},
    {"steam_ugc_download", 2, "-1"},
    {"steam_ugc_num_subscribed_items", 0, "-1"},
    {"steam_reset_all_stats", 0, "undefined"},
    {"steam_ugc_start_item_update", 2, "undefined"},
};

// The library is linked into place first, so app id 0 is the cause of Steam staying off and not a
// missing library. The empty call list shows that the fake was never asked for anything.
TEST_F(SteamTest, WithoutAnAppIdSteamStaysOffAndEveryRowAnswersItsNotInitialisedValue) {
  ASSERT_EQ(symlink(FAKE_STEAM_LIBRARY, (libraryFolder + "/libsteam_api.so").c_str()), 0);
  Steam_Start(0, libraryFolder);
  EXPECT_FALSE(Steam_IsInitialised());
  EXPECT_FALSE(os::FileExists(libraryFolder + "/steam_appid.txt"));
  EXPECT_EQ(Calls(), "");
  for (const NotInitialisedCase& c : kNotInitialised) {
    std::vector<RValue> args(size_t(c.argc));
    for (RValue& a : args) RValue_MakeReal(&a, 1);
    RValue r = testsupport::CallBuiltin(c.name, args);
    // The text is copied into a std::string here because r is freed at the end of the pass.
    const std::string text = r.Kind() == VALUE_UNDEFINED ? "undefined" : RValue_ToTempString(&r);
    EXPECT_EQ(text, c.answer) << c.name;
    // The text "-1" reads the same for a real and a 64-bit integer, so the kind has to be checked
    // separately.
    if (std::string(c.name) == "steam_get_user_steam_id") {
      EXPECT_EQ(r.Kind(), VALUE_INT64);
    }
    RValue_Free(&r);
  }
  // The frame stage and shutdown do nothing but say so.
  Steam_Process();
  // The whole output file is compared below, so the frame stage before this must have written
  // nothing there.
  Steam_Shutdown();
  EXPECT_EQ(OutputText(), "Not shutting down steam as it is not initialised\n");
}

TEST_F(SteamTest, StartUpWritesTheAppIdFileAsksForTheInterfacesInOrderAndStartsTheServices) {
  StartWith(123456);
  ASSERT_TRUE(Steam_IsInitialised()) << DebugText();
  EXPECT_EQ(testsupport::ReadFile(libraryFolder + "/steam_appid.txt"), "123456");
  EXPECT_EQ(Real("steam_initialised"), 1);
  const std::string calls = Calls();
  const char* const versions[] = {"7 SteamUser018", "7 SteamFriends015", "0 SteamUtils007", "7 SteamMatchMaking009",
                                  "7 STEAMUSERSTATS_INTERFACE_VERSION011", "7 STEAMUGC_INTERFACE_VERSION007",
                                  "7 STEAMVIDEO_INTERFACE_V001"};
  // Each search starts where the last match was found, which is what enforces the order. Once a
  // name is missing, at becomes npos and the later searches fail too, so the first failure printed
  // is the one to look at.
  size_t at = 0;
  for (const char* v : versions) {
    at = calls.find(std::string("GetInterface ") + v, at);
    EXPECT_NE(at, std::string::npos) << v << "\n" << calls;
  }
  // The sub-services in their order: stats callbacks, the stats request, screenshots hooked.
  EXPECT_LT(calls.find("RegisterCallback 1102"), calls.find("RegisterCallback 1101"));
  // find gives npos, the largest size_t, for an absent line, so a comparison fails when its left
  // side is missing. Chaining the pairs makes the middle lines prove their presence as well as
  // their order.
  EXPECT_LT(calls.find("RegisterCallback 1101"), calls.find("RequestCurrentStats"));
  EXPECT_LT(calls.find("RequestCurrentStats"), calls.find("HookScreenshots 1"));
  EXPECT_LT(calls.find("RegisterCallback 2302"), calls.find("RegisterCallback 331"));
  EXPECT_TRUE(Logged("fake steam: warning hook installed\n"));  // the warning hook writes as given
  EXPECT_TRUE(Logged("LoadSteamLib and _steamInit both ok\n"));
  EXPECT_TRUE(Logged("g_bSteamInitialised being set to true"));
}

// One way for start-up to fail: the fake's setting key is given value before the start, and
// lastError is the line the debug log must then hold.
struct FailureCase {
  const char* what;
  const char* key;  // a fake setting, or null for a missing library
  const char* value;
  const char* lastError;
};

TEST_F(SteamTest, AFailedStartUpIsLoggedWithItsCauseAndIsFinalForTheRun) {
  const FailureCase cases[] = {
      {"no library", nullptr, nullptr, "SteamInit failed: Error loading libsteam_api.so\n"},
      {"client not running", "init", "0",
       "SteamInit failed: Steam must be running to play this game (SteamAPI_InitSafe() failed)\n"},
      {"no client object", "client", "0",
       "SteamInit failed: Steam must be running to play this game (SteamClient() failed)\n"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A failed start still counts as the one attempt of the run, so without this reset the next
    // case would be refused before reaching its own failure.
    Steam_ResetForTests();
    // symlink fails if the path already exists, so the link of the previous case must go before
    // StartWith makes it again. The first case needs the folder without a library.
    std::remove((libraryFolder + "/libsteam_api.so").c_str());
    if (c.key) {
      Set(c.key, c.value);
      StartWith();
    } else {
      // Called directly because StartWith would put the library in place.
      Steam_Start(480, libraryFolder);
    }
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_TRUE(Logged(c.lastError)) << DebugText();
    EXPECT_EQ(Real("steam_stats_ready"), -1);
    // The refusal depends on an attempt having been made, not on its success: Steam_IsInitialised
    // is false at this point.
    Steam_Start(480, libraryFolder);  // a second attempt is refused
    EXPECT_TRUE(Logged("Steam already initialised\n"));
    // Put back so that the next case fails for its own cause. With init still "0", the third case
    // would stop there and never reach the client object.
    if (c.key) Set(c.key, "1");
  }
  EXPECT_TRUE(Logged("ERROR: Failed to load libsteam_api.so error"));
  EXPECT_TRUE(Logged("Failed LoadSteamLib() call: Error loading libsteam_api.so\n"));
}

// A missing interface is not a failed start: Started() still requires Steam to be initialised.
// Rows that need a null interface then give 0 or an empty text, where steam_set_achievement and
// steam_stats_ready give -1 while Steam is off.
TEST_F(SteamTest, AMissingInterfaceLeavesTheLaterOnesNullAndTheirRowsAnswerWithoutCallingThrough) {
  Set("missing_from", "STEAMUSERSTATS_INTERFACE_VERSION011");
  Started();
  // Asked for no further interface after the first one missing.
  EXPECT_EQ(Calls().find("STEAMAPPS_INTERFACE_VERSION007"), std::string::npos);
  // A frame stage in which the stats would normally arrive; it has to cope with the null
  // interfaces, and the stats stay not ready.
  Steam_Process();
  EXPECT_EQ(Real("steam_stats_ready"), 0);
  EXPECT_EQ(Real("steam_set_achievement", {"ACH_WIN"}), 0);
  EXPECT_EQ(Real("steam_is_cloud_enabled_for_app"), 0);
  EXPECT_EQ(Text("steam_file_read", {"x"}), "");
  EXPECT_EQ(Text("steam_current_game_language", {0}), "");
  EXPECT_EQ(Real("steam_ugc_num_subscribed_items"), 0);
  EXPECT_EQ(Real("steam_get_user_account_id"), 1000);  // the user interface came before
  EXPECT_TRUE(Logged("SteamUGC is NULL, stopping init\n"));
}

TEST_F(SteamTest, ShutdownRunsItsNineStepsInOrderUnregistersTheCallbacksAndWaitsASecond) {
  Started();
  // The cast holds because SetUp installs the fixture's VirtualClock as the clock. Time is then
  // measured on that clock, so the wait can be checked to the exact microsecond.
  os::VirtualClock* clock = static_cast<os::VirtualClock*>(&os::GetClock());
  const int64_t before = clock->NowMicros();
  Steam_Shutdown();
  EXPECT_EQ(clock->NowMicros() - before, 1000000);
  // Builds "Steam_Shutdown1" to "Steam_Shutdown9", one to a line. Comparing the whole output
  // catches a step that is missing, repeated or out of place.
  std::string expected;
  for (int i = 1; i <= 9; ++i) expected += "Steam_Shutdown" + std::to_string(i) + "\n";
  EXPECT_EQ(OutputText(), expected);
  EXPECT_FALSE(Steam_IsInitialised());
  const std::string calls = Calls();
  for (const char* id : {"1101", "1102", "1103", "2302", "331", "1321", "1322", "3405"})
    EXPECT_NE(calls.find(std::string("UnregisterCallback ") + id), std::string::npos) << id;
  // The callbacks must be taken off while the client library is still up, so this has to come
  // before its own shutdown.
  EXPECT_LT(calls.find("UnregisterCallback 3405"), calls.find("SteamAPI_Shutdown"));
  // After shutdown the rows go back to their answers for Steam being off.
  EXPECT_EQ(Real("steam_get_app_id"), -1);
}

}  // namespace
}  // namespace steamtest
