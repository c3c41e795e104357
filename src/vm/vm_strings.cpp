// String stack items: 4-byte handles into one table of string records. A handle from the
// stack is checked before use, so a damaged stack cannot make the interpreter follow a
// made-up pointer.
#include <vector>

#include "vm/vm_internal.h"

namespace {

struct StringTable {
  std::vector<RefString*> slots{nullptr};  // slot 0 is the null string
  std::vector<uint32_t> freeSlots;
  std::vector<bool> live{true};
  std::vector<uint64_t> serials{0};  // when each live handle was made
  uint64_t nextSerial = 1;
  int32_t liveCount = 0;
};

// A plain static (no guard on every access): nothing uses the table before main.
StringTable g_Table;
inline StringTable& T() { return g_Table; }

}  // namespace

uint32_t VMStr_New(RefString* owned) {
  if (!owned) return 0;
  StringTable& t = T();
  uint32_t h;
  if (!t.freeSlots.empty()) {
    h = t.freeSlots.back();
    t.freeSlots.pop_back();
    t.slots[h] = owned;
    t.live[h] = true;
    t.serials[h] = t.nextSerial++;
  } else {
    h = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(owned);
    t.live.push_back(true);
    t.serials.push_back(t.nextSerial++);
  }
  ++t.liveCount;
  return h;
}

uint32_t VMStr_NewText(const char* text) { return text ? VMStr_New(RefString_InitCopy(text)) : 0; }

RefString* VMStr_Get(uint32_t handle) {
  if (handle == 0) return nullptr;
  StringTable& t = T();
  if (handle >= t.slots.size() || !t.live[handle]) {
    VM_Error("Execution Error - bad string item (%u)", handle);
    return nullptr;
  }
  return t.slots[handle];
}

RefString* VMStr_Take(uint32_t handle) {
  RefString* s = VMStr_Get(handle);
  if (!s) return nullptr;
  StringTable& t = T();
  t.slots[handle] = nullptr;
  t.live[handle] = false;
  t.freeSlots.push_back(handle);
  --t.liveCount;
  return s;
}

void VMStr_Release(uint32_t handle) {
  if (RefString* s = VMStr_Take(handle)) RefString_Release(s);
}

uint32_t VMStr_Dup(uint32_t handle) {
  RefString* s = VMStr_Get(handle);
  if (!s) return 0;
  RefString_AddRef(s);
  return VMStr_New(s);
}

int32_t VMStr_LiveCount() { return T().liveCount; }

uint64_t VMStr_Serial() { return T().nextSerial; }

void VMStr_ReleaseSince(uint64_t serial) {
  StringTable& t = T();
  for (uint32_t h = 1; h < t.slots.size(); ++h)
    if (t.live[h] && t.serials[h] >= serial) VMStr_Release(h);
}
