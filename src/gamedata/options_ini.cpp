// "options.ini" beside the game file: the "DEFAULT" and "Windows" keys the runner uses;
// and the hooks of the second pass's start and of the image's release.
#include <cstdlib>
#include <strings.h>
#include <vector>

#include "core/ini_text.h"
#include "gamedata/game_data.h"
#include "gamedata/game_data_internal.h"

namespace {

// The key's value as a decimal integer (as atoi reads it); false when the key is absent.
bool Int(const IniText& ini, const char* section, const char* key, int* out) {
  const char* v = ini.ReadString(section, key, nullptr);
  if (!v) return false;
  *out = std::atoi(v);
  return true;
}

typedef std::vector<void (*)()> HookList;

HookList& ResetHooks() {
  static HookList hooks;
  return hooks;
}

HookList& ReleaseHooks() {
  static HookList hooks;
  return hooks;
}

void AddOnce(HookList& list, void (*hook)()) {
  for (auto h : list)
    if (h == hook) return;
  list.push_back(hook);
}

}  // namespace

GameOptionsIni ReadOptionsIni(const std::string& text, const GameLoadOptions& options) {
  IniText ini;
  ini.Parse(text.data(), text.size());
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

void GameData_AddResetHook(void (*reset)()) { AddOnce(ResetHooks(), reset); }
void GameData_AddReleaseHook(void (*release)()) { AddOnce(ReleaseHooks(), release); }

void GameData_RunResetHooks() {
  for (auto h : ResetHooks()) h();
}

void GameData_RunReleaseHooks() {
  for (auto h : ReleaseHooks()) h();
}
