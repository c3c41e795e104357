// The sprite set: every index 0 .. 178, drawn by the painter families.
#include <algorithm>
#include <stdexcept>

#include "sprite_set.h"

namespace gameart {

// Collects sprites in one list and hands it over sorted by index. Add runs the painter on a fresh
// canvas for each frame and passes the pictures to AddFrames, which throws if the index is taken.
// BuildSprites lets the families draw first, fills the free indices with placeholders, then
// empties the set through Take.
Sprite& SpriteSet::Add(int index, const std::string& name, int w, int h, int originX,
                       int originY, int frames, const FramePainter& paint) {
  std::vector<Frame> out;
  for (int f = 0; f < frames; ++f) {
    Canvas c(w, h);
    paint(c, f);
    out.push_back(c.ToFrame());
  }
  return AddFrames(index, name, w, h, originX, originY, std::move(out));
}

Sprite& SpriteSet::AddFrames(int index, const std::string& name, int w, int h, int originX,
                             int originY, std::vector<Frame> frames) {
  if (Has(index)) throw std::logic_error("art: sprite index drawn twice: " + std::to_string(index));
  Sprite s;
  s.index = index;
  s.name = name;
  s.width = w;
  s.height = h;
  s.originX = originX == kCentre ? w / 2 : originX;
  s.originY = originY == kCentre ? h / 2 : originY;
  s.frames = std::move(frames);
  sprites_.push_back(std::move(s));
  // The reference points into sprites_, and a later add may move the elements: set flags such as
  // textureGroup on it at once.
  return sprites_.back();
}

bool SpriteSet::Has(int index) const {
  return std::any_of(sprites_.begin(), sprites_.end(),
                     [index](const Sprite& s) { return s.index == index; });
}

std::vector<Sprite> SpriteSet::Take() {
  std::sort(sprites_.begin(), sprites_.end(),
            [](const Sprite& a, const Sprite& b) { return a.index < b.index; });
  return std::move(sprites_);
}

std::vector<Sprite> BuildSprites() {
  constexpr int kSpriteCount = 179;
  SpriteSet set;
  AddLevelSprites(set);
  AddPreviewSprites(set);
  AddMenuSprites(set);
  AddScreenSprites(set);
  AddInputSprites(set);
  // Indices no code names hold a transparent pixel, so the table has no holes.
  for (int i = 0; i < kSpriteCount; ++i) {
    if (!set.Has(i)) set.AddFrames(i, "spr_unused_" + std::to_string(i), 1, 1, 0, 0, {Frame(1, 0)});
  }
  std::vector<Sprite> sprites = set.Take();
  // Every index in range is present exactly once by now, so a surplus means one outside it: a
  // sprite at 200 would give 180.
  if (sprites.size() != kSpriteCount)
    throw std::logic_error("art: a sprite index lies outside 0 .. 178");
  return sprites;
}

}  // namespace gameart
