// The steps of a run around the frame loop: pre-initialisation, runner start-up,
// game preparation, the splash, the ordered shutdown and the game change; the
// unpacking of "@"-named files.
#pragma once
#include <string>

// The game-global values at start (gamedata's, the application surface's, the draw
// stage's).
void Game_SetGlobalDefaults();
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
