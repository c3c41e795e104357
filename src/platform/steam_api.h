// The Steam client library as the runner sees it: a shared library, loaded at run time from
// beside the executable, that exports the flat entry points below and hands out interface
// objects by version string. The interfaces hold just the methods the runner calls, in an
// order of our own; a client library is built against this header (the tests build a fake
// one). Without the library the Steam builtins answer as "not initialised".
#pragma once
#include <cstdint>

namespace steam {

// The file looked for beside the executable.
constexpr const char* kLibraryName = "libsteam_api.so";

// The user and pipe handles travel together: both are fetched from the client after it starts and
// handed to ISteamClient::GetInterface.
typedef int32_t HSteamUser;
typedef int32_t HSteamPipe;
typedef uint64_t SteamAPICall_t;  // 0: no call
typedef uint64_t CSteamID;         // the low 32 bits are the account id

// Receives messages inside SteamAPI_RunCallbacks. Bit 0 of `flags` says registered.
class CCallbackBase {
public:
  // Results of a SteamAPICall_t arrive through this overload, plain messages through the one
  // below. The client calls both through the vtable, so their order and signatures are a binary
  // contract, and changing either means rebuilding both sides.
  virtual void Run(void* message, bool ioFailure, SteamAPICall_t call) = 0;
  virtual void Run(void* message) = 0;
  virtual int GetCallbackSizeBytes() = 0;
  // Data members follow the vtable pointer: on a 64-bit build flags sits at byte 8 and messageId,
  // aligned to 4, at byte 12. Moving them changes what a client library built against this header
  // sees.
  uint8_t flags = 0;
  int32_t messageId = 0;

protected:
  // Protected and non-virtual, so a callback cannot be deleted through this base from outside, and
  // no destructor entry is added to the vtable.
  ~CCallbackBase() = default;
};

constexpr uint8_t kCallbackRegistered = 1;

// ---- messages (id, then layout) -------------------------------------------------------------
enum : int32_t {
  // The id tells a receiver which struct the void pointer given to Run points at. Nothing in the
  // message itself names its type, so a wrong pairing compiles and then misreads memory.
  kMsgGameOverlayActivated = 331,
  kMsgUserStatsReceived = 1101,
  kMsgUserStatsStored = 1102,
  kMsgUserAchievementStored = 1103,
  kMsgLeaderboardFindResult = 1104,
  kMsgLeaderboardScoresDownloaded = 1105,
  kMsgLeaderboardScoreUploaded = 1106,
  kMsgRemoteStorageFileShareResult = 1307,
  kMsgRemoteStoragePublishFileResult = 1309,
  kMsgRemoteStorageSubscribePublishedFileResult = 1313,
  kMsgRemoteStorageUnsubscribePublishedFileResult = 1315,
  kMsgRemoteStorageDownloadUGCResult = 1317,
  kMsgRemoteStoragePublishedFileSubscribed = 1321,
  kMsgRemoteStoragePublishedFileUnsubscribed = 1322,
  kMsgScreenshotRequested = 2302,
  kMsgSteamUGCQueryCompleted = 3401,
  kMsgSteamUGCRequestUGCDetailsResult = 3402,
  kMsgCreateItemResult = 3403,
  kMsgSubmitItemUpdateResult = 3404,
  kMsgItemInstalled = 3405,
};

// The reserved word fills bytes 12 to 15, which alignment would leave as a gap anyway, so user
// starts at byte 16. Messages cross a library boundary as raw memory, so field order and widths
// must match on both sides.
struct UserStatsReceived_t {
  uint64_t gameId;
  int32_t result;  // 1: OK
  uint32_t reserved;
  CSteamID user;
};
struct UserStatsStored_t {
  uint64_t gameId;
  int32_t result;
  uint32_t reserved;
};
// The name occupies bytes 9 to 136 and progress is aligned up to byte 140, so shortening or
// lengthening the array can move both counters.
struct UserAchievementStored_t {
  uint64_t gameId;
  bool groupAchievement;
  char name[128];
  uint32_t progress;
  uint32_t maxProgress;
};
struct LeaderboardFindResult_t {
  uint64_t board;
  uint8_t found;
};
// The entries value is a handle, not a pointer: pass it to GetDownloadedLeaderboardEntry with an
// index from 0 to count - 1 to read the rows.
struct LeaderboardScoresDownloaded_t {
  uint64_t board;
  uint64_t entries;
  int32_t count;
};
// The single-byte flags leave gaps: board starts at byte 8, and newGlobalRank at 24 although
// scoreChanged takes just byte 20. Packing this struct would break its agreement with the client
// library.
struct LeaderboardScoreUploaded_t {
  uint8_t success;
  uint64_t board;
  int32_t score;
  uint8_t scoreChanged;
  int32_t newGlobalRank;
  int32_t previousGlobalRank;
};
// Not a message: the caller provides this struct and GetDownloadedLeaderboardEntry fills it. The
// detail values themselves go to a separate array passed in the same call.
struct LeaderboardEntry_t {
  CSteamID user;
  int32_t globalRank;
  int32_t score;
  int32_t detailCount;
  uint64_t ugc;
};
struct RemoteStorageFileShareResult_t {
  int32_t result;
  uint64_t file;
  char name[260];
};
struct RemoteStoragePublishFileResult_t {
  int32_t result;
  uint64_t publishedFile;
  bool needsLegalAgreement;
};
struct RemoteStorageSubscribePublishedFileResult_t {  // also the unsubscribe result
  int32_t result;
  uint64_t publishedFile;
};
// The file handle here is what UGCDownloadToLocation was asked for, so a receiver can match the
// answer to its request.
struct RemoteStorageDownloadUGCResult_t {
  int32_t result;
  uint64_t file;
  uint32_t appId;
  int32_t size;
  char name[260];
  CSteamID owner;
};
struct RemoteStoragePublishedFileSubscribed_t {  // also the unsubscribed message
  uint64_t publishedFile;
  uint32_t appId;
};
// Holds the same two values as RemoteStoragePublishedFileSubscribed_t but in the opposite order,
// so the two structs cannot be cast to one another: publishedFile is at byte 8 here and at byte 0
// there.
struct ItemInstalled_t {
  uint32_t appId;
  uint64_t publishedFile;
};
struct SteamUGCQueryCompleted_t {
  uint64_t query;
  int32_t result;
  uint32_t resultsReturned;
  uint32_t totalMatching;
  bool cached;
};
// The text fields are stored inline, so one record takes 9776 bytes where 64-bit integers align to
// 8. Copy it with care in loops and avoid large arrays of it on the stack. The odd sizes 129 and
// 1025 leave room for a terminator after 128 and 1024 characters.
struct SteamUGCDetails_t {
  uint64_t publishedFile;
  int32_t result;
  int32_t fileType;
  uint32_t creatorAppId;
  uint32_t consumerAppId;
  char title[129];
  char description[8000];
  CSteamID owner;
  uint32_t timeCreated;
  uint32_t timeUpdated;
  uint32_t timeAddedToUserList;
  int32_t visibility;
  bool banned;
  bool acceptedForUse;
  bool tagsTruncated;
  char tags[1025];
  uint64_t file;
  uint64_t previewFile;
  char fileName[260];
  int32_t fileSize;
  int32_t previewFileSize;
  char url[256];
  uint32_t votesUp;
  uint32_t votesDown;
  float score;
  uint32_t numChildren;
};
// Carries the full details by value, unlike SteamUGCQueryCompleted_t, which brings counts and a
// query handle from which records are fetched one by one. The details stay usable after the
// callback only if copied out.
struct SteamUGCRequestUGCDetailsResult_t {
  SteamUGCDetails_t details;
  bool cached;
};
struct CreateItemResult_t {
  int32_t result;
  uint64_t publishedFile;
  bool needsLegalAgreement;
};
struct SubmitItemUpdateResult_t {
  int32_t result;
  bool needsLegalAgreement;
};
struct GameOverlayActivated_t {
  uint8_t active;
};
// This message has no content, and its arrival is the whole signal. The byte gives the struct a
// defined field, and its value means nothing.
struct ScreenshotRequested_t {
  uint8_t unused;
};

// ---- interfaces ---------------------------------------------------------------------------------
class ISteamUser {
public:
  // Vtable slots follow declaration order in this and the other interfaces, so inserting or
  // reordering a method shifts the later ones and makes an already built client run the wrong
  // function.
  virtual bool BLoggedOn() = 0;
  virtual CSteamID GetSteamID() = 0;
};

class ISteamFriends {
public:
  virtual const char* GetPersonaName() = 0;
  virtual const char* GetFriendPersonaName(CSteamID user) = 0;
  // True: the client must fetch the data first.
  virtual bool RequestUserInformation(CSteamID user, bool nameOnly) = 0;
  virtual void ActivateGameOverlay(const char* dialog) = 0;
  virtual void ActivateGameOverlayToUser(const char* dialog, CSteamID user) = 0;
  virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
  virtual void ActivateGameOverlayToStore(uint32_t appId, int32_t flag) = 0;
};

class ISteamUtils {
public:
  virtual uint32_t GetAppID() = 0;
  virtual bool IsOverlayEnabled() = 0;
};

class ISteamUserStats {
public:
  // True means the request was sent, not that the stats are here: they arrive later as
  // kMsgUserStatsReceived, while SteamAPI_RunCallbacks runs.
  virtual bool RequestCurrentStats() = 0;
  // The pointer type picks the float or the integer version, each with its own vtable slot.
  // Likewise for SetStat, where a double argument is ambiguous and does not compile: write 3.0f or
  // 3, not 3.0.
  virtual bool GetStat(const char* name, float* value) = 0;
  virtual bool GetStat(const char* name, int32_t* value) = 0;
  virtual bool SetStat(const char* name, float value) = 0;
  virtual bool SetStat(const char* name, int32_t value) = 0;
  virtual bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength) = 0;
  virtual bool GetAchievement(const char* name, bool* achieved) = 0;
  virtual bool SetAchievement(const char* name) = 0;
  virtual bool ClearAchievement(const char* name) = 0;
  // SetStat and the achievement setters change the client's local copy; this call sends the
  // changes to the server, and the outcome comes back as kMsgUserStatsStored.
  virtual bool StoreStats() = 0;
  virtual bool ResetAllStats(bool achievementsToo) = 0;
  // Leaderboard work is a chain of asynchronous steps: the result of this call supplies the board
  // handle that uploads and downloads need, so neither can start before it arrives.
  virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;
  virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) = 0;
  // method: 1 keep best, 2 force update.
  virtual SteamAPICall_t UploadLeaderboardScore(uint64_t board, int32_t method, int32_t score,
                                                const int32_t* details, int32_t detailCount) = 0;
  // type: 0 global, 1 global around the user, 2 friends.
  virtual SteamAPICall_t DownloadLeaderboardEntries(uint64_t board, int32_t type, int32_t start, int32_t end) = 0;
  virtual const char* GetLeaderboardName(uint64_t board) = 0;
  virtual bool GetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, LeaderboardEntry_t* entry,
                                             int32_t* details, int32_t detailCapacity) = 0;
};

class ISteamApps {
public:
  virtual const char* GetCurrentGameLanguage() = 0;
  virtual const char* GetAvailableGameLanguages() = 0;
};

class ISteamRemoteStorage {
public:
  // Sizes are signed 32-bit, so one call can describe at most 2147483647 bytes. A caller holding a
  // size_t must check it before narrowing.
  virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
  virtual int32_t FileRead(const char* name, void* data, int32_t size) = 0;
  virtual bool FileForget(const char* name) = 0;
  virtual bool FileDelete(const char* name) = 0;
  virtual SteamAPICall_t FileShare(const char* name) = 0;
  virtual bool SetSyncPlatforms(const char* name, uint32_t platforms) = 0;
  virtual bool FileExists(const char* name) = 0;
  virtual bool FilePersisted(const char* name) = 0;
  virtual int32_t GetFileSize(const char* name) = 0;
  virtual bool GetQuota(int32_t* totalBytes, int32_t* availableBytes) = 0;
  virtual bool IsCloudEnabledForAccount() = 0;
  virtual bool IsCloudEnabledForApp() = 0;
  virtual SteamAPICall_t UGCDownloadToLocation(uint64_t ugc, const char* location, uint32_t priority) = 0;
  // The tag list has an explicit length, so tagCount must match the number of pointers in the
  // array.
  virtual SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, uint32_t consumerAppId,
                                             const char* title, const char* description, int32_t visibility,
                                             const char* const* tags, int32_t tagCount, int32_t fileType) = 0;
};

class ISteamScreenshots {
public:
  virtual void HookScreenshots(bool hook) = 0;
  virtual uint32_t AddScreenshotToLibrary(const char* path, const char* thumbnailPath, int32_t width,
                                          int32_t height) = 0;
};

// Item state bits of GetItemState.
enum : uint32_t {
  // These are bits that can be set together: 12 means installed with an update waiting (4 + 8).
  // Test them with a mask rather than by equality.
  kItemLegacy = 2,
  kItemInstalled = 4,
  kItemNeedsUpdate = 8,
  kItemDownloading = 16,
  kItemDownloadPending = 32,
};

class ISteamUGC {
public:
  // Creates a query handle, and nothing is fetched yet. Filters and options are set on the handle
  // first, then it is sent, its results are read by index once the completion message arrives, and
  // it is released at the end.
  virtual uint64_t CreateQueryUserUGCRequest(uint32_t accountId, int32_t listType, int32_t matchingType,
                                             int32_t sortOrder, uint32_t creatorAppId, uint32_t consumerAppId,
                                             uint32_t page) = 0;
  virtual uint64_t CreateQueryAllUGCRequest(int32_t queryType, int32_t matchingType, uint32_t creatorAppId,
                                            uint32_t consumerAppId, uint32_t page) = 0;
  virtual SteamAPICall_t SendQueryUGCRequest(uint64_t query) = 0;
  virtual bool GetQueryUGCResult(uint64_t query, uint32_t index, SteamUGCDetails_t* details) = 0;
  // Ends the use of a query handle. Read the results wanted before this, and call it also for a
  // query that was created but not sent, or the client keeps its resources.
  virtual bool ReleaseQueryUGCRequest(uint64_t query) = 0;
  virtual bool AddRequiredTag(uint64_t query, const char* tag) = 0;
  virtual bool AddExcludedTag(uint64_t query, const char* tag) = 0;
  virtual bool SetReturnLongDescription(uint64_t query, bool on) = 0;
  virtual bool SetReturnTotalOnly(uint64_t query, bool on) = 0;
  virtual bool SetAllowCachedResponse(uint64_t query, uint32_t maxAgeSeconds) = 0;
  virtual bool SetCloudFileNameFilter(uint64_t query, const char* fileName) = 0;
  virtual bool SetMatchAnyTag(uint64_t query, bool on) = 0;
  virtual bool SetSearchText(uint64_t query, const char* text) = 0;
  virtual bool SetRankedByTrendDays(uint64_t query, uint32_t days) = 0;
  virtual SteamAPICall_t RequestUGCDetails(uint64_t publishedFile, uint32_t maxAgeSeconds) = 0;
  virtual SteamAPICall_t CreateItem(uint32_t consumerAppId, int32_t fileType) = 0;
  // Opens an update handle for an existing item. The SetItem calls below collect changes on it,
  // and nothing is published until SubmitItemUpdate starts the upload.
  virtual uint64_t StartItemUpdate(uint32_t consumerAppId, uint64_t publishedFile) = 0;
  virtual bool SetItemTitle(uint64_t update, const char* title) = 0;
  virtual bool SetItemDescription(uint64_t update, const char* description) = 0;
  virtual bool SetItemVisibility(uint64_t update, int32_t visibility) = 0;
  virtual bool SetItemTags(uint64_t update, const char* const* tags, int32_t count) = 0;
  virtual bool SetItemContent(uint64_t update, const char* folder) = 0;
  virtual bool SetItemPreview(uint64_t update, const char* file) = 0;
  virtual SteamAPICall_t SubmitItemUpdate(uint64_t update, const char* changeNote) = 0;
  virtual int32_t GetItemUpdateProgress(uint64_t update, uint64_t* processed, uint64_t* total) = 0;
  virtual SteamAPICall_t SubscribeItem(uint64_t publishedFile) = 0;
  virtual SteamAPICall_t UnsubscribeItem(uint64_t publishedFile) = 0;
  // Ask for this count first to size the array given to GetSubscribedItems, then use that call's
  // own return value as the number of ids to read.
  virtual uint32_t GetNumSubscribedItems() = 0;
  virtual uint32_t GetSubscribedItems(uint64_t* ids, uint32_t capacity) = 0;
  virtual uint32_t GetItemState(uint64_t publishedFile) = 0;
  virtual bool GetItemInstallInfo(uint64_t publishedFile, uint64_t* sizeOnDisk, char* folder, uint32_t capacity,
                                  uint32_t* timeStamp) = 0;
  virtual bool GetItemDownloadInfo(uint64_t publishedFile, uint64_t* downloaded, uint64_t* total) = 0;
};

// The hook takes no user pointer, so a handler must find its state through globals or statics.
typedef void (*WarningMessageHook)(int32_t severity, const char* text);

class ISteamClient {
public:
  // Null when the client has no interface of that version. The utils interface is asked
  // for with the pipe alone (user 0).
  virtual void* GetInterface(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
  virtual void SetWarningMessageHook(WarningMessageHook hook) = 0;
};

// ---- the flat entry points, resolved by name ------------------------------------------------------
extern "C" {
// The symbols are looked up by name at run time, where no compiler compares signatures, so these
// types must agree exactly with what the library exports.
typedef bool (*SteamAPI_InitFn)();
typedef bool (*SteamAPI_InitSafeFn)();
typedef ISteamClient* (*SteamClientFn)();
typedef void (*SteamAPI_RunCallbacksFn)();
typedef void (*SteamAPI_ShutdownFn)();
typedef HSteamUser (*SteamAPI_GetHSteamUserFn)();
typedef HSteamPipe (*SteamAPI_GetHSteamPipeFn)();
// Registers for every message with this id, whereas SteamAPI_RegisterCallResult ties the object to
// a single pending call. In both cases the client holds a raw pointer, so unregister before the
// object is destroyed.
typedef void (*SteamAPI_RegisterCallbackFn)(CCallbackBase* callback, int32_t messageId);
typedef void (*SteamAPI_UnregisterCallbackFn)(CCallbackBase* callback);
typedef void (*SteamAPI_RegisterCallResultFn)(CCallbackBase* callback, SteamAPICall_t call);
typedef void (*SteamAPI_UnregisterCallResultFn)(CCallbackBase* callback, SteamAPICall_t call);
}

}  // namespace steam
