// Input pictures: key caps (100 x 88, drawn at half size in the key-map menu), gamepad
// button icons, the binding state and action icons, the prompt icons and the tutorial's
// animated hints. Caps and pad icons are dark with white labels, like the blank cap the
// menu writes a key's name on in white.
#include <cctype>
#include <cmath>
#include <string>

#include "shapes.h"
#include "sprite_set.h"

namespace gameart {

namespace {

// Draws the pictures for keyboard, gamepad and mouse input and adds them to the set under fixed
// indices. AddInputSprites runs three groups, and each hands SpriteSet::Add a painter that is
// called once per frame with a new canvas and the frame number. Painters keep nothing between
// frames, so the number alone decides what is drawn, and the order of frames must stay in step
// with whoever picks them. Within a painter, later shapes cover earlier ones, so the order of the
// drawing calls matters.
constexpr double kPi = 3.14159265358979323846;

Color White(float a = 1) { return Rgb(0xFFFFFF, a); }
Color Teal(float a = 1) { return Rgb(pal::kTeal, a); }

// ---- key caps -----------------------------------------------------------------------
constexpr int kCapW = 100, kCapH = 88;
// The middle of the face plate, which spans x 11 to 89 and y 8 to 72, not the middle of the
// canvas, whose y would be 44.
constexpr double kCapFaceCx = 50, kCapFaceCy = 40;

// Three plates from back to front. The first reaches y 84 and the second y 80, so a darker strip
// of 4 px stays visible below as the cap's edge.
void PaintCapBody(Canvas& c) {
  c.Fill(Path().RoundRect(3, 4, 94, 80, 13), Rgb(0x1F1F1F));
  c.Fill(Path().RoundRect(4, 4, 92, 76, 12), Rgb(0x343434));
  c.Fill(Path().RoundRect(11, 8, 78, 64, 9),
         Linear({0, 8}, {0, 72}, {{0, Rgb(0x525252)}, {1, Rgb(0x444444)}}));
}

// A label as large as fits the cap's face; an optional small tag in the corner.
void CapLabel(Canvas& c, const std::string& label, const std::string& tag = "") {
  double size = 34;
  double w = Canvas::TextWidth(label, size, Face::kSansBold);
  // Shrinks in proportion to the measured width: a label 99 wide at size 34 is drawn at 34 * 66 /
  // 99, about 22.7. Shorter labels keep 34, so single letters match from cap to cap.
  if (w > 66) size *= 66 / w;
  // A tag takes the lower right corner, so the label moves up 4 px to make room.
  double cy = tag.empty() ? kCapFaceCy : kCapFaceCy - 4;
  if (label == "," || label == "." || label == ";") {
    // Marks that sit on the baseline are told apart by where they sit (a comma lifted to
    // the middle reads as an apostrophe): larger, centred across, on the text's baseline.
    size = 52;
    // The outline is built at the origin, so its bounds give the ink's offset from the baseline
    // start, and the transform below only has to move it.
    Path glyph = Canvas::TextPath(label, 0, 0, size, Face::kSansBold, Align::kLeft);
    Point lo, hi;
    glyph.Bounds(&lo, &hi);
    // Uses the cap height at 34, not at 52, so the mark stands on the same baseline as a letter on
    // a neighbouring cap. With a cap height of 24 and cy 40 that would be y 52.
    const double baseline = cy + Canvas::CapHeight(34, Face::kSansBold) / 2;
    c.Fill(Path().Append(glyph, Affine{1, 0, 0, 1, kCapFaceCx - (lo.x + hi.x) / 2, baseline}), White());
  } else if (label.size() == 1 && !std::isalnum(static_cast<unsigned char>(label[0]))) {
    // Punctuation sits wherever its glyph puts it; centre its ink instead.
    Path glyph = Canvas::TextPath(label, 0, 0, size, Face::kSansBold, Align::kLeft);
    Point lo, hi;
    glyph.Bounds(&lo, &hi);
    c.Fill(Path().Append(glyph, Affine{1, 0, 0, 1, kCapFaceCx - (lo.x + hi.x) / 2, cy - (lo.y + hi.y) / 2}),
           White());
  } else {
    c.TextCentred(label, kCapFaceCx, cy, size, Face::kSansBold, Solid(White()));
  }
  if (!tag.empty()) c.Text(tag, 82, 66, 15, Face::kSansBold, Align::kRight, Solid(Teal()));
}

void CapArrow(Canvas& c, double angle) { c.Fill(ArrowGlyph(kCapFaceCx, kCapFaceCy, 46, angle), White()); }

// One cap of the table below. A row with an arrow angle of 0 or more draws only the arrow; its
// label and tag are ignored. Angles grow clockwise on screen, since y runs downwards: 90 points
// down, 270 up.
struct SpecialKey {
  int index;
  const char* name;
  const char* label;
  const char* tag;
  int arrow;  // -1 none, else the arrow's angle in degrees
};

// Indices 150 to 161 are left out because AddKeyCaps gives them to the function keys; a row using
// one of them would make the build throw.
const SpecialKey kSpecialKeys[] = {
    {105, "spr_key_insert", "Ins", "", -1},      {106, "spr_key_comma", ",", "", -1},
    {107, "spr_key_period", ".", "", -1},        {109, "spr_key_numlock", "NumLk", "", -1},
    {110, "spr_key_pagedown", "PgDn", "", -1},   {111, "spr_key_pageup", "PgUp", "", -1},
    {113, "spr_key_numplus", "+", "NUM", -1},    {117, "spr_key_semicolon", ";", "", -1},
    {119, "spr_key_shift", "Shift", "", -1},     {120, "spr_key_shift_right", "Shift", "R", -1},
    {121, "spr_key_shift_left", "Shift", "L", -1}, {123, "spr_key_space", "Space", "", -1},
    {124, "spr_key_tab", "Tab", "", -1},         {127, "spr_key_alt", "Alt", "", -1},
    {128, "spr_key_alt_left", "Alt", "L", -1},   {129, "spr_key_alt_right", "Alt", "R", -1},
    {130, "spr_key_down", "", "", 90},           {131, "spr_key_left", "", "", 180},
    {132, "spr_key_right", "", "", 0},           {133, "spr_key_up", "", "", 270},
    {134, "spr_key_numtimes", "*", "NUM", -1},   {135, "spr_key_backspace", "\u232B", "", -1},
    {137, "spr_key_bracket_open", "[", "", -1},  {138, "spr_key_bracket_close", "]", "", -1},
    {139, "spr_key_caps", "Caps", "", -1},       {140, "spr_key_command", "\u2318", "", -1},
    {141, "spr_key_ctrl", "Ctrl", "", -1},       {142, "spr_key_ctrl_left", "Ctrl", "L", -1},
    {143, "spr_key_ctrl_right", "Ctrl", "R", -1}, {144, "spr_key_delete", "Del", "", -1},
    {145, "spr_key_end", "End", "", -1},         {147, "spr_key_enter", "Enter", "", -1},
    {149, "spr_key_escape", "Esc", "", -1},      {162, "spr_key_home", "Home", "", -1},
};

void AddKeyCaps(SpriteSet& set) {
  for (const SpecialKey& k : kSpecialKeys) {
    // The painter holds k by reference, which works because Add calls it before returning and the
    // row lives in a static table.
    set.Add(k.index, k.name, kCapW, kCapH, 0, 0, 1, [&k](Canvas& c, int) {
      PaintCapBody(c);
      if (k.arrow >= 0)
        CapArrow(c, k.arrow);
      else
        CapLabel(c, k.label, k.tag);
    });
  }
  for (int n = 1; n <= 12; ++n) {
    // F1 lands on 150 and F12 on 161, filling the gap between escape at 149 and home at 162.
    set.Add(149 + n, "spr_key_f" + std::to_string(n), kCapW, kCapH, 0, 0, 1, [n](Canvas& c, int) {
      PaintCapBody(c);
      CapLabel(c, "F" + std::to_string(n));
    });
  }
  set.Add(163, "spr_key_blank", kCapW, kCapH, 0, 0, 1, [](Canvas& c, int) { PaintCapBody(c); });
  // The frame number is the digit itself: frame 7 shows 7.
  set.Add(164, "spr_key_digits", kCapW, kCapH, 0, 0, 10, [](Canvas& c, int f) {
    PaintCapBody(c);
    CapLabel(c, std::string(1, static_cast<char>('0' + f)));
  });
  set.Add(165, "spr_key_letters", kCapW, kCapH, 0, 0, 27, [](Canvas& c, int f) {
    PaintCapBody(c);
    // Frame 0 stays a blank cap and the letters start at 1, so frame 3 is C and frame 26 is Z,
    // which makes 27 frames.
    if (f > 0) CapLabel(c, std::string(1, static_cast<char>('A' + f - 1)));
  });
}

// ---- gamepad buttons: frame n is pad code -n ----------------------------------------
void Stick(Canvas& c, const char* side, int arrowDeg, bool pressed) {
  c.FillCircle(50, 50, 42, Rgb(0x262626));
  c.Stroke(Path().Circle(50, 50, 41), Rgb(0x4A4A4A), 2);
  c.FillCircle(50, 50, 25, Rgb(0x474747));
  // The pressed look adds its own downward arrow under the stick; the callers pass -1 as direction
  // with it, so no second arrow appears.
  if (pressed) {
    c.Stroke(Path().Circle(50, 50, 31), Teal(), 4);
    c.Fill(ArrowGlyph(50, 88, 20, 90), Teal());
  }
  c.TextCentred(side, 50, 50, 24, Face::kSansBold, Solid(White()));
  if (arrowDeg >= 0) {
    // The arrow sits 33 px from the centre, between the knob's edge at 25 and the rim at 42. For
    // 90 degrees that is (50, 83), below the knob. ArrowGlyph takes the angle in degrees, cos and
    // sin need radians.
    double a = arrowDeg * kPi / 180;
    c.Fill(ArrowGlyph(50 + 33 * std::cos(a), 50 + 33 * std::sin(a), 22, arrowDeg), Teal());
  }
}

void FaceButtons(Canvas& c, int lit) {  // 0 left (X), 1 bottom (A), 2 right (B), 3 top (Y)
  static const char* kLetters[4] = {"X", "A", "B", "Y"};
  static const double kPos[4][2] = {{24, 50}, {50, 76}, {76, 50}, {50, 24}};
  for (int i = 0; i < 4; ++i) {
    bool on = i == lit;
    double x = kPos[i][0], y = kPos[i][1];
    // The lit button grows from radius 14 to 20. Neighbours are about 36.8 px apart, more than 20
    // + 14, so it does not cover them.
    c.FillCircle(x, y, on ? 20 : 14, on ? Teal() : Rgb(0x3A3A3A));
    if (!on) c.Stroke(Path().Circle(x, y, 13), Rgb(0x5A5A5A), 2);
    c.TextCentred(kLetters[i], x, y, on ? 22 : 14, Face::kSansBold, Solid(White(on ? 1 : 0.6f)));
  }
}

// The value indexes both tables directly, so it must be 0 to 3, and the two tables must keep the
// same order.
void Dpad(Canvas& c, int lit) {  // 0 left, 1 down, 2 right, 3 up
  Path cross;
  cross.RoundRect(35, 8, 30, 84, 6).RoundRect(8, 35, 84, 30, 6);
  c.Fill(cross, Rgb(0x2E2E2E));
  static const double kArm[4][4] = {{8, 35, 30, 30}, {35, 62, 30, 30}, {62, 35, 30, 30}, {35, 8, 30, 30}};
  const double* a = kArm[lit];
  c.Fill(Path().RoundRect(a[0], a[1], a[2], a[3], 6), Teal());
  static const int kDeg[4] = {180, 90, 0, 270};
  // Half of the 30 px arm added to its corner gives its centre: for right, (62, 35) becomes (77,
  // 50).
  c.Fill(ArrowGlyph(a[0] + 15, a[1] + 15, 22, kDeg[lit]), White());
}

// Triggers are upright and bumpers lie flat, but both shapes are centred on (50, 50), so one text
// position serves both.
void Shoulder(Canvas& c, const char* text, bool trigger) {
  if (trigger) {
    c.Fill(Path().RoundRect(22, 8, 56, 84, 24), Rgb(0x2E2E2E));
    // The outline runs 1 px inside the fill and is 2 px wide, so its outer edge meets the fill's
    // edge instead of widening the shape.
    c.Stroke(Path().RoundRect(23, 9, 54, 82, 23), Rgb(0x5A5A5A), 2);
  } else {
    c.Fill(Path().RoundRect(8, 28, 84, 44, 20), Rgb(0x2E2E2E));
    c.Stroke(Path().RoundRect(9, 29, 82, 42, 19), Rgb(0x5A5A5A), 2);
  }
  c.TextCentred(text, 50, 50, 26, Face::kSansBold, Solid(White()));
}

void MenuButton(Canvas& c, bool start) {
  c.Fill(Path().RoundRect(16, 26, 68, 48, 22), Rgb(0x2E2E2E));
  c.Stroke(Path().RoundRect(17, 27, 66, 46, 21), Rgb(0x5A5A5A), 2);
  if (start) {
    for (int i = 0; i < 3; ++i) c.Line(38, 40 + 10 * i, 62, 40 + 10 * i, White(), 3.5, Cap::kRound);
  } else {
    c.Stroke(Path().RoundRect(34, 38, 20, 16, 2), White(), 3);
    c.Stroke(Path().RoundRect(45, 46, 20, 16, 2), White(), 3);
  }
}

// The switch has to cover as many frames as AddMenuIcons asks for, 24. Each group of directions
// runs left, down, right, up, so pad code -13 gives frame 13, the d-pad with down lit. The last
// frame, 23, is reached through the default.
void PaintPadButton(Canvas& c, int frame) {
  switch (frame) {
    case 0: Stick(c, "L", 180, false); break;
    case 1: Stick(c, "L", 90, false); break;
    case 2: Stick(c, "L", 0, false); break;
    case 3: Stick(c, "L", 270, false); break;
    case 4: FaceButtons(c, 0); break;
    case 5: FaceButtons(c, 1); break;
    case 6: FaceButtons(c, 2); break;
    case 7: FaceButtons(c, 3); break;
    case 8: Shoulder(c, "LB", false); break;
    case 9: Shoulder(c, "RB", false); break;
    case 10: MenuButton(c, false); break;
    case 11: MenuButton(c, true); break;
    case 12: Dpad(c, 0); break;
    case 13: Dpad(c, 1); break;
    case 14: Dpad(c, 2); break;
    case 15: Dpad(c, 3); break;
    case 16: Shoulder(c, "LT", true); break;
    case 17: Shoulder(c, "RT", true); break;
    case 18: Stick(c, "R", 180, false); break;
    case 19: Stick(c, "R", 90, false); break;
    case 20: Stick(c, "R", 0, false); break;
    case 21: Stick(c, "R", 270, false); break;
    case 22: Stick(c, "L", -1, true); break;
    default: Stick(c, "R", -1, true); break;
  }
}

// ---- key-map menu icons -------------------------------------------------------------
void PaintStateIcon(Canvas& c, int frame) {
  // Returns before the disc is drawn: the locked state is a bare grey padlock, while the other
  // frames put a white sign on a coloured disc.
  if (frame == 0) {  // the basic binding, locked
    c.Stroke(PadlockShackle(12, 13, 18, false), Grey(0x6A), 2.4);
    c.Fill(PadlockBody(12, 13, 18), Grey(0x6A));
    return;
  }
  // Teal for frame 2, grey for frame 5, and the alert colour for 1, 3 and 4.
  Color disc = frame == 2 ? Teal() : frame == 5 ? Grey(0x6A) : Rgb(pal::kAlert);
  c.FillCircle(12, 12, 11, disc);
  c.Stroke(Path().Circle(12, 12, 11), White(), 1.2);
  switch (frame) {
    case 1:  // tried to bind a basic binding
      c.Stroke(PadlockShackle(12, 13, 13, false), White(), 1.8);
      c.Fill(PadlockBody(12, 13, 13), White());
      break;
    case 2: c.Line(7, 12, 17, 12, White(), 2.6, Cap::kRound), c.Line(12, 7, 12, 17, White(), 2.6, Cap::kRound); break;
    case 3: c.Line(12, 6.5, 12, 13.5, White(), 2.8, Cap::kRound), c.FillCircle(12, 17.5, 1.6, White()); break;
    case 4: c.Stroke(CrossGlyph(12, 12, 15), White(), 2.6, Cap::kRound); break;
    default: c.Line(7, 12, 17, 12, White(), 2.6, Cap::kRound); break;  // removed
  }
}

// The arrows run up, left, down, right here, unlike the pad buttons, which start at left; a
// direction number cannot be carried over from one to the other.
void PaintActionIcon(Canvas& c, int action) {
  c.Fill(Path().RoundRect(4, 4, 56, 56, 12), Rgb(pal::kDark));
  switch (action) {
    case 0: c.Fill(ArrowGlyph(32, 32, 40, 270), White()); break;
    case 1: c.Fill(ArrowGlyph(32, 32, 40, 180), White()); break;
    case 2: c.Fill(ArrowGlyph(32, 32, 40, 90), White()); break;
    case 3: c.Fill(ArrowGlyph(32, 32, 40, 0), White()); break;
    case 4: c.Stroke(TickGlyph(32, 33, 38), Teal(), 6, Cap::kRound, Join::kRound); break;
    case 5: {  // back: a return arrow
      Path p;
      // The arc turns from (44, 30) to (36, 22), and the line then runs on to (22, 22), where the
      // arrowhead drawn next covers its end.
      p.MoveTo(44, 44).LineTo(44, 30).Arc(36, 30, 8, 0, -90).LineTo(22, 22);
      c.Stroke(p, White(), 5, Cap::kRound, Join::kRound);
      c.Fill(Path().Polygon({{14, 22}, {25, 13}, {25, 31}}), White());
      break;
    }
    default:  // tab: an arrow to a bar
      c.Fill(ArrowGlyph(29, 32, 34, 0), White());
      c.Line(48, 18, 48, 46, White(), 4.5, Cap::kRound);
      break;
  }
}

void PaintPromptKey(Canvas& c, const char* label) {
  c.Fill(Path().RoundRect(2, 4, 28, 25, 6), Rgb(0x1F1F1F));
  c.Fill(Path().RoundRect(2, 3, 28, 24, 6), Rgb(0x3E3E3E));
  c.Stroke(Path().RoundRect(2.5, 3.5, 27, 23, 5.5), Rgb(0x6A6A6A), 1);
  double size = 11;
  double w = Canvas::TextWidth(label, size, Face::kSansBold);
  // Text wider than 23 px is scaled down to that width, which leaves 2.5 px on either side of the
  // 28 px plate.
  if (w > 23) size *= 23 / w;
  c.TextCentred(label, 16, 15, size, Face::kSansBold, Solid(White()));
}

void AddMenuIcons(SpriteSet& set) {
  // The frame counts here must match what the painters distinguish: a surplus frame would repeat
  // the default picture of its switch.
  set.Add(102, "spr_pad_buttons", 100, 100, 0, 0, 24, PaintPadButton);
  set.Add(166, "spr_binding_states", 24, 24, kCentre, kCentre, 6, PaintStateIcon);
  set.Add(167, "spr_action_icons", 64, 64, 0, 0, 7, PaintActionIcon);
  set.Add(174, "spr_keymap_reset", 40, 40, kCentre, kCentre, 1, [](Canvas& c, int) {
    c.Stroke(RefreshGlyph(20, 20, 36), Rgb(pal::kInk), 3.6, Cap::kRound);
    c.Fill(RefreshHead(20, 20, 36), Rgb(pal::kInk));
  });
  // Prompt icons, frames: tab action, confirm, back.
  set.Add(87, "spr_prompt_keys", 32, 32, kCentre, kCentre, 3, [](Canvas& c, int f) {
    static const char* kLabels[3] = {"Tab", "Spc", "Esc"};
    PaintPromptKey(c, kLabels[f]);
  });
  // Keeps the frame order of the key prompts above, so one frame number means the same action in
  // both sprites.
  set.Add(88, "spr_prompt_pad", 32, 32, kCentre, kCentre, 3, [](Canvas& c, int f) {
    // Confirm is a round button and returns early; the other two frames share the pill-shaped
    // plate below.
    if (f == 1) {
      c.FillCircle(16, 16, 13, Teal());
      c.Stroke(Path().Circle(16, 16, 13), White(), 1.5);
      c.TextCentred("A", 16, 16, 15, Face::kSansBold, Solid(White()));
      return;
    }
    c.Fill(Path().RoundRect(3, 7, 26, 18, 9), Rgb(0x2E2E2E));
    c.Stroke(Path().RoundRect(3.5, 7.5, 25, 17, 8.5), Rgb(0x7A7A7A), 1);
    if (f == 2) {
      for (int i = 0; i < 3; ++i) c.Line(11, 12 + 4 * i, 21, 12 + 4 * i, White(), 1.8, Cap::kRound);
    } else {
      c.Stroke(Path().RoundRect(10, 11, 8, 6, 1), White(), 1.5);
      c.Stroke(Path().RoundRect(14, 15, 8, 6, 1), White(), 1.5);
    }
  });
}

// ---- tutorial hints: 8 frames each, played at 0.2 frames a step -----------------------
void HintPanel(Canvas& c) {
  c.Fill(Path().RoundRect(2, 2, 156, 116, 14), Rgb(0x1C1C1C, 0.9f));
  c.Stroke(Path().RoundRect(3, 3, 154, 114, 13), Grey(0x5A), 2);
}

void PaintMouseHint(Canvas& c, int f) {
  HintPanel(c);
  // The mouse, its left button lit while the click happens.
  Path body = Path().RoundRect(26, 28, 40, 62, 20);
  if (f == 4 || f == 5) {
    // The clip keeps the lit rectangle inside the mouse's rounded corner. Restore lifts it again,
    // or the outline, target and pointer would be cut off too.
    c.Save();
    c.Clip(body);
    c.FillRect(26, 28, 20, 24, Teal());
    c.Restore();
  }
  c.Stroke(body, White(), 3);
  c.Line(46, 28, 46, 52, White(), 2.5);
  c.Line(26, 52, 66, 52, White(), 2.5);
  // The target, and the pointer gliding onto it.
  c.Fill(Path().RoundRect(100, 30, 36, 36, 5), Grey(0x80));
  double t = std::min(1.0, f / 3.0);
  // The glide takes frames 0 to 3 and then holds: at t = 1 the tip is at (114, 52), inside the
  // target, before the button lights in frame 4.
  double px = 132 - 18 * t, py = 98 - 46 * t;
  if (f >= 5) {
    // A ring spreads from the click and fades: radius 8, 15 and 22 in frames 5, 6 and 7, with
    // alpha 1, 2/3 and 1/3.
    double r = 8 + 7 * (f - 5);
    c.Stroke(Path().Circle(px, py, r), Teal(static_cast<float>(1 - (f - 5) / 3.0)), 2.5);
  }
  Path arrow = PointerArrow(px, py, 26);
  // The dark outline goes first; the white fill covers its inner half and leaves a thin rim that
  // sets the pointer off from the target.
  c.Stroke(arrow, Rgb(0x101010), 3.5, Cap::kRound, Join::kRound);
  c.Fill(arrow, White());
}

// A negative arrowDeg leaves the key without an arrow, as for the space bar, whose text the caller
// writes afterwards.
void HintKey(Canvas& c, double x, double y, double w, double h, bool lit, int arrowDeg) {
  c.Fill(Path().RoundRect(x, y + 2, w, h, 5), Rgb(0x0E0E0E));
  c.Fill(Path().RoundRect(x, y, w, h, 5), lit ? Teal() : Rgb(0x4A4A4A));
  if (arrowDeg >= 0) c.Fill(ArrowGlyph(x + w / 2, y + h / 2, h * 0.7, arrowDeg), White());
}

void PaintKeyHint(Canvas& c, int f) {
  HintPanel(c);
  // Arrows light up, one round; then confirm (space) twice.
  static const int kLit[8] = {3, 2, 1, 0, -1, 4, 4, -1};  // 0 left 1 down 2 right 3 up 4 space
  // -1 matches no key, so frames 4 and 7 show all keys at rest, a pause after the round and before
  // it starts again. The table needs one entry per frame.
  int lit = kLit[f];
  HintKey(c, 45, 22, 26, 24, lit == 3, 270);
  HintKey(c, 16, 50, 26, 24, lit == 0, 180);
  HintKey(c, 45, 50, 26, 24, lit == 1, 90);
  HintKey(c, 74, 50, 26, 24, lit == 2, 0);
  HintKey(c, 30, 84, 100, 20, lit == 4, -1);
  c.TextCentred("SPACE", 80, 94, 10, Face::kSansBold, Solid(White(0.85f)));
  // The ring and tick light together with the space bar, which ties that key to confirming.
  c.Stroke(Path().Circle(127, 44, 14), lit == 4 ? Teal() : Grey(0x80), 3);
  c.Stroke(TickGlyph(127, 45, 16), lit == 4 ? Teal() : Grey(0x80), 3, Cap::kRound, Join::kRound);
}

void PaintButtonHint(Canvas& c, int f) {
  HintPanel(c);
  // A pad: the d-pad turns round, then the confirm button presses twice.
  Path pad;
  // The outline is mirrored about x 80: a point at x on one side has its partner at 160 - x, such
  // as 152 and 8. Move both together, or the grips become uneven.
  pad.MoveTo(40, 40).LineTo(120, 40).CubicTo(145, 40, 152, 95, 138, 98).CubicTo(128, 100, 118, 84, 108, 78);
  pad.LineTo(52, 78).CubicTo(42, 84, 32, 100, 22, 98).CubicTo(8, 95, 15, 40, 40, 40).Close();
  c.Fill(pad, Rgb(0x3A3A3A));
  c.Stroke(pad, White(0.8f), 2.5, Cap::kButt, Join::kRound);
  static const int kLit[8] = {3, 2, 1, 0, -1, 4, 4, -1};
  int lit = kLit[f];
  double dx = 50, dy = 58;
  static const double kArms[4][2] = {{-9, 0}, {0, 9}, {9, 0}, {0, -9}};  // left down right up
  c.Fill(Path().Rect(dx - 4, dy - 13, 8, 26).Rect(dx - 13, dy - 4, 26, 8), Rgb(0x151515));
  // The value may also be -1 or 4, neither of which is an arm, so the check must come before the
  // lookup in kArms.
  if (lit >= 0 && lit < 4) {
    double ax = dx + kArms[lit][0], ay = dy + kArms[lit][1];
    c.Fill(Path().Rect(ax - 4.5, ay - 4.5, 9, 9), Teal());
  }
  static const double kFace[4][2] = {{102, 58}, {110, 66}, {118, 58}, {110, 50}};  // X A B Y
  for (int i = 0; i < 4; ++i) {
    // Entry 1 is the bottom button at (110, 66); the ring drawn after the loop repeats that centre
    // and has to move with it.
    bool on = i == 1 && lit == 4;
    c.FillCircle(kFace[i][0], kFace[i][1], on ? 6 : 4.5, on ? Teal() : Rgb(0x151515));
  }
  if (lit == 4) c.Stroke(Path().Circle(110, 66, 10), Teal(0.7f), 2);
}

// Only the tutorial and the key map show the panels: a group of their own lets their page
// go in every other room instead of staying for the rest of the run.
void AddTutorialHints(SpriteSet& set) {
  // Eight frames match the length of the kLit tables in the key and pad painters, which are
  // indexed by the frame number.
  set.Add(54, "spr_hint_mouse", 160, 120, kCentre, kCentre, 8, PaintMouseHint).textureGroup = "TutorialHints";
  set.Add(56, "spr_hint_keys", 160, 120, kCentre, kCentre, 8, PaintKeyHint).textureGroup = "TutorialHints";
  set.Add(60, "spr_hint_pad", 160, 120, kCentre, kCentre, 8, PaintButtonHint).textureGroup = "TutorialHints";
}

}  // namespace

// Runs before BuildSprites fills the gaps, so an index dropped from these groups raises no error:
// it silently becomes a transparent 1x1 placeholder.
void AddInputSprites(SpriteSet& set) {
  AddKeyCaps(set);
  AddMenuIcons(set);
  AddTutorialHints(set);
}

}  // namespace gameart
