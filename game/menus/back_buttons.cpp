// The way out of every screen, o_backbutton: a strip along the window's right edge, or the
// back key. In a level it stores the level's score and leaves for the level select; in the
// key-map room it leaves unless a key is being recorded; on the level select it closes
// the settings or the credits. o_close ends the game through a transition.
#include "kit/kit.h"
#include "menus.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kCloseIcon = 8;

}  // namespace

// The inherited event runs first, so the values set below replace what the parent gave. The box is
// relative to the instance: Step puts x at the surface width minus 10 and the right bound is 10,
// so for a width of 1280 the strip spans 1196 to 1280.
void twl_Object_o_backbutton_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (instance_number(o_backbutton) > 1) show_debug_message("Two or more back buttons in the same room!!!");
  var(self, v_i_top) = -1;
  var(self, v_i_bottom) = 1280;
  var(self, v_i_left) = -74;
  var(self, v_i_right) = 10;
  var(self, v_i_debug) = 0;
  var(self, v_i_wrapped) = 0;
  var(self, v_i_drawgui) = 1;
  var(self, v_i_beginstep) = 1;
  set(self, v_image_alpha, 0);
  if (puzzle::IsAutoplaying()) {
    // Destroying an instance does not end its running event, so the return is needed to skip the
    // rest of the setup.
    instance_destroy(self);
    return;
  }
  if (get(self, v_room).I32() != rm_LevelSelect) {
    var(self, v_unfocusable) = 1;
  } else {
    var(self, v_leftoverwrite) = int32_t(o_sfxslider);
  }
  var(self, v_show_number) = 0;
}

void twl_Object_o_backbutton_Alarm_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); }

void twl_Object_o_backbutton_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  // Read anew each step, so the strip stays on the right edge when the surface changes size.
  const double w = call(b_surface_get_width, self, other, get(self, v_application_surface)).Real();
  set(self, v_x, round(w - 10));
  set(self, v_y, 0);
  // A solved round hands the strip's place to the GIF-recording button (not in the tutorial).
  if (truthy(global(v_won)) && truthy(get(self, v_visible))) {
    set(self, v_visible, 0);
    // The enclosing test needs the strip visible and the line above has just hidden it, so this
    // creates one button, not one per step.
    if (get(self, v_room).I32() != rm_Primer) instance_create_depth(0, 0, float(get(self, v_depth).Real()), o_gifrecord);
  }
  // The strip fades by 0.1 a step, ten steps from hidden to full, clamped at both ends.
  const double a = get(self, v_image_alpha).Real();
  if (input::InFocus(self)) {
    set(self, v_image_alpha, std::min(a + 0.1, 1.0));
  } else {
    set(self, v_image_alpha, std::max(a - 0.1, 0.0));
  }
}

// The back key presses the strip and acts on release, as the pointer would.
void twl_Object_o_backbutton_Step_2(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // Only the press asks for visibility. If the strip is hidden while held, the release still
  // raises the user event, which then returns at its own visibility test.
  if (input::KeyCheck(self, other, input::kBack, input::kPressed) && truthy(get(self, v_visible))) {
    var(self, v_i_mouseover) = 1;
    var(self, v_i_held) = 1;
  } else if (input::KeyCheck(self, other, input::kBack, input::kReleased) && truthy(var(self, v_i_held))) {
    event_user(self, other, 0);
  }
  if (get(self, v_room).I32() == rm_LevelSelect && eq(menus::MenuState(self, other), menus::kCredits))
    input::MoveFocus(self, other, id_of(self), false);
}

void twl_Object_o_backbutton_Mouse_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (truthy(get(self, v_visible))) controller::PlaySound(self, other, Snd::Tick, -1, 1, 0.3);
}

// User event 0, raised by the back key's release in Step_2. Leaving a room and closing a menu are
// separate paths: outside the level select it returns before the menu code.
void twl_Object_o_backbutton_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!truthy(get(self, v_visible))) return;
  show_debug_message("Esc pressed");
  const int32_t room = get(self, v_room).I32();
  if (room == rm_KeyMap) {
    CInstance* menu = instance_find(o_keymapmenu, 0);
    // An alarm other than -1 is still counting, so the room stays open then as well as during
    // recording. Clearing the hold leaves the strip unpressed.
    if (menu && (truthy(var(menu, v_recording)) || ne(get(menu, v_alarm, 0), -1))) {
      var(self, v_i_held) = 0;
      return;
    }
  }
  input::RemoveCursorHover(self, other, false);
  if (room != rm_LevelSelect) {
    if (room == rm_Primer) {
      global(v_completed).Elem(rm_Primer) = -1;
      global(v_progress).Elem(rm_Primer) = 0;
    }
    // The transition test keeps a second press from starting another transition or saving the
    // score twice.
    if (!truthy(global(v_won)) && !menus::TransitionActive()) {
      menus::StartTransition(menus::X(self), menus::Y(self), float(get(self, v_depth).Real()), rm_LevelSelect);
      if (!truthy(global(v_endlessmode))) controller::SaveScore(self, other, room);
      controller::QueueMusic(self, other, 1.5, 0);
    } else if (!menus::TransitionActive()) {
      // Reached only when the round is won while the strip is still visible, since Step hides it
      // once it sees the win.
      if (CInstance* qa = instance_create_depth(0, 0, 0, o_autoQA)) var(qa, v_recordonce) = 1;
    }
    return;
  }
  // Read before the menus close, because it decides which toggle gets the focus back.
  const double state = menus::MenuState(self, other);
  if (eq(state, menus::kSettings)) {
    input::MoveFocus(self, other, id_of(instance_find(o_settingstoggle, 0)));
  } else if (eq(state, menus::kCredits)) {
    input::MoveFocus(self, other, id_of(instance_find(o_creditstoggle, 0)));
  }
  settings::ShowSettings(self, other, false);
  menus::CloseCredits(self, other);
}

void twl_Object_o_backbutton_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!eq(global(v_ui), 1)) return;
  const bool held = truthy(var(self, v_i_held));
  const double alpha = get(self, v_image_alpha).Real();
  const float x = menus::X(self), y = menus::Y(self);
  // The fade scales the grey box up to 0.5, or 0.6 while held.
  draw_set_alpha(float(alpha * (held ? 0.6 : 0.5)));
  call(b_draw_rectangle_colour, self, other, x + var(self, v_i_left).Real(), y + var(self, v_i_top).Real(),
       x + var(self, v_i_right).Real(), y + var(self, v_i_bottom).Real(), c_gray, c_gray, c_gray, c_gray, false);
  // The draw alpha is shared state, so it is reset before the icons are drawn.
  draw_set_alpha(1);
  const bool keys = eq(global(v_inputmethod), 1);
  if (keys) drawing::DrawKeyIcon(self, x - 50, y + 70, 2);
  // With keys the icon is fully opaque; otherwise it never drops below 0.3, and a fade of 0.5
  // gives 0.65.
  const float b = keys ? 1.0f : float(0.3 + 0.7 * alpha);
  draw_sprite_ext(self, get(self, v_sprite_index).I32(), held ? 1 : 0, x - 1, y + 5, 1, 1, 0, c_white, b);
}

void twl_Object_o_close_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_leftoverwrite) = int32_t(o_creditstoggle);
  var(self, v_rightoverwrite) = id_of(self);
}

void twl_Object_o_close_Mouse_7(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double state = menus::MenuState(self, other);
  // Acts only on a held button resting at its starting height, with no transition running. With
  // the credits open, the release closes them and the game goes on.
  if (!truthy(get(self, v_visible)) || eq(state, menus::kSettings) || ne(get(self, v_y), get(self, v_ystart)) ||
      menus::TransitionActive() || !truthy(var(self, v_i_held)))
    return;
  if (eq(state, menus::kCredits)) {
    menus::CloseCredits(self, other);
    return;
  }
  CInstance* controller = instance_find(o_KORVATEL, 0);
  const float depth = controller ? float(get(controller, v_depth).Real()) : 0.0f;
  if (CInstance* t = menus::StartTransition(0, 0, depth, -3)) var(t, v_freeze) = 75;
  // Fades the controller's sound to silence over 1000 milliseconds while the transition runs.
  if (controller) call(b_audio_sound_gain, self, other, var(controller, v_audioinst), 0, 1000);
}

void twl_Object_o_close_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!eq(global(v_ui), 1)) return;
  var(self, v_baseicon) = kCloseIcon;
  const bool focused = input::InFocus(self);
  // Focus picks the next icon in the set: 8 becomes 9.
  drawing::DrawSettingIcon(self, var(self, v_baseicon).Real() + (focused ? 1 : 0));
}
