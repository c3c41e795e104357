// Set-up shared by the benchmarks that run a game of native event handlers: the code table
// the runner dispatches through, and loading a written data file with its objects.
#pragma once
#include <string>

#include "core/error.h"
#include "datafile/writer.h"
#include "gamedata/code_run.h"
#include "gamedata/code_table.h"
#include "shell/entry.h"
#include "gamedata/game_data.h"
#include "scene/event.h"
#include "scene/object.h"

namespace benchgame {

// Makes `rows` the game's native code, as a shipped game's table does; no game variables.
inline void UseNativeCode(const GameCodeRow* rows, int count) {
  static GameVarRef* const kNoVariables[] = {nullptr};
  static GameCodeTable table;
  table.functionCount = count;
  table.functions = rows;
  table.variables = kNoVariables;
  table.stackTraceHead = &g_StackTraceHead;
  g_CodeRun.nativeCode = true;
  g_CodeRun.gameCodeTable = &table;
}

// Loads the data file `w` holds as the runner loads a game, and prepares its objects.
inline bool LoadObjects(datafile::DataFileWriter& w) {
  Objects_RegisterChunkLoader();
  std::string error;
  return GameData_LoadImage(w.build(), "", &error) && GameData_SecondPass() && Object_Prepare();
}

}  // namespace benchgame
