// The bytecode of code entries as the data file stores it: the operand size of an
// instruction word and the rewrite of the old opcode numbering to the current one.
#pragma once
#include <cstdint>

// Operand bytes after the instruction word as listings count them (a ".ds" operand counts
// 0); 0 for a word without an operand flag is the caller's test.
int32_t Bytecode_OperandSize(uint32_t word);

// Rewrites bytecode of format 14 and below to the current opcode numbering, in place.
// False when an instruction's operand runs past the block (the rest stays as it was).
bool Bytecode_RemapOldFormat(uint8_t* code, int32_t size);
