// TXTR: an offset table of page records, each naming its block; the blocks follow.
#include "datafile/chunk_txtr.h"

#include <cstring>

namespace datafile {

std::vector<uint8_t> RawBlock(uint32_t width, uint32_t height, uint32_t format, const void* pixels) {
  const size_t bytes = size_t(width) * height * (format == 1 ? 2 : 4);
  std::vector<uint8_t> out(16 + bytes);
  const uint32_t head[4] = {Tag("RAW "), width, height, format};
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) out[size_t(4 * i + b)] = static_cast<uint8_t>(head[i] >> (8 * b));
  if (pixels && bytes) std::memcpy(out.data() + 16, pixels, bytes);
  return out;
}

void TxtrChunk::write(const DataFileWriter& w, ChunkBytes& out) const {
  // Version-2 games (header major above 1) carry the mip-level field.
  const bool v2 = w.gen8().major > 1;
  const uint32_t count = static_cast<uint32_t>(pages.size());
  out.u32(count);
  const uint32_t table = out.offsetTable(count);
  std::vector<uint32_t> blockRefs(count);
  for (uint32_t i = 0; i < count; ++i) {
    out.patchLocalRef(table + 4 * i, out.size());
    out.u32(pages[i].flags);
    if (v2) out.u32(pages[i].mipLevels);
    blockRefs[i] = out.size();
    out.u32(0);
  }
  for (uint32_t i = 0; i < count; ++i) {
    // Blocks start on 16-byte boundaries of the body, as a decoder would like them.
    while (out.size() % 16) out.u8(0);
    out.patchLocalRef(blockRefs[i], out.size());
    out.bytes(pages[i].block.data(), pages[i].block.size());
  }
}

}  // namespace datafile
