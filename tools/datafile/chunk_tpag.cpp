// TPAG: an offset table, then the 22-byte entries.
#include "datafile/chunk_txtr.h"

namespace datafile {

// Repeats the layout write produces: the count, one table word per entry, then unpadded 22-byte
// entries. With 3 entries, index 2 starts at 4 + 12 + 44 = 60. A change to either method must be
// made in both.
uint32_t TpagChunk::entryOffset(size_t index) const {
  return 4 + 4 * static_cast<uint32_t>(entries.size()) + 22 * static_cast<uint32_t>(index);
}

void TpagChunk::write(const DataFileWriter&, ChunkBytes& out) const {
  const uint32_t count = static_cast<uint32_t>(entries.size());
  out.u32(count);
  const uint32_t table = out.offsetTable(count);
  for (uint32_t i = 0; i < count; ++i) {
    out.patchLocalRef(table + 4 * i, out.size());
    const TpagEntry& e = entries[i];
    for (int16_t v : {e.x, e.y, e.w, e.h, e.xOffset, e.yOffset, e.cropWidth, e.cropHeight, e.frameWidth,
                      e.frameHeight})
      out.u16(static_cast<uint16_t>(v));
    out.u16(e.page);
  }
}

// Entries must all be added before references are written, since each further entry lengthens the
// table and moves every offset by 4. An index past the end, or no TPAG chunk, also gives 0.
void WriteTpagRef(const DataFileWriter& w, ChunkBytes& out, int index) {
  const auto* tpag = static_cast<const TpagChunk*>(w.find(TpagChunk::kTag));
  if (index < 0 || !tpag || static_cast<size_t>(index) >= tpag->entries.size()) {
    out.u32(0);
    return;
  }
  out.chunkRef(TpagChunk::kTag, tpag->entryOffset(static_cast<size_t>(index)));
}

}  // namespace datafile
