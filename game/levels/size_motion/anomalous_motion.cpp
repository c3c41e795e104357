// The anomalous-motion level: a grid of discs whose pattern makes the eye see them turn.
// Only the faker really moves: after a pause it glides through its sprite's frames to
// another frame and rests again. Difficulty steps turn all discs, fade in a second
// sprite, sway the grid and bring a flashlight; once found, the others dim.
#include <algorithm>
#include <cmath>

#include "level_common.h"

using namespace kit;
using namespace levels;

namespace {

constexpr double kFullTurn = 6.28318530717959;
constexpr int32_t kHomeFrame = 4;

double Alarm(CInstance* inst, int n) { return get(inst, v_alarm, n).Real(); }
void SetAlarm(CInstance* inst, int n, double steps) { set(inst, v_alarm, steps, n); }
double Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

void twl_Object_o_anomalouscontrol_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_width) = 11;
  var(self, v_illusioninstance) = int32_t(o_anomalouscircle);
  var(self, v_inited) = 0;
  var(self, v_levelsinus) = M_PI / 2;
  var(self, v_illusionsstart) = 1 + Progress() * 14;
  var(self, v_illusionsmax) = 15;
  var(self, v_lateinit) = 0;
  var(self, v_flashlay) = noone;
  var(self, v_originalflashlight) = noone;
}

void twl_Object_o_anomalouscontrol_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (!truthy(var(self, v_lateinit))) {
    var(self, v_lateinit) = 1;
    var(self, v_flashlay) = call(b_layer_get_name, self, other, "L_Flashlight");
    CInstance* light = instance_create_layer(800, 384, text(var(self, v_flashlay)).c_str(), o_flashlight);
    var(self, v_originalflashlight) = id_of(light);
  }
  // The flashlight follows its difficulty step as it is switched.
  const bool flashlight = puzzle::StepOn(5);
  if (CInstance* light = instance_by_id(var(self, v_originalflashlight).I32())) set(light, v_visible, flashlight ? 1 : 0);
  call(b_layer_set_visible, self, other, var(self, v_flashlay), flashlight ? 1 : 0);
  if (puzzle::StepOn(4)) {  // the whole grid sways up and down
    Ref phase = var(self, v_levelsinus);
    phase += 0.01;
    if (ge(phase, kFullTurn)) phase -= kFullTurn;
    const double dy = std::sin(phase.Real()) * 0.7;
    const int32_t object = var(self, v_illusioninstance).I32();
    for (int32_t j = 0; j < instance_number(object); ++j) {
      CInstance* disc = instance_find(object, j);
      SetY(disc, Y(disc) + dy);
    }
  }
}

// Each disc is turned a tenth of a turn further than its left and upper neighbours; the
// faker's first movement starts after a pause.
void twl_Object_o_anomalouscontrol_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* disc = SetUpPiece(self);
  if (!disc) return;
  const double i = var(self, v_i).Real(), width = var(self, v_width).Real();
  const double row = std::floor(i / width), column = mod(i, width);
  set(disc, v_image_angle, (column + row) / 10 * 360);
  if (truthy(var(self, v_faker))) SetAlarm(disc, 0, controller::SIRandomRange(self, other, 60, 180));
}

void twl_Object_o_anomalouscircle_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_i_top) = -50;
  var(self, v_i_bottom) = 50;
  var(self, v_i_left) = -50;
  var(self, v_i_right) = 50;
  var(self, v_i_wrapped) = 0;
  set(self, v_image_speed, 0);
  set(self, v_image_index, 3);
  var(self, v_targetframe) = noone;
  var(self, v_inited) = 0;
  var(self, v_number_x) = 40;
  var(self, v_number_y) = 40;
  var(self, v_sprite) = puzzle::StepOn(3) ? 1 : 0;
}

// The faker sets off: back home from an end frame, else to one of the two end frames.
void twl_Object_o_anomalouscircle_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double speed = 0.4 * Global(v_diffmultiplier);
  const double frame = Num(self, v_image_index), last = Num(self, v_image_number) - 2;
  double newSpeed;
  if (eq(frame, last)) {
    var(self, v_targetframe) = kHomeFrame;
    newSpeed = -speed;
  } else if (eq(frame, 1)) {
    var(self, v_targetframe) = kHomeFrame;
    newSpeed = speed;
  } else {
    var(self, v_targetframe) = controller::SChoose(self, other, {1, last});
    newSpeed = Sign(var(self, v_targetframe).Real() - frame) * speed;
  }
  set(self, v_image_speed, newSpeed);
  SetAlarm(self, 1, 2);
}

// Arrived (or passed): rest on the target frame until the next movement.
void twl_Object_o_anomalouscircle_Alarm_1(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double dir = Sign(Num(self, v_image_speed)), frame = Num(self, v_image_index);
  const double target = var(self, v_targetframe).Real();
  if ((dir == -1 && le(frame, target)) || (dir == 1 && ge(frame, target))) {
    set(self, v_image_index, target);
    set(self, v_image_speed, 0);
    SetAlarm(self, 0, controller::SIRandomRange(self, other, 60, 180));
  } else {
    SetAlarm(self, 1, 1);
  }
}

void twl_Object_o_anomalouscircle_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const double accused = var(self, v_accusedstate).Real();
  const double alpha = Num(self, v_image_alpha);
  if (((Won() && ne(accused, -1)) || eq(accused, 1)) && eq(Num(self, v_image_speed), 0) && gt(alpha, 0.5))
    set(self, v_image_alpha, alpha - 0.05);
  Ref sprite = var(self, v_sprite);
  sprite = puzzle::StepOn(3) ? std::min(sprite.Real() + 0.1, 1.0) : std::max(sprite.Real() - 0.1, 0.0);
  if (puzzle::StepOn(2)) set(self, v_image_angle, Num(self, v_image_angle) + 0.25);
  if (!truthy(var(self, v_inited))) {
    var(self, v_inited) = 1;
    input::WrapFocusUpDown(self, o_anomalouscircle, 11);
    input::WrapFocusLeftRight(self, o_anomalouscircle, 11);
  }
}

// Only the faker's alarms ever run, and one of them always does once it has started.
void twl_Object_o_anomalouscircle_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const bool moving = ne(Alarm(self, 0), -1) || ne(Alarm(self, 1), -1);
  puzzle::Judge(self, other, X(self) + var(self, v_i_drawxoff).Real(),
                Y(self) + var(self, v_i_drawyoff).Real(), moving ? 1 : 0);
}

// The two sprites at the same frame; their alphas add up to the disc's.
void twl_Object_o_anomalouscircle_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::ShaderMode(self, other, 1);
  const int32_t frame = int32_t(std::floor(Num(self, v_image_index)));
  const float x = float(kit::round(X(self))), y = float(kit::round(Y(self)));
  const float angle = float(Num(self, v_image_angle)), alpha = float(Num(self, v_image_alpha));
  const float teal = float(var(self, v_sprite).Real());
  // While one sprite has the whole alpha the other would be blended at alpha 0, which
  // changes no pixel: it is not drawn.
  const float grey = (1 - teal) * alpha, tealAlpha = teal * alpha;
  if (grey > 0) draw_sprite_ext(self, Spr::AnomalousDisc, frame, x, y, 1, 1, angle, -1, grey);
  if (tealAlpha > 0) draw_sprite_ext(self, Spr::AnomalousDiscTeal, frame, x, y, 1, 1, angle, -1, tealAlpha);
}
