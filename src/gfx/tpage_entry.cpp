// Texture-page entries, their handles and the page table. See tpage_entry.h.
#include "gfx/tpage_entry.h"

#include "gamedata/game_data.h"

// Gives texture-page entries checked handles and holds the table from page numbers to texture ids.
// A handle is TPE_HANDLE_BASE plus a slot index; slots leads from handle to entry and slotOf back
// again, so both must change together.
TexturePageState g_TexturePages;

// ---- entry handles -------------------------------------------------------------------------

intptr_t TPE_Register(TexturePageEntry* entry) {
  if (!entry) return -1;
  // Registering an entry twice answers its first handle and adds no slot.
  auto it = g_TexturePages.slotOf.find(entry);
  if (it != g_TexturePages.slotOf.end()) return TPE_HANDLE_BASE + intptr_t(it->second);
  g_TexturePages.slotOf.emplace(entry, g_TexturePages.slots.size());
  g_TexturePages.slots.push_back(entry);
  return TPE_HANDLE_BASE + intptr_t(g_TexturePages.slots.size() - 1);
}

void TPE_Unregister(TexturePageEntry* entry) {
  auto it = g_TexturePages.slotOf.find(entry);
  if (it == g_TexturePages.slotOf.end()) return;
  // The slot is emptied, not erased: erasing slot 3 would make handle 0x40000004 name the entry
  // after its own.
  g_TexturePages.slots[it->second] = nullptr;
  g_TexturePages.slotOf.erase(it);
}

TexturePageEntry* TPE_FromHandle(intptr_t handle) {
  if (handle < TPE_HANDLE_BASE) return nullptr;
  const intptr_t slot = handle - TPE_HANDLE_BASE;
  return slot < intptr_t(g_TexturePages.slots.size()) ? g_TexturePages.slots[size_t(slot)] : nullptr;
}

intptr_t TPE_Handle(const TexturePageEntry* entry) {
  auto it = g_TexturePages.slotOf.find(entry);
  return it == g_TexturePages.slotOf.end() ? -1 : TPE_HANDLE_BASE + intptr_t(it->second);
}

TexturePageEntry* TPE_FromFileOffset(uint32_t offset) {
  const DataImage& image = GameData_Image();
  if (offset == 0 || !image.Has(offset, sizeof(TexturePageEntry))) return nullptr;
  auto* e = reinterpret_cast<const TexturePageEntry*>(image.data + offset);
  // The offset may point into the middle of other data, so the address serves only as a lookup key
  // and is not read through before it is found.
  auto it = g_TexturePages.slotOf.find(e);
  return it == g_TexturePages.slotOf.end() ? nullptr : g_TexturePages.slots[it->second];
}

int TPE_FileEntryCount() { return int(g_TexturePages.fileSlots.size()); }

TexturePageEntry* TPE_FileEntry(int index) {
  // The answer is also null for an entry whose offset in the file was 0, which keeps its place so
  // that later indices still match.
  return index >= 0 && index < int(g_TexturePages.fileSlots.size()) ? g_TexturePages.slots[g_TexturePages.fileSlots[size_t(index)]] : nullptr;
}

// ---- pages -------------------------------------------------------------------------------------

int TexturePages_Count() { return int(g_TexturePages.pages.size()); }
int TexturePages_TextureId(int page) { return page >= 0 && page < int(g_TexturePages.pages.size()) ? g_TexturePages.pages[size_t(page)] : -1; }

// With the list empty, a later TexturePages_Reset finds no ids to free.
void TexturePages_ForgetTextures() { g_TexturePages.pages.clear(); }
