// Inside the Steam layer: the loaded entry points, the interface record, the callback
// objects and the sub-services' start and end.
#pragma once
#include <cstdint>

#include "core/builtins.h"
#include "platform/steam_api.h"

// The entry points of the loaded library (all set while it is loaded).
struct SteamApiEntryPoints {
  steam::SteamAPI_InitFn init = nullptr;
  steam::SteamAPI_InitSafeFn initSafe = nullptr;
  steam::SteamClientFn client = nullptr;
  steam::SteamAPI_RunCallbacksFn runCallbacks = nullptr;
  steam::SteamAPI_ShutdownFn shutdown = nullptr;
  steam::SteamAPI_GetHSteamUserFn getUser = nullptr;
  steam::SteamAPI_GetHSteamPipeFn getPipe = nullptr;
  steam::SteamAPI_RegisterCallbackFn registerCallback = nullptr;
  steam::SteamAPI_UnregisterCallbackFn unregisterCallback = nullptr;
  steam::SteamAPI_RegisterCallResultFn registerCallResult = nullptr;
  steam::SteamAPI_UnregisterCallResultFn unregisterCallResult = nullptr;
};

// The twenty interfaces asked of the client, in the order asked; an interface the client
// did not give is null, and so is every one after it. The runner calls only those named.
struct SteamInterfaces {
  steam::ISteamUser* user = nullptr;
  steam::ISteamFriends* friends = nullptr;
  steam::ISteamUtils* utils = nullptr;
  void* matchmaking = nullptr;
  void* matchmakingServers = nullptr;
  steam::ISteamUserStats* userStats = nullptr;
  steam::ISteamApps* apps = nullptr;
  void* networking = nullptr;
  steam::ISteamRemoteStorage* remoteStorage = nullptr;
  steam::ISteamScreenshots* screenshots = nullptr;
  void* http = nullptr;
  void* unifiedMessages = nullptr;
  void* controller = nullptr;
  steam::ISteamUGC* ugc = nullptr;
  void* appList = nullptr;
  void* music = nullptr;
  void* musicRemote = nullptr;
  void* htmlSurface = nullptr;
  void* inventory = nullptr;
  void* video = nullptr;
};

// The Steam layer's start-up state: one instance, g_steam (steam_startup.cpp). Main thread
// only; the sub-services keep their own beside their code.
struct SteamState {
  SteamApiEntryPoints api;  // the loaded library's entry points; all null while none is loaded
  // Null until start-up made it; never freed (a later start-up fills it again).
  SteamInterfaces* interfaces = nullptr;
  uint32_t appId = 0;       // the data file's Steam app id as last started with; 0: no Steam
  bool startFailed = false;  // a start-up failed: none is tried again
  const char* lastError = nullptr;  // why the last start-up failed; null: no reason given
  void* library = nullptr;   // the loaded Steam library (os::LibraryOpen); null: none
  bool loaderFailed = false;  // an entry point was missing from the library
};
extern SteamState g_steam;
// True from the end of a successful start-up until Steam_Shutdown: every Steam builtin
// tests it first (through Steam_IsInitialised).
extern bool g_bSteamInitialised;

bool Steam_IsInitialised();
// The app id from the game's header.
uint32_t Steam_AppId();

// A handler's member: the message and, for call results, the I/O-failure flag.
typedef void (*SteamHandler)(void* owner, void* message, bool ioFailure);

// A handler registered for one message id until it is destroyed.
class CCallback final : public steam::CCallbackBase {
public:
  CCallback(int32_t messageId, int32_t size, SteamHandler handler, void* owner);
  ~CCallback();
  CCallback(const CCallback&) = delete;
  CCallback& operator=(const CCallback&) = delete;
  void Run(void* message, bool ioFailure, steam::SteamAPICall_t call) override;
  void Run(void* message) override;
  int GetCallbackSizeBytes() override { return size_; }

private:
  int32_t size_;
  SteamHandler handler_;
  void* owner_;
};

// The answer to one asynchronous call: armed with the call's handle, it runs its handler
// once for the message of that call.
class CCallResult final : public steam::CCallbackBase {
public:
  CCallResult(int32_t messageId, int32_t size, SteamHandler handler, void* owner);
  ~CCallResult();
  CCallResult(const CCallResult&) = delete;
  CCallResult& operator=(const CCallResult&) = delete;
  // Forgets a previous handle; a 0 handle arms nothing.
  void Set(steam::SteamAPICall_t call);
  bool Armed() const { return call_ != 0; }
  void Run(void* message, bool ioFailure, steam::SteamAPICall_t call) override;
  void Run(void* message) override;
  int GetCallbackSizeBytes() override { return size_; }

private:
  void Cancel();
  steam::SteamAPICall_t call_ = 0;
  int32_t size_;
  SteamHandler handler_;
  void* owner_;
};

// ---- sub-services (started in this order, ended in the same order) -------------------------------
void Steam_UserStats_Init();
void Steam_UserStats_Shutdown();
void Steam_UserStats_Store();  // the frame's store step
void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();
void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();
void Steam_Friends_Init();
void Steam_Friends_Shutdown();
void Steam_UGC_Init();
void Steam_UGC_Shutdown();

// The leaderboard table and its pending requests (made and freed with the stats).
void Steam_Leaderboards_Init();
void Steam_Leaderboards_Free();

// ---- builtins, by family file --------------------------------------------------------------------
// Stats and achievements.
BUILTIN(F_SteamStatsReady);
BUILTIN(F_SteamSetAchievement);
BUILTIN(F_SteamGetAchievement);
BUILTIN(F_SteamClearAchievement);
BUILTIN(F_SteamSetStatInt);
BUILTIN(F_SteamSetStatFloat);
BUILTIN(F_SteamSetStatAvgRate);
BUILTIN(F_SteamGetStatInt);
BUILTIN(F_SteamGetStatFloat);
BUILTIN(F_SteamGetStatAvgRate);
BUILTIN(F_SteamResetAllStats);
BUILTIN(F_SteamResetAllStatsAchievements);
// Leaderboards.
BUILTIN(F_SteamCreateLeaderboard);
BUILTIN(F_SteamUploadScore);
BUILTIN(F_SteamUploadScoreExt);
BUILTIN(F_SteamUploadScoreBuffer);
BUILTIN(F_SteamUploadScoreBufferExt);
BUILTIN(F_SteamDownloadScores);
BUILTIN(F_SteamDownloadScoresAroundUser);
BUILTIN(F_SteamDownloadFriendsScores);
// Cloud files and workshop publish.
BUILTIN(F_SteamIsCloudEnabledForApp);
BUILTIN(F_SteamIsCloudEnabledForAccount);
BUILTIN(F_SteamFilePersisted);
BUILTIN(F_SteamGetQuotaTotal);
BUILTIN(F_SteamGetQuotaFree);
BUILTIN(F_SteamFileWrite);
BUILTIN(F_SteamFileWriteFile);
BUILTIN(F_SteamFileRead);
BUILTIN(F_SteamFileDelete);
BUILTIN(F_SteamFileExists);
BUILTIN(F_SteamFileSize);
BUILTIN(F_SteamFileShare);
BUILTIN(F_SteamPublishWorkshopFile);
// Overlay, screenshots, user and app.
BUILTIN(F_SteamActivateOverlay);
BUILTIN(F_SteamIsOverlayEnabled);
BUILTIN(F_SteamIsOverlayActivated);
BUILTIN(F_SteamGetPersonaName);
BUILTIN(F_SteamIsScreenshotRequested);
BUILTIN(F_SteamSendScreenshot);
BUILTIN(F_SteamIsUserLoggedOn);
BUILTIN(F_SteamGetUserSteamId);
BUILTIN(F_SteamCurrentGameLanguage);
BUILTIN(F_SteamAvailableLanguages);
BUILTIN(F_SteamActivateOverlayBrowser);
BUILTIN(F_SteamActivateOverlayUser);
BUILTIN(F_SteamActivateOverlayStore);
BUILTIN(F_SteamGetUserPersonaName);
BUILTIN(F_SteamGetAppId);
BUILTIN(F_SteamGetUserAccountId);
// Workshop items.
BUILTIN(F_SteamUgcDownload);
BUILTIN(F_SteamUgcCreateItem);
BUILTIN(F_SteamUgcStartItemUpdate);
BUILTIN(F_SteamUgcSetItemTitle);
BUILTIN(F_SteamUgcSetItemDescription);
BUILTIN(F_SteamUgcSetItemVisibility);
BUILTIN(F_SteamUgcSetItemTags);
BUILTIN(F_SteamUgcSetItemContent);
BUILTIN(F_SteamUgcSetItemPreview);
BUILTIN(F_SteamUgcSubmitItemUpdate);
BUILTIN(F_SteamUgcGetItemUpdateProgress);
BUILTIN(F_SteamUgcSubscribeItem);
BUILTIN(F_SteamUgcUnsubscribeItem);
BUILTIN(F_SteamUgcNumSubscribedItems);
BUILTIN(F_SteamUgcGetSubscribedItems);
BUILTIN(F_SteamUgcGetItemInstallInfo);
BUILTIN(F_SteamUgcGetItemUpdateInfo);
BUILTIN(F_SteamUgcRequestItemDetails);
BUILTIN(F_SteamUgcCreateQueryUser);
BUILTIN(F_SteamUgcCreateQueryUserEx);
BUILTIN(F_SteamUgcCreateQueryAll);
BUILTIN(F_SteamUgcCreateQueryAllEx);
BUILTIN(F_SteamUgcQuerySetCloudFilenameFilter);
BUILTIN(F_SteamUgcQuerySetMatchAnyTag);
BUILTIN(F_SteamUgcQuerySetSearchText);
BUILTIN(F_SteamUgcQuerySetRankedByTrendDays);
BUILTIN(F_SteamUgcQueryAddRequiredTag);
BUILTIN(F_SteamUgcQueryAddExcludedTag);
BUILTIN(F_SteamUgcQuerySetReturnLongDescription);
BUILTIN(F_SteamUgcQuerySetReturnTotalOnly);
BUILTIN(F_SteamUgcQuerySetAllowCachedResponse);
BUILTIN(F_SteamUgcSendQuery);
