/*
 * Hashes bytes, text and integers, compares text and computes CRC-32 values. String_Hash and
 * Crc32_CalcString measure a null-terminated text and pass it to the byte versions, settling null
 * before strlen could read it.
 */
#include "core/hash.h"

#include <zlib.h>

#include <cstring>

namespace {

// r must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit value.
inline uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

// The CRC-32 table, filled on first use.
struct CrcTable {
  uint32_t entries[256];  // the remainder of each byte value
  bool ready = false;     // entries are filled
};
CrcTable g_crc;

}  // namespace

uint32_t Hash_Bytes(const void* bytes, size_t length, uint32_t seed) {
  const uint8_t* data = static_cast<const uint8_t*>(bytes);
  const size_t blocks = length / 4;
  const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
  uint32_t h = seed;
  for (size_t i = 0; i < blocks; ++i) {
    const uint8_t* p = data + i * 4;
    // Joining the bytes by hand puts the lowest first on any machine and asks no alignment of the
    // input.
    uint32_t k = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    k *= c1;
    k = Rotl(k, 15);
    k *= c2;
    h ^= k;
    h = Rotl(h, 13);
    h = h * 5 + 0xe6546b64;
  }
  const uint8_t* tail = data + blocks * 4;
  uint32_t k = 0;
  // The one to three bytes left over fall through to one shared mix; a length divisible by four
  // skips it.
  switch (length & 3) {
    case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
    case 1:
      k ^= tail[0];
      k *= c1;
      k = Rotl(k, 15);
      k *= c2;
      h ^= k;
  }
  h ^= uint32_t(length);
  h ^= h >> 16;
  h *= 0x85ebca6b;
  h ^= h >> 13;
  h *= 0xc2b2ae35;
  h ^= h >> 16;
  return h;
}

uint32_t String_Hash(const char* text) { return text ? Hash_Bytes(text, std::strlen(text), 0) : 0; }

bool String_Equal(const char* a, const char* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return std::strcmp(a, b) == 0;
}

uint32_t Hash_Int(int32_t x) { return uint32_t(x) * 2654435761u + 1u; }

void Crc32_InitTable() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int j = 0; j < 8; ++j) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    g_crc.entries[i] = c;
  }
  g_crc.ready = true;
}

uint32_t Crc32_Calc(const void* bytes, size_t length) {
  // zlib's CRC-32 (the same polynomial and start, several bytes a step) with its final
  // inversion undone; it takes its length in 32-bit pieces.
  const auto* p = static_cast<const Bytef*>(bytes);
  uLong crc = crc32(0L, Z_NULL, 0);
  while (length > 0) {
    // Pieces of at most 1 GiB fit uInt, which can be narrower than size_t.
    const uInt n = length > 0x40000000u ? 0x40000000u : uInt(length);
    crc = crc32(crc, p, n);
    p += n;
    length -= n;
  }
  return ~uint32_t(crc);
}

uint32_t Crc32_CalcString(const char* text) {
  // Matches empty text, whose CRC of 0 has this complement.
  if (!text) return 0xFFFFFFFFu;
  return Crc32_Calc(text, std::strlen(text));
}
