// Sprites and fonts on texture pages by texture group, sounds with their audio group
// files, and shaders.
#include <algorithm>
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
// marks and prompts, the flashlight, the title card): pages of their own, so a room loads
// the default group's other pages only for what it shows itself.
constexpr int32_t kDrawnEverywhere[] = {6,  11, 12, 14, 19, 20, 28, 30, 32, 34, 36, 38, 39, 42,
                                        43, 44, 45, 47, 52, 63, 77, 87, 88, 104, 108};
// Sprites only the menu rooms draw (the level grid and its previews, the settings, the
// key map with the key caps 105 to 165, the credits and the thank-you screen, their
// screen edges): pages of their own,
// which the title sequence and the levels never load.
constexpr int32_t kDrawnInMenus[] = {2,  4,  5,  7,  13, 17, 21, 22, 24, 29, 31, 33, 35, 37, 40, 41, 46,
                                     48, 49, 50, 51, 53, 55, 57, 58, 59, 61, 62, 64, 69, 71, 72, 74, 78,
                                     79, 80, 81, 82, 90, 102, 166, 167, 172, 173, 174};

constexpr size_t kPageArea = size_t(2048) * 2048;

// The padded area of all a sprite's frames.
size_t FramesArea(const gameart::Sprite& s) {
  return s.frames.size() * size_t(s.width + 4) * size_t(s.height + 4);
}

// A group's sprites split into sets packed onto pages of their own: a sprite larger than
// a page alone (its last page would otherwise hold pictures shown at other times), one
// taller than a quarter of a page alone (its shelf would leave the rest of the page's width
// empty), and in the default group the sprites drawn everywhere, those of the menus and
// the levels' apart.
std::vector<std::vector<int32_t>> PagePacks(const std::vector<gameart::Sprite>& sprites,
                                            const std::vector<int32_t>& members, bool defaultGroup) {
  auto in = [&](const auto& list, int32_t index) {
    return defaultGroup && std::find(std::begin(list), std::end(list), index) != std::end(list);
  };
  std::vector<std::vector<int32_t>> packs(3);
  for (int32_t index : members) {
    const gameart::Sprite& s = sprites[size_t(index)];
    const bool keyCap = index >= 105 && index <= 165;
    if (FramesArea(s) > kPageArea || s.height > 512)
      packs.push_back({index});
    else
      packs[in(kDrawnEverywhere, index) ? 0 : in(kDrawnInMenus, index) || (defaultGroup && keyCap) ? 1 : 2].push_back(index);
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
    groups[s.textureGroup.empty() ? kDefaultTextureGroup : s.textureGroup].push_back(s.index);
  std::vector<std::string> order = {kDefaultTextureGroup};
  for (const auto& [name, members] : groups)
    if (name != kDefaultTextureGroup) order.push_back(name);

  std::vector<datafile::SpriteRecord> records;
  for (const gameart::Sprite& s : sprites) records.push_back(SpriteRecordOf(s));
  std::vector<datafile::TextureGroupRecord> tgin;
  for (const std::string& name : order) {
    datafile::TextureGroupRecord g;
    g.name = name;
    for (const std::vector<int32_t>& pack : PagePacks(sprites, groups[name], name == kDefaultTextureGroup)) {
      // Pages as small as they can be: of the page-size limits, the one that needs the
      // fewest pages (each is a texture switch while drawing), then the least area.
      datafile::TexturePacker best;
      size_t bestArea = 0, bestPages = 0;
      // A sprite packed alone (larger than a page, or a tall picture such as a whole-window
      // layer) leaves most of a power-of-two page empty: 1280 x 720 on 2048 x 1024 wastes
      // over half of it. Its pages are sized to what they hold instead.
      const bool alone = pack.size() == 1;
      for (int limit = 2048; limit >= 256; limit /= 2) {
        datafile::PackOptions options;
        options.maxPageSize = limit;
        options.pagesFitContent = alone;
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
