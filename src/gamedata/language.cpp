// The LANG reader.
#include "gamedata/language.h"

namespace {

LanguageTables g_tables;

}  // namespace

const LanguageTables& Language_Tables() { return g_tables; }

void Language_Free() { g_tables = LanguageTables{}; }

bool Language_LoadChunk(const DataImage& image, const Chunk& chunk) {
  // The old tables go first, so a damaged or empty chunk leaves none behind.
  Language_Free();
  uint32_t languages = 0, entries = 0;
  if (!chunk.U32(image, 4, &languages) || !chunk.U32(image, 8, &entries)) return Chunk_Damaged(chunk, "too short");
  // A count of zero, or one that is negative as a signed number, means no translations and is not
  // an error.
  if (static_cast<int32_t>(languages) < 1 || static_cast<int32_t>(entries) < 1) return true;
  // Every reference the counts promise must be inside the chunk before any is read.
  const uint64_t words = 3 + uint64_t{entries} + uint64_t{languages} * (2 + uint64_t{entries});
  if (words * 4 > chunk.size) return Chunk_Damaged(chunk, "tables larger than the chunk");
  uint32_t at = 12;
  // Each call moves `at` on by one word, so the calls must follow the file's order.
  auto text = [&](std::string* out) {
    uint32_t ref = 0;
    chunk.U32(image, at, &ref);
    at += 4;
    const char* s = nullptr;
    if (!image.String(ref, &s)) return false;
    *out = s ? s : "";
    return true;
  };
  LanguageTables t;
  t.keys.resize(entries);
  for (std::string& key : t.keys)
    if (!text(&key)) return Chunk_Damaged(chunk, "text outside the file");
  t.languages.resize(languages);
  for (LanguageTable& l : t.languages) {
    if (!text(&l.name) || !text(&l.region)) return Chunk_Damaged(chunk, "text outside the file");
    l.entries.resize(entries);
    for (std::string& e : l.entries)
      if (!text(&e)) return Chunk_Damaged(chunk, "text outside the file");
  }
  // Installed only when complete; an earlier failure drops t.
  g_tables = std::move(t);
  return true;
}
