// The tutorial room: rounds of the ordinary kind whose content follows a stage worked out
// from the score. Stages 1 and 2 are white shapes (the faker a circle, then a rounded
// square), 3 and up coloured patches with a growing surround. The room holds every piece;
// each round's Create events keep what belongs to the stage and remove the rest.
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kShapeSize = 200;

Value Stage() { return Value(global(v_points).Real() / global(v_pointsperhit).Real() + 1); }

}  // namespace

void twl_Object_o_shapescontroller_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_illusioninstance) = int32_t(o_shape);
  var(self, v_stage) = Stage();
  if (ge(var(self, v_stage), 3)) {
    instance_destroy_target(self, other, o_shape);
    instance_destroy(self);
    return;
  }
  // The very first round offers the faker alone.
  var(self, v_illusionsstart) = eq(global(v_points), 0) ? 1 : 9;
}

void twl_Object_o_shapescontroller_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!eq(var(self, v_faker), 1)) return;
  if (CInstance* piece = instance_by_id(var(self, v_ins).I32())) var(piece, v_shape) = 1;
}

void twl_Object_o_shape_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_i_left) = 0;
  var(self, v_i_right) = kShapeSize;
  var(self, v_i_top) = 0;
  var(self, v_i_bottom) = kShapeSize;
  var(self, v_shape) = 0;
  var(self, v_stage) = Stage();
  var(self, v_number_x) = 150;
  var(self, v_number_y) = 150;
}

// Once solved, the other shapes fade to half so the faker stands out.
void twl_Object_o_shape_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const double alpha = get(self, v_image_alpha).Real();
  if (truthy(global(v_won)) && !eq(var(self, v_shape), 1) && gt(alpha, 0.5)) set(self, v_image_alpha, alpha - 0.05);
}

// The mark goes where the pointer is, also for an accusation made with keys.
void twl_Object_o_shape_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  puzzle::Judge(self, other, get(self, v_mouse_x).Real(), get(self, v_mouse_y).Real(), var(self, v_shape).Real());
}

void twl_Object_o_shape_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::ShaderMode(self, other, 0);
  draw_set_alpha(float(get(self, v_image_alpha).Real()));
  draw_set_colour(c_white);
  const float x = float(get(self, v_x).Real()), y = float(get(self, v_y).Real());
  const float size = 100;
  if (!eq(var(self, v_shape), 1)) {
    draw_rectangle(x, y, x + 2 * size, y + 2 * size, false);
  } else if (eq(var(self, v_stage), 1)) {
    draw_circle(x + size, y + size, size, false);
  } else if (eq(var(self, v_stage), 2)) {
    call(b_draw_roundrect_ext, self, other, x, y, x + 2 * size, y + 2 * size, 45, 45, 0);
  }
  drawing::ShaderMode(self, other, 1);
  draw_set_alpha(1);
}

void twl_Object_o_tutorialcolorcontroller_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_illusioninstance) = int32_t(o_colortut);
  var(self, v_stage) = Stage();
  if (lt(var(self, v_stage), 3)) {
    instance_destroy(self);
    return;
  }
  var(self, v_illusionsstart) = 9;
}

// The colour pieces go with their controller.
void twl_Object_o_tutorialcolorcontroller_Destroy_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  instance_destroy_target(self, other, var(self, v_illusioninstance).I32());
}

void twl_Object_o_colortut_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  set(self, v_image_speed, 0);
  var(self, v_stage) = Stage();
  static constexpr double kSurround[] = {0, 0.7, 0.8, 1};
  for (int32_t s = 3; s <= 6; ++s) {
    if (eq(var(self, v_stage), s)) var(self, v_borderscale) = kSurround[s - 3];
  }
}

namespace {

// The input hints animate in the first round only; the key and button pictures stand
// still in the key-map room.
void Hint(CInstance* self, bool stillInKeyMap) {
  set(self, v_image_speed, 0.2);
  if (stillInKeyMap && get(self, v_room).I32() == rm_KeyMap) set(self, v_image_speed, 0);
  if (!eq(global(v_points), 0)) set(self, v_visible, 0);
}

}  // namespace

void twl_Object_o_tutorialmousehint_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Hint(self, false);
}

void twl_Object_o_tutorialkeyhint_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Hint(self, true);
}

void twl_Object_o_tutorialbuttonhint_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Hint(self, true);
}
