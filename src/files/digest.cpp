/*
 * Converts bytes to and from Base64 and computes MD5 and SHA-1 digests as hex text. Both hashes
 * collect input in a 64-byte block inside the caller's context and run their transform whenever
 * the block fills, so a message may arrive in pieces of any length. The order is init, updates,
 * finish, then hex; the HexOf functions do all of it in one call. MD5 packs its words and length
 * low byte first, SHA-1 high byte first, so the two cannot share block or padding code.
 */
#include "files/digest.h"

#include <cstdio>
#include <cstring>

namespace {

// Indexed by a 6-bit value; Base64Value is the inverse and must change together with it.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 for a character the decoder stops at. Classification is the C locale's: ASCII only.
int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// n must lie between 1 and 31, because a shift by 32 is undefined; the rotations used here run
// from 1 to 30.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

// ---- Base64 ---------------------------------------------------------------------------

void Base64_Encode(const void* src, int len, char* dst) {
  const uint8_t* s = static_cast<const uint8_t*>(src);
  char* d = dst;
  int i = 0;
  for (; i + 3 <= len; i += 3) {
    uint32_t v = (uint32_t(s[i]) << 16) | (uint32_t(s[i + 1]) << 8) | s[i + 2];
    *d++ = kAlphabet[(v >> 18) & 63];
    *d++ = kAlphabet[(v >> 12) & 63];
    *d++ = kAlphabet[(v >> 6) & 63];
    *d++ = kAlphabet[v & 63];
  }
  int rest = len - i;
  // One or two bytes are left over. They sit in the high bits of v as if zeros followed, and '='
  // fills the missing places: the single byte 0x41 gives 16, 16 and two pads, "QQ==".
  if (rest > 0) {
    uint32_t v = uint32_t(s[i]) << 16;
    if (rest == 2) v |= uint32_t(s[i + 1]) << 8;
    *d++ = kAlphabet[(v >> 18) & 63];
    *d++ = kAlphabet[(v >> 12) & 63];
    *d++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    *d++ = '=';
  }
  *d = 0;
}

std::string Base64_Encode(const void* src, size_t len) {
  // Four characters for each started group of three, plus room for the 0 byte the other overload
  // writes: 4 bytes need 8 + 1. The resize below drops that 0 byte from the string.
  std::string out((len + 2) / 3 * 4 + 1, '\0');
  Base64_Encode(src, static_cast<int>(len), out.data());
  out.resize(out.size() - 1);
  return out;
}

int Base64_DecodedLength(const char* text) {
  if (!text) return -3;
  int n = static_cast<int>(strlen(text));
  if (n == 0) return -3;
  // For 8 characters this is 4, for 7 also 4. The groups before it count three bytes each; in the
  // last one every valid character after the first adds a byte, so "TWFuTQ==" gives 3 + 1 = 4.
  int last = (n + 3) / 4 * 4 - 4;  // start of the last group of four
  int count = 0;
  for (int i = last + 1; i < n && Base64Value(static_cast<unsigned char>(text[i])) >= 0; ++i)
    ++count;
  return last / 4 * 3 + count;
}

int Base64_Decode(const char* text, int capacity, void* dst, bool terminate) {
  if (!text || !dst || capacity <= 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(dst);
  // One byte is held back for the terminator, so out[stored] below stays inside the capacity.
  // Bytes past the limit are dropped while the loop runs on, and the result is the number stored.
  int limit = terminate ? capacity - 1 : capacity;
  int stored = 0;
  auto put = [&](uint8_t b) {
    if (stored < limit) out[stored++] = b;
  };
  int group[4];
  int have = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    int v = Base64Value(*p);
    if (v < 0) break;  // '=' and every foreign character end the text
    group[have++] = v;
    if (have == 4) {
      // Four 6-bit values make three bytes: 6 + 2, 4 + 4 and 2 + 6 bits. The masks cut off the
      // bits that already went into the byte before.
      put(uint8_t((group[0] << 2) + (group[1] >> 4)));
      put(uint8_t(((group[1] & 15) << 4) + (group[2] >> 2)));
      put(uint8_t(((group[2] & 3) << 6) + group[3]));
      have = 0;
    }
  }
  // Text may end without padding: two leftover characters hold one byte and three hold two. A
  // single one has just 6 bits and gives nothing.
  if (have >= 2) put(uint8_t((group[0] << 2) + (group[1] >> 4)));
  if (have == 3) put(uint8_t(((group[1] & 15) << 4) + (group[2] >> 2)));
  if (terminate && stored < capacity) out[stored] = 0;
  return stored;
}

// ---- MD5 ------------------------------------------------------------------------------

namespace {

const uint32_t kMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};
const int kMd5S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                       5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                       4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                       6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

void Md5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t m[16];
  // Assembled byte by byte, so the result does not depend on the machine's byte order.
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t(block[i * 4]) | (uint32_t(block[i * 4 + 1]) << 8) |
           (uint32_t(block[i * 4 + 2]) << 16) | (uint32_t(block[i * 4 + 3]) << 24);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  // Four rounds of 16 steps, each with its own mixing function f and its own order of message
  // words g. In the second round i = 16 takes word 1 and i = 17 takes word 6.
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    // The old d is kept because it becomes the next a. The sum for b still needs the old a, so a
    // is replaced last.
    uint32_t t = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kMd5K[i] + m[g], kMd5S[i]);
    a = t;
  }
  // The block's result is added to the state it started from, which chains each block to those
  // before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void MD5_Init(MD5Context* ctx) {
  memset(ctx, 0, sizeof *ctx);
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
}

void MD5_Update(MD5Context* ctx, const void* data, size_t len) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Bytes already waiting in the block, worked out from the bit count; it must be read before the
  // count is raised.
  size_t used = (ctx->count[0] >> 3) & 63;
  uint64_t bits = (uint64_t(ctx->count[1]) << 32 | ctx->count[0]) + uint64_t(len) * 8;
  ctx->count[0] = uint32_t(bits);
  ctx->count[1] = uint32_t(bits >> 32);
  while (len > 0) {
    size_t take = 64 - used < len ? 64 - used : len;
    memcpy(ctx->block + used, p, take);
    used += take;
    p += take;
    len -= take;
    // A full block is hashed at once, so fewer than 64 bytes are pending when the call returns.
    if (used == 64) {
      Md5Transform(ctx->state, ctx->block);
      used = 0;
    }
  }
}

void MD5_Final(MD5Context* ctx) {
  // The length is saved first, because the padding goes through MD5_Update and raises the count.
  uint8_t lengthBytes[8];
  for (int i = 0; i < 4; ++i) {
    lengthBytes[i] = uint8_t(ctx->count[0] >> (8 * i));
    lengthBytes[4 + i] = uint8_t(ctx->count[1] >> (8 * i));
  }
  size_t used = (ctx->count[0] >> 3) & 63;
  static const uint8_t kPad[64] = {0x80};
  // Pads with 0x80 and zeros until 8 bytes are left in a block. With 3 bytes pending it adds 53;
  // with 60 pending the length no longer fits, so it adds 60 and ends in the next block.
  MD5_Update(ctx, kPad, used < 56 ? 56 - used : 120 - used);
  MD5_Update(ctx, lengthBytes, 8);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) ctx->digest[i * 4 + j] = uint8_t(ctx->state[i] >> (8 * j));
}

std::string MD5_Hex(const MD5Context& ctx) {
  // Each pair is written with its own 0 byte, which the next pair overwrites; the last one needs
  // the 33rd place.
  char text[33];
  for (int i = 0; i < 16; ++i) snprintf(text + i * 2, 3, "%02x", ctx.digest[i]);
  return std::string(text, 32);
}

std::string MD5_HexOf(const void* data, size_t len) {
  MD5Context ctx;
  MD5_Init(&ctx);
  MD5_Update(&ctx, data, len);
  MD5_Final(&ctx);
  return MD5_Hex(ctx);
}

// ---- SHA-1 ----------------------------------------------------------------------------

namespace {

void Sha1ProcessBlock(SHA1Context* ctx) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t)
    w[t] = (uint32_t(ctx->block[t * 4]) << 24) | (uint32_t(ctx->block[t * 4 + 1]) << 16) |
           (uint32_t(ctx->block[t * 4 + 2]) << 8) | uint32_t(ctx->block[t * 4 + 3]);
  // Stretches the 16 message words to 80, each new one built from four earlier ones.
  for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  uint32_t a = ctx->hash[0], b = ctx->hash[1], c = ctx->hash[2], d = ctx->hash[3],
           e = ctx->hash[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5a827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ed9eba1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8f1bbcdc;
    } else {
      f = b ^ c ^ d;
      k = 0xca62c1d6;
    }
    uint32_t temp = Rotl(a, 5) + f + e + w[t] + k;
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = temp;
  }
  ctx->hash[0] += a;
  ctx->hash[1] += b;
  ctx->hash[2] += c;
  ctx->hash[3] += d;
  ctx->hash[4] += e;
  // The block is free again; the padding code counts on starting at 0 after a full block.
  ctx->index = 0;
}

}  // namespace

void SHA1_Reset(SHA1Context* ctx) {
  memset(ctx, 0, sizeof *ctx);
  ctx->hash[0] = 0x67452301;
  ctx->hash[1] = 0xefcdab89;
  ctx->hash[2] = 0x98badcfe;
  ctx->hash[3] = 0x10325476;
  ctx->hash[4] = 0xc3d2e1f0;
}

void SHA1_Input(SHA1Context* ctx, const void* data, size_t len) {
  if (len == 0) return;
  if (ctx->computed || ctx->corrupted) {
    ctx->corrupted = true;
    return;
  }
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (len-- > 0) {
    ctx->block[ctx->index++] = *p++;
    ctx->lengthLow += 8;
    // The low word wraps to 0 after 2^29 bytes and carries into the high word.
    if (ctx->lengthLow == 0 && ++ctx->lengthHigh == 0) {
      ctx->corrupted = true;  // the message passed 2^64 bits
      return;
    }
    if (ctx->index == 64) Sha1ProcessBlock(ctx);
  }
}

bool SHA1_Result(SHA1Context* ctx) {
  if (ctx->corrupted) return false;
  if (ctx->computed) return true;
  // There is room for this byte, since SHA1_Input never leaves a full block behind.
  ctx->block[ctx->index++] = 0x80;
  // The length needs the last 8 bytes. A tail of 55 bytes plus the 0x80 just fits; with 56 the
  // index is 57, so this block is filled with zeros and hashed and the length goes into another.
  if (ctx->index > 56) {
    while (ctx->index < 64) ctx->block[ctx->index++] = 0;
    Sha1ProcessBlock(ctx);
  }
  while (ctx->index < 56) ctx->block[ctx->index++] = 0;
  for (int i = 0; i < 4; ++i) {
    ctx->block[56 + i] = uint8_t(ctx->lengthHigh >> (24 - 8 * i));
    ctx->block[60 + i] = uint8_t(ctx->lengthLow >> (24 - 8 * i));
  }
  Sha1ProcessBlock(ctx);
  memset(ctx->block, 0, sizeof ctx->block);  // the message is not kept
  ctx->computed = true;
  return true;
}

std::string SHA1_Hex(const SHA1Context& ctx) {
  char text[41];
  for (int i = 0; i < 5; ++i) snprintf(text + i * 8, 9, "%08x", ctx.hash[i]);
  return std::string(text, 40);
}

std::string SHA1_HexOf(const void* data, size_t len) {
  SHA1Context ctx;
  SHA1_Reset(&ctx);
  SHA1_Input(&ctx, data, len);
  SHA1_Result(&ctx);
  return SHA1_Hex(ctx);
}
