// glimmerfold-contact-sheet [out.png] [first last [x y w h]]: draws the game's sprites and
// writes their contact sheet (by default "sprites.png"), optionally only the indices
// first..last, and optionally only the window (x, y, w, h) of every frame, at full size.
// glimmerfold-contact-sheet --frame index frame out.png: one frame as it is, with alpha.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "art.h"
#include "png_writer.h"

int main(int argc, char** argv) {
  if (argc > 4 && std::string(argv[1]) == "--frame") {
    int index = std::atoi(argv[2]), frame = std::atoi(argv[3]);
    for (const gameart::Sprite& s : gameart::BuildSprites()) {
      if (s.index != index || frame < 0 || frame >= static_cast<int>(s.frames.size())) continue;
      return gameart::WriteFramePng(argv[4], s.frames[frame], s.width, s.height) ? 0 : 1;
    }
    std::fprintf(stderr, "glimmerfold-contact-sheet: no frame %d of sprite %d\n", frame, index);
    return 1;
  }
  std::string out = argc > 1 ? argv[1] : "sprites.png";
  int first = argc > 3 ? std::atoi(argv[2]) : 0;
  int last = argc > 3 ? std::atoi(argv[3]) : 178;
  std::vector<gameart::Sprite> all = gameart::BuildSprites();
  std::vector<gameart::Sprite> shown;
  for (gameart::Sprite& s : all)
    if (s.index >= first && s.index <= last) shown.push_back(std::move(s));
  if (argc > 7) {
    int x = std::atoi(argv[4]), y = std::atoi(argv[5]), w = std::atoi(argv[6]), h = std::atoi(argv[7]);
    for (gameart::Sprite& s : shown) {
      int cw = std::max(1, std::min(w, s.width - x)), ch = std::max(1, std::min(h, s.height - y));
      if (x >= s.width || y >= s.height) continue;
      for (gameart::Frame& f : s.frames) {
        gameart::Frame cut(static_cast<size_t>(cw) * ch);
        for (int r = 0; r < ch; ++r)
          for (int c = 0; c < cw; ++c) cut[r * cw + c] = f[(y + r) * s.width + x + c];
        f = std::move(cut);
      }
      s.width = cw;
      s.height = ch;
      s.originX -= x;
      s.originY -= y;
    }
  }
  if (!gameart::WriteContactSheet(shown, out)) {
    std::fprintf(stderr, "glimmerfold-contact-sheet: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s: %zu sprites\n", out.c_str(), shown.size());
  return 0;
}
