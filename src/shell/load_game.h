// The game file: which one a run takes, reading it, the two chunk passes start-up makes,
// and what a game file that cannot be read does to the run.
#pragma once
#include <string>

// The game file a run takes when the command line names none: "data.win" beside the
// executable.
std::string Run_DefaultGameFile();
// A game file that cannot be read: exit code 1; a child run ends its game so the
// parent returns, any other run ends the process. The caller has shown the message.
void Run_GameFileMissing();

// Finds and reads the game file named by the run state. False when there is none;
// a missing file has then been reported (see Run_GameFileMissing).
bool RunnerLoadGame();
bool ReadHeaderChunks();  // first chunk pass; registers the builtin families
bool LoadGameChunks();    // second chunk pass and the code binding
