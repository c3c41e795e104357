// The operating-system and URL builtins: what the machine is, opening web pages, the
// application surface, release mode and launching another game file. Registered by the platform family (platform_families.cpp).
#include <cstring>
#include <string>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/release_mode.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "draw/graphic_functions.h"
#include "files/digest.h"
#include "files/loadsave.h"
#include "gamedata/game_data.h"
#include "gfx/gr_device.h"
#include "gfx/surface.h"
#include "files/achievement_cache.h"
#include "input/platform_internal.h"
#include "platform/os_info.h"
#include "scene/draw_room.h"

namespace {

inline void Real(RValue& r, double v) { RValue_SetReal(&r, v); }
inline void Text(RValue& r, const std::string& s) { RValue_SetStringN(&r, s.data(), s.size()); }

// The language codes of the locales this runner can name, each as the system reports it.
// A few locales share a code with a neighbour; a language not listed answers "--".
const char* const kLanguages[] = {
    "af", "sq", "gsw", "am", "ar", "hy", "as", "az", "ba", "eu", "be", "bn", "br", "bg", "ku", "chr", "ca", "zh",
    "co", "hr", "cs", "da", "prs", "dv", "nl", "en", "et", "fo", "fil", "fi", "fr", "fy", "gl", "ka", "de", "el",
    "kl", "gu", "ha", "haw", "he", "hi", "hu", "is", "ig", "id", "iu", "ga", "xh", "zu", "it", "ja", "kn", "kk",
    "kh", "qut", "rw", "kok", "ko", "ky", "lo", "lv", "lt", "dsb", "lb", "mk", "ms", "ml", "mt", "mi", "arn", "mr",
    "moh", "mn", "ne", "no", "oc", "or", "ps", "pl", "pt", "ff", "pa", "quz", "ro", "rm", "ru", "sah", "smn", "sa",
    "nso", "tn", "si", "sk", "sl", "es", "sw", "sv", "syr", "tg", "tzm", "ta", "tt", "te", "th", "bo", "ti", "tr",
    "tk", "uk", "hsb", "ur", "ug", "uz", "vi", "cy", "wo", "ii", "yo"};

// Locale codes that name a language of the table under another code.
const struct {
  const char* locale;
  const char* code;
} kSameLanguage[] = {{"km", "kh"}, {"hsb", "dsb"}, {"nb", "no"}, {"nn", "no"}, {"sr", "hr"},
                     {"bs", "hr"}, {"tl", "fil"}, {"iw", "he"}, {"in", "id"}};

}  // namespace

std::string OS_LanguageCode(const std::string& language) {
  std::string code = language;
  for (const auto& s : kSameLanguage)
    if (code == s.locale) code = s.code;
  for (const char* l : kLanguages)
    if (code == l) return code;
  return "--";
}

double OS_GetType() { return 6.0; }  // os_linux

int64_t OS_Version() { return os::SystemVersion(); }

// The machine's identifier as game code sees it: salted with the game's name and hashed,
// so games can't link their players across titles and the raw identifier never leaves.
std::string OS_DeviceId() {
  const std::string id = os::MachineId();
  if (id.empty()) return "NOT SUPPORTED";
  const std::string salted = GameData_Header().name + ":" + id;
  return SHA1_HexOf(salted.data(), salted.size());
}

// ---- system information -----------------------------------------------------------------
BUILTIN(F_OsGetInfo) {
  DsMutexLock hold;
  const int32_t map = int32_t(DsMap_Create());
  DsMap_AddString(map, "video_adapter_description", "");
  for (const char* key : {"video_adapter_vendorid", "video_adapter_deviceid", "video_adapter_subsysid",
                          "video_adapter_revision", "video_adapter_dedicatedvideomemory",
                          "video_adapter_dedicatedsystemmemory", "video_adapter_sharedsystemmemory",
                          "video_d3d11_device", "video_d3d11_context"})
    DsMap_AddReal(map, key, 0);
  std::string udid = OS_DeviceId();
  if (udid != "NOT YET SUPPORTED") DsMap_AddString(map, "udid", udid.substr(0, 2047).c_str());
  Real(result, map);
}

BUILTIN(F_OsGetConfig) { Text(result, GameData_Header().config); }
BUILTIN(F_OsGetLanguage) { Text(result, OS_LanguageCode(os::UserLocale().language)); }
BUILTIN(F_OsGetRegion) { Text(result, os::UserLocale().region); }
BUILTIN(F_OsIsNetworkConnected) { Real(result, os::NetworkConnected() ? 1 : 0); }
BUILTIN(F_OsIsPaused) { Real(result, Platform_IsPaused() ? 1 : 0); }
BUILTIN(F_OsPowersaveEnable) { VXGB(arg, 0); }
BUILTIN(F_OsLockOrientation) {
  VXGI32(arg, 0);
  Real(result, 0);
}
BUILTIN(F_OsPermission) { Real(result, 0); }
BUILTIN(F_GetTimer) { Real(result, double(Timing_Time())); }
BUILTIN(F_Zero) { Real(result, 0); }
BUILTIN(F_One) { Real(result, 1); }
BUILTIN(F_MinusOne) { Real(result, -1); }
BUILTIN(F_EmptyString) { Text(result, ""); }
BUILTIN(F_UrlGetDomain) { Text(result, "localhost"); }
BUILTIN(F_ShopLeaveRating) {
  for (int i = 0; i < 4; ++i) VXGS(arg, i);
}

// ---- URLs ---------------------------------------------------------------------------------
// Backslashes become slashes and runs of slashes one, except the two after a scheme's colon.
std::string Url_Normalise(const std::string& text) {
  std::string url = text;
  for (char& c : url)
    if (c == '\\') c = '/';
  std::string out;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '/' && !out.empty() && out.back() == '/') {
      const size_t n = out.size();
      const bool afterColon = n >= 2 && out[n - 2] == ':' ;
      const bool thirdAfterColon = n >= 3 && out[n - 2] == '/' && out[n - 3] == ':';
      if (!afterColon || thirdAfterColon) continue;
    }
    out += url[i];
  }
  return out;
}

// The argument is a URL or the name of a file of the game. Only http, https and mailto
// URLs are handed to the desktop; anything else is refused and logged.
double Url_Open(int argc, RValue* arg) {
  if (argc != 1) {
    Error_Report("Illegal argument count", true);
    return 0;
  }
  if (arg[0].Kind() != VALUE_STRING) {
    Error_Report("Illegal argument type", true);
    return 0;
  }
  const std::string text = VXGS(arg, 0);
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 1) {
    if (!LoadSave_SaveFileExists(text.c_str()) && !LoadSave_BundleFileExists(text.c_str())) {
      Error_Report("Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
                   "included file.",
                   false);
      return 0;
    }
    DebugConsole->Output("url_open: opening files is not allowed: %s\n", text.c_str());
    return 0;
  }
  if (strncasecmp(text.c_str(), "file:/", 6) == 0) {
    Error_Report("file URI protocol not support.", false);
    return 0;
  }
  const std::string url = Url_Normalise(text);
  const std::string scheme = url.substr(0, url.find(':'));
  if (strcasecmp(scheme.c_str(), "http") != 0 && strcasecmp(scheme.c_str(), "https") != 0 &&
      strcasecmp(scheme.c_str(), "mailto") != 0) {
    DebugConsole->Output("url_open: refused, only http, https and mailto open: %s\n", url.c_str());
    return 0;
  }
  if (!os::OpenUrl(url)) {
    DebugConsole->Output("OpenURL: the desktop's URL opener could not be started.\n");
    Error_Report("Could not launch openUrl", false);
    return 1;
  }
  return 0;
}

BUILTIN(F_UrlOpen) { Real(result, Url_Open(argc, arg)); }
BUILTIN(F_UrlOpenExt) { Real(result, Url_Open(argc >= 1 ? 1 : argc, arg)); }

// ---- application surface and runtime switches ------------------------------------------------
BUILTIN(F_ApplicationSurfaceEnable) {
  const double on = VXGR(arg, 0);
  if (g_Render.appSurfaceEnabled && Surface_Exists(g_Surfaces.applicationSurface)) {
    g_Render.requestedWidth = Surface_GetWidth(g_Surfaces.applicationSurface);
    g_Render.requestedHeight = Surface_GetHeight(g_Surfaces.applicationSurface);
  }
  g_Render.appSurfaceEnabled = on > 0.5;
}
BUILTIN(F_ApplicationSurfaceIsEnabled) { Real(result, g_Render.appSurfaceEnabled ? 1 : 0); }
BUILTIN(F_ApplicationSurfaceDrawEnable) { g_Render.drawAutomatically = VXGR(arg, 0) > 0.5; }
BUILTIN(F_ApplicationGetPosition) {
  int32_t rect[4];
  AppSurface_GetWindowRect(rect);
  const double values[4] = {double(rect[0]), double(rect[1]), double(rect[2]), double(rect[3])};
  RValue_MakeRealArray(&result, 4, values);
}
BUILTIN(F_ReleaseMode) { Run_SetReleaseMode(VXGR(arg, 0) < 0.5); }

// ---- launching another game ---------------------------------------------------------------------
BUILTIN(F_PlayerLaunchArgs) { Text(result, g_Options.launchArgs); }
BUILTIN(F_PlayerRestarted) { Real(result, g_RunState.firstRun ? 0 : 1); }

// The file must lie in the save area or the game's folder; a quote anywhere is refused.
// The runner restarts with the new game through an argument vector, never a command text.
BUILTIN(F_PlayerRun) {
  const std::string file = VXGS(arg, 0);
  const std::string folder = VXGS(arg, 1);
  if (file.find_first_of("\"'") != std::string::npos || folder.find_first_of("\"'") != std::string::npos) {
    DebugConsole->Output("vxg_player_run: refused, quotes in the file or folder name\n");
    return;
  }
  std::string path;
  if (LoadSave_SaveFileExists(file.c_str()) || !LoadSave_BundleFileExists(file.c_str()))
    LoadSave_GetSavePath(path, file.c_str());
  else
    LoadSave_GetBundlePath(path, file.c_str());
  if (path.empty() || path.size() > 1024) {
    DebugConsole->Output("vxg_player_run: refused, not a file of the save area or the game: %s\n", file.c_str());
    return;
  }
  std::string saveFolder;
  if (!folder.empty()) LoadSave_GetSavePath(saveFolder, folder.c_str());
  PendingGameChange& change = g_RunState.gameChange;
  change.pending = true;
  change.newGame = path;
  change.returnFile = g_RunState.gameFile;
  change.savePrefix = saveFolder;
  DebugConsole->Output("Launching game from vxg_player_run..\n");
}

// ---- tilt and keypad (none on this platform) ---------------------------------------------------
// F_Zero answers them.

// ---- builtin variables ------------------------------------------------------------------------
int32_t OS_BrowserWidth() { return g_GRDisplay.backBufferWidth; }
int32_t OS_BrowserHeight() { return g_GRDisplay.backBufferHeight; }
