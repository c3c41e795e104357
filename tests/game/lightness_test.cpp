// The lightness and colour levels on the built data file: each room deals a seeded round
// with exactly one faker, off by the level's amount at the difficulty multiplier, a click
// on it is a hit, and the picture read back shows the illusion and the faker's colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/game_pointer.h"
#include "game_run.h"
#include "gfx/gr_frame.h"
#include "gfx/gr_targets.h"
#include "gfx/surface.h"
#include "room_view.h"
#include "surface_pixels.h"

namespace {

using namespace kit;
using gametest::Builtin;
using gametest::GameRun;
using gametest::RoomView;

constexpr double kMultiplier = 2;
constexpr int kGo = 3;      // the frame that sends the game to the level
constexpr int kDealt = 5;   // one step after the deal (the room's first step, frame 4)
constexpr int kLook = 20;   // layers and fades have settled: the picture is read
constexpr int kClick = 22;  // the faker is clicked
constexpr int kJudged = 25;

double X(CInstance* i) { return get(i, v_x).Real(); }
double Y(CInstance* i) { return get(i, v_y).Real(); }
double ValueOf(double colour) { return Builtin("colour_get_value", colour).Real(); }
// 0xBBGGRR from the art's 0xRRGGBB.
int32_t FromRgb(uint32_t rgb) { return int32_t(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16)); }

struct Probe {
  std::string what;
  double x, y;
  int32_t expected;  // -1: only recorded, for a comparison of two probes
};

struct Level {
  const char* name;
  int32_t room;
  int32_t controller;
  int32_t piece;
  double points;
  // Whether a piece is the faker, by what the level really draws.
  std::function<bool(CInstance* piece, CInstance* controller)> isFaker;
  // The faker's deviation as the level computes it, and the amount expected at the
  // multiplier (NAN: the level has no number for it; its pixels show it).
  std::function<double(CInstance* faker, CInstance* controller)> deviation;
  std::function<double(CInstance* faker)> expected;
  // Where a click accuses a piece.
  double clickX, clickY;
  // The pixels to read once the round is dealt.
  std::function<std::vector<Probe>(CInstance* faker, CInstance* controller)> probes;
  // Pairs of probes (by index) that must read differently.
  std::vector<std::pair<int, int>> different;
  // How many pieces a round at no points takes while no step is on.
  int startCount;
  // Whether a wrongly accused piece shows it some steps later.
  std::function<bool(CInstance* piece)> showsMiss;
  // Whether the answer shows some steps after the faker was found.
  std::function<bool(CInstance* faker)> showsAnswer;
};

bool AllPieces(int32_t object, const std::function<bool(CInstance*)>& test) {
  for (int32_t k = 0; k < instance_number(object); ++k) {
    if (!test(instance_find(object, k))) return false;
  }
  return true;
}

std::ostream& operator<<(std::ostream& out, const Level& l) { return out << l.name; }

const int32_t kMid = 0x808080;

std::vector<Level> Levels() {
  std::vector<Level> levels;
  levels.push_back({"HermannGrid", rm_HermannGrid, o_hermanncontroller, o_scintdot, 25,
                    [](CInstance* p, CInstance*) { return ne(var(p, v_alphmax), 0); },
                    [](CInstance* f, CInstance*) { return var(f, v_alphmax).Real(); },
                    [](CInstance*) { return 0.35 * kMultiplier; }, 0, 0,
                    [](CInstance* f, CInstance*) {
                      // The white streets cross between black blocks; every dot takes part,
                      // so no cover darkens them. Only the faker's crossing has a dot.
                      CInstance* other = instance_find(o_scintdot, var(f, v_iid).I32() == 10 ? 11 : 10);
                      return std::vector<Probe>{{"street across", 166, 96, 0xFFFFFF},
                                                {"street down", 256, 186, 0xFFFFFF},
                                                {"block", 166, 186, 0x000000},
                                                {"faker's crossing", X(f), Y(f), -1},
                                                {"another crossing", X(other), Y(other), 0xFFFFFF}};
                    },
                    {{3, 4}},
                    4, [](CInstance* p) { return gt(var(p, v_vanish), 0.5); },
                    [](CInstance* f) { return eq(var(f, v_alph), 1); }});
  levels.push_back({"ColoredShadows", rm_ColoredShadows, o_colorcontroller, o_colorparent, 25,
                    [](CInstance* p, CInstance* c) { return ne(var(p, v_innercolor), var(c, v_realcolor)); },
                    [](CInstance* f, CInstance*) { return std::fabs(ValueOf(var(f, v_innercolor).Real()) - 128); },
                    [](CInstance*) { return 45 * kMultiplier; }, 0, 0,
                    [](CInstance* f, CInstance*) {
                      return std::vector<Probe>{{"faker's patch", X(f), Y(f), var(f, v_innercolor).I32()},
                                                {"faker's surround", X(f) - 60, Y(f) + 20, var(f, v_outercolor).I32()}};
                    },
                    {},
                    3, [](CInstance* p) { return lt(var(p, v_borderscale), 1); },
                    [](CInstance* f) {
                      // The background takes on the faker's patch; the other surrounds shrink.
                      const Value b = Builtin("layer_background_get_id", Builtin("layer_get_id", "Backgrounds_1"));
                      const double blend = Builtin("layer_background_get_blend", b).Real();
                      return std::fabs(ValueOf(blend) - ValueOf(var(f, v_innercolor).Real())) < 4 &&
                             AllPieces(o_colorparent, [&](CInstance* p) { return p == f || le(var(p, v_borderscale), 0.4); });
                    }});
  levels.push_back({"CheckerShadow", rm_CheckerShadow, o_checkercontrol, o_checkergridsquare, 25,
                    [](CInstance* p, CInstance* c) { return ne(get(p, v_image_blend), var(c, v_realcolor)); },
                    [](CInstance* f, CInstance*) { return std::fabs(ValueOf(get(f, v_image_blend).Real()) - 128); },
                    [](CInstance*) { return 20 * kMultiplier; }, 0, 0,
                    [](CInstance* f, CInstance* c) {
                      CInstance* other = nullptr;
                      for (int32_t k = 0; k < instance_number(o_checkergridsquare); ++k) {
                        CInstance* s = instance_find(o_checkergridsquare, k);
                        if (s != f) other = s;
                      }
                      // A light check in full light, and one under the cylinder's shadow.
                      return std::vector<Probe>{{"faker", X(f) + 30, Y(f) + 10, get(f, v_image_blend).I32()},
                                                {"other square", X(other) + 30, Y(other) + 10, var(c, v_realcolor).I32()},
                                                {"lit check", 200, 40, 0xC9C9C9},
                                                {"shadowed check", 900, 420, -1}};
                    },
                    {{2, 3}},
                    1, [](CInstance* p) { return eq(var(p, v_xspd), 0) && eq(var(p, v_yspd), 0); },
                    [](CInstance*) {
                      const Value finish = Builtin("layer_get_id", "Background_Finish");
                      return truthy(Builtin("layer_get_visible", finish)) &&
                             eq(Builtin("layer_background_get_alpha", Builtin("layer_background_get_id", finish)), 1);
                    }});
  levels.push_back({"Watercolor", rm_Watercolor, o_watercontroller, o_watercolor, 25,
                    [](CInstance* p, CInstance*) { return truthy(var(p, v_faker)); },
                    [](CInstance*, CInstance*) { return NAN; }, [](CInstance*) { return NAN; }, 100, 100,
                    [](CInstance* f, CInstance*) {
                      CInstance* plain = nullptr;
                      for (int32_t k = 0; k < instance_number(o_watercolor); ++k) {
                        CInstance* s = instance_find(o_watercolor, k);
                        if (s != f && eq(var(s, v_horizontal), var(f, v_horizontal))) plain = s;
                      }
                      // Between two stripes only the faker's inside is tinted.
                      const bool across = truthy(var(f, v_horizontal));
                      const double gx = across ? 100 : 35, gy = across ? 35 : 100;
                      const double sx = across ? 100 : 14, sy = across ? 14 : 100;
                      const double ex = across ? 100 : 3, ey = across ? 3 : 100;
                      const int32_t surround = truthy(global(v_darkmode)) ? 0x222222 : 0xDDDDDD;
                      return std::vector<Probe>{{"main stripe", X(plain) + sx, Y(plain) + sy, var(plain, v_maincl).I32()},
                                                {"fringe", X(plain) + ex, Y(plain) + ey, get(plain, v_image_blend).I32()},
                                                {"plain inside", X(plain) + gx, Y(plain) + gy, surround},
                                                {"faker's inside", X(f) + gx, Y(f) + gy, -1}};
                    },
                    {{2, 3}},
                    1, [](CInstance* p) { return lt(var(p, v_alph), 1); },
                    [](CInstance*) { return AllPieces(o_watercolor, [](CInstance* p) { return eq(var(p, v_alph), 0); }); }});
  levels.push_back({"Cornsweet", rm_Cornsweet, o_corncontroller, o_cornsweet, 25,
                    [](CInstance* p, CInstance*) { return ne(var(p, v_clr), kMid); },
                    [](CInstance* f, CInstance*) { return std::fabs(ValueOf(var(f, v_clr).Real()) - 128); },
                    [](CInstance*) { return 4 * kMultiplier; }, 0, 0,
                    [](CInstance* f, CInstance*) {
                      CInstance* other = instance_find(o_cornsweet, var(f, v_iid).I32() == 0 ? 1 : 0);
                      return std::vector<Probe>{{"faker's disc", X(f), Y(f), var(f, v_clr).I32()},
                                                {"another piece", X(other), Y(other), kMid}};
                    },
                    {},
                    1, [](CInstance* p) { return lt(get(p, v_image_alpha), 1); },
                    [](CInstance*) { return AllPieces(o_cornsweet, [](CInstance* p) { return eq(get(p, v_image_alpha), 0); }); }});
  levels.push_back({"Munker", rm_Munker, o_munkercontroller, o_munkerline, 25,
                    [](CInstance* p, CInstance* c) { return ne(var(p, v_color), var(c, v_realcolor)); },
                    [](CInstance* f, CInstance*) { return ValueOf(var(f, v_color).Real()) - 128; },
                    // Darker on an even line, lighter on an odd one (rounded to whole channels).
                    [](CInstance* f) { return (var(f, v_iid).I32() % 2 == 0 ? -1 : 1) * 22.5 * kMultiplier; }, 40,
                    360,
                    [](CInstance*, CInstance*) {
                      CInstance* odd = instance_find(o_munkerline, 1);
                      CInstance* even = instance_find(o_munkerline, 2);
                      const int32_t red = FromRgb(0xE0393E), blue = FromRgb(0x2F5BD3);
                      // Odd lines' bars lie on the red rows, even lines' on the blue ones.
                      return std::vector<Probe>{{"odd line's bar", X(odd) + 40, 8, var(odd, v_color).I32()},
                                                {"odd line's gap", X(odd) + 40, 26, blue},
                                                {"even line's bar", X(even) + 40, 26, var(even, v_color).I32()},
                                                {"even line's gap", X(even) + 40, 8, red},
                                                {"stripes between lines", X(odd) + 105, 8, red}};
                    },
                    {},
                    1, [](CInstance* p) { return gt(var(p, v_lostoffset), 1); },
                    [](CInstance*) {
                      const Value lines = Builtin("layer_background_get_id", Builtin("layer_get_id", "Lines"));
                      return eq(Builtin("layer_background_get_alpha", lines), 0.1) &&
                             AllPieces(o_munkerline, [](CInstance* p) { return eq(var(p, v_lostoffset), 2); });
                    }});
  return levels;
}

class LightnessLevelTest : public gametest::GameRunTest, public testing::WithParamInterface<Level> {};

TEST_P(LightnessLevelTest, DealsOneFakerOffByTheLevelsAmountDrawsTheIllusionAndAHitOnTheFakerShowsTheAnswer) {
  const Level& level = GetParam();
  RoomView view;
  int fakers = -1, pieces = -1;
  double deviation = NAN, expected = NAN, clickX = 0, clickY = 0;
  double won = -1, accused = -9;
  bool answer = false;
  int32_t fakerId = noone;
  std::vector<Probe> probes;
  std::vector<int32_t> seen;
  GameRun r = Run({}, [&](int frame) {
    view.Learn(frame);
    if (frame == kGo) {
      global(v_points) = level.points;
      global(v_diffmultiplier) = kMultiplier;
      room_goto(level.room);
    }
    if (frame == kDealt) {
      gamepointer::RemoveBackStrip();
      CInstance* controller = instance_find(level.controller, 0);
      if (!controller) return true;
      fakers = 0;
      pieces = instance_number(level.piece);
      for (int32_t k = 0; k < pieces; ++k) {
        CInstance* p = instance_find(level.piece, k);
        if (!level.isFaker(p, controller)) continue;
        ++fakers;
        fakerId = id_of(p);
        deviation = level.deviation(p, controller);
        expected = level.expected(p);
      }
    }
    CInstance* faker = instance_by_id(fakerId);
    if (frame == kLook && faker) {
      probes = level.probes(faker, instance_find(level.controller, 0));
      for (const Probe& p : probes) seen.push_back(RoomView::Pixel(p.x, p.y));
      clickX = X(faker) + level.clickX;
      clickY = Y(faker) + level.clickY;
    }
    if (frame >= kLook) view.Click(frame, kClick, clickX, clickY);
    if (frame == kJudged) {
      won = global(v_won).Real();
      if (faker) accused = var(faker, v_accusedstate).Real();
    }
    if (frame == kJudged + 30) {
      answer = faker && level.showsAnswer(faker);
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_GT(pieces, 1);
  EXPECT_EQ(fakers, 1);
  if (!std::isnan(expected)) {
    EXPECT_NEAR(deviation, expected, 0.5);
  }
  ASSERT_EQ(seen.size(), probes.size());
  for (size_t k = 0; k < probes.size(); ++k) {
    if (probes[k].expected >= 0) {
      EXPECT_EQ(seen[k], probes[k].expected) << probes[k].what << " at " << probes[k].x << ", " << probes[k].y;
    }
  }
  for (auto [a, b] : level.different) {
    EXPECT_NE(seen[size_t(a)], seen[size_t(b)]) << probes[size_t(a)].what << " against " << probes[size_t(b)].what;
  }
  EXPECT_EQ(won, 1);
  EXPECT_EQ(accused, -1);
  EXPECT_TRUE(answer);
}

// The round takes more pieces as the player scores; any difficulty step takes them all.
TEST_P(LightnessLevelTest, ARoundTakesPiecesByProgressAndAllOfThemUnderAStep) {
  const Level& level = GetParam();
  for (bool step : {false, true}) {
    int pieces = -1;
    GameRun r = Run({}, [&](int frame) {
      if (frame == kGo) {
        global(v_points) = 0;
        if (step) global(v_distractions).Elem(4) = 1;
        room_goto(level.room);
      }
      if (frame != kDealt) return false;
      pieces = instance_number(level.piece);
      return true;
    });
    ASSERT_EQ(r.code, 0) << r.output;
    const int expected = step ? pieces : level.startCount;
    EXPECT_NE(r.output.find("Viable fakers: " + std::to_string(expected) + "\n"), std::string::npos)
        << (step ? "under a step" : "at no points") << "\n" << r.output;
  }
}

// A wrong accusation costs a point once, marks the piece and the piece shows it.
TEST_P(LightnessLevelTest, AMissCostsOnePointAndTheAccusedPieceShowsIt) {
  const Level& level = GetParam();
  RoomView view;
  int32_t accusedId = noone;
  double clickX = 0, clickY = 0, points = -1, won = -1, accused = -9;
  bool shows = false;
  GameRun r = Run({}, [&](int frame) {
    view.Learn(frame);
    if (frame == kGo) {
      global(v_points) = 25;
      room_goto(level.room);
    }
    if (frame == kLook) {
      gamepointer::RemoveBackStrip();
      CInstance* controller = instance_find(level.controller, 0);
      for (int32_t k = 0; controller && k < instance_number(level.piece); ++k) {
        CInstance* p = instance_find(level.piece, k);
        if (level.isFaker(p, controller) || lt(var(p, v_nid), 0)) continue;
        accusedId = id_of(p);
        clickX = X(p) + level.clickX;
        clickY = Y(p) + level.clickY;
        break;
      }
    }
    if (frame >= kLook) view.Click(frame, kClick, clickX, clickY);
    CInstance* piece = instance_by_id(accusedId);
    if (frame == kJudged && piece) {
      points = global(v_points).Real();
      won = global(v_won).Real();
      accused = var(piece, v_accusedstate).Real();
    }
    if (frame == kJudged + 20) {
      shows = piece && level.showsMiss(piece);
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(points, 24);
  EXPECT_EQ(won, 0);
  EXPECT_EQ(accused, 1);
  EXPECT_TRUE(shows);
}

INSTANTIATE_TEST_SUITE_P(Rooms, LightnessLevelTest, testing::ValuesIn(Levels()),
                         [](const testing::TestParamInfo<Level>& info) { return std::string(info.param.name); });

// The tutorial's colour stages use the coloured-shadows pieces with a plainer faker.
class TutorialColourTest : public gametest::GameRunTest {};

TEST_F(TutorialColourTest, AStageDealsAFakerSixtyValueStepsOffPerMultiplier) {
  int fakers = -1;
  double deviation = -1;
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) {
      global(v_points) = 10;  // stage 3: the colour pieces
      global(v_diffmultiplier) = 1;
      room_goto(rm_Primer);
    }
    if (frame != kDealt) return false;
    CInstance* c = instance_find(o_tutorialcolorcontroller, 0);
    if (!c) return true;
    fakers = 0;
    for (int32_t k = 0; k < instance_number(o_colortut); ++k) {
      CInstance* p = instance_find(o_colortut, k);
      if (eq(var(p, v_innercolor), var(c, v_realcolor))) continue;
      ++fakers;
      deviation = std::fabs(ValueOf(var(p, v_innercolor).Real()) - 128);
    }
    return true;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(fakers, 1);
  EXPECT_EQ(deviation, 60);
}

// ---- overlapping squares ----------------------------------------------------------------

// Gliding squares can overlap, and one click then accuses them all: it counts once, as a
// hit when the faker is among them and as one miss otherwise.
class CheckerOverlapTest : public gametest::GameRunTest, public testing::WithParamInterface<bool> {};

TEST_P(CheckerOverlapTest, OneClickOnStackedSquaresIsJudgedOnce) {
  const bool withFaker = GetParam();
  RoomView view;
  constexpr double kSpotX = 640, kSpotY = 60;  // clear of the board's squares
  double points = -1, won = -1;
  int marks = -1, accused = -1;
  GameRun r = Run({}, [&](int frame) {
    view.Learn(frame);
    if (frame == kGo) {
      global(v_points) = 10;
      room_goto(rm_CheckerShadow);
    }
    if (frame == kLook) {
      CInstance* c = instance_find(o_checkercontrol, 0);
      int stacked = 0;
      for (int32_t k = 0; c && k < instance_number(o_checkergridsquare) && stacked < 2; ++k) {
        CInstance* s = instance_find(o_checkergridsquare, k);
        const bool faker = eq(get(s, v_image_blend), var(c, v_fakecolor));
        if (lt(var(s, v_nid), 0) || faker != (withFaker && stacked == 0)) continue;
        set(s, v_x, kSpotX);
        set(s, v_y, kSpotY);
        ++stacked;
      }
    }
    if (frame >= kLook) view.Click(frame, kClick, kSpotX, kSpotY);
    if (frame == kJudged + 5) {
      points = global(v_points).Real();
      won = global(v_won).Real();
      marks = instance_number(o_validation);
      accused = 0;
      for (int32_t k = 0; k < instance_number(o_checkergridsquare); ++k) {
        accused += ne(var(instance_find(o_checkergridsquare, k), v_accusedstate), 0) ? 1 : 0;
      }
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(won, withFaker ? 1 : 0);
  EXPECT_EQ(points, withFaker ? 15 : 9);
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(accused, 1);
}

INSTANTIATE_TEST_SUITE_P(Checker, CheckerOverlapTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithTheFaker" : "TwoPlainSquares");
                         });

// ---- difficulty steps ----------------------------------------------------------------

struct StepCase {
  const char* name;
  int32_t room;
  int step;  // 2 to 6
  // Read some steps after the deal: "" when the picture is as the step makes it, else
  // what differs.
  std::function<std::string()> check;
};

std::ostream& operator<<(std::ostream& out, const StepCase& c) { return out << c.name; }

constexpr int kStepFrames = 30;  // steps after the deal before the check

std::string Expect(bool ok, const std::string& what) { return ok ? "" : what; }

Value Layer(const char* name) { return Builtin("layer_get_id", name); }
Value LayerBackground(const char* name) { return Builtin("layer_background_get_id", Layer(name)); }

std::vector<StepCase> StepCases() {
  return {
      {"HermannGridDrifts", rm_HermannGrid, 3,
       [] {
         // The grid picture and every dot have moved by the same drift.
         CInstance* c = instance_find(o_hermanncontroller, 0);
         CInstance* dot = instance_find(o_scintdot, 9);
         const double dx = var(c, v_xdelta).Real(), dy = var(c, v_ydelta).Real();
         const double lx = Builtin("layer_get_x", Layer("Bg")).Real(), ly = Builtin("layer_get_y", Layer("Bg")).Real();
         const double moved = (get(dot, v_x).Real() - get(dot, v_xstart).Real()) +
                              (get(dot, v_y).Real() - get(dot, v_ystart).Real());
         return Expect(std::fabs(dx) + std::fabs(dy) > 0 && std::fabs(lx + ly) > 5 && std::fabs(moved - (lx + ly)) < 1e-6,
                       "grid at " + std::to_string(lx) + ", " + std::to_string(ly) + ", dot moved " +
                           std::to_string(moved));
       }},
      {"ColouredShadowsTurn", rm_ColoredShadows, 2,
       [] {
         // All pieces start at one random angle and turn 0.75 degrees a step.
         const double a = get(instance_find(o_colorparent, 0), v_image_angle).Real();
         const double b = get(instance_find(o_colorparent, 7), v_image_angle).Real();
         return Expect(std::fabs(a - b) < 1e-6 && a > kStepFrames * 0.75 - 1, "angles " + std::to_string(a) + ", " +
                                                                                 std::to_string(b));
       }},
      {"CheckerStripesFadeIn", rm_CheckerShadow, 3,
       [] {
         const double alpha = Builtin("layer_background_get_alpha", LayerBackground("Background_Moving")).Real();
         const bool shown = truthy(Builtin("layer_get_visible", Layer("Background_Moving")));
         const bool radial = truthy(Builtin("layer_get_visible", Layer("Background_Radial")));
         return Expect(eq(alpha, 1) && shown && !radial, "moving layer alpha " + std::to_string(alpha));
       }},
      {"WatercolourRings", rm_Watercolor, 3,
       [] {
         // In light mode a ring that is not the faker has no fill: the background shows.
         CInstance* plain = nullptr;
         for (int32_t k = 0; k < instance_number(o_watercolor); ++k) {
           CInstance* p = instance_find(o_watercolor, k);
           if (!truthy(var(p, v_faker))) plain = p;
         }
         const int32_t centre = RoomView::Pixel(X(plain) + 100, Y(plain) + 100);
         return Expect(centre == 0xDDDDDD, "ring centre " + std::to_string(centre));
       }},
      {"CornsweetStrips", rm_Cornsweet, 2,
       [] {
         // Squares of the background's grey between grey bars; the faker's square differs.
         CInstance* faker = nullptr;
         for (int32_t k = 0; k < instance_number(o_cornsweet); ++k) {
           CInstance* p = instance_find(o_cornsweet, k);
           if (ne(var(p, v_clr), kMid)) faker = p;
         }
         const int32_t bar = RoomView::Pixel(600, 24);
         const int32_t square = RoomView::Pixel(X(faker), Y(faker) + 60);
         return Expect(bar == kMid && square == var(faker, v_clr).I32(),
                       "bar " + std::to_string(bar) + ", faker's square " + std::to_string(square));
       }},
      {"HermannDistractionsCross", rm_HermannGrid, 2,
       [] {
         // Twenty are spread over the room at the start; more arrive while fewer than 51.
         const int n = instance_number(o_HermannDistraction);
         return Expect(n >= 20 && n <= 51, std::to_string(n) + " distractions");
       }},
      {"CornsweetRowsScroll", rm_Cornsweet, 5,
       [] {
         // The middle row scrolls left, the others right, half a pixel a step, wrapping. In
         // the first step, before the round numbers them, every piece goes right.
         CInstance* top = instance_find(o_cornsweet, 0);
         CInstance* middle = instance_find(o_cornsweet, 6);
         const double a = X(top) - get(top, v_xstart).Real(), b = X(middle) - get(middle, v_xstart).Real();
         return Expect(a > 10 && eq(a + b, 1) && eq(var(top, v_i_horwrap), 1),
                       "rows moved " + std::to_string(a) + " and " + std::to_string(b));
       }},
      {"MunkerStripesDrift", rm_Munker, 2,
       [] {
         const double y = Builtin("layer_get_y", Layer("Lines")).Real();
         return Expect(y != 0 && std::fabs(y) < 36, "stripes at y " + std::to_string(y));
       }},
      {"MunkerTiledStripesScroll", rm_Munker, 5,
       [] {
         CInstance* c = instance_find(o_munkercontroller, 0);
         const double sprite = Builtin("layer_background_get_sprite", LayerBackground("Lines")).Real();
         const double x = Builtin("layer_get_x", Layer("Lines")).Real();
         return Expect(eq(sprite, 169) && eq(var(c, v_spacing), 18) && std::fabs(x) > 5 && std::fabs(x) < 72,
                       "sprite " + std::to_string(sprite) + " at x " + std::to_string(x));
       }},
      {"MunkerFineStripes", rm_Munker, 4,
       [] {
         CInstance* c = instance_find(o_munkercontroller, 0);
         const double sprite = Builtin("layer_background_get_sprite", LayerBackground("Lines")).Real();
         return Expect(eq(sprite, 171) && eq(var(c, v_spacing), 10), "sprite " + std::to_string(sprite));
       }},
  };
}

// ---- the checker shadow's still pictures ----------------------------------------------

// How the board and the pictures over it reach the frame once they settle.
enum class Drawn { kLayers, kOnePass };

struct CheckerCase {
  const char* name;
  int step;    // the difficulty step on (0: none)
  bool won;    // the answer's picture fades in
  Drawn drawn;
  int alsoStep = 0;  // a second step on (0: none)
};

std::ostream& operator<<(std::ostream& out, const CheckerCase& c) { return out << c.name; }

using gametest::Differing;

class CheckerBoardTest : public gametest::GameRunTest, public testing::WithParamInterface<CheckerCase> {
protected:
  static bool PicturesShown() {
    bool any = false;
    for (const char* layer : {"Background", "Background_Radial", "Background_Finish"})
      any |= truthy(Builtin("layer_background_get_visible", LayerBackground(layer)));
    return any;
  }
};

// Once the pictures settle, the moving stripes, drawn between the board and the still
// pictures, make the board and the stripes one pass of the same pixels the layers draw;
// without the stripes the board and the pictures over it are drawn by their layers.
TEST_P(CheckerBoardTest, SettledPicturesShowTheLayersPixels) {
  const CheckerCase& c = GetParam();
  constexpr int kSettled = kDealt + 40;  // fades of ten and twenty-five steps are over
  std::vector<uint8_t> settled, layered;
  bool boardShown = true, boardShownAgain = true;
  // A display wide enough for the game's 1280 x 720 window: one room pixel a pixel.
  setenv("VX_HEADLESS_DISPLAY", "1920x1080", 1);
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) gametest::GoToLevel(rm_CheckerShadow, {c.step, c.alsoStep});
    if (frame == kDealt) {
      // The squares and the stripes stand still, so frames can be compared.
      Builtin("layer_hspeed", Layer("Background_Moving"), 0);
      // Left of the room's edge and off the tile's period: the tile wraps.
      Builtin("layer_x", Layer("Background_Moving"), -37);
      for (int32_t k = 0; k < instance_number(o_checkergridsquare); ++k) {
        CInstance* s = instance_find(o_checkergridsquare, k);
        var(s, v_xspd) = 0;
        var(s, v_yspd) = 0;
      }
      if (c.won) global(v_won) = 1;
    }
    if (frame == kSettled) {
      boardShown = truthy(Builtin("layer_background_get_visible", LayerBackground("Background")));
      settled = gametest::ApplicationSurfacePixels();
      // The next frame sees the stripes as just changed: the layers draw them.
      var(instance_find(o_checkercontrol, 0), v_seenstripes) = -2;
    }
    if (frame == kSettled + 1) {
      layered = gametest::ApplicationSurfacePixels();
      boardShownAgain = truthy(Builtin("layer_background_get_visible", LayerBackground("Background")));
      return true;
    }
    return false;
  });
  unsetenv("VX_HEADLESS_DISPLAY");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_EQ(settled.size(), size_t(1280) * 720 * 4);
  EXPECT_EQ(boardShown, c.drawn == Drawn::kLayers);
  EXPECT_TRUE(boardShownAgain);
  EXPECT_EQ(Differing(settled, layered), 0u);
}

INSTANTIATE_TEST_SUITE_P(Checker, CheckerBoardTest,
                         testing::Values(CheckerCase{"BoardAlone", 0, false, Drawn::kLayers},
                                         CheckerCase{"RadialOver", 4, false, Drawn::kLayers},
                                         CheckerCase{"AnswerOver", 4, true, Drawn::kLayers},
                                         CheckerCase{"StripesBetween", 3, false, Drawn::kOnePass},
                                         CheckerCase{"StripesUnderAnswer", 3, true, Drawn::kOnePass},
                                         CheckerCase{"BlindsOverBoard", 5, false, Drawn::kLayers},
                                         CheckerCase{"StripesBetweenBlinds", 3, false, Drawn::kOnePass, 5},
                                         CheckerCase{"StripesUnderAnswerBehindBlinds", 3, true, Drawn::kOnePass, 5}),
                         [](const testing::TestParamInfo<CheckerCase>& info) { return std::string(info.param.name); });

using CheckerBlindsTest = CheckerBoardTest;

// The blinds are one period of slat repeated down the window: in front of everything they
// draw slats of 30 rows every 90 from row 20, each row one colour and every slat alike,
// lighter at the top, and leave the rows between slats as they were.
TEST_F(CheckerBlindsTest, SlatsEveryNinetyRowsAndNothingBetween) {
  constexpr int kSettled = kDealt + 20;
  std::vector<uint8_t> with, without;
  setenv("VX_HEADLESS_DISPLAY", "1920x1080", 1);
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) gametest::GoToLevel(rm_CheckerShadow, {5});
    if (frame == kDealt) {
      for (int32_t k = 0; k < instance_number(o_checkergridsquare); ++k) {
        CInstance* s = instance_find(o_checkergridsquare, k);
        var(s, v_xspd) = 0;
        var(s, v_yspd) = 0;
      }
    }
    if (frame == kSettled) {
      with = gametest::ApplicationSurfacePixels();
      Builtin("layer_background_visible", LayerBackground("Foreground_Blocker"), false);
    }
    if (frame == kSettled + 1) {
      without = gametest::ApplicationSurfacePixels();
      return true;
    }
    return false;
  });
  unsetenv("VX_HEADLESS_DISPLAY");
  ASSERT_EQ(r.code, 0) << r.output;
  ASSERT_EQ(with.size(), size_t(1280) * 720 * 4);
  ASSERT_EQ(without.size(), with.size());
  auto at = [&](const std::vector<uint8_t>& f, int x, int y) { return &f[(size_t(y) * 1280 + size_t(x)) * 4]; };
  size_t between = 0, unlike = 0;
  for (int y = 0; y < 720; ++y) {
    const int row = (y + 70) % 90;  // rows from the top of the slat above: slats start at 20 + 90k
    for (int x = 0; x < 1280; ++x) {
      if (row >= 30) {
        between += std::memcmp(at(with, x, y), at(without, x, y), 4) != 0;
      } else {
        unlike += std::memcmp(at(with, x, y), at(with, 0, 20 + row), 4) != 0;
      }
    }
  }
  EXPECT_EQ(between, 0u);
  EXPECT_EQ(unlike, 0u);
  EXPECT_GT(at(with, 0, 20)[0], at(with, 0, 49)[0]);
  EXPECT_NE(std::memcmp(at(with, 640, 20), at(without, 640, 20), 4), 0);
}

// ---- pictures drawn as flat shapes ------------------------------------------------------

struct FlatCase {
  const char* name;
  int32_t room;
  const char* layer;  // the layer whose picture is replaced
  int step;           // the difficulty step on (0: none)
  bool won;
  // Called every frame from the deal on: holds the picture still at a chosen place.
  std::function<void(int frame)> hold;
  bool flat;  // the layer is hidden and the picture drawn otherwise
};

std::ostream& operator<<(std::ostream& out, const FlatCase& c) { return out << c.name; }

// Holds a layer at (x, y), its drift stopped through the controller's own variables.
std::function<void(int)> HermannAt(double x, double y) {
  return [=](int) {
    CInstance* c = instance_find(o_hermanncontroller, 0);
    var(c, v_xdelta) = 0;
    var(c, v_ydelta) = 0;
    Builtin("layer_x", Layer("Bg"), x);
    Builtin("layer_y", Layer("Bg"), y);
  };
}
std::function<void(int)> MunkerAt(double y) {
  return [=](int) {
    CInstance* c = instance_find(o_munkercontroller, 0);
    var(c, v_bgdir) = 0;
    var(c, v_bghordir) = 0;
    var(c, v_bgpos) = y;
  };
}

// The tiled stripes (step 5, and step 4 for the fine ones) held at (x, y).
std::function<void(int)> MunkerTiledAt(double x, double y, bool fine) {
  return [=](int f) {
    MunkerAt(y)(f);
    var(instance_find(o_munkercontroller, 0), v_bghorpos) = x;
    if (y != 0) global(v_distractions).Elem(0) = 1;  // step 2: the drift down
    if (fine) global(v_distractions).Elem(2) = 1;
  };
}

std::vector<FlatCase> FlatCases() {
  return {
      {"HermannPlain", rm_HermannGrid, "Bg", 0, false, HermannAt(0, 0), true},
      {"HermannDrifted", rm_HermannGrid, "Bg", 3, false, HermannAt(1287, -7), true},
      // Streets whose edges fall a quarter, a half, three quarters into a pixel.
      {"HermannDriftedQuarter", rm_HermannGrid, "Bg", 3, false, HermannAt(1287.25, -0.75), true},
      {"HermannDriftedHalf", rm_HermannGrid, "Bg", 3, false, HermannAt(-40.5, 13.5), true},
      {"HermannDriftedAcross", rm_HermannGrid, "Bg", 3, false, HermannAt(17.75, 0), true},
      {"HermannGrey", rm_HermannGrid, "Bg", 6, false, HermannAt(0, 0), true},
      {"HermannAnswer", rm_HermannGrid, "Bg", 0, true, HermannAt(0, 0), true},
      {"HermannScintillating", rm_HermannGrid, "Bg", 5, false, HermannAt(0, 0), true},
      {"HermannScintillatingDrifted", rm_HermannGrid, "Bg", 5, false, HermannAt(-1279, 359), true},
      {"HermannScintillatingBetween", rm_HermannGrid, "Bg", 5, false, HermannAt(-3.25, 200.5), true},
      {"MunkerPlain", rm_Munker, "Lines", 0, false, MunkerAt(0), true},
      {"MunkerDrifted", rm_Munker, "Lines", 2, false, MunkerAt(7), true},
      {"MunkerDriftedUp", rm_Munker, "Lines", 2, false, MunkerAt(-21), true},
      {"MunkerDriftedBetween", rm_Munker, "Lines", 2, false, MunkerAt(-20.3), true},
      {"MunkerDriftedHalf", rm_Munker, "Lines", 2, false, MunkerAt(35.5), true},
      {"MunkerFineDrifted", rm_Munker, "Lines", 2, false, [](int f) {
         MunkerAt(7.9)(f);
         global(v_distractions).Elem(2) = 1;  // and step 4: the fine stripes
       }, true},
      {"MunkerBackdrops", rm_Munker, "Lines", 3, false, MunkerAt(0), true},
      {"MunkerFine", rm_Munker, "Lines", 4, false, MunkerAt(0), true},
      // The tiled stripes, sheen and all, are copies of one band of their rows.
      {"MunkerTiled", rm_Munker, "Lines", 5, false, MunkerAt(0), true},
      {"MunkerTiledScrolledHalf", rm_Munker, "Lines", 5, false, MunkerTiledAt(-640.5, 0, false), true},
      {"MunkerTiledScrolledRight", rm_Munker, "Lines", 5, false, MunkerTiledAt(1279.5, 0, false), true},
      {"MunkerTiledDriftedBetween", rm_Munker, "Lines", 5, false, MunkerTiledAt(-17.5, -20.3, false), true},
      {"MunkerFineTiled", rm_Munker, "Lines", 5, false, MunkerTiledAt(3.5, -7.9, true), true},
      {"MunkerTiledDriftedDown", rm_Munker, "Lines", 5, false, MunkerTiledAt(0.5, 7, false), true},
      {"MunkerFineTiledDriftedDown", rm_Munker, "Lines", 5, false, MunkerTiledAt(0, 0.5, true), true},
      // The answer's fade keeps the layer.
      {"MunkerAnswer", rm_Munker, "Lines", 0, true, MunkerAt(0), false},
  };
}

class FlatPictureTest : public gametest::GameRunTest, public testing::WithParamInterface<FlatCase> {};

// A room's settled picture drawn as flat shapes (and parts of the picture where its texels
// are filtered) shows pixel for pixel what its layer draws, and the layer is not drawn.
TEST_P(FlatPictureTest, SamePixelsAsTheLayer) {
  const FlatCase& c = GetParam();
  constexpr int kSettled = kDealt + 40;
  std::vector<uint8_t> flat, layered, again;
  bool hidden = false, shownWhileLayered = false;
  auto shown = [&] { return truthy(Builtin("layer_background_get_visible", LayerBackground(c.layer))); };
  setenv("VX_HEADLESS_DISPLAY", "1920x1080", 1);
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) gametest::GoToLevel(c.room, {c.step});
    if (frame >= kDealt) c.hold(frame);
    if (frame == kDealt && c.won) global(v_won) = 1;
    if (frame == kSettled) {
      hidden = !shown();
      flat = gametest::ApplicationSurfacePixels();
      global(v_layerpictures) = 1;
    }
    if (frame == kSettled + 1) {
      layered = gametest::ApplicationSurfacePixels();
      shownWhileLayered = shown();
      global(v_layerpictures) = 0;
    }
    if (frame == kSettled + 2) {
      again = gametest::ApplicationSurfacePixels();
      return true;
    }
    return false;
  });
  unsetenv("VX_HEADLESS_DISPLAY");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_EQ(flat.size(), size_t(1280) * 720 * 4);
  EXPECT_EQ(hidden, c.flat);
  EXPECT_TRUE(shownWhileLayered);
  EXPECT_EQ(Differing(flat, layered), 0u);
  EXPECT_EQ(Differing(again, layered), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rooms, FlatPictureTest, testing::ValuesIn(FlatCases()),
                         [](const testing::TestParamInfo<FlatCase>& info) { return std::string(info.param.name); });

class MunkerBandTest : public gametest::GameRunTest {};

// The band of the tiled stripes lives in a surface: lost, it is made again the next frame
// with the same pixels; moved, the band follows the layer; leaving the room frees it.
TEST_F(MunkerBandTest, LostBandIsRemadeAndLeavingTheRoomFreesIt) {
  constexpr int kSettled = kDealt + 40;
  std::vector<uint8_t> before, remade, layered, moved, movedLayered;
  bool existed = false, remadeExists = false, keptWhileShown = false, freedElsewhere = false;
  double lost = -1;
  size_t translucent = 0, bandPixels = 0;
  auto band = [] { return global(v_munkerband); };
  auto exists = [&] { return truthy(Builtin("surface_exists", band())); };
  setenv("VX_HEADLESS_DISPLAY", "1920x1080", 1);
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) gametest::GoToLevel(rm_Munker, {5});
    if (frame >= kDealt && frame <= kSettled + 6) MunkerTiledAt(frame < kSettled + 3 ? -200.5 : -199, -3.5, false)(frame);
    if (frame == kSettled) {
      existed = exists();
      before = gametest::ApplicationSurfacePixels();
      // The copies leave out the alpha test: they hold only if every texel is opaque.
      if (existed) {
        const std::vector<uint8_t> pixels = gametest::SurfacePixels(band().I32());
        for (size_t k = 3; k < pixels.size(); k += 4) translucent += pixels[k] != 255;
        bandPixels = pixels.size();
      }
      lost = band().Real();
      if (exists()) Builtin("surface_free", band());
    }
    if (frame == kSettled + 1) {
      remadeExists = exists();
      remade = gametest::ApplicationSurfacePixels();
      global(v_layerpictures) = 1;
    }
    if (frame == kSettled + 2) {
      layered = gametest::ApplicationSurfacePixels();
      global(v_layerpictures) = 0;
    }
    if (frame == kSettled + 4) {
      moved = gametest::ApplicationSurfacePixels();
      global(v_layerpictures) = 1;
    }
    if (frame == kSettled + 5) {
      movedLayered = gametest::ApplicationSurfacePixels();
      global(v_layerpictures) = 0;
    }
    if (frame == kSettled + 6) {
      keptWhileShown = exists();
      room_goto(rm_MullerLyer);
    }
    if (frame == kSettled + 9) {
      freedElsewhere = !exists() && lt(band(), 0) && (lost < 0 || !truthy(Builtin("surface_exists", lost)));
      return true;
    }
    return false;
  });
  unsetenv("VX_HEADLESS_DISPLAY");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_TRUE(existed);
  EXPECT_TRUE(remadeExists);
  EXPECT_EQ(bandPixels, size_t(1280) * 36 * 4);
  EXPECT_EQ(translucent, 0u);
  ASSERT_EQ(before.size(), size_t(1280) * 720 * 4);
  EXPECT_EQ(Differing(before, layered), 0u);
  EXPECT_EQ(Differing(remade, layered), 0u);
  EXPECT_NE(Differing(moved, layered), 0u);
  EXPECT_EQ(Differing(moved, movedLayered), 0u);
  EXPECT_TRUE(keptWhileShown);
  EXPECT_TRUE(freedElsewhere);
}

class LightnessStepTest : public gametest::GameRunTest, public testing::WithParamInterface<StepCase> {};

TEST_P(LightnessStepTest, TheStepShowsInTheLevelsPicture) {
  const StepCase& c = GetParam();
  std::string problem = "not checked";
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) gametest::GoToLevel(c.room, {c.step});
    if (frame != kDealt + kStepFrames) return false;
    problem = c.check();
    return true;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_EQ(problem, "");
}

INSTANTIATE_TEST_SUITE_P(Steps, LightnessStepTest, testing::ValuesIn(StepCases()),
                         [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

}  // namespace
