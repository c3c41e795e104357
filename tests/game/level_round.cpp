/*
 * Runs the game through a single round of an illusion level and records what a wrong and a right
 * accusation did. One per-frame callback drives it all: it starts the level, picks an innocent
 * piece and the faker from the deal, clicks the first and later the second, and reads the
 * verdicts. The level supplies the deviation, click points and extra reads as functions, and the
 * callback returns true to end the run.
 */
#include "level_round.h"

#include <algorithm>

namespace gametest {

using namespace kit;

namespace {

// Frame 4 + 2 = 6 for the miss, which puts the hit at 6 + 45 = 51, past the mark's 36 steps.
constexpr int kMissAt = LevelRoundTest::kDealt + 2;
// A verdict mark blocks accusations while it lives (36 steps).
constexpr int kHitAt = kMissAt + 45;

}  // namespace

LevelRoundResult LevelRoundTest::PlayRound(const LevelRound& level) {
  LevelRoundResult out;
  CInstance* faker = nullptr;
  CInstance* innocent = nullptr;
  double mx = 0, my = 0, hx = 0, hy = 0;
  out.run = Run({}, [&](int frame) {
    Calibrate(frame);
    if (frame == kGo) {
      // StartLevel resets the points to 0, so the share of pointstowin has to be written after it.
      StartLevel(frame, level.room, level.multiplier);
      // pointstowin is the game's, set before any level starts.
      global(v_points) = level.pointsShare * global(v_pointstowin).Real();
    }
    CInstance* controller = instance_find(level.controller, 0);
    if (frame == kDealt) {
      // Stopping here leaves the counts at -1, which tells a caller that no round was dealt.
      if (!controller) return true;
      gamepointer::RemoveBackStrip();
      out.fakers = 0;
      out.candidates = 0;
      for (CInstance* p : Pieces(level.piece)) {
        if (ge(var(p, v_nid), 0)) {
          ++out.candidates;
          if (!innocent && eq(level.deviation(controller, p), 0)) innocent = p;
        }
        const double d = level.deviation(controller, p);
        if (ne(d, 0)) {
          ++out.fakers;
          faker = p;
          out.fakerDeviation = d;
          out.fakerIsRand = eq(var(p, v_iid), var(controller, v_rand));
        }
      }
      if (!faker || !innocent) return true;
      if (level.atDeal) level.atDeal(controller, faker);
    }
    // A piece at the room's edge is clicked where the camera shows it.
    auto inView = [](double* x) {
      const SurfaceMap m = MapSurface();
      *x = std::clamp(*x, m.vx + 5, m.vx + m.vw - 5);
    };
    if (frame == kMissAt - 2) {
      level.clickPoint(innocent, &mx, &my);
      inView(&mx);
    }
    // The click spans several frames, pressed at kMissAt and released in the next, so ClickRoom is
    // called around it.
    if (frame >= kMissAt - 1 && frame <= kMissAt + 1) ClickRoom(frame, kMissAt, mx, my);
    if (frame == kMissAt + 3) {
      out.miss = ReadVerdict(innocent);
      out.pointsAfterMiss = global(v_points).Real();
    }
    if (frame == kHitAt - 2) {
      level.clickPoint(faker, &hx, &hy);
      inView(&hx);
    }
    if (frame >= kHitAt - 1 && frame <= kHitAt + 1) ClickRoom(frame, kHitAt, hx, hy);
    if (frame == kHitAt + 3) out.hit = ReadVerdict(faker);
    if (frame == kHitAt + 1 + level.proofFrames) {
      if (level.atProof) level.atProof(controller, faker);
      return true;
    }
    return false;
  });
  return out;
}

}  // namespace gametest
