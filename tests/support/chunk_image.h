// One chunk of a whole data file from the writer, as a chunk reader gets it, kept alive
// with the file's bytes: for tests that call one reader without loading the game.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "gamedata/chunk_reader.h"

namespace testsupport {

struct LoadedChunk {
  std::vector<uint8_t> bytes;
  DataImage image;
  Chunk chunk;
};

// False when the file holds no chunk of that tag.
inline bool FindChunk(std::vector<uint8_t> bytes, const char* tag, LoadedChunk* out) {
  out->bytes = std::move(bytes);
  out->image.data = out->bytes.data();
  out->image.size = uint32_t(out->bytes.size());
  for (uint32_t at = 8; at + 8 <= out->image.size;) {
    uint32_t t = 0, size = 0;
    out->image.U32(at, &t);
    out->image.U32(at + 4, &size);
    if (std::memcmp(&t, tag, 4) == 0) {
      out->chunk.tag = t;
      out->chunk.offset = at + 8;
      out->chunk.size = size;
      return true;
    }
    at += 8 + size;
  }
  return false;
}

}  // namespace testsupport
