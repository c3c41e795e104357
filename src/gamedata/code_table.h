// GameCodeTable: how a game compiled to native code hands its functions to the runner.
//
// Row i of the function table runs code unit i of the game data file. Event, room-creation
// and game-start rows take (self, other); script rows also take the result and arguments.
// The variable and builtin references name what the native code reaches by id: the loader
// writes the ids into them (GameCodeTable_Bind) before any game code runs.
#pragma once
#include <cstdint>

class CInstance;
struct RValue;
struct StackTraceNode;

using TNativeCode = void (*)(CInstance* self, CInstance* other);
using TNativeScript = RValue& (*)(CInstance* self, CInstance* other, RValue& result, int argc,
                                  RValue** args);

struct GameCodeRow {
  const char* name = nullptr;
  TNativeCode code = nullptr;      // events, room creation code, game-start code
  TNativeScript script = nullptr;  // scripts

  constexpr GameCodeRow() = default;
  constexpr GameCodeRow(const char* n, TNativeCode f) : name(n), code(f) {}
  constexpr GameCodeRow(const char* n, TNativeScript f) : name(n), script(f) {}
};

// A variable the native code uses: the loader sets `slot` to its id (a builtin variable's
// index below 10000, else 100000 + its position in the variable names).
struct GameVarRef {
  const char* name;
  int32_t slot;  // the game's own variables come with 0.., builtin variables with -1
};

// A builtin the native code calls by index: the loader sets `index` (-1 when unknown).
struct GameBuiltinRef {
  const char* name;
  int32_t index;
};

struct GameCodeTable {
  const uint8_t* embeddedImage = nullptr;  // a data file linked into the executable, or null
  uint32_t embeddedSize = 0;
  int32_t globalCount = 0;                 // variable slots of the global object
  int32_t instanceCount = 0;               // variable slots of an instance
  int32_t functionCount = 0;               // rows in `functions`
  GameVarRef* const* variables = nullptr;  // null-terminated
  GameBuiltinRef* const* builtins = nullptr;  // null-terminated
  const GameCodeRow* functions = nullptr;  // functionCount rows
  StackTraceNode** stackTraceHead = nullptr;  // the chain native functions push onto
};

// Row `index` of the table, or null when the index is outside it.
inline const GameCodeRow* GameCodeTable_Row(const GameCodeTable* table, int index) {
  if (!table || !table->functions || index < 0 || index >= table->functionCount) return nullptr;
  return &table->functions[index];
}

// Whether code units run natively, and the table they run from, are fields of g_CodeRun
// (gamedata/code_run.h).
