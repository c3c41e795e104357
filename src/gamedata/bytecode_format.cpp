/*
 * Walks a block word by word, renumbering each opcode and stepping over its operand by the size
 * found from the word's type bits.
 */
#include "gamedata/bytecode_format.h"

#include <cstring>

namespace {

// By the type in bits 16-19 of the word.
constexpr int32_t kOperandSize[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

int32_t Bytecode_OperandSize(uint32_t word) { return kOperandSize[(word >> 16) & 0xf]; }

bool Bytecode_RemapOldFormat(uint8_t* code, int32_t size) {
  static constexpr uint8_t kNewLow[32] = {0x00, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e,
                                          0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x15, 0x15, 0x15, 0x15,
                                          0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1f};
  for (int32_t at = 0; at + 4 <= size;) {
    uint32_t word;
    std::memcpy(&word, code + at, 4);
    const uint32_t old = word >> 24;
    const uint32_t oldSlot = old & 0x1f;
    uint32_t low = word & 0x00ffffffu;
    // Old slots 17 to 22 all become 0x15, so bits 8-15 keep which one it was: old 0x13 turns into
    // 0x15 with 3 there.
    if (oldSlot >= 17 && oldSlot <= 22) low = (low & 0xffff00ffu) | (((old - 0x10) & 0xff) << 8);
    word = ((old & 0xe0u) | kNewLow[oldSlot]) << 24 | low;
    std::memcpy(code + at, &word, 4);
    int32_t length = 4;
    if (old & 0x40) length += Bytecode_OperandSize(word);
    // By now this word is already rewritten; only what follows it is untouched.
    if (length > size - at) return false;
    at += length;
  }
  return true;
}
