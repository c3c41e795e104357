// The data-file layer's service table (see core/service_table.h): what running code units
// needs of the bytecode interpreter above it, and the options of the main window. The interpreter fills its row at start-up
// (VM_InstallServices), the shell the main window's; without them every row gives the
// answer noted beside it.
#pragma once
#include <cstdint>

struct RValue;
class CCode;
class CInstance;

struct GamedataServices {
  // Runs the unit's bytecode with (self, other) and the given script arguments; the value
  // left on top goes to result (may be null). Nothing runs.
  void (*runBytecode)(CCode* code, CInstance* self, CInstance* other, RValue* result, int argc, RValue* args);
  // The game options' window colour (0xBBGGRR) for the main window; nothing.
  void (*setWindowColour)(uint32_t colour);
  // Before the first game code runs: holds the start while a debugger link asked to be
  // waited for, until the debugger set its breakpoints or resumed the game; nothing.
  void (*debuggerHoldStart)();
};
const GamedataServices& GamedataServices_Default();
const GamedataServices& Gamedata_GetServices();
void Gamedata_SetServices(const GamedataServices& services);
