// The code-carrying chunks (CODE, VARI, FUNC) and the binding of the game's native code
// table: what the data-file passes call, and what code units read of the code entries.
#pragma once
#include <cstdint>
#include <string>

#include "gamedata/chunk_reader.h"

struct GameCodeTable;

// A code entry of the CODE chunk, checked against the image.
struct CodeEntryInfo {
  const char* name = nullptr;
  uint32_t length = 0;          // bytecode bytes
  uint32_t bytecodeOffset = 0;  // file offset of the bytecode (inside the image)
  uint16_t locals = 0;
  uint16_t argumentWord = 0;    // low 13 bits argument count, top 3 bits flags
  uint32_t parentOffset = 0;    // non-zero: shares its bytecode with another entry
};

// First pass.
bool Code_Load(const DataImage& image, const Chunk& chunk);
bool VARI_Load(const DataImage& image, const Chunk& chunk);
// Second pass.
void Code_VariableSetup(const GameCodeTable* table);
bool Code_Prepare(const DataImage& image, const Chunk& chunk);
bool FUNC_Load(const DataImage& image, const Chunk& chunk);
// End of the second pass: the table's variable and builtin references get their ids.
void GameCodeTable_Bind(const GameCodeTable* table);

// Code entries of the file (0 with native code: the function table counts them then).
int Code_EntryCount();
bool Code_Entry(int index, CodeEntryInfo* out);
// The game's local-variable count (VARI): slots of a locals object made for code
// without its own.
int32_t Code_GameLocalCount();
// The code-locals table of the new FUNC layout, for the bytecode debugger.
int CodeLocals_Count();
bool CodeLocals_Get(int index, std::string* codeName, int* localCount);
// Local `local` of entry `index`; null outside the table or for a nameless local.
const char* CodeLocals_Name(int index, int local);

// The message of the last load failure of these chunks ("" when none).
const std::string& CodeChunks_Error();
void CodeChunks_ClearError();
void CodeChunks_Free();
