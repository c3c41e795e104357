/*
 * Defines the one loader state that the passes and accessors share.
 */
#include "gamedata/game_data_state.h"

GameDataState g_GameData;
