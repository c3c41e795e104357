// VARI: the variable names. The new layout (format 15 on) starts with the three counts
// and gives each name its instance type and id; the old one lists names only.
#include "datafile/writer.h"

namespace datafile {

namespace {

struct VariableEntry {
  std::string name;
  int32_t instanceType;
  int32_t id;
};

class VariChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "VARI";
  const char* tag() const override { return kTag; }

  void write(const DataFileWriter& w, ChunkBytes& out) const override {
    if (w.newLayout()) {
      out.u32(globals);
      out.u32(instances);
      out.u32(locals);
      for (const VariableEntry& v : entries) {
        out.str(v.name);
        out.i32(v.instanceType);
        out.i32(v.id);
        out.u32(0);  // no occurrences in bytecode
        out.u32(0);
      }
    } else {
      for (const VariableEntry& v : entries) {
        out.str(v.name);
        out.u32(0);
        out.u32(0);
      }
    }
  }

  std::vector<VariableEntry> entries;
  uint32_t globals = 0, instances = 0, locals = 0;
};

}  // namespace

int DataFileWriter::addVariable(const std::string& name, int32_t instanceType, int32_t id) {
  VariChunk& c = chunk<VariChunk>();
  c.entries.push_back({name, instanceType, id});
  return static_cast<int>(c.entries.size() - 1);
}

void DataFileWriter::setVariableCounts(uint32_t globals, uint32_t instances, uint32_t locals) {
  VariChunk& c = chunk<VariChunk>();
  c.globals = globals;
  c.instances = instances;
  c.locals = locals;
}

}  // namespace datafile
