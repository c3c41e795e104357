// The size and motion illusion levels on the built data file: each level's round is dealt
// from a known position of the seeded list, exactly one piece deviates by the level's
// amount at the difficulty factor, a click on another candidate is a miss and one on the
// faker a hit, and the drawn round shows the illusion and, after the hit, its proof.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "level_round.h"
#include "scripts.h"

namespace {

using namespace kit;
using gametest::LevelRound;
using gametest::LevelRoundResult;

class SizeMotionTest : public gametest::LevelRoundTest {
protected:
  // The checks every level's round shares.
  static void ExpectFairRound(const LevelRoundResult& r, double deviation) {
    ASSERT_EQ(r.run.code, 0) << r.run.output;
    EXPECT_FALSE(Has(r.run.output, "ERROR")) << r.run.output;
    EXPECT_EQ(r.fakers, 1);
    EXPECT_NEAR(r.fakerDeviation, deviation, 1e-9);
    EXPECT_TRUE(r.fakerIsRand);
    EXPECT_GT(r.candidates, 1);
    EXPECT_EQ(r.miss.won, 0);
    EXPECT_EQ(r.miss.accused, 1);
    EXPECT_EQ(r.miss.marks, 1);
    EXPECT_EQ(r.hit.won, 1);
    EXPECT_EQ(r.hit.accused, -1);
  }
  // Named pixels read from the drawn round, compared as a whole so a failure shows all.
  using Pixels = std::map<std::string, int32_t>;
};

// ---- Müller-Lyer ----------------------------------------------------------------------------

TEST_F(SizeMotionTest, MuellerLyerFakerIsLongerWithTailsOrShorterWithArrowheadsAndTheProofLinesShow) {
  constexpr double kMultiplier = 2;
  double startlength = -1, expectedStart = -2;
  int evenTails = 0, oddArrowheads = 0, lines = 0;
  Pixels seen, expected;
  double fakerTop = -1, genuineTop = -1, fakerDir = 0, fakerSign = 0;
  LevelRound level{
      .name = "MullerLyer",
      .room = rm_MullerLyer,
      .piece = o_MLline,
      .controller = o_mullerlyercontrol,
      .multiplier = kMultiplier,
      // The faker's length against the true one, signed by its fins: + for tails.
      .deviation = [](CInstance* c, CInstance* p) { return Var(p, v_length) - Var(c, v_startlength); },
      .clickPoint = [](CInstance* p, double* x, double* y) {
        *x = Var(p, v_x);
        *y = Var(p, v_y) + Var(p, v_length) / 2;
      },
  };
  level.atDeal = [&](CInstance* c, CInstance* f) {
    startlength = Var(c, v_startlength);
    // Nine lines draw three entries each in their Create, then the controller its length.
    expectedStart = std::floor(SeededEntry(28) * 51) + 350;
    for (CInstance* p : Pieces(o_MLline)) {
      ++lines;
      const bool even = Var(p, v_iid) / 2 == std::floor(Var(p, v_iid) / 2);
      if (even && Var(p, v_angle) < 0) ++evenTails;
      if (!even && Var(p, v_angle) > 0) ++oddArrowheads;
    }
    // The faker's line and its top fins: tails spread up and out, arrowheads fold down.
    fakerSign = Var(f, v_iid) / 2 == std::floor(Var(f, v_iid) / 2) ? 1 : -1;
    const double x = std::round(Var(f, v_x)), y = std::round(Var(f, v_y)), len = Var(f, v_length);
    const double fin = 25 / std::sqrt(2.0) / 2;  // half a fin along each axis
    const double up = Var(f, v_angle) < 0 ? -1 : 1;
    seen["line middle"] = RoomPixel(x, y + len / 2);
    seen["top left fin"] = RoomPixel(x - 1 - fin, y + 3 + up * fin);
    seen["top right fin"] = RoomPixel(x + 1 + fin, y + 3 + up * fin);
    seen["bottom left fin"] = RoomPixel(x - 1 - fin, y + len - 3 - up * fin);
    seen["no fin the other way"] = RoomPixel(x - 1 - fin, y + 3 - up * fin - 2);
    expected = {{"line middle", c_white}, {"top left fin", c_white}, {"top right fin", c_white},
                {"bottom left fin", c_white}, {"no fin the other way", c_black}};
  };
  level.atProof = [&](CInstance* c, CInstance* f) {
    fakerTop = Var(f, v_y);
    fakerDir = Var(f, v_length) > Var(c, v_startlength) ? 1 : -1;
    for (CInstance* p : Pieces(o_MLline)) {
      if (p != f) genuineTop = Var(p, v_y);
    }
    // The reference lines cross the room between two lines.
    seen["proof top"] = RoomPixel(220, 140);
    seen["proof bottom"] = RoomPixel(220, 140 + Var(c, v_startlength));
    seen["between the proof lines"] = RoomPixel(220, 140 + Var(c, v_startlength) / 2);
  };
  const LevelRoundResult r = PlayRound(level);
  // Tails (even lines) make the faker longer, arrowheads shorter.
  ExpectFairRound(r, fakerSign * 45 * kMultiplier);
  EXPECT_EQ(startlength, expectedStart);
  EXPECT_EQ(lines, 9);
  EXPECT_EQ(evenTails + oddArrowheads, 9);
  EXPECT_EQ(genuineTop, 140);
  EXPECT_EQ(fakerTop, 140 - 45 * kMultiplier * fakerDir / 2);
  expected["proof top"] = c_white;
  expected["proof bottom"] = c_white;
  expected["between the proof lines"] = c_black;
  EXPECT_EQ(seen, expected);
}

// ---- Ebbinghaus ------------------------------------------------------------------------------

TEST_F(SizeMotionTest, EbbinghausFakerDiscIsLargerAmongLargeCirclesAndSmallerAmongSmallOnesAndShowsGuideLines) {
  constexpr double kMultiplier = 2;
  int large = 0, smallSurrounds = 0;
  double fakerSign = 0, background = -1;
  Pixels seen, expected;
  LevelRound level{
      .name = "Ebbinghaus",
      .room = rm_Ebbinghaus,
      .piece = o_ebbinghaus,
      .controller = o_ebbinghauscontroller,
      .multiplier = kMultiplier,
      .deviation = [](CInstance*, CInstance* p) { return Var(p, v_r) - Var(p, v_rbase); },
      .clickPoint = [](CInstance* p, double* x, double* y) {
        *x = Var(p, v_x);
        *y = Var(p, v_y);
      },
  };
  level.atDeal = [&](CInstance* c, CInstance* f) {
    for (CInstance* p : Pieces(o_ebbinghaus)) {
      if (Var(p, v_outcirclemode) == 1 && Var(p, v_circles) == 6 && Var(p, v_outerr) == 35 && Var(p, v_dist) == 80) ++large;
      if (Var(p, v_outcirclemode) == 0 && Var(p, v_circles) == 10 && Var(p, v_outerr) == 10 && Var(p, v_dist) == 48)
        ++smallSurrounds;
    }
    const bool fakerLarge = Var(f, v_outcirclemode) == 1;
    fakerSign = fakerLarge ? 3 : -4;
    background = drawing::SubtleBackgroundColour();
    // The disc, a surrounding circle on the side that faces the room's middle and the gap
    // between them.
    const double x = std::round(Var(f, v_x)), y = std::round(Var(f, v_y)), dist = Var(f, v_dist);
    const double disc = Var(f, v_r), ring = Var(f, v_outerr), circles = Var(f, v_circles);
    const double ang = (x > 640 ? std::floor(circles / 2) / circles : 0) * 6.32;
    const double cx = std::cos(ang), cy = -std::sin(ang);
    seen["disc"] = RoomPixel(x, y);
    seen["surround circle"] = RoomPixel(x + cx * dist, y + cy * dist);
    seen["gap"] = RoomPixel(x + cx * (disc + dist - ring) / 2, y + cy * (disc + dist - ring) / 2);
    expected = {{"disc", Var(f, v_image_blend)}, {"surround circle", 0x808080}, {"gap", int32_t(background)}};
  };
  double fakerX = -1, fakerY = -1, targetX = -2, targetY = -2;
  bool sideGuide = false, topGuide = false;
  level.atProof = [&](CInstance*, CInstance* f) {
    fakerX = Var(f, v_x);
    fakerY = Var(f, v_y);
    targetX = Var(f, v_wontargetx);
    targetY = Var(f, v_wontargety);
    // The found disc's guide lines cross the room touching its edges (the disc covers
    // x - r + 1 to x + r, so they run at x - r and x + r + 1): the vertical one on the side
    // that faces the room's middle and the one along its top.
    const double x = std::round(fakerX), y = std::round(fakerY), r = Var(f, v_r);
    const int32_t blend = int32_t(Var(f, v_image_blend));
    const double toward = x > 640 ? -1 : 1;
    sideGuide = LineAt(toward > 0 ? x + r + 1 : x - r, 700, true, blend);
    topGuide = LineAt(x + toward * 120, y - r, false, blend);
    seen["beside the guides"] = RoomPixel(x + toward * 10, 700);
    expected["beside the guides"] = int32_t(background);
  };
  const LevelRoundResult r = PlayRound(level);
  ExpectFairRound(r, fakerSign * kMultiplier);
  EXPECT_EQ(large, 7);
  EXPECT_EQ(smallSurrounds, 8);
  EXPECT_EQ(fakerX, targetX);
  EXPECT_EQ(fakerY, targetY);
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(sideGuide);
  EXPECT_TRUE(topGuide);
}

// ---- Oppel -----------------------------------------------------------------------------------

TEST_F(SizeMotionTest, OppelFakerStemDiffersFromItsCrossbarBySignedScaledAmountAndTheProofSquareShows) {
  constexpr double kMultiplier = 1.5;
  double fakelength = 0, expectedSign = 0;
  int inverted = 0, upright = 0;
  Pixels seen, expected;
  int32_t main = -1;
  LevelRound level{
      .name = "TIllusion",
      .room = rm_TIllusion,
      .piece = o_tline,
      .controller = o_tcontroller,
      .multiplier = kMultiplier,
      .deviation = [](CInstance*, CInstance* p) { return Var(p, v_length) - Var(p, v_horlength); },
      .clickPoint = [](CInstance* p, double* x, double* y) {
        *x = Var(p, v_x);
        *y = Var(p, v_y) + Var(p, v_length) / 2;
      },
  };
  level.atDeal = [&](CInstance* c, CInstance* f) {
    fakelength = Var(c, v_fakelength);
    // Fifteen pieces draw three entries each, then the controller the deviation's sign.
    expectedSign = SeededEntry(46) < 0.5 ? -1 : 1;
    for (CInstance* p : Pieces(o_tline)) {
      const bool even = Var(p, v_nid) / 2 == std::floor(Var(p, v_nid) / 2);
      if (Var(p, v_side) != 0) continue;
      if (even && Var(p, v_yoff) == Var(p, v_length)) ++inverted;
      if (!even && Var(p, v_yoff) == 0) ++upright;
    }
    main = drawing::MainColour();
    const int32_t background = drawing::SubtleBackgroundColour();
    // The stem, the crossbar's end and the square's side on the side that faces the
    // room's middle.
    const double x = Var(f, v_x), y = Var(f, v_y), len = Var(f, v_length), bar = y + Var(f, v_yoff);
    const double toward = x > 640 ? -1 : 1, half = Var(f, v_horlength) / 2;
    seen["stem"] = RoomPixel(x, y + len / 2);
    seen["crossbar end"] = RoomPixel(x + toward * (half - 5), bar);
    seen["beside the stem"] = RoomPixel(x - 30, y + len / 2);  // the number label is on the right
    expected = {{"stem", main}, {"crossbar end", main}, {"beside the stem", background}};
  };
  bool squareTop = false, squareSide = false;
  level.atProof = [&](CInstance*, CInstance* f) {
    // The square of the crossbar's side, from the stem's first end, 2 pixels out all
    // round: its side edge halfway down, and its top edge one pixel in from that side,
    // past the crossbar's end (a crossbar at the top runs along that edge).
    const double x = Var(f, v_x) + Var(f, v_xoff), y = Var(f, v_y), half = Var(f, v_horlength) / 2;
    const double toward = x > 640 ? -1 : 1;
    const double side = x + toward * (half + 2);
    squareSide = LineAt(side, y + half, true, main);
    squareTop = LineAt(std::ceil(side) - toward, y - 2, false, main);
  };
  const LevelRoundResult r = PlayRound(level);
  ExpectFairRound(r, fakelength);
  EXPECT_EQ(fakelength, expectedSign * 20 * kMultiplier);
  EXPECT_EQ(inverted + upright, 15);
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(squareTop);
  EXPECT_TRUE(squareSide);
}

// ---- Ponzo -------------------------------------------------------------------------------------

TEST_F(SizeMotionTest, PonzoFakerIsSmallerOnTheOuterRingOrLargerOnTheInnerOneOverItsCorridor) {
  constexpr double kMultiplier = 2;
  double startrot = -1, expectedStartrot = -2, fakerSign = 0, corridorX = 0;
  int onTheirRing = 0;
  Pixels seen, expected;
  int32_t background = -1;
  LevelRound level{
      .name = "Ponzo",
      .room = rm_Ponzo,
      .piece = o_ponzotarget,
      .controller = o_ponzocontroller,
      .multiplier = kMultiplier,
      .deviation = [](CInstance* c, CInstance* p) { return Var(p, v_base) - Var(c, v_basesize); },
      .clickPoint = [](CInstance* p, double* x, double* y) {
        *x = Var(p, v_x);
        *y = Var(p, v_y) + 10;
      },
  };
  level.atDeal = [&](CInstance* c, CInstance* f) {
    startrot = Var(c, v_startrot);
    // The controller is the room's first instance: its slot turn is the first draw.
    expectedStartrot = std::floor(SeededEntry(1) * 10) * 10;
    corridorX = Var(c, v_x);
    for (CInstance* p : Pieces(o_ponzotarget)) {
      const double i = Var(p, v_iid), d = (360 * i / 10 + startrot) * M_PI / 180;
      const double r = (i / 2 == std::floor(i / 2) ? 12 : 7) * 25;
      if (std::fabs(Var(p, v_x) - (640 + r * std::cos(d))) < 0.01 && std::fabs(Var(p, v_y) - (360 - r * std::sin(d))) < 0.01)
        ++onTheirRing;
    }
    fakerSign = Var(f, v_iid) / 2 == std::floor(Var(f, v_iid) / 2) ? -1 : 1;
    // The faker's bar (the sprite, 4 x 1 pixels from its top centre, at its scale) and
    // the side of the corridor's third rung, 168 pixels into the room.
    const int32_t main = drawing::MainColour();
    background = drawing::BackgroundColour();
    const double x = Var(f, v_x), y = Var(f, v_y), half = 2 * Var(f, v_base);
    const double toward = x > 640 ? -1 : 1;
    seen["bar middle"] = RoomPixel(x, y + 12);
    seen["bar end"] = RoomPixel(x + toward * (half - 2), y + 12);
    seen["corridor rung"] = RoomPixel(168, 300);
    expected = {{"bar middle", main}, {"bar end", main}, {"corridor rung", main}};
  };
  int atMiddle = 0;
  level.atProof = [&](CInstance*, CInstance*) {
    for (CInstance* p : Pieces(o_ponzotarget)) atMiddle += Var(p, v_off) == 9.5 ? 1 : 0;
    // The corridor has faded out.
    seen["rung after the proof"] = RoomPixel(169, 300);
    expected["rung after the proof"] = background;
  };
  const LevelRoundResult r = PlayRound(level);
  ExpectFairRound(r, fakerSign * 3 * kMultiplier);
  EXPECT_EQ(startrot, expectedStartrot);
  EXPECT_EQ(corridorX, -50);
  EXPECT_EQ(onTheirRing, 10);
  EXPECT_EQ(atMiddle, 10);
  EXPECT_EQ(seen, expected);
}

// ---- anomalous motion ----------------------------------------------------------------------

// How many of 108 points on a disc's three rings of cells show the pattern's black or
// white cells at full strength (a dimmed disc shows neither).
int ToneCount(double x, double y) {
  int n = 0;
  for (double radius : {15, 28, 41}) {
    for (int k = 0; k < 36; ++k) {
      const double a = k * M_PI / 18;
      const int32_t p = gametest::LevelRoundTest::RoomPixel(x + radius * std::cos(a), y - radius * std::sin(a));
      n += (p == 0x000000 || p == 0xFFFFFF) ? 1 : 0;
    }
  }
  return n;
}

TEST_F(SizeMotionTest, AnomalousMotionFakerAloneRunsItsAlarmsGlidesThroughFramesAndTheOthersDimOnceFound) {
  constexpr double kMultiplier = 1.5;
  double firstPause = -1, expectedPause = -2, frameAfter = -1, turned = -1, rightmostEdge = 0;
  int tonesBefore = -1, tonesAfter = -1;
  CInstance* look = nullptr;
  LevelRound level{
      .name = "AnomalousMotion",
      .room = rm_AnomalousMotion,
      .piece = o_anomalouscircle,
      .controller = o_anomalouscontrol,
      .multiplier = kMultiplier,
      // Only the faker has an alarm running.
      .deviation = [](CInstance*, CInstance* p) {
        return Var2(p, v_alarm, 0) != -1 || Var2(p, v_alarm, 1) != -1 ? 1.0 : 0.0;
      },
      .clickPoint = [](CInstance* p, double* x, double* y) {
        *x = Var(p, v_x);
        *y = Var(p, v_y);
      },
  };
  level.atDeal = [&](CInstance*, CInstance* f) {
    // Eight draws choose the candidates, the ninth the faker, the tenth its first pause,
    // which the alarm holds whole at the end of the deal's step.
    firstPause = Var2(f, v_alarm, 0);
    expectedPause = std::floor(SeededEntry(10) * 121) + 60;
    for (CInstance* p : Pieces(o_anomalouscircle)) {
      if (p != f && Var(p, v_x) > 300 && Var(p, v_x) < 1000) look = p;
      rightmostEdge = std::max(rightmostEdge, Var(p, v_x) + 48);
    }
    // Disc 12 sits in row 1, column 1: turned by two tenths of a turn.
    turned = Var(instance_find(o_anomalouscircle, 12), v_image_angle);
    if (look) tonesBefore = ToneCount(std::round(Var(look, v_x)), std::round(Var(look, v_y)));
  };
  level.atProof = [&](CInstance*, CInstance* f) {
    frameAfter = Var(f, v_image_index);
    if (look) tonesAfter = ToneCount(std::round(Var(look, v_x)), std::round(Var(look, v_y)));
  };
  level.proofFrames = 150;  // the faker has moved at least once by then
  const LevelRoundResult r = PlayRound(level);
  ExpectFairRound(r, 1);
  EXPECT_EQ(firstPause, expectedPause);
  EXPECT_EQ(turned, 72);
  // The difficulty overlay's column runs down the right edge from x 1215.
  EXPECT_LT(rightmostEdge, 1200);
  // It rests on its start frame 3 until its first pause is over, then glides to an end
  // frame (1 or 6) and back home (4).
  EXPECT_NE(frameAfter, 3);
  EXPECT_GE(tonesBefore, 30);
  EXPECT_EQ(tonesAfter, 0);
}

// ---- flash-lag ---------------------------------------------------------------------------------

TEST_F(SizeMotionTest, FlashLagFakerFlashTrailsItsBarAndEveryBarHaltsOnItsFlashOnceFound) {
  constexpr double kMultiplier = 2;
  int32_t main = -1, background = -1;
  Pixels seen, expected;
  double fakerAngle = -1, genuineAngle = -1;
  LevelRound level{
      .name = "FlashLag",
      .room = rm_FlashLag,
      .piece = o_flashlag,
      .controller = o_flashcontrol,
      .multiplier = kMultiplier,
      .deviation = [](CInstance*, CInstance* p) { return Var(p, v_offset); },
      .clickPoint = [](CInstance* p, double* x, double* y) {
        *x = Var(p, v_x);
        *y = Var(p, v_y);
      },
  };
  level.atDeal = [&](CInstance* c, CInstance* f) {
    main = drawing::MainColour();
    background = drawing::SubtleBackgroundColour();
    seen["pivot"] = RoomPixel(Var(f, v_x), Var(f, v_y));
    expected["pivot"] = main;
  };
  // A point `radius` out along a piece's drawn direction `angle` (degrees).
  auto along = [](CInstance* p, double radius, double angle) {
    const double a = (angle + Var(p, v_startoff)) * M_PI / 180;
    return RoomPixel(Var(p, v_x) + radius * std::cos(a), Var(p, v_y) - radius * std::sin(a));
  };
  level.atProof = [&](CInstance*, CInstance* f) {
    CInstance* genuine = nullptr;
    for (CInstance* p : Pieces(o_flashlag)) {
      if (p != f && Var(p, v_nid) >= 0 && Var(p, v_accusedstate) == 0) genuine = p;
    }
    if (!genuine) return;
    fakerAngle = Var(f, v_image_angle);
    genuineAngle = Var(genuine, v_image_angle);
    // A genuine bar halts on its flash's line; the faker's flash lies 8 degrees behind.
    seen["genuine bar"] = along(genuine, 45, genuineAngle);
    seen["genuine flash"] = along(genuine, 110, genuineAngle);
    seen["faker bar"] = along(f, 45, fakerAngle);
    seen["faker flash in line"] = along(f, 110, fakerAngle);
    seen["faker flash behind"] = along(f, 110, fakerAngle - 4 * kMultiplier);
    expected["genuine bar"] = expected["genuine flash"] = expected["faker bar"] = main;
    expected["faker flash in line"] = background;
    expected["faker flash behind"] = main;
  };
  const LevelRoundResult r = PlayRound(level);
  ExpectFairRound(r, -4 * kMultiplier);
  EXPECT_EQ(std::fmod(fakerAngle, 30), 0);
  EXPECT_EQ(std::fmod(genuineAngle, 30), 0);
  EXPECT_EQ(seen, expected);
}

// ---- Jastrow -------------------------------------------------------------------------------------

TEST_F(SizeMotionTest, JastrowFakerArcsReachFurtherAndItsMarkerStandsOffTheProofColumn) {
  constexpr double kMultiplier = 2;
  double firstTilt = -9, expectedTilt = -10;
  int32_t main = -1;
  Pixels seen, expected;
  int inColumn = 0, upright = 0;
  double lowestEdge = 0;
  bool fakerMarker = false;
  int32_t background = -1;
  LevelRound level{
      .name = "Jastrow",
      .room = rm_Jastrow,
      .piece = o_jastrovobject,
      .controller = o_jastrovcontroller,
      .multiplier = kMultiplier,
      .deviation = [](CInstance*, CInstance* p) { return Var(p, v_fakeroffset); },
      .clickPoint = [](CInstance* p, double* x, double* y) {
        *x = Var(p, v_x) + 150;
        *y = Var(p, v_y) + 40;
      },
  };
  level.atDeal = [&](CInstance* c, CInstance* f) {
    // The first segment draws its tilt's sign, then its size.
    firstTilt = Var(instance_find(o_jastrovobject, 0), v_ang);
    expectedTilt = std::nearbyint((-2 + SeededEntry(2) * 7) * (SeededEntry(1) < 0.5 ? -1 : 1));
    main = drawing::MainColour();
    background = drawing::SubtleBackgroundColour();
    // The outer arc's start and the middle of the line joining the arcs' left ends, turned
    // by the segment's tilt about that start.
    const double x = Var(f, v_x), y = Var(f, v_y), a = Var(f, v_ang) * M_PI / 180;
    seen["outer arc start"] = RoomPixel(x, y);
    seen["left end line"] = RoomPixel(x + 5 * std::cos(a) + 40 * std::sin(a), y - 5 * std::sin(a) + 40 * std::cos(a));
    expected = {{"outer arc start", main}, {"left end line", main}};
  };
  level.atProof = [&](CInstance*, CInstance* f) {
    for (CInstance* p : Pieces(o_jastrovobject)) {
      inColumn += Var(p, v_x) == 425 && Var(p, v_y) == 70 + 75 * Var(p, v_iid) ? 1 : 0;
      upright += Var(p, v_ang) == 0 ? 1 : 0;
      // The band's left end reaches 80 below its row, its outline 2.5 more.
      lowestEdge = std::max(lowestEdge, Var(p, v_y) + 80 * Var(p, v_scale) + 2.5);
    }
    // Every marker stands at x 425 + 310; the faker's, further right by its deviation, is
    // drawn at the fill's alpha over the background. Looked at above the faker's arc,
    // where no other segment reaches that far right.
    const double y = Var(f, v_y) + 20 - 45, markerX = 735 + 10 * kMultiplier;
    for (double x = markerX - 2; x <= markerX + 3; ++x) fakerMarker = fakerMarker || RoomPixel(x, y) != background;
    seen["between the markers"] = RoomPixel(745, y);
    expected["between the markers"] = background;
  };
  const LevelRoundResult r = PlayRound(level);
  ExpectFairRound(r, 10 * kMultiplier);
  EXPECT_EQ(firstTilt, expectedTilt);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(inColumn, 8);
  EXPECT_EQ(upright, 8);
  EXPECT_LE(lowestEdge, 720);  // the whole column stays on screen
  EXPECT_TRUE(fakerMarker);
}

}  // namespace
