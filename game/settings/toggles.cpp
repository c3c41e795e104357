// The settings toggles: round icon buttons that switch sound, dark mode, unlock-all, the
// game's own cursor, piece numbers and fullscreen. A release that began on a settled,
// visible toggle (by the pointer, or the confirm action under focus control) flips the
// setting and applies it at once; four of them show a preview picture of the setting
// while they have the focus. Also the scripts that hand the sound and cursor settings to
// the engine.
#include <algorithm>

#include "kit/kit.h"
#include "menus/menus.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kCursorNone = -1, kCursorArrow = 0, kCursorHand = -21;

// A toggle acts only when it is visible, the credits are not rolling, it has slid in, no
// transition runs and the press began on it.
bool Acts(CInstance* self, CInstance* other) {
  return truthy(get(self, v_visible)) && !eq(menus::MenuState(self, other), menus::kCredits) &&
         eq(get(self, v_y), get(self, v_ystart)) && !menus::TransitionActive() &&
         truthy(var(self, v_i_held));
}

// Flips a global on/off setting and shows the burst of its new state; the new state.
bool Flip(CInstance* self, CInstance* other, const GameVarRef& setting) {
  const bool on = !truthy(global(setting));
  global(setting) = on ? 1 : 0;
  settings::ShowToggleBurst(self, on);
  return on;
}

bool UiShown() { return eq(global(v_ui), 1); }

// The preview's weight follows the setting over 20 steps.
void FollowSetting(CInstance* self, const GameVarRef& setting) {
  Ref a = var(self, v_togglealph);
  a = truthy(global(setting)) ? std::min(a.Real() + 0.05, 1.0) : std::max(a.Real() - 0.05, 0.0);
}

// The setting's picture above and left of the toggle, cross-faded from "off" to "on" by
// `togglealph`, shown as the focus highlight grows.
void DrawPreview(CInstance* self, CInstance* other, double dx, int32_t sprite) {
  const double sel = var(self, v_selectalph).Real(), on = var(self, v_togglealph).Real();
  draw_set_alpha(float(sel));
  const double px = get(self, v_x).Real() - dx, py = get(self, v_y).Real() - 270;
  call(b_draw_rectangle_color, self, other, px - 330, py - 190, px + 330, py + 190, 0, 0, 0, 0, false);
  draw_set_alpha(1);
  if (!eq(on, 1)) draw_sprite_ext(self, sprite, 0, float(px), float(py), 1, 1, 0, c_white, float(sel));
  draw_sprite_ext(self, sprite, 1, float(px), float(py), 1, 1, 0, c_white, float(sel * on));
}

void DrawIcon(CInstance* self, CInstance* other, double frame) {
  drawing::DrawSettingIcon(self, frame);
}

void CreateWithPreview(CInstance* self, CInstance* other, const GameVarRef& setting) {
  event_inherited(self, other);
  var(self, v_togglealph) = truthy(global(setting)) ? 1 : 0;
}

void StepWithPreview(CInstance* self, CInstance* other, const GameVarRef& setting) {
  event_inherited(self, other);
  FollowSetting(self, setting);
}

}  // namespace

// ---- applying the settings ---------------------------------------------------------------

namespace settings {

// Under focus control no cursor shows; otherwise the game's own cursor sprite or the
// system's, each in its hover form while something interactive lies under the pointer.
void ApplyCursor(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_apply_cursor);
  const bool hover = ge(global(v_cursorhover), 1);
  if (ne(global(v_inputmethod), 0)) {
    set(self, v_cursor_sprite, kCursorNone);
    call(b_window_set_cursor, self, other, kCursorNone);
  } else if (truthy(global(v_set_cursor))) {
    set(self, v_cursor_sprite, Spr::Cursor);
    call(b_window_set_cursor, self, other, kCursorNone);
    if (hover) set(self, v_cursor_sprite, Spr::CursorHand);
  } else {
    set(self, v_cursor_sprite, kCursorNone);
    call(b_window_set_cursor, self, other, kCursorArrow);
    if (hover) call(b_window_set_cursor, self, other, kCursorHand);
  }
}

void ApplyMute(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_apply_mute);
  call(b_audio_master_gain, self, other, truthy(global(v_set_audio)) ? 1 : 0);
}

namespace {

void GroupGain(CInstance* self, CInstance* other, int32_t group, double volume) {
  call(b_audio_group_set_gain, self, other, group, std::clamp(volume, 0.0, 1.0), 0);
}

}  // namespace

void ApplyMusicVolume(CInstance* self, CInstance* other, double volume) {
  GAME_FUNCTION_AS(twl_Script_apply_music);
  GroupGain(self, other, ag_music, volume);
}

void ApplyEffectsVolume(CInstance* self, CInstance* other, double volume) {
  GAME_FUNCTION_AS(twl_Script_apply_sfx);
  GroupGain(self, other, ag_effects, volume);
}

// Kept beside the effects volume, which it repeats; nothing of the game calls it.
void ApplyBrightVolume(CInstance* self, CInstance* other, double volume) {
  GAME_FUNCTION_AS(twl_Script_apply_bright);
  GroupGain(self, other, ag_effects, volume);
}

}  // namespace settings

RValue& twl_Script_apply_cursor(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  settings::ApplyCursor(self, other);
  return ret(result, 0);
}

RValue& twl_Script_apply_mute(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  settings::ApplyMute(self, other);
  return ret(result, 0);
}

// (volume) for each group.
RValue& twl_Script_apply_music(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  settings::ApplyMusicVolume(self, other, arg.Real(0));
  return ret(result, 0);
}

RValue& twl_Script_apply_sfx(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  settings::ApplyEffectsVolume(self, other, arg.Real(0));
  return ret(result, 0);
}

RValue& twl_Script_apply_bright(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  settings::ApplyBrightVolume(self, other, arg.Real(0));
  return ret(result, 0);
}

// ---- sound -------------------------------------------------------------------------------

void twl_Object_o_audiotoggle_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
}

void twl_Object_o_audiotoggle_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_rightoverwrite) = eq(menus::MenuState(self, other), menus::kGrid) ? int32_t(o_creditstoggle) : noone;
}

void twl_Object_o_audiotoggle_Mouse_7(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!Acts(self, other)) return;
  Flip(self, other, v_set_audio);
  settings::ApplyMute(self, other);
  controller::Save(self, other);
}

void twl_Object_o_audiotoggle_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (UiShown()) DrawIcon(self, other, 0 + global(v_set_audio).Real());
}

// ---- dark mode ---------------------------------------------------------------------------

void twl_Object_o_darkmodetoggle_Create_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); CreateWithPreview(self, other, v_darkmode); }
void twl_Object_o_darkmodetoggle_Step_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); StepWithPreview(self, other, v_darkmode); }

void twl_Object_o_darkmodetoggle_Mouse_7(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!Acts(self, other)) return;
  Flip(self, other, v_darkmode);
  controller::Save(self, other);
}

void twl_Object_o_darkmodetoggle_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (UiShown()) DrawIcon(self, other, 16 + global(v_darkmode).Real());
}

void twl_Object_o_darkmodetoggle_Draw_73(CInstance* self, CInstance* other) { GAME_FUNCTION(); DrawPreview(self, other, 120, 84); }

// ---- unlock all --------------------------------------------------------------------------

void twl_Object_o_unlockalltoggle_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CreateWithPreview(self, other, v_set_unlock_all);
}
void twl_Object_o_unlockalltoggle_Step_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); StepWithPreview(self, other, v_set_unlock_all); }

// The grid is rebuilt for the new state; endless play that the player has not earned
// ends with it.
void twl_Object_o_unlockalltoggle_Mouse_7(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!Acts(self, other)) return;
  Flip(self, other, v_set_unlock_all);
  with(self, other, o_levelselect, [](CInstance* s, CInstance* o) { event_user(s, o, 1); });
  if (eq(global(v_endlessmode), 1) &&
      lt(Value(controller::CountCompletedDifficulties()), global(v_endlessunlocked)))
    menus::SetEndless(self, other, false);
  controller::Save(self, other);
}

void twl_Object_o_unlockalltoggle_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (UiShown()) DrawIcon(self, other, 18 + global(v_set_unlock_all).Real());
}

void twl_Object_o_unlockalltoggle_Draw_73(CInstance* self, CInstance* other) { GAME_FUNCTION(); DrawPreview(self, other, 100, 100); }

// ---- cursor ------------------------------------------------------------------------------

void twl_Object_o_cursortoggle_Create_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); CreateWithPreview(self, other, v_set_cursor); }
void twl_Object_o_cursortoggle_Step_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); StepWithPreview(self, other, v_set_cursor); }

void twl_Object_o_cursortoggle_Mouse_7(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!Acts(self, other)) return;
  Flip(self, other, v_set_cursor);
  settings::ApplyCursor(self, other);
}

void twl_Object_o_cursortoggle_Draw_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); DrawIcon(self, other, 6 + global(v_set_cursor).Real()); }
void twl_Object_o_cursortoggle_Draw_73(CInstance* self, CInstance* other) { GAME_FUNCTION(); DrawPreview(self, other, 170, 101); }

// ---- piece numbers -----------------------------------------------------------------------

void twl_Object_o_numbertoggle_Create_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); CreateWithPreview(self, other, v_showids); }
void twl_Object_o_numbertoggle_Step_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); StepWithPreview(self, other, v_showids); }

void twl_Object_o_numbertoggle_Mouse_7(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!Acts(self, other)) return;
  Flip(self, other, v_showids);
}

void twl_Object_o_numbertoggle_Draw_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); DrawIcon(self, other, 12 + global(v_showids).Real()); }
void twl_Object_o_numbertoggle_Draw_73(CInstance* self, CInstance* other) { GAME_FUNCTION(); DrawPreview(self, other, 50, 89); }

// ---- fullscreen --------------------------------------------------------------------------

void twl_Object_o_fullscreentoggle_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_fullscreen) = truthy(call(b_window_get_fullscreen, self, other)) ? 1 : 0;
  // The compatible display mode offers no fullscreen switch.
  if (truthy(global(v_compatiblescale))) instance_destroy(self);
}

// Entering fullscreen waits for the next save; leaving it saves at once.
void twl_Object_o_fullscreentoggle_Mouse_7(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!Acts(self, other)) return;
  const bool was = truthy(call(b_window_get_fullscreen, self, other));
  settings::ShowToggleBurst(self, !was);
  settings::ToggleFullscreen(self, other);
  if (was) controller::Save(self, other);
}

void twl_Object_o_fullscreentoggle_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (UiShown()) DrawIcon(self, other, 2 + var(self, v_fullscreen).Real());
}
