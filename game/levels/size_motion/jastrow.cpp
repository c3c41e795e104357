// The Jastrow level: copies of one ring segment, an arch between a longer outer arc and a
// shorter inner one. Side by side, identical segments look different in size; the faker
// really is longer, both arcs reaching further right. Once found, every segment turns
// upright and slides into one column, and a marker at each outer arc's right end shows
// that all line up but the faker's.
#include <algorithm>
#include <cmath>

#include "level_common.h"

using namespace kit;
using namespace levels;

namespace {

constexpr double kColumnX = 425, kFirstRowY = 70, kRowSpacing = 75;

void SetPair(CInstance* self, const GameVarRef& v, double outer, double inner) {
  var(self, v) = array_of(outer, inner);
}

}  // namespace

void twl_Object_o_jastrovcontroller_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_illusioninstance) = int32_t(o_jastrovobject);
  drawing::SetLayerColour(self, other, drawing::SubtleBackgroundColour());
  var(self, v_illusionsstart) = 1 + Progress() * 8;
}

// The faker's arcs reach further; every segment gets its row in the proof's column.
void twl_Object_o_jastrovcontroller_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* piece = SetUpPiece(self);
  if (!piece) return;
  if (truthy(var(self, v_faker))) var(piece, v_fakeroffset) = 10 * Global(v_diffmultiplier);
  var(piece, v_wontargetx) = kColumnX;
  var(piece, v_wontargety) = kFirstRowY + var(self, v_i).Real() * kRowSpacing;
}

void twl_Object_o_jastrovobject_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double x = X(self), y = Y(self);
  SetPair(self, v_startx, x, x);
  SetPair(self, v_starty, y, y);
  var(self, v_xoff) = 10;
  var(self, v_yoff) = 80;
  SetPair(self, v_endx, 310, 270);
  SetPair(self, v_endy, 20, -5);
  SetPair(self, v_control1x, 190, 160);
  SetPair(self, v_control1y, -70, -50);
  SetPair(self, v_control2x, -10, -70);
  SetPair(self, v_control2y, -10, -10);
  event_inherited(self, other);
  var(self, v_i_left) = -20;
  var(self, v_i_right) = 340;
  var(self, v_i_top) = -50;
  var(self, v_i_bottom) = 100;
  var(self, v_fakeroffset) = 0;
  // The seeded draws, in the order a replay expects them: the tilt's sign, its size,
  // the rocking speed.
  const double sign = controller::SChoose(self, other, {-1, 1}).Real();
  var(self, v_ang) = kit::round(controller::SRandomRange(self, other, -2, 5) * sign);
  var(self, v_angdir) = controller::SRandomRange(self, other, 0.1, 0.15);
  var(self, v_maxang) = 5;
  var(self, v_scale) = 1;
  var(self, v_scalesin) = 0;
  var(self, v_wontargetx) = 200;
  var(self, v_wontargety) = 360;
  var(self, v_lateinit) = 0;
  var(self, v_number_x) = 30;
  var(self, v_number_y) = 30;
  var(self, v_cursorposx) = 30 + 15;
  var(self, v_cursorposy) = 30 + 15;
  event_user(self, other, 8);
}

// The shape and hit rectangle from the position, the deviation and the difficulty steps.
void twl_Object_o_jastrovobject_Other_18(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double x = X(self), y = Y(self), fake = var(self, v_fakeroffset).Real();
  SetPair(self, v_startx, x, x + var(self, v_xoff).Real());
  SetPair(self, v_starty, y, y + var(self, v_yoff).Real());
  SetPair(self, v_endx, 310 + fake, 270 + fake);
  SetPair(self, v_control2x, -10 + fake, -70 + fake);
  var(self, v_yoff) = 80;
  var(self, v_i_top) = -50;
  var(self, v_i_bottom) = 100;
  var(self, v_i_right) = 340;
  if (puzzle::StepOn(4)) {  // a thinner band, held a little lower
    var(self, v_yoff) -= 40;
    var(self, v_i_top) -= 15;
    var(self, v_i_bottom) -= 30;
    if (!Won()) SetY(self, Num(self, v_ystart) + 15);
  }
  if (puzzle::StepOn(5) || puzzle::StepOn(3)) var(self, v_i_right) += 110;
  if (puzzle::StepOn(3)) SetPair(self, v_endx, 310 + fake + 110, 270 + fake + 110);
}

void twl_Object_o_jastrovobject_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (eq(var(self, v_lateinit), 0) && truthy(get_on(o_jastrovcontroller, v_inited))) {
    var(self, v_lateinit) = 1;
    input::WrapFocusLeftRight(self, o_jastrovobject, 2);
  }
  event_user(self, other, 8);
  const bool won = Won();
  Ref ang = var(self, v_ang);
  if (puzzle::StepOn(2) && !won) {  // rocking
    ang += var(self, v_angdir).Real();
    const double limit = var(self, v_maxang).Real();
    if (gt(std::fabs(ang.Real()), limit)) {
      ang = (ang.Real() > 0 ? 1 : -1) * limit;
      var(self, v_angdir) = -var(self, v_angdir).Real();
    }
  }
  if (puzzle::StepOn(5) && !won) {  // pulsing, all in step
    Ref scale = var(self, v_scale);
    Ref phase = var(self, v_scalesin);
    scale -= 0.2 * std::sin(phase.Real());
    phase += 0.01;
    scale += 0.2 * std::sin(phase.Real());
  }
  // Upright again, one whole degree a step.
  if ((won || eq(var(self, v_accusedstate), 1)) && ne(ang.Real(), 0)) {
    if (ang.Real() > 0) {
      ang = std::max(kit::round(ang.Real()) - 1, 0.0);
    } else {
      ang = std::min(kit::round(ang.Real()) + 1, 0.0);
    }
  }
  if (won) {
    SetX(self, Approach(X(self), var(self, v_wontargetx).Real(), 20));
    SetY(self, Approach(Y(self), var(self, v_wontargety).Real(), 10));
  }
  if (truthy(global(v_debug))) {
    if (truthy(call(b_mouse_wheel_up, self, other))) {
      var(self, v_scale) += 0.1;
    } else if (truthy(call(b_mouse_wheel_down, self, other))) {
      var(self, v_scale) -= 0.1;
    }
  }
  event_inherited(self, other);
}

// The verdict comes from the segment's own deviation; the found one comes to the front.
void twl_Object_o_jastrovobject_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  puzzle::Judge(self, other, X(self) + 150, Y(self) + 40, ne(var(self, v_fakeroffset), 0) ? 1 : 0);
  if (eq(var(self, v_accusedstate), -1)) set(self, v_depth, -1000);
}

void twl_Object_o_jastrovobject_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::ShaderMode(self, other, 0);
  const double accused = var(self, v_accusedstate).Real();
  const bool subtle = eq(accused, 1) || (Won() && eq(accused, 0));
  const int32_t colour = subtle ? drawing::SubtleMainColour() : drawing::MainColour();
  drawing::DrawJastrowShape(self, other, colour, 5, 15, 10);
  if (Won()) {
    // The marker through the outer arc's right end, as it lies without tilt.
    const double scale = var(self, v_scale).Real();
    const double mx = var(self, v_startx).At(0).Real() + var(self, v_endx).At(0).Real() * scale;
    const double my = var(self, v_starty).At(0).Real() + var(self, v_endy).At(0).Real() * scale;
    draw_line_width(float(mx), float(my - 50), float(mx), float(my + 50), 3);
  }
  draw_set_alpha(1);
  drawing::ShaderMode(self, other, 1);
}
