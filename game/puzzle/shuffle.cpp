// Shuffle runs: entering a shuffle entry's room starts the run at the difficulty its
// saved progress reached and leaves for a random level; every later round picks again.
#include <cmath>

#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

// Order matters: candidates keep it and are picked by a drawn index, so moving an entry changes
// which level the same draw gives.
constexpr int32_t kShufflePool[] = {rm_ColoredShadows, rm_Zollner,     rm_Ebbinghaus, rm_MullerLyer,
                                    rm_HermannGrid,    rm_CheckerShadow, rm_TIllusion, rm_Ponzo,
                                    rm_AnomalousMotion, rm_IllusoryContour};
// Appended after the ten above for rm_UltimateShuffle only, making a pool of eighteen.
constexpr int32_t kUltimateExtra[] = {rm_Poggendorff, rm_Watercolor, rm_Cornsweet, rm_FlashLag,
                                      rm_Jastrow,     rm_Ehrenstein, rm_CafeWall,  rm_Munker};

}  // namespace

namespace puzzle {

int32_t ChooseShuffleLevel(CInstance* self, CInstance* other, double type) {
  GAME_FUNCTION_AS(twl_Script_chooseshufflelevel);
  Value pool = Value::Array();
  for (int32_t r : kShufflePool) pool.Elem(pool.Length()) = r;
  if (eq(type, rm_UltimateShuffle)) {
    for (int32_t r : kUltimateExtra) pool.Elem(pool.Length()) = r;
  }
  Value candidates = Value::Array();
  const bool all = truthy(global(v_set_unlock_all));
  for (int32_t i = 0; i != pool.Length(); ++i) {
    const int32_t r = pool.At(i).I32();
    // Room numbers index both lists directly, so each needs an entry for every pool room. One
    // passing test is enough.
    if (all || ne(global(v_completed).At(r), -2) || ge(global(v_progress).At(r), global(v_pointstowin))) {
      candidates.Elem(candidates.Length()) = r;
    }
  }
  // Leaves before any draw is made, since there would be no element to index.
  if (candidates.Length() == 0) return 0;
  auto pick = [&] { return candidates.At(controller::ArrayRandomIndex(self, other, candidates)); };
  Value chosen = pick();
  // The second pick is not checked again, so the current room can still come up, and must when it
  // is the sole candidate.
  if (eq(chosen, get(self, v_room))) chosen = pick();
  return chosen.I32();
}

}  // namespace puzzle

// (type)
RValue& twl_Script_chooseshufflelevel(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, puzzle::ChooseShuffleLevel(self, other, arg.Real(0)));
}

void twl_Object_o_enableshuffle_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  global(v_shufflemode) = 1;
  global(v_shuffletype) = get(self, v_room);
  const double progress = global(v_progress).At(global(v_shuffletype).I32()).Real();
  // Levels count from 1: with 10 points to win, a progress of 25 gives floor(2.5) + 1 = 3, and 0
  // gives 1.
  global(v_level) = std::floor(progress / global(v_pointstowin).Real()) + 1;
  // Called after v_level is set, because the pair belongs to the level being played.
  puzzle::SetShuffleDistractions();
  set(self, v_alarm, 1, 0);
}

void twl_Object_o_enableshuffle_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // The current room is still the entry room here, so it serves as the run's type and decides
  // whether the larger pool is used.
  room_goto(puzzle::ChooseShuffleLevel(self, other, get(self, v_room).Real()));
}
