// The scripts of the puzzle as typed C++ functions: what other game code calls. The
// function table's twl_Script_... entries unbox their arguments and call these.
#pragma once
#include <cstdint>

#include "kit/kit.h"

namespace puzzle {

// Whether difficulty step `step` is on; step 1, the plain puzzle, is on when no other is.
bool StepOn(int32_t step);
// Turns every difficulty step off.
void DisableDistractions();
// A shuffle run's fixed pair of steps for the level being played (endless play keeps the
// player's choice).
void SetShuffleDistractions();

}  // namespace puzzle
