// Menu pictures: the level button and the round widget, the settings icon sheet, slider
// knobs and badges, marks, cursors, the title and the settings screen's furniture.
// Icons sit on a light disc of their own, so they read on the light level select and on
// the dark settings panel alike; the accent marks what is on, focused or new.
#include <cmath>

#include "shapes.h"
#include "sprite_set.h"

namespace gameart {

namespace {

constexpr double kPi = 3.14159265358979323846;

Color Ink() { return Rgb(pal::kInk); }
Color Teal() { return Rgb(pal::kTeal); }
Color Off() { return Grey(0x9A); }

// ---- level button and round widget --------------------------------------------------
// The button's window is the pointy-top hexagon of the previews' clip mask (121 x 132,
// corners cut 60 x 30). The sprite is only a little larger: the previews lay their
// pictures out from the button's sprite size (the anomalous grid hangs 3 heights above
// it, the colour tiles start a quarter width left of it), which fits a sprite of about
// 130 x 140. The rim straddles the window's edge.
constexpr int kButtonW = 130, kButtonH = 140;
constexpr double kButtonCx = 65, kButtonCy = 70;

std::vector<Point> ButtonWindow() { return ButtonHexagon(kButtonCx, kButtonCy, 121, 132, 30); }

enum class ButtonFrame { kSilhouette, kRim, kHighlight, kWindow };

void PaintButton(Canvas& c, ButtonFrame frame, bool locked) {
  std::vector<Point> window = ButtonWindow();
  switch (frame) {
    case ButtonFrame::kSilhouette:  // never drawn; makes the precise mask the whole button
      c.Fill(Path().Polygon(OffsetPolygon(window, 3)), Rgb(pal::kRim));
      c.Fill(Path().Polygon(window), Rgb(pal::kLight));
      break;
    case ButtonFrame::kRim:
    case ButtonFrame::kHighlight:
      if (locked) {
        // A locked level has no picture: its window is filled and hatched.
        c.Fill(Path().Polygon(window), Grey(0xD3));
        c.Save();
        c.Clip(Path().Polygon(window));
        Path hatch;
        for (int k = -200; k < 200; k += 14) hatch.MoveTo(k, 0).LineTo(k + 140, 140);
        c.Stroke(hatch, Grey(0xC2), 4);
        c.Restore();
      }
      if (frame == ButtonFrame::kRim)  // 2 px over the picture, 3 px outside it
        c.Stroke(Path().Polygon(OffsetPolygon(window, 0.5)), Rgb(pal::kRim), 5, Cap::kButt, Join::kRound);
      else  // thicker inwards, the same outside
        c.Stroke(Path().Polygon(OffsetPolygon(window, -0.5)), Teal(), 7, Cap::kButt, Join::kRound);
      break;
    case ButtonFrame::kWindow:
      c.Fill(Path().Polygon(OffsetPolygon(window, 1)), Rgb(pal::kLight));
      break;
  }
}

void AddButtons(SpriteSet& set) {
  auto button = [&](int index, const char* name, bool locked) {
    set.Add(index, name, kButtonW, kButtonH, kCentre, kCentre, 4,
            [locked](Canvas& c, int f) {
              static const ButtonFrame frames[4] = {ButtonFrame::kSilhouette, ButtonFrame::kRim,
                                                    ButtonFrame::kHighlight, ButtonFrame::kWindow};
              PaintButton(c, frames[f], locked);
            })
        .preciseMask = true;
  };
  button(4, "spr_level_button", false);
  button(22, "spr_level_button_locked", true);
  // The round widget: frame 1 its idle ring, 2 the highlight, 0 the whole disc (mask).
  set.Add(5, "spr_round_button", 84, 84, kCentre, kCentre, 3, [](Canvas& c, int f) {
    if (f == 0) {
      c.FillCircle(42, 42, 38, Rgb(pal::kRim));
    } else if (f == 1) {
      c.Stroke(Path().Circle(42, 42, 35), Rgb(pal::kRim), 5);
    } else {
      c.Stroke(Path().Circle(42, 42, 38.5), Rgb(pal::kTeal, 0.3f), 5);
      c.Stroke(Path().Circle(42, 42, 35), Teal(), 7);
    }
  }).preciseMask = true;
}

// ---- the settings icon sheet --------------------------------------------------------
void IconDisc(Canvas& c, double cx, double cy, double r) {
  c.FillCircle(cx, cy, r, Rgb(pal::kLight));
  c.Stroke(Path().Circle(cx, cy, r - 0.75), Grey(0xD0), 1.5);
}

void SpeakerIcon(Canvas& c, double cx, double cy, double s, bool on) {
  c.Fill(SpeakerGlyph(cx - 0.12 * s, cy, s), on ? Ink() : Off());
  if (on) {
    for (double r : {0.2, 0.36}) {
      Path arc;
      arc.Arc(cx - 0.06 * s, cy, r * s, -45, 45);
      c.Stroke(arc, Teal(), 0.08 * s, Cap::kRound);
    }
  } else {
    c.Stroke(CrossGlyph(cx + 0.28 * s, cy, 0.42 * s), Off(), 0.08 * s, Cap::kRound);
  }
}

void SunIcon(Canvas& c, double cx, double cy, double s, Color col, double rays) {
  c.FillCircle(cx, cy, 0.18 * s, col);
  Path p;
  for (int i = 0; i < 8; ++i) {
    double a = 2 * kPi * i / 8;
    p.MoveTo(cx + 0.28 * s * std::cos(a), cy + 0.28 * s * std::sin(a));
    p.LineTo(cx + (0.28 + rays) * s * std::cos(a), cy + (0.28 + rays) * s * std::sin(a));
  }
  c.Stroke(p, col, 0.07 * s, Cap::kRound);
}

void MoonIcon(Canvas& c, double cx, double cy, double s, Color col) {
  // Cut on a canvas of its own, so the cut leaves what lies under the moon alone.
  Canvas moon(c.Width(), c.Height());
  moon.FillCircle(cx, cy, 0.34 * s, col);
  moon.SetBlend(Blend::kErase);
  moon.FillCircle(cx + 0.18 * s, cy - 0.14 * s, 0.3 * s, Rgb(0xFFFFFF));
  c.DrawCanvas(moon, 0, 0);
}

void KeyboardIcon(Canvas& c, double cx, double cy, double s, Color col) {
  c.Stroke(Path().RoundRect(cx - 0.44 * s, cy - 0.26 * s, 0.88 * s, 0.52 * s, 0.07 * s), col,
           0.07 * s);
  for (int row = 0; row < 2; ++row)
    for (int k = 0; k < 5; ++k)
      c.FillRect(cx - 0.34 * s + k * 0.14 * s + row * 0.05 * s, cy - 0.15 * s + row * 0.14 * s,
                 0.08 * s, 0.08 * s, col);
  c.FillRect(cx - 0.2 * s, cy + 0.12 * s, 0.4 * s, 0.07 * s, col);
}

void TrashIcon(Canvas& c, double cx, double cy, double s, Color col, bool open) {
  c.Fill(Path().Polygon({{cx - 0.26 * s, cy - 0.16 * s},
                         {cx + 0.26 * s, cy - 0.16 * s},
                         {cx + 0.2 * s, cy + 0.4 * s},
                         {cx - 0.2 * s, cy + 0.4 * s}}),
         col);
  for (double dx : {-0.1, 0.0, 0.1})
    c.Line(cx + dx * s, cy - 0.06 * s, cx + dx * s, cy + 0.3 * s, Rgb(pal::kLight), 0.05 * s);
  c.Save();
  if (open) {
    c.Translate(cx + 0.3 * s, cy - 0.24 * s);
    c.Rotate(-25);
    c.Translate(-(cx + 0.3 * s), -(cy - 0.24 * s));
  }
  c.Fill(Path().RoundRect(cx - 0.32 * s, cy - 0.3 * s, 0.64 * s, 0.09 * s, 0.03 * s), col);
  c.Fill(Path().RoundRect(cx - 0.1 * s, cy - 0.38 * s, 0.2 * s, 0.1 * s, 0.03 * s), col);
  c.Restore();
}

void PadlockIcon(Canvas& c, double cx, double cy, double s, Color col, bool open) {
  c.Stroke(PadlockShackle(cx, cy, s, open), col, 0.1 * s, Cap::kButt);
  c.Fill(PadlockBody(cx, cy, s), col);
  c.FillCircle(cx, cy + 0.16 * s, 0.06 * s, Rgb(pal::kLight));
}

void CursorIcon(Canvas& c, double tipX, double tipY, double s, bool game) {
  Path arrow = PointerArrow(tipX, tipY, s);
  if (game) {
    c.Stroke(arrow, Ink(), 0.12 * s, Cap::kButt, Join::kRound);
    c.Fill(arrow, Teal());
  } else {
    c.Stroke(arrow, Off(), 0.1 * s, Cap::kButt, Join::kRound);
    c.Fill(arrow, Rgb(0xFFFFFF));
  }
}

void PaintSettingsIcon(Canvas& c, int frame) {
  const double cx = 32, cy = 32, s = 36;
  IconDisc(c, cx, cy, 30);
  switch (frame) {
    case 0: SpeakerIcon(c, cx, cy, s, false); break;
    case 1: SpeakerIcon(c, cx, cy, s, true); break;
    case 2:
      c.Stroke(Path().RoundRect(cx - 15, cy - 11, 30, 22, 3), Ink(), 2.5);
      c.FillRect(cx - 15, cy - 11, 30, 6, Ink());
      break;
    case 3: {
      Path corners;
      for (int sx : {-1, 1})
        for (int sy : {-1, 1})
          corners.MoveTo(cx + sx * 15, cy + sy * 6).LineTo(cx + sx * 15, cy + sy * 14).LineTo(cx + sx * 6, cy + sy * 14);
      c.Stroke(corners, Teal(), 3.5, Cap::kRound, Join::kRound);
      c.Fill(Path().RoundRect(cx - 8, cy - 6, 16, 12, 2), Ink());
      break;
    }
    case 4:  // credits: a rolling list
      for (int i = 0; i < 4; ++i) {
        double w = 26 - i * 5;
        c.Line(cx - w / 2, cy - 11 + i * 7.5, cx + w / 2, cy - 11 + i * 7.5, i == 0 ? Teal() : Ink(), 3.2,
               Cap::kRound);
      }
      break;
    case 5: c.Fill(GearGlyph(cx, cy, s), Solid(Ink()), FillRule::kEvenOdd); break;
    case 6: CursorIcon(c, cx - 8, cy - 13, 28, false); break;
    case 7: CursorIcon(c, cx - 8, cy - 13, 28, true); break;
    case 8: c.Stroke(CrossGlyph(cx, cy, 30), Ink(), 4, Cap::kRound); break;
    case 9: c.Stroke(CrossGlyph(cx, cy, 32), Teal(), 5, Cap::kRound); break;
    case 12:
      c.TextCentred("#", cx, cy, 26, Face::kSansBold, Solid(Off()));
      c.Line(cx - 13, cy + 13, cx + 13, cy - 13, Off(), 3, Cap::kRound);
      break;
    case 13: c.TextCentred("12", cx, cy, 22, Face::kSansBold, Solid(Teal())); break;
    case 14: TrashIcon(c, cx, cy, s, Ink(), false); break;
    case 15: TrashIcon(c, cx, cy + 1, s, Rgb(pal::kAlert), true); break;
    case 16: SunIcon(c, cx, cy, s, Ink(), 0.12); break;
    case 17: MoonIcon(c, cx, cy, s, Teal()); break;
    case 18: PadlockIcon(c, cx, cy + 2, s, Ink(), false); break;
    case 19: PadlockIcon(c, cx, cy + 2, s, Teal(), true); break;
    case 23: KeyboardIcon(c, cx, cy, s, Ink()); break;
    case 24: KeyboardIcon(c, cx, cy, s, Teal()); break;
    default: break;  // frames no widget shows: the bare disc
  }
}

// ---- mode icons, slider icons, knobs, badges ----------------------------------------
void AddIcons(SpriteSet& set) {
  set.Add(41, "spr_settings_icons", 64, 64, kCentre, kCentre, 25, PaintSettingsIcon);
  set.Add(47, "spr_icon_continue", 64, 64, kCentre, kCentre, 1, [](Canvas& c, int) {
    IconDisc(c, 32, 32, 30);
    c.Fill(Path().Polygon({{25, 18}, {46, 32}, {25, 46}}), Teal());
  });
  set.Add(38, "spr_icon_endless", 64, 64, kCentre, kCentre, 2, [](Canvas& c, int f) {
    if (f == 0) {
      IconDisc(c, 32, 32, 30);
      c.Stroke(InfinityGlyph(32, 32, 44), Teal(), 4.5, Cap::kRound, Join::kRound);
    } else {
      c.FillCircle(32, 32, 20, Teal());
      c.Stroke(InfinityGlyph(32, 32, 30), Rgb(0xFFFFFF), 3.5, Cap::kRound, Join::kRound);
    }
  });
  // The take-a-break prompt draws this 30 right of and 35 above its own centre, with the
  // new-level badge just right of that centre: the origin puts the icon in the middle of
  // the prompt's frame, a little up and left, so the badge sits on its rim.
  set.Add(45, "spr_icon_break", 64, 64, 32 + 30 + 6, 32 - 35 + 6, 1, [](Canvas& c, int) {
    IconDisc(c, 32, 32, 30);
    c.Fill(Path().RoundRect(18, 26, 22, 20, 5), Ink());  // cup
    c.Stroke(Path().Arc(41, 34, 5, -90, 90), Ink(), 3);
    c.Fill(Path().RoundRect(15, 46, 30, 3.5, 1.5), Ink());
    for (double x : {24.0, 31.0}) {  // steam
      Path st;
      st.MoveTo(x, 22).CubicTo(x - 3, 19, x + 3, 16, x, 13);
      c.Stroke(st, Teal(), 2.5, Cap::kRound);
    }
  });
  set.Add(40, "spr_icon_shuffle", 48, 48, kCentre, kCentre, 2, [](Canvas& c, int f) {
    c.FillCircle(24, 24, 22, f == 0 ? Rgb(pal::kDark) : Teal());
    c.Stroke(Path().Circle(24, 24, 22), Rgb(0xFFFFFF), 2);
    c.Stroke(ShuffleArrows(25, 24, 30), Rgb(0xFFFFFF), 3, Cap::kRound, Join::kRound);
    if (f == 1) c.Stroke(Path().Circle(24, 24, 18.5), Rgb(0xFFFFFF, 0.7f), 1.2);
  });
  // Slider icons for the dark settings panel: light glyphs.
  set.Add(55, "spr_slider_icons", 48, 48, kCentre, kCentre, 2, [](Canvas& c, int f) {
    Color light = Grey(0xE8);
    if (f == 0) {
      SunIcon(c, 24, 24, 34, light, 0.14);
    } else {
      Path gauge;
      gauge.Arc(24, 28, 15, 180, 360);
      c.Stroke(gauge, light, 4, Cap::kRound);
      c.Line(24, 28, 33, 18, Teal(), 3.5, Cap::kRound);
      c.FillCircle(24, 28, 3.5, light);
    }
  });
  // Knobs, frames low / middle / high, each with its setting's sign.
  auto knob = [&](int index, const char* name, void (*glyph)(Canvas&, int)) {
    set.Add(index, name, 40, 60, kCentre, kCentre, 3, [glyph](Canvas& c, int f) {
      c.Fill(Path().RoundRect(5, 5, 30, 50, 9), Rgb(pal::kLight));
      c.Stroke(Path().RoundRect(5, 5, 30, 50, 9), Rgb(pal::kRim), 2.5);
      c.Line(12, 48, 28, 48, Grey(0xC8), 2, Cap::kRound);
      glyph(c, f);
    });
  };
  knob(19, "spr_knob_difficulty", [](Canvas& c, int f) {
    for (int i = 0; i < 3; ++i) {
      double h = 6 + 5 * i;
      c.Fill(Path().RoundRect(11 + i * 6.5, 38 - h, 5, h, 1.2), i <= f ? Teal() : Grey(0xC8));
    }
  });
  knob(49, "spr_knob_brightness", [](Canvas& c, int f) { SunIcon(c, 20, 27, 16 + 4 * f, Ink(), 0.14); });
  knob(57, "spr_knob_music", [](Canvas& c, int f) {
    c.FillCircle(16, 34, 3.6, Ink());
    c.Line(19.2, 34, 19.2, 18, Ink(), 2);
    c.Line(19.2, 18, 25, 21, Ink(), 2, Cap::kRound);
    for (int i = 0; i < f; ++i) c.Stroke(Path().Arc(21, 27, 7 + 4 * i, -40, 40), Teal(), 1.8, Cap::kRound);
  });
  knob(58, "spr_knob_sfx", [](Canvas& c, int f) {
    c.Fill(SpeakerGlyph(17, 27, 18), Ink());
    for (int i = 0; i < f; ++i) c.Stroke(Path().Arc(19, 27, 5 + 4 * i, -45, 45), Teal(), 1.8, Cap::kRound);
  });
  knob(59, "spr_knob_zoom", [](Canvas& c, int f) {
    c.Stroke(Path().Circle(18, 25, 7), Ink(), 2.2);
    c.Line(23, 30, 28, 35, Ink(), 3, Cap::kRound);
    if (f == 0) return;  // zoom 1: a bare glass
    c.Line(14.5, 25, 21.5, 25, Teal(), 2, Cap::kRound);
    c.Line(18, 21.5, 18, 28.5, Teal(), 2, Cap::kRound);
    if (f == 2) c.Stroke(Path().Circle(18, 25, 9.5), Teal(), 1.5);
  });
  // Difficulty badges: one to three filled bars. Sprite 20 counts frames from easy to
  // hard, sprite 21 from hard to easy (the overlay and the settings button read the
  // multiplier the opposite ways round).
  auto badge = [](Canvas& c, int bars) {
    c.FillCircle(16, 16, 15, Rgb(pal::kLight));
    c.Stroke(Path().Circle(16, 16, 14.25), Rgb(pal::kRim), 1.5);
    for (int i = 0; i < 3; ++i) {
      double h = 6 + 4 * i;
      Color col = i < bars ? (bars == 1 ? Teal() : Ink()) : Grey(0xCC);
      c.Fill(Path().RoundRect(8 + i * 6, 23 - h, 4.5, h, 1), col);
    }
  };
  set.Add(20, "spr_badge_difficulty", 32, 32, kCentre, kCentre, 3,
          [badge](Canvas& c, int f) { badge(c, f + 1); });
  set.Add(21, "spr_badge_difficulty_settings", 32, 32, kCentre, kCentre, 3,
          [badge](Canvas& c, int f) { badge(c, 3 - f); });
}

// ---- marks and bursts ---------------------------------------------------------------
void AddMarks(SpriteSet& set) {
  set.Add(51, "spr_lock", 48, 48, kCentre, kCentre, 1, [](Canvas& c, int) {
    c.Stroke(PadlockShackle(24, 26, 34, false), Rgb(pal::kLight), 7);
    c.Stroke(PadlockShackle(24, 26, 34, false), Rgb(pal::kDark), 3.6);
    c.Stroke(PadlockBody(24, 26, 34), Rgb(pal::kLight), 3);
    c.Fill(PadlockBody(24, 26, 34), Rgb(pal::kDark));
    c.FillCircle(24, 30, 2.6, Rgb(pal::kLight));
    c.FillRect(23, 30, 2, 5, Rgb(pal::kLight));
  });
  set.Add(52, "spr_new_badge", 32, 32, kCentre, kCentre, 8, [](Canvas& c, int f) {
    double pulse = std::sin(2 * kPi * f / 8);
    c.FillCircle(16, 16, 13.5 + 1.5 * pulse, Rgb(pal::kTeal, 0.3f));
    c.FillCircle(16, 16, 11, Teal());
    c.Stroke(Path().Circle(16, 16, 11), Rgb(0xFFFFFF), 1.5);
    c.TextCentred("!", 16, 16, 16, Face::kSansBold, Solid(Rgb(0xFFFFFF)));
  });
  set.Add(53, "spr_new_mark", 32, 32, kCentre, kCentre, 8, [](Canvas& c, int f) {
    c.Save();
    c.Translate(16, 16);
    c.Rotate(f * 90.0 / 8);
    double k = 1 + 0.12 * std::sin(2 * kPi * f / 8);
    c.Scale(k, k);
    c.Fill(Path().Polygon(Star(0, 0, 13, 4, 4)), Teal());
    c.Stroke(Path().Polygon(Star(0, 0, 13, 4, 4)), Rgb(0xFFFFFF), 1.2, Cap::kButt, Join::kRound);
    c.Restore();
    c.FillCircle(16, 16, 2.5, Rgb(0xFFFFFF));
  });
  set.Add(90, "spr_level_beaten", 16, 16, 0, 0, 1, [](Canvas& c, int) {
    c.FillCircle(8, 8, 7.5, Teal());
    c.Stroke(TickGlyph(8, 8.5, 11), Rgb(0xFFFFFF), 2, Cap::kRound, Join::kRound);
  });
  // The verdict: frame 0 a miss, frame 1 a hit.
  set.Add(6, "spr_verdict", 96, 96, kCentre, kCentre, 2, [](Canvas& c, int f) {
    c.FillCircle(48, 48, 42, Rgb(0xFFFFFF));
    c.FillCircle(48, 48, 38, f == 0 ? Rgb(pal::kAlert) : Teal());
    if (f == 0)
      c.Stroke(CrossGlyph(48, 48, 48), Rgb(0xFFFFFF), 9, Cap::kRound);
    else
      c.Stroke(TickGlyph(48, 50, 54), Rgb(0xFFFFFF), 9, Cap::kRound, Join::kRound);
  });
  // The ripple of a click on empty space: one pass of a widening, fading ring.
  set.Add(11, "spr_ripple", 96, 96, kCentre, kCentre, 16, [](Canvas& c, int f) {
    double t = (f + 1) / 16.0;
    double r = 8 + 38 * t;
    c.Stroke(Path().Circle(48, 48, r), Rgb(pal::kTeal, static_cast<float>(0.95 * (1 - t) + 0.05)),
             6 - 4 * t);
    c.Stroke(Path().Circle(48, 48, r * 0.6), Rgb(0xFFFFFF, static_cast<float>(0.6 * (1 - t))), 1.5);
  });
  set.Add(35, "spr_burst_on", 64, 64, kCentre, kCentre, 1, [](Canvas& c, int) {
    c.Stroke(Path().Circle(32, 32, 19), Teal(), 3);
    Path rays;
    for (int i = 0; i < 8; ++i) {
      double a = 2 * kPi * i / 8 + kPi / 8;
      rays.MoveTo(32 + 24 * std::cos(a), 32 + 24 * std::sin(a));
      rays.LineTo(32 + 30 * std::cos(a), 32 + 30 * std::sin(a));
    }
    c.Stroke(rays, Teal(), 3, Cap::kRound);
  });
  set.Add(37, "spr_burst_off", 64, 64, kCentre, kCentre, 1, [](Canvas& c, int) {
    c.Stroke(Path().Circle(32, 32, 19), Off(), 3);
    for (int i = 0; i < 8; ++i) {
      double a = 2 * kPi * i / 8;
      c.FillCircle(32 + 27 * std::cos(a), 32 + 27 * std::sin(a), 2.2, Off());
    }
  });
}

// ---- cursors and corner buttons -----------------------------------------------------
// Cursors: teal, white inside the edge, dark outside it; the hot spot is the origin.
void OutlinedFill(Canvas& c, const Path& p, Color fill) {
  c.Stroke(p, Rgb(0x101010), 4.5, Cap::kRound, Join::kRound);
  c.Stroke(p, Rgb(0xFFFFFF), 2.5, Cap::kRound, Join::kRound);
  c.Fill(p, fill);
}

void AddCursorsAndCornerButtons(SpriteSet& set) {
  set.Add(30, "spr_cursor", 32, 32, 3, 3, 1,
          [](Canvas& c, int) { OutlinedFill(c, PointerArrow(3, 3, 26), Teal()); });
  set.Add(32, "spr_cursor_hand", 32, 32, 13, 3, 1,
          [](Canvas& c, int) { OutlinedFill(c, HandPointer(13, 3, 27), Teal()); });
  // The back button hangs from the top-right corner (origin at the right edge).
  set.Add(14, "spr_back_button", 64, 64, 64, 0, 2, [](Canvas& c, int f) {
    c.FillCircle(32, 32, 26, f == 0 ? Rgb(pal::kDark, 0.92f) : Teal());
    c.Stroke(Path().Circle(32, 32, 26), Rgb(0xFFFFFF, 0.85f), 2);
    c.Fill(ArrowGlyph(31, 32, 30, 180), Rgb(0xFFFFFF));
  });
  set.Add(15, "spr_back_button_mask", 84, 1282, 74, 1, 1,
          [](Canvas& c, int) { c.Clear(Rgb(0xFFFFFF)); });
  // The GIF button: the game writes "GIF" under the camera, in the panel's lower half.
  set.Add(12, "spr_gif_record", 64, 64, 64, 0, 2, [](Canvas& c, int f) {
    c.Fill(Path().RoundRect(4, 2, 56, 58, 12), f == 0 ? Rgb(pal::kDark, 0.92f) : Teal());
    c.Stroke(Path().RoundRect(5, 3, 54, 56, 11), Rgb(0xFFFFFF, 0.85f), 2);
    c.Fill(Path().RoundRect(17, 11, 20, 14, 3), Rgb(0xFFFFFF));
    c.Fill(Path().Polygon({{37, 16}, {46, 11.5}, {46, 24.5}, {37, 20}}), Rgb(0xFFFFFF));
    c.FillCircle(23, 18, 2.6, f == 0 ? Rgb(pal::kAlert) : Rgb(pal::kDark));
  });
}

// ---- title, logo and the settings screen's furniture --------------------------------
Path Wordmark(double cx, double baseline, double maxWidth, double size) {
  double w = Canvas::TextWidth("Glimmerfold", size, Face::kSansBold);
  double k = std::min(1.0, maxWidth / w);
  Path text = Canvas::TextPath("Glimmerfold", 0, 0, size, Face::kSansBold, Align::kCentre);
  return Path().Append(text, Affine{k, 0, 0, k, cx, baseline});
}

Path HexRow(double cx, double cy, double r, int n, double gap) {
  Path p;
  double pitch = 2 * r * 0.866 + gap;
  for (int i = 0; i < n; ++i)
    p.Polygon(RegularPolygon(cx + (i - (n - 1) / 2.0) * pitch, cy, r, 6, -90));
  return p;
}

void PaintLogoMark(Canvas& c, double cx, double cy, double r) {
  // A honeycomb flower: a teal centre and six grey cells.
  double pitch = r * 1.732 + r * 0.16;
  for (int i = 0; i < 6; ++i) {
    double a = (60.0 * i - 90) * kPi / 180;
    c.Fill(Path().Polygon(RegularPolygon(cx + pitch * std::cos(a), cy + pitch * std::sin(a), r, 6, -90)),
           Grey(i % 2 ? 0x8C : 0xB8));
  }
  c.Fill(Path().Polygon(RegularPolygon(cx, cy, r, 6, -90)), Teal());
}

// The title's word and cells hang below its origin. The transition's level-up badge draws
// the title at the screen's centre, up to half as large again, while the between-round
// prompts stand up to 135 pixels above the centre and right of it: the word must start
// below the centre to stay clear of them. The title card and the thank-you screen show it
// a little below the point they name.
constexpr double kTitleBaseline = 103;  // 60 is the origin's row
constexpr double kTitleCells = 127;

void AddTitle(SpriteSet& set) {
  set.Add(36, "spr_title", 360, 150, kCentre, 60, 2, [](Canvas& c, int f) {
    if (f == 0) {
      Path word = Wordmark(180, kTitleBaseline, 336, 58);
      c.Stroke(word, Rgb(0x141414), 6, Cap::kRound, Join::kRound);
      c.Fill(word, Rgb(0xFFFFFF));
      Path hexes = HexRow(180, kTitleCells, 6.5, 7, 3);
      c.Stroke(hexes, Rgb(0x141414), 3, Cap::kRound, Join::kRound);
      c.Fill(hexes, Teal());
      return;
    }
    // The completion mark (drawn tinted): a star between two laurel branches. The level
    // select places it by the sprite's height, which the title's room below its origin
    // adds to: it sits 16 pixels higher on the sheet to stay where it was.
    Color w = Rgb(0xFFFFFF);
    c.Fill(Path().Polygon(Star(180, 40, 30, 12, 5)), w);
    for (int side : {-1, 1}) {
      Path stem;
      stem.Arc(180, 36, 48, side < 0 ? 160 : 20, 90);
      c.Stroke(stem, w, 3, Cap::kRound);
      for (int i = 0; i < 6; ++i) {
        double deg = 100 + 13 * i;  // from the bottom up the left side
        double a = deg * kPi / 180;
        double lx = 180 + 48 * std::cos(a), ly = 36 + 48 * std::sin(a);
        if (side > 0) lx = 360 - lx;  // the right branch mirrors the left
        c.Save();
        c.Translate(lx, ly);
        c.Rotate(side < 0 ? deg + 90 - 35 : -(deg + 90 - 35));
        c.Fill(Path().Ellipse(0, -7, 4.5, 9), w);
        c.Restore();
      }
    }
  });
  // The title's echo: the title card circles it around the centre opposite the title and
  // draws it on top, so it is only a faint hollow outline of the letters and cells, which
  // shows beside them on the dark band and vanishes over the white letters.
  set.Add(34, "spr_title_shadow", 360, 150, kCentre, 60, 1, [](Canvas& c, int) {
    const Color echo = Rgb(pal::kTealLight, 0.45f);
    c.Stroke(Wordmark(180, kTitleBaseline, 336, 58), echo, 2, Cap::kRound, Join::kRound);
    c.Stroke(HexRow(180, kTitleCells, 6.5, 7, 3), echo, 1.5, Cap::kRound, Join::kRound);
  });
  set.Add(104, "spr_logo", 128, 128, kCentre, kCentre, 1,
          [](Canvas& c, int) { PaintLogoMark(c, 64, 64, 20); });
}

void AddSettingsFurniture(SpriteSet& set) {
  // The dark bands at the top and bottom of menu screens (black above and below them).
  set.Add(48, "spr_band_top", 1280, 40, 0, 0, 1, [](Canvas& c, int) {
    c.Fill(Path().Rect(0, 0, 1280, 40),
           Linear({0, 0}, {0, 40}, {{0, Rgb(0x000000, 0.9f)}, {1, Rgb(0x000000, 0)}}));
  });
  set.Add(50, "spr_band_bottom", 1280, 40, 0, 40, 1, [](Canvas& c, int) {
    c.Fill(Path().Rect(0, 0, 1280, 40),
           Linear({0, 40}, {0, 0}, {{0, Rgb(0x000000, 0.9f)}, {1, Rgb(0x000000, 0)}}));
  });
  // The settings panel's right edge, stretched to the view's height: an accent line and
  // the panel's shadow falling onto the level select.
  set.Add(31, "spr_settings_edge", 24, 64, 0, 32, 1, [](Canvas& c, int) {
    c.Fill(Path().Rect(3, 0, 21, 64),
           Linear({3, 0}, {24, 0}, {{0, Rgb(0x000000, 0.6f)}, {1, Rgb(0x000000, 0)}}));
    c.FillRect(0, 0, 3, 64, Teal());
  }).magnified = true;
  // The brightness guide: near-black and near-white steps; both ends should just show.
  // Small enough to stand beside the calibration picture inside the brightness panel.
  set.Add(33, "spr_brightness_guide", 160, 120, kCentre, kCentre, 1, [](Canvas& c, int) {
    c.Fill(Path().RoundRect(0, 0, 160, 120, 10), Grey(0x26));
    for (int row = 0; row < 2; ++row) {
      for (int i = 0; i < 8; ++i) {
        int level = row == 0 ? i * 6 : 255 - (7 - i) * 6;
        c.FillRect(10 + i * 18, 14 + row * 48, 14, 44, Grey(level));
      }
    }
    c.Stroke(Path().RoundRect(1, 1, 158, 118, 9.5), Grey(0x55), 2);
  });
}

}  // namespace

Frame BuildProgramIcon(int* width, int* height) {
  constexpr int kSide = 64;
  Canvas c(kSide, kSide);
  c.Fill(Path().RoundRect(2, 2, kSide - 4, kSide - 4, 12), Rgb(pal::kDark));
  c.Stroke(Path().RoundRect(2.5, 2.5, kSide - 5, kSide - 5, 11.5), Rgb(pal::kRim), 1);
  PaintLogoMark(c, kSide / 2.0, kSide / 2.0, 9);
  *width = *height = kSide;
  return c.ToFrame();
}

void AddMenuSprites(SpriteSet& set) {
  AddButtons(set);
  AddIcons(set);
  AddMarks(set);
  AddCursorsAndCornerButtons(set);
  AddTitle(set);
  AddSettingsFurniture(set);
}

}  // namespace gameart
