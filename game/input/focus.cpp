// How the rest of the game talks to the focus manager o_focus: whether an instance is the
// one the player points at (by mouse or by focus), giving the focus to an instance, and
// showing or hiding the focus mark when the input method changes. Rows and columns of
// pieces link their neighbours here so the focus wraps around at their ends.
#include <cmath>

#include "game_input.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr double kFirstInstanceId = 100000;  // below it a number names an object

}  // namespace

namespace input {

bool IsDescendant(CInstance* self, CInstance* other, int32_t object, int32_t parent) {
  return truthy(call(b_object_is_ancestor, self, other, object, parent));
}

bool IsInteractable(CInstance* self, CInstance* other, CInstance* inst) {
  return inst && IsDescendant(self, other, get(inst, v_object_index).I32(), o_interactableparent);
}

bool IsFocusable(CInstance* self, CInstance* other, CInstance* inst) {
  if (!inst) return false;
  const int32_t o = get(inst, v_object_index).I32();
  return o == o_levelsparent || IsDescendant(self, other, o, o_interactableparent) ||
         IsDescendant(self, other, o, o_levelsparent);
}

CInstance* InstanceIn(const RValue& id) {
  const double d = RValue_ToReal(&id);
  if (!(d >= 0.0)) return nullptr;  // noone, other negatives, NaN
  return instance_by_id(int32_t(d));
}

CInstance* Focused(CInstance* focus) { return focus ? InstanceIn(var(focus, v_focusedinstance)) : nullptr; }

double NumberOr(CInstance* inst, const GameVarRef& v, double fallback) {
  const Value value = get(inst, v);
  return value.IsUndefined() ? fallback : value.Real();
}

}  // namespace input

using input::InstanceIn;

bool input::InFocus(CInstance* inst) {
  GAME_FUNCTION_AS(twl_Script_in_focus);
  if (!inst) return false;
  const bool mouse = eq(global(v_inputmethod), 0);
  if (truthy(get(inst, v_i_mouseover)) && mouse) return true;
  return truthy(get(inst, v_i_keyover)) && eq(global(v_inputmethod), 1);
}
// ([instance]): 1 while the instance (the caller when left out) is pointed at.
RValue& twl_Script_in_focus(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, input::InFocus(arg.Has(0) ? InstanceIn(arg[0]) : self) ? 1 : 0);
}

// The old focus is released first, the start instance is decided on the old focus, and a
// move with sound restarts the pointer's glide.
void input::MoveFocus(CInstance* self, CInstance* other, double targetId, bool sound, bool setstart, bool force) {
  GAME_FUNCTION_AS(twl_Script_move_focus);
  CInstance* target = InstanceIn(Value(targetId));
  // The widgets name most of their neighbours by object: that names the object's first
  // instance, as reading a variable through an object does.
  if (!target && ge(targetId, 0) && lt(targetId, kFirstInstanceId)) target = instance_find(int32_t(targetId), 0);
  if (!target) {
    show_debug_message(join("Move target ", targetId, " does not exist."));
    return;
  }
  if (!truthy(get(target, v_visible)) && !force) {
    const Value name = call(b_object_get_name, self, other, get(target, v_object_index));
    show_debug_message(join("Move target ", targetId, " (", name, ") not visible."));
    return;
  }
  if (!instance_exists(o_focus)) {
    show_debug_message("Attempted to move focus, but no focus manager was found.");
    return;
  }
  const int32_t tid = id_of(target);
  with(self, other, o_focus, [&](CInstance* f, CInstance* caller) {
    var(f, v_previnst) = noone;
    CInstance* old = input::Focused(f);
    if (old) {
      if (old == target) return false;
      var(old, v_i_keyover) = 0;
      var(old, v_i_held) = 0;
      var(f, v_previnst) = id_of(old);
    }
    if (!old || setstart) var(f, v_startinstance) = tid;
    if (sound) {
      var(f, v_timesincelastjump) = 0;
      const double pitch = controller::SRandomRange(f, caller, 0.9, 1.1);
      controller::PlaySound(f, caller, Snd::Tick, -1, pitch, 0.3);
    } else {
      var(f, v_timesincelastjump) = 100;
    }
    var(f, v_focusedinstance) = tid;
    // The target may have gone in the sound's events; its mark only shows under focus control.
    if (!truthy(var(f, v_disabled)) && instance_by_id(tid)) var(target, v_i_keyover) = 1;
    return true;
  });
}
// (target, [sound = true], [setstart = false], [force = false])
RValue& twl_Script_move_focus(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  const double target = arg.Real(0);
  const bool sound = arg.Has(1) ? arg.Truthy(1) : true;
  const bool setstart = arg.Has(2) && arg.Truthy(2);
  const bool force = arg.Has(3) && arg.Truthy(3);
  input::MoveFocus(self, other, target, sound, setstart, force);
  return ret(result, 0);
}

// A focused level button keeps its own mark.
void input::ShowFocusMark(CInstance* self, CInstance* other, bool shown) {
  GAME_FUNCTION_AS(twl_Script_focus);
  with(self, other, o_focus, [&](CInstance* f, CInstance* caller) {
    CInstance* fi = input::Focused(f);
    if (input::IsInteractable(f, caller, fi)) var(fi, v_i_keyover) = shown ? 1 : 0;
  });
}
// (value)
RValue& twl_Script_focus(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  input::ShowFocusMark(self, other, arg.Truthy(0));
  return ret(result, 0);
}

namespace {

// The n-th instance of an object as an id; noone outside 0 .. count - 1.
int32_t NthId(int32_t object, int32_t n) { return id_of(instance_find(object, n)); }

}  // namespace

void input::WrapFocusUpDown(CInstance* self, int32_t object, double step, std::optional<double> index) {
  GAME_FUNCTION_AS(twl_Script_focus_wrap_updown);
  const double n = instance_number(object);
  const double i = index ? *index : var(self, v_iid).Real();
  double up = i - step;
  if (lt(up, 0)) up += n;
  double down = i + step;
  if (ge(down, n)) down -= n;
  if (lt(up, 0) || lt(down, 0))
    show_debug_message(join("Auto-wrapper got negative values, you called it too early! ", up, ",", down));
  var(self, v_upoverwrite) = NthId(object, int32_t(up));
  var(self, v_downoverwrite) = NthId(object, int32_t(down));
}
// (object, step, [index])
RValue& twl_Script_focus_wrap_updown(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  const int32_t object = arg.I32(0);
  const double step = arg.Real(1);
  input::WrapFocusUpDown(self, object, step, arg.Has(2) ? std::optional<double>(arg.Real(2)) : std::nullopt);
  return ret(result, 0);
}

// The grid is filled row by row.
void input::WrapFocusLeftRight(CInstance* self, int32_t object, double width) {
  GAME_FUNCTION_AS(twl_Script_focus_wrap_leftright);
  const double id = var(self, v_iid).Real();
  const double row = std::floor(id / width);
  double left = row * width + mod(id - 1, width);
  if (lt(left, 0)) left = width - 1;
  const double right = row * width + mod(id + 1, width);
  if (lt(left, 0) || lt(right, 0)) show_debug_message("Auto-wrapper got negative values, you called it too early!");
  var(self, v_leftoverwrite) = NthId(object, int32_t(left));
  var(self, v_rightoverwrite) = NthId(object, int32_t(right));
}
// (object, width)
RValue& twl_Script_focus_wrap_leftright(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  const int32_t object = arg.I32(0);
  const double width = arg.Real(1);
  input::WrapFocusLeftRight(self, object, width);
  return ret(result, 0);
}
