// Shared between the data-file passes and their helpers; not for other subsystems.
#pragma once
#include <string>

#include "gamedata/game_data_state.h"

// Reads the runner's keys from the text of "options.ini".
GameOptionsIni ReadOptionsIni(const std::string& text, const GameLoadOptions& options);
void GameData_RunResetHooks();
void GameData_RunReleaseHooks();
