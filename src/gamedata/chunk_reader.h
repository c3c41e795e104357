// Reading the game data file's chunks: a bounds-checked view of the file image, the chunk
// record handed to each subsystem's reader, and the table of chunk readers.
//
// Every number a chunk holds is outside input: offsets, counts and sizes are checked
// against the bytes really there before use. A reader that finds its chunk damaged
// reports it on the output console and answers false; the load then fails.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

// "GEN8" as the file stores it: the first character in the lowest byte.
constexpr uint32_t ChunkTag(const char (&t)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24;
}
// The tag as four characters, for log lines ('?' for bytes that do not print).
std::string ChunkTag_Name(uint32_t tag);

// The whole file image; offsets are file offsets (the file's first byte is 0).
struct DataImage {
  uint8_t* data = nullptr;  // writable: loading patches bytecode operands in place
  uint32_t size = 0;

  bool Has(uint32_t offset, uint32_t length) const {
    return offset <= size && length <= size - offset;
  }
  bool U32(uint32_t offset, uint32_t* out) const {
    if (!Has(offset, 4)) return false;
    std::memcpy(out, data + offset, 4);  // the runner only runs on little-endian hosts
    return true;
  }
  bool I32(uint32_t offset, int32_t* out) const {
    return U32(offset, reinterpret_cast<uint32_t*>(out));
  }
  bool U16(uint32_t offset, uint16_t* out) const {
    if (!Has(offset, 2)) return false;
    std::memcpy(out, data + offset, 2);
    return true;
  }
  bool F32(uint32_t offset, float* out) const {
    if (!Has(offset, 4)) return false;
    std::memcpy(out, data + offset, 4);
    return true;
  }
  // A string reference: the NUL-terminated text at `ref`, wholly inside the image.
  // Reference 0 is "none" and gives nullptr with success.
  bool String(uint32_t ref, const char** out) const;
};

// One chunk as the readers get it.
struct Chunk {
  uint32_t tag = 0;
  uint32_t offset = 0;  // file offset of the body
  uint32_t size = 0;    // body size; the body lies inside the image

  uint32_t End() const { return offset + size; }
  // Body-relative reads, limited to the chunk's own bytes.
  bool U32(const DataImage& image, uint32_t at, uint32_t* out) const {
    return at <= size && size - at >= 4 && image.U32(offset + at, out);
  }
  bool I32(const DataImage& image, uint32_t at, int32_t* out) const {
    return U32(image, at, reinterpret_cast<uint32_t*>(out));
  }
};

// A subsystem's reader of one chunk kind, run by the second pass in file order.
using ChunkLoaderFn = bool (*)(const DataImage& image, const Chunk& chunk);

// Subsystems register their readers during start-up, before the second pass. Registering
// a tag again replaces the earlier reader; nullptr removes it.
void ChunkLoader_Register(uint32_t tag, ChunkLoaderFn loader);
ChunkLoaderFn ChunkLoader_Find(uint32_t tag);
void ChunkLoader_Clear();

// Logs "<tag> chunk is damaged: <what>" on the output console and answers false: the one
// failure line of every chunk reader.
bool Chunk_Damaged(const Chunk& chunk, const char* what);
