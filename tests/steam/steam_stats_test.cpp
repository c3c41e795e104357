// Stats, achievements and leaderboards against the fake client library.
#include <set>
#include <string>

#include "files/buffer.h"
#include "files/buffer_table.h"
#include "steam_test_fixture.h"

namespace steamtest {
namespace {

// A change made before the stats arrive is dropped, not queued, so the caller has to try again
// once steam_stats_ready gives 1. Later changes only mark the stats as dirty, and the frame stage
// sends them.
TEST_F(SteamTest, ChangesAreRefusedUntilTheStatsArriveThenStoredOnceAFrame) {
  Started();
  EXPECT_EQ(Real("steam_stats_ready"), 0);
  EXPECT_EQ(Real("steam_set_achievement", {"ACH_WIN"}), 0);  // not remembered either
  EXPECT_EQ(CountCalls("SetAchievement ACH_WIN"), 0u);
  Frame();
  EXPECT_TRUE(Logged("Received stats and achievements from Steam\n"));
  EXPECT_EQ(Real("steam_stats_ready"), 1);
  EXPECT_EQ(CountCalls("StoreStats"), 0u);

  // Two changes before one frame, to show that they share a single StoreStats call.
  EXPECT_EQ(Real("steam_set_achievement", {"ACH_WIN"}), 1);
  EXPECT_EQ(Real("steam_set_achievement", {"ACH_TEN"}), 1);
  EXPECT_EQ(Real("steam_get_achievement", {"ACH_WIN"}), 1);
  Frame();
  EXPECT_EQ(CountCalls("StoreStats"), 1u);
  Frame();  // the store's own result arrives and is logged; nothing dirty: no store
  EXPECT_EQ(CountCalls("StoreStats"), 1u);
  EXPECT_TRUE(Logged("StoreStats - success\n"));

  // A name Steam does not know is refused and leaves the stats clean.
  EXPECT_EQ(Real("steam_set_achievement", {"ACH_NOPE"}), 0);
  Frame();
  EXPECT_EQ(CountCalls("StoreStats"), 1u);
}

// A refused store leaves the stats dirty. The two frames with store at "0" make calls 1 and 2, the
// first frame after it is allowed makes call 3, and the last frame adds none because the stats are
// clean again.
TEST_F(SteamTest, ARefusedStoreIsTriedAgainNextFrame) {
  Set("store", "0");
  Ready();
  EXPECT_EQ(Real("steam_clear_achievement", {"ACH_WIN"}), 1);
  Frame();
  Frame();
  EXPECT_EQ(CountCalls("StoreStats"), 2u);
  Set("store", "1");
  Frame();
  Frame();
  EXPECT_EQ(CountCalls("StoreStats"), 3u);
}

// The stats count as received only if the message is for the running game, 480 here, and its
// result is a success. The wrong game is ignored with no log line to check, hence the null.
TEST_F(SteamTest, StatsReceivedForAnotherGameOrWithAFailureChangeNothing) {
  struct Case {
    const char* key;
    const char* value;
    const char* log;
  } cases[] = {{"stats_game", "999", nullptr}, {"stats_result", "2", "RequestStats - failed: 2\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Each case needs a fresh start: the reset allows Steam_Start to run again, and removing the
    // link lets StartWith create it.
    Steam_ResetForTests();
    std::remove((libraryFolder + "/libsteam_api.so").c_str());
    Set(c.key, c.value);
    Started();
    Frame();
    EXPECT_EQ(Real("steam_stats_ready"), 0);
    if (c.log) {
      EXPECT_TRUE(Logged(c.log));
    }
    // Restores the app id that StartWith uses by default, or the success result. The std::string
    // makes this a comparison of text; two const char* would compare addresses.
    Set(c.key, c.key == std::string("stats_game") ? "480" : "1");
  }
}

TEST_F(SteamTest, StatValuesRoundTripAndTheAverageRateReadsAsTheFloat) {
  Ready();
  EXPECT_EQ(Real("steam_set_stat_int", {"wins", 7}), 1);
  EXPECT_EQ(Real("steam_get_stat_int", {"wins"}), 7);
  EXPECT_EQ(Real("steam_set_stat_float", {"time", 2.5}), 1);
  EXPECT_EQ(Real("steam_get_stat_float", {"time"}), 2.5);
  // 10 counted over a length of 4 gives a rate of 2.5, and both getters must read that same value.
  EXPECT_EQ(Real("steam_set_stat_avg_rate", {"rate", 10, 4}), 1);
  EXPECT_EQ(Real("steam_get_stat_avg_rate", {"rate"}), Real("steam_get_stat_float", {"rate"}));
  EXPECT_EQ(Real("steam_get_stat_float", {"rate"}), 2.5);
  // An unknown stat reads as 0, so a script cannot tell it from a stat whose value is 0.
  EXPECT_EQ(Real("steam_get_stat_int", {"unknown"}), 0);
  Call("steam_reset_all_stats_achievements");
  EXPECT_EQ(CountCalls("ResetAllStats 1"), 1u);
}

// ---- leaderboards ----------------------------------------------------------------------------------
TEST_F(SteamTest, UploadsBeforeTheBoardIsFoundWaitAndAreSentNewestFirstWithTheirPostIds) {
  // The fake knows a board "hi" with three entries. Holding the results back keeps the find
  // unanswered, so the uploads below have to wait.
  Set("boards", "hi=3");
  Set("hold_results", "1");
  Ready();
  // Post ids are given out when the score is queued, not when it is sent, so the script can match
  // the later event to its call.
  EXPECT_EQ(Real("steam_upload_score", {"hi", 10}), 1);
  EXPECT_EQ(Real("steam_upload_score_ext", {"hi", 20, 1}), 2);
  EXPECT_EQ(Real("steam_upload_score", {"hi", 30}), 3);
  // The three waiting posts share one find request.
  EXPECT_EQ(CountCalls("FindLeaderboard hi"), 1u);
  EXPECT_EQ(Calls().find("UploadLeaderboardScore"), std::string::npos);
  // Holding is switched off before the release so that the results of the uploads themselves are
  // not held back in turn.
  Set("hold_results", "0");
  ReleaseResults();
  Frame();  // the find result: the three waiting posts go out, keep best every one
  const std::string calls = Calls();
  // After the board name come the upload method, the score and the number of data words. Method 1
  // keeps the best score, and the queued 20 goes out with it although that call asked for a forced
  // upload.
  const size_t a = calls.find("UploadLeaderboardScore hi 1 30 0"), b = calls.find("UploadLeaderboardScore hi 1 20 0"),
               c = calls.find("UploadLeaderboardScore hi 1 10 0");
  ASSERT_NE(a, std::string::npos) << calls;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_TRUE(Logged("Sending queued LB post: hi, 30 \n"));
  std::vector<Event> events = Frame();
  ASSERT_EQ(events.size(), 3u);
  // Collected in a set because the order of the events is not part of the check; three events and
  // three different ids mean that each post was answered once.
  std::set<std::string> postIds;
  for (Event& e : events) {
    EXPECT_EQ(e["event_type"], "leaderboard_upload");
    EXPECT_EQ(e["lb_name"], "hi");
    EXPECT_EQ(e["success"], "1");
    postIds.insert(e["post_id"]);
  }
  EXPECT_EQ(postIds, (std::set<std::string>{"1", "2", "3"}));
  // Found now: a forced upload goes out at once with its own method.
  EXPECT_EQ(Real("steam_upload_score_ext", {"hi", 40, 1}), 4);
  // Method 2 is the forced update, which is kept when the board is already known and the post does
  // not have to wait.
  EXPECT_NE(Calls().find("UploadLeaderboardScore hi 2 40 0"), std::string::npos);
}

// The refused upload uses up no post id: the first upload gets 1, the one made while logged off
// gets -1, and the next gets 2. Creating a board answers 0 instead of -1 in the same state.
TEST_F(SteamTest, AnUploadWhileLoggedOffAnswersMinusOneAndLeavesThePostIdsAlone) {
  Set("boards", "hi=1");
  Ready();
  EXPECT_EQ(Real("steam_upload_score", {"hi", 1}), 1);
  Set("logged_on", "0");
  EXPECT_EQ(Real("steam_upload_score", {"hi", 2}), -1);
  EXPECT_EQ(Real("steam_download_scores", {"hi", 1, 10}), -1);
  EXPECT_EQ(Real("steam_create_leaderboard", {"new", 1, 1}), 0);
  EXPECT_TRUE(Logged("Upload score failed: must be logged on\n"));
  Set("logged_on", "1");
  EXPECT_EQ(Real("steam_upload_score", {"hi", 3}), 2);
}

TEST_F(SteamTest, ScoreDataIsTheBufferUpToItsPositionInWholeWordsAtMost256Bytes) {
  Set("boards", "hi=1");
  Ready();
  // Asking for a download makes Steam find the board first, so the uploads below go out at once
  // and their calls can be checked without another frame.
  Real("steam_download_scores", {"hi", 1, 1});
  Frame();  // found
  // Position 5 rounds up to 2 words: "abcd" read as a little-endian word is 1684234849, and "e"
  // padded with zeros is 101. Position 300 is cut to 256 bytes, which is 64 words; that row checks
  // only the start of the call.
  struct Case {
    int position;
    const char* call;
  } cases[] = {{5, "UploadLeaderboardScore hi 1 7 2 1684234849 101"}, {300, "UploadLeaderboardScore hi 1 7 64 "}};
  for (const Case& c : cases) {
    const int buffer = Buffer_Create(512, buffer_fixed, 1);
    IBuffer* b = Buffer_Lookup(buffer);
    ASSERT_NE(b, nullptr);
    const char text[] = "abcde";
    for (int i = 0; i < 512; ++i) b->data[i] = i < 5 ? uint8_t(text[i]) : 0;
    b->position = c.position;
    // The used size is raised to the position so that the position lies inside the buffer's used
    // data.
    if (b->usedSize < c.position) b->usedSize = c.position;
    Real("steam_upload_score_buffer", {"hi", 7, buffer});
    EXPECT_NE(Calls().find(c.call), std::string::npos) << c.position << "\n" << Calls();
    Buffer_FreeSlot(buffer);
  }
  EXPECT_TRUE(Logged("steam_upload_score_buffer: requested upload of 300 bytes was truncated to max of 256 bytes\n"));
  // A missing buffer loses only the data: the score is still uploaded, with 0 words.
  Real("steam_upload_score_buffer", {"hi", 8, 999});
  EXPECT_TRUE(Logged("buffer index 999 does not exist - no data will be uploaded\n"));
  EXPECT_NE(Calls().find("UploadLeaderboardScore hi 1 8 0"), std::string::npos);
}

TEST_F(SteamTest, ADownloadGivesAtMost100EntriesAsTextWithEscapedNamesAndBase64Data) {
  Set("boards", "big=150,empty=0");
  // Holds both characters that need a backslash in the entries text, the quote and the backslash
  // itself.
  Set("friend_name", "A \"quoted\" \\ name");
  Ready();
  // The id is kept because it is what ties an event to its request; the loop below does not rely
  // on the order of the events.
  const int big = int(Real("steam_download_scores", {"big", 1, 150}));
  const int empty = int(Real("steam_download_friends_scores", {"empty"}));
  Frame();                               // finds
  std::vector<Event> events = Frame();  // downloads
  ASSERT_EQ(events.size(), 2u);
  for (Event& e : events) {
    EXPECT_EQ(e["event_type"], "leaderboard_download");
    EXPECT_EQ(e["status"], "0");
    if (e["id"] == std::to_string(big)) {
      EXPECT_EQ(e["lb_name"], "big");
      EXPECT_EQ(e["num_entries"], "100");
      const std::string& t = e["entries"];
      // rfind with position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(t.rfind("{\n\"entries\": [\n{ \"name\":\"A \\\"quoted\\\" \\\\ name\" , \"score\":1000 , \"rank\":1, "
                        "\"data\":\"YWJjZGUAAAA=\" },\n",
                        0),
                0u)
          << t.substr(0, 200);
      size_t objects = 0;
      for (size_t at = t.find("{ \"name\""); at != std::string::npos; at = t.find("{ \"name\"", at + 1)) ++objects;
      EXPECT_EQ(objects, 100u);
      // Scores fall by one for each rank, from 1000 at rank 1 to 901 at rank 100. This last entry
      // has no data, so the key is left out, and no comma follows it.
      const std::string tail = "{ \"name\":\"A \\\"quoted\\\" \\\\ name\" , \"score\":901 , \"rank\":100 }\n]}";
      ASSERT_GT(t.size(), tail.size());
      EXPECT_EQ(t.substr(t.size() - tail.size()), tail);
    } else {
      EXPECT_EQ(e["id"], std::to_string(empty));
      EXPECT_EQ(e["num_entries"], "0");
      // An empty board still gives the full wrapper with an empty list, so the text can be parsed
      // in the same way.
      EXPECT_EQ(e["entries"], "{\n\"entries\": [\n]}");
    }
  }
  // Request type 2 asks for the user's friends, and the range is sent as 0 to 0.
  EXPECT_NE(Calls().find("DownloadLeaderboardEntries empty 2 0 0"), std::string::npos);
}

// No boards are set up in the fake, so the find fails. The waiting download and post share that
// find; the download ends in an event, while the post vanishes without one.
TEST_F(SteamTest, ABoardSteamReportsMissingEndsItsDownloadsWithStatusMinusOneAndDropsItsPosts) {
  Ready();
  const int id = int(Real("steam_download_scores", {"nowhere", 1, 5}));
  Real("steam_upload_score", {"nowhere", 5});
  std::vector<Event> events = Frame();  // the find result ends the waiting download at once
  EXPECT_TRUE(Logged("Failed to find leaderboard \"nowhere\"\n"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["id"], std::to_string(id));
  EXPECT_EQ(events[0]["status"], "-1");
  // With status -1 the name and the entries are both "0", so a script has to match this event by
  // its id.
  EXPECT_EQ(events[0]["lb_name"], "0");
  EXPECT_EQ(events[0]["entries"], "0");
  EXPECT_EQ(Calls().find("UploadLeaderboardScore"), std::string::npos);
  // The row is gone: the next use asks again.
  Real("steam_upload_score", {"nowhere", 6});
  EXPECT_EQ(CountCalls("FindLeaderboard nowhere"), 2u);
}

// The second create returns 1 like the first but sends nothing, because a find for that board is
// already under way.
TEST_F(SteamTest, CreatingABoardTwiceBeforeItsFindReturnsAsksOnceAndAFailedFindIsRetried) {
  Set("hold_results", "1");
  Ready();
  EXPECT_EQ(Real("steam_create_leaderboard", {"fresh", 2, 1}), 1);
  EXPECT_EQ(Real("steam_create_leaderboard", {"fresh", 2, 1}), 1);
  EXPECT_EQ(CountCalls("FindOrCreateLeaderboard fresh 2 1"), 1u);
  Set("hold_results", "0");
  // Set before the release so that the held find is the result that comes back as an IO failure.
  FailNextResult();
  ReleaseResults();
  Frame();
  EXPECT_TRUE(Logged("IO Error finding leaderboard \"fresh\" - retrying\n"));
  // The retry goes out in the same frame that reports the failure and repeats the sort and display
  // values, 2 and 1. Its answer is handled in the next frame.
  EXPECT_EQ(CountCalls("FindOrCreateLeaderboard fresh 2 1"), 2u);
  Frame();
  EXPECT_TRUE(Logged("found leaderboard: fresh\n"));
}

}  // namespace
}  // namespace steamtest
