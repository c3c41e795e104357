// The process run state and the restartable run: start-up, the frame loop, the
// ordered shutdown, and a new run when the game file changes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/run_state.h"


// Runs the whole sequence, again for each game change; the process exit code.
int Runner_Run(const std::vector<std::string>& args);
// One run: from the default game file to the game change.
void Runner_RunOnce();

// Posts a quit to the main window: the frame loop ends at its next pump.
void RequestQuit();

// The game-change builtin's request: a new game, the game to return to after it, and the
// save area the new game uses ("" for the one its own name gives).
void Run_RequestGameChange(const std::string& newGame, const std::string& returnFile,
                           const std::string& savePrefix = std::string());

// The headless crash report: installed for "-headless" runs.
void Run_InstallHeadlessCrashHandler();
