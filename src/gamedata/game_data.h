// The game data file: loading the file (with "options.ini" and the ".vxdebug" symbols
// beside it), the first chunk pass at start-up and the second pass while the game is
// prepared. The image stays in memory for the whole run; readers keep offsets into it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/game_data_state.h"

// Reads the game file whole, then "options.ini" and "<file>.vxdebug" beside it, and runs
// the first pass (header, strings, code, variables; builtins registered). On failure
// `error` gets the text start-up shows ("Unable to find game!!: <file>" for a missing file)
// and nothing stays loaded.
bool GameData_Load(const std::string& path, std::string* error,
                   const GameLoadOptions& options = {});
// The two halves of GameData_Load, for start-up's own order: reading the files, then
// (after start-up's own steps) the first pass.
bool GameData_ReadFile(const std::string& path, std::string* error,
                       const GameLoadOptions& options = {});
bool GameData_FirstPass(std::string* error);
// In place of GameData_ReadFile: an image already in memory (the code table's embedded one).
void GameData_UseImage(std::vector<uint8_t> image, const std::string& path,
                       const GameLoadOptions& options = {});
// Loads an image already in memory (an embedded image, tests, the fuzzer); `path` names it
// in messages and locates "options.ini" and the debug symbols (empty: none).
bool GameData_LoadImage(std::vector<uint8_t> image, const std::string& path, std::string* error,
                        const GameLoadOptions& options = {});
// The second pass: every resource chunk to its reader in file order, then the binding of
// the game's native code. False when a chunk has an unknown tag or a reader failed
// (start-up then prints "Failed to load the game").
bool GameData_SecondPass();
// Frees the image, the debug symbols and every table made from them.
void GameData_Free();
// Why the last load or second pass failed: the text start-up shows before it exits with 1
// ("Failed to load the game", "Error on load\nUnable to find function <name>\n", ...).
const std::string& GameData_LastError();
// Subsystems whose tables the second pass fills add a reset here (run at its start).
void GameData_AddResetHook(void (*reset)());
// Subsystems whose records point into the file's image add a release here: run when the
// image is freed (GameData_Free).
void GameData_AddReleaseHook(void (*release)());

bool GameData_Loaded();
const DataImage& GameData_Image();
const GameHeader& GameData_Header();
const GameOptionsIni& GameData_OptionsIni();
const std::string& GameData_Path();       // the game file
const std::string& GameData_HomePath();   // the first game file of the process
const std::string& GameData_WorkingDir(); // the game file's folder, with its trailing "/"
bool GameData_Version2();                 // header major version > 1
bool GameData_NewLayout();                // format version > 14
bool GameData_GarbageCollector();         // information flag 0x8000
bool GameData_Steam();
int GameData_HeaderMarker();              // 800 for "GEN8", 700 for "GEN7"/"GENL"

// The string table (STRG): text `index`, or null when outside the table.
int GameData_StringCount();
const char* GameData_String(int index);

// The data file's bytes as a read-only mapping, equal to the image as it was read (before
// loading patched it), or null: an image given from memory, a system that cannot map it,
// or a file that changed between the two reads. Pages of it are the page cache's: they
// take memory only while read. Should the file shrink, what lay past its end reads as zeros.
const uint8_t* GameData_MappedBytes();
// Lets the mapped bytes' pages read so far go (they come back from the page cache when
// read again).
void GameData_ReleaseMappedPages();
// The image's own copy of [offset, offset + length) is no longer needed, since its readers
// take those bytes from GameData_MappedBytes(): the whole pages inside are given back and
// read as zeros from then on. Nothing without the mapping, or for a range outside the image.
void GameData_LetImageRangeGo(uint32_t offset, uint32_t length);

// The texture-page table (TPAG body), size 0 when the file has none.
Chunk GameData_TexturePageChunk();

// Code lists run once at game start (GLOB) and at game end (TWEN): code indices.
const std::vector<int32_t>& GameData_GameStartCodes();
const std::vector<int32_t>& GameData_GameEndCodes();

// Tables of the debug-symbol file, for the bytecode debugger (empty when absent).
const GameDebugTables& GameData_DebugTables();

// The header values the rest of the runner reads.
int Game_WindowWidth();
int Game_WindowHeight();
uint32_t Game_InfoFlags();  // the header's information flags
bool Game_IsVersion2();
std::string Game_Name();
const DataImage& GameData_DebugImage();   // the image those tables point into
