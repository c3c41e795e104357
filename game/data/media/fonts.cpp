// The game's fonts: Debian's DejaVu faces (fonts-dejavu-core, and fonts-dejavu-extra for
// the condensed face), rasterised by the writer at build time.
#include "media/media.h"

namespace gamemedia {

namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";

Font Make(int index, const char* name, const char* file, const char* face, int sizePx, bool bold) {
  Font f;
  f.index = index;
  f.name = name;
  f.faceFile = std::string(kDejaVu) + file;
  f.displayName = face;
  f.sizePx = sizePx;
  f.bold = bold;
  return f;
}

}  // namespace

std::vector<Font> FontTable() {
  return {
      // The GUI default: piece numbers, counts, titles and countdowns.
      Make(0, "fnt_gui", "DejaVuSans-Bold.ttf", "DejaVu Sans", 20, true),
      // Labels: level buttons, percentages, hints, the version line.
      Make(1, "fnt_small", "DejaVuSans.ttf", "DejaVu Sans", 15, false),
      // Key names on blank key caps and other tight spots.
      Make(2, "fnt_keycap", "DejaVuSansCondensed.ttf", "DejaVu Sans Condensed", 11, false),
      // Running text: key-map rows, credits, warnings.
      Make(3, "fnt_text", "DejaVuSans.ttf", "DejaVu Sans", 20, false),
  };
}

}  // namespace gamemedia
