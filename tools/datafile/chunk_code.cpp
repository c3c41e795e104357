// CODE: the code entries. With native code the runner only takes their count and names
// (code index i runs row i of the game's function table); bytecode runs need the bodies.
#include <algorithm>

#include "datafile/assembler.h"
#include "datafile/writer.h"

namespace datafile {

namespace {

struct CodeEntry {
  std::string name;
  std::vector<uint8_t> bytecode;
  uint16_t locals;
  uint16_t arguments;
  std::vector<FunctionReference> calls;
  int parent = -1;          // shares the bytecode of that entry (new layout)
  uint32_t entryOffset = 0; // where this entry starts inside the shared bytecode
};

class CodeChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "CODE";
  const char* tag() const override { return kTag; }

  // Body offset of each entry's bytecode, as write() lays the body out; an entry sharing
  // its parent's bytecode gets the parent's.
  std::vector<uint32_t> bytecodeOffsets(bool newLayout) const {
    std::vector<uint32_t> at;
    uint32_t offset = 4 + 4 * static_cast<uint32_t>(entries.size());
    for (const CodeEntry& e : entries) {
      offset += newLayout ? 20 : 8;
      at.push_back(offset);
      offset += static_cast<uint32_t>(e.bytecode.size());
    }
    for (size_t i = 0; i < entries.size(); ++i)
      if (Shares(i, newLayout)) at[i] = at[static_cast<size_t>(entries[i].parent)];
    return at;
  }

  bool Shares(size_t i, bool newLayout) const {
    return newLayout && entries[i].parent >= 0 && static_cast<size_t>(entries[i].parent) < entries.size();
  }

  std::vector<DataFileWriter::CallChain> chains(bool newLayout) const {
    std::vector<DataFileWriter::CallChain> out;
    const std::vector<uint32_t> at = bytecodeOffsets(newLayout);
    for (size_t i = 0; i < entries.size(); ++i)
      for (const FunctionReference& r : entries[i].calls) {
        // Only a call inside the block with room for its operand can be patched.
        if (r.instructionOffset + 8 > entries[i].bytecode.size()) continue;
        DataFileWriter::CallChain* chain = nullptr;
        for (auto& c : out)
          if (c.name == r.name) chain = &c;
        if (!chain) chain = &out.emplace_back(DataFileWriter::CallChain{r.name, {}});
        chain->places.push_back(at[i] + r.instructionOffset);
      }
    for (auto& c : out) std::sort(c.places.begin(), c.places.end());
    return out;
  }

  void write(const DataFileWriter& w, ChunkBytes& out) const override {
    const uint32_t count = static_cast<uint32_t>(entries.size());
    out.u32(count);
    const uint32_t table = out.offsetTable(count);
    const std::vector<uint32_t> bytecodeAt = bytecodeOffsets(w.newLayout());
    for (uint32_t i = 0; i < count; ++i) {
      const CodeEntry& e = entries[i];
      const uint32_t entryAt = out.size();
      out.patchLocalRef(table + 4 * i, entryAt);
      out.str(e.name);
      if (Shares(i, w.newLayout())) {
        // A shared entry spans its parent's whole block and starts at its entry offset.
        out.u32(static_cast<uint32_t>(entries[static_cast<size_t>(e.parent)].bytecode.size()));
        out.u16(e.locals);
        out.u16(e.arguments);
        out.i32(static_cast<int32_t>(bytecodeAt[i]) - static_cast<int32_t>(entryAt + 16));
        out.u32(e.entryOffset);
        continue;
      }
      out.u32(static_cast<uint32_t>(e.bytecode.size()));
      if (w.newLayout()) {
        out.u16(e.locals);
        out.u16(e.arguments);
        out.i32(4);  // the bytecode follows the parent word, 4 bytes after this one
        out.u32(0);  // not shared with a parent entry
      }
      out.bytes(e.bytecode.data(), e.bytecode.size());
    }
    // Until the runner patches them, the operands of named calls link each place to the
    // next one of the same name (the distance in bytes).
    for (const DataFileWriter::CallChain& c : chains(w.newLayout()))
      for (size_t k = 0; k + 1 < c.places.size(); ++k)
        out.patchU32(c.places[k] + 4, c.places[k + 1] - c.places[k]);
  }

  std::vector<CodeEntry> entries;
};

}  // namespace

int DataFileWriter::addCode(const std::string& name, const std::vector<uint8_t>& bytecode,
                            uint16_t locals, uint16_t arguments) {
  CodeChunk& c = chunk<CodeChunk>();
  c.entries.push_back({name, bytecode, locals, arguments, {}});
  return static_cast<int>(c.entries.size() - 1);
}

int DataFileWriter::addSharedCode(const std::string& name, int parentIndex, uint32_t entryOffset,
                                  uint16_t locals, uint16_t arguments) {
  CodeChunk& c = chunk<CodeChunk>();
  CodeEntry e{name, {}, locals, arguments, {}};
  e.parent = parentIndex;
  e.entryOffset = entryOffset;
  c.entries.push_back(std::move(e));
  return static_cast<int>(c.entries.size() - 1);
}

// chunk_func.cpp: makes sure the file has a FUNC chunk to carry the chains.
void UseFuncChunk(DataFileWriter& w);

void DataFileWriter::addFunctionReferences(int codeIndex, const std::vector<FunctionReference>& references) {
  if (!references.empty()) UseFuncChunk(*this);
  CodeChunk& c = chunk<CodeChunk>();
  if (codeIndex < 0 || static_cast<size_t>(codeIndex) >= c.entries.size()) return;
  std::vector<FunctionReference>& calls = c.entries[static_cast<size_t>(codeIndex)].calls;
  calls.insert(calls.end(), references.begin(), references.end());
}

std::vector<DataFileWriter::CallChain> DataFileWriter::callChains() const {
  const ChunkBuilder* b = find(CodeChunk::kTag);
  return b ? static_cast<const CodeChunk*>(b)->chains(newLayout()) : std::vector<CallChain>{};
}

int DataFileWriter::codeCount() const {
  const ChunkBuilder* b = find(CodeChunk::kTag);
  return b ? static_cast<int>(static_cast<const CodeChunk*>(b)->entries.size()) : 0;
}

}  // namespace datafile
