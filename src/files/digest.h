// Base64 (RFC 4648 alphabet, no line breaks), MD5 (RFC 1321) and SHA-1 (FIPS 180-1).
// No global state, no locks: any thread may call them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// ---- Base64 ---------------------------------------------------------------------------
// Writes the text and a 0 byte; dst must hold 4 * ceil(len / 3) + 1 bytes.
void Base64_Encode(const void* src, int len, char* dst);
std::string Base64_Encode(const void* src, size_t len);
// Bytes Base64_Decode would produce; 0 or less means nothing to decode (-3 for "").
int Base64_DecodedLength(const char* text);
// Decodes until the first '=' or character outside the alphabet. With terminate set at
// most capacity - 1 bytes and a 0 byte when room is left, else at most capacity bytes.
// Returns the number of bytes stored (without the terminator).
int Base64_Decode(const char* text, int capacity, void* dst, bool terminate);

// ---- MD5 ------------------------------------------------------------------------------
struct MD5Context {
  uint32_t count[2];   // bit count, low word first
  uint32_t state[4];   // A, B, C, D
  uint8_t block[64];
  uint8_t digest[16];
};
void MD5_Init(MD5Context* ctx);
void MD5_Update(MD5Context* ctx, const void* data, size_t len);
void MD5_Final(MD5Context* ctx);   // digest[] holds the 16 bytes afterwards

// ---- SHA-1 ----------------------------------------------------------------------------
struct SHA1Context {
  uint32_t hash[5];
  uint32_t lengthLow, lengthHigh;  // message length in bits
  uint8_t block[64];
  int index;
  bool computed;
  bool corrupted;
};
void SHA1_Reset(SHA1Context* ctx);
void SHA1_Input(SHA1Context* ctx, const void* data, size_t len);
// Pads and finishes once; false only for a corrupted context (input after the result,
// or more than 2^64 bits).
bool SHA1_Result(SHA1Context* ctx);

// Text forms: 32 / 40 lower-case hex digits.
std::string MD5_Hex(const MD5Context& ctx);
std::string SHA1_Hex(const SHA1Context& ctx);
std::string MD5_HexOf(const void* data, size_t len);
std::string SHA1_HexOf(const void* data, size_t len);
