// Difficulty steps: five switches in the global `distractions` (entry i is step i + 2),
// asked through `difficulty`. Step 1 is the plain puzzle: on when no other step is.
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {
constexpr int32_t kSteps = 5;
}  // namespace

namespace puzzle {

bool StepOn(int32_t step) {
  GAME_FUNCTION_AS(twl_Script_difficulty);
  const Value steps = global(v_distractions);
  if (step != 1) return truthy(steps.At(step - 2));
  for (int32_t i = 0; i != steps.Length(); ++i) {
    if (eq(steps.At(i), 1)) return false;
  }
  return true;
}

void DisableDistractions() {
  GAME_FUNCTION_AS(twl_Script_disable_distractions);
  Ref steps = global(v_distractions);
  for (int32_t i = 0; i != kSteps; ++i) steps.Elem(i) = 0;
}

// A shuffle run plays a fixed pair of steps for each of its levels; endless play keeps
// the steps the player chose.
void SetShuffleDistractions() {
  GAME_FUNCTION_AS(twl_Script_set_shuffle_distractions);
  if (truthy(global(v_endlessmode))) return;
  const Value level = global(v_level);
  DisableDistractions();
  static constexpr int32_t kPairs[5][2] = {{0, 1}, {1, 2}, {0, 2}, {2, 3}, {0, 3}};
  for (int32_t l = 1; l <= 5; ++l) {
    if (!eq(level, l)) continue;
    global(v_distractions).Elem(kPairs[l - 1][0]) = 1;
    global(v_distractions).Elem(kPairs[l - 1][1]) = 1;
    break;
  }
}

}  // namespace puzzle

RValue& twl_Script_difficulty(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, puzzle::StepOn(arg.I32(0)) ? 1 : 0);
}

RValue& twl_Script_disable_distractions(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  puzzle::DisableDistractions();
  return ret(result, 0);
}

RValue& twl_Script_set_shuffle_distractions(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  puzzle::SetShuffleDistractions();
  return ret(result, 0);
}
