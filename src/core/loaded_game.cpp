/*
 * Holds the live game callbacks, answering from fixed stubs until LoadedGame_Set swaps the table.
 */
#include "core/loaded_game.h"

namespace {

constexpr LoadedGame kDefault = {
    .version2 = [] { return true; },
    .nativeCode = [] { return true; },
    .scriptFind = [](const char*) { return int32_t(-1); },
    .scriptName = [](int32_t) -> const char* { return nullptr; },
};

}  // namespace

LoadedGame g_LoadedGame = kDefault;

const LoadedGame& LoadedGame_Default() { return kDefault; }
// Copies the rows, so the caller's table may be temporary.
void LoadedGame_Set(const LoadedGame& game) { g_LoadedGame = game; }
