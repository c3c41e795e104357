// EMBI: version, count, then {name, TPAG entry} pairs.
#include "datafile/chunk_txtr.h"

namespace datafile {

void EmbiChunk::write(const DataFileWriter& w, ChunkBytes& out) const {
  out.u32(version);
  out.u32(static_cast<uint32_t>(images.size()));
  for (const EmbeddedImageRecord& e : images) {
    out.str(e.name);
    WriteTpagRef(w, out, e.entry);
  }
}

}  // namespace datafile
