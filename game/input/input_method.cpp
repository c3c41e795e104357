// Mouse control and focus control: the game is played with one at a time. Under mouse
// control the pointer shows and turns into a hand over anything clickable; under focus
// control it hides and the focus manager moves a focus between objects.
#include "game_input.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t cr_default = 0, cr_handpoint = -21;

void SwitchMethod(CInstance* self, CInstance* other, int32_t method, const char* message) {
  const bool keys = method == 1;
  global(v_inputmethod) = method;
  with(self, other, o_focus, [&](CInstance* s, CInstance*) { var(s, v_disabled) = keys ? 0 : 1; });
  show_debug_message(message);
  input::ShowFocusMark(self, other, keys);
  // The click or key that caused the switch must not also act on the new screen state.
  input::ClearInput(self, other);
  settings::ApplyCursor(self, other);
}

bool MouseControl() { return eq(global(v_inputmethod), 0); }

}  // namespace

void input::UseMouseControl(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_input_mouse);
  SwitchMethod(self, other, 0, "Switched to mouse controls");
}
RValue& twl_Script_input_mouse(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  input::UseMouseControl(self, other);
  return ret(result, 0);
}

void input::UseFocusControl(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_input_keys);
  SwitchMethod(self, other, 1, "Switched to focus controls");
}
RValue& twl_Script_input_keys(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  input::UseFocusControl(self, other);
  return ret(result, 0);
}

// One more object under the pointer: the pointer becomes a hand.
void input::AddCursorHover(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_addcursorhover);
  global(v_cursorhover) += 1;
  if (MouseControl()) {
    if (truthy(global(v_set_cursor))) {
      set(self, v_cursor_sprite, Spr::CursorHand);
    } else {
      call(b_window_set_cursor, self, other, cr_handpoint);
    }
  }
}
RValue& twl_Script_addcursorhover(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  input::AddCursorHover(self, other);
  return ret(result, 0);
}

// One object fewer under the pointer, or none at all (`all`); the count never goes below 0.
void input::RemoveCursorHover(CInstance* self, CInstance* other, bool all) {
  GAME_FUNCTION_AS(twl_Script_removecursorhover);
  if (all) {
    global(v_cursorhover) = 0;
  } else {
    global(v_cursorhover) -= 1;
  }
  if (lt(global(v_cursorhover), 0)) global(v_cursorhover) = 0;
  if (MouseControl() && eq(global(v_cursorhover), 0)) {
    if (truthy(global(v_set_cursor))) {
      set(self, v_cursor_sprite, Spr::Cursor);
    } else {
      call(b_window_set_cursor, self, other, cr_default);
    }
  }
}
// (all)
RValue& twl_Script_removecursorhover(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  input::RemoveCursorHover(self, other, arg.Truthy(0));
  return ret(result, 0);
}
