#include "shell/entry.h"

#include <string>
#include <vector>

#include "core/console.h"
#include "platform/os.h"
#include "shell/folders.h"
#include "shell/main_thread.h"
#include "shell/run_loop.h"
#include "shell/startup.h"


int RunnerMain(int argc, char** argv) {
  // First of all: an interrupt that arrives while the game is still starting is kept.
  os::InstallTerminationRequests();
  os::TuneHeap();
  g_RunState.exitCode = 0;
  Run_SetMainThread();
  os::SetCurrentThreadName("Main");
  // A player's terminal shows what the game prints and what went wrong; the runner's own
  // diagnostics only when asked for ("-debug", "-debugoutput" or VX_DIAGNOSTICS).
  Console_ShowDiagnostics(Console_DiagnosticsWanted());

  // The arguments arrive already split and in UTF-8; they are the command line.
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  if (args.empty()) args.push_back(GetExecutablePath());

  UnflattenFiles(os::CurrentDir());
  return Runner_Run(args);
}
