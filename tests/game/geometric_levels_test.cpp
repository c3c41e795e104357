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
#include "round_play.h"
#include "scripts.h"

namespace {

using namespace kit;
using gametest::GameRun;
using gametest::Instances;
using gametest::NearColour;
using gametest::RoomPixel;

constexpr int kGo = 3;     // the frame in which a test sends the game to the level
constexpr int kDealt = 5;  // the round is dealt in the room's first step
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
           {"genuine line", RoomPixel(x, y + 300), kBlack},
           {"beside the line", RoomPixel(x + 55, y + 5), kWhite},
           {"faker line, leaning", Turned(Num(f, v_x), Num(f, v_y), 0, 300, a), kBlack},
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
    // shifted apart.
    {"Poggendorff", rm_Poggendorff, o_poggenline, [](CInstance* p) { return var(p, v_diff).Real(); },
     [](CInstance* f, CInstance* g) {
       const double gx = Num(g, v_x), gy = Num(g, v_y), ga = var(g, v_linerot).Real();
       const double fx = Num(f, v_x), fy = Num(f, v_y), fa = var(f, v_linerot).Real(), d = var(f, v_diff).Real();
       return std::vector<Seen>{
           {"bar", RoomPixel(640, 30), kMortar},
           {"genuine left", Turned(gx, gy, -350, 0, ga), kBlack},
           {"genuine right", Turned(gx, gy, 350, 0, ga), kBlack},
           {"faker right half", Turned(fx, fy + d, 350, 0, fa), kBlack},
           {"faker left half", Turned(fx, fy - d, -350, 0, fa), kBlack},
           {"where a straight faker would run", Turned(fx, fy, 350, 0, fa), kSubtleBg},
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

}  // namespace
