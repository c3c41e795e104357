// Small shared primitives: the string hash behind every name map, an integer hash,
// text equality and the CRC-32 of the data structures and buffers.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t Hash_Bytes(const void* bytes, size_t length, uint32_t seed);  // MurmurHash3 x86 32-bit
uint32_t String_Hash(const char* text);        // Hash_Bytes of the text, seed 0 (null: 0)
bool String_Equal(const char* a, const char* b);
uint32_t Hash_Int(int32_t x);                  // x * 2654435761 + 1 (mod 2^32)

void Crc32_InitTable();                        // built on first use too
// The complement of the common CRC-32: no final inversion.
uint32_t Crc32_Calc(const void* bytes, size_t length);
uint32_t Crc32_CalcString(const char* text);   // null gives 0xFFFFFFFF
