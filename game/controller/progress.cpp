// Progress per level, the count of beaten difficulty steps that unlocks levels and endless
// mode, and achievements.
#include <algorithm>
#include <cmath>

#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace controller {

// (step - 1) x points per step + points.
void SaveScore(CInstance* self, CInstance* other, int32_t room) {
  GAME_FUNCTION_AS(twl_Script_savescore);
  if (puzzle::IsAutoplaying()) return;
  int32_t index = room;
  if (truthy(global(v_shufflemode))) index = global(v_shuffletype).I32();
  const double level = global(v_level).Real();
  global(v_progress).Elem(index) = (level - 1) * global(v_pointstowin).Real() + global(v_points).Real();
}

// A completed level counts all its steps; another counts the steps its progress beat.
double CountCompletedDifficulties() {
  GAME_FUNCTION_AS(twl_Script_countcompleteddifficulties);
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
  return total;
}

bool EndlessUnlocked() {
  GAME_FUNCTION_AS(twl_Script_endlessUnlocked);
  bool open = ge(Value(CountCompletedDifficulties()), global(v_endlessunlocked));
  if (truthy(global(v_set_unlock_all))) open = true;
  return open;
}

// Once Steam has started and the player's stats have arrived; otherwise the request is
// dropped (it is not remembered for later).
void Achievement(CInstance* self, CInstance* other, const std::string& name) {
  GAME_FUNCTION_AS(twl_Script_achievement);
  if (call(b_steam_initialised, self, other).Real() > 0.5 && call(b_steam_stats_ready, self, other).Real() > 0.5)
    call(b_steam_set_achievement, self, other, name);
}

}  // namespace controller

RValue& twl_Script_savescore(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  controller::SaveScore(self, other, arg.I32(0));
  return ret(result, 0);
}

RValue& twl_Script_countcompleteddifficulties(CInstance* self, CInstance* other, RValue& result, int argc,
                                              RValue** args) {
  return ret(result, controller::CountCompletedDifficulties());
}

RValue& twl_Script_endlessUnlocked(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return ret(result, controller::EndlessUnlocked() ? 1 : 0);
}

RValue& twl_Script_achievement(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  controller::Achievement(self, other, text(arg[0]));
  return ret(result, 0);
}
