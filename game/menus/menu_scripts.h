// The scripts of the menus as typed C++ functions: what other game code calls. The
// function table's twl_Script_... entries unbox their arguments and call these.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "kit/kit.h"

namespace menus {

// Whether a transition (or a soft one) is under way: the menus ignore the player then.
bool TransitionActive();

// The menu state of the level-select manager, 0 without one. Given `newState`, writes that
// state on every manager instead and reads 0.
double MenuState(CInstance* self, CInstance* other, std::optional<double> newState = std::nullopt);

// The translation's texts into the globals: English, or Dutch.
void ApplyDefaultTranslation();
void ApplyDutchTranslation();
// The player's language at start: Dutch for a Dutch speaker or a player in the
// Netherlands, English otherwise and always in debug mode.
void LoadTranslation(CInstance* self, CInstance* other);

// Endless mode on or off; the mode buttons follow.
void SetEndless(CInstance* self, CInstance* other, bool on);

// Draws the credits as the caller's column from its y: `texts` alternate left and right
// entries. Sets the caller's xoff; the position reached.
double DrawCredits(CInstance* self, CInstance* other, const std::vector<kit::Value>& texts);
// Closes the credits (and the settings, from the back button): back to the grid, saved.
void CloseCredits(CInstance* self, CInstance* other);

}  // namespace menus
