// Stack pages and the interpreter's other blocks. Kept in its own file: the pool header
// and the value header both name a StringBuilder.
#include <cstddef>
#include <cstdint>

#include "core/memory.h"
#include "vm/vm_state.h"

namespace {
// Pages of 32 KB cut from 1 MB blocks; grown stacks come from the manager instead.
StackPagePool& Pool() {
  static StackPagePool pool;
  return pool;
}

constexpr int32_t kPageBytes = 32768;
}  // namespace

uint8_t* VMPage_Alloc() {
  if (uint8_t* page = g_VM.sparePage) {
    g_VM.sparePage = nullptr;
    return page;
  }
  return static_cast<uint8_t*>(Pool().Alloc(false));
}

void VMPage_Free(uint8_t* page, int32_t size) {
  if (!page) return;
  if (size == kPageBytes && !g_VM.sparePage) {
    g_VM.sparePage = page;
    return;
  }
  if (!Pool().Free(page)) VX_FREE(page);
}

void VMPage_ResetPool() {
  // Only called before the first run: no page is in use yet.
  g_VM.sparePage = nullptr;
  Pool().Reset();
}

uint8_t* VMMem_Alloc(size_t size) { return static_cast<uint8_t*>(VX_ALLOC(size)); }
void VMMem_Free(void* block) {
  if (block) VX_FREE(block);
}
