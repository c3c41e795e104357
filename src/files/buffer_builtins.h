// The buffer builtin family and the buffer entry points of other subsystems that work
// by index (networking, the debugger, secure maps, the GIF recorder).
#pragma once
#include <cstdint>

struct RValue;

// IBuffer::Write / WriteArray (as buffer_u8) on the buffer of an index; a dead index is
// the fatal "Illegal Buffer Index %d" and -1.
int Buffer_Write(int index, int type, RValue* value);
int Buffer_WriteBytes(int index, const uint8_t* bytes, int count);

// Registers every buffer_* builtin, the asynchronous save and load group included.
void InitBufferFunctions();
