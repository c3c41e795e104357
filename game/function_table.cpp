#include "game_table.h"

#include "core/error.h"
#include "gamedata/code_table.h"

// The game's rows arrive with its own subsystems: row i runs code unit i of data.win.
const GameCodeTable& Glimmerfold_CodeTable() {
  static const GameCodeRow rows[] = {GameCodeRow()};
  static GameVarRef* const variables[] = {nullptr};
  static GameBuiltinRef* const builtins[] = {nullptr};
  static const GameCodeTable table = [] {
    GameCodeTable t;
    t.functionCount = 0;
    t.functions = rows;
    t.variables = variables;
    t.builtins = builtins;
    t.stackTraceHead = &g_StackTraceHead;
    return t;
  }();
  return table;
}
