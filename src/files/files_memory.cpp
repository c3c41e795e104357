/*
 * Thin allocation wrappers that turn a zero-byte request into one byte.
 */
#include "files/files_memory.h"

#include "core/memory.h"

void* Files_Alloc(size_t size, bool clear) {
  return MemoryManager::Alloc(size ? size : 1, "files", 0, clear);
}

void Files_Free(void* block) { MemoryManager::Free(block); }
