// AUDO: the audio data entries (a u32 length, then the bytes) behind an offset table.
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

}  // namespace datafile
