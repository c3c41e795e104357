// String stack items: 4-byte handles into one table of string records (vm_string_items.h).
// A handle from the stack is checked before use, so a damaged stack cannot make the
// interpreter follow a made-up pointer.
#include <cstdlib>

#include "vm/vm_internal.h"
#include "vm/vm_string_items.h"

// A plain static (no guard on every access): nothing uses the table before main.

// Doubles the block and threads the new slots onto the free list, lowest index first.
void VMStrings_Grow() {
  VMStringTable& t = g_VM.strings;
  const uint32_t old = t.capacity;
  const uint32_t grown = old ? old * 2 : 256;
  auto* slots = static_cast<VMStringSlot*>(std::realloc(t.slots, sizeof(VMStringSlot) * grown));
  if (!slots) std::abort();
  if (old == 0) slots[0] = VMStringSlot{0, 0};  // the null string: never free, never live
  const uint32_t first = old ? old : 1;
  for (uint32_t h = first; h < grown; ++h) {
    const uint32_t next = h + 1 < grown ? h + 1 : t.firstFree;
    slots[h] = VMStringSlot{(uintptr_t{next} << 1) | kVMStringFree, 0};
  }
  t.slots = slots;
  t.capacity = grown;
  t.firstFree = first;
}

void VMStrings_BadItem(uint32_t handle) { VM_Error("Execution Error - bad string item (%u)", handle); }

uint32_t VMStr_New(RefString* owned) { return VMStrings_New(owned); }

uint32_t VMStr_NewText(const char* text) { return text ? VMStrings_New(RefString_InitCopy(text)) : 0; }

RefString* VMStr_Get(uint32_t handle) { return VMStrings_Get(handle); }

RefString* VMStr_Take(uint32_t handle) { return VMStrings_Take(handle); }

void VMStr_Release(uint32_t handle) {
  if (RefString* s = VMStrings_Get(handle)) VMStrings_ReleaseLive(handle, s);
}

uint32_t VMStr_Dup(uint32_t handle) {
  RefString* s = VMStrings_Get(handle);
  if (!s) return 0;
  RefString_AddRef(s);
  return VMStrings_New(s);
}

int32_t VMStr_LiveCount() { return g_VM.strings.liveCount; }

uint64_t VMStr_Serial() { return g_VM.strings.nextSerial; }

void VMStr_ReleaseSince(uint64_t serial) {
  const VMStringTable& t = g_VM.strings;
  for (uint32_t h = 1; h < t.capacity; ++h) {
    const VMStringSlot& s = t.slots[h];
    if (!(s.word & kVMStringFree) && s.word && s.serial >= serial) VMStr_Release(h);
  }
}
