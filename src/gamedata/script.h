// Scripts: the named code of the SCPT chunk. A script is found by name, run with
// arguments, and prepared once before the game starts. Its function identifier is
// 100000 + its index.
#pragma once
#include <cstdint>
#include <string>

#include "gamedata/chunk_reader.h"

class CInstance;
class CCode;
struct GameCodeRow;
struct RValue;

class CScript {
public:
  virtual ~CScript();
  CCode* code = nullptr;               // bytecode unit; null for native scripts
  const GameCodeRow* nativeRow = nullptr;
  int32_t codeIndex = -1;              // the script's code, or -1 for a text-form script
  std::string text;                    // text-form scripts: a copy of the source text
  std::string name;

  // The script's source text ("" for code scripts).
  const std::string& GetText() const { return text; }
};

// Arguments of a script call: `count` values back to back.
struct ScriptArguments {
  int32_t count;
  RValue* values;
};

// The arguments of the running script are fields of g_CodeRun (gamedata/code_run.h).

bool Script_Load(const DataImage& image, const Chunk& chunk);
// Binds every script to its native row or bytecode, runs the game-start code list (GLOB)
// with `global` as self and other, and, in garbage-collected games, runs each script body
// once. False with `error` set when a script cannot be prepared.
bool Script_Prepare(CInstance* global, std::string* error);
// Start-up's form: with the global object, the failure already reported.
bool Script_Prepare();
// Runs the game-end code list (TWEN) with the global object as self and other.
void Script_RunGameEnd();

CScript* Script_Data(int index);
bool Script_Exists(int index);
int Script_Find(const char* name);           // the last script of that name, or -1
CScript* Script_FindShared(const char* name);
const char* Script_GetName(int index);       // "<undefined>" for no script
int Script_Count();
// Runs script `index` with n arguments (from `args`, which the call owns: each is released
// and left undefined afterwards). False for an index without a script.
bool Script_Perform(int index, CInstance* self, CInstance* other, int n, RValue* result,
                    ScriptArguments* args);
void Script_Free();
