// The buffer builtin family.
#pragma once
#include <cstdint>

struct RValue;

// Registers every buffer_* builtin, the asynchronous save and load group included.
void InitBufferFunctions();
