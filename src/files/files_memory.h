// Internal to src/files: blocks handed to other subsystems come from the engine's
// memory manager, so their receivers release them with VX_FREE / MemoryManager::Free.
#pragma once
#include <cstddef>

void* Files_Alloc(size_t size, bool clear);
void Files_Free(void* block);
