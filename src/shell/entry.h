// The process entry's work: start-up, the restartable run loop, shutdown.
#pragma once

struct GameCodeTable;

// Whether code units run as the game's native functions (true in glimmerfold) or as
// bytecode (the plain runner). Set once by main() before RunnerMain.
extern bool g_NativeCode;
extern const GameCodeTable* g_GameCodeTable;

int RunnerMain(int argc, char** argv);
