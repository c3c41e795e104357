// The loaded game as the core sees it: its version, whether native code runs it, and its
// scripts by name. The data-file loader fills it at each load.
//
// A missing entry: a current game with native code and no scripts (the answers noted
// beside the rows).
#pragma once
#include <cstdint>

struct LoadedGame {
  bool (*version2)();                        // true
  bool (*nativeCode)();                      // true
  int32_t (*scriptFind)(const char* name);   // the script's index; -1
  const char* (*scriptName)(int32_t index);  // null
};

extern LoadedGame g_LoadedGame;  // the live contract
const LoadedGame& LoadedGame_Default();
void LoadedGame_Set(const LoadedGame& game);
