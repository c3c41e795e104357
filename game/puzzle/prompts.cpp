// The intermission after a beaten difficulty: "continue" goes on to the next difficulty
// of the same level, "take a break" back to the level select. Both hold the room
// transition until one of them is used; each answers its own action key too.
#include <cmath>

#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {


double WindowW(CInstance* self, CInstance* other) { return call(b_window_get_width, self, other).Real(); }
double WindowH(CInstance* self, CInstance* other) { return call(b_window_get_height, self, other).Real(); }

// Both prompts share the widget settings; x offset from the window's centre.
void Setup(CInstance* self, CInstance* other, double dx, int32_t nid) {
  // Runs after event_inherited in both Create events, so these values win over anything the parent
  // sets. The bounds give a 120 by 120 area centred on the prompt, and v_i_right doubles as the
  // half size DrawFrame starts from.
  var(self, v_i_wrapped) = 0;
  var(self, v_i_top) = -60;
  var(self, v_i_bottom) = 60;
  var(self, v_i_left) = -60;
  var(self, v_i_right) = 60;
  var(self, v_i_transitionactive) = 1;
  var(self, v_i_drawgui) = 2;
  var(self, v_nid) = nid;
  var(self, v_show_number) = 0;
  set(self, v_x, WindowW(self, other) / 2 + dx);
  set(self, v_y, WindowH(self, other) / 2 - 70);
}

// Follows the window's size.
void Place(CInstance* self, CInstance* other, double dx) {
  set(self, v_x, kit::round(WindowW(self, other) / 2 + dx));
  set(self, v_y, kit::round(WindowH(self, other) / 2 - 70));
}

bool SliderFocused(CInstance* self, CInstance* other) {
  // With no slider in the room the null test makes this false, and the prompts then answer their
  // keys normally.
  CInstance* slider = instance_find(o_difficultyslider, 0);
  return slider && input::InFocus(slider);
}

// A prompt answers its action even without the focus, unless the slider holds it.
void KeyHandling(CInstance* self, CInstance* other, input::Action action) {
  if (SliderFocused(self, other)) {
    // Clearing v_i_held as well drops a press begun before the slider took the focus, so letting
    // go of the key later does not fire the prompt.
    var(self, v_i_mouseover) = 0;
    var(self, v_i_held) = 0;
    return;
  }
  // A press only arms the prompt; the release below fires it. A key already down when the prompt
  // appears therefore does nothing on release unless v_i_held was set some other way.
  if (input::KeyCheck(self, other, action, input::kPressed)) {
    var(self, v_i_mouseover) = 1;
    var(self, v_i_held) = 1;
  }
  if (input::KeyCheck(self, other, action, input::kReleased) && truthy(var(self, v_i_held))) {
    // User event 0 is Other_10, which destroys this instance, so nothing that uses the prompt
    // should follow this call.
    event_user(self, other, 0);
  }
}

void ReleaseTransition(CInstance* self, CInstance* other, bool toLevelSelect) {
  with(self, other, o_transition, [&](CInstance* t, CInstance*) {
    // Only the break prompt changes the destination; for "continue" the transition keeps the
    // v_target it already had.
    if (toLevelSelect) var(t, v_target) = int32_t(rm_LevelSelect);
    var(t, v_promptcontinue) = 0;
    var(t, v_freeze) = 15;
  });
}

// The frame, pressed in while held and grown while focused; the icon follows.
void DrawFrame(CInstance* self, CInstance* other, bool border) {
  // Starting from 60, the half size is 50 while held and 65 when merely focused. Held is tested
  // first, so a prompt that is both shrinks.
  double pad = var(self, v_i_right).Real();
  if (truthy(var(self, v_i_held))) {
    pad -= 10;
  } else if (input::InFocus(self)) {
    pad += 5;
  }
  const double x = get(self, v_x).Real(), y = get(self, v_y).Real();
  draw_set_colour(c_white);
  // The frame is drawn in mode 0; mode 1 is put back before returning because the callers draw the
  // icon and key hint next.
  drawing::ShaderMode(self, other, 0);
  if (border) call(b_draw_roundrect_color, self, other, x - pad, y - pad, x + pad, y + pad, c_white, c_white, 1);
  drawing::ShaderMode(self, other, 1);
}

void DrawKeyHint(CInstance* self, CInstance* other, double dx, int32_t frame) {
  // The slider test mirrors KeyHandling: the hint disappears whenever the key would be ignored.
  if (!eq(global(v_inputmethod), 1) || SliderFocused(self, other)) return;
  drawing::DrawKeyIcon(self, get(self, v_x).Real() + dx, get(self, v_y).Real() + 40, frame);
}

}  // namespace

void twl_Object_o_promptcontinue_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Setup(self, other, 300, 2);
}

void twl_Object_o_promptcontinue_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Place(self, other, 300);
}

void twl_Object_o_promptcontinue_Step_2(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  KeyHandling(self, other, input::kConfirm);
}

void twl_Object_o_promptcontinue_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  ReleaseTransition(self, other, false);
  set(self, v_visible, 0);
  // Removing the other prompt means one transition gets one choice; the break prompt does the same
  // in return.
  instance_destroy_target(self, other, o_prompttakebreak);
  instance_destroy(self);
}

void twl_Object_o_promptcontinue_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  DrawFrame(self, other, true);
  draw_sprite(self, Spr::IconContinue, 0, float(get(self, v_x).Real()), float(get(self, v_y).Real()));
  DrawKeyHint(self, other, 40, 1);
}

void twl_Object_o_prompttakebreak_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Setup(self, other, 130, 1);
  var(self, v_border) = 1;
  set(self, v_alarm, 180, 0);
  // The break prompt sparkles when the difficulty just beaten opened a level or endless.
  var(self, v_newUnlockable) = 0;
  // Compares the present count with the one stored earlier in v_prevdiffcompleted, which is only
  // read here. When both are equal nothing can have opened, so the whole search is skipped.
  const Value count = controller::CountCompletedDifficulties();
  const Value before = global(v_prevdiffcompleted);
  if (ne(before, count)) {
    show_debug_message("Difficulty beaten count has changed (this is good news)");
    const Value list = global(v_illusionlist);
    for (int32_t i = 0; i != list.Length(); ++i) {
      const Value room = list.At(i);
      show_debug_message(call(b_room_get_name, self, other, room));
      const Value need = global(v_unlockcondition).At(room.I32());
      // True only if this step crossed the threshold: with before 4 and count 5, a need of 5
      // matches, a need of 4 was met already and a need of 6 is still ahead.
      if (ge(count, need) && lt(before, need)) {
        show_debug_message(join("Prev: ", before, " Current: ", count, " To Unlock :", need));
        var(self, v_newUnlockable) = 1;
        // One newly opened level is enough for the badge, so the rest of the list is not looked
        // at.
        break;
      }
    }
    // The same crossing test for endless play, made even when the list is empty or gave no match.
    if (ge(count, global(v_endlessunlocked)) && lt(before, global(v_endlessunlocked))) var(self, v_newUnlockable) = 1;
  }
  // The animation speed serves the badge: Other_11 uses image_index as the NewBadge frame, while
  // the break icon stays on frame 0.
  if (eq(var(self, v_newUnlockable), 1)) set(self, v_image_speed, 0.25);
}

void twl_Object_o_prompttakebreak_Alarm_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); }
void twl_Object_o_prompttakebreak_Alarm_1(CInstance* self, CInstance* other) { GAME_FUNCTION(); }

void twl_Object_o_prompttakebreak_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Place(self, other, 130);
}

void twl_Object_o_prompttakebreak_Step_2(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  KeyHandling(self, other, input::kBack);
}

void twl_Object_o_prompttakebreak_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  ReleaseTransition(self, other, true);
  instance_destroy_target(self, other, o_promptcontinue);
  instance_destroy(self);
}

void twl_Object_o_prompttakebreak_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  DrawFrame(self, other, truthy(var(self, v_border)));
  const float x = float(get(self, v_x).Real()), y = float(get(self, v_y).Real());
  draw_sprite(self, Spr::IconBreak, 0, x + 30, y - 35);
  // With everything unlocked by the setting, a crossed threshold opens nothing new, so the badge
  // is left out.
  if (truthy(var(self, v_newUnlockable)) && !truthy(global(v_set_unlock_all))) {
    draw_sprite(self, Spr::NewBadge, get(self, v_image_index).I32(), x + 14, y - 2);
  }
  // The negative offset puts this hint left of its prompt and the other one right of its own, on
  // the outer sides of the pair.
  DrawKeyHint(self, other, -40, 2);
}
