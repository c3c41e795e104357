// "options.ini" beside the game file: the "DEFAULT" and "Windows" keys the runner uses,
// and the reset hooks of the second pass.
#include <cstdlib>
#include <strings.h>
#include <vector>

#include "files/ini_file.h"
#include "gamedata/game_data_internal.h"

namespace {

// The key's value as a decimal integer (as atoi reads it); false when the key is absent.
bool Int(const IniFile& ini, const char* section, const char* key, int* out) {
  const char* v = ini.ReadString(section, key, nullptr);
  if (!v) return false;
  *out = std::atoi(v);
  return true;
}

std::vector<void (*)()>& ResetHooks() {
  static std::vector<void (*)()> hooks;
  return hooks;
}

}  // namespace

GameOptionsIni ReadOptionsIni(const std::string& text, const GameLoadOptions& options) {
  IniFile ini;
  ini.OpenFromString(text.data(), text.size());
  GameOptionsIni o;
  o.found = true;
  // The orientations go to a platform hook that does nothing on this platform: kept only.
  Int(ini, "DEFAULT", "OrientLandscape", &o.orientLandscape);
  Int(ini, "DEFAULT", "OrientLandscapeFlipped", &o.orientLandscapeFlipped);
  Int(ini, "DEFAULT", "OrientPortrait", &o.orientPortrait);
  if (const char* v = ini.ReadString("DEFAULT", "OrientPortraitFlipped", nullptr)) {
    if (strcasecmp(v, "True") == 0)
      o.orientPortraitFlipped = 1;
    else if (strcasecmp(v, "False") == 0)
      o.orientPortraitFlipped = 0;
    else
      o.orientPortraitFlipped = std::atoi(v);
  }
  o.hasDebug = Int(ini, "DEFAULT", "Debug", &o.debug);
  o.hasTrace = Int(ini, "DEFAULT", "Trace", &o.trace);
  int method = 0;
  if (!options.vertexBufferGiven && Int(ini, "Windows", "VertexBufferMethod", &method) && method >= 0 &&
      method <= 2) {
    o.hasVertexBufferMethod = true;
    o.vertexBufferMethod = method;
  }
  if (!options.manualVsync)
    o.hasAlternateSyncMethod = Int(ini, "Windows", "AlternateSyncMethod", &o.alternateSyncMethod);
  if (!options.sleepMarginGiven) {
    o.hasSleepMargin = Int(ini, "Windows", "SleepMargin", &o.sleepMargin);
    if (o.sleepMargin < 0) o.sleepMargin = 0;
  }
  return o;
}

void GameData_AddResetHook(void (*reset)()) {
  for (auto h : ResetHooks())
    if (h == reset) return;
  ResetHooks().push_back(reset);
}

void GameData_RunResetHooks() {
  for (auto h : ResetHooks()) h();
}
