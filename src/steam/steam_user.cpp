// The Steam user and app as game code asks about them (logged on, ids, persona names,
// languages), the overlay and its pages, and screenshots handed to Steam when the player
// presses Steam's screenshot key.
#include <string>

#include "core/console.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "files/async_queue.h"
#include "files/loadsave.h"
#include "steam/steam_internal.h"

namespace {

// Answers script calls about the Steam user, the running app, the overlay and screenshots. Each
// builtin first checks that Steam is initialised and otherwise writes a fallback answer, then
// reaches its interface through a small accessor that may return null. Two callback objects, made
// by the Init functions and deleted by the Shutdown functions, turn Steam messages into flags in
// g_userServices, which the builtins read later. So overlay and screenshot answers report the last
// message delivered, while the other answers come from asking Steam on the spot.
constexpr int32_t kSteamAsyncEvent = 69;
// Scripts pick a dialog by position, 0 for "Friends" up to 5 for "Achievements", so the order is
// fixed and F_SteamActivateOverlay's upper bound must change with the length.
const char* const kOverlayDialogs[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup", "Achievements"};

struct ScreenshotCallbacks {
  // Being static, the handler has no object of its own; the `this` given to the callback comes
  // back as owner.
  static void OnRequested(void* owner, void*, bool) { static_cast<ScreenshotCallbacks*>(owner)->requested = true; }
  bool requested = false;
  CCallback callback{steam::kMsgScreenshotRequested, 1, OnRequested, this};
};

struct CSteamFriendsCallbacks {
  static void OnOverlay(void* owner, void* message, bool) {
    const bool active = static_cast<steam::GameOverlayActivated_t*>(message)->active != 0;
    static_cast<CSteamFriendsCallbacks*>(owner)->overlayActive = active;
    DebugConsole->Output(active ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
  }
  // Declared ahead of callback so that it is initialised before `this` is registered.
  bool overlayActive = false;
  CCallback callback{steam::kMsgGameOverlayActivated, 1, OnOverlay, this};
};

// The screenshot and friends services' state, main thread only: one instance.
struct UserServicesState {
  ScreenshotCallbacks* screenshots = nullptr;  // while the screenshot service runs
  CSteamFriendsCallbacks* friends = nullptr;   // while the friends service runs; holds the overlay's state
};
UserServicesState g_userServices;

// Null both when Steam's interfaces are absent and when this one is, so callers test the result
// before using it.
steam::ISteamUser* User() { return g_steam.interfaces ? g_steam.interfaces->user : nullptr; }
steam::ISteamFriends* Friends() { return g_steam.interfaces ? g_steam.interfaces->friends : nullptr; }
steam::ISteamUtils* Utils() { return g_steam.interfaces ? g_steam.interfaces->utils : nullptr; }
steam::ISteamApps* Apps() { return g_steam.interfaces ? g_steam.interfaces->apps : nullptr; }

// The gate of the rows whose not-initialised answer is a number.
bool Gate(RValue& result, double notInitialised) {
  // On true the result is left untouched and the caller must still write it.
  if (Steam_IsInitialised()) return true;
  RValue_SetReal(&result, notInitialised);
  return false;
}

bool GateText(RValue& result) {
  if (Steam_IsInitialised()) return true;
  RValue_SetString(&result, "");
  return false;
}

// Steam's text may be null; the script then gets an empty string.
void SetText(RValue& result, const char* text) { RValue_SetString(&result, text ? text : ""); }


}  // namespace

void Steam_Screenshots_Init() {
  // The listener exists before the hook is switched on, so a key press straight afterwards finds
  // it. Hooking tells Steam that the game supplies the picture itself, which F_SteamSendScreenshot
  // does.
  g_userServices.screenshots = new ScreenshotCallbacks();
  if (g_steam.interfaces && g_steam.interfaces->screenshots) g_steam.interfaces->screenshots->HookScreenshots(true);
}

void Steam_Screenshots_Shutdown() {
  delete g_userServices.screenshots;
  // With the pointer null, F_SteamIsScreenshotRequested answers 0 instead of reading a deleted
  // object.
  g_userServices.screenshots = nullptr;
}

void Steam_Friends_Init() { g_userServices.friends = new CSteamFriendsCallbacks(); }

void Steam_Friends_Shutdown() {
  delete g_userServices.friends;
  g_userServices.friends = nullptr;
}

BUILTIN(F_SteamIsUserLoggedOn) {
  if (Gate(result, -1)) RValue_SetReal(&result, User() && User()->BLoggedOn() ? 1.0 : 0.0);
}

BUILTIN(F_SteamGetUserSteamId) {
  if (!Steam_IsInitialised()) {
    // Written as a 64-bit integer, not through Gate, because a full Steam id needs more than the
    // 53 bits a real holds exactly. -1 means not initialised, 0 no user interface.
    RValue_SetInt64(&result, -1);
    return;
  }
  RValue_SetInt64(&result, User() ? int64_t(User()->GetSteamID()) : 0);
}

BUILTIN(F_SteamGetUserAccountId) {
  // The account id is the low 32 bits of the Steam id: 76561197960265729 is 0x0110000100000001 and
  // gives 1. A real holds any 32-bit value exactly.
  if (Gate(result, -1)) RValue_SetReal(&result, User() ? double(uint32_t(User()->GetSteamID())) : 0.0);
}

BUILTIN(F_SteamGetAppId) {
  if (Gate(result, -1)) RValue_SetReal(&result, Utils() ? double(Utils()->GetAppID()) : 0.0);
}

BUILTIN(F_SteamGetPersonaName) {
  if (GateText(result)) SetText(result, Friends() ? Friends()->GetPersonaName() : "Unknown");
}

// Answers a request id; when the client already knows the name it comes as an async
// event, otherwise no event follows.
BUILTIN(F_SteamGetUserPersonaName) {
  if (!Gate(result, 0)) return;
  const steam::CSteamID id = steam::CSteamID(VXGI64(arg, 0));
  steam::ISteamFriends* f = Friends();
  // RequestUserInformation returns true when the name still has to be fetched. A missing interface
  // counts the same, which keeps f from being used below when it is null.
  const bool mustFetch = !f || f->RequestUserInformation(id, true);
  const int32_t request = Async_TakeNextId();
  if (!mustFetch) {
    const char* name = f->GetFriendPersonaName(id);
    const DsMapEntryInit entries[] = {
        {"id", double(request), nullptr},
        {"event_type", 0, "user_persona_name"},
        {"persona_name", 0, name ? name : ""},
    };
    const int32_t map = DsMap_CreateWithEntries(entries, 3);
    // Added apart from the real-valued entries: at the size of a Steam id neighbouring doubles are
    // 16 apart, so the last digits would be lost.
    DsMap_AddInt64(map, "steamid", int64_t(id));
    Async_PostEvent(map, kSteamAsyncEvent);
  }
  RValue_SetReal(&result, request);
}

BUILTIN(F_SteamCurrentGameLanguage) {
  if (GateText(result)) SetText(result, Apps() ? Apps()->GetCurrentGameLanguage() : "");
}

BUILTIN(F_SteamAvailableLanguages) {
  if (GateText(result)) SetText(result, Apps() ? Apps()->GetAvailableGameLanguages() : "");
}

BUILTIN(F_SteamActivateOverlay) {
  if (!Gate(result, -1)) return;
  const int32_t index = VXGI32(arg, 0);
  // Answers 0 when no dialog can be opened, which scripts can tell from the -1 for Steam not being
  // initialised.
  if (!Friends() || index < 0 || index > 5) {
    RValue_SetReal(&result, 0);
    return;
  }
  Friends()->ActivateGameOverlay(kOverlayDialogs[index]);
  RValue_SetReal(&result, 1);
}

BUILTIN(F_SteamActivateOverlayBrowser) {
  if (!Gate(result, 0)) return;
  if (Friends()) Friends()->ActivateGameOverlayToWebPage(VXGS(arg, 0));
  // 1 says only that Steam is initialised; it is also the answer when there is no friends
  // interface and no page was requested.
  RValue_SetReal(&result, 1);
}

BUILTIN(F_SteamActivateOverlayUser) {
  if (!Gate(result, 0)) return;
  if (Friends()) Friends()->ActivateGameOverlayToUser(VXGS(arg, 0), steam::CSteamID(VXGI64(arg, 1)));
  RValue_SetReal(&result, 1);
}

BUILTIN(F_SteamActivateOverlayStore) {
  if (!Gate(result, 0)) return;
  if (Friends()) Friends()->ActivateGameOverlayToStore(VXGU32(arg, 0), 0);
  RValue_SetReal(&result, 1);
}

BUILTIN(F_SteamIsOverlayEnabled) {
  if (Gate(result, -1)) RValue_SetReal(&result, Utils() && Utils()->IsOverlayEnabled() ? 1.0 : 0.0);
}

BUILTIN(F_SteamIsOverlayActivated) {
  if (Gate(result, -1)) RValue_SetReal(&result, g_userServices.friends && g_userServices.friends->overlayActive ? 1.0 : 0.0);
}

// One key press answers true once.
BUILTIN(F_SteamIsScreenshotRequested) {
  if (!Gate(result, -1)) return;
  const bool requested = g_userServices.screenshots && g_userServices.screenshots->requested;
  // Cleared on reading, so the next call answers 0 until another request arrives. Several presses
  // between two calls count as one.
  if (requested) g_userServices.screenshots->requested = false;
  RValue_SetReal(&result, requested ? 1.0 : 0.0);
}

BUILTIN(F_SteamSendScreenshot) {
  if (!Gate(result, -1)) return;
  const char* name = VXGS(arg, 0);
  const std::string path = LoadSave_GetReadPath(name);
  if (path.empty()) {
    // The message prints the name the script passed, since the resolved path is empty here.
    DebugConsole->Output("steam_send_screenshot: failed to find file %s\n", name);
    RValue_SetReal(&result, -1);
    return;
  }
  steam::ISteamScreenshots* s = g_steam.interfaces ? g_steam.interfaces->screenshots : nullptr;
  if (!s) {
    RValue_SetReal(&result, -1);
    return;
  }
  // The null thumbnail leaves Steam to make its own. Arguments 1 and 2 are the width and height,
  // and the answer is the handle Steam returns for the screenshot.
  RValue_SetReal(&result, double(s->AddScreenshotToLibrary(path.c_str(), nullptr, VXGI32(arg, 1), VXGI32(arg, 2))));
}
