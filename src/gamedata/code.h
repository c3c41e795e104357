// Code units: every piece of game code the runner runs (an object event, room creation
// code, a script body, a game-start entry) is a CCode made for a code index of the game
// data. With native code a unit holds row `index` of the game's function table and running
// it calls that function with (self, other); otherwise it holds the entry's bytecode.
#pragma once
#include <cstdint>
#include <string>

#include "core/rvalue.h"
#include "gamedata/code_run.h"

class CInstance;
struct GameCodeRow;

// A bytecode body as the interpreter receives it; the two arrays are the interpreter's,
// which leaves its release with them when it builds them.
struct VMBuffer {
  virtual ~VMBuffer();
  int32_t size = 0;
  int32_t locals = 0;
  int32_t argumentWord = 0;
  const uint8_t* code = nullptr;   // inside the game data image
  int32_t entry = 0;               // where the unit starts in the block (a byte offset)
  void* handlers = nullptr;        // built and freed by the interpreter
  void* offsetMap = nullptr;
  void* facts = nullptr;
  void* constants = nullptr;
  int32_t maxStack = 0;            // bytes the decoded block's items need at most
  int32_t instructions = 0;        // decoded instructions (the index past the last)
  void (*releaseDecode)(VMBuffer* buffer) = nullptr;
};

class CCode {
public:
  // index: the code index (-1 for none); flag 1 makes a kind-2 unit (run like kind 1).
  CCode(int32_t index, int flag);
  virtual ~CCode();
  CCode(const CCode&) = delete;
  CCode& operator=(const CCode&) = delete;

  CCode* next = nullptr;           // list of all code units
  int32_t kind = 1;                // 1 (or 2) runnable, 3 constant, <= 0 nothing to run
  bool ready = true;
  std::string debugName;           // bytecode: from the debug names table; native: ""
  RValue constant;                 // the value of a kind-3 unit
  VMBuffer* code = nullptr;        // bytecode body, null for native code
  VMBuffer* lineTable = nullptr;   // from the debug-symbol file: {offset, source position} pairs
  const char* source = nullptr;    // from the debug-symbol file: the unit's source text
  std::string displayName;
  std::string name;                // the entry's name, or the native row's
  int32_t index = -1;
  const GameCodeRow* nativeRow = nullptr;
  int32_t unlisted = 0;            // 0: the unit is in the list of all code units
  int32_t parentOffset = 0;
  int32_t localsCount = 0;
  int32_t argumentCount = 0;
  int32_t argumentFlags = 0;
};

// The code run's state (the native-code switch, the running script's arguments, the unit
// list and table) is g_CodeRun, gamedata/code_run.h.

// The list of all live code units.
CCode* Code_ListHead();
int Code_ListCount();

// The code table: units added by the loaders (room and instance creation code).
int Code_Add(int32_t index, int flag);
CCode* Code_Get(int position);
int Code_TableCount();
void Code_TableFree();

// Runs the unit with (self, other); a kind-3 unit writes its constant into result. Answers
// true unless a bytecode run raised an error that did not end the process (quiet mode);
// native functions report their own errors.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag);
// As Code_Execute; a false answer reports the pending error text (not fatal).
bool Code_ExecuteReport(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag);
// As Code_Execute; a false answer makes the result the string "ERROR".
bool Code_ExecuteErrorResult(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag);

// The text of the last error of a bytecode run.
const char* Code_PendingError();
void Code_SetPendingError(const std::string& text);
