// Inside the art generator: the set of sprites being drawn, the palette, and the painter
// families (one file per screen) that fill it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "art.h"
#include "canvas.h"

namespace gameart {

// The palette: greys plus one accent. Pictures that tinting colours are white.
namespace pal {
constexpr uint32_t kInk = 0x1E1E1E;      // glyphs on light grounds
constexpr uint32_t kDark = 0x2E2E2E;     // dark panels and keys
constexpr uint32_t kRim = 0x3A3A3A;      // button rims
constexpr uint32_t kMid = 0x808080;      // the illusions' neutral grey
constexpr uint32_t kSoft = 0xBDBDBD;
constexpr uint32_t kLight = 0xF2F2F2;    // icon discs, windows
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kTeal = 0x22A39A;     // the accent
constexpr uint32_t kTealDark = 0x17736D;
constexpr uint32_t kTealLight = 0x9FDCD6;
constexpr uint32_t kAlert = 0xD04A4A;    // the one warning red: misses and refusals
}  // namespace pal

constexpr int kCentre = -1;  // an origin coordinate at the middle of the sprite

using FramePainter = std::function<void(Canvas& c, int frame)>;

class SpriteSet {
 public:
  // Draws `frames` frames of w x h with the painter and files the sprite under `index`.
  // An origin of kCentre means w / 2 (or h / 2).
  Sprite& Add(int index, const std::string& name, int w, int h, int originX, int originY,
              int frames, const FramePainter& paint);
  // Files a sprite whose frames were drawn elsewhere.
  Sprite& AddFrames(int index, const std::string& name, int w, int h, int originX, int originY,
                    std::vector<Frame> frames);
  bool Has(int index) const;
  std::vector<Sprite> Take();  // sorted by index

 private:
  std::vector<Sprite> sprites_;
};

// The painter families.
void AddLevelSprites(SpriteSet& set);    // the illusions' pieces and layer pictures
void AddPreviewSprites(SpriteSet& set);  // the level buttons' animated pictures
void AddMenuSprites(SpriteSet& set);     // buttons, icons, marks, cursors, title, settings
void AddScreenSprites(SpriteSet& set);   // start screen, level-select ground, previews, prompts
void AddInputSprites(SpriteSet& set);    // key caps, pad buttons, prompts, tutorial hints

}  // namespace gameart
