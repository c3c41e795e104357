// CODE: the code entries. With native code the runner only takes their count and names
// (code index i runs row i of the game's function table); bytecode runs need the bodies.
#include "datafile/writer.h"

namespace datafile {

namespace {

struct CodeEntry {
  std::string name;
  std::vector<uint8_t> bytecode;
  uint16_t locals;
  uint16_t arguments;
};

class CodeChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "CODE";
  const char* tag() const override { return kTag; }

  void write(const DataFileWriter& w, ChunkBytes& out) const override {
    const uint32_t count = static_cast<uint32_t>(entries.size());
    out.u32(count);
    const uint32_t table = out.offsetTable(count);
    for (uint32_t i = 0; i < count; ++i) {
      const CodeEntry& e = entries[i];
      out.patchLocalRef(table + 4 * i, out.size());
      out.str(e.name);
      out.u32(static_cast<uint32_t>(e.bytecode.size()));
      if (w.newLayout()) {
        out.u16(e.locals);
        out.u16(e.arguments);
        out.i32(4);  // the bytecode follows the parent word, 4 bytes after this one
        out.u32(0);  // not shared with a parent entry
      }
      out.bytes(e.bytecode.data(), e.bytecode.size());
    }
  }

  std::vector<CodeEntry> entries;
};

}  // namespace

int DataFileWriter::addCode(const std::string& name, const std::vector<uint8_t>& bytecode,
                            uint16_t locals, uint16_t arguments) {
  CodeChunk& c = chunk<CodeChunk>();
  c.entries.push_back({name, bytecode, locals, arguments});
  return static_cast<int>(c.entries.size() - 1);
}

int DataFileWriter::codeCount() const {
  const ChunkBuilder* b = find(CodeChunk::kTag);
  return b ? static_cast<int>(static_cast<const CodeChunk*>(b)->entries.size()) : 0;
}

}  // namespace datafile
