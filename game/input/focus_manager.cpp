// The focus manager o_focus: every screen can be played without the mouse. It keeps one
// interactable instance of the room in focus, moves the focus to the neighbour in the
// direction the player presses (or to the neighbour the instance names), and activates
// the focused instance when confirm is pressed and then released on it. It works only
// under focus control; the game controller creates it whenever none exists.
#include <cmath>
#include <cstdlib>

#include "game_input.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;
using input::Focused;
using input::InstanceIn;
using input::NumberOr;

namespace {

constexpr int32_t kEventMouse = 6, kMouseLeftReleased = 7;
constexpr double kNoScore = -4;
constexpr double kSearchReach = 1000;

bool TransitionActive(CInstance* self, CInstance* other) {
  return menus::TransitionActive();
}

// Where an instance stands for the search: its start position when it asks for that.
void SearchPoint(CInstance* inst, double* x, double* y) {
  if (truthy(get(inst, v_usestartpos))) {
    *x = get(inst, v_xstart).Real();
    *y = get(inst, v_ystart).Real();
  } else {
    *x = get(inst, v_x).Real();
    *y = get(inst, v_y).Real();
  }
}

struct Direction {
  int32_t action;
  const GameVarRef* link;
  int32_t offset;  // dirOffset, degrees
};

// In the order the Step tests them.
const Direction kDirections[] = {
    {input::kDown, &v_downoverwrite, 270},
    {input::kUp, &v_upoverwrite, 90},
    {input::kLeft, &v_leftoverwrite, 180},
    {input::kRight, &v_rightoverwrite, 0},
};

// The candidate lies strictly beyond the focus in the direction.
bool Beyond(int32_t action, double px, double py, double cx, double cy) {
  switch (action) {
    case input::kDown: return gt(py, cy);
    case input::kUp: return lt(py, cy);
    case input::kLeft: return lt(px, cx);
    default: return gt(px, cx);
  }
}

// A direction was pressed: follow the focused instance's link, or search the candidates.
void Move(CInstance* self, CInstance* other, CInstance* fi, const Direction& dir, double cx, double cy) {
  const Value link = fi ? get(fi, *dir.link) : Value(noone);
  if (!link.IsUndefined() && ne(link, noone)) {
    input::MoveFocus(self, other, link.Real(), truthy(var(self, v_animated)));
    if (dir.action == input::kUp) show_debug_message("Used up via overwrite");
    return;
  }
  Value options = Value::Array();
  const Value list = var(self, v_interactables);
  const int32_t n = list.Length();
  for (int32_t i = 0; i < n; ++i) {
    CInstance* c = InstanceIn(list.At(i));
    if (!c) continue;
    double px, py;
    SearchPoint(c, &px, &py);
    if (Beyond(dir.action, px, py, cx, cy) && truthy(get(c, v_visible))) options.Elem(options.Length()) = id_of(c);
  }
  var(self, v_options) = options;
  var(self, v_dirOffset) = dir.offset;
  event_user(self, other, 0);
}

// Confirm pressed and released on the same focused instance activates it.
void Activate(CInstance* self, CInstance* other, CInstance* fi) {
  const bool interactable = input::IsInteractable(self, other, fi);
  if (input::KeyCheck(self, other, input::kConfirm, input::kPressed)) {
    var(fi, v_i_held) = 1;
    if (!interactable) {
      const double pitch = 0.9 + 0.05 * irandom(4);
      controller::PlaySound(self, other, Snd::Click, -1, pitch, 0.3);
    }
  }
  if (!input::KeyCheck(self, other, input::kConfirm, input::kReleased) || !truthy(get(fi, v_i_held)) ||
      TransitionActive(self, other) || puzzle::IsAutoplaying()) {
    return;
  }
  const int32_t fid = id_of(fi);
  if (interactable) {
    // A piece already judged, or one out of this round, cannot be accused.
    if (eq(var(fi, v_accusedstate), 0) && !truthy(get(fi, v_i_cantbefaker))) event_user(fi, self, 0);
  } else {
    event_perform(fi, self, kEventMouse, kMouseLeftReleased);
  }
  if (CInstance* still = instance_by_id(fid)) var(still, v_i_held) = 0;
}

}  // namespace

void twl_Object_o_focus_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_focusedinstance) = noone;
  var(self, v_previnst) = noone;
  var(self, v_timesincelastjump) = 0;
  var(self, v_startinstance) = noone;
  var(self, v_interactables) = Value::Array();
  var(self, v_options) = Value::Array();
  var(self, v_dirOffset) = 0;
  set(self, v_alarm, 3, 0);
  var(self, v_disabled) = ne(global(v_inputmethod), 1) ? 1 : 0;
  var(self, v_startedx) = 0;
  var(self, v_startedy) = 0;
  var(self, v_endedx) = 0;
  var(self, v_endedy) = 0;
  var(self, v_linex) = Value::Array();
  var(self, v_liney) = Value::Array();
  var(self, v_lines) = Value::Array();
  var(self, v_animated) = 1;
  var(self, v_debug) = 0;
  var(self, v_drawx) = -9000;
  var(self, v_drawy) = -9000;
  var(self, v_lastkey) = noone;
  var(self, v_pressed) = noone;
  var(self, v_timer) = 0;
}

// The scan: every focusable instance of the room in instance order; the first one that
// is visible gets the focus silently when nothing has it.
void twl_Object_o_focus_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_interactables) = Value::Array();
  const int32_t count = get(self, v_instance_count).I32();
  for (int32_t i = 0; i < count; ++i) {
    CInstance* inst = instance_find(all, i);
    if (!input::IsFocusable(self, other, inst)) continue;
    Ref list = var(self, v_interactables);
    list.Elem(list.Length()) = id_of(inst);
    if (!Focused(self)) input::MoveFocus(self, other, id_of(inst), false);
  }
}

void twl_Object_o_focus_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (TransitionActive(self, other) || truthy(var(self, v_disabled)) || var(self, v_interactables).Length() < 2)
    return;
  var(self, v_pressed) = noone;
  for (input::Action action : {input::kLeft, input::kRight, input::kUp, input::kDown})
    input::RepeatFocusKey(self, other, action);

  CInstance* fi = Focused(self);
  if (fi) {
    set(self, v_x, get(fi, v_x));
    set(self, v_y, get(fi, v_y));
  }
  double cx = get(self, v_x).Real(), cy = get(self, v_y).Real();
  if (fi && truthy(get(fi, v_usestartpos))) SearchPoint(fi, &cx, &cy);

  // A held slider reads left and right itself; an opening level button keeps the focus.
  bool keep = false;
  if (fi) {
    const int32_t o = get(fi, v_object_index).I32();
    keep = input::IsDescendant(self, other, o, o_baseslider) ||
           (input::IsDescendant(self, other, o, o_levelsparent) && gt(var(fi, v_target), 0));
  }
  if (!(keep && input::KeyCheck(self, other, input::kConfirm, input::kHeld))) {
    const Value pressed = var(self, v_pressed);
    for (const Direction& dir : kDirections) {
      if (eq(pressed, dir.action)) Move(self, other, fi, dir, cx, cy);
    }
  }

  fi = Focused(self);
  if (fi && !truthy(global(v_won))) Activate(self, other, fi);
}

// Choosing: the candidate in `options` with the lowest score, distance plus a penalty
// for leaving the direction's axis; ties go to the earlier candidate.
void twl_Object_o_focus_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* fi = Focused(self);
  double cx = get(self, v_x).Real(), cy = get(self, v_y).Real();
  if (fi) SearchPoint(fi, &cx, &cy);
  const bool guiFocus = fi && truthy(get(fi, v_i_drawgui));
  const double dirOffset = var(self, v_dirOffset).Real();
  const double roomHeight = get(self, v_room_height).Real();

  // The level select pulls the focus off an opening or locked button towards one side.
  bool sidePenalty = false;
  if (fi && get(self, v_room).I32() == rm_LevelSelect && eq(menus::MenuState(self, other), 0)) {
    sidePenalty = gt(NumberOr(fi, v_target, 0), 0) || truthy(get(fi, v_locked));
  }

  var(self, v_startedx) = cx;
  var(self, v_startedy) = cy;
  var(self, v_endedx) = 0;
  var(self, v_endedy) = 0;
  Value linex = Value::Array(), liney = Value::Array(), lines = Value::Array();

  int32_t best = noone;
  double bestScore = kNoScore;
  const Value options = var(self, v_options);
  const int32_t n = options.Length();
  for (int32_t i = 0; i < n; ++i) {
    CInstance* c = InstanceIn(options.At(i));
    if (!c || truthy(get(c, v_unfocusable))) continue;
    const bool wraps = truthy(get(c, v_wraphorizontal));
    const double offsets[] = {-roomHeight, 0, roomHeight};
    for (int k = wraps ? 0 : 1; k < (wraps ? 3 : 2); ++k) {
      const double o = offsets[k];
      double px, py;
      SearchPoint(c, &px, &py);
      const double dist = std::hypot(px - cx, py - (cy + o));
      if (!guiFocus && !truthy(get(c, v_i_drawgui)) && gt(dist, kSearchReach)) continue;
      double ang = call(b_point_direction, self, other, cx, cy + o, px, py).Real() - dirOffset;
      if (gt(ang, 180)) {
        ang -= 360;
      } else if (lt(ang, -180)) {
        ang += 360;
      }
      const double rel = dirOffset - ang;
      const double penalty = sidePenalty ? (rel > 0 ? -250 : rel < 0 ? 250 : 0) : 0;
      const double score = (dist + 1) + std::fabs(ang) * 4.5 + penalty;
      linex.Elem(linex.Length()) = px;
      liney.Elem(liney.Length()) = py + (o > 0 ? 30 : o < 0 ? -30 : 0);
      lines.Elem(lines.Length()) = call(b_string_format, self, other, score, 0, 1);
      if (eq(bestScore, kNoScore) || lt(score, bestScore)) {
        best = id_of(c);
        bestScore = score;
        var(self, v_endedx) = px;
        var(self, v_endedy) = py;
      }
    }
  }
  var(self, v_linex) = linex;
  var(self, v_liney) = liney;
  var(self, v_lines) = lines;

  if (best != noone) {
    input::MoveFocus(self, other, best, !guiFocus && truthy(var(self, v_animated)));
  } else {
    // Nothing lies that way: the focus stays and a dull click says so.
    controller::PlaySound(self, other, Snd::Tick, -1, random_range(0.9, 1.1), 1);
  }
}

// Room start, when the manager lives on into a new room: scan in the next step.
void twl_Object_o_focus_Other_4(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  set(self, v_alarm, 1, 0);
  var(self, v_animated) = 1;
}

// Room end: the focus is forgotten with the room; the start and previous instances stay.
void twl_Object_o_focus_Other_5(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_focusedinstance) = noone;
  var(self, v_endedx) = 0;
  var(self, v_endedy) = 0;
  var(self, v_linex) = Value::Array();
  var(self, v_liney) = Value::Array();
  var(self, v_lines) = Value::Array();
}

// The manager draws nothing in the room's Draw; the pointer comes in Draw End.
void twl_Object_o_focus_Draw_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); }
