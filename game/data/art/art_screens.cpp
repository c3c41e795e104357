// Whole-screen pictures: the start screen's animations, the title prompts, the level
// select's tumbling-blocks ground and bridges, the settings previews and the thank-you.
#include <algorithm>
#include <cmath>

#include "shapes.h"
#include "sprite_set.h"

namespace gameart {

namespace {

constexpr double kPi = 3.14159265358979323846;

Color Teal(float a = 1) { return Rgb(pal::kTeal, a); }

double Ease(double t) {  // smooth start and end, 0..1
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// ---- start screen -------------------------------------------------------------------
void AddStartScreen(SpriteSet& set) {
  // Loading indicator: eight dots, the bright one going round.
  set.Add(28, "spr_loading", 32, 32, kCentre, kCentre, 8, [](Canvas& c, int f) {
    for (int i = 0; i < 8; ++i) {
      double a = 2 * kPi * i / 8 - kPi / 2;
      int age = (f - i + 8) % 8;
      float alpha = static_cast<float>(std::max(0.18, 1.0 - age * 0.16));
      c.FillCircle(16 + 11 * std::cos(a), 16 + 11 * std::sin(a), age == 0 ? 3.2 : 2.6,
                   Rgb(0xFFFFFF, alpha));
    }
  });
  // The warning sign, on the warning screen's light card.
  set.Add(39, "spr_warning_icon", 96, 96, kCentre, kCentre, 1, [](Canvas& c, int) {
    Path tri = Path().Polygon({{48, 12}, {88, 82}, {8, 82}});
    c.Stroke(tri, Rgb(pal::kTealDark), 8, Cap::kRound, Join::kRound);
    c.Fill(tri, Teal());
    c.Line(48, 36, 48, 60, Rgb(0xFFFFFF), 8, Cap::kRound);
    c.FillCircle(48, 72, 4.5, Rgb(0xFFFFFF));
  });
  // The warning screen's eye, in a frame the size of the room drawn at the start screen's
  // instance (640, 200): it opens, then a flash goes up around it (plays once, holds). Only
  // the eye's surroundings hold pixels; the frame's empty margins are cut when it is packed.
  Sprite& warning = set.Add(83, "spr_warning_screen", 1280, 720, 640, 200, 12, [](Canvas& c, int f) {
    double open = Ease(f / 7.0);
    double cx = 640, cy = 200, half = 150, lid = 70 * open;
    Path eye;
    eye.MoveTo(cx - half, cy).QuadTo(cx, cy - 2 * lid, cx + half, cy).QuadTo(cx, cy + 2 * lid, cx - half, cy);
    eye.Close();
    c.Save();
    c.Clip(eye);
    c.FillCircle(cx, cy, 52 * open + 1, Teal());
    c.FillCircle(cx, cy, 22 * open + 0.5, Rgb(0x000000));
    c.FillCircle(cx + 14, cy - 16, 7 * open, Rgb(0xFFFFFF, 0.9f));
    c.Restore();
    c.Stroke(eye, Rgb(0xFFFFFF), 6, Cap::kRound, Join::kRound);
    if (f >= 7) {
      double t = (f - 7) / 4.0;
      Path rays;
      for (int i = 0; i < 10; ++i) {
        double a = kPi + kPi * (i + 0.5) / 10;  // the upper half
        double r0 = 100 + 10 * t, r1 = r0 + 22 + 14 * t;
        rays.MoveTo(cx + 1.7 * r0 * std::cos(a), cy + r0 * std::sin(a));
        rays.LineTo(cx + 1.7 * r1 * std::cos(a), cy + r1 * std::sin(a));
      }
      c.Stroke(rays, Rgb(0xFFFFFF, static_cast<float>(0.4 + 0.6 * t)), 5, Cap::kRound);
    }
  });
  warning.textureGroup = "WarningScreen";
  // At o_loading's image_speed 3: the eye opens over about a second.
  warning.framesPerStep = 0.15f;
  // The light card under the warning text and sign, placed like the eye: the text is drawn
  // in the draw colour the frame's earlier drawing left, which is black, so the card is
  // what makes it readable. It never changes shape, so it is one still picture rather than
  // a part of each of the eye's frames, cut into four frames the start screen fades in at
  // one alpha while the eye opens: 0 the body between the rounded ends (every texel
  // opaque, so the runner can draw it without blending), 1 and 2 the left and right ends,
  // 3 the teal top edge, which goes over the others. The cuts lie on pixel edges: the
  // pieces side by side are the card drawn whole.
  Sprite& card = set.Add(175, "spr_warning_card", 1280, 720, 640, 200, 4, [](Canvas& c, int f) {
    constexpr double kLeft = 150, kTop = 470, kWidth = 980, kHeight = 240, kRadius = 18;
    if (f == 3) {
      c.Fill(Path().RoundRect(kLeft, kTop, kWidth, 8, 4), Teal());
      return;
    }
    const double from = f == 2 ? kLeft + kWidth - kRadius : f == 1 ? kLeft : kLeft + kRadius;
    const double width = f == 0 ? kWidth - 2 * kRadius : kRadius;
    c.Save();
    c.Clip(Path().Rect(from, kTop, width, kHeight));
    c.Fill(Path().RoundRect(kLeft, kTop, kWidth, kHeight, kRadius), Rgb(pal::kLight));
    c.Restore();
  });
  card.textureGroup = "WarningScreen";
  // The intro: a band of hexagons pops in cell by cell behind where the name will appear.
  Sprite& intro = set.Add(85, "spr_intro", 500, 200, kCentre, kCentre, 30, [](Canvas& c, int f) {
    const int n = 11;
    const double r = 22, pitch = 43;
    for (int i = 0; i < n; ++i) {
      double t = (f - 1.8 * i) / 5.0;
      if (t <= 0) continue;
      double grow = t < 1 ? Ease(t) * 1.12 : 1.12 - 0.12 * Ease(t - 1);
      double cx = 250 + (i - (n - 1) / 2.0) * pitch, cy = 100 + (i % 2 ? 9 : -9);
      Path hex = Path().Polygon(RegularPolygon(cx, cy, r * grow, 6, -90));
      float settle = static_cast<float>(Ease((f - 22) / 7.0));
      c.Fill(hex, Mix(Rgb(pal::kTealDark, 0.85f), Rgb(0x2A2A2A, 0.9f), settle));
      c.Stroke(hex, Mix(Rgb(0xFFFFFF), Teal(), settle), 2.5, Cap::kButt, Join::kRound);
    }
    if (f >= 24) {
      float glow = static_cast<float>(Ease((f - 24) / 5.0));
      c.Stroke(Path().RoundRect(8, 48, 484, 104, 52), Teal(0.6f * glow), 3);
    }
  });
  intro.textureGroup = "IntroAnimations";
  // At o_loading's image_speed 3 the 30 frames take 100 steps: long enough to be seen
  // once the window is up, the name fading in over them.
  intro.framesPerStep = 0.1f;
  set.Add(86, "spr_intro_name", 500, 60, kCentre, kCentre, 1, [](Canvas& c, int) {
    const std::string name = "GLIMMERFOLD";
    double size = 42, spacing = 6;
    double total = 0;
    for (char ch : name) total += Canvas::TextWidth(std::string(1, ch), size, Face::kSansBold) + spacing;
    total -= spacing;
    double x = 250 - total / 2;
    Path word;
    for (char ch : name) {
      std::string s(1, ch);
      word.Append(Canvas::TextPath(s, x, 45, size, Face::kSansBold, Align::kLeft));
      x += Canvas::TextWidth(s, size, Face::kSansBold) + spacing;
    }
    c.Stroke(word, Rgb(0x000000, 0.8f), 5, Cap::kRound, Join::kRound);
    c.Fill(word, Rgb(0xFFFFFF));
  }).textureGroup = "IntroAnimations";
}

// ---- title prompts ----------------------------------------------------------------
// Pictures, not words, so that the title reads the same in every language of the game:
// the device the player uses (the mouse with its left button lit, the space bar, the pad's
// A button) and a start triangle. Frame 0 is bright, frame 1 dimmed (the blink).
enum class PromptDevice { kMouse, kKeys, kPad };

void PaintPrompt(Canvas& c, int frame, PromptDevice device) {
  const bool bright = frame == 0;
  const float ink = bright ? 1.0f : 0.55f;
  c.Fill(Path().RoundRect(62, 6, 136, 48, 24), Rgb(0x1A1A1A, 0.88f));
  if (bright) c.Stroke(Path().RoundRect(63, 7, 134, 46, 23), Teal(), 2.5);
  const double iconCx = 110, cy = 30;
  switch (device) {
    case PromptDevice::kMouse: {
      Path body = Path().RoundRect(iconCx - 12, cy - 18, 24, 36, 12);
      c.Save();
      c.Clip(body);
      c.FillRect(iconCx - 12, cy - 18, 12, 15, Teal(ink));
      c.Restore();
      c.Stroke(body, Rgb(0xFFFFFF, ink), 2.5);
      c.Line(iconCx, cy - 18, iconCx, cy - 3, Rgb(0xFFFFFF, ink), 2);
      c.Line(iconCx - 12, cy - 3, iconCx + 12, cy - 3, Rgb(0xFFFFFF, ink), 2);
      break;
    }
    case PromptDevice::kKeys: {
      c.Fill(Path().RoundRect(iconCx - 32, cy - 11, 64, 24, 5), Rgb(0x0E0E0E));
      c.Fill(Path().RoundRect(iconCx - 32, cy - 13, 64, 24, 5), Rgb(0x4A4A4A));
      c.Stroke(Path().Polyline({{iconCx - 14, cy - 6}, {iconCx - 14, cy + 3}, {iconCx + 14, cy + 3}, {iconCx + 14, cy - 6}}),
               Rgb(0xFFFFFF, ink), 2.5, Cap::kRound, Join::kRound);
      break;
    }
    case PromptDevice::kPad:
      c.FillCircle(iconCx, cy, 16, Teal(ink));
      c.TextCentred("A", iconCx, cy, 19, Face::kSansBold, Solid(Rgb(0xFFFFFF)));
      break;
  }
  const double tx = iconCx + 44;
  c.Fill(Path().Polygon({{tx - 9, cy - 12}, {tx - 9, cy + 12}, {tx + 12, cy}}), Rgb(0xFFFFFF, ink));
}

void AddPrompts(SpriteSet& set) {
  set.Add(42, "spr_prompt_mouse", 260, 60, kCentre, kCentre, 2,
          [](Canvas& c, int f) { PaintPrompt(c, f, PromptDevice::kMouse); });
  set.Add(43, "spr_prompt_keyboard", 260, 60, kCentre, kCentre, 2,
          [](Canvas& c, int f) { PaintPrompt(c, f, PromptDevice::kKeys); });
  set.Add(44, "spr_prompt_gamepad", 260, 60, kCentre, kCentre, 2,
          [](Canvas& c, int f) { PaintPrompt(c, f, PromptDevice::kPad); });
}

// ---- level select: the tumbling-blocks ground and the bridges -------------------------
// A cube of edge s seen corner-on is a pointy-top hexagon s x sqrt(3) wide; the pattern
// repeats every round(s sqrt 3) across and 3 s down. s = 71 makes the width 123 px
// (122.98), which keeps the tile seamless.
constexpr int kCubeEdge = 71, kCubeTileW = 123, kCubeTileH = 3 * kCubeEdge;

void PaintCubes(Canvas& c, uint32_t top, uint32_t left, uint32_t right, uint32_t edge) {
  c.Clear(Rgb(left));
  const double s = kCubeEdge, w = kCubeTileW;
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      for (int odd = 0; odd < 2; ++odd) {
        double cx = i * w + odd * w / 2, cy = j * 3 * s + odd * 1.5 * s;
        std::vector<Point> topFace = {{cx, cy - s}, {cx + w / 2, cy - s / 2}, {cx, cy}, {cx - w / 2, cy - s / 2}};
        std::vector<Point> leftFace = {{cx - w / 2, cy - s / 2}, {cx, cy}, {cx, cy + s}, {cx - w / 2, cy + s / 2}};
        std::vector<Point> rightFace = {{cx, cy}, {cx + w / 2, cy - s / 2}, {cx + w / 2, cy + s / 2}, {cx, cy + s}};
        c.Fill(Path().Polygon(topFace), Rgb(top));
        c.Fill(Path().Polygon(leftFace), Rgb(left));
        c.Fill(Path().Polygon(rightFace), Rgb(right));
        Path edges;
        edges.Polygon({{cx, cy - s}, {cx + w / 2, cy - s / 2}, {cx + w / 2, cy + s / 2}, {cx, cy + s},
                       {cx - w / 2, cy + s / 2}, {cx - w / 2, cy - s / 2}});
        edges.MoveTo(cx, cy).LineTo(cx, cy + s);
        edges.MoveTo(cx, cy).LineTo(cx + w / 2, cy - s / 2);
        edges.MoveTo(cx, cy).LineTo(cx - w / 2, cy - s / 2);
        c.Stroke(edges, Rgb(edge), 1.2);
      }
    }
  }
}

struct BridgeSpec {
  int index;
  const char* name;
  Point towards;  // the neighbour button's centre, from this button's
  double from, to;  // the deck's span along that direction
  Point anchor;  // where the level select places the bridge, from the button's centre
};

void AddBridge(SpriteSet& set, const BridgeSpec& b) {
  double len = std::hypot(b.towards.x, b.towards.y);
  Point u{b.towards.x / len, b.towards.y / len};
  Point p0{u.x * b.from, u.y * b.from}, p1{u.x * b.to, u.y * b.to};
  const double margin = 10;
  double minX = std::floor(std::min(p0.x, p1.x) - margin), minY = std::floor(std::min(p0.y, p1.y) - margin);
  double maxX = std::ceil(std::max(p0.x, p1.x) + margin), maxY = std::ceil(std::max(p0.y, p1.y) + margin);
  int w = static_cast<int>(maxX - minX), h = static_cast<int>(maxY - minY);
  int ox = static_cast<int>(b.anchor.x - minX), oy = static_cast<int>(b.anchor.y - minY);
  set.Add(b.index, b.name, w, h, ox, oy, 8, [=](Canvas& c, int f) {
    c.Translate(-minX, -minY);
    double t = (f + 1) / 8.0;
    Point end{p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t};
    c.Line(p0.x, p0.y, end.x, end.y, Rgb(pal::kRim), 15, Cap::kRound);
    c.Line(p0.x, p0.y, end.x, end.y, Grey(0xDE), 9, Cap::kRound);
    c.Line(p0.x, p0.y, end.x, end.y, Teal(), 3, Cap::kRound);
  }).preciseMask = true;
}

void AddLevelSelectGround(SpriteSet& set) {
  set.Add(81, "spr_cubes_a", kCubeTileW, kCubeTileH, 0, 0, 1, [](Canvas& c, int) {
    PaintCubes(c, 0xEDEDED, 0xD6D6D6, 0xC2C2C2, 0xB4B4B4);
  }).tiled = true;
  set.Add(82, "spr_cubes_b", kCubeTileW, kCubeTileH, 0, 0, 1, [](Canvas& c, int) {
    PaintCubes(c, 0xE3EAEE, 0xC9D4DB, 0xB1C0CA, 0xA2B2BD);
  }).tiled = true;
  // Buttons sit 166 px apart across and down, columns staggered by 83; each bridge spans
  // the gap between two rims, placed by the level select at its anchor.
  AddBridge(set, {61, "spr_bridge_ne", {166, -83}, 66, 120, {96, -48}});
  AddBridge(set, {69, "spr_bridge_se", {166, 83}, 66, 120, {106, 48}});
  AddBridge(set, {78, "spr_bridge_s", {0, 166}, 66, 100, {0, 78}});
}

// ---- settings previews (640 x 360): off in frame 0, on in frame 1 ---------------------
void MiniHexButton(Canvas& c, double cx, double cy, double k, bool locked, uint32_t picture) {
  std::vector<Point> win = ButtonHexagon(cx, cy, 121 * k, 132 * k, 30 * k);
  c.Fill(Path().Polygon(win), locked ? Grey(0xD3) : Rgb(picture));
  if (!locked) {
    c.Save();
    c.Clip(Path().Polygon(win));
    for (int i = -3; i <= 3; ++i) c.FillRect(cx + i * 18 * k - 5 * k, cy - 70 * k, 10 * k, 140 * k, Rgb(0xFFFFFF, 0.35f));
    c.Restore();
  }
  c.Stroke(Path().Polygon(OffsetPolygon(win, 3 * k)), Rgb(pal::kRim), 6 * k, Cap::kButt, Join::kRound);
  if (locked) {
    c.Stroke(PadlockShackle(cx, cy, 34 * k, false), Rgb(pal::kDark), 3.6 * k);
    c.Fill(PadlockBody(cx, cy, 34 * k), Rgb(pal::kDark));
  }
}

void PaintLevelSelectPreview(Canvas& c, bool unlocked) {
  Canvas cubes(kCubeTileW, kCubeTileH);
  PaintCubes(cubes, 0xEDEDED, 0xD6D6D6, 0xC2C2C2, 0xB4B4B4);
  c.Save();
  c.Scale(0.6, 0.6);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 10; ++x) c.DrawCanvas(cubes, x * kCubeTileW, y * kCubeTileH);
  c.Restore();
  static const uint32_t kPictures[] = {0x4C4C4C, 0x22A39A, 0x8C8C8C, 0x17736D, 0x5E5E5E, 0x9FDCD6};
  int n = 0;
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 3; ++j) {
      double cx = 120 + 100 * i, cy = 110 + 100 * j - 50 * i + 100;
      if (cy < 40 || cy > 330) continue;
      bool locked = !unlocked && (i + j) >= 3;
      MiniHexButton(c, cx, cy, 0.6, locked, kPictures[n++ % 6]);
    }
  }
}

void PaintPieceRow(Canvas& c, uint32_t ground, uint32_t ink, bool numbers) {
  c.Clear(Rgb(ground));
  for (int i = 0; i < 8; ++i) {
    double x = 80 + (i % 4) * 160, y = 100 + (i / 4) * 160;
    c.Fill(Path().RoundRect(x - 40, y - 40, 80, 80, 8), Rgb(ink));
    if (numbers) {
      Path label = Canvas::TextPath(std::to_string(i + 1), x + 52, y + 56, 26, Face::kSansBold, Align::kCentre);
      c.Stroke(label, Rgb(0xFFFFFF), 5, Cap::kRound, Join::kRound);
      c.Fill(label, Rgb(0x000000));
    }
  }
}

void PaintZollnerPreview(Canvas& c, bool dark) {
  Color ground = dark ? Rgb(0x000000) : Rgb(0xFFFFFF), ink = dark ? Rgb(0xFFFFFF) : Rgb(0x000000);
  c.Clear(ground);
  for (int i = 0; i < 7; ++i) {
    double x = 80 + 80 * i;
    c.Line(x, 0, x, 360, ink, 4);
    for (int k = -1; k < 11; ++k) {
      double y = 19 + 38 * k, d = i % 2 ? 12 : -12;
      c.Line(x - 12, y - d, x + 12, y + d, ink, 3);
    }
  }
}

void PaintCursorPreview(Canvas& c, bool gameCursor) {
  c.Clear(Grey(0x80));
  for (int i = 0; i < 3; ++i) c.FillCircle(160 + 160 * i, 180, 60, Grey(i == 1 ? 0x9A : 0x6A));
  if (gameCursor) {
    Path arrow = PointerArrow(330, 196, 90);
    c.Stroke(arrow, Rgb(0x101010), 10, Cap::kRound, Join::kRound);
    c.Stroke(arrow, Rgb(0xFFFFFF), 6, Cap::kRound, Join::kRound);
    c.Fill(arrow, Teal());
  } else {
    Path arrow = PointerArrow(330, 196, 80);
    c.Stroke(arrow, Rgb(0x000000), 5, Cap::kButt, Join::kMiter);
    c.Fill(arrow, Rgb(0xFFFFFF));
  }
}

// Drawn only on the settings screen: pages of their own, flushed in every other room.
void AddSettingPreviews(SpriteSet& set) {
  const char* group = "SettingPreviews";
  set.Add(84, "spr_preview_darkmode", 640, 360, kCentre, kCentre, 2,
          [](Canvas& c, int f) { PaintZollnerPreview(c, f == 1); }).textureGroup = group;
  set.Add(89, "spr_preview_numbers", 640, 360, kCentre, kCentre, 2,
          [](Canvas& c, int f) { PaintPieceRow(c, 0xE6E6E6, 0x808080, f == 1); }).textureGroup = group;
  set.Add(100, "spr_preview_unlockall", 640, 360, kCentre, kCentre, 2,
          [](Canvas& c, int f) { PaintLevelSelectPreview(c, f == 1); }).textureGroup = group;
  set.Add(101, "spr_preview_cursor", 640, 360, kCentre, kCentre, 2,
          [](Canvas& c, int f) { PaintCursorPreview(c, f == 1); }).textureGroup = group;
}

// ---- the thank-you screen: six small illusions around the title -----------------------
void PaintThankYouPanel(Canvas& c, int frame) {
  c.Fill(Path().RoundRect(4, 4, 120, 120, 14), Rgb(pal::kLight));
  c.Save();
  c.Clip(Path().RoundRect(4, 4, 120, 120, 14));
  Color ink = Rgb(0x000000);
  switch (frame) {
    case 0:  // Hermann grid
      c.FillRect(4, 4, 120, 120, ink);
      for (int k = 0; k < 4; ++k) {
        c.FillRect(4 + 8 + 30 * k, 4, 8, 120, Rgb(0xFFFFFF));
        c.FillRect(4, 4 + 8 + 30 * k, 120, 8, Rgb(0xFFFFFF));
      }
      break;
    case 1:  // café wall
      for (int r = 0; r < 6; ++r) {
        for (int b = -1; b < 6; ++b)
          c.FillRect(4 + b * 28 + (r % 2) * 7, 4 + r * 20, 14, 20, ink);
        c.FillRect(4, 4 + r * 20 - 1, 120, 2, Grey(0x80));
      }
      break;
    case 2:  // Ebbinghaus
      c.FillCircle(64, 64, 12, Rgb(pal::kTeal));
      for (int i = 0; i < 6; ++i) {
        double a = 2 * kPi * i / 6;
        c.FillCircle(64 + 36 * std::cos(a), 64 + 36 * std::sin(a), 17, Grey(0x55));
      }
      break;
    case 3: {  // Müller-Lyer
      Path p;
      for (int row = 0; row < 2; ++row) {
        double y = 44 + 40 * row, d = row == 0 ? 12 : -12;
        p.MoveTo(24, y).LineTo(104, y);
        p.MoveTo(24 + d, y - 12).LineTo(24, y).LineTo(24 + d, y + 12);
        p.MoveTo(104 - d, y - 12).LineTo(104, y).LineTo(104 - d, y + 12);
      }
      c.Stroke(p, ink, 4, Cap::kRound, Join::kRound);
      break;
    }
    case 4: {  // illusory triangle
      for (int i = 0; i < 3; ++i) {
        double a = (90 + 120 * i) * kPi / 180;
        double x = 64 + 38 * std::cos(a), y = 70 - 38 * std::sin(a);
        Path pie;
        double dir = std::atan2(70 - y, 64 - x) * 180 / kPi;
        pie.MoveTo(x, y).Arc(x, y, 17, dir + 30, dir + 330).Close();
        c.Fill(pie, ink);
      }
      break;
    }
    default: {  // Zöllner
      for (int i = 0; i < 4; ++i) {
        double x = 22 + 28 * i;
        c.Line(x, 4, x, 124, ink, 3);
        for (int k = 0; k < 7; ++k) {
          double y = 10 + 18 * k, d = i % 2 ? 7 : -7;
          c.Line(x - 7, y - d, x + 7, y + d, ink, 2);
        }
      }
      break;
    }
  }
  c.Restore();
  c.Stroke(Path().RoundRect(4, 4, 120, 120, 14), Teal(), 3);
}

}  // namespace

void AddScreenSprites(SpriteSet& set) {
  AddStartScreen(set);
  AddPrompts(set);
  AddLevelSelectGround(set);
  AddSettingPreviews(set);
  set.Add(46, "spr_thankyou", 128, 128, kCentre, kCentre, 6, PaintThankYouPanel);
}

}  // namespace gameart
