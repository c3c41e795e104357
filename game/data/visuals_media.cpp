// Sprites and fonts on texture pages by texture group, sounds with their audio group
// files, and shaders.
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include "art/art.h"
#include "datafile/audio_group.h"
#include "datafile/chunk_font.h"
#include "datafile/chunk_sond.h"
#include "datafile/chunk_sprt.h"
#include "datafile/chunk_txtr.h"
#include "datafile/font_raster.h"
#include "datafile/shader_blob.h"
#include "datafile/texture_packer.h"
#include "datafile/writer.h"
#include "game_data.h"
#include "media/media.h"
#include "tables/assets.h"

namespace datagen {

namespace {

constexpr const char* kDefaultTextureGroup = "Default";

uint32_t PageCount(datafile::DataFileWriter& w) { return uint32_t(w.chunk<datafile::TxtrChunk>().pages.size()); }

datafile::SpriteRecord SpriteRecordOf(const gameart::Sprite& s) {
  std::vector<const void*> frames;
  for (const gameart::Frame& f : s.frames) frames.push_back(f.data());
  datafile::SpriteRecord r =
      datafile::BitmapSpriteRecord(s.name, s.width, s.height, frames, s.originX, s.originY);
  if (s.preciseMask) {
    r.collisionKind = 1;
  } else {
    // A box mask: the bounding box of every frame, no per-pixel masks.
    r.collisionKind = 0;
    r.masks.clear();
  }
  // Frames a game step at image_speed 1 (one, unless the picture asks for a slower pace),
  // whatever the game's speed.
  r.extended = true;
  r.playbackSpeed = s.framesPerStep;
  r.playbackSpeedType = 1;
  return r;
}

// A checked asset list: entry i holds index i, for `count` entries.
template <class T>
bool InIndexOrder(const std::vector<T>& items, int32_t count, const char* what, std::string* error) {
  if (int32_t(items.size()) != count) {
    *error = std::string(what) + ": " + std::to_string(items.size()) + " given, the game uses " + std::to_string(count);
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (items[size_t(i)].index != i) {
      *error = std::string(what) + " " + std::to_string(i) + " is out of order";
      return false;
    }
  }
  return true;
}

// Sprites the start room, the title and every level draw (the pointers, the overlay's
// marks and prompts, the title card): pages of their own, so a room loads
// the default group's other pages only for what it shows itself.
constexpr int32_t kDrawnEverywhere[] = {6,  11, 12, 14, 19, 20, 28, 30, 32, 34, 36, 38, 39, 42,
                                        43, 44, 45, 47, 52, 77, 87, 88, 104, 108};
// Sprites only the menu rooms draw (the level grid and its previews, the settings, the
// credits and the thank-you screen, their screen edges): the texture group of the menus
// (pages of their own), which the title sequence and the levels never load and let go
// when a level starts.
constexpr int32_t kDrawnInMenus[] = {2,  4,  5,  7,  13, 17, 21, 22, 24, 29, 31, 33, 35, 37, 40, 41, 46,
                                     48, 49, 50, 51, 53, 55, 57, 58, 59, 61, 62, 64, 69, 71, 72, 74, 78,
                                     79, 80, 81, 82, 90, 172, 173};
// Sprites only the key map draws: the key caps 105 to 165 (spr_white, 108, among them is
// drawn everywhere), the pad's buttons, the binding states, the actions' icons and the
// reset button. A group of their own, so that the level select and the screens opened in
// its room do not hold them.
constexpr int32_t kDrawnOnTheKeyMap[] = {102, 166, 167, 174};

// The default group's level sprites by the rooms that draw them: each set has a page of
// its own, so a room uploads only its own pictures (a page once drawn stays for the rest of
// the run). What is left over (the distractions any level may show, small pieces) shares
// one more page.
constexpr std::initializer_list<int32_t> kLevelSets[] = {
    {0, 1, 3, 8, 9, 10, 23, 25},  // the Hermann grid's pictures and its distraction
    {18, 26},                     // the coloured pieces
    {73, 75},                     // the anomalous-motion discs
    {91, 92, 93},                 // Cornsweet's bars and ring
    {168, 169, 170, 171},         // Munker's stripes
    {176, 177, 178},              // Ehrenstein's figures
    {63},                         // the flashlight, drawn into its mask while a room has one
};

constexpr size_t kPageArea = size_t(2048) * 2048;

template <typename List>
bool Listed(const List& list, int32_t index) {
  return std::find(std::begin(list), std::end(list), index) != std::end(list);
}

// The group a sprite's pages belong to: its own, or for a sprite the art left in the
// default group, the menus' or the key map's when only they draw it.
std::string GroupOf(const gameart::Sprite& s) {
  if (!s.textureGroup.empty()) return s.textureGroup;
  if (Listed(kDrawnEverywhere, s.index)) return kDefaultTextureGroup;
  if (Listed(kDrawnOnTheKeyMap, s.index) || (s.index >= 105 && s.index <= 165)) return kTextureGroupKeyMap;
  if (Listed(kDrawnInMenus, s.index)) return kTextureGroupMenus;
  return kDefaultTextureGroup;
}

// The padded area of all a sprite's frames.
size_t FramesArea(const gameart::Sprite& s) {
  return s.frames.size() * size_t(s.width + 4) * size_t(s.height + 4);
}

// Whether every pixel of every frame has red, green and blue equal.
bool IsGrey(const gameart::Sprite& s) {
  for (const gameart::Frame& f : s.frames)
    for (uint32_t p : f)
      if ((p & 0xFF) != ((p >> 8) & 0xFF) || (p & 0xFF) != ((p >> 16) & 0xFF)) return false;
  return true;
}

// A group's sprites split into sets packed onto pages of their own: a sprite larger than
// a page alone (its last page would otherwise hold pictures shown at other times), one
// taller than a quarter of a page alone (its shelf would leave the rest of the page's width
// empty), and in the default group the sprites drawn everywhere and each level set's apart.
std::vector<std::vector<int32_t>> PagePacks(const std::vector<gameart::Sprite>& sprites,
                                            const std::vector<int32_t>& members, const std::string& group) {
  const bool defaultGroup = group == kDefaultTextureGroup;
  auto in = [&](const auto& list, int32_t index) {
    return defaultGroup && std::find(std::begin(list), std::end(list), index) != std::end(list);
  };
  // Pack 0: drawn everywhere; 1: other sprites; then one per level set.
  std::vector<std::vector<int32_t>> packs(2 + std::size(kLevelSets));
  auto levelSet = [&](int32_t index) -> size_t {
    for (size_t k = 0; defaultGroup && k < std::size(kLevelSets); ++k)
      if (std::find(kLevelSets[k].begin(), kLevelSets[k].end(), index) != kLevelSets[k].end())
        return 2 + k;
    return 1;
  };
  for (int32_t index : members) {
    const gameart::Sprite& s = sprites[size_t(index)];
    if (FramesArea(s) > kPageArea || s.height > 512)
      packs.push_back({index});
    else if (in(kDrawnEverywhere, index))
      packs[0].push_back(index);
    else
      packs[levelSet(index)].push_back(index);
  }
  // In a group of its own (large pictures of a few rooms), the grey sprites go on pages
  // apart from the coloured ones: a page of grey pixels is written as grey and kept on the
  // device in half the memory or less. (The default group's, the menus' and the key map's
  // pages stay mixed: each split there would add a texture switch to every menu frame.)
  if (!defaultGroup && group != kTextureGroupMenus && group != kTextureGroupKeyMap) {
    std::vector<std::vector<int32_t>> split;
    for (const std::vector<int32_t>& p : packs) {
      std::vector<int32_t> grey, colour;
      for (int32_t index : p) (IsGrey(sprites[size_t(index)]) ? grey : colour).push_back(index);
      for (std::vector<int32_t>* part : {&grey, &colour})
        if (!part->empty()) split.push_back(std::move(*part));
    }
    packs = std::move(split);
  }
  std::vector<std::vector<int32_t>> out;
  for (std::vector<int32_t>& p : packs)
    if (!p.empty()) out.push_back(std::move(p));
  return out;
}

}  // namespace

bool WriteSpritesAndFonts(datafile::DataFileWriter& w, const std::vector<gameart::Sprite>& sprites,
                          const std::vector<gamemedia::Font>& fonts, std::string* error) {
  if (!InIndexOrder(sprites, kGameSpriteCount, "sprites", error)) return false;
  for (const gameart::Sprite& s : sprites) {
    const size_t pixels = size_t(s.width) * size_t(s.height);
    if (s.width < 1 || s.height < 1 || s.frames.empty()) {
      *error = "sprite " + std::to_string(s.index) + " has no picture";
      return false;
    }
    for (const gameart::Frame& f : s.frames)
      if (f.size() != pixels) {
        *error = "sprite " + std::to_string(s.index) + " has a frame of the wrong size";
        return false;
      }
  }

  // The default group first, then the others by name: each group gets pages of its own.
  std::map<std::string, std::vector<int32_t>> groups;
  for (const gameart::Sprite& s : sprites)
    groups[GroupOf(s)].push_back(s.index);
  std::vector<std::string> order = {kDefaultTextureGroup};
  for (const auto& [name, members] : groups)
    if (name != kDefaultTextureGroup) order.push_back(name);

  std::vector<datafile::SpriteRecord> records;
  for (const gameart::Sprite& s : sprites) records.push_back(SpriteRecordOf(s));
  std::vector<datafile::TextureGroupRecord> tgin;
  for (const std::string& name : order) {
    datafile::TextureGroupRecord g;
    g.name = name;
    for (const std::vector<int32_t>& pack : PagePacks(sprites, groups[name], name)) {
      // Pages as small as they can be: of the page-size limits, the one that needs the
      // fewest pages (each is a texture switch while drawing), then the least area.
      datafile::TexturePacker best;
      size_t bestArea = 0, bestPages = 0;
      // Every page is sized to what it holds, not to a power of two: a whole-window layer
      // (1280 x 720) on 2048 x 1024 would waste over half of it, and a set that fills a
      // little more than half a page would upload nearly twice its pixels.
      // Limits a step of 64 apart, not only powers of two: four 644-pixel-wide pictures
      // fit two by two under 1344, where 2048 puts three in a row and leaves the second
      // row a third empty.
      for (int limit = 2048; limit >= 256; limit -= 64) {
        datafile::PackOptions options;
        options.maxPageSize = limit;
        options.pagesFitContent = true;
        datafile::TexturePacker packer(options);
        for (int32_t index : pack) {
          const gameart::Sprite& s = sprites[size_t(index)];
          // A sprite's frames share a page: drawing it never needs a second one.
          for (const gameart::Frame& f : s.frames) packer.add(s.width, s.height, f.data(), index);
        }
        const datafile::PackResult r = packer.pack();
        size_t area = 0;
        for (const datafile::PackedPage& page : r.pages) area += size_t(page.width) * size_t(page.height);
        if (limit == 2048 || r.pages.size() < bestPages || (r.pages.size() == bestPages && area < bestArea)) {
          best = std::move(packer);
          bestArea = area;
          bestPages = r.pages.size();
        }
      }
      const uint32_t firstPage = PageCount(w);
      const std::vector<int> entries = best.addTo(w);
      for (uint32_t p = firstPage; p < PageCount(w); ++p) g.pages.push_back(p);
      size_t next = 0;
      for (int32_t index : pack)
        for (size_t f = 0; f < sprites[size_t(index)].frames.size(); ++f)
          records[size_t(index)].frames.push_back(entries[next++]);
    }
    for (int32_t index : groups[name]) g.sprites.push_back(uint32_t(index));
    tgin.push_back(std::move(g));
  }
  for (const datafile::SpriteRecord& r : records) datafile::AddSprite(w, r);

  if (!InIndexOrder(fonts, kGameFontCount, "fonts", error)) return false;
  for (const gamemedia::Font& f : fonts) {
    datafile::RasterFont raster;
    // The rasteriser takes points at 96 dots an inch.
    const float points = float(f.sizePx) * 72.0f / 96.0f;
    if (!datafile::RasterizeFontFile(f.faceFile, points, uint32_t(f.firstChar), uint32_t(f.lastChar), true, &raster)) {
      *error = "font " + std::to_string(f.index) + ": cannot read " + f.faceFile;
      return false;
    }
    tgin[0].pages.push_back(PageCount(w));
    const int entry = datafile::AddRasterPage(w, raster);
    datafile::FontRecord record = datafile::FontRecordFromRaster(raster, f.name, f.displayName, entry);
    record.bold = f.bold;
    record.italic = f.italic;
    tgin[0].fonts.push_back(uint32_t(datafile::AddFont(w, record)));
  }
  w.chunk<datafile::TginChunk>().groups = std::move(tgin);
  return true;
}

bool WriteSounds(datafile::DataFileWriter& w, const std::vector<gamemedia::Sound>& sounds,
                 std::vector<std::vector<uint8_t>>* audioGroups, std::string* error) {
  if (!InIndexOrder(sounds, kGameSoundCount, "sounds", error)) return false;
  // Group 0 is the data file itself; the game keeps no sound there.
  w.chunk<datafile::AgrpChunk>().groups = {"audiogroup_default", "audiogroup_music", "audiogroup_effects"};
  std::vector<std::vector<std::vector<uint8_t>>> entries(3);
  for (const gamemedia::Sound& s : sounds) {
    if (s.group != ag_music && s.group != ag_effects) {
      *error = "sound " + std::to_string(s.index) + " belongs to no audio group the game loads";
      return false;
    }
    if (s.file.empty()) {
      *error = "sound " + std::to_string(s.index) + " has no audio";
      return false;
    }
    datafile::SoundRecord r;
    r.name = s.name;
    r.kind = s.kind;
    r.fileType = s.fileType;
    r.volume = s.volume;
    r.group = s.group;
    r.audioIndex = int32_t(entries[size_t(s.group)].size());
    entries[size_t(s.group)].push_back(s.file);
    w.chunk<datafile::SondChunk>().sounds.push_back(r);
  }
  audioGroups->assign(3, {});
  for (int32_t g : {ag_music, ag_effects}) (*audioGroups)[size_t(g)] = datafile::BuildAudioGroupFile(entries[size_t(g)]);
  return true;
}

bool WriteShaders(datafile::DataFileWriter& w, const std::vector<gamemedia::Shader>& shaders, std::string* error) {
  if (!InIndexOrder(shaders, kGameShaderCount, "shaders", error)) return false;
  try {
    for (const gamemedia::Shader& s : shaders) {
      datafile::ShaderEntry e;
      e.name = s.name;
      e.vertex = s.vertexSource;
      e.pixel = s.fragmentSource;
      e.attributes = s.attributes;
      datafile::AddShader(w, e);
    }
  } catch (const std::runtime_error& e) {
    *error = e.what();
    return false;
  }
  return true;
}

}  // namespace datagen
