// The code run's state, in a header of its own so that every reader of the code tables
// (the code and script units, the chunk readers, the interpreter) can include it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CCode;
struct GameCodeTable;
struct RValue;

// The code run's state: one instance, `g_CodeRun`; the hot paths (argument reads, script
// calls) read its fields as plain global loads.
struct CodeRunState {
  // Whether code units run as the game's native functions (true in glimmerfold) or as
  // bytecode (the plain runner). Set once by main() before RunnerMain (tests set it too).
  bool nativeCode = false;
  // The game's native function table (game/function_table.cpp), set with nativeCode; null
  // in the plain runner.
  const GameCodeTable* gameCodeTable = nullptr;
  // Cleared by "-oldexec" at start-up: no code unit runs then. On at start.
  bool execution = true;
  // The arguments of the running script, read by `argument`, `argument0`.. and
  // `argument_count`: scriptArgumentCount values at scriptArguments (null and 0 outside a
  // script). Script_Perform and the interpreter's runs and calls set them around a call
  // and put the caller's back.
  RValue* scriptArguments = nullptr;
  int32_t scriptArgumentCount = 0;
  // The list of all live code units, newest first, and its length: each CCode links itself
  // in when made and out when deleted.
  CCode* listHead = nullptr;
  int listCount = 0;
  // The code table: the units the loaders added (Code_Add), by position; Code_TableFree
  // deletes them.
  std::vector<CCode*> table;
  // The text of the last error of a bytecode run (Code_SetPendingError, the interpreter).
  std::string pendingError;
};
extern CodeRunState g_CodeRun;
