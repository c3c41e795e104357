// The Ponzo level: targets laid around a circle in two rings, alternately outer and inner,
// over a corridor whose converging lines make equal targets look unequal. Every target
// has the same scale but the faker, which is smaller on the outer ring and larger on the
// inner one. Once found, the corridor fades and every target glides onto the circle
// between the rings, turned to its direction, so the sizes compare directly.
#include <cmath>

#include "level_common.h"

using namespace kit;
using namespace levels;

namespace {

constexpr double kFullTurn = 6.28318530717959;

// The direction of ring slot j.
double SlotDirection(CInstance* c, int32_t j) {
  return 360.0 * j / var(c, v_amount).Real() + var(c, v_startrot).Real();
}

// Puts target j on the ring at its offset, around the controller's start position.
void PlaceOnRing(CInstance* c, CInstance* target, int32_t j) {
  const double r = var(target, v_off).Real() * var(c, v_scale).Real(), d = SlotDirection(c, j);
  SetX(target, Num(c, v_xstart) + lengthdir_x(float(r), float(d)));
  SetY(target, Num(c, v_ystart) + lengthdir_y(float(r), float(d)));
}

// Wraps a turning angle into (0, limit) from either side.
void WrapAngle(double* a, double limit) {
  if (ge(*a, limit)) *a -= limit;
  if (le(*a, 0)) *a += limit;
}

// Brings `value` toward `target` by `step`, stopping on it.
double Toward(double value, double target, double step) {
  if (gt(value, target)) {
    value -= step;
    if (lt(value, target)) value = target;
  } else {
    value += step;
    if (gt(value, target)) value = target;
  }
  return value;
}

}  // namespace

void twl_Object_o_ponzocontroller_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_illusioninstance) = int32_t(o_ponzotarget);
  var(self, v_initw) = 50;
  var(self, v_inith) = 30;
  var(self, v_addw) = 80;
  var(self, v_addh) = 40;
  var(self, v_intw) = 2;
  var(self, v_inth) = 1;
  var(self, v_offset) = 0;
  // At the plain difficulty only the corridor's right half shows, from the left edge.
  if (puzzle::StepOn(1)) SetX(self, -var(self, v_initw).Real());
  var(self, v_basesize) = 25;
  var(self, v_rotdir) = 0;
  if (puzzle::StepOn(4)) {
    var(self, v_intw) = 0;
    var(self, v_inth) = 0;
  }
  if (puzzle::StepOn(3)) {
    set(self, v_image_angle, controller::SIRandom(self, other, 360));
    var(self, v_rotdir) = controller::SChoose(self, other, {-0.1, 0.1});
  }
  var(self, v_startrot) = controller::SIRandom(self, other, 9) * 10;
  var(self, v_blocksinus) = 0;
  var(self, v_amount) = 10;
  var(self, v_scale) = 25;
  var(self, v_offinner) = 7;
  var(self, v_offouter) = 12;
  var(self, v_illusionsstart) = 1 + Progress() * 9;
  set(self, v_image_blend, drawing::MainColour());
  drawing::SetLayerColour(self, other, drawing::BackgroundColour());
  var(self, v_diff) = 0;
}

// Even targets go to the outer ring, odd ones to the inner; the faker is smaller outside
// and larger inside, where the corridor makes it look the same.
void twl_Object_o_ponzocontroller_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* target = SetUpPiece(self);
  if (!target) return;
  const Value i = var(self, v_i);
  const bool outer = controller::Even(i.Real());
  var(target, v_off) = outer ? var(self, v_offouter) : var(self, v_offinner);
  PlaceOnRing(self, target, i.I32());
  var(target, v_base) = var(self, v_basesize);
  if (eq(var(self, v_faker), 1)) {
    const double m = Global(v_diffmultiplier);
    var(self, v_diff) = outer ? -3 * m : 3 * m;
    var(target, v_base) += var(self, v_diff).Real();
  }
}

void twl_Object_o_ponzocontroller_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const int32_t object = var(self, v_illusioninstance).I32();
  const int32_t count = instance_number(object);
  const bool won = Won();
  if (puzzle::StepOn(4)) {  // the rungs move outwards
    Ref offset = var(self, v_offset);
    offset += 0.02;
    if (ge(offset, 1)) offset -= 1;
  }
  if (puzzle::StepOn(5) && !won) {  // the rings breathe in opposite phase
    Ref phase = var(self, v_blocksinus);
    Ref rot = var(self, v_startrot);
    phase += 0.01;
    rot += 0.1;
    if (ge(phase, kFullTurn)) phase -= kFullTurn;
    if (ge(rot, 360)) rot -= 360;
    const double swell = 2 * std::sin(phase.Real());
    for (int32_t j = 0; j < count; ++j) {
      CInstance* t = instance_find(object, j);
      var(t, v_off) = controller::Even(j) ? 12 - swell : 7 + swell;
    }
  }
  if (puzzle::StepOn(3) && !won) {  // corridor, ring and targets turn together
    double rot = var(self, v_startrot).Real() + var(self, v_rotdir).Real();
    double angle = Num(self, v_image_angle) + var(self, v_rotdir).Real();
    WrapAngle(&rot, 360);
    WrapAngle(&angle, 180);
    var(self, v_startrot) = rot;
    set(self, v_image_angle, angle);
    for (int32_t j = 0; j < count; ++j) set(instance_find(object, j), v_image_angle, angle);
  }
  if ((puzzle::StepOn(5) || puzzle::StepOn(3)) && !won) {
    for (int32_t j = 0; j < count; ++j) PlaceOnRing(self, instance_find(object, j), j);
  }
  if (!won) return;
  // The proof: the corridor fades, the targets gather on the middle circle and turn.
  const double alpha = Num(self, v_image_alpha);
  if (gt(alpha, 0)) set(self, v_image_alpha, alpha - 0.05);
  const double inner = var(self, v_offinner).Real(), outer = var(self, v_offouter).Real();
  const double middle = inner + (outer - inner) / 2;
  for (int32_t j = 0; j < count; ++j) {
    CInstance* t = instance_find(object, j);
    Ref off = var(t, v_off);
    if (ne(off.Real(), middle)) off = Toward(off.Real(), middle, 0.15);
    PlaceOnRing(self, t, j);
    const double target = mod(SlotDirection(self, j), 90);
    double angle = Num(t, v_image_angle);
    if (lt(angle, target)) {
      angle += 6;
      if (gt(angle, target)) angle = target;
    }
    if (gt(angle, target)) {
      angle -= 6;
      if (lt(angle, target)) angle = target;
    }
    set(t, v_image_angle, angle);
  }
}

void twl_Object_o_ponzotarget_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_i_top) = -55;
  var(self, v_i_bottom) = 55;
  var(self, v_i_left) = -55;
  var(self, v_i_right) = 55;
  var(self, v_base) = 25;
  var(self, v_off) = -1;
  var(self, v_textxoff) = controller::SIRandomRange(self, other, -3, 3);
  var(self, v_textyoff) = controller::SIRandomRange(self, other, -3, 3);
  var(self, v_number_x) = 40 + var(self, v_textxoff).Real();
  var(self, v_number_y) = 40 + var(self, v_textyoff).Real();
  set(self, v_image_blend, drawing::MainColour());
  var(self, v_i_wrapped) = 0;
}

// A wrongly accused target fades to about 0.1; one out of the round stays faint.
void twl_Object_o_ponzotarget_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const double alpha = Num(self, v_image_alpha);
  if (eq(var(self, v_accusedstate), 1) && ge(alpha, 0.2)) set(self, v_image_alpha, alpha - 0.1);
  if (truthy(var(self, v_i_cantbefaker))) set(self, v_image_alpha, 0.2);
}

// The verdict: whether this target's scale differs from the level's.
void twl_Object_o_ponzotarget_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const bool differs = ne(get_on(o_ponzocontroller, v_basesize), var(self, v_base));
  puzzle::Judge(self, other, X(self) + var(self, v_i_drawxoff).Real(),
                Y(self) + var(self, v_i_drawyoff).Real(), differs ? 1 : 0);
}

void twl_Object_o_ponzotarget_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::ShaderMode(self, other, 1);
  const float base = float(var(self, v_base).Real());
  draw_sprite_ext(self, Spr::PonzoBar, 0, float(X(self)), float(Y(self)), base, base, float(Num(self, v_image_angle)),
                  get(self, v_image_blend).I32(), float(Num(self, v_image_alpha)));
}
