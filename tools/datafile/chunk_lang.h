// LANG: translation tables: entry keys, then per language its name, region and one text
// per key.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/writer.h"

namespace datafile {

class LangChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "LANG";
  const char* tag() const override { return kTag; }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;

  struct Language {
    std::string name, region;
    std::vector<std::string> entries;  // one per key
  };
  std::vector<std::string> keys;
  std::vector<Language> languages;
};

}  // namespace datafile
