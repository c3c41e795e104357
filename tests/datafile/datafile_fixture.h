// Shared set-up of the data-file tests: every test starts with nothing loaded, no chunk
// readers, no builtins and the bytecode runner's settings.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/variables.h"
#include "datafile/writer.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/code.h"
#include "gamedata/code_table.h"
#include "shell/entry.h"
#include "gamedata/game_data.h"
#include "gamedata/script.h"

class DataFileTest : public ::testing::Test {
protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  static void Reset() {
    GameData_Free();
    Code_TableFree();
    ChunkLoader_Clear();
    Function_Free();
    Variable_BuiltIn_Free();
    g_CodeRun.nativeCode = false;
    g_CodeRun.gameCodeTable = nullptr;
    g_CodeRun.execution = true;
  }

  // Loads the bytes (first pass); the error text, or "" on success.
  static std::string Load(std::vector<uint8_t> bytes, const GameLoadOptions& options = {}) {
    std::string error;
    if (GameData_LoadImage(std::move(bytes), "", &error, options)) return "";
    return error.empty() ? "failed without a message" : error;
  }

  static void PutU32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
  }
};
