// Normal and endless play: once enough steps are beaten the level select shows the two
// mode buttons; the button of the mode that is not on switches to it. `toggle_endless`
// sets the mode and the buttons' clickability together.
#include "kit/kit.h"
#include "menus.h"
#include "scripts.h"

using namespace kit;

namespace {

// Both mode buttons share this setup; `endlessButton` tells them apart. The extents reach 60 to
// each side of the position, and ModeButtonDraw later derives its frame size from `i_right`.
void ModeButtonCreate(CInstance* self, bool endlessButton) {
  var(self, v_i_wrapped) = 0;
  var(self, v_i_top) = -60;
  var(self, v_i_left) = -60;
  var(self, v_i_bottom) = 60;
  var(self, v_i_right) = 60;
  const bool endless = truthy(global(v_endlessmode));
  // The button of the mode already on gets 1, the other 0. With endless mode on, the endless
  // button gets 1 and the normal one 0. SetEndless writes the same pairing, so buttons created
  // after a switch agree with those that were present during it.
  var(self, v_i_cantbefaker) = (endlessButton ? endless : !endless) ? 1 : 0;
  var(self, v_nid) = 2;
  var(self, v_show_number) = 0;
  // Only the endless button needs `anim`: its Step event advances it and its new mark reads it as
  // the frame.
  if (endlessButton) var(self, v_anim) = 0;
}

// The frame around the icon grows while it has the focus and shrinks while held, but only
// on the button that would switch modes.
void ModeButtonDraw(CInstance* self, CInstance* other, bool endlessButton) {
  // The buttons' user events test the same `camx`, so a button switches modes only at the camera
  // position where it can be drawn.
  if (!eq(global(v_camx), 0) || !eq(global(v_ui), 1)) return;
  // True for the button whose mode is off: with endless mode off, the endless button compares true
  // with false and can switch.
  const bool inactive = endlessButton != truthy(global(v_endlessmode));
  const double right = var(self, v_i_right).Real();
  const double base = endlessButton ? right : right - 3;
  double s = endlessButton ? right - 2 : right - 3;
  if (inactive) {
    // Held is tested before focus, so a pressed button shrinks even while focused. From an
    // `i_right` of 60, the endless frame is 58 at rest, 55 held and 65 focused; the normal one is
    // 57, 52 and 62.
    if (truthy(var(self, v_i_held))) {
      s = base - 5;
    } else if (input::InFocus(self)) {
      s = base + 5;
    }
  }
  const float x = menus::X(self), y = menus::Y(self);
  drawing::ShaderMode(self, other, 0);
  call(b_draw_roundrect_color, self, other, x - s, y - s, x + s, y + s, c_white, c_white, true);
  drawing::ShaderMode(self, other, 1);
  draw_sprite(self, endlessButton ? Spr::IconEndless : Spr::IconContinue, 0, x, y);
  // The mark stays until SetEndless first turns endless mode on; unlocking everything hides it
  // too.
  if (endlessButton && eq(global(v_visitedendless), 0) && eq(global(v_set_unlock_all), 0))
    draw_sprite(self, Spr::NewMark, var(self, v_anim).I32(), x + 30, y + 25);
  if (eq(global(v_inputmethod), 1) && inactive) drawing::DrawKeyIcon(self, x - 35, y + 35, 0);
}

}  // namespace

namespace menus {

// Sets the global and every existing button of both kinds in one go. Changing `endlessmode`
// elsewhere would leave `i_cantbefaker` stale, since the buttons' Step events don't refresh it.
void SetEndless(CInstance* self, CInstance* other, bool on) {
  GAME_FUNCTION_AS(twl_Script_toggle_endless);
  global(v_endlessmode) = on ? 1 : 0;
  with(self, other, o_normalmode, [&](CInstance* b, CInstance*) { var(b, v_i_cantbefaker) = on ? 0 : 1; });
  with(self, other, o_endlessmode, [&](CInstance* b, CInstance*) { var(b, v_i_cantbefaker) = on ? 1 : 0; });
  controller::PlaySound(self, other, Snd::Slide, 0, random_range(0.7, 0.8));
  // Set on the first switch to endless and not cleared on the way back, so returning to normal
  // play doesn't bring the new mark back.
  if (on) global(v_visitedendless) = 1;
}

}  // namespace menus

// (on)
RValue& twl_Script_toggle_endless(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  menus::SetEndless(self, other, arg.Truthy(0));
  return ret(result, 0);
}

void twl_Object_o_normalmode_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // The parent's event goes first, so the values ModeButtonCreate writes are the ones that stand.
  event_inherited(self, other);
  ModeButtonCreate(self, false);
}

void twl_Object_o_endlessmode_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  ModeButtonCreate(self, true);
}

void twl_Object_o_normalmode_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  set(self, v_visible, controller::EndlessUnlocked());
}

void twl_Object_o_endlessmode_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  // A quarter per step moves the new mark on by one frame every four steps.
  var(self, v_anim) += 0.25;
  set(self, v_visible, controller::EndlessUnlocked());
}

void twl_Object_o_normalmode_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // Pressing the button of the mode already on skips the switch, and with it the sound, but the
  // hover is still removed.
  if (eq(global(v_camx), 0) && truthy(global(v_endlessmode))) menus::SetEndless(self, other, false);
  input::RemoveCursorHover(self, other, false);
}

void twl_Object_o_endlessmode_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (eq(global(v_camx), 0) && !truthy(global(v_endlessmode))) menus::SetEndless(self, other, true);
  input::RemoveCursorHover(self, other, false);
  show_debug_message("Enabled");
}

void twl_Object_o_normalmode_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  ModeButtonDraw(self, other, false);
}

void twl_Object_o_endlessmode_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  ModeButtonDraw(self, other, true);
}
