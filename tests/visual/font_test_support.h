// Fonts for the text tests: a measuring-only font of fixed advances, and a sprite font
// whose draws are recorded instead of drawn.
#pragma once
#include <string>
#include <vector>

#include "visual/font.h"
#include "visual/text.h"
#include "visual/visual_services.h"

namespace fonttest {

// Every printable ASCII character, CR and U+25AF with the same advance; no texture.
inline CFontTW* FixedFont(int shift, float xScale = 1.0f, int lineHeight = 10) {
  auto* f = new CFontTW();
  FontGlyph cr;
  cr.ch = 13;
  cr.shift = static_cast<int16_t>(shift);
  f->glyphs.push_back(cr);
  for (int c = 32; c < 127; ++c) {
    FontGlyph g;
    g.ch = static_cast<uint16_t>(c);
    g.w = static_cast<int16_t>(shift);
    g.h = static_cast<int16_t>(lineHeight);
    g.shift = static_cast<int16_t>(shift);
    f->glyphs.push_back(g);
  }
  f->xScale = xScale;
  f->lineHeight = lineHeight;
  return f;
}

inline std::string Narrow(const uint32_t* line) {
  std::string s;
  for (; *line; ++line) s.push_back(static_cast<char>(*line));
  return s;
}

inline std::vector<std::string> Lines(const TStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(Narrow(list.Line(i)));
  return out;
}

// A sprite font over a fake sprite: every frame `width` x `height`; each draw is recorded.
struct SpriteDraw {
  int frame;
  float x, y, xscale, yscale, angle;
  uint32_t colour;
  uint32_t corners[4];  // coloured draws: top-left, top-right, bottom-right, bottom-left
};

struct FakeSprite {
  static inline int frames = 10, width = 7, height = 11;
  static inline std::vector<SpriteDraw> draws;

  static void Install() {
    draws.clear();
    VisualServices s = Visual_GetServices();
    s.fontSpriteInfo = [](int sprite, int* f, int* w, int* h, bool* entry) {
      if (sprite != 0) return false;
      *f = frames;
      *w = width;
      *h = height;
      *entry = true;
      return true;
    };
    s.fontSpriteFrameExtent = [](int, int frame, int* left, int* right) {
      *left = 1;
      *right = 2 + frame;  // frame j is j + 1 wide
      return true;
    };
    s.fontSpriteDraw = [](int, int frame, float x, float y, float xs, float ys, float angle, uint32_t colour, float) {
      draws.push_back({frame, x, y, xs, ys, angle, colour, {}});
    };
    s.fontSpriteDrawGeneral = [](int, int frame, float x, float y, float xs, float ys, float angle, uint32_t c1,
                                 uint32_t c2, uint32_t c3, uint32_t c4, float) {
      draws.push_back({frame, x, y, xs, ys, angle, 0, {c1, c2, c3, c4}});
    };
    Visual_SetServices(s);
  }
  static void Remove() {
    const VisualServices& d = VisualServices_Default();
    VisualServices s = Visual_GetServices();
    s.fontSpriteInfo = d.fontSpriteInfo;
    s.fontSpriteFrameExtent = d.fontSpriteFrameExtent;
    s.fontSpriteDraw = d.fontSpriteDraw;
    s.fontSpriteDrawGeneral = d.fontSpriteDrawGeneral;
    Visual_SetServices(s);
  }
};

}  // namespace fonttest
