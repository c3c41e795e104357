/*
 * Connects the miscellaneous builtins to the game clock and to "options.ini". The installed
 * functions look up the clock and the ini file at each call, so later changes of speed are seen.
 */
#include "runner/misc_services.h"

#include <memory>
#include <string>
#include <vector>

#include "data/misc.h"
#include "files/ini_file.h"
#include "platform/os.h"
#include "runner/game_data.h"
#include "runner/main_loop.h"

namespace {

// "options.ini" beside the game file, read once on first use and kept for the run.
const IniFile* OptionsIni() {
  static std::unique_ptr<IniFile> ini;
  static std::string loadedFor;
  const std::string& dir = GameData_WorkingDir();
  // A changed working directory causes a new read. A missing file leaves an empty ini that is
  // kept, so it is not tried again.
  if (!ini || loadedFor != dir) {
    ini = std::make_unique<IniFile>();
    loadedFor = dir;
    std::vector<uint8_t> bytes;
    if (!dir.empty() && os::ReadWholeFile(dir + "options.ini", bytes))
      ini->OpenFromString(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return ini.get();
}

}  // namespace

void Runner_InstallMiscServices() {
  // Starts from the services already set, so those not assigned here keep their values.
  MiscServices s = Misc_GetServices();
  s.gameClockTarget = [] { return g_GameClock.target; };
  s.gameClockGetFPS = [] { return g_GameClock.GetFPS(); };
  s.gameClockSetFPS = [](double fps) { g_GameClock.SetFPS(fps); };
  s.optionsHasSection = [](const char* section) {
    return OptionsIni()->FindSection(section) != nullptr;
  };
  s.optionsReadString = [](const char* section, const char* key, const char* fallback) {
    return OptionsIni()->ReadString(section, key, fallback);
  };
  Misc_SetServices(s);
}
