// Embedded images ("EMBI"). See embedded_image.h.
#include "gfx/embedded_image.h"

#include <cstring>
#include <vector>

#include "gfx/tpage_entry.h"
#include "gamedata/chunk_reader.h"

namespace {
// The entries point into the file image and own nothing, so they must not be used after that image
// is gone.
std::vector<EmbeddedImage> g_images;
}

// Reads a version, a count, then 8 bytes per image: name reference and entry offset. The list is
// built aside and swapped in at the end, so a failed load leaves the previous images in place.
bool EmbeddedImage_Load(const DataImage& image, const Chunk& chunk) {
  uint32_t version = 0, count = 0;
  if (!chunk.U32(image, 0, &version) || !chunk.U32(image, 4, &count)) return Chunk_Damaged(chunk, "no header");
  if (version != 1) return false;
  // Dividing the room avoids the overflow that count * 8 could have: a 40-byte chunk has room for
  // (40 - 8) / 8 = 4 records.
  if (count > (chunk.size - 8) / 8) return Chunk_Damaged(chunk, "count runs past the chunk");
  std::vector<EmbeddedImage> images(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t nameRef = 0, entryOff = 0;
    chunk.U32(image, 8 + 8 * i, &nameRef);
    chunk.U32(image, 12 + 8 * i, &entryOff);
    if (!image.String(nameRef, &images[i].name)) return Chunk_Damaged(chunk, "name outside the file");
    // Only entries of the file's "TPAG" are taken: they are the ones with handles and
    // fixed-up pages.
    images[i].entry = TPE_FromFileOffset(entryOff);
    // Offset 0 is a valid record without a picture and keeps a null entry.
    if (entryOff != 0 && !images[i].entry) return Chunk_Damaged(chunk, "entry is not a texture-page entry");
  }
  g_images.swap(images);
  return true;
}

void EmbeddedImage_Clear() { g_images.clear(); }
int EmbeddedImage_Count() { return int(g_images.size()); }
EmbeddedImage* EmbeddedImage_Get(int index) {
  return index >= 0 && index < int(g_images.size()) ? &g_images[size_t(index)] : nullptr;
}

// Searches in file order. With `partial` an empty name matches the first image that has a name.
EmbeddedImage* EmbeddedImage_Find(const char* name, bool partial) {
  if (!name) return nullptr;
  for (EmbeddedImage& e : g_images) {
    if (!e.name) continue;
    if (partial ? std::strstr(e.name, name) != nullptr : std::strcmp(e.name, name) == 0) return &e;
  }
  return nullptr;
}
