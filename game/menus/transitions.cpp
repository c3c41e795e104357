// Room changes: o_transition covers the screen with a black wipe, holds it, changes the
// room with the bookkeeping that belongs to the change, and uncovers the new room; the
// lighter o_softtransition veils the screen while the window scale changes. While either
// exists, buttons and the focus manager leave input alone.
#include <algorithm>

#include "kit/kit.h"
#include "menus.h"
#include "scripts.h"

using namespace kit;

namespace {

// What a transition does at full cover, besides going to a room.
constexpr int32_t kRestart = -1, kNextShuffle = -2, kEndGame = -3, kTitle = -4, kLeaveFinalShuffle = -5;

double ViewX(CInstance* self, CInstance* other) {
  return call(b_camera_get_view_x, self, other, get(self, v_view_camera, 0)).Real();
}
double ViewY(CInstance* self, CInstance* other) {
  return call(b_camera_get_view_y, self, other, get(self, v_view_camera, 0)).Real();
}

void FilledBlack(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2) {
  call(b_draw_rectangle_colour, self, other, x1, y1, x2, y2, c_black, c_black, c_black, c_black, false);
}

// The difficulty step's distractions for the next round; endless play keeps its own.
void NextRoundDistractions(CInstance* self, CInstance* other) {
  if (truthy(global(v_endlessmode))) return;
  Ref flags = global(v_distractions);
  const int32_t n = flags.Length();
  for (int32_t i = 0; i < n; ++i) flags.Elem(i) = 0;
  if (truthy(global(v_shufflemode))) {
    puzzle::SetShuffleDistractions();
  } else if (ge(global(v_level), 2)) {
    global(v_distractions).Elem(int32_t(global(v_level).Real() - 2)) = 1;
  }
}

void ChangeRoom(CInstance* self, CInstance* other) {
  var(self, v_animinc) = -var(self, v_animinc).Real();
  global(v_won) = 0;
  if (truthy(var(self, v_leveluplogic))) {
    global(v_level) += 1;
    global(v_points) = 0;
    global(v_prevrandom) = -1;
  }
  NextRoundDistractions(self, other);
  input::RemoveCursorHover(self, other, true);
  const int32_t target = var(self, v_target).I32();
  switch (target) {
    case kRestart:
      room_restart();
      break;
    case kNextShuffle:
      var(self, v_target) = puzzle::ChooseShuffleLevel(self, other, global(v_shuffletype).Real());
      room_goto(var(self, v_target).I32());
      var(self, v_target) = kRestart;
      break;
    case kEndGame:
      call(b_game_end, self, other);
      break;
    case kTitle:
      // The title sequence: the play-through shows levels under the title card until
      // the player acts.
      if (CInstance* qa = instance_create_depth(0, 0, 0, o_autoQA)) var(qa, v_titlescreen) = 1;
      break;
    case kLeaveFinalShuffle:
      global(v_level) = 1;
      global(v_points) = 0;
      room_goto(rm_ThankYou);
      break;
    default:
      if (target == rm_LevelSelect) {
        global(v_level) = 1;
        global(v_points) = 0;
      }
      if (get(self, v_room).I32() == rm_LevelSelect)
        global(v_prevdiffcompleted) = controller::CountCompletedDifficulties();
      room_goto(target);
      break;
  }
}

}  // namespace

namespace menus {

CInstance* StartTransition(float x, float y, float depth, int32_t target) {
  CInstance* t = instance_create_depth(x, y, depth, o_transition);
  if (t) var(t, v_target) = target;
  return t;
}

bool TransitionActive() {
  GAME_FUNCTION_AS(twl_Script_transition_active);
  return instance_exists(o_transition) || instance_exists(o_softtransition);
}

}  // namespace menus

RValue& twl_Script_transition_active(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return ret(result, menus::TransitionActive() ? 1 : 0);
}

void twl_Object_o_transition_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_anim) = 0;
  var(self, v_animinc) = 0.1;
  var(self, v_target) = kRestart;
  var(self, v_freeze) = 5;
  var(self, v_leveluplogic) = 0;
  var(self, v_showdevname) = 0;
  var(self, v_promptcontinue) = 0;
  set(self, v_depth, -1000);
  controller::PlaySound(self, other, Snd::Whoosh, 2, random_range(1.2, 1.5));
}

void twl_Object_o_transition_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_anim) += var(self, v_animinc).Real();
  if (ge(var(self, v_anim), 1)) {
    var(self, v_anim) = 1;
    if (eq(var(self, v_promptcontinue), 1)) return;
    if (ne(var(self, v_freeze), 0)) {
      var(self, v_freeze) -= 1;
    } else {
      ChangeRoom(self, other);
    }
  }
  if (lt(var(self, v_anim), 0)) {
    instance_destroy(self);
    global(v_won) = 0;
  }
}

// The cover rises from the bottom and, after the change, lifts towards the top; its left
// and top edges follow the camera, so a scrolled level select is covered too.
void twl_Object_o_transition_Draw_75(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::ShaderMode(self, other, 1);
  const double w = call(b_display_get_gui_width, self, other).Real();
  const double h = call(b_display_get_gui_height, self, other).Real();
  const double anim = var(self, v_anim).Real();
  const double vx = ViewX(self, other), vy = ViewY(self, other);
  draw_set_alpha(float(anim));
  if (gt(var(self, v_animinc), 0)) {
    FilledBlack(self, other, vx - 1, vy + h - h * anim, w, h);
  } else {
    FilledBlack(self, other, vx - 1, vy - 1, w + 1, h * anim);
  }
  const float cx = float(w / 2), cy = float(h / 2);
  if (truthy(var(self, v_leveluplogic))) {
    const float s = float(1 + 0.5 * anim);
    draw_sprite_ext(self, Spr::Title, 0, cx, cy, s, s, 0, c_white, float(anim));
  }
  if (truthy(var(self, v_showdevname)))
    call(b_draw_text_color, self, other, cx, cy + 150, global(v_l_gameby), c_white, c_white, c_white, c_white, anim);
  draw_set_alpha(1);
}

void twl_Object_o_softtransition_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_alph) = 0;
}

void twl_Object_o_softtransition_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_alph) = std::min(var(self, v_alph).Real() + 0.1, 0.3);
}

void twl_Object_o_softtransition_Draw_75(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double w = call(b_display_get_gui_width, self, other).Real();
  const double h = call(b_display_get_gui_height, self, other).Real();
  draw_set_alpha(float(var(self, v_alph).Real()));
  FilledBlack(self, other, ViewX(self, other) - 1, ViewY(self, other) - 1, w + 1, h + 1);
  draw_set_alpha(1);
}
