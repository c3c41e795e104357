// The game-start code list: run once when the game starts, before the first room, on the
// global object.
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

void twl_GlobalScript_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::InitDrawDefaults(self, other);
}

void twl_GlobalScript_1(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::InitActionGlobals(self, other);
}
