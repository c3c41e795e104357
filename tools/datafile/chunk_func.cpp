// FUNC: the builtin names code refers to and, in the new layout, the local names of each
// code entry (read by the bytecode debugger).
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
    if (w.newLayout()) out.u32(static_cast<uint32_t>(functions.size()));
    for (const std::string& f : functions) {
      out.str(f);
      out.u32(0);  // no occurrences in bytecode
      out.u32(0);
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
