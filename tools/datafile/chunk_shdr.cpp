// SHDR: the game's shaders. An offset table, then one entry per shader: name, type, the
// offsets of eight program texts (7 and 8 the vertex and pixel blobs), the attribute
// names. The blobs sit inside the chunk after the entries.
#include <stdexcept>

#include "datafile/shader_blob.h"
#include "datafile/writer.h"

namespace datafile {

namespace {

// One position in the shader list. An absent slot still occupies its number, so the indices of
// later shaders do not shift; write gives it a zero offset and no entry.
struct ShaderSlot {
  bool present = false;
  ShaderEntry entry;
  std::vector<uint8_t> vertexBlob, pixelBlob;
};

class ShdrChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "SHDR";
  const char* tag() const override { return kTag; }
  bool present(const DataFileWriter&) const override { return !slots.empty(); }

  // Works in two passes: entries go out first with zeros where blob offsets belong, then the blobs
  // follow and each zero is patched with its blob's position.
  void write(const DataFileWriter&, ChunkBytes& out) const override {
    const uint32_t count = uint32_t(slots.size());
    out.u32(count);
    const uint32_t table = out.offsetTable(count);
    // Remembers where a blob's offset field sits. The pointer refers into slots, which must not
    // change while writing.
    struct Pending { uint32_t at; const std::vector<uint8_t>* blob; };
    std::vector<Pending> blobs;
    for (uint32_t i = 0; i < count; ++i) {
      const ShaderSlot& s = slots[i];
      if (!s.present) {
        out.patchU32(table + 4 * i, 0);
        continue;
      }
      out.patchLocalRef(table + 4 * i, out.size());
      out.str(s.entry.name);
      // The top bit is cleared, so a type of 0x80000001 is stored as 1.
      out.u32(s.entry.type & 0x7fffffffu);
      for (int t = 0; t < 6; ++t) out.u32(0);
      // Each branch fills exactly one field, so the entry keeps its shape: a blob wins, an error
      // text stands in when there is no blob, and 0 means neither.
      auto program = [&](const std::vector<uint8_t>& blob, const std::string& errorText) {
        if (!blob.empty()) {
          blobs.push_back({out.size(), &blob});
          out.u32(0);
        } else if (!errorText.empty()) {
          out.str(errorText);
        } else {
          out.u32(0);
        }
      };
      program(s.vertexBlob, s.entry.vertexError);
      program(s.pixelBlob, s.entry.pixelError);
      out.u32(uint32_t(s.entry.attributes.size()));
      for (const std::string& a : s.entry.attributes) out.str(a);
    }
    for (const Pending& p : blobs) {
      out.patchLocalRef(p.at, out.size());
      out.bytes(p.blob->data(), p.blob->size());
    }
  }

  std::vector<ShaderSlot> slots;
};

}  // namespace

// Both programs are built before the chunk is touched, so a throw leaves the shader list
// unchanged. An empty source is not built, and write then falls back to that program's error text.
int AddShader(DataFileWriter& w, const ShaderEntry& entry) {
  ShaderSlot s;
  s.present = true;
  s.entry = entry;
  std::string error;
  if (!entry.vertex.empty()) {
    s.vertexBlob = BuildProgramBlob(entry.vertex, true, &error);
    if (s.vertexBlob.empty()) throw std::runtime_error("vertex program of " + entry.name + ": " + error);
  }
  if (!entry.pixel.empty()) {
    s.pixelBlob = BuildProgramBlob(entry.pixel, false, &error);
    if (s.pixelBlob.empty()) throw std::runtime_error("pixel program of " + entry.name + ": " + error);
  }
  auto& c = w.chunk<ShdrChunk>();
  c.slots.push_back(std::move(s));
  return int(c.slots.size()) - 1;
}

int AddEmptyShaderSlot(DataFileWriter& w) {
  auto& c = w.chunk<ShdrChunk>();
  c.slots.push_back({});
  return int(c.slots.size()) - 1;
}

}  // namespace datafile
