// GLOB and TWEN: the code lists run once at game start and once at game end.
#include "datafile/writer.h"

namespace datafile {

namespace {

class CodeListChunk : public ChunkBuilder {
public:
  void write(const DataFileWriter&, ChunkBytes& out) const override {
    out.u32(static_cast<uint32_t>(codes.size()));
    for (uint32_t c : codes) out.u32(c);
  }
  bool present(const DataFileWriter&) const override { return !codes.empty(); }
  std::vector<uint32_t> codes;
};

class GlobChunk : public CodeListChunk {
public:
  static constexpr const char* kTag = "GLOB";
  const char* tag() const override { return kTag; }
};

class TwenChunk : public CodeListChunk {
public:
  static constexpr const char* kTag = "TWEN";
  const char* tag() const override { return kTag; }
};

}  // namespace

void DataFileWriter::addGlobalInit(uint32_t codeIndex) { chunk<GlobChunk>().codes.push_back(codeIndex); }
void DataFileWriter::addGameEnd(uint32_t codeIndex) { chunk<TwenChunk>().codes.push_back(codeIndex); }

}  // namespace datafile
