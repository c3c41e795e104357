// The background table, the BGND reader and the CBackground record: how a background gets
// its pixels (file entry, image file, URL, colour, gradient, bitmap, read-back) and its
// texture.
#include "visual/background.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/console.h"
#include "data/ds.h"
#include "files/http.h"
#include "files/loadsave.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/game_data.h"
#include "gfx/bitmap.h"
#include "gfx/bitmap32.h"
#include "gfx/gr_frame.h"
#include "gfx/gr_targets.h"
#include "gfx/image.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "visual/visual_services.h"

namespace {

// Keeps the backgrounds in slots addressed by number, with their names in a parallel vector, and
// gives each one pixels and a texture. Decoded images flow from LoadFromData through
// CreateFromBitmap into a bitmap, then InitTexture uploads it and MakeOwnPageEntry describes it;
// that order matters because the page entry stores the texture number. Backgrounds from the game
// file borrow a shared page entry instead, resolved by Background_InitTextures after the chunk is
// read. URL loads finish later and find their background again by slot number.
struct Table {
  std::vector<std::unique_ptr<CBackground>> backgrounds;
  std::vector<std::unique_ptr<char[]>> names;
};

Table& T() {
  // Allocated once and not destroyed at program exit, so no CBackground destructor calls into the
  // graphics layer during static destruction. Background_Shutdown empties it while that layer can
  // still be used.
  static auto* t = new Table();
  return *t;
}

std::unique_ptr<char[]> CopyName(const char* text) {
  const size_t n = std::strlen(text);
  auto out = std::make_unique<char[]>(n + 1);
  std::memcpy(out.get(), text, n + 1);
  return out;
}

// The colour and gradient makers write 0xAARRGGBB words; a background's image keeps the
// byte order of decoded images (red, green, blue, alpha), which its texture and its PNG
// take as they are.
void ToTextureByteOrder(CBitmap32* b) {
  for (int y = 0; y < b->GetHeight(); ++y)
    for (int x = 0; x < b->GetWidth(); ++x) {
      // Swaps red and blue and leaves alpha and green in place: 0xFF112233 becomes 0xFF332211,
      // which a little-endian machine stores as the bytes 11 22 33 FF.
      const uint32_t p = b->GetPixel(x, y);
      b->SetPixel(x, y, (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16);
    }
}

bool IsUrl(const char* name) {
  return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

// The save area first, then the game's folder; false when the file is in neither.
bool ResolveLocal(const char* name, std::string* path) {
  if (!LoadSave_GetReadPath(name).empty()) {
    *path = name;  // the file layer's readers resolve the name in the same order
    return true;
  }
  return false;
}

// A URL load is a GET request; its completion (on the main thread, in the async stage)
// makes the resource from the bytes that arrived and posts the load's own event.
int32_t UrlLoadDone(HTTP_REQ_CONTEXT* r, void* user, int32_t* mapOut) {
  const BackgroundUrlLoad* load = static_cast<const BackgroundUrlLoad*>(user);
  // A failed or empty reply is passed on as null and size 0, so the script still gets its event.
  const bool got = r->bytesReceived > 0 && r->data;
  int32_t map = -1;
  const int subtype =
      Background_OnUrlLoaded(*load, r->httpStatus, got ? r->data : nullptr, got ? size_t(r->bytesReceived) : 0, &map);
  // The map leaves through this service; the HTTP layer is handed -1 in its place.
  Visual_GetServices().postUrlLoad(subtype, map);
  *mapOut = -1;
  return 0;
}
void UrlLoadFree(HTTP_REQ_CONTEXT* r) {
  // Ends the life of the copy that StartUrlLoad allocated; the pointer is nulled so that the
  // request keeps no dangling reference.
  delete static_cast<BackgroundUrlLoad*>(r->userData);
  r->userData = nullptr;
}

void StartUrlLoad(int32_t slot, const char* url, bool removeBackground, bool smooth, bool preload) {
  BackgroundUrlLoad load;
  load.slot = slot;
  // Background_OnUrlLoaded unpacks the same bits: 1 remove background, 2 smooth, 4 preload.
  // Removing with preload, for example, gives 5.
  load.flags = (removeBackground ? 1u : 0u) | (smooth ? 2u : 0u) | (preload ? 4u : 0u);
  load.url = url;
  // The request outlives this call, so it gets a heap copy of the load. It carries a slot number
  // rather than a pointer, because the background may be deleted before the reply comes.
  LoadSave_HttpGet(url, UrlLoadDone, UrlLoadFree, new BackgroundUrlLoad(load));
}

int32_t AppendSlot(std::unique_ptr<CBackground> b, const char* name) {
  Table& t = T();
  // The index is the size before the push. Both vectors must grow together, since a slot's name is
  // found under the same index; an unnamed slot 7 becomes "__newbackground7".
  const int32_t index = static_cast<int32_t>(t.backgrounds.size());
  t.backgrounds.push_back(std::move(b));
  if (name) {
    t.names.push_back(CopyName(name));
  } else {
    char generated[48];
    std::snprintf(generated, sizeof generated, "__newbackground%d", index);
    t.names.push_back(CopyName(generated));
  }
  return index;
}

bool ReadFile(const char* path, std::vector<uint8_t>& data) {
  // The same order as ResolveLocal: a file in the save area hides one of the same name in the
  // bundle.
  return LoadSave_ReadSaveFile(path, data) || LoadSave_ReadBundleFile(path, data);
}

}  // namespace

// ---- CBackground ---------------------------------------------------------------------------------------
CBackground::CBackground() { Clear(); }

CBackground::~CBackground() { Clear(); }

// Returns the record to empty and may be called repeatedly. The constructor calls it too, so the
// pointers, ownsPageEntry and texture need valid initial values from their declarations.
void CBackground::Clear() {
  delete bitmap;
  bitmap = nullptr;
  width = height = 0;
  transparent = smooth = preload = false;
  // Only an entry made by MakeOwnPageEntry is released here, unregistered before it is deleted. A
  // borrowed one is shared with other users of the game file and is merely forgotten.
  if (ownsPageEntry) {
    TPE_Unregister(pageEntry);
    delete pageEntry;
  }
  pageEntry = nullptr;
  pageEntryOffset = 0;
  ownsPageEntry = false;
  FreeTexture();
  tileWidth = tileHeight = borderX = borderY = columns = framesPerTile = tileCount = 0;
  frameLength = 0;
  frameIds = nullptr;
}

void CBackground::FreeTexture() {
  if (texture >= 0) GR_Texture_Free(texture);
  // -1 marks "no texture", so a second call frees nothing.
  texture = -1;
}

bool CBackground::LoadFromChunk(const DataImage& image, uint32_t entry, bool version2) {
  // Fields are filled as they are read, so a false return can leave the record half set;
  // Background_Load then throws it away. The word at entry + 0 is the name, which the caller
  // reads.
  Clear();
  uint32_t t = 0, s = 0, p = 0, page = 0;
  if (!image.U32(entry + 4, &t) || !image.U32(entry + 8, &s) || !image.U32(entry + 12, &p) ||
      !image.U32(entry + 16, &page))
    return false;
  transparent = t != 0;
  smooth = s != 0;
  preload = p != 0;
  pageEntryOffset = page;
  if (page) {
    uint16_t w = 0, h = 0;
    // The size is taken from the page entry in the file, so width and height are known before any
    // texture or page entry is resolved.
    if (!image.U16(page + 16, &w) || !image.U16(page + 18, &h)) return false;
    width = static_cast<int16_t>(w);
    height = static_cast<int16_t>(h);
  }
  if (!version2) return true;
  uint32_t format = 0;
  if (!image.U32(entry + 20, &format)) return false;
  // Formats below 2 end here, and the tile fields keep the zeros from Clear.
  if (format < 2) return true;
  uint32_t f[7];
  for (int k = 0; k < 7; ++k)
    if (!image.U32(entry + 24 + 4 * k, &f[k])) return false;
  uint32_t lo = 0, hi = 0;
  if (!image.U32(entry + 56, &lo) || !image.U32(entry + 60, &hi)) return false;
  const uint64_t ids = uint64_t(f[6]) * f[5];
  if (ids * 4 > image.size || !image.Has(entry + 64, static_cast<uint32_t>(ids * 4))) return false;
  // Sides and borders are clamped (kTileSideLimit); a real tileset never reaches it.
  tileWidth = std::min(f[0], kTileSideLimit);
  tileHeight = std::min(f[1], kTileSideLimit);
  borderX = std::min(f[2], kTileSideLimit);
  borderY = std::min(f[3], kTileSideLimit);
  columns = f[4];
  framesPerTile = f[5];
  tileCount = f[6];
  // The length is stored low word first: lo 0 and hi 1 make 4294967296.
  frameLength = static_cast<int64_t>(uint64_t(hi) << 32 | lo);
  // Points straight into the loaded file without copying, so the image must stay in memory as long
  // as this record uses the ids. Clear nulls it and does not free it.
  frameIds = ids ? reinterpret_cast<const uint32_t*>(image.data + entry + 64) : nullptr;
  return true;
}

void CBackground::ResolveFilePageEntry() {
  // Acts once, and only for a record read from the file: an owned entry, a zero offset or an entry
  // already resolved leaves it alone.
  if (!ownsPageEntry && pageEntryOffset && !pageEntry) pageEntry = TPE_FromFileOffset(pageEntryOffset);
}

void CBackground::InitTexture() {
  // The old texture goes first, so this can be called again whenever the bitmap changes. Without a
  // bitmap the result is -1, as for backgrounds that live on a shared page.
  FreeTexture();
  texture = bitmap ? GR_Texture_CreateFromBitmap(bitmap) : -1;
  if (texture >= 0 && preload) GR_Texture_Preload(texture);
}

void CBackground::MakeOwnPageEntry() {
  // A borrowed entry already says where the pixels are and is kept. An owned one is rebuilt,
  // because the bitmap size or texture number may have changed since.
  if (pageEntry && !ownsPageEntry) return;
  if (ownsPageEntry) {
    TPE_Unregister(pageEntry);
    delete pageEntry;
  }
  auto* e = new TexturePageEntry{};
  const int w = bitmap ? bitmap->GetWidth() : 0, h = bitmap ? bitmap->GetHeight() : 0;
  // The whole bitmap is the frame: a 64 by 32 bitmap gets 64 for each width and 32 for each
  // height, with the offsets left at zero.
  e->w = e->cropWidth = e->frameWidth = static_cast<int16_t>(w);
  e->h = e->cropHeight = e->frameHeight = static_cast<int16_t>(h);
  // The page field is unsigned 16-bit, so "no texture" (-1) is stored as 0xFFFF.
  e->page = static_cast<uint16_t>(texture < 0 ? 0xFFFF : texture);
  pageEntry = e;
  ownsPageEntry = true;
  TPE_Register(e);
}

intptr_t CBackground::GetTexture() const {
  // The page entry has priority; the record's own texture number serves when there is no entry or
  // its handle is -1.
  if (pageEntry) {
    const intptr_t handle = TPE_Handle(pageEntry);
    if (handle != -1) return handle;
  }
  return texture;
}

void CBackground::CopyFrom(const CBackground& s) {
  // Clearing comes first, so the source must be a different record; copying onto itself would
  // destroy the pixels. Background_Assign returns early for that case.
  Clear();
  width = s.width;
  height = s.height;
  transparent = s.transparent;
  smooth = s.smooth;
  preload = s.preload;
  // A borrowed entry can be shared by pointer because neither record deletes it. An owned entry
  // must not be, or both would free it; the copy builds its own at the end.
  if (s.pageEntry && !s.ownsPageEntry) {
    pageEntry = s.pageEntry;
    pageEntryOffset = s.pageEntryOffset;
  }
  if (s.bitmap) bitmap = new CBitmap32(*s.bitmap);
  InitTexture();
  if (!(s.pageEntry && !s.ownsPageEntry)) MakeOwnPageEntry();
}

void CBackground::CreateColour(int w, int h, uint32_t colour, bool preload_) {
  Clear();
  preload = preload_;
  bitmap = new CBitmap32(CBitmap32::CBitmap32_Colour(w, h, colour));
  // Must run before InitTexture, which uploads the words as they stand.
  ToTextureByteOrder(bitmap);
  width = bitmap->GetWidth();
  height = bitmap->GetHeight();
  InitTexture();
  MakeOwnPageEntry();
}

void CBackground::CreateGradient(int w, int h, uint32_t c1, uint32_t c2, int kind, bool preload_) {
  Clear();
  preload = preload_;
  bitmap = new CBitmap32(CBitmap32::CBitmap32_Gradient(w, h, c1, c2, kind));
  ToTextureByteOrder(bitmap);
  width = bitmap->GetWidth();
  height = bitmap->GetHeight();
  InitTexture();
  MakeOwnPageEntry();
}

void CBackground::CreateFromBitmap(const TBitmap* image, bool transparent_, bool smooth_, bool preload_,
                                   bool keepAlpha) {
  Clear();
  transparent = transparent_;
  smooth = smooth_;
  preload = preload_;
  // Without an image the record stays empty but keeps the three flags just set.
  if (!image) return;
  width = image->GetWidth();
  height = image->GetHeight();
  const int maxSize = GR_D3D_GetMaxTextureSize();
  // Owns the substitute image until the end of the method, so `image` stays valid while the bitmap
  // is built from it.
  std::unique_ptr<TBitmap> replacement;
  if (maxSize > 0 && (width > maxSize || height > maxSize)) {
    WarningConsole->Output("Error creating background: image width or height exceeds maximum texture size of %d\n",
                         maxSize);
    // An oversized picture is not scaled; a plain fill takes its place. With a limit of 4096, a
    // 5000 by 300 image becomes a single-colour 4096 by 300 one.
    if (width > maxSize) width = maxSize;
    if (height > maxSize) height = maxSize;
    const CBitmap32 fill = CBitmap32::CBitmap32_Colour(width, height, 0xFF0000FFu);
    replacement.reset(fill.CreateTBitmap());
    image = replacement.get();
  }
  bitmap = new CBitmap32(keepAlpha ? CBitmap32::CBitmap32_Alpha(image, transparent, smooth)
                                   : CBitmap32::CBitmap32_Opaque(image, transparent, smooth));
  InitTexture();
  MakeOwnPageEntry();
}

bool CBackground::LoadFromFile(const char* path, bool transparent_, bool smooth_, bool preload_, bool keepAlpha) {
  std::vector<uint8_t> data;
  const bool read = ReadFile(path, data);
  // A file that is there but is no image adds or replaces nothing: the caller is told, and
  // the background keeps its image and texture (a decoded one replaces both at once).
  return read && LoadFromData(path, data.data(), data.size(), transparent_, smooth_, preload_, keepAlpha);
}

bool CBackground::LoadFromData(const char* name, const uint8_t* block, size_t size, bool transparent_, bool smooth_,
                               bool preload_, bool keepAlpha) {
  // The format is chosen by the leading bytes of the data, whatever the file extension says.
  struct Decoder {
    const char* signature;
    size_t length;
    uint8_t* (*decode)(const void*, size_t, int*, int*);
  };
  static const Decoder kDecoders[] = {
      {"\xFF\xD8\xFF", 3, JPEG_Decode},
      {"GIF8", 4, GIF_Decode},
      {"\x89PNG", 4, PNG_DecodeOwned},
  };
  for (const Decoder& d : kDecoders) {
    // The length test must come first, or comparing the signature would read past the end of a
    // very short block.
    if (size < d.length || std::memcmp(block, d.signature, d.length) != 0) continue;
    int w = 0, h = 0;
    uint8_t* px = d.decode(block, size, &w, &h);
    if (!px) continue;
    std::unique_ptr<BitmapLoader> loader(BitmapLoader::Create(px, w, h));
    // Freed on every path, also when no loader was made. This relies on the loader not needing px
    // after Create.
    Image_Free(px);
    std::unique_ptr<TBitmap> image(loader ? loader->CreateBitmap(0) : nullptr);
    if (!image) continue;
    // The first point where the record changes: CreateFromBitmap clears it. Any earlier failure
    // ends in the warning and leaves the old image in place.
    CreateFromBitmap(image.get(), transparent_, smooth_, preload_, keepAlpha);
    return true;
  }
  WarningConsole->Output("Failed to decode background data in %s\n", name ? name : "");
  return false;
}

// Turns a background that lives on a shared texture page into one with its own bitmap, texture and
// entry. It returns false and changes nothing when a bitmap already exists, when there is no page
// entry, or when the page cannot be read.
bool CBackground::ReadBackFromPage() {
  if (bitmap || !pageEntry) return false;
  TexturePageEntry* e = pageEntry;
  D3DTexture* page = GR_Texture_GetD3D(e->page);
  uint8_t* block = page ? GR_D3D_ReadTexturePixels(page, e->x, e->y, e->w, e->h) : nullptr;
  if (!block) return false;
  // A page may hold the picture reduced. The factor is the cropped width over the stored width,
  // truncated and at least 1: 200 over 100 gives 2.
  int s = e->w > 0 ? static_cast<int>(static_cast<float>(e->cropWidth) / static_cast<float>(e->w)) : 1;
  if (s < 1) s = 1;
  const int bw = e->frameWidth / s, bh = e->frameHeight / s;
  // The bitmap covers the whole frame at the stored scale, so a frame 256 wide with s = 2 gives
  // 128 pixels. Whatever the crop left out stays zero, fully transparent.
  std::vector<uint32_t> pixels(size_t(bw > 0 ? bw : 0) * size_t(bh > 0 ? bh : 0), 0);
  const int ox = e->xOffset / s, oy = e->yOffset / s;
  for (int y = 0; y < e->h; ++y) {
    // Rows, and below columns, that the offset pushes outside the frame are skipped, which keeps
    // the copy inside the vector.
    if (oy + y < 0 || oy + y >= bh) continue;
    for (int x = 0; x < e->w; ++x) {
      if (ox + x < 0 || ox + x >= bw) continue;
      std::memcpy(&pixels[size_t(oy + y) * bw + size_t(ox + x)], block + (size_t(y) * e->w + x) * 4, 4);
    }
  }
  delete[] block;
  const bool hadEntry = pageEntry != nullptr;
  bitmap = new CBitmap32(CBitmap32::CBitmap32_Pixels(pixels.data(), bw, bh));
  // It has to be null here, since MakeOwnPageEntry returns early while a borrowed entry is set.
  pageEntry = nullptr;  // the shared entry is dropped
  pageEntryOffset = 0;
  InitTexture();
  MakeOwnPageEntry();
  if (hadEntry && pageEntry) {
    // The new entry took its sizes from the reduced bitmap, so the crop and frame are scaled back
    // up: 128 pixels with s = 2 count as 256 again. The stored w and h keep the bitmap's real
    // size.
    pageEntry->cropWidth = static_cast<int16_t>(pageEntry->cropWidth * s);
    pageEntry->cropHeight = static_cast<int16_t>(pageEntry->cropHeight * s);
    pageEntry->frameWidth = pageEntry->cropWidth;
    pageEntry->frameHeight = pageEntry->cropHeight;
  }
  return true;
}

void CBackground::SetAlphaFrom(const CBackground& other) {
  // Works on bitmaps only. A background on a shared page has none until Background_Duplicate reads
  // its pixels back, hence the message.
  if (!bitmap || !other.bitmap) {
    DebugConsole->Output("Both bitmaps need to be duplicated first\n");
    return;
  }
  bitmap->SetAlphaFrom(*other.bitmap);
  // The altered pixels need a new upload, and the page entry must then pick up the new texture
  // number.
  InitTexture();
  MakeOwnPageEntry();
}

// ---- the table --------------------------------------------------------------------------------------------
bool Background_Load(const DataImage& image, const Chunk& chunk) {
  Background_FreeAll();
  uint32_t count = 0;
  if (!chunk.U32(image, 0, &count)) return Chunk_Damaged(chunk, "no background count");
  // The successful read above proves that the chunk has at least 4 bytes, so the subtraction
  // cannot wrap. A 12-byte chunk has room for 2 offsets after the count.
  if (count > (chunk.size - 4) / 4) return Chunk_Damaged(chunk, "background count past the end of the chunk");
  const bool v2 = GameData_Loaded() ? GameData_Version2() : true;
  Table& t = T();
  t.backgrounds.resize(count);
  t.names.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t entry = 0;
    // The result needs no test: the count check has shown that each offset lies inside the chunk.
    chunk.U32(image, 4 + 4 * i, &entry);
    // A zero offset is an empty slot. It keeps its place so that later backgrounds keep their
    // numbers, and Background_Get returns null for it.
    if (!entry) continue;
    uint32_t nameRef = 0;
    const char* text = nullptr;
    auto b = std::make_unique<CBackground>();
    if (!image.U32(entry, &nameRef) || !image.String(nameRef, &text) || !b->LoadFromChunk(image, entry, v2)) {
      // One bad entry empties the whole table, so no partly loaded set remains.
      Background_FreeAll();
      return Chunk_Damaged(chunk, "background entry outside the file");
    }
    t.backgrounds[i] = std::move(b);
    t.names[i] = CopyName(text ? text : "");
  }
  return true;
}

CBackground* Background_Get(int32_t index) {
  Table& t = T();
  if (index < 0 || static_cast<size_t>(index) >= t.backgrounds.size()) return nullptr;
  // Null also for an empty slot. Records are allocated singly, so the pointer survives growth of
  // the table but not deletion of the background.
  return t.backgrounds[size_t(index)].get();
}

bool Background_Exists(int32_t index) { return Background_Get(index) != nullptr; }

int32_t Background_Find(const char* name) {
  if (!name) return -1;
  Table& t = T();
  // Linear search that skips empty slots; with duplicate names the lowest index wins.
  for (size_t i = 0; i < t.backgrounds.size(); ++i)
    if (t.backgrounds[i] && t.names[i] && std::strcmp(t.names[i].get(), name) == 0) return static_cast<int32_t>(i);
  return -1;
}

const char* Background_Name(int32_t index) {
  if (!Background_Get(index)) return "<undefined>";
  const char* n = T().names[size_t(index)].get();
  return n ? n : "<undefined>";
}

// Counts empty slots too: it is the bound for indexes, not the number of existing backgrounds.
int32_t Background_Count() { return static_cast<int32_t>(T().backgrounds.size()); }

int32_t Background_AddEmpty() { return AppendSlot(std::make_unique<CBackground>(), nullptr); }

int32_t Background_Add(const char* name, bool removeBackground, bool smooth, bool preload) {
  if (!name) return -1;
  if (IsUrl(name)) {
    // For a URL the caller gets the slot number at once with an empty background in it; the pixels
    // follow when the request completes.
    const int32_t index = Background_AddEmpty();
    StartUrlLoad(index, name, removeBackground, smooth, preload);
    return index;
  }
  std::string path;
  if (!ResolveLocal(name, &path)) return -1;
  const int32_t index = Background_AddEmpty();
  if (!Background_Get(index)->LoadFromFile(path.c_str(), removeBackground, smooth, preload, !removeBackground)) {
    // A file that does not decode adds nothing: its slot goes again.
    T().backgrounds.pop_back();
    T().names.pop_back();
    return -1;
  }
  return index;
}

int32_t Background_AddAlpha(const char* name, bool preload) {
  std::string path;
  if (!name || !ResolveLocal(name, &path)) return -1;
  const int32_t index = Background_AddEmpty();
  // Both transparent and keepAlpha are true here, whereas Background_Add always passes them as
  // opposites.
  Background_Get(index)->LoadFromFile(path.c_str(), true, false, preload, true);
  return index;
}

bool Background_Replace(int32_t index, const char* name, bool removeBackground, bool smooth, bool preload) {
  if (index < 0 || index >= Background_Count() || !name) return false;
  auto& slot = T().backgrounds[size_t(index)];
  if (IsUrl(name)) {
    // The slot needs a record now, because Background_OnUrlLoaded ignores a reply whose slot is
    // empty.
    if (!slot) slot = std::make_unique<CBackground>();
    StartUrlLoad(index, name, removeBackground, smooth, preload);
    // False because nothing has been replaced yet; the outcome arrives with the URL event.
    return false;
  }
  std::string path;
  if (!ResolveLocal(name, &path)) return false;
  if (!slot) slot = std::make_unique<CBackground>();
  return slot->LoadFromFile(path.c_str(), removeBackground, smooth, preload, !removeBackground);
}

bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload) {
  if (index < 0 || index >= Background_Count() || !name) return false;
  std::string path;
  if (!ResolveLocal(name, &path)) return false;
  auto& slot = T().backgrounds[size_t(index)];
  if (!slot) slot = std::make_unique<CBackground>();
  return slot->LoadFromFile(path.c_str(), true, false, preload, true);
}

bool Background_Assign(int32_t destination, int32_t source) {
  const int32_t n = Background_Count();
  // The destination may be an empty slot within the table, but the source must exist.
  if (destination < 0 || destination >= n || !Background_Get(source)) return false;
  if (destination == source) return true;
  auto& slot = T().backgrounds[size_t(destination)];
  if (!slot) slot = std::make_unique<CBackground>();
  slot->CopyFrom(*Background_Get(source));
  return true;
}

int32_t Background_Duplicate(int32_t index) {
  CBackground* source = Background_Get(index);
  if (!source) return -1;
  const int32_t copy = Background_AddEmpty();
  CBackground* b = Background_Get(copy);
  b->CopyFrom(*Background_Get(index));
  // If the copy borrowed a shared page, this gives it pixels of its own that can be edited. If the
  // source had a bitmap, CopyFrom has duplicated it already and this does nothing.
  b->ReadBackFromPage();
  return copy;
}

bool Background_Delete(int32_t index) {
  if (!Background_Get(index)) return false;
  // The slot is emptied, not removed, so the other indexes stay valid. New backgrounds are
  // appended and do not reuse it.
  T().backgrounds[size_t(index)].reset();
  T().names[size_t(index)].reset();
  return true;
}

void Background_InitTextures() {
  for (auto& b : T().backgrounds) {
    if (!b) continue;
    // The file entry is resolved first; otherwise MakeOwnPageEntry would find none and give the
    // background an empty entry of its own.
    b->ResolveFilePageEntry();
    b->InitTexture();
    b->MakeOwnPageEntry();
  }
}

void Background_FreeAll() {
  Table& t = T();
  // Destroying the records runs CBackground::Clear, which releases their bitmaps, textures and
  // owned page entries.
  t.backgrounds.clear();
  t.names.clear();
}

void Background_Shutdown() {
  Table& t = T();
  for (auto& b : t.backgrounds)
    if (b) b->FreeTexture();
  Background_FreeAll();
}

void Backgrounds_Free() { Background_Shutdown(); }

void Background_RegisterChunkLoader() { ChunkLoader_Register(ChunkTag("BGND"), Background_Load); }

// ---- URL loads -----------------------------------------------------------------------------------------------
int Background_OnUrlLoaded(const BackgroundUrlLoad& load, int httpStatus, const uint8_t* data, size_t size,
                           int32_t* mapOut) {
  // "status" depends only on whether bytes arrived: a 404 with a body reports 0 with http_status
  // 404, and an empty reply reports -1.
  const int32_t map = DsMap_CreateWithEntries(4, "filename", 0.0, load.url.c_str(), "id", double(load.slot),
                                              static_cast<const char*>(nullptr), "http_status", double(httpStatus),
                                              static_cast<const char*>(nullptr), "status",
                                              data && size > 0 ? 0.0 : -1.0, static_cast<const char*>(nullptr));
  if (mapOut) *mapOut = map;
  // Null if the background was deleted during the download; the event map is still made.
  CBackground* b = Background_Get(load.slot);
  // Only status 200 with data may replace the image, so the body of an error page is not decoded.
  if (httpStatus == 200 && data && size > 0 && b) {
    const bool remove = (load.flags & 1) != 0;
    CBackground decoded;
    // A failed decode leaves the background as it was: decode into a scratch record first.
    if (decoded.LoadFromData(load.url.c_str(), data, size, remove, (load.flags & 2) != 0, (load.flags & 4) != 0,
                             !remove) &&
        decoded.bitmap)
      b->CopyFrom(decoded);
  }
  // The same event subtype for success and failure, handed to postUrlLoad by UrlLoadDone; scripts
  // tell the cases apart by the map.
  return 60;
}
