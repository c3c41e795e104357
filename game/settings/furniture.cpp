// The settings screen around its widgets: the dark panel that fades with the screen, the
// button to the key-mapping room, the brightness guide and calibration picture, and the
// bursts that mark a setting switched on or off.
#include <algorithm>

#include "kit/kit.h"
#include "menus/menus.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kKeyMapIcon = 23;
constexpr double kEnableLength = 20, kDisableLength = 10;

void BurstCreate(CInstance* self, double length) {
  var(self, v_current) = 0;
  var(self, v_length) = length;
  set(self, v_image_speed, 0);
}

void BurstStep(CInstance* self) {
  var(self, v_current) += 1;
  if (ge(var(self, v_current), var(self, v_length))) instance_destroy(self);
}

// p runs 0 to 1 over the burst's life: the burst is drawn at scale 1 + 0.75 p, alpha 1 - p.
void BurstDraw(CInstance* self, double p) {
  const float s = float(1 + 0.75 * p);
  draw_sprite_ext(self, get(self, v_sprite_index).I32(), get(self, v_image_index).I32(), menus::X(self),
                  menus::Y(self), s, s, 0, c_white, float(1 - p));
}

double Life(CInstance* self) { return var(self, v_current).Real() / var(self, v_length).Real(); }

}  // namespace

namespace settings {

void ShowToggleBurst(CInstance* self, bool on) {
  GAME_FUNCTION_AS(twl_Script_settingstoggle_effect);
  instance_create_depth(menus::X(self), menus::Y(self), -100, on ? o_settingenable : o_settingdisable);
}

}  // namespace settings

// (on)
RValue& twl_Script_settingstoggle_effect(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  settings::ShowToggleBurst(self, arg.Truthy(0));
  return ret(result, 0);
}

// ---- the panel ---------------------------------------------------------------------------

void twl_Object_o_settingsbackground_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_show) = 0;
}

void twl_Object_o_settingsbackground_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double a = get(self, v_image_alpha).Real();
  set(self, v_image_alpha, truthy(var(self, v_show)) ? std::min(1.0, a + 0.05) : std::max(0.0, a - 0.05));
}

// Black over everything left of the panel's edge, whatever the view shows, and the edge's
// picture stretched to the window's height.
void twl_Object_o_settingsbackground_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::ShaderMode(self, other, 0);
  const double alpha = get(self, v_image_alpha).Real();
  draw_set_alpha(float(alpha));
  const double wh = call(b_window_get_height, self, other).Real();
  const double x = get(self, v_x).Real();
  call(b_gpu_set_alphatestenable, self, other, false);
  call(b_draw_rectangle_color, self, other, -get(self, v_room_width).Real() * 3, -wh, x, wh * 2, 0, 0, 0, 0, false);
  call(b_gpu_set_alphatestenable, self, other, true);
  drawing::ShaderMode(self, other, 1);
  const double sh = get(self, v_sprite_height).Real();
  const double scale = global(v_scale).Real();
  const double ys = (sh > 0 && scale > 0) ? wh / sh / scale * 1.25 : 1;
  draw_sprite_ext(self, get(self, v_sprite_index).I32(), get(self, v_image_index).I32(), float(x),
                  float(get(self, v_room_height).Real() * 0.5), 1, float(ys), 0, c_white, float(alpha));
  draw_set_alpha(1);
}

// ---- the key-map button ------------------------------------------------------------------

void twl_Object_o_keymapredirect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_leftoverwrite) = int32_t(o_settingstoggle);
  var(self, v_lateinit) = 0;
}

void twl_Object_o_keymapredirect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_rightoverwrite) = ne(menus::MenuState(self, other), menus::kGrid) ? int32_t(o_backbutton)
                                                                                 : int32_t(o_creditstoggle);
  if (!truthy(var(self, v_lateinit))) {
    var(self, v_lateinit) = 1;
    // Back from the key-mapping room: the focus comes home to this button.
    if (eq(global(v_prevroom), rm_KeyMap)) input::MoveFocus(self, other, id_of(self));
  }
  event_inherited(self, other);
}

void twl_Object_o_keymapredirect_Mouse_7(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!truthy(get(self, v_visible)) || ne(get(self, v_y), get(self, v_ystart)) || menus::TransitionActive() ||
      !truthy(var(self, v_i_held)))
    return;
  if (eq(menus::MenuState(self, other), menus::kCredits)) {
    menus::CloseCredits(self, other);
    return;
  }
  menus::StartTransition(0, 0, float(get_on(o_KORVATEL, v_depth).Real()), rm_KeyMap);
}

void twl_Object_o_keymapredirect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!eq(global(v_ui), 1)) return;
  var(self, v_baseicon) = kKeyMapIcon;
  drawing::DrawSettingIcon(self, kKeyMapIcon + (input::InFocus(self) ? 1 : 0));
}

// ---- the brightness pictures ------------------------------------------------------------

void twl_Object_o_brightnessguide_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  set(self, v_image_speed, 0);
}

// The dot is as faint as the Hermann grid's faker at the current difficulty.
void twl_Object_o_hermannbrighttest_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const float x = menus::X(self), y = menus::Y(self);
  draw_sprite(self, Spr::HermannCalibration, 0, x, y);
  draw_set_alpha(float(0.35 * global(v_diffmultiplier).Real()));
  draw_sprite(self, Spr::HermannDot, 0, x + 92, y + 93);
  draw_set_alpha(1);
}

// ---- the bursts --------------------------------------------------------------------------

void twl_Object_o_settingenable_Create_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); BurstCreate(self, kEnableLength); }
void twl_Object_o_settingenable_Step_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); BurstStep(self); }
void twl_Object_o_settingenable_Draw_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); BurstDraw(self, Life(self)); }
void twl_Object_o_settingdisable_Create_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); BurstCreate(self, kDisableLength); }
void twl_Object_o_settingdisable_Step_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); BurstStep(self); }
void twl_Object_o_settingdisable_Draw_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); BurstDraw(self, 1 - Life(self)); }
