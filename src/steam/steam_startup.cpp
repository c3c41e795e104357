// Steam start-up, the frame's Steam stage and shutdown, and the callback objects through
// which the client delivers its messages.
#include <cerrno>
#include <cstdio>
#include <string>

#include "core/console.h"
#include "gamedata/game_data.h"
#include "platform/dynlib.h"
#include "platform/os.h"
#include "steam/steam.h"
#include "steam/steam_internal.h"

// Starts the Steam client, drives it each frame and takes it down again. Steam_Start writes the
// app id file, LoadSteamLib resolves the entry points, and SteamInitClient fills the interface
// record and starts the sub-services before g_bSteamInitialised becomes true. Steam_Process lets
// the client deliver messages, which reach handlers through CCallback and CCallResult.
// Steam_Shutdown ends the sub-services, then the client, then closes the library. All of it shares
// g_steam.
SteamState g_steam;
bool g_bSteamInitialised = false;

namespace {

// Clearing the entry points matters as much as closing the library: callback objects destroyed
// later test them for null and would otherwise call into unloaded code. A second call has no
// effect.
void FreeLibrary() {
  if (g_steam.library) os::LibraryClose(g_steam.library);
  g_steam.library = nullptr;
  g_steam.api = SteamApiEntryPoints();
}

void Steam_WarningHook(int32_t severity, const char* text) {
  (void)severity;
  // Printed through "%s" because a percent sign in the client's text would otherwise be read as a
  // format.
  DebugConsole->Output("%s", text ? text : "");
}

// A missing function is noted but does not stop the lookups after it, so the log names each one
// that is missing. The 127 is a fixed number, not a system error read here.
template <typename Fn>
void Resolve(Fn* slot, const char* name) {
  *slot = reinterpret_cast<Fn>(os::LibrarySymbol(g_steam.library, name));
  if (*slot) return;
  DebugConsole->Output("ERROR: Failed to find function %s error %d\n", name, 127);
  g_steam.loaderFailed = true;
}

bool LoadSteamLib(const std::string& folder) {
  const std::string path = folder + "/" + steam::kLibraryName;
  std::string why;
  // Cleared so that the number logged below belongs to this attempt; if nothing sets it, ENOENT is
  // shown.
  errno = 0;
  g_steam.library = os::FileExists(path) ? os::LibraryOpen(path, &why) : nullptr;
  if (!g_steam.library) {
    WarningConsole->Output("ERROR: Failed to load %s error %d\n", steam::kLibraryName, errno ? errno : ENOENT);
    if (!why.empty()) DebugConsole->Output("%s\n", why.c_str());
    g_steam.lastError = "Error loading libsteam_api.so";
    return false;
  }
  Resolve(&g_steam.api.init, "SteamAPI_Init");
  Resolve(&g_steam.api.initSafe, "SteamAPI_InitSafe");
  Resolve(&g_steam.api.client, "SteamClient");
  Resolve(&g_steam.api.runCallbacks, "SteamAPI_RunCallbacks");
  Resolve(&g_steam.api.shutdown, "SteamAPI_Shutdown");
  Resolve(&g_steam.api.getUser, "SteamAPI_GetHSteamUser");
  Resolve(&g_steam.api.getPipe, "SteamAPI_GetHSteamPipe");
  Resolve(&g_steam.api.registerCallback, "SteamAPI_RegisterCallback");
  Resolve(&g_steam.api.unregisterCallback, "SteamAPI_UnregisterCallback");
  Resolve(&g_steam.api.registerCallResult, "SteamAPI_RegisterCallResult");
  Resolve(&g_steam.api.unregisterCallResult, "SteamAPI_UnregisterCallResult");
  // The library stays open on this path; Steam_Start closes it through FreeLibrary.
  if (g_steam.loaderFailed) {
    g_steam.lastError = "Failed to find steam api functions";
    return false;
  }
  return true;
}

// Asks for the interfaces in order; the first one missing ends the filling.
void FillInterfaces(steam::ISteamClient* client) {
  SteamInterfaces& s = *g_steam.interfaces;
  const steam::HSteamUser user = g_steam.api.getUser();
  const steam::HSteamPipe pipe = g_steam.api.getPipe();
  struct Wanted {
    void** slot;
    const char* version;
    // Marks an interface that is asked for by pipe only, with user 0.
    bool pipeAlone;
  };
  const Wanted wanted[] = {
      {reinterpret_cast<void**>(&s.user), "SteamUser018", false},
      {reinterpret_cast<void**>(&s.friends), "SteamFriends015", false},
      {reinterpret_cast<void**>(&s.utils), "SteamUtils007", true},
      {&s.matchmaking, "SteamMatchMaking009", false},
      {&s.matchmakingServers, "SteamMatchMakingServers002", false},
      {reinterpret_cast<void**>(&s.userStats), "STEAMUSERSTATS_INTERFACE_VERSION011", false},
      {reinterpret_cast<void**>(&s.apps), "STEAMAPPS_INTERFACE_VERSION007", false},
      {&s.networking, "SteamNetworking005", false},
      {reinterpret_cast<void**>(&s.remoteStorage), "STEAMREMOTESTORAGE_INTERFACE_VERSION013", false},
      {reinterpret_cast<void**>(&s.screenshots), "STEAMSCREENSHOTS_INTERFACE_VERSION002", false},
      {&s.http, "STEAMHTTP_INTERFACE_VERSION002", false},
      {&s.unifiedMessages, "STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001", false},
      {&s.controller, "SteamController003", false},
      {reinterpret_cast<void**>(&s.ugc), "STEAMUGC_INTERFACE_VERSION007", false},
      {&s.appList, "STEAMAPPLIST_INTERFACE_VERSION001", false},
      {&s.music, "STEAMMUSIC_INTERFACE_VERSION001", false},
      {&s.musicRemote, "STEAMMUSICREMOTE_INTERFACE_VERSION001", false},
      {&s.htmlSurface, "STEAMHTMLSURFACE_INTERFACE_VERSION_003", false},
      {&s.inventory, "STEAMINVENTORY_INTERFACE_V001", false},
      {&s.video, "STEAMVIDEO_INTERFACE_V001", false},
  };
  for (const Wanted& w : wanted) {
    *w.slot = client->GetInterface(w.pipeAlone ? 0 : user, pipe, w.version);
    // Later slots keep the null they were reset to. If apps, the seventh, is missing, the first
    // six are set and the rest stay null. Start-up still goes on, so code using an interface must
    // test it.
    if (!*w.slot) return;
  }
}

bool SteamInitClient() {
  DebugConsole->Output("Steam - SteamAPI_InitSafe\n");
  if (!g_steam.api.initSafe()) {
    DebugConsole->Output("SteamAPI_InitSafe() failed\n");
    g_steam.lastError = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
    return false;
  }
  steam::ISteamClient* client = g_steam.api.client();
  if (!client) {
    // Nothing can be asked of a client that gives no object: the start-up fails here.
    g_steam.lastError = "Steam must be running to play this game (SteamClient() failed)";
    // The client was already started by initSafe, so it is shut down before the caller closes the
    // library.
    g_steam.api.shutdown();
    return false;
  }
  // Allocated once and then reset in place, so no interface pointer from an earlier run survives.
  if (!g_steam.interfaces) g_steam.interfaces = new SteamInterfaces();
  *g_steam.interfaces = SteamInterfaces();
  FillInterfaces(client);
  DebugConsole->Output("Steam - SteamClient()->SetWarningMessageHook()\n");
  client->SetWarningMessageHook(Steam_WarningHook);
  DebugConsole->Output("Steam - Steam_UserStats_Init()\n");
  // The sub-services start after the interfaces are filled and before the flag is set, so
  // Steam_IsInitialised is still false while their start code runs.
  Steam_UserStats_Init();
  DebugConsole->Output("Steam - Steam_RemoteStorage_Init()\n");
  Steam_RemoteStorage_Init();
  DebugConsole->Output("Steam - Steam_Screenshots_Init()\n");
  Steam_Screenshots_Init();
  DebugConsole->Output("Steam - Steam_Friends_Init()\n");
  Steam_Friends_Init();
  DebugConsole->Output("Steam - Steam_UGC_Init()\n");
  Steam_UGC_Init();
  g_bSteamInitialised = true;
  DebugConsole->Output("g_bSteamInitialised being set to true");
  return true;
}

}  // namespace

bool Steam_IsInitialised() { return g_bSteamInitialised; }
uint32_t Steam_AppId() { return g_steam.appId; }

void Steam_Init() { Steam_Start(GameData_Header().steamAppId, os::ExecutableDir()); }

void Steam_Start(uint32_t appId, const std::string& folder) {
  // One failed start blocks later ones, with the same message. After a normal shutdown both flags
  // are false and a new start may run.
  if (g_bSteamInitialised || g_steam.startFailed) {
    DebugConsole->Output("Steam already initialised\n");
    return;
  }
  g_steam.appId = appId;
  // A game without Steam leaves here without counting as a failed start.
  if (appId == 0) return;
  // The client reads the app id from this file beside the executable.
  const std::string idFile = folder + "/steam_appid.txt";
  DebugConsole->Output("steamfile:%s\n", idFile.c_str());
  // Written before the client starts. If the file cannot be opened, that is logged and start-up
  // goes on.
  if (std::FILE* f = os::OpenFile(idFile, "wb")) {
    std::fprintf(f, "%d", int32_t(appId));
    std::fclose(f);
  } else {
    DebugConsole->Output("Failed to open %s\n", idFile.c_str());
  }
  DebugConsole->Output("Steam_Init\n");
  bool ok = LoadSteamLib(folder);
  if (!ok) {
    DebugConsole->Output("Failed LoadSteamLib() call: %s\n", g_steam.lastError ? g_steam.lastError : "");
  } else {
    ok = SteamInitClient();
    DebugConsole->Output("Steam_Init\n");
    if (ok) {
      DebugConsole->Output("LoadSteamLib and _steamInit both ok\n");
      return;
    }
  }
  g_steam.startFailed = true;
  if (g_steam.lastError)
    DebugConsole->Output("SteamInit failed: %s\n", g_steam.lastError);
  else
    DebugConsole->Output("SteamInit failed with no msg\n");
  FreeLibrary();
}

void Steam_Process() {
  if (!g_bSteamInitialised) return;
  // Handlers run inside this call, on the calling thread.
  g_steam.api.runCallbacks();
  Steam_UserStats_Store();
}

void Steam_Shutdown() {
  if (!g_bSteamInitialised) {
    NoticeConsole->Output("Not shutting down steam as it is not initialised\n");
    return;
  }
  NoticeConsole->Output("Steam_Shutdown1\n");
  // The sub-services end while the entry points still work, since destroying an armed or
  // registered callback object calls the client.
  Steam_UserStats_Shutdown();
  NoticeConsole->Output("Steam_Shutdown2\n");
  Steam_RemoteStorage_Shutdown();
  NoticeConsole->Output("Steam_Shutdown3\n");
  Steam_Screenshots_Shutdown();
  NoticeConsole->Output("Steam_Shutdown4\n");
  Steam_Friends_Shutdown();
  NoticeConsole->Output("Steam_Shutdown5\n");
  Steam_UGC_Shutdown();
  NoticeConsole->Output("Steam_Shutdown6\n");
  g_steam.api.shutdown();
  NoticeConsole->Output("Steam_Shutdown7\n");
  g_bSteamInitialised = false;
  NoticeConsole->Output("Steam_Shutdown8\n");
  // Must follow the client's shutdown, whose code lives in this library.
  FreeLibrary();
  NoticeConsole->Output("Steam_Shutdown9\n");
  // The client finishes its own work (stats uploads) before the process ends.
  os::GetClock().SleepMicros(1000000);
}

// Also clears the failure flags, so a start can be tried again after a failed one. The interface
// record is carried over, because resetting the state would lose the only pointer to it.
void Steam_ResetForTests() {
  if (g_bSteamInitialised) Steam_Shutdown();
  FreeLibrary();
  SteamInterfaces* interfaces = g_steam.interfaces;
  g_steam = SteamState();
  g_steam.interfaces = interfaces;
  g_bSteamInitialised = false;
}

// ---- callback objects ------------------------------------------------------------------------------
CCallback::CCallback(int32_t id, int32_t size, SteamHandler handler, void* owner)
    : size_(size), handler_(handler), owner_(owner) {
  messageId = id;
  // Without a loaded library the object is built but not registered.
  if (g_steam.api.registerCallback) g_steam.api.registerCallback(this, id);
}

CCallback::~CCallback() {
  // The flag skips an object that was not registered, the null test a library already unloaded.
  if ((flags & steam::kCallbackRegistered) && g_steam.api.unregisterCallback) g_steam.api.unregisterCallback(this);
}

void CCallback::Run(void* message, bool, steam::SteamAPICall_t) { handler_(owner_, message, false); }
void CCallback::Run(void* message) { handler_(owner_, message, false); }

CCallResult::CCallResult(int32_t id, int32_t size, SteamHandler handler, void* owner)
    : size_(size), handler_(handler), owner_(owner) {
  // Nothing is registered yet; Set does that once there is a call handle.
  messageId = id;
}

CCallResult::~CCallResult() { Cancel(); }

// Clearing the handle makes a second call do nothing, so Set and the destructor can both use this
// freely.
void CCallResult::Cancel() {
  if (call_ != 0 && g_steam.api.unregisterCallResult) g_steam.api.unregisterCallResult(this, call_);
  call_ = 0;
}

void CCallResult::Set(steam::SteamAPICall_t call) {
  Cancel();
  call_ = call;
  if (call != 0 && g_steam.api.registerCallResult) g_steam.api.registerCallResult(this, call);
}

void CCallResult::Run(void* message, bool ioFailure, steam::SteamAPICall_t call) {
  if (call != call_) return;
  // Cleared before the handler runs, because the handler may arm this object again, as the
  // leaderboard retry does, or delete it. Clearing afterwards would wipe the new handle or write
  // to freed memory, so no member may be touched after the handler call.
  call_ = 0;
  handler_(owner_, message, ioFailure);
}

void CCallResult::Run(void* message) {
  // This form brings no handle to compare, so it can only test that a call is awaited.
  if (call_ == 0) return;
  call_ = 0;
  handler_(owner_, message, false);
}
