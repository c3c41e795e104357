// FUNC: the builtin names code refers to and, in the new layout, the local names of each
// code entry (read by the bytecode debugger).
#include <algorithm>

#include "datafile/writer.h"

namespace datafile {

namespace {

struct CodeLocals {
  std::string codeName;
  std::vector<std::string> names;
};

class FuncChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "FUNC";
  const char* tag() const override { return kTag; }

  void write(const DataFileWriter& w, ChunkBytes& out) const override {
    // Every name a call in CODE uses is listed, with the chain of its call places.
    const std::vector<DataFileWriter::CallChain> chains = w.callChains();
    std::vector<std::string> names = functions;
    for (const DataFileWriter::CallChain& c : chains)
      if (std::find(names.begin(), names.end(), c.name) == names.end()) names.push_back(c.name);
    if (w.newLayout()) out.u32(static_cast<uint32_t>(names.size()));
    for (const std::string& f : names) {
      out.str(f);
      auto chain = std::find_if(chains.begin(), chains.end(),
                                [&f](const DataFileWriter::CallChain& c) { return c.name == f; });
      if (chain == chains.end()) {
        out.u32(0);  // no occurrences in bytecode
        out.u32(0);
      } else {
        out.u32(static_cast<uint32_t>(chain->places.size()));
        out.chunkRef("CODE", chain->places.front());
      }
    }
    if (!w.newLayout()) return;
    out.u32(static_cast<uint32_t>(locals.size()));
    for (const CodeLocals& c : locals) {
      out.u32(static_cast<uint32_t>(c.names.size()));
      out.str(c.codeName);
      for (size_t i = 0; i < c.names.size(); ++i) {
        out.u32(static_cast<uint32_t>(i));
        out.str(c.names[i]);
      }
    }
  }

  std::vector<std::string> functions;
  std::vector<CodeLocals> locals;
};

}  // namespace

void UseFuncChunk(DataFileWriter& w) { w.chunk<FuncChunk>(); }

int DataFileWriter::addFunction(const std::string& name) {
  FuncChunk& c = chunk<FuncChunk>();
  c.functions.push_back(name);
  return static_cast<int>(c.functions.size() - 1);
}

void DataFileWriter::addCodeLocals(const std::string& codeName,
                                   const std::vector<std::string>& locals) {
  chunk<FuncChunk>().locals.push_back({codeName, locals});
}

}  // namespace datafile
