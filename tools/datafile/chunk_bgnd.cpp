// BGND: an offset table, then each background entry (and its frame-id table).
#include "datafile/chunk_bgnd.h"

#include "datafile/chunk_txtr.h"

namespace datafile {

void BgndChunk::write(const DataFileWriter& w, ChunkBytes& out) const {
  const bool v2 = w.gen8().major >= 2;
  const uint32_t count = static_cast<uint32_t>(backgrounds.size());
  out.u32(count);
  const uint32_t table = out.offsetTable(count);
  for (uint32_t i = 0; i < count; ++i) {
    // An empty slot keeps its index but has no record: its table entry is a plain 0, not a local
    // reference, which would be shifted by the chunk's place in the file.
    if (!backgrounds[i].present) {
      out.patchU32(table + 4 * i, 0);
      continue;
    }
    const BackgroundRecord& b = backgrounds[i].record;
    out.patchLocalRef(table + 4 * i, out.size());
    out.str(b.name);
    out.u32(b.transparent ? 1 : 0);
    out.u32(b.smooth ? 1 : 0);
    out.u32(b.preload ? 1 : 0);
    WriteTpagRef(w, out, b.tpagEntry);
    if (!v2) continue;
    out.u32(b.tilesetFormat);
    // Below format 2 the record ends right after the format word.
    if (b.tilesetFormat < 2) continue;
    out.u32(b.tileWidth);
    out.u32(b.tileHeight);
    out.u32(b.borderX);
    out.u32(b.borderY);
    out.u32(b.columns);
    out.u32(b.framesPerTile);
    out.u32(b.tileCount);
    out.u32(0);
    out.u64(static_cast<uint64_t>(b.frameLength));
    // The counts set the length of this table, not frameIds: 3 tiles of 2 frames give 6 words, so
    // 4 ids are followed by two zeros, and ids past the sixth are dropped.
    const size_t ids = size_t(b.tileCount) * b.framesPerTile;
    for (size_t k = 0; k < ids; ++k) out.u32(k < b.frameIds.size() ? b.frameIds[k] : 0u);
  }
}

int AddBackground(DataFileWriter& w, const BackgroundRecord& record) {
  BgndChunk& c = w.chunk<BgndChunk>();
  c.backgrounds.push_back({true, record});
  return static_cast<int>(c.backgrounds.size()) - 1;
}

// Takes up the next index, so a gap in the numbering can be reproduced.
int AddEmptyBackgroundSlot(DataFileWriter& w) {
  BgndChunk& c = w.chunk<BgndChunk>();
  c.backgrounds.push_back({false, {}});
  return static_cast<int>(c.backgrounds.size()) - 1;
}

}  // namespace datafile
