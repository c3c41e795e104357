// What the menu files share: the menu states, the menu scripts, and requesting a room
// change through a transition.
#pragma once
#include <cstdint>

#include "kit/kit.h"
#include "menus/menu_scripts.h"

namespace menus {

// The level-select screen shown: 0 the level grid, 1 the settings, 2 the credits.
constexpr int32_t kGrid = 0, kSettings = 1, kCredits = 2;

// A new transition toward `target` (a room, or one of the transition's codes), created at
// (x, y, depth); null when it could not be made.
CInstance* StartTransition(float x, float y, float depth, int32_t target);

// The instance's position as plain numbers.
inline float X(CInstance* self) { return float(kit::get(self, v_x).Real()); }
inline float Y(CInstance* self) { return float(kit::get(self, v_y).Real()); }

}  // namespace menus
