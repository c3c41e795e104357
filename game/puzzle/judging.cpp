// Judging an accusation: the verdict mark, the score of the difficulty being played, the
// three win counters behind the achievements, the verdict sound, the controller's flash,
// the accused piece's state and the save. Runs inside the accusing piece's event.
#include <cmath>

#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kGreen = 32768, kRed = 255;

// The last level of an Ultimate Shuffle run forgives nothing: a miss gives the round away.
bool LastLevelRule() {
  return eq(global(v_shufflemode), 1) && eq(global(v_shuffletype), rm_UltimateShuffle) && eq(global(v_level), 6) &&
         eq(global(v_endlessmode), 0);
}

void Flash(int32_t colour) {
  set_on(o_KORVATEL, v_image_blend, colour);
  set_on(o_KORVATEL, v_image_alpha, 1.5);
}

void Verdict(CInstance* self, CInstance* other, int32_t sound) {
  controller::PlaySound(self, other, sound, 1, 1, 0.8);
}

// Counts up to the ceiling, then awards the achievement on every further qualifying hit.
void Count(CInstance* self, CInstance* other, const GameVarRef& counter, double ceiling, const char* achievement,
           bool log = false) {
  // The test comes before the increment, so the award needs one hit more than the ceiling: with 9,
  // nine hits bring the counter to 9 and the tenth awards. The counter then stays at 9.
  if (ge(global(counter), ceiling)) {
    controller::Achievement(self, other, achievement);
    return;
  }
  global(counter) += 1.0;
  if (log) show_debug_message(global(counter));
}

void Hit(CInstance* self, CInstance* other, int32_t room, bool lastLevel) {
  global(v_won) = 1;
  global(v_blink) = 0;
  if (!truthy(global(v_endlessmode))) {
    // On the last level, a piece already marked 1 by an earlier miss withholds both the points and
    // the green flash. The round still counts as won.
    bool due = true;
    if (lastLevel) {
      const int32_t pieces = get_on(o_controllerparent, v_illusioninstance).I32();
      with(self, other, pieces, [&](CInstance* s, CInstance*) {
        if (eq(var(s, v_accusedstate), 1)) due = false;
        return due;
      });
    }
    if (due) {
      // Capped at the winning score: 95 points plus 10 with a goal of 100 gives 100. The sound
      // below is chosen from this updated total.
      global(v_points) = std::min(global(v_points).Real() + global(v_pointsperhit).Real(), global(v_pointstowin).Real());
      Flash(kGreen);
    }
  }
  if (!puzzle::IsAutoplaying()) {
    const int32_t sound = ge(global(v_points), global(v_pointstowin)) ? Snd::HitStep : choose(18, 19, 20).I32();
    Verdict(self, other, sound);
  }
  if (room != rm_Primer) Count(self, other, v_consecutivewins, 9, "TenConsecutive");
  if (truthy(global(v_endlessmode))) {
    Count(self, other, v_infinitewins, 49, "FiftyInfinite");
    // Flip stores 0 or 1, so the sum is the number of steps switched on.
    double on = 0;
    const Value steps = global(v_distractions);
    for (int32_t i = 0; i != 5; ++i) on += steps.At(i).Real();
    if (ge(on, 3)) Count(self, other, v_difficultwins, 19, "TwentyHard", true);
  }
  if (room != rm_LevelSelect) input::RemoveCursorHover(self, other, true);
  // A state other than 0 shuts the piece out of further clicks; -1 marks the right accusation, 1 a
  // wrong one.
  var(self, v_accusedstate) = -1;
}

void Miss(CInstance* self, CInstance* other, int32_t room, bool lastLevel) {
  // Takes points away but stops at 0, so the two deductions of a last-level miss can't push the
  // score below it.
  auto lose = [](double amount) {
    global(v_points) -= amount;
    if (lt(global(v_points), 0)) global(v_points) = 0;
  };
  if (gt(global(v_points), 0) && room != rm_Primer && !truthy(global(v_endlessmode))) {
    lose(std::fabs(global(v_pointspermiss).Real()));
  }
  Verdict(self, other, Snd::Miss);
  Flash(kRed);
  if (room != rm_LevelSelect) input::RemoveCursorHover(self, other, false);
  var(self, v_accusedstate) = 1;
  // A miss in rm_Primer also breaks the streak, although a hit there doesn't add to it.
  if (room != rm_LevelSelect) global(v_consecutivewins) = 0;
  if (lastLevel) {
    // Comes on top of the ordinary penalty: with 10 points per hit, 9 more are lost.
    lose(std::fabs(global(v_pointsperhit).Real()) - 1);
    const int32_t pieces = get_on(o_controllerparent, v_illusioninstance).I32();
    const Value faker = get_on(o_controllerparent, v_rand);
    with(self, other, pieces, [&](CInstance* s, CInstance*) {
      // Marking all pieces but the one whose iid matches the controller's rand shows which was the
      // faker.
      if (ne(var(s, v_iid), faker)) var(s, v_accusedstate) = 1;
    });
  }
}

}  // namespace

namespace puzzle {

void Judge(CInstance* self, CInstance* other, double x, double y, double verdict) {
  GAME_FUNCTION_AS(twl_Script_scr_validate);
  // While this mark exists, o_interactableparent takes no presses outside transition pieces, so a
  // second accusation can't overlap the first.
  if (CInstance* mark = instance_create_depth(float(x), float(y), -500, o_validation)) {
    set(mark, v_image_index, verdict);
  }
  const bool lastLevel = LastLevelRule();
  const int32_t room = get(self, v_room).I32();
  if (eq(verdict, 1)) {
    Hit(self, other, room, lastLevel);
  } else {
    Miss(self, other, room, lastLevel);
  }
  // Saving follows Hit or Miss so that it sees the new score; endless play skips it.
  if (!truthy(global(v_endlessmode))) {
    controller::SaveScore(self, other, room);
    controller::Save(self, other);
  }
}

}  // namespace puzzle

// (x, y, verdict)
RValue& twl_Script_scr_validate(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  puzzle::Judge(self, other, arg.Real(0), arg.Real(1), arg.Real(2));
  return ret(result, 0);
}
