// SCPT: the scripts, each a name and the code index of its body.
#include "datafile/writer.h"

namespace datafile {

namespace {

// Collects scripts through addScript and lays them out as a count, an offset table and one name
// and code index pair per script. The order of adding is the order in the file, so the index
// addScript returns is the script's table position.
class ScptChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "SCPT";
  const char* tag() const override { return kTag; }

  void write(const DataFileWriter&, ChunkBytes& out) const override {
    const uint32_t count = static_cast<uint32_t>(scripts.size());
    out.u32(count);
    const uint32_t table = out.offsetTable(count);
    for (uint32_t i = 0; i < count; ++i) {
      // The slot can only be filled now, since this entry's start is known once the entries before
      // it are written.
      out.patchLocalRef(table + 4 * i, out.size());
      out.str(scripts[i].first);
      out.u32(scripts[i].second);
    }
  }

  std::vector<std::pair<std::string, uint32_t>> scripts;
};

}  // namespace

int DataFileWriter::addScript(const std::string& name, uint32_t codeIndex) {
  ScptChunk& c = chunk<ScptChunk>();
  c.scripts.emplace_back(name, codeIndex);
  return static_cast<int>(c.scripts.size() - 1);
}

}  // namespace datafile
