// The small pictures the level buttons animate inside their hexagonal window. Pictures
// drawn untinted carry their own dark ink (the window behind them is light); tiles that
// fill the whole window are opaque and repeat seamlessly.
#include <cmath>

#include "shapes.h"
#include "sprite_set.h"

namespace gameart {

namespace {

constexpr double kPi = 3.14159265358979323846;

Color Ink() { return Rgb(pal::kInk); }

void AddSizePreviews(SpriteSet& set) {
  // Müller-Lyer: a line with fins; frame 0 fins open outwards, frame 1 arrow heads.
  set.Add(29, "spr_preview_mullerlyer", 30, 100, kCentre, kCentre, 2, [](Canvas& c, int f) {
    c.Line(15, 14, 15, 86, Ink(), 3, Cap::kRound);
    double d = f == 0 ? -9 : 9;  // fin direction along the line
    Path fins;
    for (double y : {14.0, 86.0}) {
      double s = y < 50 ? 1 : -1;
      fins.MoveTo(15 - 9, y + d * s).LineTo(15, y).LineTo(15 + 9, y + d * s);
    }
    c.Stroke(fins, Ink(), 3, Cap::kRound, Join::kRound);
  });
  // Ebbinghaus: a teal centre in a ring of small (frame 0) or large (frame 1) circles.
  set.Add(64, "spr_preview_ebbinghaus", 70, 70, kCentre, kCentre, 2, [](Canvas& c, int f) {
    int n = f == 0 ? 8 : 5;
    double dist = f == 0 ? 18 : 23, r = f == 0 ? 5 : 10;
    for (int i = 0; i < n; ++i) {
      double a = 2 * kPi * i / n;
      c.FillCircle(35 + dist * std::cos(a), 35 + dist * std::sin(a), r, Grey(0x44));
    }
    c.FillCircle(35, 35, 8, Rgb(pal::kTeal));
  });
  // The T illusion: the bar stays, the stem breathes around equal length (tinted black).
  set.Add(71, "spr_preview_t", 60, 60, kCentre, kCentre, 10, [](Canvas& c, int f) {
    double stem = 42 + 6 * std::sin(2 * kPi * f / 10);
    c.Line(9, 10, 51, 10, Rgb(0xFFFFFF), 4, Cap::kButt);
    c.Line(30, 10, 30, 10 + stem, Rgb(0xFFFFFF), 4, Cap::kButt);
  });
}

void AddGeometricPreviews(SpriteSet& set) {
  // Zöllner: one hatched line; the hatch period is the level's 38 px.
  set.Add(13, "spr_preview_zollner", 40, 400, kCentre, kCentre, 1, [](Canvas& c, int) {
    c.Line(20, 0, 20, 400, Ink(), 3);
    for (int k = -6; k <= 6; ++k) {
      double y = 200 + 38.0 * k;
      c.Line(20 - 12, y - 12, 20 + 12, y + 12, Ink(), 2.5);
    }
  });
  // Ehrenstein/Orbison: two of the level's concentric-circle tiles, one above the other.
  set.Add(173, "spr_preview_orbison", 75, 150, 37, 75, 1, [](Canvas& c, int) {
    for (double cy : {37.5, 112.5})
      for (double r = 6; r <= 36; r += 6) c.Stroke(Path().Circle(37.5, cy, r), Grey(0x6A), 1.5);
  }).tiled = true;
}

void AddLightnessPreviews(SpriteSet& set) {
  // Hermann: a 72-px tile of the grid (a sixth of it street, as in the level). The
  // button draws three columns left of its centre and two rows below it; an origin at
  // the bottom-left corner makes those cover the whole window.
  set.Add(24, "spr_preview_hermann", 72, 72, 0, 72, 1, [](Canvas& c, int) {
    c.Clear(Rgb(0x000000));
    c.FillRect(60, 0, 12, 72, Rgb(0xFFFFFF));
    c.FillRect(0, 60, 72, 12, Rgb(0xFFFFFF));
  }).tiled = true;
  // Coloured shadows: white surround and centre patch, tinted by the button.
  set.Add(17, "spr_preview_colour_tile", 240, 240, kCentre, kCentre, 2, [](Canvas& c, int f) {
    if (f == 0)
      c.Fill(Path().RoundRect(0, 0, 240, 240, 24), Rgb(0xFFFFFF));
    else
      c.Fill(Path().RoundRect(72, 72, 96, 96, 10), Rgb(0xFFFFFF));
  });
  // Checker shadow: one ray of the radial backdrop, and the grey square that drifts over it.
  set.Add(7, "spr_preview_ray", 1000, 40, kCentre, kCentre, 1, [](Canvas& c, int) {
    c.Fill(Path().Polygon({{0, 20}, {500, 0}, {1000, 20}, {500, 40}}), Grey(0x5A));
  });
  set.Add(62, "spr_preview_checker_square", 100, 100, kCentre, kCentre, 1, [](Canvas& c, int) {
    c.Fill(Path().RoundRect(0, 0, 100, 100, 8), Rgb(pal::kMid));
  });
  // Munker: red and blue rows with grey bars on the red (left) and the blue (right);
  // three columns and eleven rows of it fill the window.
  set.Add(172, "spr_preview_munker", 64, 14, 0, 7, 1, [](Canvas& c, int) {
    c.FillRect(0, 0, 64, 7, Rgb(0xE0393E));
    c.FillRect(0, 7, 64, 7, Rgb(0x2F5BD3));
    c.FillRect(6, 0, 22, 6, Rgb(pal::kMid));
    c.FillRect(38, 7, 22, 6, Rgb(pal::kMid));
  }).tiled = true;
}

void AddModePreviews(SpriteSet& set) {
  // The tutorial's pattern: the primer's shapes on a light ground; its icon a question.
  // Scroll periods 60 and 40 are the button's. The 4 x 5 copies scroll right and up; an
  // origin at the middle of the top edge keeps the window covered at both ends of the scroll.
  set.Add(80, "spr_preview_tutorial_tile", 60, 40, 30, 0, 1, [](Canvas& c, int) {
    c.Clear(Grey(0xEE));
    c.Stroke(Path().RoundRect(6, 8, 18, 18, 2), Grey(0xC4), 2);
    c.Stroke(Path().Circle(45, 17, 9), Grey(0xC4), 2);
  }).tiled = true;
  set.Add(79, "spr_preview_tutorial_icon", 60, 60, kCentre, kCentre, 1, [](Canvas& c, int) {
    c.FillCircle(30, 30, 26, Rgb(pal::kTeal));
    c.Stroke(Path().Circle(30, 30, 26), Rgb(0xFFFFFF), 2.5);
    c.TextCentred("?", 30, 31, 34, Face::kSansBold, Solid(Rgb(0xFFFFFF)));
  });
  // The shuffle pattern: scattered small squares and dots, light.
  set.Add(72, "spr_preview_shuffle_tile", 25, 16, 12, 8, 1, [](Canvas& c, int) {
    c.Clear(Grey(0xEA));
    c.Fill(Path().RoundRect(3, 3, 7, 7, 1.5), Grey(0xC8));
    c.FillCircle(18.5, 11, 3, Rgb(pal::kTealLight));
  }).tiled = true;
}

}  // namespace

void AddPreviewSprites(SpriteSet& set) {
  AddSizePreviews(set);
  AddGeometricPreviews(set);
  AddLightnessPreviews(set);
  AddModePreviews(set);
}

}  // namespace gameart
