// The game-start code list: run once when the game starts, before the first room, on the
// global object.
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

GAME_EVENT(twl_GlobalScript_0) {
  GAME_FUNCTION();
  call(twl_Script___init_global, self, other);
}

GAME_EVENT(twl_GlobalScript_1) {
  GAME_FUNCTION();
  call(twl_Script___init_action, self, other);
}
