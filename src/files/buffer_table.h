// The process-wide buffer table: script indices to buffers. Finding a free slot and
// growing the table happen under the "Buffer_Alloc" lock; lookups are not locked.
#pragma once
#include <cstdint>

class IBuffer;

// Builds a Buffer_Fast for buffer_fast and a Buffer_Standard for the other kinds. An
// unknown kind is a fatal error and gives -1.
int Buffer_Create(int size, int type, int alignment);
// Wraps a memory-manager block as a fixed buffer (alignment 1) whose used size is the
// whole size; owns: the buffer releases the block.
int Buffer_CreateFromMemory(void* block, int size, bool owns);
// Stores a buffer built elsewhere in a new slot and returns its index.
int Buffer_Store(IBuffer* buffer);
int Buffer_AllocSlot();
IBuffer* Buffer_Lookup(int index);  // null when the index is not live
void Buffer_FreeSlot(int index);    // destroys the buffer; out-of-range indices are ignored
int Buffer_CountLive();
int Buffer_SlotCount();             // slots in the table, live or not
void Buffer_FreeAll();              // tests
void Buffers_DeleteAll();           // shutdown: every buffer is destroyed

// buffer_md5, buffer_sha1, buffer_base64_encode, buffer_base64_decode(_ext).
void InitBufferDigestFunctions();
