// The file builtin family: text and binary files in numbered slots, the old single-file
// API, file and folder operations, searches, file-name helpers, programs, the environment
// and the command line. InitFileFunctions also registers the ini, JSON, CSV and zip
// builtins.
#pragma once
#include <string>

void InitFileFunctions();
// Shutdown: every binary slot is closed (writable ones are written); text slots are not.
void FileBin_CloseAll();
// Tests and game restart: every slot and the search are closed without writing anything.
void FileSlots_Reset();

// Name helpers (separators '\' and '/').
std::string FileName_GetName(const std::string& path);
std::string FileName_GetDirectory(const std::string& path);
std::string FileName_GetExtension(const std::string& path);
std::string FileName_GetDrive(const std::string& path);

// `temp_directory`: set once at start-up.
void Platform_InitTempDirectory();
std::string Platform_GetTempDirectory();

// Deletes a folder with everything in it; false at the first failure.
bool Directory_Delete(const std::string& path);

// The Windows-style wildcard match of file searches: '*' any run, '?' one character,
// ASCII case ignored; "*.*" matches every name.
bool FileName_MatchWildcard(const char* pattern, const char* name);
