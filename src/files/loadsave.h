// The file layer: every file game code or the runner names goes through here. A name
// lives in the bundle (the read-only folder of the game data file) or in the save area
// ($XDG_DATA_HOME/<game name>/); anything else is refused unless the sandbox is off or
// the name was allowed explicitly (file dialogs, workshop folders).
//
// Containment is decided on whole path components, case-sensitively, after folding "."
// and ".." and resolving every symbolic link the path passes through, its last component
// included. Paths handed out end in no link, and reads refuse a link there and anything
// but a regular file (a FIFO or device).
// Names from game code may use '\' as a separator.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace os {
class MappedFile;
}

// ---- folders ---------------------------------------------------------------------------
// Set by the runner when the game data file is known: the bundle folder and
// `working_directory` are its folder.
void LoadSave_SetGameDataPath(const std::string& dataFilePath);
// The game's name: the save area's folder name (made safe as one path component).
void LoadSave_SetGameName(const std::string& name);
// Tests and tools: use this folder as the save area (no game-name folder is added).
void LoadSave_SetSaveDirectory(const std::string& dir);
// The launching game's save folder, for a game started through vxg_player_run.
void LoadSave_SetParentSaveDirectory(const std::string& dir);
// The options chunk's sandbox-off flag.
void LoadSave_SetSandboxDisabled(bool off);
bool LoadSave_SandboxDisabled();

// Folders end with '/'; "" when unknown (a save area without a game name or HOME).
const std::string& LoadSave_GetSaveDirectory();      // GetSavePrePend
const std::string& LoadSave_GetWorkingDirectory();   // working_directory

// Forgets every folder, allow-list entry and the sandbox switch (tests, game restart).
void LoadSave_Reset();

// ---- name resolution -------------------------------------------------------------------
// "" means there is no such file (refused). Return -1 for a null name, else 0.
int LoadSave_GetBundlePath(std::string& out, const char* name);
int LoadSave_GetSavePath(std::string& out, const char* name);
// Buffer forms: a result that does not fit in outSize bytes is refused (out = "").
int LoadSave_GetBundlePath(char* out, int outSize, const char* name);
// Where a name is read from: the save area when it is there, else the game's folder; ""
// when it is in neither.
std::string LoadSave_GetReadPath(const char* name);
int LoadSave_GetSavePath(char* out, int outSize, const char* name);

// ---- allow-lists ------------------------------------------------------------------------
enum AllowListKind { ALLOW_BUNDLE = 0, ALLOW_SAVE = 1 };
// For trusted sources only (dialog choices, workshop folders).
void AllowList_AddPath(AllowListKind list, const char* path, int isPrefix);
bool AllowList_MatchPrefix(AllowListKind list, const char* path);
// True when a prefix entry is the path itself or a folder above it (whole components).
bool AllowList_Covers(AllowListKind list, const char* path);
// "temprloc" from game code: accepted only for a folder inside the save area (returns
// false and adds nothing otherwise).
bool AllowList_AddSaveSubfolder(const char* path);

// ---- whole files -----------------------------------------------------------------------
bool LoadSave_BundleFileExists(const char* name);
bool LoadSave_BundleFileExists(const std::string& name);
bool LoadSave_SaveFileExists(const char* name);
// Whole file into a new memory-manager block of size + 1 bytes (0-terminated); release
// it with VX_FREE. Null when the file cannot be read. Files above 2 GB are refused.
char* LoadSave_ReadBundleFile(const char* name, int* sizeOut);
char* LoadSave_ReadSaveFile(const char* name, int* sizeOut);
bool LoadSave_ReadBundleFile(const char* name, std::vector<uint8_t>& out);
bool LoadSave_ReadSaveFile(const char* name, std::vector<uint8_t>& out);
// The bundle file mapped read-only rather than copied (a large file read in parts).
bool LoadSave_MapBundleFile(const char* name, os::MappedFile& out);
// Save area first, then the bundle: the usual read of a script-level name.
bool LoadSave_ReadFileAnywhere(const char* name, std::vector<uint8_t>& out);
// The same, refusing unread a file of more than maxBytes.
bool LoadSave_ReadFileAnywhere(const char* name, std::vector<uint8_t>& out, size_t maxBytes);
bool LoadSave_CanRead(const char* path);
// Resolves through the save area, creates the missing folders and replaces the file
// atomically (a crash never leaves a truncated file); the file is written where the check
// found the name to lead, following no link made since. False when it could not (a full
// disk included).
bool LoadSave_WriteFile(const char* name, const void* data, int size);
bool LoadSave_DeleteFile(const char* name);
bool Directory_Create(const char* path);
bool Directory_CreateForFile(const char* path);
