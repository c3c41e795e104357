// Whole-file reads for the core's streams. The shell fills it with the file layer's read
// (Shell_InstallCoreServices).
//
// A missing entry: no file exists (false, nothing read).
#pragma once
#include <cstdint>
#include <vector>

struct FileReads {
  // The whole file from the save area, else the game's bundle; false when neither has it.
  bool (*readFile)(const char* name, std::vector<uint8_t>& out);
};

extern FileReads g_FileReads;  // the live contract
const FileReads& FileReads_Default();
void FileReads_Set(const FileReads& reads);
