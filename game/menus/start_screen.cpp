// The start room's o_loading: the intro animation, then the photosensitivity warning,
// with a loading indicator throughout; after 420 steps, or at once on the back key, a
// transition starts the title sequence. The menu rooms' top and bottom strips.
#include <algorithm>
#include <cmath>

#include "kit/kit.h"
#include "menus.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kTimeout = 420;
constexpr int32_t kTitleSequence = -4;

// A black band the width of the screen beside a strip, which then draws over it.
void Strip(CInstance* self, CInstance* other, float top, float bottom) {
  drawing::ShaderMode(self, other, 0);
  draw_set_colour(c_black);
  const float x = menus::X(self);
  draw_rectangle(x, top, x + 1280, bottom, false);
  drawing::ShaderMode(self, other, 1);
  draw_self(self);
}

// The warning's light card fades in while the eye opens: from the eye's frame 2, eased in
// and out, fully there from frame 9 on.
float WarningCardAlpha(double imageIndex) {
  const double t = std::clamp((std::floor(imageIndex) - 2) / 7.0, 0.0, 1.0);
  return float(t * t * (3 - 2 * t));
}

}  // namespace

void twl_Object_o_loading_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
 
  set(self, v_image_speed, 3);
  set(self, v_alarm, kTimeout, 0);
  var(self, v_anim) = 0;
}

void twl_Object_o_loading_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (input::KeyCheck(self, other, input::kBack, input::kPressed) && !menus::TransitionActive())
    event_user(self, other, 0);
}

// Each animation holds its last frame; the intro leads to the warning half a second later.
void twl_Object_o_loading_Other_7(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
 
  set(self, v_image_index, get(self, v_image_number).Real() - 1);
  set(self, v_image_speed, 0);
  if (get(self, v_sprite_index).I32() == Spr::Intro) set(self, v_alarm, 30, 1);
}

void twl_Object_o_loading_Alarm_1(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // The intro's pages go before the warning's come, decoded here, before its first frame.
  call(b_texture_flush, self, other, kTextureGroupIntro);
  call(b_texture_prefetch, self, other, kTextureGroupWarning);
  set(self, v_sprite_index, Spr::WarningScreen);
  set(self, v_image_index, 0);
  set(self, v_image_speed, 3);
}

void twl_Object_o_loading_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_user(self, other, 0);
}

void twl_Object_o_loading_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
 
  set(self, v_alarm, -1, 0);
  menus::StartTransition(0, 0, 0, kTitleSequence);
}

void twl_Object_o_loading_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
 
  const float x = menus::X(self), y = menus::Y(self);
  const float rw = float(get(self, v_room_width).Real()), rh = float(get(self, v_room_height).Real());
  if (get(self, v_sprite_index).I32() == Spr::Intro) {
    draw_sprite_ext(self, Spr::Intro, get(self, v_image_index).I32(), x, y + 150, 1, 1, 0, c_white, 1);
    const double shown = get(self, v_image_index).Real() / get(self, v_image_number).Real();
    draw_sprite_ext(self, Spr::IntroName, 0, x + 2, y + 152, 0.8f, 0.8f, 0, c_white, float(shown));
  } else {
    // The card under the text (the eye's frames hold only the eye). Its body goes first and
    // its ends and edge after the eye, which is on another page: so the body is drawn on its
    // own and, once fully there, without blending. None of the pieces overlaps the eye.
    const float card = WarningCardAlpha(get(self, v_image_index).Real());
    if (card > 0) draw_sprite_ext(self, Spr::WarningCard, 0, x, y, 1, 1, 0, c_white, card);
    draw_self(self);
    if (card > 0)
      for (int32_t part : {1, 2, 3}) draw_sprite_ext(self, Spr::WarningCard, part, x, y, 1, 1, 0, c_white, card);
    draw_set_halign(fa_center);
    draw_set_valign(fa_bottom);
    draw_set_font(fnt_text);
    const Value warning = join(global(v_l_warningheader), "\r\n", global(v_l_warning));
    draw_text_ext(rw / 2, rh - 20, warning.Text(), -1, 600);
    draw_sprite(self, Spr::WarningIcon, 0, rw / 2 - 400, rh - 170);
    draw_set_valign(fa_top);
  }
  var(self, v_anim) += 0.1;
  draw_sprite(self, Spr::Loading, var(self, v_anim).I32(), rw - 30, rh - 30);
}

void twl_Object_o_topbackground_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const float y = menus::Y(self);
  Strip(self, other, y - 721, y);
}

void twl_Object_o_bottombackground_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const float y = menus::Y(self);
  Strip(self, other, y, y + 719);
}
