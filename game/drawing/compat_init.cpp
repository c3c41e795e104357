// The two drawing defaults and the legacy action globals the game sets once at start, and
// the background set-up that the game keeps but never calls.
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

// Layers draw at their own depths (the room's layers are what the game draws), and the
// draw colour starts black.
GAME_SCRIPT(twl_Script___init_global) {
  GAME_FUNCTION();
  call(b_layer_force_draw_depth, self, other, true, 0);
  draw_set_colour(c_black);
  return ret(result, 0);
}

// The globals of the legacy particle and relative-action layer: no particle system, no
// types or emitters in any of the 16 slots, absolute actions.
GAME_SCRIPT(twl_Script___init_action) {
  GAME_FUNCTION();
  global(v___part_syst) = -1;
  global(v___part_emit) = call(b_NewTWLArray, self, other);
  global(v___argument_relative) = 0;
  global(v___part_type) = call(b_NewTWLArray, self, other);
  for (int i = 0; i <= 15; ++i) {
    global(v___part_type).Elem(i) = -1;
    global(v___part_emit).Elem(i) = -1;
  }
  return ret(result, 0);
}

GAME_SCRIPT(twl_Script___init_background) {
  GAME_FUNCTION();
  return ret(result, 0);
}
