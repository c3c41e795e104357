// Loading skeleton sprites: from a ".json" file and its ".atlas" beside it, or from the
// sprite's SPRT entry (scrambled texts, then the page images); the atlas's page textures
// come from the page feed in page order or from the files the atlas names, and live as
// long as their sprite.
#include <cstring>

#include "core/console.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "files/loadsave.h"
#include "gfx/image.h"
#include "gfx/texture.h"
#include "skeleton/skeleton_kit.h"
#include "visual/skeleton_sprite.h"

namespace {

// The pages of the atlas being made from a SPRT entry (count 0: pages come from files).
struct PageFeed {
  int count = 0;
  int next = 0;
  std::vector<const uint8_t*> data;
  std::vector<uint32_t> length;
  std::vector<int> width, height;
  void Reserve(size_t n) {
    if (n < 1) n = 1;
    data.resize(n);
    length.resize(n);
    width.resize(n);
    height.resize(n);
  }
};
// The skeleton sprites' loading state.
struct SkeletonSpriteState {
  // The pages of the atlas being made from a SPRT entry; set around the atlas read.
  PageFeed feed;
  // Page textures are freed only while their sprite is deleted (set around the delete).
  bool disposing = false;
  // Load failures so far and the last one's text (Skeleton_ErrorCount, Skeleton_LastError).
  int errorCount = 0;
  std::string lastError;
};
SkeletonSpriteState g_skeletonSprites;

void CreatePage(skel::AtlasPage& page, const std::string& path, void*) {
  if (g_skeletonSprites.feed.count > 0) {
    const size_t at = size_t(g_skeletonSprites.feed.next);
    page.width = g_skeletonSprites.feed.width[at];
    page.height = g_skeletonSprites.feed.height[at];
    // An encoded image (its size is the record's; the texture table wants one given).
    page.texture = GR_Texture_Create(page.width, page.height, g_skeletonSprites.feed.data[at], g_skeletonSprites.feed.length[at]);
    if (g_skeletonSprites.feed.next < g_skeletonSprites.feed.count - 1) ++g_skeletonSprites.feed.next;  // extra pages reuse the last image
    return;
  }
  std::vector<uint8_t> bytes;
  if (!LoadSave_ReadSaveFile(path.c_str(), bytes) && !LoadSave_ReadBundleFile(path.c_str(), bytes)) return;
  int w = 0, h = 0;
  uint8_t* pixels = Image_Decode(bytes.data(), bytes.size(), &w, &h);
  if (!pixels) return;
  page.width = w;
  page.height = h;
  // At its own size: region coordinates are fractions of the image, and a page that
  // repeats wraps round the image itself.
  page.texture = GR_Texture_CreateExact(w, h, pixels);
  Image_Free(pixels);
}

void DisposePage(skel::AtlasPage& page, void*) {
  if (g_skeletonSprites.disposing && page.texture >= 0) GR_Texture_Free(page.texture);
  page.texture = -1;
}

// The game data's texts are scrambled: each byte has a key subtracted, the key then
// becoming key * (key + 1) mod 256; it restarts for each text.
constexpr uint8_t kScrambleSeed = 0x5B;
void Descramble(std::string& text) {
  uint8_t key = kScrambleSeed;
  for (char& c : text) {
    c = char(uint8_t(uint8_t(c) - key));
    key = uint8_t(key * (key + 1));
  }
}

uint32_t U32At(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

// ---- construction ----------------------------------------------------------------------------
CSkeletonSprite::CSkeletonSprite() = default;

CSkeletonSprite::CSkeletonSprite(const char* jsonPath) {
  const std::string path = jsonPath ? jsonPath : "";
  const size_t slash = path.find_last_of("\\/");
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  g_skeletonSprites.feed.count = 0;
  LoadFromFiles(name, directory);
}

CSkeletonSprite::CSkeletonSprite(const uint8_t* d, uint32_t available, uint32_t jsonLength, uint32_t atlasLength,
                                 uint32_t pageCount) {
  const uint64_t texts = uint64_t(jsonLength) + atlasLength;
  if (texts > available) {
    lastError = "skeleton texts past the end of the entry";
    return;
  }
  // Every page record must lie within the entry.
  std::vector<uint32_t> offsets;
  uint64_t at = texts;
  for (uint32_t i = 0; i < pageCount; ++i) {
    if (at + 12 > available) {
      lastError = "skeleton page record past the end of the entry";
      return;
    }
    const uint32_t length = U32At(d + at + 8);
    if (at + 12 + length > available) {
      lastError = "skeleton page image past the end of the entry";
      return;
    }
    offsets.push_back(uint32_t(at));
    at += 12 + uint64_t(length);
  }
  g_skeletonSprites.feed.Reserve(pageCount);
  for (uint32_t i = 0; i < pageCount; ++i) {
    const uint8_t* r = d + offsets[i];
    g_skeletonSprites.feed.width[i] = int(U32At(r));
    g_skeletonSprites.feed.height[i] = int(U32At(r + 4));
    g_skeletonSprites.feed.length[i] = U32At(r + 8);
    g_skeletonSprites.feed.data[i] = r + 12;
  }
  g_skeletonSprites.feed.count = int(pageCount);
  g_skeletonSprites.feed.next = 0;
  std::string jsonText(reinterpret_cast<const char*>(d), jsonLength);
  std::string atlasText(reinterpret_cast<const char*>(d) + jsonLength, atlasLength);
  Descramble(jsonText);
  Descramble(atlasText);
  ReadData(atlasText.data(), atlasText.size(), "", jsonText.c_str(), false);
  g_skeletonSprites.feed.count = 0;
}

CSkeletonSprite::CSkeletonSprite(const uint8_t* d, uint32_t available, uint32_t jsonLength, uint32_t atlasLength,
                                 uint32_t textureLength, uint32_t width, uint32_t height) {
  const uint64_t total = uint64_t(jsonLength) + atlasLength + textureLength;
  if (total > available) {
    lastError = "skeleton texts or page image past the end of the entry";
    return;
  }
  g_skeletonSprites.feed.Reserve(1);
  g_skeletonSprites.feed.data[0] = d + jsonLength + atlasLength;
  g_skeletonSprites.feed.length[0] = textureLength;
  g_skeletonSprites.feed.width[0] = int(width);
  g_skeletonSprites.feed.height[0] = int(height);
  g_skeletonSprites.feed.count = 1;
  g_skeletonSprites.feed.next = 0;
  std::string jsonText(reinterpret_cast<const char*>(d), jsonLength);
  std::string atlasText(reinterpret_cast<const char*>(d) + jsonLength, atlasLength);
  Descramble(jsonText);
  Descramble(atlasText);
  ReadData(atlasText.data(), atlasText.size(), "", jsonText.c_str(), false);
  g_skeletonSprites.feed.count = 0;
}

CSkeletonSprite::~CSkeletonSprite() {
  data.reset();
  clipper.reset();
  g_skeletonSprites.disposing = true;
  atlas.reset();
  g_skeletonSprites.disposing = false;
}

bool CSkeletonSprite::ReadData(const char* atlasText, size_t atlasLength, const std::string& directory,
                               const char* jsonText, bool report) {
  skel::AtlasHooks hooks;
  hooks.createPage = CreatePage;
  hooks.disposePage = DisposePage;
  std::string error;
  atlas = skel::Atlas::Parse(atlasText, atlasLength, directory, hooks, &error);
  if (!atlas) {
    lastError = error;
    DebugConsole->Output("Error: %s\n", error.c_str());
    return false;
  }
  if (report) {
    if (!atlas->regions.empty())
      DebugConsole->Output("First region name: %s, x: %d, y: %d\n", atlas->regions[0].name.c_str(),
                           atlas->regions[0].x, atlas->regions[0].y);
    DebugConsole->Output("First page name: %s, size: %d, %d\n", atlas->pages[0].name.c_str(), atlas->pages[0].width,
                         atlas->pages[0].height);
  }
  json = true;
  data = skel::ReadSkeletonJson(jsonText, atlas.get(), &error);
  if (!data) {
    lastError = error;
    DebugConsole->Output("Error: %s\n", error.c_str());
    return false;
  }
  if (report) DebugConsole->Output("Default skin name: %s\n", data->defaultSkin ? data->defaultSkin->name.c_str() : "");
  return true;
}

bool CSkeletonSprite::LoadFromFiles(const std::string& name, const std::string& directory) {
  const std::string atlasPath = directory + name + ".atlas", jsonPath = directory + name + ".json";
  std::vector<uint8_t> atlasBytes, jsonBytes;
  const bool haveAtlas =
      LoadSave_ReadSaveFile(atlasPath.c_str(), atlasBytes) || LoadSave_ReadBundleFile(atlasPath.c_str(), atlasBytes);
  const bool haveJson =
      LoadSave_ReadSaveFile(jsonPath.c_str(), jsonBytes) || LoadSave_ReadBundleFile(jsonPath.c_str(), jsonBytes);
  if (!haveAtlas || !haveJson) return false;
  jsonBytes.push_back(0);
  return ReadData(reinterpret_cast<const char*>(atlasBytes.data()), atlasBytes.size(), directory,
                  reinterpret_cast<const char*>(jsonBytes.data()), true);
}

int CSkeletonSprite::GetPageCount() const { return atlas ? int(atlas->pages.size()) : 0; }

int CSkeletonSprite::GetPageTexture(int n) const {
  if (!atlas || atlas->pages.empty()) return -1;
  if (n < 0 || size_t(n) >= atlas->pages.size()) n = 0;
  return atlas->pages[size_t(n)].texture;
}

// ---- lists ------------------------------------------------------------------------------------
namespace {
void AppendString(int32_t list, const std::string& text) {
  CDS_List* l = DsList_Get(list);
  if (!l) return;
  RValue v;
  RValue_MakeString(&v, text.c_str());
  l->Add(&v);
  RValue_Free(&v);
}
}  // namespace

void CSkeletonSprite::ListAnimations(int32_t list) const {
  if (data)
    for (const auto& a : data->animations) AppendString(list, a.name);
}

void CSkeletonSprite::ListSkins(int32_t list) const {
  if (data)
    for (const auto& s : data->skins) AppendString(list, s->name);
}

void CSkeletonSprite::ListBones(int32_t list) const {
  if (data)
    for (const auto& b : data->bones) AppendString(list, b.name);
}

void CSkeletonSprite::ListSlots(int32_t list) const {
  if (data)
    for (const auto& s : data->slots) AppendString(list, s.name);
}

void CSkeletonSprite::ListSlotData(int32_t list) const {
  if (!data) return;
  for (const auto& s : data->slots) {
    const std::string& attachment = s.attachmentName.empty() ? std::string("(none)") : s.attachmentName;
    const int32_t map = DsMap_CreateWithEntries(3, "name", 0.0, s.name.c_str(), "bone", 0.0,
                                                data->bones[size_t(s.bone)].name.c_str(), "attachment", 0.0,
                                                attachment.c_str());
    DsList_AddMap(list, map);
  }
}

// ---- the start-up report's counts ----------------------------------------------------------------
int Skeleton_ErrorCount() { return g_skeletonSprites.errorCount; }
const std::string& Skeleton_LastError() { return g_skeletonSprites.lastError; }
void Skeleton_NoteError(const std::string& text) {
  ++g_skeletonSprites.errorCount;
  g_skeletonSprites.lastError = text;
}
