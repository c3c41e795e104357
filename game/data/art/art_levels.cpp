// The illusions' own pictures: pieces, overlays and the layer pictures of the level rooms.
// The geometry the level code relies on (grid pitch, brick period, hatch period, stripe
// spacing) is written out as constants next to the painter that draws it.
#include <cmath>

#include "levels/geometric/cafe_row.h"
#include "levels/lightness/colour_piece.h"
#include "shapes.h"
#include "sprite_set.h"

namespace gameart {

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- Hermann grid -------------------------------------------------------------------
// Tiles of 180 px; the streets are 30 px wide and cross at (76, 96), where the level puts
// its first dot; the tile repeats both ways on the layer "Bg".
constexpr int kHermannTile = 180;
constexpr int kHermannCrossX = 76, kHermannCrossY = 96, kHermannStreet = 30;

enum class HermannLook { kWhiteStreets, kScintillating, kGreyStreets };

void PaintHermannTile(Canvas& c, HermannLook look) {
  c.Clear(Rgb(0x000000));
  Color street = look == HermannLook::kWhiteStreets    ? Rgb(0xFFFFFF)
                 : look == HermannLook::kScintillating ? Grey(0x8C)
                                                       : Grey(0xA8);
  int half = kHermannStreet / 2;
  c.FillRect(kHermannCrossX - half, 0, kHermannStreet, kHermannTile, street);
  c.FillRect(0, kHermannCrossY - half, kHermannTile, kHermannStreet, street);
  if (look == HermannLook::kScintillating) c.FillCircle(kHermannCrossX, kHermannCrossY, 18, Rgb(0xFFFFFF));
}

// A soft dot: opaque inside `core`, fading out by `edge`.
void SoftDot(Canvas& c, double cx, double cy, double core, double edge, Color col) {
  c.Fill(Path().Circle(cx, cy, edge),
         Radial({cx, cy}, core, edge, {{0, col}, {1, WithAlpha(col, 0)}}));
}

void AddHermann(SpriteSet& set) {
  auto tile = [&](int index, const char* name, HermannLook look) {
    set.Add(index, name, kHermannTile, kHermannTile, 0, 0, 1,
            [look](Canvas& c, int) { PaintHermannTile(c, look); })
        .tiled = true;
  };
  tile(0, "spr_hermann_scintillating", HermannLook::kScintillating);
  tile(1, "spr_hermann_grid", HermannLook::kWhiteStreets);
  tile(3, "spr_hermann_grey", HermannLook::kGreyStreets);

  // The calibration picture: one crossing of the same grid, at (92, 93).
  set.Add(2, "spr_hermann_calibration", 184, 186, 0, 0, 1, [](Canvas& c, int) {
    c.Clear(Rgb(0x000000));
    int half = kHermannStreet / 2;
    c.FillRect(92 - half, 0, kHermannStreet, 186, Rgb(0xFFFFFF));
    c.FillRect(0, 93 - half, 184, kHermannStreet, Rgb(0xFFFFFF));
    c.Stroke(Path().Rect(1, 1, 182, 184), Grey(0x5A), 2);
  });

  // The faker's dot, drawn faintly at a crossing: it has to look like the illusory spot.
  set.Add(8, "spr_hermann_dot", 40, 40, kCentre, kCentre, 2, [](Canvas& c, int f) {
    if (f == 0)
      SoftDot(c, 20, 20, 6, 15, Grey(0x20));
    else
      SoftDot(c, 20, 20, 8, 14, Grey(0x10));
  });
  set.Add(9, "spr_hermann_dot_disc", 40, 40, kCentre, kCentre, 1,
          [](Canvas& c, int) { SoftDot(c, 20, 20, 9, 12, Grey(0x00)); });
  // The cover drawn black over dots that are out of the round.
  set.Add(10, "spr_hermann_cover", 180, 180, 0, 0, 1,
          [](Canvas& c, int) { c.Clear(Rgb(0xFFFFFF)); });
  set.Add(23, "spr_hermann_distraction", 40, 40, kCentre, kCentre, 1,
          [](Canvas& c, int) { SoftDot(c, 20, 20, 7, 16, Grey(0x46)); });
  set.Add(25, "spr_hermann_shadow", 160, 160, kCentre, kCentre, 1, [](Canvas& c, int) {
    c.Fill(Path().Circle(80, 80, 80),
           Radial({80, 80}, 0, 80,
                  {{0, Rgb(0x000000, 0.55f)}, {0.55, Rgb(0x000000, 0.35f)}, {1, Rgb(0x000000, 0)}}));
  });
}

// ---- Coloured shadows ---------------------------------------------------------------
// White pieces tinted by the level: frame 0 the surround, frame 1 the patch.
void AddColourPieces(SpriteSet& set) {
  using colour_piece::kSize;
  set.Add(26, "spr_colour_piece", kSize, kSize, kCentre, kCentre, 2, [](Canvas& c, int f) {
    const colour_piece::Square& q = f == 0 ? colour_piece::kSurround : colour_piece::kPatch;
    c.Fill(Path().RoundRect(q.left, q.left, q.size, q.size, q.radius), Rgb(0xFFFFFF));
  });
  set.Add(18, "spr_colour_piece_round", kSize, kSize, kCentre, kCentre, 2, [](Canvas& c, int f) {
    const colour_piece::Square& q = f == 0 ? colour_piece::kRoundSurround : colour_piece::kRoundPatch;
    c.FillCircle(q.left + q.radius, q.left + q.radius, q.radius, Rgb(0xFFFFFF));
  });
  set.Add(108, "spr_white", 64, 64, 0, 0, 1, [](Canvas& c, int) { c.Clear(Rgb(0xFFFFFF)); })
      .magnified = true;
}

// ---- Zöllner ------------------------------------------------------------------------
// The long line with its hatches every 38 px (the scroll jumps back by one period).
constexpr int kZollnerPeriod = 38;

void PaintZollnerLine(Canvas& c, double x, double top, double bottom, double lineW,
                      double hatchHalf, double hatchW, bool hatched, Color col) {
  c.Line(x, top, x, bottom, col, lineW);
  if (!hatched) return;
  double mid = (top + bottom) / 2;
  int reach = static_cast<int>((bottom - top) / 2 / kZollnerPeriod) + 1;
  for (int k = -reach; k <= reach; ++k) {
    double y = mid + k * kZollnerPeriod;
    c.Line(x - hatchHalf, y - hatchHalf, x + hatchHalf, y + hatchHalf, col, hatchW);
  }
}

void AddZollner(SpriteSet& set) {
  // A line's number label stands 347 px below the line's origin (the point it turns about),
  // so the line hangs from above the room's top edge (the lines stand at y 360) and ends,
  // fading out, 295 px below its origin: scrolled a whole hatch period down it still stays
  // clear of the label.
  constexpr int kAbove = 440, kBelow = 295, kHeight = kAbove + kBelow, kFade = 40;
  set.Add(27, "spr_zollner_line", 60, kHeight, 30, kAbove, 2, [](Canvas& c, int f) {
    PaintZollnerLine(c, 30, 0, kHeight, 6, 19, 4, f == 0, Rgb(0xFFFFFF));
    c.SetBlend(Blend::kErase);
    for (int row = 0; row < kFade; ++row) {  // erased a little more on every row down
      c.SetAlpha((row + 0.5) / kFade);
      c.FillRect(0, kHeight - kFade + row, 60, 1, Rgb(0xFFFFFF));
    }
    c.SetAlpha(1);
    c.SetBlend(Blend::kOver);
  });
  // The overlay of step 5: loose hatches over the whole field, half transparent, tiled.
  set.Add(103, "spr_zollner_foreground", 76, 76, 0, 0, 1, [](Canvas& c, int) {
    Color col = Grey(0x80, 0.55f);
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 2; ++i) {
        double x = 19 + 38 * i + (j % 2) * 19, y = 9.5 + 19 * j;
        double d = j % 2 == 0 ? 9 : -9;  // rows alternate their slant
        for (int ox = -1; ox <= 1; ++ox)
          for (int oy = -1; oy <= 1; ++oy)
            c.Line(x + 76 * ox - 9, y + 76 * oy - d, x + 76 * ox + 9, y + 76 * oy + d, col, 3,
                   Cap::kRound);
      }
    }
  }).tiled = true;
}

// ---- Café wall ----------------------------------------------------------------------
// A row of 72-px bricks, black and white, period 144, with mortar at its top and bottom
// edges; neighbouring rows use frames 0 and 1, shifted by half a brick. The level draws
// upright rows from the same description (cafe_row.h).
constexpr int kCafeWidth = cafe_row::kWidth, kCafeHeight = cafe_row::kHeight;

enum class CafeLayer { kRow, kInverted, kProof, kMortarOnly };

void PaintCafeRow(Canvas& c, int frame, const cafe_row::Look& look, CafeLayer layer) {
  int top = look.mortar, bottom = kCafeHeight - look.mortar;
  if (layer != CafeLayer::kMortarOnly) {
    cafe_row::ForEachBrick(frame, [&](int x, int w, bool dark) {
      if (layer == CafeLayer::kInverted) dark = !dark;
      Color col;
      if (layer == CafeLayer::kProof)
        col = dark ? Grey(0x5C) : Grey(0xA8);
      else
        col = dark ? Rgb(0x000000) : Rgb(0xFFFFFF);
      c.FillRect(x, top, w, bottom - top, col);
    });
  }
  if (layer == CafeLayer::kInverted) return;  // the base row's mortar shows through
  Color mortar = layer == CafeLayer::kProof ? Rgb(pal::kTeal) : Rgb(look.mortarRgb);
  c.FillRect(0, 0, kCafeWidth, top, mortar);
  c.FillRect(0, bottom, kCafeWidth, kCafeHeight - bottom, mortar);
}

void AddCafeWall(SpriteSet& set) {
  // The rows are drawn only by the café wall and its level button's preview: pages of
  // their own, flushed in every other room.
  auto row = [&](int index, const char* name, const cafe_row::Look& look) {
    set.Add(index, name, kCafeWidth, kCafeHeight, kCentre, kCentre, 4, [&look](Canvas& c, int f) {
      PaintCafeRow(c, f, look, f < 2 ? CafeLayer::kRow : CafeLayer::kInverted);
    }).textureGroup = "CafeWall";
  };
  row(65, "spr_cafe_row", cafe_row::kNormal);
  row(67, "spr_cafe_row_fine", cafe_row::kFine);
  set.Add(66, "spr_cafe_proof", kCafeWidth, kCafeHeight, kCentre, kCentre, 2,
          [](Canvas& c, int f) { PaintCafeRow(c, f, cafe_row::kNormal, CafeLayer::kProof); })
      .textureGroup = "CafeWall";
  // Over the faker's row, which is drawn twice as high behind its neighbours: its own
  // mortar lines at the row's place, so the seam looks like every other.
  set.Add(68, "spr_cafe_faker_cover", kCafeWidth, kCafeHeight, kCentre, kCentre, 2,
          [](Canvas& c, int f) {
            PaintCafeRow(c, 0, f == 0 ? cafe_row::kNormal : cafe_row::kFine, CafeLayer::kMortarOnly);
          })
      .textureGroup = "CafeWall";
}

// ---- Munker -------------------------------------------------------------------------
// Rows of two colours, `spacing` px each, period 2 x spacing: the lines' grey bars lie on
// the red rows of odd lines and on the blue rows of even lines.
constexpr uint32_t kMunkerRed = 0xE0393E, kMunkerBlue = 0x2F5BD3;

void PaintMunker(Canvas& c, int spacing, bool shimmer) {
  int w = c.Width(), h = c.Height();
  for (int y = 0; y < h; y += 2 * spacing) {
    c.FillRect(0, y, w, spacing, Rgb(kMunkerRed));
    c.FillRect(0, y + spacing, w, spacing, Rgb(kMunkerBlue));
  }
  if (!shimmer) return;
  // The tiled variants drift sideways: a soft sheen, one period per tile, shows it.
  c.Fill(Path().Rect(0, 0, w, h),
         Linear({0, 0}, {double(w), 0},
                {{0, Rgb(0xFFFFFF, 0)}, {0.5, Rgb(0xFFFFFF, 0.16f)}, {1, Rgb(0xFFFFFF, 0)}}));
}

void AddMunker(SpriteSet& set) {
  auto stripes = [&](int index, const char* name, int w, int spacing, bool shimmer) {
    set.Add(index, name, w, 2 * spacing, 0, 0, 1,
            [=](Canvas& c, int) { PaintMunker(c, spacing, shimmer); })
        .tiled = true;
  };
  stripes(168, "spr_munker_stripes", 1280, 18, false);
  stripes(169, "spr_munker_stripes_tile", 72, 18, true);
  stripes(170, "spr_munker_fine_tile", 40, 10, true);
  stripes(171, "spr_munker_fine", 1280, 10, false);
}

// ---- Ehrenstein / Orbison -----------------------------------------------------------
void ConcentricCircles(Canvas& c, double cx, double cy, double step, double maxR, double width,
                       Color col) {
  for (double r = step; r <= maxR + 1e-9; r += step) c.Stroke(Path().Circle(cx, cy, r), col, width);
}

void AddEhrenstein(SpriteSet& set) {
  // White patterns (the level tints them) that fade towards their rim.
  Paint fade = Radial({120, 120}, 90, 120, {{0, Rgb(0xFFFFFF)}, {1, Rgb(0xFFFFFF, 0)}});
  set.Add(176, "spr_ehrenstein_circles", 240, 240, kCentre, kCentre, 1, [fade](Canvas& c, int) {
    for (double r = 12; r <= 120; r += 12) c.Stroke(Path().Circle(120, 120, r), fade, 2.2);
  });
  set.Add(177, "spr_ehrenstein_rays", 240, 240, kCentre, kCentre, 1, [fade](Canvas& c, int) {
    Path rays;
    for (int i = 0; i < 48; ++i) {
      double a = 2 * kPi * i / 48;
      rays.MoveTo(120 + 6 * std::cos(a), 120 + 6 * std::sin(a));
      rays.LineTo(120 + 120 * std::cos(a), 120 + 120 * std::sin(a));
    }
    c.Stroke(rays, fade, 1.8);
  });
  // Two fans converging on points above and below the figure.
  set.Add(178, "spr_ehrenstein_fans", 240, 240, kCentre, kCentre, 1, [fade](Canvas& c, int) {
    for (int half = 0; half < 2; ++half) {
      double apexY = half == 0 ? 360 : -120;
      c.Save();
      c.Clip(Path().Rect(0, half == 0 ? 0 : 120, 240, 120));
      Path fan;
      for (int i = -9; i <= 9; ++i) {
        double x = 120 + i * 26;
        fan.MoveTo(120, apexY).LineTo(x + (x - 120) * 0.2, half == 0 ? -10 : 250);
      }
      c.Stroke(fan, fade, 1.8);
      c.Restore();
    }
  });
  set.Add(94, "spr_orbison_tile", 75, 75, 0, 0, 1, [](Canvas& c, int) {
    ConcentricCircles(c, 37.5, 37.5, 6, 36, 1.5, Rgb(0xFFFFFF));
  }).tiled = true;
}

// ---- Checker shadow: the five layer pictures ----------------------------------------
constexpr int kBoardCell = 80;

void PaintBoard(Canvas& c, bool joined) {
  for (int y = 0; y < 720; y += kBoardCell)
    for (int x = 0; x < 1280; x += kBoardCell)
      c.FillRect(x, y, kBoardCell, kBoardCell,
                 ((x / kBoardCell + y / kBoardCell) % 2) ? Grey(0x6A) : Grey(0xC9));
  // A cylinder at the right casts a soft shadow across the middle of the board. It stands
  // clear of the level's progress column and back button along the window's right edge.
  c.Save();
  c.Translate(820, 400);
  c.Rotate(-22);
  c.Scale(2.9, 1);
  c.Fill(Path().Circle(0, 0, 200),
         Radial({0, 0}, 0, 200,
                {{0, Rgb(0x000000, 0.5f)}, {0.6, Rgb(0x000000, 0.45f)}, {1, Rgb(0x000000, 0)}}));
  c.Restore();
  Paint body = Linear({1040, 0}, {1180, 0},
                      {{0, Grey(0x9A)}, {0.35, Grey(0xE4)}, {1, Grey(0x5E)}});
  c.Fill(Path().Rect(1040, 110, 140, 230), body);
  c.Fill(Path().Ellipse(1110, 340, 70, 22), body);
  c.Fill(Path().Ellipse(1110, 110, 70, 22), Grey(0xD8));
  c.Stroke(Path().Ellipse(1110, 110, 70, 22), Grey(0x8E), 2);
  if (!joined) return;
  // The answer: the places of the nine squares joined by bars of their common grey.
  Color mid = Rgb(pal::kMid);
  for (int r = 0; r < 3; ++r) c.FillRect(340, 180 + 180 * r - 12, 600, 24, mid);
  for (int col = 0; col < 3; ++col) c.FillRect(340 + 300 * col - 12, 180, 24, 360, mid);
}

// The layers of one room: pages of their own, flushed in every other room.
void AddCheckerLayers(SpriteSet& set) {
  const char* group = "CheckerShadow";
  set.Add(95, "spr_checker_board", 1280, 720, 0, 0, 1,
          [](Canvas& c, int) { PaintBoard(c, false); }).textureGroup = group;
  // Diagonal stripes, period 80 both ways: one period is the whole picture, which the
  // moving layer tiles over the window. A window-sized copy would hold the same texels
  // sixteen by nine times over, on a page of its own, and read through more memory.
  Sprite& stripes = set.Add(96, "spr_checker_stripes", 80, 80, 0, 0, 1, [](Canvas& c, int) {
    for (int k = -720; k < 1280 + 720; k += 80) {
      c.Fill(Path().Polygon({{double(k), 0}, {k + 40.0, 0}, {k + 40.0 - 720, 720}, {k - 720.0, 720}}),
             Rgb(0x000000, 0.32f));
      c.Fill(Path().Polygon({{k + 40.0, 0}, {k + 80.0, 0}, {k + 80.0 - 720, 720}, {k + 40.0 - 720, 720}}),
             Rgb(0xFFFFFF, 0.32f));
    }
  });
  stripes.tiled = true;
  stripes.textureGroup = group;
  set.Add(97, "spr_checker_radial", 1280, 720, 0, 0, 1, [](Canvas& c, int) {
    const int sectors = 32;
    for (int i = 0; i < sectors; ++i) {
      Path p;
      p.MoveTo(640, 360);
      p.Arc(640, 360, 1600, 360.0 * i / sectors, 360.0 * (i + 1) / sectors);
      p.Close();
      c.Fill(p, i % 2 ? Rgb(0x000000, 0.3f) : Rgb(0xFFFFFF, 0.3f));
    }
  }).textureGroup = group;
  set.Add(98, "spr_checker_finish", 1280, 720, 0, 0, 1,
          [](Canvas& c, int) { PaintBoard(c, true); }).textureGroup = group;
  // Slats in front of the squares: 30 px every 90 px from y 20, shaded like blinds. One
  // period, which the layer repeats down the window: the page keeps only the slat's rows,
  // so the clear rows between slats are not drawn at all, and the slats, opaque, draw
  // unblended.
  Sprite& blinds = set.Add(99, "spr_checker_blinds", 1280, 90, 0, 0, 1, [](Canvas& c, int) {
    c.Fill(Path().Rect(0, 20, 1280, 30), Linear({0, 20.0}, {0, 50.0}, {{0, Grey(0xD6)}, {1, Grey(0x72)}}));
  });
  blinds.tiled = true;
  blinds.textureGroup = group;
}

// ---- Cornsweet ----------------------------------------------------------------------
// Lightness profiles, white (the level tints them): 91 on the square's left edge fades
// into the square (right half), 92 on its right edge (left half); 93 rims a disc of 80.
void AddCornsweet(SpriteSet& set) {
  set.Add(91, "spr_cornsweet_left", 48, 192, kCentre, kCentre, 1, [](Canvas& c, int) {
    c.Fill(Path().Rect(24, 0, 24, 192),
           Linear({24, 0}, {48, 0}, {{0, Rgb(0xFFFFFF)}, {0.45, Rgb(0xFFFFFF, 0.3f)}, {1, Rgb(0xFFFFFF, 0)}}));
  });
  set.Add(92, "spr_cornsweet_right", 48, 192, kCentre, kCentre, 1, [](Canvas& c, int) {
    c.Fill(Path().Rect(0, 0, 24, 192),
           Linear({24, 0}, {0, 0}, {{0, Rgb(0xFFFFFF)}, {0.45, Rgb(0xFFFFFF, 0.3f)}, {1, Rgb(0xFFFFFF, 0)}}));
  });
  set.Add(93, "spr_cornsweet_ring", 180, 180, kCentre, kCentre, 1, [](Canvas& c, int) {
    Path ring;
    ring.Circle(90, 90, 80).Circle(90, 90, 50);
    c.Fill(ring,
           Radial({90, 90}, 50, 80, {{0, Rgb(0xFFFFFF, 0)}, {0.55, Rgb(0xFFFFFF, 0.3f)}, {1, Rgb(0xFFFFFF)}}),
           FillRule::kEvenOdd);
  });
}

// ---- Anomalous motion ---------------------------------------------------------------
// Peripheral-drift discs: rings of cells, each cell a run of four tones; the eye sees
// the rings turn. Frame k is turned by (k - 4) x 3 degrees: frame 4 is home.
constexpr double kDriftStep = 3.0;

void PaintDriftDisc(Canvas& c, double cx, double cy, double radius, double turnDeg,
                    const uint32_t tones[4], const int cellsPerRing[], int rings) {
  c.FillCircle(cx, cy, radius, Grey(0x80));
  double inner = radius * 0.18;
  double band = (radius - inner) / rings;
  for (int ring = 0; ring < rings; ++ring) {
    double r0 = inner + ring * band + 0.8, r1 = inner + (ring + 1) * band - 0.8;
    int cells = cellsPerRing[ring];
    double cellDeg = 360.0 / cells;
    bool reverse = ring % 2 == 1;
    double offset = turnDeg * (reverse ? -1 : 1) + (ring % 2) * cellDeg / 2;
    // Wide dark and light runs, narrow steps between: the asymmetry drives the drift.
    static const double kShare[4] = {0.35, 0.15, 0.35, 0.15};
    for (int k = 0; k < cells; ++k) {
      double a0 = offset + k * cellDeg;
      for (int t = 0; t < 4; ++t) {
        int tone = reverse ? 3 - t : t;
        double span = cellDeg * kShare[tone];
        double a1 = a0 + span + 0.4;  // a hair of overlap hides the seams
        Path p;
        p.Arc(cx, cy, r1, a0, a1);
        p.Arc(cx, cy, r0, a1, a0);
        p.Close();
        c.Fill(p, Rgb(tones[tone]));
        a0 += span;
      }
    }
  }
  c.FillCircle(cx, cy, inner - 1, Grey(0x80));
  c.Stroke(Path().Circle(cx, cy, radius - 0.5), Grey(0x40), 1);
}

void AddAnomalous(SpriteSet& set) {
  static const uint32_t kGreyTones[4] = {0x000000, 0x5A5A5A, 0xFFFFFF, 0xB4B4B4};
  static const uint32_t kTealTones[4] = {0x000000, pal::kTealDark, 0xFFFFFF, pal::kTealLight};
  static const int kCells[3] = {8, 12, 16};
  static const int kPreviewCells[1] = {6};
  set.Add(73, "spr_anomalous_disc", 100, 100, kCentre, kCentre, 8, [](Canvas& c, int f) {
    PaintDriftDisc(c, 50, 50, 48, (f - 4) * kDriftStep, kGreyTones, kCells, 3);
  });
  set.Add(75, "spr_anomalous_disc_teal", 100, 100, kCentre, kCentre, 8, [](Canvas& c, int f) {
    PaintDriftDisc(c, 50, 50, 48, (f - 4) * kDriftStep, kTealTones, kCells, 3);
  });
  set.Add(74, "spr_anomalous_preview", 100, 100, kCentre, kCentre, 8, [](Canvas& c, int f) {
    PaintDriftDisc(c, 50, 50, 48, (f - 4) * kDriftStep, kGreyTones, kPreviewCells, 1);
  });
}

// ---- Pieces drawn magnified, distractions ------------------------------------------
void AddPlainAndDistractions(SpriteSet& set) {
  set.Add(76, "spr_ponzo_bar", 4, 1, 2, 0, 1, [](Canvas& c, int) { c.Clear(Rgb(0xFFFFFF)); })
      .magnified = true;
  set.Add(77, "spr_square", 2, 2, 1, 1, 1, [](Canvas& c, int) { c.Clear(Rgb(0xFFFFFF)); })
      .magnified = true;
  // Bars in front of the level, tinted dark grey and tiled both ways.
  set.Add(70, "spr_jail_bars", 96, 96, 0, 0, 1, [](Canvas& c, int) {
    for (double x : {19.0, 67.0}) c.FillRect(x, 0, 10, 96, Rgb(0xFFFFFF));
  }).tiled = true;
  // The flashlight's hole: clear in the middle, opaque at the rim and corners.
  set.Add(63, "spr_flashlight", 512, 512, kCentre, kCentre, 1, [](Canvas& c, int) {
    c.Fill(Path().Rect(0, 0, 512, 512),
           Radial({256, 256}, 0, 256,
                  {{0, Rgb(0xFFFFFF, 0)}, {0.5, Rgb(0xFFFFFF, 0)}, {0.94, Rgb(0xFFFFFF)}, {1, Rgb(0xFFFFFF)}}));
  });
  set.Add(16, "spr_moving_ring", 200, 200, kCentre, kCentre, 1, [](Canvas& c, int) {
    c.Stroke(Path().Circle(100, 100, 90), Grey(0x18), 12);
  });
}

}  // namespace

void AddLevelSprites(SpriteSet& set) {
  AddHermann(set);
  AddColourPieces(set);
  AddZollner(set);
  AddCafeWall(set);
  AddMunker(set);
  AddEhrenstein(set);
  AddCheckerLayers(set);
  AddCornsweet(set);
  AddAnomalous(set);
  AddPlainAndDistractions(set);
}

}  // namespace gameart
