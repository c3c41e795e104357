// AGRP: the audio group names, one record per group behind an offset table.
#include "datafile/chunk_sond.h"

namespace datafile {

void AgrpChunk::write(const DataFileWriter&, ChunkBytes& out) const {
  out.u32(static_cast<uint32_t>(groups.size()));
  uint32_t table = out.offsetTable(static_cast<uint32_t>(groups.size()));
  for (size_t i = 0; i < groups.size(); ++i) {
    out.patchLocalRef(table + 4 * static_cast<uint32_t>(i), out.size());
    out.strOrNull(groups[i]);
  }
}

}  // namespace datafile
