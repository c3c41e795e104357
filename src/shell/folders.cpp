// The folders a run works in. See folders.h.
#include "shell/folders.h"

#include "core/run_state.h"
#include "files/loadsave.h"
#include "platform/os.h"
#include "shell/shell_state.h"

const std::string& GetExecutablePath() {
  static const std::string path = [] {
    std::string p = os::ExecutablePath();
    return p.empty() ? os::ExecutableDir() : p;
  }();
  return path;
}

const std::string& GetGameDirectory() {
  ShellState& sh = g_Shell;
  if (!sh.gameDirectoryKnown) {
    const std::string& game = g_RunState.gameFile;
    sh.gameDirectory = game.empty() ? std::string() : os::DirName(game) + "/";
    sh.gameDirectoryKnown = true;
  }
  return sh.gameDirectory;
}

void ResetGameDirectory() {
  g_Shell.gameDirectory.clear();
  g_Shell.gameDirectoryKnown = false;
}

// The file layer owns the save area: `game_save_id` and every file name resolve through
// the one folder it makes from the game name.
const std::string& GetSavePrePend() { return LoadSave_GetSaveDirectory(); }

void SetSavePrePend(const std::string& prefix) { LoadSave_SetSaveDirectory(prefix); }
