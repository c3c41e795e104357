// Stand-in art until the art module is part of the build: every sprite index 0 .. 178 as a
// one-frame, one-pixel grey picture, so the data file has every sprite the game names. The
// art module replaces this file (gameart::BuildSprites and WriteContactSheet) with the
// drawn pictures.
#include <fstream>
#include <string>

#include "art.h"
#include "datafile/texture_packer.h"

namespace gameart {

namespace {

constexpr int kSpriteCount = 179;
constexpr uint32_t kGrey = 0xFF808080u;

}  // namespace

std::vector<Sprite> BuildSprites() {
  std::vector<Sprite> sprites(kSpriteCount);
  for (int i = 0; i < kSpriteCount; ++i) {
    Sprite& s = sprites[size_t(i)];
    s.index = i;
    s.name = "spr_" + std::to_string(i);
    s.frames.push_back(Frame{kGrey});
  }
  // The title sequence's pictures are flushed together.
  for (int i : {83, 85, 86}) sprites[size_t(i)].textureGroup = "IntroAnimations";
  return sprites;
}

bool WriteContactSheet(const std::vector<Sprite>& sprites, const std::string& pngPath) {
  // One pixel a sprite, in a row.
  std::vector<uint32_t> row;
  for (const Sprite& s : sprites) row.push_back(s.frames.empty() || s.frames[0].empty() ? 0u : s.frames[0][0]);
  if (row.empty()) return false;
  std::vector<uint8_t> png;
  if (!datafile::EncodePng(row.data(), int(row.size()), 1, png)) return false;
  std::ofstream f(pngPath, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return bool(f);
}

}  // namespace gameart
