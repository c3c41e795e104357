// Endless play's step buttons: a drawer of round buttons at the bottom left that slides
// in when the pointer comes near or the focus is on one of them; using one flips its
// difficulty step and restarts the level. And the step switcher, a room distraction that
// flips a random offered step every few seconds while the round is unsolved.
#include <cmath>

#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kKeyControl = 17;
constexpr int32_t kLabelGrey = 0xDDDDDD;

double ScreenHeight(CInstance* self, CInstance* other) {
  if (controller::InBrowser()) return get(self, v_room_height).Real();
  return call(b_surface_get_height, self, other, get(self, v_application_surface)).Real();
}

// The zone is the bottom left corner, in window coordinates. With the 60 and 272 set in Create and
// h at 800, the pointer needs x below 60 and y above 528.
bool MouseInZone(CInstance* self, CInstance* other, double h) {
  return call(b_window_mouse_get_x, self, other).Real() < var(self, v_xactivate).Real() &&
         call(b_window_mouse_get_y, self, other).Real() > h - var(self, v_yactivate).Real();
}

// Under focus control, whether the focus is on one of the buttons.
bool ButtonFocused() {
  if (!eq(global(v_inputmethod), 1) || !instance_exists(o_focus)) return false;
  const Value focused = get_on(o_focus, v_focusedinstance);
  if (eq(focused, noone)) return false;
  CInstance* inst = instance_by_id(focused.I32());
  return inst && get(inst, v_object_index).I32() == o_difficultytoggle;
}

void DrawerSound(CInstance* self, CInstance* other, double pitch) {
  controller::PlaySound(self, other, Snd::Slide, 0, pitch, 0.5);
}

// Changes the shared global array in place. An entry that isn't 1 becomes 1, and the index must
// already be valid.
void Flip(int32_t entry) {
  Ref steps = global(v_distractions);
  steps.Elem(entry) = eq(steps.At(entry), 1) ? 0 : 1;
}

}  // namespace

void twl_Object_o_difficultytoggle_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_diff) = 0;
  var(self, v_vis) = 0;
  var(self, v_drawerhovered) = 0;
  var(self, v_xactivate) = 60;
  var(self, v_yactivate) = 272;
  var(self, v_i_top) = -25;
  var(self, v_i_left) = -35;
  var(self, v_i_bottom) = 25;
  var(self, v_i_right) = 25;
  // o_interactableparent reads these three: no copies across the room edges, drawing and pointer
  // test in GUI coordinates, and the interaction update in Step_1 instead of Step_0.
  var(self, v_i_wrapped) = 0;
  var(self, v_i_drawgui) = 1;
  var(self, v_i_beginstep) = 1;
  // A restart made with the mouse in the corner keeps the drawer open.
  if (MouseInZone(self, other, get(self, v_room_height).Real())) {
    // Setting drawerhovered along with vis keeps the next Step_0 from playing the opening sound
    // for a drawer that is already open.
    var(self, v_vis) = 1;
    var(self, v_drawerhovered) = 1;
  }
  var(self, v_unfocusable) = 1;
  set(self, v_alarm, 2, 0);
  var(self, v_show_number) = 0;
}

// The button that restarted the level takes the focus back.
void twl_Object_o_difficultytoggle_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // The global outlives the restart that Other_10 began, so the new button with the same diff
  // recognises itself. The others leave here without clearing it.
  if (!eq(var(self, v_diff), global(v_diffjusttoggled))) return;
  if (eq(global(v_inputmethod), 1)) {
    input::MoveFocus(self, other, id_of(self), false);
    with(self, other, o_difficultytoggle, [](CInstance* s, CInstance*) { var(s, v_vis) = 1; });
  }
  // Cleared under mouse control too, so that a stale value can't pull the focus here after a later
  // restart.
  global(v_diffjusttoggled) = -1;
}

void twl_Object_o_difficultytoggle_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const double h = ScreenHeight(self, other);
  const bool focused = ButtonFocused();
  const bool zone = eq(global(v_inputmethod), 0) && MouseInZone(self, other, h);
  const bool first = eq(var(self, v_diff), 0);
  const bool won = truthy(global(v_won));
  // A solved round shuts the drawer to the pointer but not to the focus. vis moves by 0.2 a step,
  // so a full slide takes five steps; at 0.4 a button sits 18 pixels left of its xstart.
  if ((zone && !won) || focused) {
    var(self, v_vis) = std::min(var(self, v_vis).Real() + 0.2, 1.0);
    // Every button runs this event, so only the one with diff 0 plays the sound, and only when
    // drawerhovered changes.
    if (first && !truthy(var(self, v_drawerhovered))) DrawerSound(self, other, 1.5);
    var(self, v_drawerhovered) = 1;
  } else {
    var(self, v_vis) = std::max(var(self, v_vis).Real() - 0.2, 0.0);
    if (first && truthy(var(self, v_drawerhovered)) && !won) DrawerSound(self, other, 1.25);
    var(self, v_drawerhovered) = 0;
  }
  set(self, v_x, get(self, v_xstart).Real() - (1 - var(self, v_vis).Real()) * 30);
  set(self, v_y, (h - 30) - var(self, v_diff).Real() * 55);
  // One button handles Tab, so a press moves the focus once. drawerhovered was updated just above:
  // an open drawer sends the focus back to the start instance, a closed one brings it here.
  if (first && input::KeyCheck(self, other, input::kTab, input::kPressed)) {
    if (truthy(var(self, v_drawerhovered))) {
      input::MoveFocus(self, other, get_on(o_focus, v_startinstance).Real(), false);
    } else {
      input::MoveFocus(self, other, id_of(self));
    }
  }
  // Buttons are focusable only while the focus is already on one of them. focused was read before
  // the Tab move, so this follows a step later.
  var(self, v_unfocusable) = focused ? 0 : 1;
}

void twl_Object_o_difficultytoggle_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // A second use during the transition would flip the step back, so it is ignored.
  if (menus::TransitionActive()) return;
  Flip(var(self, v_diff).I32());
  // Developer aid: Control flips the step without restarting.
  if (truthy(global(v_debug)) && truthy(call(b_keyboard_check, self, other, kKeyControl))) return;
  instance_create_depth(float(get(self, v_x).Real()), float(get(self, v_y).Real()), float(get(self, v_depth).Real()),
                        o_transition);
  global(v_diffjusttoggled) = var(self, v_diff);
}

void twl_Object_o_difficultytoggle_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!truthy(global(v_ui)) && !truthy(var(self, v_drawerhovered))) return;
  const int32_t diff = var(self, v_diff).I32();
  const bool on = truthy(global(v_distractions).At(diff));
  drawing::ShaderMode(self, other, 0);
  float r = 20;
  if (truthy(var(self, v_i_held))) {
    r = 16;
  } else if (input::InFocus(self)) {
    r = 25;
  }
  const float x = float(kit::round(get(self, v_x).Real())), y = float(kit::round(get(self, v_y).Real()));
  draw_set_alpha(1);
  draw_set_colour(c_black);
  // For a step that is on, a filled grey disc over a black one leaves a black rim 3 pixels wide.
  // For one that is off, both circles are outlines, one pixel apart in radius.
  draw_circle(x, y, on ? r + 3 : r + 1, !on);
  draw_set_colour(kLabelGrey);
  draw_circle(x, y, r, !on);
  drawing::ShaderMode(self, other, 1);
  draw_set_halign(fa_center);
  draw_set_valign(fa_middle);
  draw_set_font(fnt_small);
  Value label = text(Value(diff + 1));
  if (truthy(global(v_shufflemode)) && eq(global(v_shuffletype), rm_UltimateShuffle) && diff == 4) label = "?!";
  const float tx = float(kit::round(get(self, v_x).Real() + 7)), ty = float(kit::round(get(self, v_y).Real() + 7));
  if (!on) drawing::DrawTextOutline(self, other, tx, ty, label, 0);
  draw_set_colour(on ? c_black : c_white);
  draw_text(tx, ty, label);
  if (diff == 0 && eq(global(v_inputmethod), 1)) {
    drawing::DrawKeyIcon(self, get(self, v_x).Real() + 50, get(self, v_y).Real() + 10, 0);
  }
}

void twl_Object_o_difftoggler_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  set(self, v_alarm, kit::round(controller::SRandomRange(self, other, 120, 180)), 0);
}

// Flips one offered step at random, never leaving all of them off; stops once solved.
void twl_Object_o_difftoggler_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // Leaving without setting the alarm again is what ends the switching.
  if (truthy(global(v_won))) return;
  const double n = global(v_difficulties).At(get(self, v_room).I32()).Real() - 1;
  // floor turns the draw into an index: with a room entry of 5, n is 4 and a draw of 2.7 picks
  // index 2.
  const int32_t k = int32_t(std::floor(controller::SRandom(self, other, n)));
  show_debug_message(join("Switching distraction ", k));
  Flip(k);
  const Value steps = global(v_distractions);
  bool any = false;
  for (int32_t i = 0; i != 5; ++i) any = any || eq(steps.At(i), 1);
  // When the flip turned off the last active step, flipping the same entry again restores it, and
  // this turn changes nothing.
  if (!any) Flip(k);
  set(self, v_alarm, kit::round(controller::SRandomRange(self, other, 180, 300)), 0);
}
