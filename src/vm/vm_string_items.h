// The string item table behind VMStr_* (vm_internal.h), open to the handlers whose cost is
// mostly these look-ups: the checks and the free list inline into them.
//
// The table is one block of slots. A live slot holds its record's address (records are
// malloc-aligned, so bits 0 and 1 are clear); a free slot holds (next free index << 1) | 1,
// so the free slots form a list threaded through the block itself and a handle is valid
// exactly when it is inside the block and its slot holds an address. Each slot also keeps
// the serial of the New that filled it, so a stopped run can release what it made.
//
// A live slot with bit 1 set borrows its record instead of holding a reference: a text
// constant of a code block, whose record lives as long as the block's decoded form, so a
// push of it and the pop that consumes it touch no count. Taking such an item gives the
// taker a reference of its own; releasing it drops nothing.
#pragma once
#include <cstdint>

#include "core/rvalue.h"
#include "vm/vm_state.h"

constexpr uintptr_t kVMStringFree = 1;
constexpr uintptr_t kVMStringBorrowed = 2;

void VMStrings_Grow();                        // more free slots (the list is empty)
void VMStrings_BadItem(uint32_t handle);      // the error of a handle no live slot answers

// Whether a handle other than 0 is live.
inline bool VMStrings_Live(uint32_t handle) {
  const VMStringTable& t = g_VM.strings;
  if (handle >= t.capacity) return false;
  const uintptr_t w = t.slots[handle].word;
  return !(w & kVMStringFree) && w;
}

// The record of a live handle; null for 0; null and the error for anything else.
inline RefString* VMStrings_Get(uint32_t handle) {
  if (VMStrings_Live(handle)) return reinterpret_cast<RefString*>(g_VM.strings.slots[handle].word & ~kVMStringBorrowed);
  if (handle) VMStrings_BadItem(handle);
  return nullptr;
}

inline uint32_t VMStrings_Place(uintptr_t word) {
  VMStringTable& t = g_VM.strings;
  if (t.firstFree == 0) VMStrings_Grow();
  const uint32_t h = t.firstFree;
  VMStringSlot& s = t.slots[h];
  t.firstFree = static_cast<uint32_t>(s.word >> 1);
  s.word = word;
  s.serial = t.nextSerial++;
  ++t.liveCount;
  return h;
}

// A handle for a record (taking over one reference); 0 for null.
inline uint32_t VMStrings_New(RefString* owned) {
  return owned ? VMStrings_Place(reinterpret_cast<uintptr_t>(owned)) : 0;
}

// A handle that borrows a record living longer than any run (no reference taken); 0 for null.
inline uint32_t VMStrings_NewBorrowed(RefString* lasting) {
  return lasting ? VMStrings_Place(reinterpret_cast<uintptr_t>(lasting) | kVMStringBorrowed) : 0;
}

// Frees a handle already checked live; true when it held a reference of its own (which
// now goes to the caller).
inline bool VMStrings_Drop(uint32_t handle) {
  VMStringTable& t = g_VM.strings;
  const bool owned = !(t.slots[handle].word & kVMStringBorrowed);
  t.slots[handle].word = (uintptr_t{t.firstFree} << 1) | kVMStringFree;
  t.firstFree = handle;
  --t.liveCount;
  return owned;
}

// Gives the item's record with one reference for the caller and frees the handle; null
// for 0 or a bad handle.
inline RefString* VMStrings_Take(uint32_t handle) {
  RefString* s = VMStrings_Get(handle);
  if (s && !VMStrings_Drop(handle)) RefString_AddRef(s);
  return s;
}

// Frees the handle of a record already read with VMStrings_Get, dropping its reference.
inline void VMStrings_ReleaseLive(uint32_t handle, RefString* s) {
  if (VMStrings_Drop(handle)) RefString_Release(s);
}
