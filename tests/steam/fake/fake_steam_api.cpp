// A fake Steam client library for the tests: it exports the entry points the runner
// resolves, hands out interfaces that answer from settings, records every call, and
// delivers callback messages and call results inside SteamAPI_RunCallbacks as a client
// would. Settings (FakeSteam_Set or FAKE_STEAM_CONFIG), with their defaults:
//   init=1 client=1 missing_from=<version: that interface and every later one is null>
//   app_id=480 steam_id=76561197960266728 logged_on=1 persona=Tester
//   friend_name=<GetFriendPersonaName> persona_known=1 stats=1 stats_result=1
//   stats_game=<app id> achievements=ACH_WIN,ACH_TEN store=1 overlay_enabled=1
//   language=english languages=english,dutch hold_results=0
//   boards=<name=entries,...> (found by FindLeaderboard) share_result=1 publish_result=1
//   subscribed=<id,...> item.<id>.folder item.<id>.state query_results=0
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "steam/fake/fake_steam.h"
#include "platform/steam_api.h"

using namespace steam;

namespace {

// Answers the runner's Steam calls from a table of text settings and logs many of them, with the
// state kept in one Fake object that F() makes on first use. Work that a client would finish later
// is queued as raw bytes: a Message goes to the callbacks registered for its id, a Result to the
// one registered for its call handle. SteamAPI_RunCallbacks delivers both, messages first. The
// runner initialises, takes a client and its interfaces, registers callbacks and then runs them; a
// test works on the same state through the FakeSteam_ functions. Nothing is locked, so calls must
// not overlap between threads.
struct Message {
  int32_t id;
  std::vector<uint8_t> bytes;
};
// An answer waiting for delivery. The handle in call is what the caller got back from the request
// and registers its callback under.
struct Result {
  SteamAPICall_t call;
  std::vector<uint8_t> bytes;
  bool ioFailure;
};

// Everything a reset must forget sits in this one object, so that deleting it is the whole reset.
// The callback pointers are borrowed from the runner and are not freed here.
struct Fake {
  std::map<std::string, std::string> config;
  std::string calls;
  // A multimap, because several callbacks may listen for the same message id.
  std::multimap<int32_t, CCallbackBase*> callbacks;
  // One callback per call handle; registering a second one for the same handle replaces the first.
  std::map<SteamAPICall_t, CCallbackBase*> callResults;
  std::vector<Message> messages;
  std::vector<Result> results;
  // Results made while "hold_results" is set. They stay here until FakeSteam_ReleaseResults moves
  // them to results.
  std::vector<Result> held;
  bool failNext = false;
  SteamAPICall_t nextCall = 1000;
  // File contents by name. A std::string keeps its own length, so contents with zero bytes
  // survive.
  std::map<std::string, std::string> cloud;
  std::map<std::string, int32_t> intStats;
  std::map<std::string, float> floatStats;
  std::map<std::string, bool> achieved;
  std::vector<std::string> boards;  // handle - 1
};
Fake* g = nullptr;

// Builds a Fake with default settings when there is none, as at the start or after a reset.
// References taken from it end with FakeSteam_Reset.
Fake& F() {
  if (!g) g = new Fake();
  return *g;
}

// The fallback applies when the key is absent; a key set to empty text gives empty text. The
// result is a copy, so methods that return a const char* must store it first.
std::string Get(const std::string& key, const std::string& fallback) {
  auto it = F().config.find(key);
  return it == F().config.end() ? fallback : it->second;
}
// Text that does not start with a number reads as 0, not as the fallback.
long long GetInt(const std::string& key, long long fallback) {
  auto it = F().config.find(key);
  return it == F().config.end() ? fallback : std::strtoll(it->second.c_str(), nullptr, 10);
}
unsigned long long GetU64(const std::string& key, unsigned long long fallback) {
  auto it = F().config.find(key);
  return it == F().config.end() ? fallback : std::strtoull(it->second.c_str(), nullptr, 10);
}

// Opens the log file for appending and closes it again per line, so the lines are on disk for
// another process to read, even if this one ends abruptly. A reset clears the text in memory but
// not the file.
void Record(const std::string& line) {
  F().calls += line + "\n";
  if (const char* path = std::getenv("FAKE_STEAM_LOG")) {
    if (std::FILE* f = std::fopen(path, "a")) {
      std::fprintf(f, "%s\n", line.c_str());
      std::fclose(f);
    }
  }
}

// Copies the struct byte for byte, so T must be plain data with no pointers to things that may be
// gone at delivery.
template <typename T>
std::vector<uint8_t> Bytes(const T& m) {
  std::vector<uint8_t> b(sizeof m);
  std::memcpy(b.data(), &m, sizeof m);
  return b;
}

// Queues without delivering, so a callback does not run in the middle of the call that caused it.
template <typename T>
void PostMessage(int32_t id, const T& m) {
  F().messages.push_back({id, Bytes(m)});
}

// A new call whose result `m` comes at the next run (or when released).
template <typename T>
SteamAPICall_t Answer(const T& m) {
  // Handles count up from 1000, so two pending calls cannot share one.
  const SteamAPICall_t call = F().nextCall++;
  Result r{call, Bytes(m), false};
  // Read when the answer is made. Clearing the setting later does not free results already held.
  if (GetInt("hold_results", 0))
    F().held.push_back(r);
  else
    F().results.push_back(r);
  return call;
}

uint32_t AppId() { return uint32_t(GetInt("app_id", 480)); }

// Compares the part of each item before any '=', so "best=3,daily=12" contains "daily". Empty
// items are skipped, which means an empty name is in no list.
bool InList(const std::string& list, const std::string& name) {
  size_t from = 0;
  // The last item sets comma to the list's size and from to one past it, which ends the loop.
  while (from <= list.size()) {
    size_t comma = list.find(',', from);
    if (comma == std::string::npos) comma = list.size();
    std::string item = list.substr(from, comma - from);
    const size_t eq = item.find('=');
    if (eq != std::string::npos) item = item.substr(0, eq);
    if (!item.empty() && item == name) return true;
    from = comma + 1;
  }
  return false;
}

// Splits comma-separated numbers: "12,34" gives 12 and 34, and empty text gives an empty list.
std::vector<unsigned long long> Ids(const std::string& list) {
  std::vector<unsigned long long> out;
  const char* p = list.c_str();
  while (*p) {
    char* end = nullptr;
    out.push_back(std::strtoull(p, &end, 10));
    if (end == p) break;
    p = *end == ',' ? end + 1 : end;
  }
  return out;
}

// Cuts text that is too long and still ends it with a zero. The "%s" keeps percent signs in the
// text from being read as formats.
void CopyText(char* dst, size_t size, const std::string& text) { std::snprintf(dst, size, "%s", text.c_str()); }

class User final : public ISteamUser {
public:
  bool BLoggedOn() override { return GetInt("logged_on", 1) != 0; }
  CSteamID GetSteamID() override { return GetU64("steam_id", 76561197960266728ull); }
};

// Both name getters share name_, so a returned pointer holds until the next call of either one.
class Friends final : public ISteamFriends {
public:
  const char* GetPersonaName() override {
    name_ = Get("persona", "Tester");
    return name_.c_str();
  }
  const char* GetFriendPersonaName(CSteamID user) override {
    // Without the setting the name includes the id, so names of different users can be told apart.
    name_ = Get("friend_name", "Friend" + std::to_string(user));
    return name_.c_str();
  }
  // True means the name still has to be fetched, hence the inverted setting: with persona_known at
  // its default of 1 this returns false. No message follows by itself; a test that wants one posts
  // it.
  bool RequestUserInformation(CSteamID user, bool) override {
    Record("RequestUserInformation " + std::to_string(user));
    return GetInt("persona_known", 1) == 0;
  }
  void ActivateGameOverlay(const char* dialog) override { Record(std::string("ActivateGameOverlay ") + dialog); }
  void ActivateGameOverlayToUser(const char* dialog, CSteamID user) override {
    Record(std::string("ActivateGameOverlayToUser ") + dialog + " " + std::to_string(user));
  }
  void ActivateGameOverlayToWebPage(const char* url) override { Record(std::string("ActivateGameOverlayToWebPage ") + url); }
  void ActivateGameOverlayToStore(uint32_t appId, int32_t flag) override {
    Record("ActivateGameOverlayToStore " + std::to_string(appId) + " " + std::to_string(flag));
  }

private:
  std::string name_;
};

class Utils final : public ISteamUtils {
public:
  uint32_t GetAppID() override { return AppId(); }
  bool IsOverlayEnabled() override { return GetInt("overlay_enabled", 1) != 0; }
};

class UserStats final : public ISteamUserStats {
public:
  // Returns true whatever the settings say. With stats=0 no message is posted, so the runner is
  // left waiting; stats_game lets the message carry another game's id, and stats_result a failing
  // result.
  bool RequestCurrentStats() override {
    Record("RequestCurrentStats");
    if (GetInt("stats", 1)) {
      UserStatsReceived_t m{};
      m.gameId = GetU64("stats_game", AppId());
      m.result = int32_t(GetInt("stats_result", 1));
      PostMessage(kMsgUserStatsReceived, m);
    }
    return true;
  }
  // An unset stat returns false and leaves *value alone. Float and int stats live in separate
  // maps, so one set as an int is not found here.
  bool GetStat(const char* name, float* value) override {
    auto it = F().floatStats.find(name);
    if (it == F().floatStats.end()) return false;
    *value = it->second;
    return true;
  }
  bool GetStat(const char* name, int32_t* value) override {
    auto it = F().intStats.find(name);
    if (it == F().intStats.end()) return false;
    *value = it->second;
    return true;
  }
  bool SetStat(const char* name, float value) override {
    // std::to_string writes six decimals, so 1.5 appears in the log as 1.500000.
    Record(std::string("SetStat float ") + name + " " + std::to_string(value));
    F().floatStats[name] = value;
    return true;
  }
  bool SetStat(const char* name, int32_t value) override {
    Record(std::string("SetStat int ") + name + " " + std::to_string(value));
    F().intStats[name] = value;
    return true;
  }
  // Keeps the rate of the latest call and does not average over earlier ones: a count of 10 over a
  // length of 4 stores 2.5. A length of 0 or less stores 0 instead of dividing.
  bool UpdateAvgRateStat(const char* name, float count, double length) override {
    Record(std::string("UpdateAvgRateStat ") + name);
    F().floatStats[name] = length > 0 ? float(count / length) : 0.0f;
    return true;
  }
  // A name outside the "achievements" setting is refused. A listed name that was not set yet reads
  // as false, because the map creates it that way.
  bool GetAchievement(const char* name, bool* achieved) override {
    if (!InList(Get("achievements", "ACH_WIN,ACH_TEN"), name)) return false;
    *achieved = F().achieved[name];
    return true;
  }
  // Logged before the name is checked, so a refused call still shows in the log.
  bool SetAchievement(const char* name) override {
    Record(std::string("SetAchievement ") + name);
    if (!InList(Get("achievements", "ACH_WIN,ACH_TEN"), name)) return false;
    F().achieved[name] = true;
    return true;
  }
  bool ClearAchievement(const char* name) override {
    Record(std::string("ClearAchievement ") + name);
    if (!InList(Get("achievements", "ACH_WIN,ACH_TEN"), name)) return false;
    F().achieved[name] = false;
    return true;
  }
  // With store=0 it fails at once and posts no message; otherwise the stored message comes at the
  // next run.
  bool StoreStats() override {
    Record("StoreStats");
    if (!GetInt("store", 1)) return false;
    UserStatsStored_t m{};
    m.gameId = AppId();
    m.result = 1;
    PostMessage(kMsgUserStatsStored, m);
    return true;
  }
  // Just logs the call: stats and achievements set earlier keep their values.
  bool ResetAllStats(bool achievementsToo) override {
    Record(std::string("ResetAllStats ") + (achievementsToo ? "1" : "0"));
    return true;
  }
  SteamAPICall_t FindLeaderboard(const char* name) override {
    Record(std::string("FindLeaderboard ") + name);
    // Zeroed, so an unlisted board still gets an answer, with found and board both 0.
    LeaderboardFindResult_t m{};
    if (InList(Get("boards", ""), name)) {
      m.board = Board(name);
      m.found = 1;
    }
    return Answer(m);
  }
  // Succeeds for any name. A board missing from the "boards" setting gets a handle but has no
  // entries.
  SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sort, int32_t display) override {
    Record(std::string("FindOrCreateLeaderboard ") + name + " " + std::to_string(sort) + " " + std::to_string(display));
    LeaderboardFindResult_t m{};
    m.board = Board(name);
    m.found = 1;
    return Answer(m);
  }
  SteamAPICall_t UploadLeaderboardScore(uint64_t board, int32_t method, int32_t score, const int32_t* details,
                                        int32_t count) override {
    // Details follow their count on the same line: two details 5 and 6 end it with "2 5 6".
    std::string line = "UploadLeaderboardScore " + BoardName(board) + " " + std::to_string(method) + " " +
                       std::to_string(score) + " " + std::to_string(count);
    for (int32_t i = 0; i < count; ++i) line += " " + std::to_string(details[i]);
    Record(line);
    LeaderboardScoreUploaded_t m{};
    m.success = 1;
    m.board = board;
    m.score = score;
    m.scoreChanged = method == 2 ? 1 : 0;
    return Answer(m);
  }
  SteamAPICall_t DownloadLeaderboardEntries(uint64_t board, int32_t type, int32_t start, int32_t end) override {
    Record("DownloadLeaderboardEntries " + BoardName(board) + " " + std::to_string(type) + " " + std::to_string(start) +
           " " + std::to_string(end));
    LeaderboardScoresDownloaded_t m{};
    m.board = board;
    // The board's handle doubles as the entries handle. The count comes from the "boards" setting,
    // whatever range was asked for.
    m.entries = board;
    m.count = int32_t(EntryCount(BoardName(board)));
    return Answer(m);
  }
  const char* GetLeaderboardName(uint64_t board) override {
    name_ = BoardName(board);
    return name_.c_str();
  }
  // Makes entries up from the index alone: index 0 has rank 1 and score 1000, index 1 rank 2 and
  // score 999. Just the first entry has details, and they are written when the caller has room for
  // both; detailCount says 2 either way.
  bool GetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, LeaderboardEntry_t* entry, int32_t* details,
                                     int32_t capacity) override {
    entry->user = 76561197960265728ull + uint64_t(index);
    entry->globalRank = index + 1;
    entry->score = 1000 - index;
    entry->detailCount = index == 0 ? 2 : 0;
    if (index == 0 && capacity >= 2) {
      details[0] = 0x64636261;  // "abcd"
      details[1] = 0x65;        // "e"
    }
    entry->ugc = 0;
    return true;
  }

private:
  // Handles are the position plus one, so 0 can mean no board. Asking again for a known name gives
  // the same handle.
  static uint64_t Board(const std::string& name) {
    for (size_t i = 0; i < F().boards.size(); ++i)
      if (F().boards[i] == name) return i + 1;
    F().boards.push_back(name);
    return F().boards.size();
  }
  // Gives empty text for 0 or a handle that was not given out, for instance one kept from before a
  // reset.
  static std::string BoardName(uint64_t board) {
    return board >= 1 && board <= F().boards.size() ? F().boards[board - 1] : std::string();
  }
  // Reads the number after "name=": with "best=3,daily=12", "daily" gives 12. A board listed
  // without '=' has 0 entries.
  static long EntryCount(const std::string& name) {
    const std::string list = Get("boards", "");
    const size_t at = list.find(name + "=");
    return at == std::string::npos ? 0 : std::strtol(list.c_str() + at + name.size() + 1, nullptr, 10);
  }
  std::string name_;
};

// Both getters write to text_, so the current language must be copied before the list of languages
// is asked for.
class Apps final : public ISteamApps {
public:
  const char* GetCurrentGameLanguage() override {
    text_ = Get("language", "english");
    return text_.c_str();
  }
  const char* GetAvailableGameLanguages() override {
    text_ = Get("languages", "english,dutch");
    return text_.c_str();
  }

private:
  std::string text_;
};

class Storage final : public ISteamRemoteStorage {
public:
  // Replaces any earlier contents. The size is passed on explicitly so that zero bytes do not end
  // the file early.
  bool FileWrite(const char* name, const void* data, int32_t size) override {
    Record(std::string("FileWrite ") + name + " " + std::to_string(size));
    F().cloud[name] = std::string(static_cast<const char*>(data), size_t(size));
    return true;
  }
  // Copies at most size bytes and returns how many. A missing file gives 0, the same as an empty
  // one, so FileExists is what tells them apart.
  int32_t FileRead(const char* name, void* data, int32_t size) override {
    auto it = F().cloud.find(name);
    if (it == F().cloud.end()) return 0;
    const int32_t n = std::min<int32_t>(size, int32_t(it->second.size()));
    std::memcpy(data, it->second.data(), size_t(n));
    return n;
  }
  bool FileForget(const char* name) override {
    Record(std::string("FileForget ") + name);
    return true;
  }
  bool FileDelete(const char* name) override { return F().cloud.erase(name) > 0; }
  // Does not look whether the file exists; success or failure comes from share_result alone.
  SteamAPICall_t FileShare(const char* name) override {
    Record(std::string("FileShare ") + name);
    RemoteStorageFileShareResult_t m{};
    m.result = int32_t(GetInt("share_result", 1));
    CopyText(m.name, sizeof m.name, name);
    return Answer(m);
  }
  bool SetSyncPlatforms(const char* name, uint32_t platforms) override {
    Record(std::string("SetSyncPlatforms ") + name + " " + std::to_string(platforms));
    return true;
  }
  bool FileExists(const char* name) override { return F().cloud.count(name) > 0; }
  // A written file counts as persisted at once, with no upload stage in between.
  bool FilePersisted(const char* name) override { return F().cloud.count(name) > 0; }
  int32_t GetFileSize(const char* name) override {
    auto it = F().cloud.find(name);
    return it == F().cloud.end() ? 0 : int32_t(it->second.size());
  }
  bool GetQuota(int32_t* total, int32_t* available) override {
    *total = 1000;
    *available = 600;
    return true;
  }
  bool IsCloudEnabledForAccount() override { return true; }
  bool IsCloudEnabledForApp() override { return true; }
  // Answers with success but writes nothing at the location.
  SteamAPICall_t UGCDownloadToLocation(uint64_t ugc, const char* location, uint32_t priority) override {
    Record("UGCDownloadToLocation " + std::to_string(ugc) + " " + location + " " + std::to_string(priority));
    RemoteStorageDownloadUGCResult_t m{};
    m.result = 1;
    m.file = ugc;
    m.appId = AppId();
    CopyText(m.name, sizeof m.name, "original.bin");
    return Answer(m);
  }
  SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, uint32_t consumer, const char* title,
                                     const char* description, int32_t visibility, const char* const*, int32_t,
                                     int32_t fileType) override {
    // The brackets make an empty preview visible in the log as "[]".
    Record(std::string("PublishWorkshopFile ") + file + " [" + preview + "] " + std::to_string(consumer) + " " + title +
           " " + description + " " + std::to_string(visibility) + " " + std::to_string(fileType));
    RemoteStoragePublishFileResult_t m{};
    m.result = int32_t(GetInt("publish_result", 1));
    // Sent with a failing publish_result too, so the caller has to go by the result, not the id.
    m.publishedFile = 77;
    return Answer(m);
  }
};

class Screenshots final : public ISteamScreenshots {
public:
  void HookScreenshots(bool hook) override { Record(std::string("HookScreenshots ") + (hook ? "1" : "0")); }
  uint32_t AddScreenshotToLibrary(const char* path, const char*, int32_t width, int32_t height) override {
    Record(std::string("AddScreenshotToLibrary ") + path + " " + std::to_string(width) + " " + std::to_string(height));
    return 42;
  }
};

class Ugc final : public ISteamUGC {
public:
  uint64_t CreateQueryUserUGCRequest(uint32_t account, int32_t list, int32_t matching, int32_t sort, uint32_t creator,
                                     uint32_t consumer, uint32_t page) override {
    Record("CreateQueryUserUGCRequest " + std::to_string(account) + " " + std::to_string(list) + " " +
           std::to_string(matching) + " " + std::to_string(sort) + " " + std::to_string(creator) + " " +
           std::to_string(consumer) + " " + std::to_string(page));
    // Differs from the 5001 of the other query kind, so later log lines such as
    // "SendQueryUGCRequest 5001" show which query they belong to.
    return 5000;
  }
  uint64_t CreateQueryAllUGCRequest(int32_t type, int32_t matching, uint32_t creator, uint32_t consumer,
                                    uint32_t page) override {
    Record("CreateQueryAllUGCRequest " + std::to_string(type) + " " + std::to_string(matching) + " " +
           std::to_string(creator) + " " + std::to_string(consumer) + " " + std::to_string(page));
    return 5001;
  }
  SteamAPICall_t SendQueryUGCRequest(uint64_t query) override {
    Record("SendQueryUGCRequest " + std::to_string(query));
    SteamUGCQueryCompleted_t m{};
    m.query = query;
    m.result = 1;
    m.resultsReturned = uint32_t(GetInt("query_results", 0));
    // Kept apart from the returned count so that mixing the two up shows: 3 returned gives 13
    // matching.
    m.totalMatching = m.resultsReturned + 10;
    return Answer(m);
  }
  // With query_results=3 a caller gets items 900 and 902 and must cope with the gap at index 1.
  // Fields not set here keep what the caller put in them.
  bool GetQueryUGCResult(uint64_t, uint32_t index, SteamUGCDetails_t* d) override {
    if (index == 1) return false;  // one result the client cannot give
    d->publishedFile = 900 + index;
    d->result = 1;
    CopyText(d->title, sizeof d->title, "Item " + std::to_string(index));
    d->owner = 76561197960266728ull;
    return true;
  }
  bool ReleaseQueryUGCRequest(uint64_t query) override {
    Record("ReleaseQueryUGCRequest " + std::to_string(query));
    return true;
  }
  bool AddRequiredTag(uint64_t, const char* tag) override { return Tag("AddRequiredTag", tag); }
  bool AddExcludedTag(uint64_t, const char* tag) override { return Tag("AddExcludedTag", tag); }
  bool SetReturnLongDescription(uint64_t, bool) override { return true; }
  bool SetReturnTotalOnly(uint64_t, bool) override { return true; }
  bool SetAllowCachedResponse(uint64_t, uint32_t) override { return true; }
  bool SetCloudFileNameFilter(uint64_t, const char*) override { return true; }
  bool SetMatchAnyTag(uint64_t, bool) override { return true; }
  bool SetSearchText(uint64_t, const char*) override { return true; }
  bool SetRankedByTrendDays(uint64_t, uint32_t) override { return true; }
  SteamAPICall_t RequestUGCDetails(uint64_t id, uint32_t) override {
    SteamUGCRequestUGCDetailsResult_t m{};
    m.details.publishedFile = id;
    m.details.result = 1;
    CopyText(m.details.title, sizeof m.details.title, "Details");
    return Answer(m);
  }
  SteamAPICall_t CreateItem(uint32_t consumer, int32_t type) override {
    Record("CreateItem " + std::to_string(consumer) + " " + std::to_string(type));
    CreateItemResult_t m{};
    m.result = 1;
    m.publishedFile = 31337;
    return Answer(m);
  }
  // The update handle is the item id plus one, so the two are not interchangeable: item 31337
  // gives 31338.
  uint64_t StartItemUpdate(uint32_t, uint64_t id) override { return id + 1; }
  bool SetItemTitle(uint64_t, const char*) override { return true; }
  bool SetItemDescription(uint64_t, const char*) override { return true; }
  bool SetItemVisibility(uint64_t, int32_t) override { return true; }
  bool SetItemTags(uint64_t, const char* const* tags, int32_t count) override {
    std::string line = "SetItemTags";
    for (int32_t i = 0; i < count; ++i) line += std::string(" ") + tags[i];
    Record(line);
    return true;
  }
  bool SetItemContent(uint64_t, const char* folder) override { return Tag("SetItemContent", folder); }
  bool SetItemPreview(uint64_t, const char* file) override { return Tag("SetItemPreview", file); }
  SteamAPICall_t SubmitItemUpdate(uint64_t, const char*) override {
    SubmitItemUpdateResult_t m{};
    m.result = 1;
    return Answer(m);
  }
  int32_t GetItemUpdateProgress(uint64_t, uint64_t* processed, uint64_t* total) override {
    *processed = 10;
    *total = 20;
    return int32_t(GetInt("update_status", 3));
  }
  // Answers with success but leaves the list alone: GetSubscribedItems keeps reading the
  // "subscribed" setting.
  SteamAPICall_t SubscribeItem(uint64_t id) override {
    RemoteStorageSubscribePublishedFileResult_t m{};
    m.result = 1;
    m.publishedFile = id;
    return Answer(m);
  }
  SteamAPICall_t UnsubscribeItem(uint64_t id) override { return SubscribeItem(id); }
  uint32_t GetNumSubscribedItems() override { return uint32_t(Ids(Get("subscribed", "")).size()); }
  // Fills in at most capacity ids and returns how many it wrote. GetNumSubscribedItems parses the
  // same setting, so an array of that size holds them all.
  uint32_t GetSubscribedItems(uint64_t* ids, uint32_t capacity) override {
    const std::vector<unsigned long long> list = Ids(Get("subscribed", ""));
    uint32_t n = 0;
    for (; n < capacity && n < list.size(); ++n) ids[n] = list[n];
    return n;
  }
  uint32_t GetItemState(uint64_t id) override { return uint32_t(GetInt("item." + std::to_string(id) + ".state", 4)); }
  // An item counts as installed when its folder setting is not empty; otherwise this returns false
  // and leaves the outputs untouched.
  bool GetItemInstallInfo(uint64_t id, uint64_t* size, char* folder, uint32_t capacity, uint32_t* stamp) override {
    const std::string path = Get("item." + std::to_string(id) + ".folder", "");
    if (path.empty()) return false;
    CopyText(folder, capacity, path);
    *size = 123;
    *stamp = 0;
    return true;
  }
  bool GetItemDownloadInfo(uint64_t, uint64_t* downloaded, uint64_t* total) override {
    *downloaded = 5;
    *total = 9;
    return true;
  }

private:
  // Shared by the setters whose text a test may want to see; the query or update handle is not
  // logged.
  static bool Tag(const char* what, const char* text) {
    Record(std::string(what) + " " + text);
    return true;
  }
};

class Client final : public ISteamClient {
public:
  void* GetInterface(HSteamUser user, HSteamPipe pipe, const char* version) override {
    Record(std::string("GetInterface ") + std::to_string(user) + " " + version);
    // Once the named version is asked for, missing_ keeps the later ones null as well, so the
    // order of requests matters. With missing_from=SteamUtils007, a runner that asked for
    // SteamUser018 first has that one and gets nothing from there on.
    if (missing_ || version == Get("missing_from", "-")) {
      missing_ = true;
      return nullptr;
    }
    const std::string v = version;
    // Matches the version text exactly. A different version of the same interface falls through to
    // the pointer at the end, which has no methods behind it.
    if (v == "SteamUser018") return &user_;
    if (v == "SteamFriends015") return &friends_;
    if (v == "SteamUtils007") return &utils_;
    if (v == "STEAMUSERSTATS_INTERFACE_VERSION011") return &stats_;
    if (v == "STEAMAPPS_INTERFACE_VERSION007") return &apps_;
    if (v == "STEAMREMOTESTORAGE_INTERFACE_VERSION013") return &storage_;
    if (v == "STEAMSCREENSHOTS_INTERFACE_VERSION002") return &screenshots_;
    if (v == "STEAMUGC_INTERFACE_VERSION007") return &ugc_;
    return &other_;  // interfaces the runner asks for but never calls
  }
  void SetWarningMessageHook(WarningMessageHook hook) override {
    Record("SetWarningMessageHook");
    // Calls the hook straight away, so a test can see that it was installed and works.
    if (hook) hook(1, "fake steam: warning hook installed\n");
  }
  bool missing_ = false;

private:
  User user_;
  Friends friends_;
  Utils utils_;
  UserStats stats_;
  Apps apps_;
  Storage storage_;
  Screenshots screenshots_;
  Ugc ugc_;
  int other_ = 0;
};
// Kept outside Fake on purpose of lifetime: a reset deletes the state, while interface pointers
// the runner already holds stay valid and reach the new state through F().
Client* g_client = nullptr;

// The runner unloads the library at its Steam shutdown: the state goes with it.
struct FreeAtUnload {
  ~FreeAtUnload() {
    delete g_client;
    g_client = nullptr;
    delete g;
    g = nullptr;
  }
} g_freeAtUnload;

// Overwrites settings of the same key made earlier and leaves the rest. Items without '=' are
// skipped.
void ReadEnvironmentConfig() {
  const char* text = std::getenv("FAKE_STEAM_CONFIG");
  if (!text) return;
  std::string all = text;
  size_t from = 0;
  while (from < all.size()) {
    size_t end = all.find(';', from);
    if (end == std::string::npos) end = all.size();
    const std::string item = all.substr(from, end - from);
    // Splits at the first '=', so a value may contain more of them: "boards=best=3" sets boards to
    // "best=3". A semicolon cannot be part of a value.
    const size_t eq = item.find('=');
    if (eq != std::string::npos) F().config[item.substr(0, eq)] = item.substr(eq + 1);
    from = end + 1;
  }
}

}  // namespace

extern "C" {

// Refuses without logging; SteamAPI_InitSafe is the entry that can succeed.
__attribute__((visibility("default"))) bool SteamAPI_Init() { return false; }

__attribute__((visibility("default"))) bool SteamAPI_InitSafe() {
  // Has to come before the "init" lookup, or init=0 from the environment would have no effect.
  ReadEnvironmentConfig();
  Record("SteamAPI_InitSafe");
  return GetInt("init", 1) != 0;
}

__attribute__((visibility("default"))) ISteamClient* SteamClient() {
  if (!GetInt("client", 1)) return nullptr;
  if (!g_client) g_client = new Client();
  // Every fetch of the client starts with its interfaces available again, so a retry is not
  // spoiled by an earlier missing_from.
  g_client->missing_ = false;
  return g_client;
}

__attribute__((visibility("default"))) void SteamAPI_RunCallbacks() {
  // f stays in use across the callbacks below, so none of them may call FakeSteam_Reset, which
  // deletes the object it refers to.
  Fake& f = F();
  std::vector<Message> messages;
  // Taken out of the queue first: a message posted by a callback waits for the next run and does
  // not disturb this loop.
  messages.swap(f.messages);
  for (Message& m : messages) {
    auto range = f.callbacks.equal_range(m.id);
    // Copied because a callback may register or unregister others while it runs, which could
    // invalidate the map's iterators.
    std::vector<CCallbackBase*> targets;
    for (auto it = range.first; it != range.second; ++it) targets.push_back(it->second);
    for (CCallbackBase* c : targets) c->Run(m.bytes.data());
  }
  std::vector<Result> results;
  // Swapped after the messages are done, so a call answered during a message callback is delivered
  // in this same run, while one made by a result callback waits for the next.
  results.swap(f.results);
  for (Result& r : results) {
    auto it = f.callResults.find(r.call);
    // A result nobody registered for is dropped for good, so the runner must register the handle
    // before the next run.
    if (it == f.callResults.end()) continue;
    CCallbackBase* c = it->second;
    // Removed before it runs, since a call result is delivered once and the callback may register
    // itself again for a new call.
    f.callResults.erase(it);
    // Read after the check above, so a dropped result does not use up the failure. It is cleared
    // before the callback runs and hits one result.
    const bool io = f.failNext;
    f.failNext = false;
    c->Run(r.bytes.data(), io, r.call);
  }
}

// Leaves the state alone, so a test can still read the calls afterwards, until a reset or the
// unload.
__attribute__((visibility("default"))) void SteamAPI_Shutdown() { Record("SteamAPI_Shutdown"); }
__attribute__((visibility("default"))) HSteamUser SteamAPI_GetHSteamUser() { return 7; }
__attribute__((visibility("default"))) HSteamPipe SteamAPI_GetHSteamPipe() { return 9; }

__attribute__((visibility("default"))) void SteamAPI_RegisterCallback(CCallbackBase* callback, int32_t id) {
  Record("RegisterCallback " + std::to_string(id));
  callback->flags |= kCallbackRegistered;
  // Stored on the callback so that SteamAPI_UnregisterCallback can log the id.
  callback->messageId = id;
  F().callbacks.emplace(id, callback);
}

__attribute__((visibility("default"))) void SteamAPI_UnregisterCallback(CCallbackBase* callback) {
  Record("UnregisterCallback " + std::to_string(callback->messageId));
  callback->flags &= uint8_t(~kCallbackRegistered);
  // Walks the whole map, since the same callback may be registered under several ids. erase
  // returns the next entry, which keeps the iterator valid.
  for (auto it = F().callbacks.begin(); it != F().callbacks.end();)
    it = it->second == callback ? F().callbacks.erase(it) : std::next(it);
}

__attribute__((visibility("default"))) void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call) {
  F().callResults[call] = callback;
}

__attribute__((visibility("default"))) void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call) {
  auto it = F().callResults.find(call);
  // Removes the entry only if it still belongs to this callback, so a late unregister cannot take
  // away one that replaced it.
  if (it != F().callResults.end() && it->second == callback) F().callResults.erase(it);
}

// ---- the test side ----
__attribute__((visibility("default"))) void FakeSteam_Reset() {
  // Registered callbacks and held results go too, so the runner must register again to hear
  // anything. Call handles restart at 1000.
  delete g;
  g = nullptr;
}

__attribute__((visibility("default"))) void FakeSteam_Set(const char* key, const char* value) { F().config[key] = value; }

// The pointer goes stale with the next logged call or a reset, so copy the text to keep it.
__attribute__((visibility("default"))) const char* FakeSteam_Calls() { return F().calls.c_str(); }

// Copies the bytes, so the caller's message may go away at once. The size must cover the struct
// that callbacks for this id read.
__attribute__((visibility("default"))) void FakeSteam_Post(int32_t id, const void* message, int32_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(message);
  F().messages.push_back({id, std::vector<uint8_t>(p, p + size)});
}

// Adds them behind results already waiting, in the order they were made. The callbacks run at the
// next SteamAPI_RunCallbacks, not here.
__attribute__((visibility("default"))) void FakeSteam_ReleaseResults() {
  for (Result& r : F().held) F().results.push_back(r);
  F().held.clear();
}

__attribute__((visibility("default"))) void FakeSteam_FailNextResult() { F().failNext = true; }
}
