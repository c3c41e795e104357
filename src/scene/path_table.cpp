// The path table: paths by index with their names, the PATH reader and the resource
// operations behind the path_* builtins.
#include <algorithm>
#include <string>
#include <vector>

#include "core/error.h"
#include "gamedata/game_data.h"
#include "scene/path.h"

namespace {

// Keeps the paths in a vector whose positions are the indexes that scripts use. The table owns the
// path objects through raw pointers, and the lookups and copies go through Path_Find, which treats
// an empty slot like an index out of range. Deleting empties a slot without removing it, so other
// indexes stay valid; new paths go at the end, and only Path_Assign refills an empty slot. Loading
// the chunk frees the old table first, and the registered hooks free it on reset and release.
struct Slot {
  CPath* path = nullptr;
  std::string name;
};
std::vector<Slot> g_paths;

// The path added at index 12 is called "__newpath12".
std::string NewName(size_t index) { return "__newpath" + std::to_string(index); }

}  // namespace

CPath* Path_Find(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= g_paths.size()) return nullptr;
  return g_paths[index].path;
}

bool Path_Exists(int32_t index) { return Path_Find(index) != nullptr; }

int32_t Path_FindByName(const char* name) {
  if (!name) return -1;
  // The first match wins. Empty slots are skipped, as their cleared name would otherwise match an
  // empty search text.
  for (size_t i = 0; i < g_paths.size(); ++i)
    if (g_paths[i].path && g_paths[i].name == name) return static_cast<int32_t>(i);
  return -1;
}

const char* Path_Name(int32_t index) {
  if (!Path_Find(index)) return "<undefined>";
  // The pointer leads into the slot's own string, so it must not be kept across adding or deleting
  // paths.
  return g_paths[index].name.c_str();
}

// Counts empty slots too, which makes it the bound for a walk over indexes.
int32_t Path_Count() { return static_cast<int32_t>(g_paths.size()); }

int32_t Path_CountExisting() {
  int32_t n = 0;
  for (const Slot& s : g_paths) n += s.path ? 1 : 0;
  return n;
}

int32_t Path_Add() {
  const size_t index = g_paths.size();
  // Grows by half, but by at least 11 slots: 0 becomes 11, 10 becomes 21 and 100 becomes 150.
  if (g_paths.capacity() == index) g_paths.reserve(std::max(index + index / 2, index + 11));
  g_paths.push_back({new CPath(), NewName(index)});
  return static_cast<int32_t>(index);
}

bool Path_Assign(int32_t target, int32_t source) {
  CPath* from = Path_Find(source);
  if (!from || target < 0 || static_cast<size_t>(target) >= g_paths.size()) return false;
  if (target == source) {
    Error_Report("ERROR: Can not assign a path to itself!", false);
    return false;
  }
  Slot& to = g_paths[target];
  // An emptied slot gets a new path object but keeps its cleared name.
  if (!to.path) to.path = new CPath();
  to.path->Assign(from);
  return true;
}

int32_t Path_Duplicate(int32_t source) {
  CPath* from = Path_Find(source);
  if (!from) return -1;
  const size_t index = g_paths.size();
  CPath* copy = new CPath();
  copy->Assign(from);
  // The copy gets a generated name, not the source's.
  g_paths.push_back({copy, NewName(index)});
  return static_cast<int32_t>(index);
}

void Path_Delete(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= g_paths.size()) return;
  delete g_paths[index].path;
  g_paths[index].path = nullptr;
  g_paths[index].name.clear();
}

void Paths_Free() {
  for (Slot& s : g_paths) delete s.path;
  // Swapping with an empty vector also gives the memory back, which clear() need not do.
  std::vector<Slot>().swap(g_paths);
}

bool Path_LoadChunk(const DataImage& image, const Chunk& chunk) {
  Paths_Free();
  uint32_t count = 0;
  if (!chunk.U32(image, 0, &count)) return Chunk_Damaged(chunk, "no path count");
  // Dividing the room left avoids overflow in 4 * count: a chunk of 44 bytes can hold at most 10
  // offsets.
  if (count > (chunk.size - 4) / 4) return Chunk_Damaged(chunk, "path count runs past the chunk");
  g_paths.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    chunk.U32(image, 4 + 4 * i, &at);
    // The slot stays empty, so later paths keep their indexes.
    if (at == 0) continue;
    if (at < chunk.offset || at >= chunk.End()) {
      Paths_Free();
      return Chunk_Damaged(chunk, "path record outside the chunk");
    }
    uint32_t nameRef = 0;
    const char* name = nullptr;
    CPath* p = new CPath();
    if (!image.U32(at, &nameRef) || !image.String(nameRef, &name) || !p->Load(image, at, chunk.End())) {
      // The path is not in the table yet, so Paths_Free would miss it.
      delete p;
      Paths_Free();
      return Chunk_Damaged(chunk, "path record cut short");
    }
    g_paths[i] = {p, name ? name : ""};
  }
  return true;
}

void Paths_RegisterChunkLoader() {
  ChunkLoader_Register(ChunkTag("PATH"), Path_LoadChunk);
  // A file without PATH must not keep the previous game's paths; the paths (those the
  // game added too) go when the file is freed.
  GameData_AddResetHook(Paths_Free);
  GameData_AddReleaseHook(Paths_Free);
}
