// The folders a run works in: the executable's path, the game file's folder and the save
// area.
#pragma once
#include <string>

const std::string& GetExecutablePath();
// The game file's folder with a trailing "/"; cached until the run ends.
const std::string& GetGameDirectory();
void ResetGameDirectory();
// The save area ("<data home>/<game name>/"), as the file layer resolves it.
const std::string& GetSavePrePend();
// Puts `prefix` in place of the save area; "" goes back to the one the game name gives.
void SetSavePrePend(const std::string& prefix);
