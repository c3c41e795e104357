#include "shell/run_loop.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "audio/audio.h"
#include "audio/sound_legacy.h"
#include "core/console.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/profiler.h"
#include "gamedata/game_options.h"
#include "input/input.h"
#include "platform/os.h"
#include "scene/game_save.h"
#include "scene/instance_commands.h"
#include "scene/room.h"
#include "shell/command_line.h"
#include "shell/folders.h"
#include "shell/load_game.h"
#include "shell/main_loop.h"
#include "shell/main_window.h"
#include "shell/profiler_dump.h"
#include "shell/startup.h"
#include "vm/vm.h"


namespace {

// The one quit message the window layer is asked to deliver.
void PostQuit() { Window_PostQuit(); }

extern "C" void HeadlessCrash(int sig) {
  // Past this point the process is going down; the report is best effort.
  fputs("\nException detected during headless!\nTWL stack frame is!\n", stdout);
  for (const std::string& line : VM_CallStack()) {
    fputs(line.c_str(), stdout);
    fputc('\n', stdout);
  }
  std::string builtin = VM_CurrentBuiltinName();
  if (!builtin.empty()) {
    fputs("Failing function is\n", stdout);
    fputs(builtin.c_str(), stdout);
    fputc('\n', stdout);
  }
  fprintf(stdout, "Exception happened code=%08x address=%p\n", static_cast<unsigned>(sig), nullptr);
  fflush(stdout);
  std::_Exit(1);
}

}  // namespace

void RequestQuit() { PostQuit(); }

void Run_RequestGameChange(const std::string& newGame, const std::string& returnFile,
                           const std::string& savePrefix) {
  g_RunState.gameChange.pending = true;
  g_RunState.gameChange.newGame = newGame;
  g_RunState.gameChange.returnFile = returnFile;
  g_RunState.gameChange.savePrefix = savePrefix;
}

void Run_InstallHeadlessCrashHandler() {
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, HeadlessCrash);
}

void Runner_RunOnce() {
  RunState& rs = g_RunState;
  rs.restart = false;
  rs.exitCode = 0;
  rs.running = false;
  rs.quitReceived = false;

  // A default game beside the executable, when it is there to be read.
  rs.gameFile.clear();
  std::string beside = Run_DefaultGameFile();
  if (os::FileExists(beside)) rs.gameFile = beside;

  ParseCommandLine(rs.commandLine);
  g_Error.headless = g_Options.headless;
  if (g_Options.noErrors) g_Error.dialogsEnabled = false;
  g_Error.childOfGameChange = rs.launchedAsChild;
  if (g_Options.headless) Run_InstallHeadlessCrashHandler();
  if (!rs.gameFile.empty()) rs.gameFile = os::AbsolutePath(rs.gameFile);

  PreInitialise();
  Game_ResetEndState();  // a game file started by a game change runs its own end code
  RunnerStart();
  Window_SetFocus();
  // A close or termination request taken by a start-up step's message pump ends the run
  // here, however the game start left the running flag.
  if (rs.quitReceived) rs.running = false;

  while (rs.running) {
    IO_CopyStateToPrevious();
    RunFrame();
    MessagePump();
  }

  GameEnd(true);
  IO_End();
  Sound_Quit();
  SoundSlot_StopAll();
  if (!g_Options.profileDumpFile.empty() && Profiler_DumpFileMode()) Profiler_WriteDump();
  PostQuit();
  SubsystemShutdown();
  GameChange();
  Options_FreeCaptions();
  GameLoad_FreePending();
  rs.gameFile.clear();
  ResetGameDirectory();
  GlobalObject_Release();
  rs.firstRun = false;
}

int Runner_Run(const std::vector<std::string>& args) {
  g_RunState.commandLine = args;
  g_RunState.commandLineCopy = args;
  do {
    Runner_RunOnce();
    // A termination request ends the process, not only the game it interrupted.
  } while (g_RunState.restart && !os::TerminationRequested());
  return g_RunState.exitCode;
}
