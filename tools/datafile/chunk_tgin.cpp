// TGIN: version, count, an offset table of group records; each record is six offsets
// (name, then five {count, values} lists).
#include "datafile/chunk_txtr.h"

namespace datafile {

void TginChunk::write(const DataFileWriter&, ChunkBytes& out) const {
  const uint32_t count = static_cast<uint32_t>(groups.size());
  out.u32(version);
  out.u32(count);
  const uint32_t table = out.offsetTable(count);
  for (uint32_t i = 0; i < count; ++i) {
    const TextureGroupRecord& g = groups[i];
    out.patchLocalRef(table + 4 * i, out.size());
    out.str(g.name);
    const uint32_t lists = out.offsetTable(5);
    const std::vector<uint32_t>* each[5] = {&g.pages, &g.sprites, &g.skeletonSprites, &g.fonts, &g.tilesets};
    for (uint32_t k = 0; k < 5; ++k) {
      out.patchLocalRef(lists + 4 * k, out.size());
      out.u32(static_cast<uint32_t>(each[k]->size()));
      for (uint32_t v : *each[k]) out.u32(v);
    }
  }
}

}  // namespace datafile
