// The level buttons' base o_levelsparent: a button slides in from below, lights up under
// the pointer or the focus, lets the player pick the difficulty step to start from, and
// on a release that began on it sends a transition into its level. A plain instance is
// the placeholder of a locked level; the previews and the side switch are its children.
#include <algorithm>
#include <cmath>

#include "kit/kit.h"
#include "menus.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kKeyShift = 16, kKeyCtrl = 17;

// -2 marks a level not yet beaten. -1 is one just beaten whose reveal is still due, which building
// the grid turns into 0, so both of those count as beaten.
bool Beaten(int32_t room) { return ne(global(v_completed).At(room), -2); }
double StepsWon() { return global(v_pointstowin).Real(); }

// Start the level at the step before or after the current one, at the step's start.
void PickStep(int32_t room, int32_t delta) {
  // Progress counts points, with s points to a step. With s = 10, progress 25 and delta +1, k is 2
  // + 1 = 3, giving 30; a level of three steps clamps it to 20.
  const double s = StepsWon();
  const double k = std::floor(global(v_progress).At(room).Real() / s) + delta;
  // Raised to at least 0 in the clamp, because std::clamp is undefined when its upper bound is
  // below its lower one, as it would be for a level without steps.
  const double last = global(v_difficulties).At(room).Real() - 1;
  global(v_progress).Elem(room) = std::clamp(k, 0.0, std::max(last, 0.0)) * s;
}

bool Held(CInstance* self, CInstance* other, int32_t key) {
  return truthy(call(b_keyboard_check, self, other, key));
}

// The row of dots for the level's difficulty steps; a pointer click on a dot of a beaten
// level picks that step.
void DrawDots(CInstance* self, CInstance* other, int32_t target) {
  const int32_t n = global(v_difficulties).At(target).I32();
  if (truthy(global(v_endlessmode)) || n < 1) return;
  drawing::ShaderMode(self, other, 0);
  constexpr double r = 16;
  const double x = get(self, v_x).Real(), y = get(self, v_y).Real();
  const double yoff = get(self, v_sprite_height).Real() / 2 + 10;
  draw_set_colour(c_black);
  // Read once before the loop, so a dot picked during this pass changes the stored progress while
  // the row is still drawn from the old value. The highlight moves on the next draw.
  const double p = global(v_progress).At(target).Real(), s = StepsWon();
  const bool beaten = Beaten(target);
  const bool pickable = beaten || truthy(global(v_set_unlock_all));
  const bool pressed = truthy(call(b_mouse_check_button_pressed, self, other, 1));
  const bool released = truthy(call(b_mouse_check_button_released, self, other, 1));
  for (int32_t i = 0; i < n; ++i) {
    // Centres the row on the button: with three dots 16 apart the offsets are -16, 0 and 16.
    const double xoff = i * r - n * r * 0.5 + r / 2;
    double radius = 6;
    // Finished steps are drawn filled and half a pixel larger, the others as outlines. A beaten
    // level has all its dots filled, whatever its current progress.
    const bool done = ge(p, (i + 1) * s) || beaten;
    int32_t colour = beaten ? 0x222222 : c_black;
    // The current step: with s = 10 and p = 25 it is dot 2, covering 20 up to but not including
    // 30. It is enlarged and takes no clicks, and once p reaches n * s no dot is current.
    if (le(i * s, p) && lt(p, (i + 1) * s)) {
      radius += 2;
    } else if (eq(global(v_inputmethod), 0) && pickable) {
      // Each hit box is 14 wide on a spacing of 16, so neighbours do not overlap. It reaches 6
      // above the dot's centre and 11 below.
      const bool over = truthy(call(b_point_in_rectangle, self, other, get(self, v_mouse_x), get(self, v_mouse_y),
                                    x + xoff - r * 0.5 + 1, y + yoff - 6, x + xoff + r * 0.5 - 1, y + yoff + 6 + 5));
      if (over) {
        colour = 0x404040;
        // The pressed dot is remembered, and a release picks a step only over that same dot.
        // Meanwhile it shrinks under the pointer, while any other dot under the pointer grows.
        if (pressed) var(self, v_circleheld) = i;
        if (ne(var(self, v_circleheld), i)) {
          radius += 2;
        } else {
          radius -= 1;
        }
        if (released && eq(var(self, v_circleheld), i)) global(v_progress).Elem(target) = i * s;
      }
    }
    draw_circle_colour(float(kit::round(x + xoff)), float(kit::round(y + yoff)), float(radius + (done ? 0.5 : 0)), colour,
                       colour, !done);
  }
  // Cleared after the loop, since every dot has to compare itself with the held one first. A
  // release away from the dots clears it too.
  if (released) var(self, v_circleheld) = noone;
  drawing::ShaderMode(self, other, 1);
}

void DrawLabel(CInstance* self, CInstance* other, int32_t target) {
  const double sel = var(self, v_selectalph).Real();
  if (!gt(sel, 0)) return;
  draw_set_halign(fa_center);
  draw_set_valign(fa_top);
  draw_set_font(fnt_small);
  draw_set_alpha(1);
  draw_set_colour(c_white);
  double tx = get(self, v_x).Real();
  // The label climbs 10 pixels as it fades in, from 54 above the button to 64.
  const double ty = get(self, v_y).Real() - 54 - sel * 10;
  const Value name = var(self, v_illusionname);
  const std::string label = text(name);
  // Text and mark are shifted together to look centred. For a text 100 wide the text centre moves
  // to x - 15 and the mark goes to x - 15 + 57 = x + 42. The width is measured in the font set
  // above.
  if (Beaten(target) && !label.empty() && gt(global(v_difficulties).At(target), 0)) {
    tx -= 15;
    const double w = string_width(label.c_str()) * 0.5 + 7;
    draw_sprite(self, Spr::LevelBeaten, 0, float(kit::round(tx + w)), float(kit::round(ty)));
  }
  drawing::DrawTextOutline(self, other, tx, ty, name, c_black, -1, sel * 0.6);
  draw_set_alpha(float(sel));
  draw_set_colour(c_white);
  draw_text(float(tx), float(ty), name);
  draw_set_alpha(1);
}

}  // namespace

void twl_Object_o_levelsparent_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // The level grid assigns the target after creating the button, so 0 stands until then. It
  // remains 0 on the placeholder of a locked level.
  var(self, v_target) = 0;
  var(self, v_locked) = 0;
  var(self, v_new) = 0;
  var(self, v_illusionname) = "";
  var(self, v_lateinit) = 0;
  // The button starts this far below its place and rises at its own speed, so the buttons arrive
  // at different moments.
  var(self, v_introoff) = controller::SIRandomRange(self, other, 200, 300);
  var(self, v_introspd) = controller::SIRandomRange(self, other, 5, 10);
  var(self, v_anim) = 0;
  var(self, v_selectalph) = 0;
  var(self, v_i_held) = 0;
  var(self, v_i_mouseover) = 0;
  var(self, v_i_keyover) = 0;
  var(self, v_circleheld) = noone;
  var(self, v_usestartpos) = 0;
  var(self, v_unfocusable) = 0;
  var(self, v_wraphorizontal) = 0;
  var(self, v_upoverwrite) = noone;
  var(self, v_downoverwrite) = noone;
  var(self, v_leftoverwrite) = noone;
  var(self, v_rightoverwrite) = noone;
  var(self, v_cursorposx) = 0;
  var(self, v_cursorposy) = 0;
  var(self, v_exclaim_off_x) = 0;
  var(self, v_exclaim_off_y) = 0;
  // Taken before the intro offset is added to y at the end, so these hold the button's resting
  // place.
  var(self, v_clip_x) = get(self, v_x);
  var(self, v_clip_y) = get(self, v_y);
  var(self, v_clip_mask) = -1;
  var(self, v_xx) = 0;
  var(self, v_yy) = 0;
  set(self, v_image_speed, 0);
  set(self, v_y, get(self, v_y).Real() + var(self, v_introoff).Real());
}

void twl_Object_o_levelsparent_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const int32_t target = var(self, v_target).I32();
  // The name is looked up in the first step because the target was not yet known in Create.
  if (eq(var(self, v_lateinit), 0)) {
    var(self, v_lateinit) = 1;
    var(self, v_illusionname) = global(v_name).At(target);
  }
  var(self, v_anim) += 0.25;

  const double spd = var(self, v_introspd).Real();
  set(self, v_y, get(self, v_y).Real() - spd);
  var(self, v_introoff) -= spd;
  // Less than one step remains, so the button snaps to its exact start height. From 203 at speed
  // 10, 20 steps leave 3, and it snaps. Without that, the release handlers, which demand y equal
  // to ystart, would refuse it. The speed of 0 then keeps this branch from running again.
  if (lt(var(self, v_introoff), var(self, v_introspd))) {
    var(self, v_introspd) = 0;
    set(self, v_y, get(self, v_ystart));
  }

  // The query returns a single instance, so where buttons overlap at most one of them takes the
  // hover.
  const Value hit = call(b_collision_point, self, other, get(self, v_mouse_x), get(self, v_mouse_y),
                         int32_t(o_levelsparent), true, false);
  const bool hover = hit.I32() == id_of(self);
  // Hover is added or removed on a change and not on each step, so the calls stay paired. A hidden
  // button keeps its last state.
  if (hover != truthy(var(self, v_i_mouseover)) && truthy(get(self, v_visible))) {
    if (hover) {
      input::AddCursorHover(self, other);
    } else {
      input::RemoveCursorHover(self, other, false);
    }
    var(self, v_i_mouseover) = hover ? 1 : 0;
  }

  Ref sel = var(self, v_selectalph);
  if (input::InFocus(self)) {
    sel = std::min(sel.Real() + 0.1, 1.0);
  } else {
    sel = std::max(sel.Real() - 0.1, 0.0);
  }

  // Under input method 1 the left and right keys pick the step while the button is held, in place
  // of clicking a dot.
  if (eq(global(v_inputmethod), 1) && truthy(var(self, v_i_held)) &&
      (Beaten(target) || truthy(global(v_set_unlock_all)))) {
    if (truthy(input::KeyCheck(self, other, input::kLeft, input::kPressed))) PickStep(target, -1);
    if (truthy(input::KeyCheck(self, other, input::kRight, input::kPressed))) PickStep(target, +1);
  }
  var(self, v_usestartpos) = (target > 0 || ne(var(self, v_locked), 0)) ? 1 : 0;
}

void twl_Object_o_levelsparent_Mouse_4(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (truthy(get(self, v_visible))) controller::PlaySound(self, other, Snd::Click, 0, random_range(0.9, 1.1), 0.4);
  var(self, v_i_held) = 1;
}

void twl_Object_o_levelsparent_Mouse_56(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
 
  // Mouse_7 needs i_held still set to accept the release, so it has to run before this event.
  var(self, v_i_held) = 0;
}

void twl_Object_o_levelsparent_Mouse_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // The varied argument takes five values, from 0.90 to 1.10.
  controller::PlaySound(self, other, Snd::Tick, -1, 0.9 + 0.05 * irandom(4), 0.3);
}

// Entering the level: only for a press that began here, on the grid screen, with the
// button arrived and no transition running.
void twl_Object_o_levelsparent_Mouse_7(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double state = menus::MenuState(self, other);
  if (eq(state, menus::kSettings) || !truthy(var(self, v_i_held)) || menus::TransitionActive() ||
      ne(get(self, v_y), get(self, v_ystart)))
    return;
  // While the credits are the current screen, a release on a level button closes them and enters
  // nothing.
  if (eq(state, menus::kCredits)) {
    menus::CloseCredits(self, other);
    return;
  }
  // The state returns to the grid as soon as the credits close, but the camera is still sliding
  // then; entry waits until it is back at 0.
  if (ne(global(v_camx), 0)) return;
  const int32_t target = var(self, v_target).I32();
  if (truthy(global(v_debug)) && Held(self, other, kKeyCtrl)) {
    global(v_progress).Elem(target) = global(v_progress).At(target).Real() + StepsWon();
    room_restart();
    return;
  }
  if (truthy(global(v_debug)) && Held(self, other, kKeyShift)) {
    // -1 makes the rebuilt room treat the level as just beaten and play its reveal.
    global(v_completed).Elem(target) = -1;
    room_restart();
    return;
  }
  const Value x = get(self, v_x), y = get(self, v_y);
  // Without a level to enter, or for rm_Primer in endless mode, the press goes to Judge at the
  // button's position instead of starting a transition.
  if (target == 0 || (target == rm_Primer && truthy(global(v_endlessmode)))) {
    puzzle::Judge(self, other, x.Real(), y.Real(), false);
    return;
  }
  const double progress = global(v_progress).At(target).Real();
  // Splits progress into a step counted from 1 and the points within it: with 10 points a step, 25
  // gives level 3 and 5 points. rm_Primer starts its step at 0 points.
  global(v_level) = std::floor(progress / StepsWon()) + 1;
  global(v_points) = target == rm_Primer ? 0.0 : mod(progress, StepsWon());
  puzzle::DisableDistractions();
  menus::StartTransition(float(x.Real()), float(y.Real()), float(get(self, v_depth).Real()), target);
  // When the grid is next built, this is how the manager finds the button that should get the
  // focus.
  global(v_lastenteredroom) = target;
  controller::QueueMusic(self, other, 1.5);
}

// Debug: replay the reveal of a just-beaten level.
void twl_Object_o_levelsparent_Mouse_8(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const int32_t target = var(self, v_target).I32();
  if (!truthy(global(v_debug)) || target == 0) return;
  // With the present count stored as the previous one, the rebuild puts no new badge on levels
  // whose condition that count already meets.
  global(v_prevdiffcompleted) = controller::CountCompletedDifficulties();
  global(v_completed).Elem(target) = -1;
  room_restart();
}

void twl_Object_o_levelsparent_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::ShaderMode(self, other, 1);
  draw_set_alpha(1);
  const float x = menus::X(self), y = menus::Y(self);
  const int32_t sprite = get(self, v_sprite_index).I32();
  const float sel = float(var(self, v_selectalph).Real());
  // Frame 2 fades in as frame 1 fades out, so at 0.3 they are drawn at 0.3 and 0.7. Holding
  // shrinks frame 2 to nine tenths, while frame 1 keeps its size.
  if (sel > 0) {
    const float s = truthy(var(self, v_i_held)) ? 0.9f : 1.0f;
    draw_sprite_ext(self, sprite, 2, x, y, s, s, 0, c_white, sel);
  }
  draw_sprite_ext(self, sprite, 1, x, y, 1, 1, 0, c_white, 1 - sel);
}

void twl_Object_o_levelsparent_Draw_73(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // This is the Draw End event, which runs after the ordinary drawing, so locks, badges, labels
  // and dots are not covered by neighbouring buttons.
  if (!eq(global(v_ui), 1)) return;
  const float x = menus::X(self), y = menus::Y(self);
  // The number shown is how many more difficulty steps must be beaten before the level opens.
  if (ne(var(self, v_locked), 0)) {
    draw_set_halign(fa_center);
    draw_set_valign(fa_top);
    draw_set_font(fnt_gui);
    draw_sprite(self, Spr::Lock, 0, x, y);
    const Value count = var(self, v_locked);
    drawing::DrawTextOutline(self, other, x + 33, y + 24, count, c_white);
    call(b_draw_text_color, self, other, x + 33, y + 25, count, c_black, c_black, c_black, c_black, 1);
  }
  if (truthy(var(self, v_new)))
    draw_sprite(self, Spr::NewBadge, var(self, v_anim).I32(), x + float(var(self, v_exclaim_off_x).Real()),
                y + float(var(self, v_exclaim_off_y).Real()));
  draw_set_alpha(1);
  const int32_t target = var(self, v_target).I32();
  // Label and dots look up tables by level, so buttons without one stop here.
  if (target == 0) return;
  DrawLabel(self, other, target);
  DrawDots(self, other, target);
}
