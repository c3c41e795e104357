// The chunk-reader table and the checked reads every reader shares.
#include <cstring>
#include <vector>

#include "core/console.h"
#include "gamedata/chunk_reader.h"

namespace {

struct LoaderEntry {
  uint32_t tag;
  ChunkLoaderFn loader;
};

// Built on the first call, so a reader can be registered even while other static objects are still
// being constructed.
std::vector<LoaderEntry>& Loaders() {
  static std::vector<LoaderEntry> loaders;
  return loaders;
}

}  // namespace

// Takes the lowest byte first, mirroring ChunkTag: 0x384E4547 gives "GEN8".
std::string ChunkTag_Name(uint32_t tag) {
  std::string name(4, '?');
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>((tag >> (8 * i)) & 0xff);
    if (c >= 0x20 && c < 0x7f) name[i] = c;
  }
  return name;
}

bool DataImage::String(uint32_t ref, const char** out) const {
  if (ref == 0) {
    *out = nullptr;
    return true;
  }
  // Keeps size - ref below from wrapping. The search then stops at the image's last byte, and text
  // without a terminator fails with *out untouched.
  if (ref >= size) return false;
  const void* end = std::memchr(data + ref, 0, size - ref);
  if (!end) return false;
  *out = reinterpret_cast<const char*>(data + ref);
  return true;
}

void ChunkLoader_Register(uint32_t tag, ChunkLoaderFn loader) {
  std::vector<LoaderEntry>& loaders = Loaders();
  for (size_t i = 0; i < loaders.size(); ++i) {
    if (loaders[i].tag != tag) continue;
    if (loader)
      loaders[i].loader = loader;
    else
      loaders.erase(loaders.begin() + static_cast<long>(i));
    // A tag has at most one entry, because a repeat ends here instead of being appended, so the
    // first match is the only one.
    return;
  }
  if (loader) loaders.push_back({tag, loader});
}

ChunkLoaderFn ChunkLoader_Find(uint32_t tag) {
  for (const LoaderEntry& e : Loaders())
    if (e.tag == tag) return e.loader;
  return nullptr;
}

void ChunkLoader_Clear() { Loaders().clear(); }

bool Chunk_Damaged(const Chunk& chunk, const char* what) {
  OutputConsole->Output("%s chunk is damaged: %s\n", ChunkTag_Name(chunk.tag).c_str(), what);
  return false;
}
