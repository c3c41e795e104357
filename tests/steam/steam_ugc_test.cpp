// Workshop items against the fake client library.
#include <string>

#include "core/rvalue.h"
#include "steam_test_fixture.h"

namespace steamtest {
namespace {

TEST_F(SteamTest, SubscribedItemsFoldersJoinTheAllowListOnceEachAndLegacyItemsByTheirFolder) {
  // The folder sits beside the save area, not in it, so whatever the allow list covers there comes
  // from the Workshop items. The path holds "..", which is why the log check below accepts the
  // resolved form or the form as given.
  const std::string items = save + "/../workshop";
  os::MakeDirs(items + "/11");
  os::MakeDirs(items + "/12");
  testsupport::WriteFile(items + "/12/legacy.bin", "x");
  // The items must be set before Started(), since the log lines about them are expected straight
  // after it, with no frame run.
  Set("subscribed", "11,12");
  Set("item.11.folder", (items + "/11").c_str());
  // Item 12 reports the path of a file instead of a folder.
  Set("item.12.folder", (items + "/12/legacy.bin").c_str());
  Set("item.12.state", "6");
  Started();
  EXPECT_TRUE(Logged("Found 2 subscribed items\n"));
  EXPECT_TRUE(Logged("Adding Workshop Item to whitelist: " + os::RealPath(items) + "/11\n") ||
              Logged("Adding Workshop Item to whitelist: " + items + "/11\n"))
      << DebugText();
  EXPECT_TRUE(AllowList_Covers(ALLOW_SAVE, (items + "/12/legacy.bin").c_str()));
  // As text, "/1" is the beginning of both "/11" and "/12", so a comparison that stopped at the
  // end of the shorter string would wrongly cover it.
  EXPECT_FALSE(AllowList_Covers(ALLOW_SAVE, (items + "/1").c_str()));  // whole components only
  // An installed message for the same item adds nothing new; its event comes.
  const size_t before = DebugText().size();
  // The app id comes first here and the item second; the subscribed message below has them the
  // other way round.
  Post(steam::kMsgItemInstalled, steam::ItemInstalled_t{480, 11});
  std::vector<Event> events = Frame();
  EXPECT_EQ(DebugText().find("Adding Workshop Item", before), std::string::npos);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["event_type"], "ugc_item_installed");
  EXPECT_EQ(events[0]["published_file_id"], "11");
  // A message for another app posts nothing.
  Post(steam::kMsgRemoteStoragePublishedFileSubscribed, steam::RemoteStoragePublishedFileSubscribed_t{11, 999});
  EXPECT_TRUE(Frame().empty());
}

TEST_F(SteamTest, TagsAreTheStringsOfTheArraysFirstRowAndNoStringsCallsNothing) {
  Started();
  RValue update = Call("steam_ugc_start_item_update", {480, Arg::Int64(10)});
  // The handle stays a 64-bit integer, since a real cannot hold every such value exactly.
  ASSERT_EQ(update.Kind(), VALUE_INT64);
  RValue tags;
  RValue_MakeUndefined(&tags);
  RValue element;
  // The null marks a slot that gets the number 5 instead of a string. The client is expected to
  // see "one two", so the middle element is skipped and does not end the list.
  const char* texts[] = {"one", nullptr, "two"};
  for (int i = 0; i < 3; ++i) {
    if (texts[i])
      RValue_MakeString(&element, texts[i]);
    else
      RValue_MakeReal(&element, 5);
    RValue_SetIndexed(&tags, &element, i);
    RValue_Free(&element);
  }
  std::vector<RValue> args(2);
  args[0] = update;
  args[1] = tags;
  RValue r = testsupport::CallBuiltin("steam_ugc_set_item_tags", args);
  EXPECT_EQ(RValue_ToReal(&r), 1);
  EXPECT_EQ(CountCalls("SetItemTags one two"), 1u);
  RValue numbers;
  RValue_MakeUndefined(&numbers);
  RValue_MakeReal(&element, 1);
  RValue_SetIndexed(&numbers, &element, 0);
  args[1] = numbers;
  r = testsupport::CallBuiltin("steam_ugc_set_item_tags", args);
  EXPECT_EQ(RValue_ToReal(&r), 0);
  // Each client call is one line in the log, so a second tag call, even one with no tags, would
  // put "SetItemTags" right after the first line.
  EXPECT_EQ(Calls().find("SetItemTags one two\nSetItemTags"), std::string::npos);
  RValue_Free(&tags);
  RValue_Free(&numbers);
}

TEST_F(SteamTest, UpdateProgressFillsTheMapWithTheStatusName) {
  Started();
  RValue update = Call("steam_ugc_start_item_update", {480, Arg::Int64(10)});
  const int map = int(DsMap_Create());
  struct Case {
    const char* status;
    // 3 has a name, while 7 and -1 try a status above and one below the named ones.
    const char* name;
  } cases[] = {{"3", "UploadingContent"}, {"7", "unknown"}, {"-1", "unknown"}};
  for (const Case& c : cases) {
    // The same map serves all the cases, so each call has to overwrite the entry: if it did not,
    // the second pass would still find "UploadingContent".
    Set("update_status", c.status);
    std::vector<RValue> args(2);
    args[0] = update;
    RValue_MakeReal(&args[1], map);
    RValue r = testsupport::CallBuiltin("steam_ugc_get_item_update_progress", args);
    EXPECT_EQ(RValue_ToReal(&r), 1);
    // Taken only after the builtin has returned and held to the end of this pass, so it covers the
    // whole walk over the entries.
    DsMutexLock ds;
    CDS_Map* m = DsMap_Get(map);
    ASSERT_NE(m, nullptr);
    std::string status;
    for (CDS_MapEntry* x = m->First(); x; x = m->Next(x))
      if (std::string(RValue_ToTempString(&x->key)) == "status_string") status = RValue_ToTempString(&x->value);
    EXPECT_EQ(status, c.name);
  }
  std::vector<RValue> args(2);
  args[0] = update;
  // -1 is no map, yet the answer is still 1, so the result does not tell a caller that a map was
  // filled.
  RValue_MakeReal(&args[1], -1);
  RValue r = testsupport::CallBuiltin("steam_ugc_get_item_update_progress", args);
  EXPECT_EQ(RValue_ToReal(&r), 1);
  DsMap_Destroy(map);
}

TEST_F(SteamTest, QueryResultsListTheirItemsReleaseTheQueryAndCarryNoListWhenEmpty) {
  Started();
  RValue query = Call("steam_ugc_create_query_all", {0, 0, 1});
  ASSERT_EQ(query.Kind(), VALUE_INT64);
  // The caller gives three numbers; the app id 480 and one more 0 are supplied on the way to the
  // client.
  EXPECT_EQ(CountCalls("CreateQueryAllUGCRequest 0 0 0 480 1"), 1u);
  std::vector<RValue> args(1, query);
  RValue id = testsupport::CallBuiltin("steam_ugc_send_query", args);
  std::vector<Event> events = Frame();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["event_type"], "ugc_query");
  // The value returned by the send is what pairs an event with its request.
  EXPECT_EQ(events[0]["id"], RValue_ToTempString(&id));
  EXPECT_EQ(events[0]["num_results"], "0");
  EXPECT_EQ(events[0].count("results_list"), 0u);
  EXPECT_EQ(CountCalls("ReleaseQueryUGCRequest 5001"), 1u);

  Set("query_results", "3");  // the fake cannot give result 1: two maps in the list
  testsupport::CallBuiltin("steam_ugc_send_query", args);
  events = Frame();
  ASSERT_EQ(events.size(), 1u);
  // This is the client's own count: it stays 3 although one result could not be read, so it must
  // not be taken as the length of the list.
  EXPECT_EQ(events[0]["num_results"], "3");
  ASSERT_EQ(events[0].count("results_list"), 1u);
  // Calls are counted from the start of the test, so the second send brings the total to 2.
  EXPECT_EQ(CountCalls("ReleaseQueryUGCRequest 5001"), 2u);
}

TEST_F(SteamTest, DownloadsGoIntoTheSaveAreaUnderAPlainNameOnly) {
  Started();
  const double id = Real("steam_ugc_download", {Arg::Int64(66), "item.bin"});
  EXPECT_GE(id, 0);
  // The name is joined to the save directory with no separator between them, so the directory must
  // already end in one.
  EXPECT_EQ(CountCalls("UGCDownloadToLocation 66 " + LoadSave_GetSaveDirectory() + "item.bin 0"), 1u);
  std::vector<Event> events = Frame();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["event_type"], "ugc_download");
  EXPECT_EQ(events[0]["dest_filename"], "item.bin");
  // The item's own name is only reported; the file is stored under the name the caller chose.
  EXPECT_EQ(events[0]["original_filename"], "original.bin");
  EXPECT_EQ(events[0]["ugc_handle"], "66");
  // A backslash is refused like a slash, even though some systems allow it inside a file name.
  for (const char* name : {"../x.bin", "sub/item.bin", "..", "a\\b", ""}) {
    EXPECT_EQ(Real("steam_ugc_download", {Arg::Int64(66), name}), -1) << name;
  }
  // The answer -1 alone would not show that the client was left uncalled, so the log is searched
  // for a destination that climbs out of the folder.
  EXPECT_EQ(Calls().find("UGCDownloadToLocation 66 " + LoadSave_GetSaveDirectory() + ".."), std::string::npos);
}

TEST_F(SteamTest, CreateSubscribeAndDetailsRequestsAnswerWithTheirEvents) {
  Started();
  const double create = Real("steam_ugc_create_item", {480, 0});
  const double subscribe = Real("steam_ugc_subscribe_item", {Arg::Int64(31337)});
  const double details = Real("steam_ugc_request_item_details", {Arg::Int64(31337), 60});
  std::vector<Event> events = Frame();
  ASSERT_EQ(events.size(), 3u);
  // All three requests are open at once, so each answer is matched by its id and the order of
  // arrival does not matter.
  for (Event& e : events) {
    EXPECT_EQ(e["result"], "1");
    // The id comes back as a real and the event holds it as text. Without the cast to int, an id
    // of 7 would be compared as "7.000000".
    if (e["id"] == std::to_string(int(create))) {
      EXPECT_EQ(e["event_type"], "ugc_create_item");
      EXPECT_EQ(e["published_file_id"], "31337");
      EXPECT_EQ(e["legal_agreement_required"], "0");
    } else if (e["id"] == std::to_string(int(subscribe))) {
      EXPECT_EQ(e["event_type"], "ugc_subscribe_item");
    } else {
      EXPECT_EQ(e["id"], std::to_string(int(details)));
      EXPECT_EQ(e["event_type"], "ugc_item_details");
      EXPECT_EQ(e["title"], "Details");
    }
  }
}

}  // namespace
}  // namespace steamtest
