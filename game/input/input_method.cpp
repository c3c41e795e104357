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
  call(twl_Script_focus, self, other, keys ? 1 : 0);
  // The click or key that caused the switch must not also act on the new screen state.
  call(twl_Script_input_clear, self, other);
  call(twl_Script_apply_cursor, self, other);
}

bool MouseControl() { return eq(global(v_inputmethod), 0); }

}  // namespace

RValue& twl_Script_input_mouse(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  SwitchMethod(self, other, 0, "Switched to mouse controls");
  return ret(result, 0);
}

RValue& twl_Script_input_keys(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  SwitchMethod(self, other, 1, "Switched to focus controls");
  return ret(result, 0);
}

// One more object under the pointer: the pointer becomes a hand.
RValue& twl_Script_addcursorhover(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  global(v_cursorhover) += 1;
  if (MouseControl()) {
    if (truthy(global(v_set_cursor))) {
      set(self, v_cursor_sprite, Spr::CursorHand);
    } else {
      call(b_window_set_cursor, self, other, cr_handpoint);
    }
  }
  return ret(result, 0);
}

// (all): one object fewer under the pointer, or none at all; the count never goes below 0.
RValue& twl_Script_removecursorhover(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  if (arg.Truthy(0)) {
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
  return ret(result, 0);
}
