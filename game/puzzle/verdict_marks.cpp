// Feedback marks: the verdict mark that grows in and fades out where an accusation was
// made, the ripple of a click on empty space, and the captioned circle rooms place.
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

void twl_Object_o_validation_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_anim) = 0;
  var(self, v_animinc) = 0.1;
  // A play-through watches each verdict five times as long.
  if (puzzle::IsAutoplaying()) var(self, v_animinc) = 0.1 / 5;
  set(self, v_image_speed, 0);
}

void twl_Object_o_validation_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_anim) += var(self, v_animinc).Real();
  if (ge(var(self, v_anim), 1)) {
    var(self, v_anim) = 1;
    var(self, v_animinc) = -var(self, v_animinc).Real() / 2.5;
  }
  if (lt(var(self, v_anim), 0)) instance_destroy(self);
}

// Drawn in Draw End only, so the runner's default drawing never shows it.
void twl_Object_o_validation_Draw_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); }

void twl_Object_o_validation_Draw_73(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (truthy(get(self, v_view_enabled))) {
    const Value cam = get(self, v_view_camera, 0);
    set(self, v_image_angle, -call(b_camera_get_view_angle, self, other, cam).Real());
  }
  const double anim = var(self, v_anim).Real(), inc = var(self, v_animinc).Real();
  const int32_t sprite = get(self, v_sprite_index).I32(), frame = get(self, v_image_index).I32();
  const float x = float(get(self, v_x).Real()), y = float(get(self, v_y).Real());
  const float angle = float(get(self, v_image_angle).Real());
  if (inc > 0) {
    draw_sprite_ext(self, sprite, frame, x, y, float(anim), float(anim), angle, c_white, 1);
  } else if (inc < 0) {
    draw_sprite_ext(self, sprite, frame, x, y, 1, 1, angle, c_white, float(anim));
  }
}

void twl_Object_o_ripple_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  set(self, v_image_speed, 2);
  if (puzzle::IsAutoplaying()) set(self, v_visible, 0);
}

void twl_Object_o_ripple_Other_7(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  instance_destroy(self);
}

void twl_Object_o_ripple_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::ShaderMode(self, other, 1);
  draw_self(self);
}

void twl_Object_o_circle_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  set(self, v_image_alpha, 1);
  set(self, v_image_blend, c_white);
}

void twl_Object_o_circle_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const float x = float(get(self, v_x).Real()), y = float(get(self, v_y).Real());
  drawing::ShaderMode(self, other, 0);
  draw_set_alpha(float(get(self, v_image_alpha).Real()));
  const int32_t fill = get(self, v_image_blend).I32();
  draw_circle_colour(x, y, 100, fill, fill, false);
  draw_set_alpha(1);
  drawing::ShaderMode(self, other, 1);
  draw_set_halign(fa_center);
  const Value caption = var(self, v_txt);
  drawing::DrawTextOutline(self, other, x, y + 60, caption, c_white);
  call(b_draw_text_transformed_color, self, other, x, y + 60, caption, 1, 1, 0, c_black, c_black, c_black, c_black, 1);
}

// The caption is empty unless the room's code gives one.
void twl_Object_o_circle_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_txt) = "";
}
