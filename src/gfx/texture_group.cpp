// Texture groups ("TGIN"). See texture_group.h.
#include "gfx/texture_group.h"

#include <cstring>

#include "gamedata/chunk_reader.h"
#include "gfx/gfx_services.h"
#include "gfx/gr_targets.h"
#include "gfx/tpage_entry.h"

namespace {

// Reads the named texture groups from their chunk and finds them by index, name or texture id.
// TextureGroup_Load checks and builds a complete new set, swaps it in and calls
// TextureGroup_MapPages, which turns page numbers into texture ids. The page reader calls the same
// mapping after loading pages, so the two chunks may come in either order. Lookups by texture id
// match page textures only after that mapping.
std::vector<TextureGroup> g_groups;

const char* GroupNameOf(int textureId) {
  const TextureGroup* g = TextureGroup_FindByTexture(textureId);
  return g ? g->name : nullptr;
}
// The texture debug messages name a texture's group.
[[maybe_unused]] const bool kGroupNameHook = (g_GRTextureHooks.groupName = GroupNameOf, true);

// A list: u32 count, then that many u32 values, all inside the file.
bool ReadList(const DataImage& image, uint32_t off, std::vector<int32_t>* out) {
  out->clear();
  // Offset 0 stands for an empty list and is not an error.
  if (off == 0) return true;
  uint32_t count = 0;
  if (!image.U32(off, &count)) return false;
  // Dividing the bytes left avoids multiplying the count, which could wrap: 0x40000000 * 4 is 0 in
  // 32 bits.
  if (count > (image.size - off - 4) / 4) return false;
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) image.I32(off + 4 + 4 * i, &(*out)[i]);
  return true;
}

}  // namespace

bool TextureGroup_Load(const DataImage& image, const Chunk& chunk) {
  uint32_t version = 0, count = 0;
  if (!chunk.U32(image, 0, &version) || !chunk.U32(image, 4, &count)) return Chunk_Damaged(chunk, "no header");
  if (version > 1) return false;  // a newer layout than this runner reads
  // The version and count take 8 bytes, so a chunk of 20 bytes has room for at most 3 offsets.
  if (count > (chunk.size - 8) / 4) return Chunk_Damaged(chunk, "count runs past the chunk");
  // Built aside, so a damaged chunk leaves the current groups as they were.
  std::vector<TextureGroup> groups(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t rec = 0;
    chunk.U32(image, 8 + 4 * i, &rec);
    // A record is six u32 offsets: the name, then five lists.
    if (!image.Has(rec, 24)) return Chunk_Damaged(chunk, "group record outside the file");
    uint32_t o[6];
    for (int k = 0; k < 6; ++k) image.U32(rec + 4 * uint32_t(k), &o[k]);
    TextureGroup& g = groups[i];
    std::vector<int32_t> pages;
    if (!image.String(o[0], &g.name) || !ReadList(image, o[1], &pages) || !ReadList(image, o[2], &g.sprites) ||
        !ReadList(image, o[3], &g.skeletonSprites) || !ReadList(image, o[4], &g.fonts) ||
        !ReadList(image, o[5], &g.tilesets))
      return Chunk_Damaged(chunk, "group list outside the file");
    // Counted before the skeleton pages are appended, as this marks where page numbers end and
    // ready texture ids begin.
    g.listCount = int32_t(pages.size());
    g.spriteCount = int32_t(g.sprites.size());
    g.skeletonSpriteCount = int32_t(g.skeletonSprites.size());
    g.fontCount = int32_t(g.fonts.size());
    g.tilesetCount = int32_t(g.tilesets.size());
    g.textures = pages;
    // Skeleton atlas pages are already texture ids; they follow the chunk's list.
    const GfxServices& s = Gfx_GetServices();
    for (int32_t sprite : g.skeletonSprites) {
      const int n = s.skeletonPageCount(sprite);
      for (int p = 0; p < n; ++p) g.textures.push_back(s.skeletonPageTexture(sprite, p));
    }
    g.textureCount = int32_t(g.textures.size());
  }
  g_groups.swap(groups);
  // The pages may already be read (the usual chunk order puts "TGIN" after "TXTR").
  TextureGroup_MapPages();
  return true;
}

void TextureGroup_MapPages() {
  const int pages = TexturePages_Count();
  // Leaves pagesMapped unset, so the call made after the pages load still does the work.
  if (pages == 0) return;
  for (TextureGroup& g : g_groups) {
    // A second pass would take texture ids for page numbers: page 2 mapped to id 5 would next
    // become the id of page 5.
    if (g.pagesMapped) continue;
    for (int32_t i = 0; i < g.listCount; ++i)
      if (g.textures[size_t(i)] >= 0 && g.textures[size_t(i)] < pages)
        g.textures[size_t(i)] = TexturePages_TextureId(g.textures[size_t(i)]);
    g.pagesMapped = true;
  }
}

void TextureGroup_Clear() { g_groups.clear(); }
int TextureGroup_Count() { return int(g_groups.size()); }
TextureGroup* TextureGroup_Get(int index) {
  // The pointer goes into g_groups, so it lasts only until the next load or clear.
  return index >= 0 && index < int(g_groups.size()) ? &g_groups[size_t(index)] : nullptr;
}

TextureGroup* TextureGroup_Find(const char* name) {
  if (!name) return nullptr;
  for (TextureGroup& g : g_groups)
    if (g.name && std::strcmp(g.name, name) == 0) return &g;
  return nullptr;
}

TextureGroup* TextureGroup_FindByTexture(int textureId) {
  // A texture listed in several groups answers the first one in chunk order.
  for (TextureGroup& g : g_groups)
    for (int32_t t : g.textures)
      if (t == textureId) return &g;
  return nullptr;
}
