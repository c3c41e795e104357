// The game file. See load_game.h.
#include "shell/load_game.h"

#include "core/error.h"
#include "core/run_state.h"
#include "files/loadsave.h"
#include "platform/dialogs.h"
#include "platform/os.h"
#include "gamedata/code.h"
#include "gamedata/code_table.h"
#include "gamedata/game_data.h"
#include "scene/var_builtin.h"
#include "visual/background.h"
#include "visual/sprite.h"
#include "shell/builtin_families.h"
#include "shell/chunk_loaders.h"
#include "shell/folders.h"

namespace {

GameLoadOptions OptionsFromCommandLine() {
  GameLoadOptions o;
  o.inAWindow = g_Options.inAWindow;
  o.steam = g_Options.steam;
  o.gameChange = g_RunState.launchedAsChild;
  o.sleepMarginGiven = g_Options.sleepMarginGiven;
  o.vertexBufferGiven = g_Options.vertexBufferMethodGiven;
  o.manualVsync = g_Options.manualVSync;
  // The header's game name names the save-area folder; the registration already reads the
  // high-score table and the achievement cache from it.
  o.registerBuiltins = [] {
    LoadSave_SetGameName(Game_Name());
    InitTWLFunctions();
  };
  return o;
}

}  // namespace

std::string Run_DefaultGameFile() { return os::ExecutableDir() + "/data.win"; }

void Run_GameFileMissing() {
  g_RunState.exitCode = 1;
  g_RunState.running = false;
  if (!g_RunState.launchedAsChild) {
    // Only a child run hands back to the game it came from.
    g_RunState.exitFile.clear();
    g_RunState.gameChange = PendingGameChange{};
  }
}

bool RunnerLoadGame() {
  // "-oldexec": no code unit runs in this run.
  g_CodeRun.execution = g_Options.oldExec;
  // A data file linked into the executable wins over any file name.
  if (g_CodeRun.nativeCode && g_CodeRun.gameCodeTable && g_CodeRun.gameCodeTable->embeddedImage) {
    const uint8_t* image = g_CodeRun.gameCodeTable->embeddedImage;
    GameData_UseImage(std::vector<uint8_t>(image, image + g_CodeRun.gameCodeTable->embeddedSize),
                      GetExecutablePath(), OptionsFromCommandLine());
    // The executable's folder is the game folder: the files shipped beside it are the bundle.
    LoadSave_SetGameDataPath(GameData_Path());
    Variable_BuiltIn_InitWorkingDirectory(GameData_Path());
    return true;
  }
  const std::string& game = g_RunState.gameFile;
  if (game.empty()) {
    // No file chooser on this platform: the person is told what was looked for and how
    // to name another game, and the run ends.
    std::string program = GetExecutablePath();
    program = program.substr(program.find_last_of('/') + 1);
    Dialog_Message("No game data file was found.\nLooked for \"data.win\" beside the executable: " +
                   Run_DefaultGameFile() + "\nTo run another game file: " + program + " -game <file>");
    Run_GameFileMissing();
    return false;
  }
  std::string error;
  if (!GameData_ReadFile(game, &error, OptionsFromCommandLine())) {
    Dialog_Message(error);
    Run_GameFileMissing();
    return false;
  }
  // The file layer's bundle folder and `working_directory` are the game file's folder.
  LoadSave_SetGameDataPath(GameData_Path());
  Variable_BuiltIn_InitWorkingDirectory(GameData_Path());
  return true;
}

bool ReadHeaderChunks() {
  std::string error;
  if (GameData_FirstPass(&error)) return true;
  Dialog_Message(error);  // the details are on the output console already
  Run_GameFileMissing();
  return false;
}

bool LoadGameChunks() {
  Runner_RegisterChunkLoaders();
  if (GameData_SecondPass()) {
    // Backgrounds and sprite frames name texture-page entries, known only once every
    // chunk is read; the texture start-up step ran before this pass.
    Background_InitTextures();
    Sprite_InitTextures();
    return true;
  }
  const std::string& error = GameData_LastError();
  // A name the runner cannot bind stops the game: shown, then exit code 1 (or the end of
  // a child game). Other failures are reported by start-up as a failed load.
  if (error.rfind("Error on load\n", 0) == 0) {
    Error_Show(error.c_str(), false);
    Run_GameFileMissing();
  }
  return false;
}
