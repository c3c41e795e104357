// "options.ini" beside the game file: the "DEFAULT" and "Windows" keys the runner uses,
// and the reset hooks of the second pass.
#include <cstdlib>
#include <strings.h>
#include <vector>

#include "runner/game_data_internal.h"

namespace {

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Waiting for the file layer's ini files: a reader of plain "[section]" / "key=value"
// lines, enough for the runner's own keys (names compared without regard to case, as
// the file layer does, values optionally quoted).
struct IniText {
  struct Entry {
    std::string section, key, value;
  };
  std::vector<Entry> entries;

  explicit IniText(const std::string& text) {
    std::string section;
    size_t at = 0;
    while (at <= text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = Trim(text.substr(at, end - at));
      at = end + 1;
      if (line.empty() || line[0] == ';' || line[0] == '#') continue;
      if (line[0] == '[') {
        size_t close = line.find(']');
        section = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        continue;
      }
      size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string value = Trim(line.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      entries.push_back({section, Trim(line.substr(0, eq)), value});
    }
  }

  const std::string* Find(const char* section, const char* key) const {
    for (const Entry& e : entries)
      if (strcasecmp(e.section.c_str(), section) == 0 && strcasecmp(e.key.c_str(), key) == 0)
        return &e.value;
    return nullptr;
  }

  bool Int(const char* section, const char* key, int* out) const {
    const std::string* v = Find(section, key);
    if (!v) return false;
    *out = std::atoi(v->c_str());
    return true;
  }
};

std::vector<void (*)()>& ResetHooks() {
  static std::vector<void (*)()> hooks;
  return hooks;
}

}  // namespace

GameOptionsIni ReadOptionsIni(const std::string& text, const GameLoadOptions& options) {
  IniText ini(text);
  GameOptionsIni o;
  o.found = true;
  // The orientations go to a platform hook that does nothing on this platform: kept only.
  ini.Int("DEFAULT", "OrientLandscape", &o.orientLandscape);
  ini.Int("DEFAULT", "OrientLandscapeFlipped", &o.orientLandscapeFlipped);
  ini.Int("DEFAULT", "OrientPortrait", &o.orientPortrait);
  if (const std::string* v = ini.Find("DEFAULT", "OrientPortraitFlipped")) {
    if (strcasecmp(v->c_str(), "True") == 0)
      o.orientPortraitFlipped = 1;
    else if (strcasecmp(v->c_str(), "False") == 0)
      o.orientPortraitFlipped = 0;
    else
      o.orientPortraitFlipped = std::atoi(v->c_str());
  }
  o.hasDebug = ini.Int("DEFAULT", "Debug", &o.debug);
  o.hasTrace = ini.Int("DEFAULT", "Trace", &o.trace);
  int method = 0;
  if (!options.vertexBufferGiven && ini.Int("Windows", "VertexBufferMethod", &method) &&
      method >= 0 && method <= 2) {
    o.hasVertexBufferMethod = true;
    o.vertexBufferMethod = method;
  }
  if (!options.manualVsync)
    o.hasAlternateSyncMethod = ini.Int("Windows", "AlternateSyncMethod", &o.alternateSyncMethod);
  if (!options.sleepMarginGiven) {
    o.hasSleepMargin = ini.Int("Windows", "SleepMargin", &o.sleepMargin);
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
