// Texture pages ("TXTR") and the fix-up of their entries ("TPAG"). See tpage.h.
#include "gfx/tpage.h"

#include <algorithm>
#include <vector>

#include "core/console.h"
#include "gfx/embedded_image.h"
#include "gfx/gr_targets.h"
#include "gfx/texture.h"
#include "gfx/texture_group.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/game_data.h"

namespace {

void ForgetFileEntries() {
  for (size_t s : g_TexturePages.fileSlots) {
    g_TexturePages.slotOf.erase(g_TexturePages.slots[s]);
    g_TexturePages.slots[s] = nullptr;
  }
  g_TexturePages.fileSlots.clear();
}

// "TPAG": register each entry and turn its page number into the page's texture id.
bool FixUpEntries(const DataImage& image) {
  const Chunk tp = GameData_TexturePageChunk();
  if (tp.size == 0) return true;
  uint32_t count = 0;
  if (!tp.U32(image, 0, &count)) return Chunk_Damaged(tp, "no count");
  if (count > (tp.size - 4) / 4) return Chunk_Damaged(tp, "count runs past the chunk");
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t off = 0;
    tp.U32(image, 4 + 4 * i, &off);
    if (off == 0) {
      g_TexturePages.fileSlots.push_back(g_TexturePages.slots.size());
      g_TexturePages.slots.push_back(nullptr);
      continue;
    }
    if (!image.Has(off, sizeof(TexturePageEntry))) return Chunk_Damaged(tp, "entry outside the file");
    auto* e = reinterpret_cast<TexturePageEntry*>(image.data + off);
    const int16_t page = int16_t(e->page);
    if (page >= 0 && page < int(g_TexturePages.pages.size()))
      e->page = uint16_t(g_TexturePages.pages[size_t(page)]);
    else
      DebugConsole->Output("what!!!!\n");
    g_TexturePages.fileSlots.push_back(g_TexturePages.slots.size());
    g_TexturePages.slotOf.emplace(e, g_TexturePages.slots.size());
    g_TexturePages.slots.push_back(e);
  }
  return true;
}

}  // namespace

bool TexturePages_Load(const DataImage& image, const Chunk& chunk) {
  uint32_t count = 0;
  if (!chunk.U32(image, 0, &count)) return Chunk_Damaged(chunk, "no count");
  if (count > (chunk.size - 4) / 4) return Chunk_Damaged(chunk, "count runs past the chunk");
  const bool v2 = GameData_Version2();
  const uint32_t recordSize = v2 ? 12 : 8;
  g_TexturePages.pages.assign(count, -1);
  // The blocks are read only when a page is set up on the device, and again after a flush:
  // from the file's mapping where there is one, so that between those times they take no
  // memory, and the image's copy of them can go (below).
  const uint8_t* mapped = GameData_MappedBytes();
  const uint8_t* blocks = mapped ? mapped : image.data;
  uint32_t recordsEnd = chunk.offset + 4 + 4 * count;  // the tables the image keeps
  uint32_t firstBlock = chunk.End();
  bool blocksInChunk = true;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t off = 0;
    chunk.U32(image, 4 + 4 * i, &off);
    if (off == 0) continue;
    if (!image.Has(off, recordSize)) return Chunk_Damaged(chunk, "page record outside the file");
    uint32_t flags = 0, mips = 0, block = 0;
    image.U32(off, &flags);
    if (v2) {
      image.U32(off + 4, &mips);
      image.U32(off + 8, &block);
    } else {
      image.U32(off + 4, &block);
    }
    if (block == 0 || !image.Has(block, 8)) return Chunk_Damaged(chunk, "page block outside the file");
    recordsEnd = std::max(recordsEnd, off + recordSize);
    firstBlock = std::min(firstBlock, block);
    blocksInChunk = blocksInChunk && block >= chunk.offset && block < chunk.End();
    // The bytes really there bound the decoder, whatever the block claims.
    const int id = GR_Texture_LoadPage(blocks + block, image.size - block, (flags & 1) != 0);
    g_TexturePages.pages[i] = id;
    D3DTexture* t = GR_Texture_GetD3D(id);
    if (!t) DebugConsole->Output("Texture page %u has no image it can use\n", i);
    if (v2 && mips != 0 && t) {
      t->flags |= D3DTEX_MAY_MIP;
      t->mipLevels = int(mips > 16 ? 16 : mips);
    }
  }
  // The image's copy of the blocks goes where they lie together at the chunk's end, after
  // every table read from the image (an odd file's blocks elsewhere keep their copy).
  if (mapped && blocksInChunk && recordsEnd <= firstBlock && firstBlock < chunk.End())
    GameData_LetImageRangeGo(firstBlock, chunk.End() - firstBlock);
  if (!FixUpEntries(image)) return false;
  TextureGroup_MapPages();
  return true;
}

void TexturePages_Reset() {
  for (int id : g_TexturePages.pages) GR_Texture_Free(id);
  g_TexturePages.pages.clear();
  ForgetFileEntries();
  TextureGroup_Clear();
  EmbeddedImage_Clear();
}

void Textures_RegisterChunkLoaders() {
  g_GRTextureHooks.sourceRead = GameData_ReleaseMappedPages;
  ChunkLoader_Register(ChunkTag("TXTR"), TexturePages_Load);
  ChunkLoader_Register(ChunkTag("TGIN"), TextureGroup_Load);
  ChunkLoader_Register(ChunkTag("EMBI"), EmbeddedImage_Load);
  GameData_AddResetHook(TexturePages_Reset);
  // Page textures and entries point into the image as well.
  GameData_AddReleaseHook(TexturePages_Reset);
}
