// The settings screen, left of the level grid in the level-select room. The settings
// button opens it (menu state 1, the camera slides left, the back button shows) and closes
// it again, saving; `ShowSettings` shows or hides all its widgets at once and takes the
// level-select buttons out of the focus order while it is open.
#include "kit/kit.h"
#include "menus/menus.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kSettingsIcon = 5;
constexpr double kSettingsCamera = -1280;

// The settings screen's widgets, shown and hidden together.
constexpr int32_t kShownWithSettings[] = {
    o_baseslider,  o_cursortoggle,      o_numbertoggle, o_ebbinghaus,     o_colorparent,     o_brightnessguide,
    o_circle,      o_hermannbrighttest, o_deletebutton, o_darkmodetoggle, o_unlockalltoggle, o_audiotoggle,
};

}  // namespace

namespace settings {

void ShowSettings(CInstance* self, CInstance* other, bool show) {
  GAME_FUNCTION_AS(twl_Script_settingsmenu);
  for (int32_t object : kShownWithSettings) set_on(object, v_visible, show);
  set_on(o_settingsbackground, v_show, show);
  // The grid's buttons leave the focus order while the settings cover them, locked levels'
  // placeholders too: the focus would otherwise wander into a grid the player cannot see.
  for (int32_t i = 0; i < instance_number(o_levelsparent); ++i) {
    CInstance* inst = instance_find(o_levelsparent, i);
    const bool level = truthy(call(b_variable_instance_exists, self, other, id_of(inst), "target")) &&
                       (gt(var(inst, v_target), 0) || ne(var(inst, v_locked), 0));
    if (level) var(inst, v_unfocusable) = show;
  }
  set_on(o_creditstoggle, v_unfocusable, show);
  set_on(o_close, v_unfocusable, show);
  if (instance_exists(o_normalmode)) {
    set_on(o_normalmode, v_unfocusable, show);
    set_on(o_endlessmode, v_unfocusable, show);
  }
}

}  // namespace settings

// (show): 1 opens, 0 closes.
RValue& twl_Script_settingsmenu(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  settings::ShowSettings(self, other, arg.Truthy(0));
  return ret(result, 0);
}

void twl_Object_o_settingstoggle_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_img) = 0;
  settings::ShowSettings(self, other, false);
  var(self, v_rightoverwrite) = int32_t(o_keymapredirect);
}

void twl_Object_o_settingstoggle_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_img) += 0.2;
}

void twl_Object_o_settingstoggle_Mouse_7(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!truthy(get(self, v_visible)) || ne(get(self, v_y), get(self, v_ystart)) || menus::TransitionActive() ||
      !truthy(var(self, v_i_held)))
    return;
  const double state = menus::MenuState(self, other);
  if (eq(state, menus::kSettings)) {
    menus::MenuState(self, other, menus::kGrid);
    set_on(o_backbutton, v_visible, 0);
    controller::PlaySound(self, other, Snd::Slide, 0, 0.9, 1.0);
    controller::Save(self, other);
    set_on(o_levelselect, v_camtarget, 0);
    settings::ShowSettings(self, other, false);
  } else if (eq(state, menus::kGrid)) {
    menus::MenuState(self, other, menus::kSettings);
    set_on(o_credits, v_y, get_on(o_credits, v_ystart));
    set_on(o_backbutton, v_visible, 1);
    controller::PlaySound(self, other, Snd::Slide, 0, 1.1, 1.0);
    // The back button shows up under a resting pointer: it counts as hovered.
    if (truthy(get_on(o_backbutton, v_i_mouseover))) input::AddCursorHover(self, other);
    global(v_visitedsettings) = 1;
    set_on(o_levelselect, v_camtarget, kSettingsCamera);
    settings::ShowSettings(self, other, true);
  } else {
    return;  // the credits are open
  }
  input::MoveFocus(self, other, id_of(self));
}

// The icon, and beside it the difficulty badge once the settings have been seen (easy
// below 1.1, hard above 1.4), or an animated hint before.
void twl_Object_o_settingstoggle_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!eq(global(v_ui), 1)) return;
  drawing::DrawSettingIcon(self, kSettingsIcon);
  const float x = menus::X(self), y = menus::Y(self);
  if (truthy(global(v_visitedsettings))) {
    const double d = global(v_diffmultiplier).Real();
    int32_t frame = -1;
    if (lt(d, 1.1)) frame = 0;
    if (gt(d, 1.4)) frame = 2;
    if (frame >= 0) draw_sprite_ext(self, Spr::BadgeDifficultySettings, frame, x + 16, y + 20, 1, 1, 0, c_white, 1);
  } else {
    draw_sprite(self, Spr::NewMark, var(self, v_img).I32(), x + 12, y + 12);
  }
}
