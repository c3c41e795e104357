// The application shell's own state: one instance, g_Shell, owned by shell_state.cpp.
// Fields only, so the shell files that keep their state here include no code of each
// other's through it. Internal to src/shell. The run's records every layer reads (the
// options, the run state, the frame timing) are the core's (core/run_state.h); what is
// here only the shell reads and writes. Main thread only, except mainGeneration.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IniFile;
struct FrameServices;

struct ShellState {
  // Every token of the command line, the executable path first, an over-long one read as
  // empty; written by ParseCommandLine, read by `parameter_count` / `parameter_string`.
  std::vector<std::string> arguments;
  // What RunFrame calls: a test's table (MainLoop_SetServices), or null for the default.
  const FrameServices* frameServices = nullptr;
  // Raised each time a thread is recorded as the main thread (Run_SetMainThread); that
  // thread's own mark holds the value. Read from any thread by Run_IsMainThread.
  std::atomic<uint64_t> mainGeneration{0};
  // The game file's folder with a trailing "/" (GetGameDirectory), cached while
  // gameDirectoryKnown; both reset at the end of each run (ResetGameDirectory).
  std::string gameDirectory;
  bool gameDirectoryKnown = false;
  // "options.ini" beside the game file, read on first use (Shell_OptionsIni) and kept
  // while the game folder stays optionsIniFolder; null until first asked.
  std::unique_ptr<IniFile> optionsIni;
  std::string optionsIniFolder;
  // The splash's texture while the splash shows (-1: none), and whether it holds the
  // runner's built-in image rather than the game's "splash.png".
  int splashTexture = -1;
  bool splashTextureBuiltin = false;
};
extern ShellState g_Shell;
