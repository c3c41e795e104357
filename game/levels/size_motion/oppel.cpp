// The Oppel level, the vertical-horizontal illusion: every piece is a T whose stem and
// crossbar are equally long, though the stem looks longer; the faker's stem really
// differs. Once found, a square of the crossbar's side shows which stem over- or
// undershoots it.
#include <algorithm>
#include <cmath>

#include "level_common.h"

using namespace kit;
using namespace levels;

namespace {

// The motions' phases wrap at this, a little short of a full turn.
constexpr double kPhaseWrap = 6.27;

void Advance(Ref phase, double step) {
  phase += step;
  if (phase.Real() > kPhaseWrap) phase -= kPhaseWrap;
}

}  // namespace

void twl_Object_o_tcontroller_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_startlength) = 150;
  var(self, v_fakelength) = 20 * controller::SChoose(self, other, {-1, 1}).Real() * Global(v_diffmultiplier);
  var(self, v_illusioninstance) = int32_t(o_tline);
  var(self, v_illusionsstart) = 5 + 10 * Progress();
  drawing::SetLayerColour(self, other, drawing::SubtleBackgroundColour());
}

void twl_Object_o_tcontroller_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
}

// Lengths, the faker's stem (it keeps its far end), and which end carries the crossbar:
// by the piece's number, with half of them lying on their side under step 5.
void twl_Object_o_tcontroller_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* t = SetUpPiece(self);
  if (!t) return;
  var(t, v_horlength) = var(self, v_startlength);
  const double cross = var(t, v_horlength).Real();
  if (truthy(var(self, v_faker))) {
    const double fake = var(self, v_fakelength).Real();
    var(t, v_length) = cross + fake;
    SetY(t, Y(t) - fake);
  } else {
    var(t, v_length) = cross;
  }
  const double length = var(t, v_length).Real();
  var(t, v_yoff) = length / 2;
  const Value nid = var(t, v_nid);
  if (puzzle::StepOn(5)) {
    if (controller::Even(nid.Real())) var(t, v_side) = 1;
    var(t, v_yoff) += controller::Even(std::floor(nid.Real() / 2)) ? length / 2 : -length / 2;
  } else {
    var(t, v_yoff) += controller::Even(nid.Real()) ? length / 2 : -length / 2;
  }
  var(t, v_i_bottom) = length - var(t, v_i_top).Real();
}

void twl_Object_o_tline_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_side) = 0;
  var(self, v_length) = 150;
  var(self, v_horlength) = var(self, v_length);
  var(self, v_wdt) = 6;
  var(self, v_i_top) = -15;
  const double cross = var(self, v_horlength).Real();
  var(self, v_i_left) = -(cross / 2) - 17;
  var(self, v_i_right) = cross / 2 + 17;
  var(self, v_i_wrapped) = 0;
  var(self, v_ysin) = 0;
  var(self, v_sliding_ysin) = 0;
  var(self, v_dancing_ysin) = 0;
  if (puzzle::StepOn(2)) var(self, v_ysin) = controller::SRandom(self, other, 6);
  if (puzzle::StepOn(3)) var(self, v_sliding_ysin) = controller::SRandom(self, other, 6);
  if (puzzle::StepOn(4)) var(self, v_dancing_ysin) = controller::SRandom(self, other, 6);
  var(self, v_xoff) = 0;
  var(self, v_yoff) = 0;
  var(self, v_yinc) = controller::SRandomRange(self, other, 0.015, 0.02);
  var(self, v_offx) = controller::SRandomRange(self, other, -20, 20);
  var(self, v_offy) = controller::SRandomRange(self, other, -20, 20);
  // A random nudge, kept half a stem from every edge.
  const double h = var(self, v_length).Real() * 0.5;
  const double x = X(self) + var(self, v_offx).Real(), y = Y(self) + var(self, v_offy).Real();
  SetX(self, std::clamp(x, h, Num(self, v_room_width) - h));
  SetY(self, std::clamp(y, h, Num(self, v_room_height) - h));
  var(self, v_usestartpos) = 1;
  var(self, v_proofalph) = 0;
}

void twl_Object_o_tline_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_i_bottom) = var(self, v_length).Real() + 15;
  // A wrongly accused piece loses its crossbar.
  const double alpha = get(self, v_image_alpha).Real();
  if (eq(var(self, v_accusedstate), 1) && alpha > 0) set(self, v_image_alpha, std::max(alpha - 0.05, 0.0));
  if (Won()) var(self, v_proofalph) = std::min(var(self, v_proofalph).Real() + 0.05, 1.0);
  const double step = var(self, v_yinc).Real();
  const double length = var(self, v_length).Real();
  if (puzzle::StepOn(2)) {  // the crossbar glides from end to end of the stem
    Advance(var(self, v_ysin), step);
    var(self, v_yoff) = length * 0.5 + std::sin(var(self, v_ysin).Real()) * length * 0.5;
  }
  if (puzzle::StepOn(3)) {  // both bars swell and thin
    Advance(var(self, v_sliding_ysin), step);
    var(self, v_wdt) = 6 + 4 * std::sin(var(self, v_sliding_ysin).Real());
  }
  if (puzzle::StepOn(4)) {  // the crossbar slides along itself
    Advance(var(self, v_dancing_ysin), step);
    var(self, v_xoff) = std::sin(var(self, v_dancing_ysin).Real()) * var(self, v_horlength).Real() * 0.5 * 0.4;
  }
  // The label stays by the start position whatever the nudge.
  var(self, v_number_x) = 52 - var(self, v_offx).Real();
  var(self, v_number_y) = var(self, v_i_bottom).Real() - 70 - var(self, v_offy).Real();
}

// The verdict comes from the piece's own bars.
void twl_Object_o_tline_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const bool differs = ne(var(self, v_length), var(self, v_horlength));
  const double y = Y(self) + var(self, v_i_drawyoff).Real() + var(self, v_i_top).Real() + var(self, v_i_bottom).Real() * 0.5;
  puzzle::Judge(self, other, X(self) + var(self, v_i_drawxoff).Real(), y, differs ? 1 : 0);
}

void twl_Object_o_tline_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::ShaderMode(self, other, 0);
  const int32_t colour =
      truthy(var(self, v_i_cantbefaker)) ? c_gray : drawing::MainColour();
  draw_set_colour(colour);
  draw_set_alpha(1);
  const float x = float(X(self) + var(self, v_i_xoff).Real()), y = float(Y(self) + var(self, v_i_yoff).Real());
  const float length = float(var(self, v_length).Real()), cross = float(var(self, v_horlength).Real());
  const float along = float(var(self, v_yoff).Real()), shift = float(var(self, v_xoff).Real());
  const float width = float(kit::round(var(self, v_wdt).Real()));
  const bool lying = truthy(var(self, v_side));
  if (lying) {
    draw_line_width(x - length / 2, y + cross / 2, x + length / 2, y + cross / 2, width);
  } else {
    draw_line_width(x, y, x, y + length, width);
  }
  draw_set_alpha(float(get(self, v_image_alpha).Real()));
  if (lying) {
    draw_line_width(x + along - length / 2, y + shift, x + along - length / 2, y + shift + cross, width);
  } else {
    draw_line_width(x + shift - cross / 2, y + along, x + shift + cross / 2, y + along, width);
  }
  draw_set_alpha(1);
  if (Won()) {
    draw_set_alpha(float(var(self, v_proofalph).Real()));
    draw_rectangle(x + shift - cross / 2 - 2, y - 2, x + shift + cross / 2 + 2, y + cross + 2, true);
  }
  drawing::ShaderMode(self, other, 1);
}
