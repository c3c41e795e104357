// The Zöllner level: a row of upright lines crossed by short hatches. Every second line is
// mirrored so that its hatches, and the tilt they suggest, slant the other way; only the
// faker really leans, by a few degrees. Once it is found every line cross-fades to the
// second frame of its sprite, which shows the lines without their hatches.
#include <algorithm>
#include <cmath>

#include "levels/geometric/level_helpers.h"

using namespace kit;
using namespace geometric;

namespace {

// The hatching repeats every 38 pixels along the line, so a scroll of one period jumps
// back invisibly.
constexpr double kScrollPeriod = 38;
constexpr double kFade = 0.05;
constexpr int32_t kFadedGrey = 0x777777;

// The extra tilt that difficulty step 3 gives the whole figure.
double Swing(CInstance* self, CInstance* other) { return puzzle::StepOn(3) ? var(self, v_rotation).Real() : 0; }

}  // namespace

void twl_Object_o_zollnercontroller_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_base) = 2.5;
  if (puzzle::StepOn(3)) var(self, v_base) = 2;
  var(self, v_illusioninstance) = int32_t(o_zollnerarrow);
  var(self, v_illusionsstart) = 1 + global(v_points).Real() / global(v_pointstowin).Real() * 8;
  var(self, v_lay) = call(b_layer_get_id, self, other, "ForegroundHard");
  var(self, v_back) = call(b_layer_background_get_id, self, other, var(self, v_lay));
  // The overlay sits at another height every round.
  const double shift = controller::SIRandomRange(self, other, -150, 150);
  call(b_layer_y, self, other, var(self, v_lay), call(b_layer_get_y, self, other, var(self, v_lay)).Real() + shift);
  const double side = controller::SChoose(self, other, {-1, 1}).Real();
  const double tilt = controller::SRandomRange(self, other, 3, 5) * side;
  with(self, other, o_zollnerarrow, [&](CInstance* s, CInstance*) { var(s, v_rotation) = tilt; });
  with(self, other, o_decozollnerarrow, [&](CInstance* s, CInstance*) { var(s, v_rotation) = tilt; });
  drawing::SetLayerColour(self, other, drawing::BackgroundColour());
}

// The overlay of difficulty step 5 fades in over ten steps and out the same way; faded
// out, its layer is hidden rather than drawn over the whole view at alpha 0.
void twl_Object_o_zollnercontroller_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const Value back = var(self, v_back);
  double alph = call(b_layer_background_get_alpha, self, other, back).Real();
  alph += puzzle::StepOn(5) ? 0.1 : -0.1;
  var(self, v_alph) = alph;
  const double shown = std::clamp(alph, 0.0, 1.0);
  call(b_layer_background_alpha, self, other, back, shown);
  call(b_layer_set_visible, self, other, var(self, v_lay), shown > 0);
}

// Mirrors every line of even index and turns the faker: a mirrored faker counter-clockwise,
// the others clockwise, so it always leans against its own hatches' suggestion.
void twl_Object_o_zollnercontroller_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* ins = instance_by_id(var(self, v_ins).I32());
  if (!ins) return;
  const Value i = var(self, v_i);
  const bool even = controller::Even(i.Real());
  if (even) set(ins, v_image_xscale, -Num(ins, v_image_xscale));
  if (!eq(var(self, v_faker), 1)) return;
  const Value name = call(b_object_get_name, self, other, var(self, v_illusioninstance));
  show_debug_message(join(name, " ", i));
  const double turn = var(self, v_base).Real() * global(v_diffmultiplier).Real();
  set(ins, v_image_angle, Num(ins, v_image_angle) + (even ? turn : -turn));
}

// Black bands over whatever the view shows above and below the room.
void twl_Object_o_zollnercontroller_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const Value surface = get(self, v_application_surface);
  const double w = call(b_surface_get_width, self, other, surface).Real();
  const double h = call(b_surface_get_height, self, other, surface).Real();
  const double s = global(v_scale).Real();
  const double roomHeight = Num(self, v_room_height);
  call(b_draw_rectangle_color, self, other, -w, -h, w / s, 0, 0, 0, 0, 0, false);
  call(b_draw_rectangle_color, self, other, -w, roomHeight, w / s, h / s, 0, 0, 0, 0, false);
}

void twl_Object_o_zollnerarrow_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const double roomHeight = Num(self, v_room_height);
  const double width = Num(self, v_sprite_width);
  var(self, v_i_top) = -roomHeight;
  var(self, v_i_bottom) = roomHeight;
  var(self, v_i_left) = -0.7 * width - 17 + controller::SIRandom(self, other, 10);
  var(self, v_i_right) = 0.7 * width + 3 + controller::SIRandom(self, other, 10);
  var(self, v_i_wrapped) = 0;
  set(self, v_image_speed, 0);
  set(self, v_image_index, 0);
  set(self, v_image_alpha, 1);
  var(self, v_alphvar) = 0;
  var(self, v_rotation) = 0;
  set(self, v_image_blend, drawing::MainColour());
  var(self, v_blend) = 1;
  var(self, v_textx) = controller::SIRandomRange(self, other, -20, 20);
  var(self, v_cursorposx) = 30 + var(self, v_textx).Real();
  var(self, v_cursorposy) = 340;
  var(self, v_spd) = controller::SRandomRange(self, other, 0.5, 1);
  var(self, v_scroll) = kScrollPeriod / var(self, v_spd).Real();
  var(self, v_scrollprogress) = 0;
  var(self, v_usestartpos) = 1;
  var(self, v_number_x_relative) = 0;
  var(self, v_number_y_relative) = 0;
  var(self, v_lateinit) = 0;
  var(self, v_swinging) = 0;
  var(self, v_thinner) = 0;
  var(self, v_xscroll) = 0;
  var(self, v_yscroll) = 0;
}

void twl_Object_o_zollnerarrow_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  // The controller numbered the lines earlier in this step (it steps first).
  if (!truthy(var(self, v_lateinit))) {
    var(self, v_lateinit) = 1;
    input::WrapFocusLeftRight(self, o_zollnerarrow, 9);
  }
  set(self, v_image_alpha, std::clamp(Num(self, v_image_alpha) + var(self, v_alphvar).Real(), 0.0, 1.0));
  const double size = puzzle::StepOn(4) ? 0.5 : 1;
  set(self, v_image_xscale, Num(self, v_image_xscale) < 0 ? -size : size);
  const bool won = truthy(global(v_won));
  const double swinging = puzzle::StepOn(3) ? 1 : 0;
  if (ne(var(self, v_swinging), swinging) && !won) {
    ResetSlide(self);
    var(self, v_swinging) = swinging;
  }
  const double thinner = puzzle::StepOn(4) ? 1 : 0;
  if (ne(var(self, v_thinner), thinner) && !won) {
    ResetSlide(self);
    var(self, v_thinner) = thinner;
  }
  if (puzzle::StepOn(2) && !won) {
    double direction = Num(self, v_image_angle) + 90 + Swing(self, other);
    // An upright, unmirrored line of full width scrolls downwards, the others upwards.
    if (eq(Num(self, v_image_xscale), 1)) direction += 180;
    Slide(self, direction);
  }
  // A line out of the round greys out.
  if (truthy(var(self, v_i_cantbefaker))) {
    var(self, v_blend) = std::max(var(self, v_blend).Real() - kFade, 0.0);
    set(self, v_image_blend, call(b_merge_color, self, other, kFadedGrey, 0, var(self, v_blend)));
  }
  var(self, v_number_x) = Num(self, v_xstart) + 10 + var(self, v_textx).Real();
  var(self, v_number_y) = Num(self, v_ystart) + 347;
}

// The verdict is the line's own angle: only the faker leans. A hit fades every line to the
// answer view, a miss only the accused one.
void twl_Object_o_zollnerarrow_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const bool leans = ne(Num(self, v_image_angle), 0);
  if (leans) {
    with(self, other, o_zollnerarrow, [&](CInstance* s, CInstance*) { var(s, v_alphvar) = -kFade; });
  } else {
    var(self, v_alphvar) = -kFade;
  }
  puzzle::Judge(self, other, get(self, v_xstart).Real(), get(self, v_ystart).Real(), leans ? 1 : 0);
}

// The hatched frame at the line's alpha, the answer frame at the rest.
void twl_Object_o_zollnerarrow_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const float angle = float(Num(self, v_image_angle) + Swing(self, other));
  const float x = float(Num(self, v_x) + var(self, v_i_xoff).Real() + var(self, v_xscroll).Real());
  const float y = float(Num(self, v_y) + var(self, v_i_yoff).Real() + var(self, v_yscroll).Real());
  const int32_t sprite = get(self, v_sprite_index).I32();
  const float xs = float(Num(self, v_image_xscale)), ys = float(Num(self, v_image_yscale));
  const int32_t blend = get(self, v_image_blend).I32();
  const float alpha = float(Num(self, v_image_alpha));
  // Until the answer shows, the answer frame would be blended at alpha 0, changing no
  // pixel of the line's whole height: it is drawn only once it shows.
  if (alpha > 0) draw_sprite_ext(self, sprite, get(self, v_image_index).I32(), x, y, xs, ys, angle, blend, alpha);
  if (alpha < 1) draw_sprite_ext(self, sprite, 1, x, y, xs, ys, angle, blend, 1 - alpha);
}

void twl_Object_o_decozollnerarrow_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  set(self, v_image_alpha, 0.5);
  set(self, v_image_speed, 0);
  var(self, v_i_cantbefaker) = 1;
  var(self, v_rotation) = 0;
  var(self, v_i_xoff) = 0;
  var(self, v_i_yoff) = 0;
  set(self, v_image_blend, drawing::MainColour());
}

void twl_Object_o_decozollnerarrow_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_user(self, other, 1);
}

void twl_Object_o_decozollnerarrow_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  draw_sprite_ext(self, get(self, v_sprite_index).I32(), get(self, v_image_index).I32(),
                  float(Num(self, v_x) + var(self, v_i_xoff).Real()), float(Num(self, v_y) + var(self, v_i_yoff).Real()),
                  float(Num(self, v_image_xscale)), float(Num(self, v_image_yscale)),
                  float(Num(self, v_image_angle) + Swing(self, other)), get(self, v_image_blend).I32(),
                  float(Num(self, v_image_alpha)));
}
