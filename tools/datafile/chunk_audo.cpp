// AUDO: the audio data entries (a u32 length, then the bytes) behind an offset table, in
// the game data file and as the one chunk of an audio group file.
#include <cstring>

#include "datafile/chunk_sond.h"

namespace datafile {

void AudoChunk::write(const DataFileWriter&, ChunkBytes& out) const {
  out.u32(static_cast<uint32_t>(entries.size()));
  uint32_t table = out.offsetTable(static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    while (out.size() % 4) out.u8(0);
    out.patchLocalRef(table + 4 * static_cast<uint32_t>(i), out.size());
    out.u32(static_cast<uint32_t>(entries[i].size()));
    out.bytes(entries[i].data(), entries[i].size());
  }
}

std::vector<uint8_t> BuildAudioGroupFile(const std::vector<std::vector<uint8_t>>& entries) {
  AudoChunk audo;
  audo.entries = entries;
  DataFileWriter unused;
  ChunkBytes body;
  audo.write(unused, body);
  constexpr uint32_t kBodyAt = 16;  // after "FORM", its size, "AUDO", the chunk size
  std::vector<uint8_t> file(kBodyAt + body.size());
  auto put = [&file](uint32_t at, uint32_t v) { std::memcpy(file.data() + at, &v, 4); };
  std::memcpy(file.data(), "FORM", 4);
  put(4, static_cast<uint32_t>(file.size() - 8));
  std::memcpy(file.data() + 8, AudoChunk::kTag, 4);
  put(12, body.size());
  std::memcpy(file.data() + kBodyAt, body.data().data(), body.size());
  // The entry table is the chunk's only kind of reference: offsets inside the body.
  for (const ChunkBytes::Fixup& f : body.fixups()) put(kBodyAt + f.at, kBodyAt + f.value);
  return file;
}

}  // namespace datafile
