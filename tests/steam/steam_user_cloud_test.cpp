// The user and app queries, the overlay, screenshots and cloud files against the fake
// client library.
#include <string>

#include "steam_test_fixture.h"

namespace steamtest {
namespace {

TEST_F(SteamTest, TheUserAndAppAnswerFromTheClient) {
  Started();
  EXPECT_EQ(Real("steam_is_user_logged_on"), 1);
  // The full id below, 76561197960266728, is 0x01100001000003E8; its low half is 0x3E8, which is
  // 1000.
  EXPECT_EQ(Real("steam_get_user_account_id"), 1000);  // the low 32 bits only
  RValue id = Call("steam_get_user_steam_id");
  // The kind is checked first because the next line reads the integer field directly. Doubles of
  // this size are 16 apart, so a real could not hold this id exactly.
  EXPECT_EQ(id.Kind(), VALUE_INT64);
  EXPECT_EQ(id.v64, int64_t(76561197960266728ll));
  EXPECT_EQ(Real("steam_get_app_id"), 480);
  EXPECT_EQ(Text("steam_get_persona_name"), "Tester");
  EXPECT_EQ(Text("steam_current_game_language", {0}), "english");
  EXPECT_EQ(Text("steam_available_languages", {0}), "english,dutch");
  EXPECT_EQ(Real("steam_is_overlay_enabled"), 1);
}

TEST_F(SteamTest, OverlayPagesOpenByIndexAndTheOverlayStateFollowsItsMessages) {
  Started();
  // The pages run from 0 to 5: -1 and 6 lie just outside and must be refused, while 0 and 5 are
  // the two ends.
  struct Case {
    int index;
    double answer;
  } cases[] = {{-1, 0}, {6, 0}, {0, 1}, {5, 1}};
  for (const Case& c : cases) EXPECT_EQ(Real("steam_activate_overlay", {c.index}), c.answer) << c.index;
  // The refused indexes ran first, so clamping -1 to 0 or 6 to 5 would show up here as a count of
  // 2.
  EXPECT_EQ(CountCalls("ActivateGameOverlay Friends"), 1u);
  EXPECT_EQ(CountCalls("ActivateGameOverlay Achievements"), 1u);
  EXPECT_EQ(Real("steam_activate_overlay_store", {480}), 1);
  EXPECT_EQ(CountCalls("ActivateGameOverlayToStore 480 0"), 1u);

  EXPECT_EQ(Real("steam_is_overlay_activated"), 0);
  Post(steam::kMsgGameOverlayActivated, steam::GameOverlayActivated_t{1});
  // The state follows the last message delivered, so a frame has to run between posting one and
  // asking.
  Frame();
  EXPECT_EQ(Real("steam_is_overlay_activated"), 1);
  EXPECT_TRUE(Logged("Steam overlay now active\n"));
  Post(steam::kMsgGameOverlayActivated, steam::GameOverlayActivated_t{0});
  Frame();
  EXPECT_EQ(Real("steam_is_overlay_activated"), 0);
}

TEST_F(SteamTest, TwoScreenshotKeyPressesAnswerOnceAndAScreenshotFileIsHandedOverFromTheSaveArea) {
  Started();
  Post(steam::kMsgScreenshotRequested, steam::ScreenshotRequested_t{0});
  Post(steam::kMsgScreenshotRequested, steam::ScreenshotRequested_t{0});
  Frame();
  EXPECT_EQ(Real("steam_is_screenshot_requested"), 1);
  // Asking also clears the request. It is a flag and not a counter: two presses before the first
  // question leave nothing for the second.
  EXPECT_EQ(Real("steam_is_screenshot_requested"), 0);
  testsupport::WriteFile(save + "/shot.png", "png");
  EXPECT_EQ(Real("steam_send_screenshot", {"shot.png", 64, 32}), 42);
  // The client gets the full path in the save area, not the bare name the game passed.
  EXPECT_EQ(CountCalls("AddScreenshotToLibrary " + save + "/shot.png 64 32"), 1u);
  EXPECT_EQ(Real("steam_send_screenshot", {"none.png", 64, 32}), -1);
  EXPECT_TRUE(Logged("steam_send_screenshot: failed to find file none.png\n"));
}

TEST_F(SteamTest, AKnownPersonaNameComesAsAnEventInTheNextAsyncStageEachCallWithANewId) {
  Set("friend_name", "Robin");
  Started();
  // The id must travel as an integer: as a double, 76561197960265729 would round to
  // 76561197960265728, another user.
  const double first = Real("steam_get_user_persona_name", {Arg::Int64(76561197960265729ll)});
  // Asking for the same user again is not merged with the first request; each call gets its own id
  // and its own event.
  const double second = Real("steam_get_user_persona_name", {Arg::Int64(76561197960265729ll)});
  EXPECT_NE(first, second);
  std::vector<Event> events = AsyncEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["id"], std::to_string(int(first)));
  EXPECT_EQ(events[0]["event_type"], "user_persona_name");
  EXPECT_EQ(events[0]["persona_name"], "Robin");
  EXPECT_EQ(events[0]["steamid"], "76561197960265729");
  // A name the client must fetch first: an id, no event.
  Set("persona_known", "0");
  // The id only says that the request was accepted, so a caller must not count on an event in the
  // next stage.
  EXPECT_GE(Real("steam_get_user_persona_name", {Arg::Int64(5)}), 0);
  EXPECT_TRUE(AsyncEvents().empty());
}

// ---- cloud files ------------------------------------------------------------------------------------
TEST_F(SteamTest, CloudFilesWriteAndReadBackUpToTheFirstZeroByteAndSizesAreClampedToTheText) {
  Started();
  EXPECT_EQ(Real("steam_file_write", {"a.txt", "hello", 5}), 1);
  EXPECT_EQ(CountCalls("FileForget a.txt"), 1u);
  // 4294967295 is 0xFFFFFFFF, all 32 bits set.
  EXPECT_EQ(CountCalls("SetSyncPlatforms a.txt 4294967295"), 1u);
  EXPECT_EQ(Text("steam_file_read", {"a.txt"}), "hello");
  EXPECT_EQ(Real("steam_file_size", {"a.txt"}), 5);
  EXPECT_EQ(Real("steam_file_exists", {"a.txt"}), 1);
  // A size past the text writes the text and its closing zero only.
  EXPECT_EQ(Real("steam_file_write", {"b.txt", "hi", 1000000}), 1);
  // "hi" is two bytes and its closing zero makes three, so 1000000 is cut to 3. The 5 given for
  // "hello" above stays 5, without the zero.
  EXPECT_EQ(CountCalls("FileWrite b.txt 3"), 1u);
  EXPECT_EQ(Real("steam_file_write", {"c.txt", "hi", -4}), 1);
  // A negative size is raised to 0 and the write still succeeds, leaving an empty file.
  EXPECT_EQ(CountCalls("FileWrite c.txt 0"), 1u);
  // A zero byte in the middle ends what is read.
  testsupport::WriteFile(save + "/zero.bin", std::string("ab\0cd", 5));
  EXPECT_EQ(Real("steam_file_write_file", {"z", "zero.bin"}), 1);
  // All five bytes are stored, the zero and "cd" included; only reading them back as text stops
  // early.
  EXPECT_EQ(Real("steam_file_size", {"z"}), 5);
  EXPECT_EQ(Text("steam_file_read", {"z"}), "ab");
  // A missing file reads as empty text, so the log line is what tells it from a file that is
  // really empty.
  EXPECT_EQ(Text("steam_file_read", {"missing"}), "");
  EXPECT_TRUE(Logged("File read failed: file does not exist\n"));
  EXPECT_EQ(Real("steam_file_delete", {"a.txt"}), 1);
  EXPECT_EQ(Real("steam_file_exists", {"a.txt"}), 0);
  EXPECT_EQ(Real("steam_get_quota_total"), 1000);
  EXPECT_EQ(Real("steam_get_quota_free"), 600);
}

TEST_F(SteamTest, ALocalFileIsTakenFromTheSaveAreaBeforeTheGameFolder) {
  Started();
  testsupport::WriteFile(game + "/both.txt", "game");
  // Only the game folder has the file at this point, so this is the fallback; once the save area
  // has one of the same name, that copy wins.
  EXPECT_EQ(Real("steam_file_write_file", {"c1", "both.txt"}), 1);
  EXPECT_EQ(Text("steam_file_read", {"c1"}), "game");
  testsupport::WriteFile(save + "/both.txt", "saved");
  // A new cloud name for each write keeps an earlier copy from passing for the later one.
  EXPECT_EQ(Real("steam_file_write_file", {"c2", "both.txt"}), 1);
  EXPECT_EQ(Text("steam_file_read", {"c2"}), "saved");
  EXPECT_EQ(Real("steam_file_write_file", {"c3", "nowhere.txt"}), 0);
  EXPECT_TRUE(Logged("Failed to find local file nowhere.txt\n"));
}

TEST_F(SteamTest, PublishingSharesTheFilesThenPublishesAndRefusesASecondPublishMeanwhile) {
  Started();
  // Publishing works on files already in cloud storage, so the item is written there first; the
  // last call of this test shows the refusal without it.
  Real("steam_file_write", {"item.dat", "x", 1});
  // 1 means only that the publish has begun. It then takes two frames: the share result starts the
  // publishing, and the publish result ends it.
  EXPECT_EQ(Real("steam_publish_workshop_file", {"item.dat", "", "Title", "Text"}), 1);
  EXPECT_EQ(CountCalls("FileShare item.dat"), 1u);
  // The first publish still waits for its share result, so this one is turned away.
  EXPECT_EQ(Real("steam_publish_workshop_file", {"item.dat", "", "Title", "Text"}), 0);
  EXPECT_TRUE(Logged("Workshop publish already in progress...\n"));
  Frame();  // the share result: publish
  EXPECT_EQ(CountCalls("PublishWorkshopFile item.dat [] 480 Title Text 0 0"), 1u);
  Frame();  // the publish result
  EXPECT_TRUE(Logged("workshop publish success\n"));
  // Still one share, so the refused call did not reach the client.
  EXPECT_EQ(CountCalls("FileShare item.dat"), 1u);
  // Idle again; a failed share ends the publish without publishing.
  Set("share_result", "9");
  Real("steam_file_write", {"prev.png", "p", 1});
  EXPECT_EQ(Real("steam_publish_workshop_file", {"item.dat", "prev.png", "T", "D"}), 1);
  Frame();
  EXPECT_TRUE(Logged("File share failed with error: 9\n"));
  // Had the share succeeded, this call would carry the preview's name in the brackets.
  EXPECT_EQ(CountCalls("PublishWorkshopFile item.dat [prev.png] 480 T D 0 0"), 0u);
  // The refusal is for the missing file, not for a publish in progress, so the failed share did
  // leave the state idle.
  EXPECT_EQ(Real("steam_publish_workshop_file", {"missing", "", "T", "D"}), 0);
  EXPECT_TRUE(Logged("Write file \"missing\" to remote storage first\n"));
}

}  // namespace
}  // namespace steamtest
