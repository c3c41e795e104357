// The steps of a run around the frame loop: pre-initialisation, runner start-up,
// game preparation, the splash, the ordered shutdown and the game change; the
// unpacking of "@"-named files; the executable, game and save folders.
#pragma once
#include <string>

bool PreInitialise();
void RunnerStart();
bool PrepareGame();
void Splash_Show();
void SubsystemShutdown();
void GameChange();

// Moves each plain file of `dir` whose name holds "@" to the path it spells, "@"
// standing for a folder separator. Names that would leave `dir` (empty, "." or ".."
// segments), over-long names, hidden or read-only files, and moves onto an existing
// file are refused. Returns how many files moved.
int UnflattenFiles(const std::string& dir);

const std::string& GetExecutablePath();
// The game file's folder with a trailing "/"; cached until the run ends.
const std::string& GetGameDirectory();
void ResetGameDirectory();
// The save area ("<data home>/<game name>/"), as the file layer resolves it.
const std::string& GetSavePrePend();
// Puts `prefix` in place of the save area; "" goes back to the one the game name gives.
void SetSavePrePend(const std::string& prefix);
