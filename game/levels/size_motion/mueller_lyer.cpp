// The Müller-Lyer level: a row of vertical lines with fins at both ends, arrowheads on
// the odd lines (they look shorter) and tails on the even ones (they look longer). Every
// line has the round's true length but the faker, which is longer with tails and shorter
// with arrowheads, so the fins hide the difference. Once the faker is found every line
// slides to a common top and two reference lines show the true length.
#include <algorithm>
#include <cmath>

#include "level_common.h"

using namespace kit;
using namespace levels;

namespace {

constexpr double kProofTop = 140;    // where every line's top goes once the round is won
constexpr double kFlapLimit = 0.8;   // radians either side of perpendicular fins
constexpr double kEdgeSpeedUp = 0.166666666666667;

}  // namespace

void twl_Object_o_mullerlyercontrol_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_illusioninstance) = int32_t(o_MLline);
  var(self, v_startlength) = controller::SIRandomRange(self, other, 350, 400);
  var(self, v_fakelength) = 45 * Global(v_diffmultiplier);
  var(self, v_linealph) = 0;
  var(self, v_illusionsstart) = 1 + Progress() * 8;
}

// The faker keeps its centre: half the deviation at each end.
void twl_Object_o_mullerlyercontrol_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* line = SetUpPiece(self);
  if (!line) return;
  const Value index = var(self, v_i);
  var(line, v_length) = var(self, v_startlength);
  if (controller::Even(index.Real())) var(line, v_angle) = -var(line, v_angle).Real();
  if (puzzle::StepOn(3)) {
    const double length = var(line, v_length).Real();
    SetY(line, controller::SIRandomRange(self, other, 100, Num(self, v_room_height) - length - 100));
  }
  if (truthy(var(self, v_faker))) {
    const double dir = controller::Even(index.Real()) ? 1 : -1;
    const double fake = var(self, v_fakelength).Real();
    var(line, v_length) = var(line, v_length).Real() + fake * dir;
    SetY(line, Y(line) - fake * dir / 2);
    var(line, v_wontargety) = var(line, v_wontargety).Real() - fake * dir / 2;
  }
}

// The proof: white lines across the room at the top and bottom of the true length.
void twl_Object_o_mullerlyercontrol_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!Won()) return;
  drawing::ShaderMode(self, other, 0);
  Ref alpha = var(self, v_linealph);
  alpha = std::min(alpha.Real() + 0.05, 1.0);
  draw_set_alpha(float(alpha.Real()));
  const float width = float(Num(self, v_room_width));
  const float bottom = float(kProofTop + var(self, v_startlength).Real());
  draw_line_width_colour(0, float(kProofTop), width, float(kProofTop), 3, c_white, c_white);
  draw_line_width_colour(0, bottom, width, bottom, 3, c_white, c_white);
  drawing::ShaderMode(self, other, 1);
  draw_set_alpha(1);
}

void twl_Object_o_MLline_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_length) = 400;
  var(self, v_arroww) = 25;
  var(self, v_wdt) = 6;
  var(self, v_angle) = M_PI / 4;
  var(self, v_i_top) = -9999;
  var(self, v_i_bottom) = 9999;
  var(self, v_i_left) = 25 - 80;
  var(self, v_i_right) = 25 + 30;
  var(self, v_usestartpos) = 1;
  var(self, v_cursorposx) = 30;
  var(self, v_cursorposy) = 530;
  var(self, v_i_wrapped) = 0;
  var(self, v_i_vertwrap) = 1;
  // The seeded draws, in the order a replay expects them.
  SetY(self, Y(self) + controller::SIRandomRange(self, other, -30, 30));
  var(self, v_float_ysin) = controller::SRandom(self, other, 6);
  var(self, v_flap_yinc) = 0.01;
  var(self, v_wrap_yinc) = controller::SRandomRange(self, other, 0.7, 1.3);
  var(self, v_stretch_yinc) = 1;
  var(self, v_stretch_yrange) = 20;
  var(self, v_stretch_ydiff) = 0;
  var(self, v_wontargety) = kProofTop;
  set(self, v_image_blend, c_white);
  var(self, v_blend) = 1;
  var(self, v_arrowalph) = 1;
  var(self, v_lateinit) = 0;
  set(self, v_image_angle, 0);
  var(self, v_wrap_number) = 0;
  var(self, v_number_y_relative) = 0;
  if (puzzle::StepOn(4)) SetY(self, Y(self) + controller::SRandom(self, other, Num(self, v_room_height)));
}

namespace {

void Float(CInstance* self) {
  Ref phase = var(self, v_float_ysin);
  double y = Y(self) - 50 * std::sin(phase.Real());
  phase += 0.01;
  y += 50 * std::sin(phase.Real());
  SetY(self, y);
}

void Flap(CInstance* self) {
  Ref angle = var(self, v_angle);
  Ref inc = var(self, v_flap_yinc);
  angle += inc.Real();
  if (std::fabs(angle.Real()) >= kFlapLimit) {
    angle = (angle.Real() > 0 ? 1 : -1) * kFlapLimit;
    inc = -inc.Real();
  }
}

// Even lines scroll down, odd ones up; faster near and past the room's edges.
void Scroll(CInstance* self, CInstance* other) {
  var(self, v_i_wrapped) = 1;
  const double dir = controller::Even(var(self, v_iid).Real()) ? 1 : -1;
  const double speed = var(self, v_wrap_yinc).Real();
  const double length = var(self, v_length).Real(), fin = var(self, v_arroww).Real();
  const double height = Num(self, v_room_height);
  double y = Y(self) + speed * dir;
  if (y < fin || y + length - fin >= height) {
    y += speed * dir * kEdgeSpeedUp;
    if (y < 0 || y + length >= height) y += speed * dir * kEdgeSpeedUp;
  }
  SetY(self, y);
}

void Stretch(CInstance* self) {
  Ref inc = var(self, v_stretch_yinc);
  Ref diff = var(self, v_stretch_ydiff);
  var(self, v_length) += inc.Real();
  SetY(self, Y(self) - inc.Real() / 2);
  diff += inc.Real();
  if (std::fabs(diff.Real()) >= var(self, v_stretch_yrange).Real()) inc = -inc.Real();
}

// Slides to the proof's top, then holds there with its wrap copies off.
void MoveToProof(CInstance* self) {
  const double target = var(self, v_wontargety).Real();
  double y = Y(self);
  if (y < target) {
    y += 10;
    if (y > target) {
      y = target;
      var(self, v_i_wrapped) = 0;
    }
  } else if (y > target) {
    y -= 10;
    if (y < target) {
      y = target;
      var(self, v_i_wrapped) = 0;
    }
  }
  SetY(self, y);
}

}  // namespace

void twl_Object_o_MLline_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (!truthy(var(self, v_lateinit))) {
    var(self, v_lateinit) = 1;
    input::WrapFocusLeftRight(self, o_MLline, 9);
  }
  const double height = Num(self, v_room_height);
  if (Y(self) + var(self, v_length).Real() * 0.5 > height) SetY(self, Y(self) - height);
  const bool won = Won();
  if (puzzle::StepOn(3) && !won) Float(self);
  if (puzzle::StepOn(2)) Flap(self);
  if (puzzle::StepOn(4)) Scroll(self, other);
  if (puzzle::StepOn(5) && (!won || ne(var(self, v_stretch_ydiff), 0))) Stretch(self);
  if (won) MoveToProof(self);
  if (truthy(var(self, v_i_cantbefaker))) {
    Ref blend = var(self, v_blend);
    blend = std::max(blend.Real() - 0.05, 0.0);
    set(self, v_image_blend, call(b_merge_color, self, other, 0x777777, c_white, blend));
  }
  if (eq(var(self, v_accusedstate), 1)) {
    Ref alpha = var(self, v_arrowalph);
    if (alpha.Real() > 0) alpha -= 0.1;
  }
  var(self, v_number_x) = 2 + (puzzle::StepOn(4) ? 15 : 0);
  var(self, v_number_y) = height - 35;
}

// The mark goes to the middle of the line, brought into the room's height.
void twl_Object_o_MLline_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const bool hit = eq(var(self, v_iid), get_on(o_mullerlyercontrol, v_rand));
  const double middle = mod(Y(self) + var(self, v_length).Real() * 0.5, Num(self, v_room_height));
  puzzle::Judge(self, other, X(self), middle, hit ? 1 : 0);
}

// The line, then its four fins, each starting a pixel beside the axis and three inside
// the end. A positive angle folds them back along the line (arrowheads), a negative one
// spreads them beyond it (tails).
void twl_Object_o_MLline_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::ShaderMode(self, other, 0);
  const float px = float(kit::round(X(self)) + var(self, v_i_xoff).Real());
  const float py = float(kit::round(Y(self)) + var(self, v_i_yoff).Real());
  const float length = float(var(self, v_length).Real());
  const float width = float(var(self, v_wdt).Real());
  const int32_t colour = get(self, v_image_blend).I32();
  draw_line_width_colour(px, py, px, py + length, width, colour, colour);
  const double angle = var(self, v_angle).Real(), fin = var(self, v_arroww).Real();
  const float hx = float(std::cos(angle) * fin), hy = float(std::sin(angle) * fin);
  const float alpha = draw_get_alpha();
  draw_set_alpha(float(var(self, v_arrowalph).Real()));
  const float top = py + 3, bottom = py + length - 3;
  draw_line_width_colour(px - 1, top, px - 1 - hx, top + hy, width, colour, colour);
  draw_line_width_colour(px + 1, top, px + 1 + hx, top + hy, width, colour, colour);
  draw_line_width_colour(px + 1, bottom, px + 1 + hx, bottom - hy, width, colour, colour);
  draw_line_width_colour(px - 1, bottom, px - 1 - hx, bottom - hy, width, colour, colour);
  draw_set_alpha(alpha);
  drawing::ShaderMode(self, other, 1);
}
