// The seven actions and their bindings: screens ask whether up, left, down, right,
// confirm, back or tab is held, pressed or released, never for a key or a button. `key`
// holds the keyboard codes and `ctr` the pad codes of each action, row = action, slot 0
// the basic binding nobody can change, slots 1 and up the player's.
#include <algorithm>

#include "game_input.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace input {

int32_t RowLength(const RValue& table, int32_t row) {
  if (table.Kind() != VALUE_ARRAY || !table.arr || row < 0 || row >= table.arr->rowCount) return 0;
  return table.arr->rows[row].length;
}

int32_t PadState(const RValue& states, int32_t code) {
  const int32_t i = -code;
  if (i < 0 || i >= kPadCodeCount || i >= RowLength(states, 0)) return 0;
  return Value(states).At(i).I32();
}

namespace {

bool PadOn() { return truthy(global(v_gamepad)); }

bool KeyHeld(CInstance* self, CInstance* other, const Value& code) {
  return truthy(call(b_keyboard_check, self, other, code));
}

}  // namespace

bool PadReleased(int32_t code) {
  GAME_FUNCTION_AS(twl_Script_btn_released);
  return PadState(global(v_buttonspressed), code) != 1 && PadState(global(v_prevbuttonspressed), code) == 1;
}

bool KeyCheck(CInstance* self, CInstance* other, Action action, Mode mode) {
  GAME_FUNCTION_AS(twl_Script_key_check);
  const Value keys = global(v_key);
  const Value pads = global(v_ctr);
  const int32_t nk = RowLength(keys, action);
  const int32_t np = PadOn() ? RowLength(pads, action) : 0;
  switch (mode) {
    case kHeld:
      for (int32_t s = 0; s < nk; ++s)
        if (KeyHeld(self, other, keys.At(action, s))) return true;
      for (int32_t s = 0; s < np; ++s)
        if (PadState(global(v_buttonspressed), pads.At(action, s).I32()) == 1) return true;
      return false;
    case kPressed: {
      // Pressed only when some binding went down this step and none was down before.
      bool flag = false;
      for (int32_t s = 0; s < nk; ++s) {
        const Value k = keys.At(action, s);
        if (truthy(call(b_keyboard_check_pressed, self, other, k))) {
          flag = true;
        } else if (KeyHeld(self, other, k)) {
          return false;
        }
      }
      for (int32_t s = 0; s < np; ++s) {
        const int32_t c = pads.At(action, s).I32();
        if (PadState(global(v_buttonspressed), c) != 1) continue;
        if (PadState(global(v_prevbuttonspressed), c) == 1) return false;
        flag = true;
      }
      return flag;
    }
    case kReleased: {
      // Released only when some binding went up this step and none is still down.
      bool flag = false;
      for (int32_t s = 0; s < nk; ++s) {
        const Value k = keys.At(action, s);
        if (truthy(call(b_keyboard_check_released, self, other, k))) flag = true;
        if (KeyHeld(self, other, k)) return false;
      }
      for (int32_t s = 0; s < np; ++s) {
        const int32_t c = pads.At(action, s).I32();
        if (PadReleased(c)) flag = true;
        if (PadState(global(v_buttonspressed), c) == 1) return false;
      }
      return flag;
    }
    default:
      return false;
  }
}

}  // namespace input

// Only the basic bindings: every player binding is dropped.
void input::SetBasicBindings() {
  GAME_FUNCTION_AS(twl_Script_key_basicmap);
  static constexpr int32_t kRows[] = {1, 3, 0, 2, 4, 5, 6};
  static constexpr int32_t kKeys[] = {37, 39, 38, 40, 32, 27, 9};
  static constexpr int32_t kPads[] = {0, -2, -3, -1, -5, -11, -10};
  global(v_key) = 0;
  for (int i = 0; i < 7; ++i) global(v_key).Elem(kRows[i], 0) = kKeys[i];
  global(v_ctr) = 0;
  for (int i = 0; i < 7; ++i) global(v_ctr).Elem(kRows[i], 0) = kPads[i];
}
RValue& twl_Script_key_basicmap(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  input::SetBasicBindings();
  return ret(result, 0);
}

// The default player bindings, written cell by cell over what the tables hold. The
// direction letters cover the W, A, S and D positions of QWERTY, AZERTY and Dvorak.
void input::SetDefaultBindings() {
  GAME_FUNCTION_AS(twl_Script_key_defaultmap);
  struct Cell {
    int32_t row, slot, code;
  };
  static constexpr Cell kKeys[] = {{1, 1, 65}, {1, 2, 81}, {3, 1, 68}, {3, 2, 69},  {0, 1, 87}, {0, 2, 90},
                                   {0, 3, 188}, {2, 1, 83}, {2, 2, 79}, {4, 1, 13}, {5, 1, 8}};
  static constexpr Cell kPads[] = {{1, 1, -18}, {1, 2, -12}, {3, 1, -20}, {3, 2, -14}, {0, 1, -21}, {0, 2, -15},
                                   {2, 1, -19}, {2, 2, -13}, {4, 1, -4},  {4, 2, -6},  {4, 3, -8},  {4, 4, -9},
                                   {4, 5, -16}, {4, 6, -17}, {4, 7, -22}, {4, 8, -23}, {6, 1, -7}};
  for (const Cell& c : kKeys) global(v_key).Elem(c.row, c.slot) = c.code;
  for (const Cell& c : kPads) global(v_ctr).Elem(c.row, c.slot) = c.code;
}
RValue& twl_Script_key_defaultmap(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  input::SetDefaultBindings();
  return ret(result, 0);
}

// (action, [mode]): mode 0 held (the default), 1 pressed, 2 released.
RValue& twl_Script_key_check(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  const auto action = input::Action(arg.I32(0));
  const auto mode = arg.Has(1) ? input::Mode(arg.I32(1)) : input::kHeld;
  return ret(result, input::KeyCheck(self, other, action, mode) ? 1 : 0);
}

// (code): the pad code went up this step.
RValue& twl_Script_btn_released(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, input::PadReleased(arg.I32(0)) ? 1 : 0);
}

bool input::AnyActionCheck(CInstance* self, CInstance* other, Mode mode) {
  GAME_FUNCTION_AS(twl_Script_anykey_check);
  for (Action action : {kLeft, kRight, kUp, kDown, kConfirm, kTab})
    if (KeyCheck(self, other, action, mode)) return true;
  return false;
}
// ([mode]): any action but back.
RValue& twl_Script_anykey_check(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  const auto mode = arg.Has(0) ? input::Mode(arg.I32(0)) : input::kHeld;
  return ret(result, input::AnyActionCheck(self, other, mode) ? 1 : 0);
}

// A held direction fires on its press, again once the delay has passed, then at the
// shorter rate; the level select repeats more slowly.
void input::RepeatFocusKey(CInstance* self, CInstance* other, Action action) {
  GAME_FUNCTION_AS(twl_Script_focus_check_keyrepeat);
  double delay = 18, rate = 8;
  if (get(self, v_room).I32() == rm_LevelSelect) {
    delay = 24;
    rate = 12;
  }
  Ref pressed = var(self, v_pressed);
  Ref lastkey = var(self, v_lastkey);
  Ref timer = var(self, v_timer);
  if (KeyCheck(self, other, action, kPressed)) {
    pressed = int32_t(action);
    lastkey = int32_t(action);
    timer = std::min(timer.Real(), rate);
  } else if (KeyCheck(self, other, action, kHeld) && (eq(lastkey, action) || eq(lastkey, noone))) {
    timer += 1;
    if (gt(timer, delay)) {
      pressed = int32_t(action);
      timer = rate;
    }
  } else if (KeyCheck(self, other, action, kReleased) && eq(lastkey, action)) {
    // The repeat passes to a direction that is still held.
    for (Action a : {kUp, kDown, kLeft, kRight}) {
      if (KeyCheck(self, other, a, kHeld)) {
        lastkey = int32_t(a);
        timer = std::min(timer.Real(), rate);
        return;
      }
    }
    lastkey = noone;
    timer = 0;
  }
}
// (action)
RValue& twl_Script_focus_check_keyrepeat(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  input::RepeatFocusKey(self, other, input::Action(arg.I32(0)));
  return ret(result, 0);
}
