// Texture pages of the game data file and their entries: the "TXTR" page blocks (texture
// ids by page number), the `TexturePageEntry` records of "TPAG" (read in place from the
// file image, shared by sprites, backgrounds, fonts and embedded images) and the checked
// handles by which game code holds an entry.
#pragma once
#include <cstdint>

struct DataImage;
struct Chunk;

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

// Chunk readers ("TPAG" is only remembered by the chunk pass and fixed up here).
bool TexturePages_Load(const DataImage& image, const Chunk& chunk);
// Frees the page textures and forgets the pages, entries, groups and embedded images
// (before a data file is read again).
void TexturePages_Reset();
// The texture table was freed whole: the page ids are gone (never freed again).
void TexturePages_ForgetTextures();
// Registers the TXTR, TGIN and EMBI readers and the reset.
void Textures_RegisterChunkLoaders();
