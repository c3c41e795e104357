// Difficulty steps: five switches in the global `distractions` (entry i is step i + 2),
// asked through `difficulty`. Step 1 is the plain puzzle: on when no other step is.
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {
constexpr int32_t kSteps = 5;
}  // namespace

RValue& twl_Script_difficulty(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const Value n = arg[0];
  const Value steps = global(v_distractions);
  if (ne(n, 1)) return ret(result, steps.At(n.I32() - 2));
  for (int32_t i = 0; i != steps.Length(); ++i) {
    if (eq(steps.At(i), 1)) return ret(result, 0);
  }
  return ret(result, 1);
}

RValue& twl_Script_disable_distractions(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Ref steps = global(v_distractions);
  for (int32_t i = 0; i != kSteps; ++i) steps.Elem(i) = 0;
  return ret(result, 0);
}

// A shuffle run plays a fixed pair of steps for each of its levels; endless play keeps
// the steps the player chose.
RValue& twl_Script_set_shuffle_distractions(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  if (truthy(global(v_endlessmode))) return ret(result, 0);
  const Value level = global(v_level);
  call(twl_Script_disable_distractions, self, other);
  static constexpr int32_t kPairs[5][2] = {{0, 1}, {1, 2}, {0, 2}, {2, 3}, {0, 3}};
  for (int32_t l = 1; l <= 5; ++l) {
    if (!eq(level, l)) continue;
    global(v_distractions).Elem(kPairs[l - 1][0]) = 1;
    global(v_distractions).Elem(kPairs[l - 1][1]) = 1;
    break;
  }
  return ret(result, 0);
}
