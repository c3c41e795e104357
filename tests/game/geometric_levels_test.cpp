// The geometric illusion levels on the built data file, in this process: each room deals a
// seeded round with exactly one faker deviating by its level's amount, a click on another
// piece is a miss and one on the faker a hit, and the round's picture reads back with its
// illusion drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game_run.h"
#include "support/game_pointer.h"
#include "round_play.h"
#include "scripts.h"

namespace {

using namespace kit;
using gametest::GameRun;
using gametest::Instances;
using gametest::NearColour;
using gametest::RoomPixel;

constexpr int kGo = 3;     // the frame in which a test sends the game to the level
constexpr int kDealt = 5;  // one step after the deal (the room's first step, frame 4)
constexpr int kMiss = 8;   // a click on a genuine piece
constexpr int kHit = 50;   // a click on the faker, once the miss's mark has gone

class GeometricLevelsTest : public gametest::GameRunTest {
protected:
  static bool Has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }
  gametest::RoomPointer pointer_;
};

struct Level {
  const char* name;
  int32_t room;
  int32_t piece;
  // How far a piece deviates from the genuine ones: 0 for every genuine piece.
  std::function<double(CInstance*)> deviation;
  double amount;  // |deviation| of the faker at difficulty multiplier 1
};

double Num(CInstance* p, const GameVarRef& v) { return get(p, v).Real(); }

// How much darker a contour piece's inside is than the background's grey.
double InsideAgainstBackground(CInstance* p) {
  return (get_on(o_contourcontrol, v_basecolor).I32() & 0xFF) - (var(p, v_innercolor).I32() & 0xFF);
}

const Level kLevels[] = {
    {"Zollner", rm_Zollner, o_zollnerarrow, [](CInstance* p) { return Num(p, v_image_angle); }, 2.5},
    {"IllusoryContour", rm_IllusoryContour, o_contourobject, [](CInstance* p) { return InsideAgainstBackground(p); }, 6},
    {"Poggendorff", rm_Poggendorff, o_poggenline, [](CInstance* p) { return var(p, v_diff).Real(); }, 8},
    {"Ehrenstein", rm_Ehrenstein, o_ehrenstein, [](CInstance* p) { return var(p, v_faker).Real(); }, 1},
    {"CafeWall", rm_CafeWall, o_cafewall, [](CInstance* p) { return var(p, v_fakerrot).Real(); }, 1.1},
};

// ---- rounds: one faker, a miss, a hit ------------------------------------------------------

TEST_F(GeometricLevelsTest, EachRoomDealsOneFakerByItsAmountAndJudgesAMissThenAHit) {
  for (const Level& level : kLevels) {
    SCOPED_TRACE(level.name);
    int pieces = -1, taking = -1, fakers = -1;
    double amount = -1, wonAfterMiss = -1, missState = -9, wonAfterHit = -1, hitState = -9;
    CInstance* wrong = nullptr;
    CInstance* faker = nullptr;
    double wx = 0, wy = 0, fx = 0, fy = 0;
    GameRun r = Run({}, [&](int frame) {
      pointer_.Calibrate(frame);
      if (frame == kGo) {
        global(v_points) = 20;  // most pieces take part
        global(v_diffmultiplier) = 1;
        room_goto(level.room);
      }
      if (frame == kDealt) {
        gamepointer::RemoveBackStrip();
        pieces = taking = fakers = 0;
        for (CInstance* p : Instances(level.piece)) {
          ++pieces;
          if (ge(var(p, v_nid), 0)) ++taking;
          const double d = level.deviation(p);
          if (ne(d, 0)) {
            ++fakers;
            amount = std::fabs(d);
            faker = p;
          } else if (!wrong && ge(var(p, v_nid), 0)) {
            wrong = p;
          }
        }
        if (!wrong || !faker) return true;
        wx = Num(wrong, v_x), wy = Num(wrong, v_y), fx = Num(faker, v_x), fy = Num(faker, v_y);
      }
      if (frame == kMiss + 3) {
        wonAfterMiss = global(v_won).Real();
        missState = var(wrong, v_accusedstate).Real();
      }
      if (frame == kHit + 3) {
        wonAfterHit = global(v_won).Real();
        hitState = var(faker, v_accusedstate).Real();
        return true;
      }
      return false;
    }, [&](int frame) {
      if (frame > kDealt) pointer_.Click(frame, kMiss, wx, wy);
      if (frame > kDealt) pointer_.Click(frame, kHit, fx, fy);
    });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
    EXPECT_GT(pieces, 1);
    EXPECT_GT(taking, 1);
    EXPECT_EQ(fakers, 1);
    EXPECT_NEAR(amount, level.amount, 1e-6);
    EXPECT_EQ(wonAfterMiss, 0);
    EXPECT_EQ(missState, 1);
    EXPECT_EQ(wonAfterHit, 1);
    EXPECT_EQ(hitState, -1);
  }
}

// ---- the pictures ------------------------------------------------------------------------------

// A colour the frame should show at a room point.
struct Seen {
  std::string what;
  int32_t colour, expected;
};

constexpr int32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kSubtleBg = 0xC0C0C0, kRed = 0x0000FF, kMortar = 0x808080;
constexpr double kDegree = 3.14159265358979 / 180;

// A point of a rotated drawing about (cx, cy): local u to the right, w downwards, turned
// counter-clockwise on the screen by `angle` degrees.
int32_t Turned(double cx, double cy, double u, double w, double angle) {
  const double a = angle * kDegree;
  return RoomPixel(cx + u * std::cos(a) + w * std::sin(a), cy - u * std::sin(a) + w * std::cos(a));
}

struct Picture {
  const char* name;
  int32_t room;
  int32_t piece;
  std::function<double(CInstance*)> deviation;
  // What the frame shows around the faker and a genuine piece taking part.
  std::function<std::vector<Seen>(CInstance* faker, CInstance* genuine)> look;
};

const Picture kPictures[] = {
    // The lines are upright and dark on white; the faker's leans by its angle.
    {"Zollner", rm_Zollner, o_zollnerarrow, [](CInstance* p) { return Num(p, v_image_angle); },
     [](CInstance* f, CInstance* g) {
       const double x = Num(g, v_x), y = Num(g, v_y), a = Num(f, v_image_angle);
       return std::vector<Seen>{
           {"genuine line", RoomPixel(x, y + 200), kBlack},
           {"beside the line", RoomPixel(x + 55, y + 5), kWhite},
           {"faker line, leaning", Turned(Num(f, v_x), Num(f, v_y), 0, 200, a), kBlack},
       };
     }},
    // Square figures: a black pie-cut inducer at each corner, its cut-out showing the inside:
    // the background's grey in a genuine piece, a darker grey in the faker.
    {"IllusoryContour", rm_IllusoryContour, o_contourobject,
     [](CInstance* p) { return InsideAgainstBackground(p); },
     [](CInstance* f, CInstance* g) {
       std::vector<Seen> out;
       for (int k = 0; k < 4; ++k) {
         const double a = 45 + 90 * k;
         out.push_back({"inducer " + std::to_string(k), Turned(Num(g, v_x), Num(g, v_y), 100, 0, a), kBlack});
         out.push_back({"genuine cut-out " + std::to_string(k), Turned(Num(g, v_x), Num(g, v_y), 65, 0, a), kSubtleBg});
         out.push_back({"faker cut-out " + std::to_string(k), Turned(Num(f, v_x), Num(f, v_y), 65, 0, a), 0xBABABA});
       }
       out.push_back({"genuine centre", RoomPixel(Num(g, v_x), Num(g, v_y)), kSubtleBg});
       out.push_back({"faker centre", RoomPixel(Num(f, v_x), Num(f, v_y)), 0xBABABA});
       return out;
     }},
    // One grey bar over the middle; a genuine line runs straight, the faker's halves are
    // shifted apart. (Points 250 along a line stay inside the room's height at every row.)
    {"Poggendorff", rm_Poggendorff, o_poggenline, [](CInstance* p) { return var(p, v_diff).Real(); },
     [](CInstance* f, CInstance* g) {
       const double gx = Num(g, v_x), gy = Num(g, v_y), ga = var(g, v_linerot).Real();
       const double fx = Num(f, v_x), fy = Num(f, v_y), fa = var(f, v_linerot).Real(), d = var(f, v_diff).Real();
       return std::vector<Seen>{
           {"bar", RoomPixel(640, 30), kMortar},
           {"genuine left", Turned(gx, gy, -250, 0, ga), kBlack},
           {"genuine right", Turned(gx, gy, 250, 0, ga), kBlack},
           {"faker right half", Turned(fx, fy + d, 250, 0, fa), kBlack},
           {"faker left half", Turned(fx, fy - d, -250, 0, fa), kBlack},
           {"where a straight faker would run", Turned(fx, fy, 250, 0, fa), kSubtleBg},
       };
     }},
    // Red diamonds over their pattern.
    {"Ehrenstein", rm_Ehrenstein, o_ehrenstein, [](CInstance* p) { return var(p, v_faker).Real(); },
     [](CInstance*, CInstance* g) {
       const double x = Num(g, v_x), y = Num(g, v_y), a = var(g, v_ang).Real();
       return std::vector<Seen>{
           {"lower corner", Turned(x, y, 0, 110, a), kRed},
           {"edge middle", Turned(x, y, 55, -55, a), kRed},
       };
     }},
    // Rows of black and white bricks, every second row shifted by half a brick, grey mortar
    // between the rows.
    {"CafeWall", rm_CafeWall, o_cafewall, [](CInstance* p) { return var(p, v_fakerrot).Real(); },
     [](CInstance*, CInstance* g) {
       const double y = Num(g, v_y);
       const bool shifted = get(g, v_image_index).I32() == 1;
       return std::vector<Seen>{
           {"dark brick", RoomPixel(shifted ? 700 : 676, y), kBlack},
           {"light brick", RoomPixel(shifted ? 650 : 604, y), kWhite},
           {"mortar below", RoomPixel(660, y + 35), kMortar},
           {"mortar above", RoomPixel(660, y - 35), kMortar},
       };
     }},
};

TEST_F(GeometricLevelsTest, EachRoundsPictureShowsItsIllusion) {
  for (const Picture& level : kPictures) {
    SCOPED_TRACE(level.name);
    std::vector<Seen> seen;
    GameRun r = Run({}, [&](int frame) {
      if (frame == kGo) {
        global(v_points) = 20;
        global(v_diffmultiplier) = 1;
        global(v_darkmode) = 0;  // the light palette
        room_goto(level.room);
      }
      if (frame != kDealt + 1) return false;
      CInstance* faker = nullptr;
      for (CInstance* p : Instances(level.piece)) {
        if (ne(level.deviation(p), 0)) faker = p;
      }
      if (!faker) return true;
      // The genuine piece taking part farthest from the faker, so that none of the faker's
      // drawing reaches it, among those well inside the view (the headless window shows the
      // room's middle 1024 pixels).
      CInstance* genuine = nullptr;
      double farthest = -1;
      for (CInstance* p : Instances(level.piece)) {
        const double d = std::hypot(Num(p, v_x) - Num(faker, v_x), Num(p, v_y) - Num(faker, v_y));
        if (p != faker && ge(var(p, v_nid), 0) && std::fabs(Num(p, v_x) - 640) <= 400 && d > farthest) {
          farthest = d;
          genuine = p;
        }
      }
      if (genuine) seen = level.look(faker, genuine);
      return true;
    });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
    ASSERT_FALSE(seen.empty());
    for (const Seen& s : seen) EXPECT_PRED3(NearColour, s.colour, s.expected, 2) << s.what << std::hex << " 0x" << s.colour;
  }
}

// ---- level rules -------------------------------------------------------------------------------

// With no points one line takes part and is the faker; every line of even index is
// mirrored, the faker leans against its hatches, and the lines out of the round grey out.
TEST_F(GeometricLevelsTest, ZollnerMirrorsEvenLinesTurnsTheFakerAgainstItsHatchesAndGreysTheRest) {
  int taking = -1, badMirrors = -1, greyed = -1, others = -1;
  double angle = 0, fakerIid = -1;
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) {
      global(v_points) = 0;
      global(v_diffmultiplier) = 2;
      room_goto(rm_Zollner);
    }
    if (frame == kDealt) {
      taking = badMirrors = 0;
      for (CInstance* p : Instances(o_zollnerarrow)) {
        const bool even = var(p, v_iid).I32() % 2 == 0;
        if ((Num(p, v_image_xscale) < 0) != even) ++badMirrors;
        if (ge(var(p, v_nid), 0)) {
          ++taking;
          angle = Num(p, v_image_angle);
          fakerIid = var(p, v_iid).Real();
        }
      }
    }
    if (frame == kDealt + 25) {
      greyed = others = 0;
      for (CInstance* p : Instances(o_zollnerarrow)) {
        if (ge(var(p, v_nid), 0)) continue;
        ++others;
        if (get(p, v_image_blend).I32() == 0x777777) ++greyed;
      }
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_TRUE(Has(r.output, "o_zollnerarrow " + std::to_string(int(fakerIid)))) << r.output;
  EXPECT_EQ(taking, 1);
  EXPECT_EQ(badMirrors, 0);
  // Twice the base of 2.5 degrees: counter-clockwise for a mirrored (even) faker.
  EXPECT_NEAR(angle, int(fakerIid) % 2 == 0 ? 5 : -5, 1e-4);
  EXPECT_EQ(others, 8);
  EXPECT_EQ(greyed, others);
}

// The contour faker's inside differs from the background's grey by 6 x the multiplier,
// truncated: lighter on the dark palette, darker on the light one.
TEST_F(GeometricLevelsTest, ContourFakerInsideIsLighterOnDarkAndDarkerOnLight) {
  struct Case {
    double darkmode, multiplier;
    int background, faker;
  };
  for (const Case& c : {Case{0, 1, 192, 186}, Case{1, 1, 64, 70}, Case{0, 0.4, 192, 189}}) {
    SCOPED_TRACE(c.darkmode + 10 * c.multiplier);
    int background = -1, faker = -1, same = -1;
    GameRun r = Run({}, [&](int frame) {
      if (frame == kGo) {
        global(v_points) = 20;
        global(v_darkmode) = c.darkmode;
        global(v_diffmultiplier) = c.multiplier;
        room_goto(rm_IllusoryContour);
      }
      if (frame != kDealt) return false;
      const int32_t base = get_on(o_contourcontrol, v_basecolor).I32();
      background = base & 0xFF;
      same = 0;
      for (CInstance* p : Instances(o_contourobject)) {
        const int32_t inner = var(p, v_innercolor).I32();
        if (inner == base) ++same;
        else faker = inner == (inner & 0xFF) * 0x010101 ? inner & 0xFF : -2;
      }
      return true;
    });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(background, c.background);
    EXPECT_EQ(faker, c.faker);
    EXPECT_EQ(same, 14);
  }
}

// Starts `room` on a light ground at the first multiplier with only the difficulty
// `steps` (2 to 6) switched on.
void StartWithSteps(int32_t room, const std::vector<int>& steps) {
  global(v_points) = 20;
  global(v_diffmultiplier) = 1;
  global(v_darkmode) = 0;
  for (int i = 0; i < 5; ++i) global(v_distractions).Elem(i) = 0;
  for (int step : steps) global(v_distractions).Elem(step - 2) = 1;
  room_goto(room);
}

// What each level does while difficulty steps are on, some steps into the round.
struct StepCase {
  const char* name;
  int32_t room;
  std::vector<int> steps;  // difficulty steps switched on (2 to 6)
  int after;               // steps into the round when the level is looked at
  std::function<std::vector<std::pair<std::string, double>>()> look;
  std::vector<std::pair<std::string, double>> expected;
};

CInstance* First(int32_t object) { return instance_find(object, 0); }

const StepCase kStepCases[] = {
    // The overlay fades in over ten steps and stays clamped.
    {"Zollner overlay", rm_Zollner, {5}, 15,
     [] {
       const Value back = var(First(o_zollnercontroller), v_back);
       return std::vector<std::pair<std::string, double>>{
           {"overlay alpha", gametest::Builtin("layer_background_get_alpha", back).Real()},
           {"base", var(First(o_zollnercontroller), v_base).Real()}};
     },
     {{"overlay alpha", 1}, {"base", 2.5}}},
    // Step 3 lowers the base and tilts every line by the common 3 to 5 degrees.
    {"Zollner tilt", rm_Zollner, {3}, 2,
     [] {
       const double t = var(First(o_zollnerarrow), v_rotation).Real();
       double same = 1;
       for (CInstance* p : Instances(o_decozollnerarrow)) same = same && eq(var(p, v_rotation), t);
       return std::vector<std::pair<std::string, double>>{{"base", var(First(o_zollnercontroller), v_base).Real()},
                                                          {"tilt within 3..5", std::fabs(t) >= 3 && std::fabs(t) < 5},
                                                          {"decorations share it", same}};
     },
     {{"base", 2}, {"tilt within 3..5", 1}, {"decorations share it", 1}}},
    // The hatching scrolls: unmirrored lines downwards, mirrored ones upwards, never a
    // whole period.
    {"Zollner scroll", rm_Zollner, {2}, 30,
     [] {
       double down = 1, up = 1, within = 1;
       for (CInstance* p : Instances(o_zollnerarrow)) {
         const double ys = var(p, v_yscroll).Real();
         if (ne(Num(p, v_image_angle), 0)) continue;
         if (Num(p, v_image_xscale) > 0) down = down && ys > 0;
         if (Num(p, v_image_xscale) < 0) up = up && ys < 0;
         within = within && std::fabs(ys) < 38 && lt(var(p, v_scrollprogress), var(p, v_scroll));
       }
       return std::vector<std::pair<std::string, double>>{{"down", down}, {"up", up}, {"within", within}};
     },
     {{"down", 1}, {"up", 1}, {"within", 1}}},
    // The triangle mouth swings to 315 and turns back; step 4 makes triangles.
    {"Contour mouths", rm_IllusoryContour, {4}, 14,
     [] {
       CInstance* c = First(o_contourcontrol);
       return std::vector<std::pair<std::string, double>>{{"tri dir", var(c, v_triopendir).Real()},
                                                          {"tri within", le(var(c, v_triopenedmouth), 315)},
                                                          {"square dir", var(c, v_squareopendir).Real()}};
     },
     {{"tri dir", -1.5}, {"tri within", 1}, {"square dir", 1.5}}},
    // Side bars: the faker's halves meet behind one of them.
    {"Poggendorff side bars", rm_Poggendorff, {3}, 2,
     [] {
       const double flip = var(First(o_poggencontrol), v_flip).Real();
       return std::vector<std::pair<std::string, double>>{
           {"knot", var(First(o_poggenline), v_knotOffset).Real() / flip},
           {"middle is open", !NearColour(RoomPixel(640, 30), kMortar, 2)},
           {"side bar", NearColour(RoomPixel(640 - 128 - 100, 30), kMortar, 2)}};
     },
     {{"knot", -256}, {"middle is open", 1}, {"side bar", 1}}},
    // Rings instead of lines, between three narrow bars.
    {"Poggendorff rings", rm_Poggendorff, {5}, 2,
     [] {
       CInstance* c = First(o_poggencontrol);
       return std::vector<std::pair<std::string, double>>{{"circle", var(c, v_displayasacircle).Real()},
                                                          {"bar width", var(c, v_rectwidth).Real()},
                                                          {"middle bar", NearColour(RoomPixel(640, 30), kMortar, 2)}};
     },
     {{"circle", 1}, {"bar width", 1280 * 0.04}, {"middle bar", 1}}},
    // The faker's ring is cut down the middle and its right half moved by half the shift.
    {"Poggendorff split ring", rm_Poggendorff, {5}, 2,
     [] {
       CInstance* faker = nullptr;
       CInstance* genuine = nullptr;
       for (CInstance* p : Instances(o_poggenline)) {
         if (ne(var(p, v_diff), 0)) faker = p;
         else if (ge(var(p, v_nid), 0)) genuine = p;
       }
       if (!faker || !genuine) return std::vector<std::pair<std::string, double>>{};
       const double fx = Num(faker, v_x), fy = Num(faker, v_y), d = var(faker, v_diff).Real();
       // The ring is 3 pixels wide: one of two neighbouring pixels within it is solid.
       auto ring = [](double x, double y) {
         return NearColour(RoomPixel(x, y), kBlack, 2) || NearColour(RoomPixel(x + 1, y), kBlack, 2);
       };
       return std::vector<std::pair<std::string, double>>{
           {"genuine ring", ring(Num(genuine, v_x) + 76, Num(genuine, v_y))},
           {"faker's moved half", ring(fx + 76 + d / 2, fy)},
           {"where a whole ring would be", NearColour(RoomPixel(fx + 76.5, fy), kSubtleBg, 2)}};
     },
     {{"genuine ring", 1}, {"faker's moved half", 1}, {"where a whole ring would be", 1}}},
    // The Orbison layer shows and scrolls.
    {"Ehrenstein layer", rm_Ehrenstein, {5}, 3,
     [] {
       CInstance* c = First(o_ehrencontroller);
       return std::vector<std::pair<std::string, double>>{
           {"bgalph", var(c, v_bgalph).Real()},
           {"movex in 0..74", ge(var(c, v_movex), 0) && lt(var(c, v_movex), 75)},
           {"layer alpha", gametest::Builtin("layer_background_get_alpha", var(c, v_orb_bg)).Real()}};
     },
     {{"bgalph", 1}, {"movex in 0..74", 1}, {"layer alpha", 1}}},
    // Even-numbered rows slide along the level wall a pixel a step; odd ones stay where
    // they are, also after the room's first step, in which the rows step before the deal
    // numbers them.
    {"Cafe slide", rm_CafeWall, {4}, 20,
     [] {
       double even = 1, odd = 1;
       for (CInstance* p : Instances(o_cafewall)) {
         const double xs = var(p, v_xscroll).Real(), ys = var(p, v_yscroll).Real();
         if (var(p, v_nid).I32() % 2 == 0) even = even && xs > 15 && eq(var(p, v_scrollprogress), xs) && eq(ys, 0);
         else odd = odd && eq(xs, 0) && eq(ys, 0) && eq(var(p, v_scrollprogress), 0);
       }
       return std::vector<std::pair<std::string, double>>{{"even rows slide", even}, {"odd rows stay", odd}};
     },
     {{"even rows slide", 1}, {"odd rows stay", 1}}},
    // The finer rows and the smaller extra angle.
    {"Cafe fine rows", rm_CafeWall, {5}, 2,
     [] {
       double turn = 0, sprite = 0, tall = 0;
       for (CInstance* p : Instances(o_cafewall)) {
         sprite = get(p, v_sprite_index).Real();
         if (ne(var(p, v_fakerrot), 0)) {
           turn = std::fabs(var(p, v_fakerrot).Real());
           tall = get(p, v_image_yscale).Real();
         }
       }
       return std::vector<std::pair<std::string, double>>{
           {"faker turn", turn}, {"row sprite", sprite}, {"faker height", tall},
           {"decoration sprite", get(First(o_decocafewall), v_sprite_index).Real()}};
     },
     {{"faker turn", 0.9}, {"row sprite", 67}, {"faker height", 2}, {"decoration sprite", 67}}},
};

TEST_F(GeometricLevelsTest, DifficultyStepsChangeEachLevel) {
  for (const StepCase& c : kStepCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, double>> seen;
    GameRun r = Run({}, [&](int frame) {
      if (frame == kGo) StartWithSteps(c.room, c.steps);
      if (frame == kDealt + c.after) {
        seen = c.look();
        return true;
      }
      return false;
    });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
    ASSERT_EQ(seen.size(), c.expected.size());
    for (size_t k = 0; k < seen.size(); ++k) EXPECT_NEAR(seen[k].second, c.expected[k].second, 1e-4) << seen[k].first;
  }
}

// The rings of the circle variant are dealt into three columns, each nudged off its bar,
// and each ring's cut lies 12.8 pixels against the nudge (a twentieth of the ring's
// surface): behind the bar for the whole round, so that only the halves' offset, not the
// break itself, shows. Read on a full-size window, so room and window pixels are one.
TEST_F(GeometricLevelsTest, PoggendorffRingsKeepTheirCutBehindABar) {
  setenv("VX_HEADLESS_DISPLAY", "1280x720", 1);
  constexpr double kShift = 16;  // the faker's halves this far apart, a gap at the cut
  int behind = -1, rings = -1;
  double fx = 0, fy = 0, cut = 0;
  std::vector<Seen> seen;
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) StartWithSteps(rm_Poggendorff, {5});  // step 5: rings
    if (frame == kDealt) {
      // The bars out of the way, and the faker's halves apart so that its cut shows.
      var(First(o_poggencontrol), v_rectalph) = 0;
      for (CInstance* p : Instances(o_poggenline))
        if (ne(var(p, v_diff), 0)) var(p, v_diff) = kShift;
    }
    if (frame != kDealt + 20) return false;
    CInstance* c = First(o_poggencontrol);
    const double W = Num(c, v_room_width), width = var(c, v_rectwidth).Real(), off = var(c, v_rectoff).Real();
    const double bars[3][2] = {{W / 2 - off - width, W / 2 - off}, {W / 2 - width / 2, W / 2 + width / 2},
                               {W / 2 + off, W / 2 + off + width}};
    behind = rings = 0;
    CInstance* faker = nullptr;
    for (CInstance* p : Instances(o_poggenline)) {
      ++rings;
      // Against the nudge: left of the middle for a ring nudged right (even index).
      const double x = Num(p, v_x) - 256 * (var(p, v_iid).I32() % 2 == 0 ? 0.05 : -0.05);
      for (const auto& bar : bars) behind += x > bar[0] && x < bar[1] ? 1 : 0;
      if (ne(var(p, v_diff), 0)) {
        faker = p;
        cut = x - Num(p, v_x);
      }
    }
    if (!faker) return true;
    fx = Num(faker, v_x), fy = Num(faker, v_y);
    // Where the cut crosses the ring (radius 76.5 through the 3-pixel band), below its
    // middle unless that is outside the room.
    const double side = fy + 80 < 720 ? 1 : -1;
    // The darkest pixel of the column at x across the band where the ring passes at u.
    auto band = [&](double x, double u) {
      int32_t darkest = 0xFFFFFF;
      for (double r = 74; r <= 79; ++r) {
        const int32_t p = RoomPixel(x, fy + side * std::sqrt(r * r - u * u));
        if ((p & 0xFF) < (darkest & 0xFF)) darkest = p;
      }
      return darkest;
    };
    seen = {
        {"left half, beside the cut", band(fx + cut - 3 - kShift / 2, cut - 3), kBlack},
        {"the gap at the cut", band(fx + cut, cut), kSubtleBg},
        {"right half, beside the cut", band(fx + cut + 3 + kShift / 2, cut + 3), kBlack},
    };
    return true;
  });
  unsetenv("VX_HEADLESS_DISPLAY");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_EQ(rings, 9);
  EXPECT_EQ(behind, rings);
  ASSERT_FALSE(seen.empty());
  for (const Seen& s : seen) EXPECT_PRED3(NearColour, s.colour, s.expected, 2) << s.what << std::hex << " 0x" << s.colour;
}

// Once the faker is found every level shows why: the proof.
TEST_F(GeometricLevelsTest, AWonRoundShowsEachLevelsProof) {
  struct Proof {
    const char* name;
    int32_t room, piece;
    std::function<double(CInstance*)> deviation;
    std::function<std::vector<std::pair<std::string, double>>(CInstance* faker)> look;
    std::vector<std::pair<std::string, double>> expected;
  };
  const Proof proofs[] = {
      {"Zollner", rm_Zollner, o_zollnerarrow, [](CInstance* p) { return Num(p, v_image_angle); },
       [](CInstance*) {
         double faded = 1;
         for (CInstance* p : Instances(o_zollnerarrow)) faded = faded && eq(get(p, v_image_alpha), 0);
         return std::vector<std::pair<std::string, double>>{{"every line on its answer frame", faded}};
       },
       {{"every line on its answer frame", 1}}},
      {"Poggendorff", rm_Poggendorff, o_poggenline, [](CInstance* p) { return var(p, v_diff).Real(); },
       [](CInstance* f) {
         return std::vector<std::pair<std::string, double>>{{"bars", var(First(o_poggencontrol), v_rectalph).Real()},
                                                            {"label", var(f, v_number_x).Real()}};
       },
       {{"bars", 0.1}, {"label", 90}}},
      {"Ehrenstein", rm_Ehrenstein, o_ehrenstein, [](CInstance* p) { return var(p, v_faker).Real(); },
       [](CInstance* f) {
         return std::vector<std::pair<std::string, double>>{{"layer", var(First(o_ehrencontroller), v_alph).Real()},
                                                            {"pattern", var(f, v_alph).Real()}};
       },
       {{"layer", 0.025}, {"pattern", -0.1}}},
      {"CafeWall", rm_CafeWall, o_cafewall, [](CInstance* p) { return var(p, v_fakerrot).Real(); },
       [](CInstance* f) {
         return std::vector<std::pair<std::string, double>>{{"height", get(f, v_image_yscale).Real()},
                                                            {"depth", get(f, v_depth).Real()},
                                                            {"alpha", var(f, v_actualalph).Real()},
                                                            {"overlay", var(First(o_decocafewall), v_proofalph).Real()}};
       },
       {{"height", 1}, {"depth", 50}, {"alpha", 1}, {"overlay", 1}}},
  };
  for (const Proof& proof : proofs) {
    SCOPED_TRACE(proof.name);
    std::vector<std::pair<std::string, double>> seen;
    CInstance* faker = nullptr;
    GameRun r = Run({}, [&](int frame) {
      if (frame == kGo) {
        global(v_points) = 20;
        global(v_diffmultiplier) = 1;
        room_goto(proof.room);
      }
      if (frame == kDealt) {
        for (CInstance* p : Instances(proof.piece))
          if (ne(proof.deviation(p), 0)) faker = p;
        if (!faker) return true;
        event_user(faker, faker, 0);  // accused as a click would
      }
      if (frame == kDealt + 40) {
        seen = proof.look(faker);
        return true;
      }
      return false;
    });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
    ASSERT_EQ(seen.size(), proof.expected.size());
    for (size_t k = 0; k < seen.size(); ++k) EXPECT_NEAR(seen[k].second, proof.expected[k].second, 1e-4) << seen[k].first;
  }
}

}  // namespace
