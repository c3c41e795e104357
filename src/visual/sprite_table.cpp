// The sprite table: slots of sprites and their names, the name map, the SPRT reader and
// the table operations behind the sprite resource builtins. Slots are never compacted:
// a deleted sprite leaves an empty slot, a new one appends.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/console.h"
#include "core/instance.h"
#include "core/instance_collision.h"
#include "core/sprite_lookup.h"
#include "data/ds.h"
#include "files/http.h"
#include "files/loadsave.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/game_data.h"
#include "gfx/image.h"
#include "gfx/tpage.h"
#include "visual/sprite.h"
#include "visual/skeleton_sprite.h"
#include "visual/visual_services.h"

namespace {

// Holds the game's sprites under integer indices and runs the operations that load, add, replace,
// copy and delete them. A slot is the same index in sprites and names, byName leads back from a
// name to its index, and a sprite's own name field borrows the text held in names, which is why
// index and name are set again when a slot is filled. Sprites arrive from the SPRT chunk, from
// local files at once, or from a URL later, when UrlLoadDone passes the bytes to
// Sprite_OnUrlLoaded. Collision code reaches the table through the hooks that
// Sprite_RegisterChunkLoader installs.
struct SpriteTable {
  std::vector<std::unique_ptr<CSprite>> sprites;
  // Each name is its own heap array, so growing the vector moves the pointers but not the text
  // that sprites point to.
  std::vector<std::unique_ptr<char[]>> names;
  std::unordered_map<std::string, int32_t> byName;
};
SpriteTable T;

char* CopyName(const char* text) {
  const size_t n = std::strlen(text);
  char* c = new char[n + 1];
  std::memcpy(c, text, n + 1);
  return c;
}

// Appends a slot "__newsprite<index>" holding a new empty sprite.
int32_t AppendSlot() {
  // The name is not entered in byName here, so a caller that enters it after loading can undo a
  // failure with DropLastSlot alone.
  const int32_t i = int32_t(T.sprites.size());
  char buf[32];
  std::snprintf(buf, sizeof buf, "__newsprite%d", i);
  T.sprites.push_back(std::make_unique<CSprite>());
  T.names.emplace_back(CopyName(buf));
  T.sprites.back()->index = i;
  T.sprites.back()->name = T.names.back().get();
  return i;
}

// Takes back the slot just appended (a failed add).
void DropLastSlot() {
  T.sprites.pop_back();
  T.names.pop_back();
}

// A slot that was emptied gets its "__newsprite" name back when a sprite fills it again.
void EnsureName(int32_t i) {
  if (T.names[size_t(i)]) return;
  char buf[32];
  std::snprintf(buf, sizeof buf, "__newsprite%d", i);
  T.names[size_t(i)].reset(CopyName(buf));
}

void EnterName(int32_t i) {
  // A name already in the map is redirected to i, so the latest slot to enter it wins;
  // Sprite_Delete allows for that.
  if (T.names[size_t(i)]) T.byName[T.names[size_t(i)].get()] = i;
}

void Stamp(int32_t i) {
  CSprite* s = T.sprites[size_t(i)].get();
  s->index = i;
  s->name = T.names[size_t(i)].get();
}

bool IsUrl(const char* name) {
  return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

bool EndsWithNoCase(const char* text, const char* suffix) {
  const size_t n = std::strlen(text), m = std::strlen(suffix);
  if (n < m) return false;
  // Just the text is lowered, so the suffix has to be given in lower case. The cast keeps bytes
  // above 127 from reaching tolower as negative values.
  for (size_t i = 0; i < m; ++i)
    if (std::tolower(static_cast<unsigned char>(text[n - m + i])) != suffix[i]) return false;
  return true;
}

bool LocalFileExists(const char* name) { return !LoadSave_GetReadPath(name).empty(); }

void RefreshInstances(int32_t i) { Visual_GetServices().refreshInstanceBoxes(i); }

// A URL load is a GET request; its completion (on the main thread, in the async stage)
// makes the resource from the bytes that arrived and posts the load's own event.
int32_t UrlLoadDone(HTTP_REQ_CONTEXT* r, void* user, int32_t* mapOut) {
  const SpriteUrlLoad* load = static_cast<const SpriteUrlLoad*>(user);
  // Missing bytes still go on as null and 0, so a failed load gets its map and event too.
  const bool got = r->bytesReceived > 0 && r->data;
  int32_t map = -1;
  const int subtype =
      Sprite_OnUrlLoaded(*load, r->httpStatus, got ? r->data : nullptr, got ? size_t(r->bytesReceived) : 0, &map);
  Visual_GetServices().postUrlLoad(subtype, map);
  *mapOut = -1;
  return 0;
}
void UrlLoadFree(HTTP_REQ_CONTEXT* r) {
  delete static_cast<SpriteUrlLoad*>(r->userData);
  r->userData = nullptr;
}

void StartUrlLoad(int32_t slot, const char* url, int frames, bool precise, bool transparent, bool smooth,
                  bool preload, int xo, int yo) {
  SpriteUrlLoad load;
  // The slot is kept as an index, not a pointer, because the sprite may be deleted before the
  // answer arrives.
  load.slot = slot;
  load.frames = frames;
  load.xOrigin = xo;
  load.yOrigin = yo;
  // Sprite_OnUrlLoaded reads these bits back: precise and smooth alone give 1 | 4 = 5.
  load.flags = (precise ? 1u : 0u) | (transparent ? 2u : 0u) | (smooth ? 4u : 0u) | (preload ? 8u : 0u);
  load.url = url;
  LoadSave_HttpGet(url, UrlLoadDone, UrlLoadFree, new SpriteUrlLoad(load));
}

int32_t FrameCountHook(int32_t sprite) {
  const CSprite* s = Sprite_Get(sprite);
  return s ? s->frameCount : -1;
}

// A skeleton sprite whose data did not load stays in the table; the block on the debug
// console names it, and the start-up report shows the last such line.
void ReportSkeletonError(const CSprite& s, const char* name) {
  const std::string bang(77, '!');
  for (int k = 0; k < 2; ++k) DebugConsole->Output("%s\n", bang.c_str());
  const std::string why = s.skeleton ? s.skeleton->lastError : std::string();
  char line[1024];
  std::snprintf(line, sizeof(line), "Spine Error Detected: %s - %s\n", name ? name : "", why.c_str());
  DebugConsole->Output("%s", line);
  for (int k = 0; k < 2; ++k) DebugConsole->Output("%s\n", bang.c_str());
  Skeleton_NoteError(line);
}

// The collision code's view of a sprite: its box, origin and frames.
bool CollisionSpriteHook(int32_t sprite, CollisionSprite* out) {
  const CSprite* s = Sprite_Get(sprite);
  if (!s) return false;
  out->frames = s->frameCount;
  out->left = s->bboxLeft;
  out->top = s->bboxTop;
  out->right = s->bboxRight;
  out->bottom = s->bboxBottom;
  out->xorigin = s->xOrigin;
  out->yorigin = s->yOrigin;
  // A skeleton's precise answer comes from its bounding polygons, whatever its entry says.
  out->preciseMask = s->precise || s->kind == SPRITE_SKELETON;
  out->rotatedBoxes = s->rotatedBox;
  return true;
}

bool PreciseShapeHook(const PrecisePlace& p, int32_t shape, const int32_t c[4]) {
  CSprite* s = Sprite_Get(p.sprite);
  if (!s) return false;
  // A point uses the first two coordinates. Rectangle and ellipse take left, top, right, bottom,
  // and a line takes its two ends, in either order.
  switch (shape) {
    case PRECISE_POINT: return s->PrecisePoint(p, c[0], c[1]);
    case PRECISE_RECTANGLE: return s->PreciseRectangle(p, c[0], c[1], c[2], c[3]);
    case PRECISE_ELLIPSE: return s->PreciseEllipse(p, c[0], c[1], c[2], c[3]);
    case PRECISE_LINE: return s->PreciseLine(p, c[0], c[1], c[2], c[3]);
    default: return false;
  }
}

}  // namespace

// ---- the SPRT chunk --------------------------------------------------------------------------------
bool Sprite_Load(const DataImage& image, const Chunk& chunk) {
  Sprite_FreeAll();
  uint32_t count = 0;
  if (!chunk.U32(image, 0, &count)) return Chunk_Damaged(chunk, "no sprite count");
  // The count is followed by one 4-byte entry offset per sprite, so a 44-byte chunk has room for
  // 10. Checking before the resize keeps a damaged count from asking for a huge table.
  if (count > (chunk.size - 4) / 4) return Chunk_Damaged(chunk, "sprite count past the end of the chunk");
  const bool v2 = GameData_Version2();
  T.sprites.resize(count);
  T.names.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t entry = 0;
    chunk.U32(image, 4 + 4 * i, &entry);
    // An entry of 0 leaves an empty slot, so the sprites after it keep the indices the file gave
    // them.
    if (entry == 0) continue;
    uint32_t nameRef = 0;
    const char* text = nullptr;
    if (!image.U32(entry, &nameRef) || !image.String(nameRef, &text)) {
      // One bad entry empties the whole table, so a failed load leaves no partial set behind.
      Sprite_FreeAll();
      return Chunk_Damaged(chunk, "sprite name outside the file");
    }
    auto s = std::make_unique<CSprite>();
    const char* why = nullptr;
    if (!s->LoadFromChunk(image, entry, v2, &why)) {
      Sprite_FreeAll();
      return Chunk_Damaged(chunk, why);
    }
    T.names[i].reset(CopyName(text ? text : ""));
    if (s->kind == SPRITE_SKELETON && !(s->skeleton && s->skeleton->IsValid())) ReportSkeletonError(*s, text);
    // Set by hand because Stamp looks the sprite up in the table, where it is not yet placed.
    s->index = int32_t(i);
    s->name = T.names[i].get();
    T.sprites[i] = std::move(s);
    EnterName(int32_t(i));
  }
  return true;
}

void Sprite_RegisterChunkLoader() {
  ChunkLoader_Register(ChunkTag("SPRT"), Sprite_Load);
  // A game without sprites must not keep the last game's (their masks point into its file).
  GameData_AddResetHook(Sprite_FreeAll);
  // Starts from the current lookup, so fields other than these four keep their values.
  SpriteLookup s = g_SpriteLookup;
  s.frameCount = FrameCountHook;
  s.collisionSprite = CollisionSpriteHook;
  s.preciseInstance = PreciseCollision;
  s.preciseShape = PreciseShapeHook;
  SpriteLookup_Set(s);
  Skeleton_InstallRows();
}

// Version-2 sprites carry their own animation speed.
bool Sprite_AnimationSpeed(int32_t sprite, float* speed, int32_t* speedType) {
  const CSprite* s = Sprite_Get(sprite);
  if (!s) return false;
  *speed = s->playbackSpeed;
  *speedType = s->playbackSpeedType;
  return true;
}

void Sprite_FreeAll() {
  T.sprites.clear();
  T.names.clear();
  T.byName.clear();
}

void Sprite_InitTextures() {
  for (auto& s : T.sprites) {
    if (!s) continue;
    s->ResolveFilePageEntries();
    s->InitTextures();
    s->MakeOwnPageEntries();
  }
}

void Sprite_Shutdown() {
  // Textures are released while the sprites still exist; Sprite_FreeAll makes no such call itself.
  for (auto& s : T.sprites)
    if (s) s->FreeTextures();
  Sprite_FreeAll();
}

// The ordered shutdown's name for it.
void Sprites_Free() { Sprite_Shutdown(); }

CSprite* Sprite_Get(int32_t i) {
  // Null covers both an index out of range and an emptied slot, so callers need one test. The
  // pointer survives appends, since growth moves the owners and not the sprites.
  if (i < 0 || size_t(i) >= T.sprites.size()) return nullptr;
  return T.sprites[size_t(i)].get();
}

bool Sprite_Exists(int32_t i) { return Sprite_Get(i) != nullptr; }

int32_t Sprite_Find(const char* name) {
  if (!name) return -1;
  auto it = T.byName.find(name);
  return it == T.byName.end() ? -1 : it->second;
}

const char* Sprite_Name(int32_t i) {
  if (!Sprite_Exists(i) || !T.names[size_t(i)]) return "<undefined>";
  return T.names[size_t(i)].get();
}

// Counts empty slots too: after three adds and the deletion of the second, this gives 3 and
// Sprite_CountUsed gives 2.
int32_t Sprite_Count() { return int32_t(T.sprites.size()); }

int32_t Sprite_CountUsed() {
  int32_t n = 0;
  for (auto& s : T.sprites) n += s ? 1 : 0;
  return n;
}

int32_t Sprite_AddEmpty() {
  const int32_t i = AppendSlot();
  EnterName(i);
  return i;
}

int32_t Sprite_Add(const char* nameOrUrl, int frames, bool precise, bool transparent, bool smooth, bool preload,
                   int xo, int yo) {
  if (!nameOrUrl) return -1;
  const int32_t i = AppendSlot();
  if (IsUrl(nameOrUrl)) {
    // The index is handed out while the sprite is still empty; the pixels arrive in
    // Sprite_OnUrlLoaded.
    EnterName(i);
    StartUrlLoad(i, nameOrUrl, frames, precise, transparent, smooth, preload, xo, yo);
    return i;
  }
  if (!LocalFileExists(nameOrUrl)) {
    DropLastSlot();
    return -1;
  }
  CSprite* s = T.sprites[size_t(i)].get();
  bool ok;
  if (EndsWithNoCase(nameOrUrl, ".vxs")) {
    ok = s->LoadVectorFile(nameOrUrl, xo, yo);
  } else {
    ok = s->LoadFromFile(nameOrUrl, frames, precise, transparent, smooth, preload, xo, yo, !transparent);
  }
  if (!ok) {
    DropLastSlot();
    return -1;
  }
  Stamp(i);
  // Entered after the load succeeded, under the generated name and not the file's, so the failure
  // paths above have no map entry to remove.
  EnterName(i);
  return i;
}

int32_t Sprite_AddAlpha(const char* name, int frames, bool precise, bool preload, int xo, int yo) {
  if (!name || !LocalFileExists(name)) return -1;
  const int32_t i = AppendSlot();
  EnterName(i);
  if (!T.sprites[size_t(i)]->LoadFromFile(name, frames, precise, true, false, preload, xo, yo, true)) {
    // Here the name was entered before the load, so the map entry has to go first, while the slot
    // still holds the text used as its key.
    T.byName.erase(T.names[size_t(i)].get());
    DropLastSlot();
    return -1;
  }
  Stamp(i);
  return i;
}

bool Sprite_Replace(int32_t i, const char* nameOrUrl, int frames, bool precise, bool transparent, bool smooth,
                    bool preload, int xo, int yo) {
  if (i < 0 || size_t(i) >= T.sprites.size() || !nameOrUrl) return false;
  if (IsUrl(nameOrUrl)) {
    if (!T.sprites[size_t(i)]) T.sprites[size_t(i)] = std::make_unique<CSprite>();
    EnsureName(i);
    EnterName(i);
    Stamp(i);
    StartUrlLoad(i, nameOrUrl, frames, precise, transparent, smooth, preload, xo, yo);
    // False here does not mean failure: the request is under way and its outcome comes with the
    // load's event.
    return false;
  }
  if (!LocalFileExists(nameOrUrl)) return false;
  if (!T.sprites[size_t(i)]) T.sprites[size_t(i)] = std::make_unique<CSprite>();
  const bool ok =
      T.sprites[size_t(i)]->LoadFromFile(nameOrUrl, frames, precise, transparent, smooth, preload, xo, yo, !transparent);
  // Done even when the load failed, because an emptied slot was given a sprite above and that
  // needs its name and map entry.
  EnsureName(i);
  Stamp(i);
  EnterName(i);
  RefreshInstances(i);
  return ok;
}

bool Sprite_ReplaceAlpha(int32_t i, const char* name, int frames, bool precise, bool preload, int xo, int yo) {
  if (i < 0 || size_t(i) >= T.sprites.size() || !name || !LocalFileExists(name)) return false;
  if (!T.sprites[size_t(i)]) T.sprites[size_t(i)] = std::make_unique<CSprite>();
  const bool ok = T.sprites[size_t(i)]->LoadFromFile(name, frames, precise, true, false, preload, xo, yo, true);
  EnsureName(i);
  Stamp(i);
  EnterName(i);
  RefreshInstances(i);
  return ok;
}

bool Sprite_Assign(int32_t dst, int32_t src) {
  if (dst < 0 || size_t(dst) >= T.sprites.size() || !Sprite_Exists(src)) return false;
  if (dst == src) return true;
  if (!T.sprites[size_t(dst)]) {
    T.sprites[size_t(dst)] = std::make_unique<CSprite>();
    EnsureName(dst);
    EnterName(dst);
  }
  T.sprites[size_t(dst)]->CopyFrom(*T.sprites[size_t(src)]);
  // Gives dst its own index and name, whatever CopyFrom did with those fields.
  Stamp(dst);
  return true;
}

bool Sprite_Delete(int32_t i) {
  if (!Sprite_Exists(i)) return false;
  T.sprites[size_t(i)].reset();
  if (T.names[size_t(i)]) {
    auto it = T.byName.find(T.names[size_t(i)].get());
    // Another slot may have taken over the same name since, and its entry has to stay. The lookup
    // comes before the name is reset, as the key is read from there.
    if (it != T.byName.end() && it->second == i) T.byName.erase(it);
    T.names[size_t(i)].reset();
  }
  return true;
}

int32_t Sprite_Duplicate(int32_t src) {
  if (!Sprite_Exists(src)) return -1;
  const int32_t i = AppendSlot();
  EnterName(i);
  CSprite* copy = T.sprites[size_t(i)].get();
  const CSprite* source = T.sprites[size_t(src)].get();
  copy->CopyFrom(*source);
  // Applies to a copy without bitmaps whose pixels could be read back from the texture pages;
  // otherwise CopyFrom's result stands.
  if (copy->bitmaps.empty() && copy->ReadBackFromPages()) {
    // The copy gets frames of its own, drawn from whole bitmaps; a page made at a reduced
    // texture scale keeps its frames' full size.
    std::vector<TexturePageEntry> saved;
    // Saved by value, since the entries behind these pointers are replaced below; a null becomes a
    // default entry to keep the positions in step.
    for (TexturePageEntry* e : copy->pageEntries) saved.push_back(e ? *e : TexturePageEntry{});
    if (!copy->ownsPageEntries) {
      copy->pageEntries.clear();
      copy->pageEntryOffsets.clear();
    }
    copy->InitTextures();
    copy->MakeOwnPageEntries();
    for (size_t f = 0; f < copy->pageEntries.size() && f < saved.size(); ++f) {
      TexturePageEntry* e = copy->pageEntries[f];
      const TexturePageEntry& old = saved[f];
      // A width of 64 on the page for a crop width of 128 gives 2, so a new crop width of 64
      // becomes 128. A zero width falls back to 1, which also avoids the division.
      const int scale = old.w > 0 ? old.cropWidth / old.w : 1;
      e->cropWidth = e->frameWidth = int16_t(e->cropWidth * scale);
      e->cropHeight = e->frameHeight = int16_t(e->cropHeight * scale);
    }
  }
  Stamp(i);
  return i;
}

// ---- URL loads -----------------------------------------------------------------------------------------
int Sprite_OnUrlLoaded(const SpriteUrlLoad& load, int httpStatus, const uint8_t* data, size_t size, int32_t* mapOut) {
  // Built before the checks, so failures are reported as well. Status follows data alone: 0 when
  // bytes arrived, -1 when none did, with the HTTP code in its own entry.
  const int32_t map = DsMap_CreateWithEntries(4, "filename", 0.0, load.url.c_str(), "id", double(load.slot),
                                              static_cast<const char*>(nullptr), "http_status", double(httpStatus),
                                              static_cast<const char*>(nullptr), "status", data ? 0.0 : -1.0,
                                              static_cast<const char*>(nullptr));
  if (mapOut) *mapOut = map;
  // Null when the slot was deleted while the request ran; the bytes are then ignored but the map
  // still goes back.
  CSprite* s = Sprite_Get(load.slot);
  if (httpStatus == 200 && data && size > 0 && s) {
    const bool transparent = (load.flags & 2) != 0;
    bool decoded = false;
    // The URL path insists on a known signature for every format.
    const bool jpeg = size >= 3 && std::memcmp(data, "\xFF\xD8\xFF", 3) == 0;
    const bool gif = size >= 4 && std::memcmp(data, "GIF8", 4) == 0;
    const bool png = size >= 4 && std::memcmp(data, "\x89PNG", 4) == 0;
    if (jpeg || gif || png) {
      int w = 0, h = 0;
      uint8_t* px = Image_Decode(data, size, &w, &h);
      if (px) {
        s->LoadFromPixels(px, w, h, load.frames, load.flags & 1, transparent, load.flags & 4, load.flags & 8,
                          load.xOrigin, load.yOrigin, !transparent);
        Image_Free(px);
        decoded = true;
      }
    }
    if (!decoded) WarningConsole->Output("Failed to decode data in Sprite_Add %s\n", load.url.c_str());
    Stamp(load.slot);
    RefreshInstances(load.slot);
  }
  // The event subtype that UrlLoadDone posts, the same for success and failure.
  return 60;
}
