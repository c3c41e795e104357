// The string item table behind VMStr_* (vm_internal.h), open to the handlers whose cost is
// mostly these look-ups: the checks and the free list inline into them.
//
// The table is one block of slots. A live slot holds its record's address (records are
// malloc-aligned, so bit 0 is clear); a free slot holds (next free index << 1) | 1, so the
// free slots form a list threaded through the block itself and a handle is valid exactly
// when it is inside the block and its slot holds an address. Each slot also keeps the
// serial of the New that filled it, so a stopped run can release what it made.
#pragma once
#include <cstdint>

struct RefString;

struct VMStringSlot {
  uintptr_t word;   // live: the record; free: (next free << 1) | 1, 0 ends the list
  uint64_t serial;  // when the live handle was made
};

struct VMStringTable {
  VMStringSlot* slots;
  uint32_t capacity;   // slots in the block; slot 0 (the null string) is never handed out
  uint32_t firstFree;  // 0: none
  int32_t liveCount;
  uint64_t nextSerial;
};
extern VMStringTable g_VMStrings;

void VMStrings_Grow();                        // more free slots (the list is empty)
void VMStrings_BadItem(uint32_t handle);      // the error of a handle no live slot answers

// The record of a live handle; null for 0; null and the error for anything else.
inline RefString* VMStrings_Get(uint32_t handle) {
  const VMStringTable& t = g_VMStrings;
  if (handle < t.capacity) {
    const uintptr_t w = t.slots[handle].word;
    if (!(w & 1u) && w) return reinterpret_cast<RefString*>(w);
  }
  if (handle) VMStrings_BadItem(handle);
  return nullptr;
}

// A handle for a record (taking over one reference); 0 for null.
inline uint32_t VMStrings_New(RefString* owned) {
  if (!owned) return 0;
  VMStringTable& t = g_VMStrings;
  if (t.firstFree == 0) VMStrings_Grow();
  const uint32_t h = t.firstFree;
  VMStringSlot& s = t.slots[h];
  t.firstFree = static_cast<uint32_t>(s.word >> 1);
  s.word = reinterpret_cast<uintptr_t>(owned);
  s.serial = t.nextSerial++;
  ++t.liveCount;
  return h;
}

// Frees a handle already checked live (its reference goes to the caller).
inline void VMStrings_Drop(uint32_t handle) {
  VMStringTable& t = g_VMStrings;
  t.slots[handle].word = (uintptr_t{t.firstFree} << 1) | 1u;
  t.firstFree = handle;
  --t.liveCount;
}

// Gives the reference back and frees the handle; null for 0 or a bad handle.
inline RefString* VMStrings_Take(uint32_t handle) {
  RefString* s = VMStrings_Get(handle);
  if (s) VMStrings_Drop(handle);
  return s;
}
