// The LANG chunk: translation tables kept for the run. Nothing in the runner queries them
// yet; they are here for the builtins that will.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/chunk_reader.h"

struct LanguageTable {
  std::string name;
  std::string region;
  std::vector<std::string> entries;  // one per entry key
};

struct LanguageTables {
  std::vector<std::string> keys;
  std::vector<LanguageTable> languages;
};

bool Language_LoadChunk(const DataImage& image, const Chunk& chunk);
const LanguageTables& Language_Tables();
void Language_Free();
