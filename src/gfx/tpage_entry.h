// The texture-page entries and the page table: the `TexturePageEntry` records of "TPAG"
// (read in place from the file image, shared by sprites, backgrounds, fonts and embedded
// images), the checked handles by which game code holds an entry, and the page table
// (page number -> texture id) the page reader (tpage.h) fills. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// 22 bytes, little-endian, as the file stores it; entries may sit at any byte offset.
#pragma pack(push, 1)
struct TexturePageEntry {
  int16_t x, y;                  // left and top of the stored image on the page
  int16_t w, h;                  // its size on the page
  int16_t xOffset, yOffset;      // where the stored image lies inside the full frame
  int16_t cropWidth, cropHeight; // what it covers in frame pixels
  int16_t frameWidth, frameHeight;
  uint16_t page;                 // in the file the page number; once loaded the texture id
};
#pragma pack(pop)
static_assert(sizeof(TexturePageEntry) == 22, "TexturePageEntry is the file's 22-byte record");

// Entry handles start here, far above any texture id, so a texture value can tell them
// apart; each names one slot of the entry registry.
constexpr intptr_t TPE_HANDLE_BASE = 0x40000000;

// Registers an entry made at run time (sprite_add and kin); answers its handle. The
// caller keeps the entry alive until TPE_Unregister.
intptr_t TPE_Register(TexturePageEntry* entry);
void TPE_Unregister(TexturePageEntry* entry);
// The entry of a handle; null for anything that is not a live handle.
TexturePageEntry* TPE_FromHandle(intptr_t handle);
// The handle of a registered entry; -1 when it is not registered.
intptr_t TPE_Handle(const TexturePageEntry* entry);
// The entry a chunk names by file offset: only offsets of the file's "TPAG" entries are
// accepted (null otherwise, and for 0).
TexturePageEntry* TPE_FromFileOffset(uint32_t offset);
int TPE_FileEntryCount();
TexturePageEntry* TPE_FileEntry(int index);

// The page table: page number -> texture id (-1 outside it).
int TexturePages_Count();
int TexturePages_TextureId(int page);
// The texture table was freed whole: the page ids are gone (never freed again).
void TexturePages_ForgetTextures();

struct TexturePageState {
  // Entry handles by slot (handle - TPE_HANDLE_BASE); a slot is never reused, so a stale
  // handle keeps naming an empty (null) slot, never an entry registered later.
  std::vector<TexturePageEntry*> slots;
  std::unordered_map<const TexturePageEntry*, size_t> slotOf;  // a registered entry's slot
  std::vector<size_t> fileSlots;   // the slots of the file's entries, in "TPAG" order
  std::vector<int> pages;          // page number -> texture id (-1: the page has none); the page reader fills it
};
extern TexturePageState g_TexturePages;
