// Progress per level, the count of beaten difficulty steps that unlocks levels and endless
// mode, and achievements.
#include <algorithm>
#include <cmath>

#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

// Stores the score of the level being played: (step - 1) x points per step + points.
RValue& twl_Script_savescore(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const Value room = arg[0];
  if (puzzle::IsAutoplaying()) return ret(result, 0);
  int32_t index = room.I32();
  if (truthy(global(v_shufflemode))) index = global(v_shuffletype).I32();
  const double level = global(v_level).Real();
  global(v_progress).Elem(index) = (level - 1) * global(v_pointstowin).Real() + global(v_points).Real();
  return ret(result, 0);
}

// A completed level counts all its steps; another counts the steps its progress beat.
RValue& twl_Script_countcompleteddifficulties(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  const Value list = global(v_illusionlist);
  const double pointstowin = global(v_pointstowin).Real();
  double total = 0;
  for (int32_t i = 0; i != list.Length(); ++i) {
    const int32_t room = list.At(i).I32();
    const double steps = global(v_difficulties).At(room).Real();
    if (ne(global(v_completed).At(room), -2)) {
      total += steps;
    } else {
      total += std::min(steps, std::floor(global(v_progress).At(room).Real() / pointstowin));
    }
  }
  return ret(result, total);
}

RValue& twl_Script_endlessUnlocked(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  bool open = ge(call(twl_Script_countcompleteddifficulties, self, other), global(v_endlessunlocked));
  if (truthy(global(v_set_unlock_all))) open = true;
  return ret(result, open ? 1 : 0);
}

// Unlocks the named achievement once Steam has started and the player's stats have
// arrived; otherwise the request is dropped (it is not remembered for later).
RValue& twl_Script_achievement(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  if (call(b_steam_initialised, self, other).Real() > 0.5 && call(b_steam_stats_ready, self, other).Real() > 0.5)
    call(b_steam_set_achievement, self, other, arg[0]);
  return ret(result, 0);
}
