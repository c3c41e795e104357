// The Poggendorff level: long oblique lines run behind grey bars. Every line is one
// straight line except the faker's, whose two halves are parallel but shifted, so they do
// not meet behind the bar. With difficulty step 5 the lines become thin rings cut by narrow
// bars, and the faker's ring is split down the middle with its halves moved apart.
#include <algorithm>
#include <cmath>

#include "levels/geometric/level_helpers.h"

using namespace kit;
using namespace geometric;

namespace {

constexpr double kLineLength = 900;
constexpr double kRingSize = 256;
constexpr int32_t kBarGrey = 0x808080;

void Bar(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2) {
  call(b_draw_rectangle_color, self, other, x1, y1, x2, y2, kBarGrey, kBarGrey, kBarGrey, kBarGrey, false);
}

// The middle mouse button held in debug mode hides the bars and shows the hit rectangles.
bool Peeking(CInstance* self) { return truthy(global(v_debug)) && eq(get(self, v_mouse_button), 3); }

// One piece of line along the local u-axis, turned about (cx, cy).
void Segment(CInstance* self, CInstance* other, double cx, double cy, double u1, double u2, const Value& colour,
             double angle) {
  drawing::DrawLineRotated(cx, cy, u1, 0, u2, 0, 5, colour.I32(), colour.I32(), angle);
}

}  // namespace

void twl_Object_o_poggencontrol_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_illusioninstance) = int32_t(o_poggenline);
  var(self, v_rectalph) = 1;
  var(self, v_flip) = choose(-1, 1);
  var(self, v_rot) = var(self, v_flip).Real() * 10;
  var(self, v_illusionsstart) = 1 + 8 * global(v_points).Real() / global(v_pointstowin).Real();
  const double width = Num(self, v_room_width);
  var(self, v_rectwidth) = width * 0.2;
  var(self, v_rectoff) = width * 0.1;
  var(self, v_displayasacircle) = 0;
  if (puzzle::StepOn(5)) {
    var(self, v_displayasacircle) = 1;
    var(self, v_rectwidth) = width * 0.04;
    var(self, v_rectoff) = width * 0.3;
    if (puzzle::StepOn(3)) var(self, v_rectwidth) = width * 0.05;
  }
  drawing::SetLayerColour(self, other, drawing::SubtleBackgroundColour());
  var(self, v_displayascircle) = puzzle::StepOn(5) ? 1 : 0;
  var(self, v_circlehoralph) = puzzle::StepOn(5) && puzzle::StepOn(4) ? 1 : 0;
}

void twl_Object_o_poggencontrol_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (truthy(global(v_won))) var(self, v_rectalph) = std::max(0.1, var(self, v_rectalph).Real() - 0.05);
  const double horizontal = var(self, v_circlehoralph).Real();
  if (truthy(var(self, v_displayasacircle)) && puzzle::StepOn(4)) {
    var(self, v_circlehoralph) = std::min(1.0, horizontal + 0.125);
  } else {
    var(self, v_circlehoralph) = std::max(0.0, horizontal - 0.125);
  }
}

// Places and tilts one piece; the faker gets its shift.
void twl_Object_o_poggencontrol_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* ins = instance_by_id(var(self, v_ins).I32());
  if (!ins) return;
  const Value i = var(self, v_i);
  if (truthy(var(self, v_displayasacircle))) {
    // Three columns, one beside each bar.
    const double toBar = var(self, v_rectoff).Real() + var(self, v_rectwidth).Real() / 2;
    const double column = mod(i.Real(), 3);
    if (eq(column, 0)) set(ins, v_x, Num(ins, v_x) - (toBar + 10));
    if (eq(column, 2)) set(ins, v_x, Num(ins, v_x) + (toBar - 10));
    const double nudge = var(self, v_rectwidth).Real() * 0.4;
    const bool even = controller::Even(i.Real());
    set(ins, v_x, Num(ins, v_x) + (even ? nudge : -nudge));
    // The faker's cut, 12.8 pixels against that nudge, falls behind the bar: cut at the
    // ring's middle, a ring nudged away from its bar would show its break in the open.
    var(ins, v_knotOffset) = even ? 0.05 : -0.05;
  } else {
    const Value rot = var(self, v_rot);
    var(ins, v_i_rotation) = rot;
    var(ins, v_baserot) = rot;
    const double s = controller::SRandomRange(self, other, -1.5, 1.5);
    var(ins, v_linerot) = rot.Real() + s;
    var(ins, v_shiftrot) = s;
  }
  if (eq(var(self, v_faker), 1))
    var(ins, v_diff) = 8 * global(v_diffmultiplier).Real() * -var(self, v_flip).Real();
}

// The occluding bars, drawn over the pieces.
void twl_Object_o_poggencontrol_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!Peeking(self)) {
    const double W = Num(self, v_room_width), H = Num(self, v_room_height);
    const double width = var(self, v_rectwidth).Real(), off = var(self, v_rectoff).Real();
    const bool circle = truthy(var(self, v_displayascircle));
    const bool sideBars = puzzle::StepOn(3);
    draw_set_alpha(float(var(self, v_rectalph).Real()));
    if (sideBars || circle) {
      Bar(self, other, W / 2 - off - width, -H, W / 2 - off, 2 * H);
      Bar(self, other, W / 2 + off, -H, W / 2 + off + width, 2 * H);
    }
    if (!sideBars || circle) Bar(self, other, W / 2 - width / 2, -H, W / 2 + width / 2, 2 * H);
    const double horizontal = var(self, v_circlehoralph).Real();
    if (circle && horizontal > 0) {
      draw_set_alpha(float(horizontal));
      for (double centre : {H / 2, H / 2 - 200, H / 2 + 200})
        Bar(self, other, -W, centre - width / 2, 2 * W, centre + width / 2);
    }
  }
  draw_set_alpha(1);
}

void twl_Object_o_poggenline_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const bool circle = puzzle::StepOn(5);
  var(self, v_displayascircle) = circle ? 1 : 0;
  var(self, v_i_left) = circle ? -120 : -450;
  var(self, v_i_right) = circle ? 120 : 450;
  var(self, v_i_top) = circle ? -90 : -25;
  var(self, v_i_bottom) = circle ? 90 : 25;
  var(self, v_i_wrapped) = 0;
  set(self, v_y, Num(self, v_y) + controller::SIRandomRange(self, other, -2, 2));
  var(self, v_number_y) = controller::SIRandomRange(self, other, -5, 5);
  var(self, v_diff) = 0;
  var(self, v_knotOffset) = 0;
  var(self, v_float_ysin) = 0;
  var(self, v_wperc) = 0.5;
  var(self, v_baserot) = 0;
  var(self, v_linerot) = 0;
  var(self, v_shiftrot) = 0;
  var(self, v_shift_ysin) = 0;
  var(self, v_alph) = 1;
  if (!circle) {
    var(self, v_cursorposx) = 30;
    var(self, v_cursorposy) = 5;
  }
  set(self, v_image_blend, circle ? 0 : drawing::MainColour());
  var(self, v_lateinit) = 0;
}

void twl_Object_o_poggenline_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_alph) = std::min(var(self, v_alph).Real() + 0.05, 1.0);
  event_inherited(self, other);
  // With side bars the faker's halves meet behind one of them. A ring keeps the cut its
  // deal gave it for the whole round.
  if (!truthy(var(self, v_displayascircle))) {
    const bool sideBars = puzzle::StepOn(3);
    var(self, v_knotOffset) = sideBars ? -get_on(o_poggencontrol, v_flip).Real() * Num(self, v_room_width) * 0.2 : 0;
  }
  if (puzzle::StepOn(2)) {
    var(self, v_float_ysin) += 0.01;
    var(self, v_wperc) = 0.5 + std::sin(var(self, v_float_ysin).Real()) * 0.15;
  } else {
    var(self, v_wperc) = 0.5;
    var(self, v_float_ysin) = 0;
  }
  if (puzzle::StepOn(4) && !truthy(global(v_won))) {
    var(self, v_shift_ysin) += 0.015;
    const double sway = std::sin(var(self, v_shift_ysin).Real()) * 2.5;
    var(self, v_i_rotation) = var(self, v_baserot).Real() + sway;
    var(self, v_linerot) = var(self, v_baserot).Real() + var(self, v_shiftrot).Real() + sway;
  }
  if (truthy(global(v_won))) var(self, v_number_x) = 90;
  var(self, v_i_debug) = Peeking(self) ? 1 : 0;
}

// The rings wrap the focus up and down through every piece.
void twl_Object_o_poggenline_Step_2(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (truthy(var(self, v_lateinit))) return;
  var(self, v_lateinit) = 1;
  if (truthy(var(self, v_displayascircle))) input::WrapFocusUpDown(self, o_poggenline, 1);
}

// The verdict is the piece's own shift; the accused piece comes to the front and fades in.
void twl_Object_o_poggenline_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  puzzle::Judge(self, other, Num(self, v_x) + var(self, v_i_drawxoff).Real(),
                Num(self, v_y) + var(self, v_i_drawyoff).Real(), ne(var(self, v_diff), 0) ? 1 : 0);
  set(self, v_depth, Num(self, v_depth) - 1);
  var(self, v_alph) = 0;
}

void twl_Object_o_poggenline_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  ShaderMode(self, other, 0);
  const Value colour = get(self, v_image_blend);
  const double w = std::clamp(var(self, v_wperc).Real(), 0.0, 1.0);
  draw_set_alpha(float(var(self, v_alph).Real()));
  const double x = Num(self, v_x), y = Num(self, v_y);
  const double diff = var(self, v_diff).Real(), knot = var(self, v_knotOffset).Real();
  const bool shifted = ne(diff, 0);
  if (!truthy(var(self, v_displayascircle))) {
    const double angle = var(self, v_linerot).Real();
    if (!shifted) {
      Segment(self, other, x, y, -kLineLength * (1 - w), kLineLength * w, colour, angle);
    } else {
      Segment(self, other, x, y + diff, knot, kLineLength * w, colour, angle);
      Segment(self, other, x, y - diff, knot, -kLineLength * (1 - w), colour, angle);
    }
  } else {
    const Value ring = global(truthy(global(v_darkmode)) ? v_circle_surface_dark : v_circle_surface);
    if (truthy(call(b_surface_exists, self, other, ring))) {
      const double M = kRingSize;
      ShaderMode(self, other, 1);
      draw_set_colour(0xFFFFFF);
      const double o = (0.5 - w) * M;
      if (!shifted) {
        call(b_draw_surface, self, other, ring, x - M / 2 + o, y - M / 2);
      } else {
        // The ring cut along one column, its halves moved apart by the shift.
        const double t = M * w - M * knot;
        call(b_draw_surface_part, self, other, ring, 0, 0, t, M, x - M / 2 - diff / 2 + o, y - M / 2);
        call(b_draw_surface_part, self, other, ring, t, 0, M - t, M, x - M / 2 + diff / 2 + o + t, y - M / 2);
      }
    }
  }
  draw_set_alpha(1);
  ShaderMode(self, other, 1);
}
