// Playing one round of an illusion level on the built data file: go to the level's room
// with a known position in the seeded list, click pieces through the window at their room
// points, and read the drawn round back from the application surface.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game_run.h"
#include "scripts.h"
#include "support/game_pointer.h"

namespace gametest {

// What a click on a piece did: the judge's globals and the piece's state after it.
struct LevelVerdict {
  double won = -1, accused = -9, marks = -1;
};

// One round of a level, played the same way for every level: dealt from the known list
// position, a non-faker candidate clicked first (a miss), the faker clicked once the miss
// mark is gone (a hit). The level says how to read a piece's deviation and where to click.
struct LevelRound {
  const char* name = "";
  int32_t room = -1;
  int32_t piece = -1;        // the level's piece object
  int32_t controller = -1;   // the level's controller object
  double multiplier = 1;     // global diffmultiplier
  double pointsShare = 0.5;  // the level's points as a share of pointstowin
  // How far a piece is from a genuine one (0 for a genuine piece), read from its variables.
  std::function<double(CInstance* controller, CInstance* piece)> deviation;
  // The room point at which a click hits the piece.
  std::function<void(CInstance* piece, double* x, double* y)> clickPoint;
  // Extra reads: after the deal (frame kDealt) and `proofFrames` after the hit (by then
  // the hit's mark, which lives 36 steps, no longer covers the faker).
  std::function<void(CInstance* controller, CInstance* faker)> atDeal = nullptr;
  std::function<void(CInstance* controller, CInstance* faker)> atProof = nullptr;
  int proofFrames = 40;
};

struct LevelRoundResult {
  GameRun run;
  int fakers = -1;           // pieces with a deviation
  double fakerDeviation = 0;
  bool fakerIsRand = false;  // the deviating piece is the one the controller chose
  int candidates = -1;       // pieces taking part (nid >= 0)
  LevelVerdict miss, hit;
  double pointsAfterMiss = -1;
};

class LevelRoundTest : public GameRunTest {
public:
  static constexpr int kGo = 3;      // the frame in which a test sends the game to the level
  static constexpr int kDealt = 4;   // the room's first step, in which the round is dealt
  static constexpr int kSeed = 100;  // the seeded list's read position at the room's start

protected:
  // A window of the game's own size: the camera shows the whole room and one room pixel is
  // one surface pixel, so a drawing's pixels are read where the room puts them.
  void SetUp() override {
    GameRunTest::SetUp();
    setenv("VX_HEADLESS_DISPLAY", "1280x720", 1);
  }
  void TearDown() override {
    unsetenv("VX_HEADLESS_DISPLAY");
    GameRunTest::TearDown();
  }

  // Goes to `room` at frame kGo with the seeded list at kSeed, the difficulty factor at
  // `multiplier`, no step on and `points` of the level's points.
  static void StartLevel(int frame, int32_t room, double multiplier, double points = 0) {
    if (frame != kGo) return;
    kit::global(v_points) = points;
    kit::global(v_prevrandom) = -1;
    kit::global(v_diffmultiplier) = multiplier;
    kit::global(v_randompointer) = kSeed;
    kit::room_goto(room);
  }
  // Entry k after the start position of the seeded list (k from 1: the first draw).
  static double SeededEntry(int k) {
    return Builtin("ds_list_find_value", kit::global(v_randomlist), kSeed + k).Real();
  }

  static std::vector<CInstance*> Pieces(int32_t object) {
    std::vector<CInstance*> out;
    for (int32_t i = 0; i < kit::instance_number(object); ++i) out.push_back(kit::instance_find(object, i));
    return out;
  }
  static double Var(CInstance* inst, const GameVarRef& v) { return kit::get(inst, v).Real(); }
  static double Var2(CInstance* inst, const GameVarRef& v, int index) { return kit::get(inst, v, index).Real(); }

  // The pointer is moved to two known window points in frames 1 to 3 (before the test
  // leaves the start room); the room points they land on give the view's scale and offset.
  static void Calibrate(int frame) { gamepointer::Calibrate(frame); }
  // A left click at a room point, pressed in frame `at` and released in the next.
  static void ClickRoom(int frame, int at, double rx, double ry) {
    int wx = 0, wy = 0;
    gamepointer::ToWindow(rx, ry, &wx, &wy);
    gamepointer::Click(frame, at, wx, wy);
  }

  // Where the application surface shows room points: it holds what view 0's camera sees,
  // scaled to the surface's size.
  struct SurfaceMap {
    kit::Value surface;
    double vx = 0, vy = 0, vw = 0, vh = 0, sx = 1, sy = 1;
  };
  static SurfaceMap MapSurface() {
    CInstance* k = kit::instance_find(o_KORVATEL, 0);
    SurfaceMap m;
    m.surface = kit::get(k, v_application_surface);
    const kit::Value camera = kit::get(k, v_view_camera, 0);
    m.vx = Builtin("camera_get_view_x", camera).Real();
    m.vy = Builtin("camera_get_view_y", camera).Real();
    m.vw = Builtin("camera_get_view_width", camera).Real();
    m.vh = Builtin("camera_get_view_height", camera).Real();
    m.sx = Builtin("surface_get_width", m.surface).Real() / m.vw;
    m.sy = Builtin("surface_get_height", m.surface).Real() / m.vh;
    return m;
  }
  static int32_t SurfacePixel(const SurfaceMap& m, double px, double py) {
    return Builtin("surface_getpixel", m.surface, std::floor(px), std::floor(py)).I32() & 0xFFFFFF;
  }

public:
  // The colour (0xBBGGRR) the last frame drew at the centre of a room pixel.
  static int32_t RoomPixel(double rx, double ry) {
    const SurfaceMap m = MapSurface();
    return SurfacePixel(m, (std::floor(rx) + 0.5 - m.vx) * m.sx, (std::floor(ry) + 0.5 - m.vy) * m.sy);
  }

protected:

  // Whether a one-pixel line of `colour` drawn at a room point's coordinate across it (x
  // for a vertical line, y for a horizontal one) shows there: the pixel the line falls in
  // has the colour and its neighbours across the line do not. A line's vertices sit one
  // pixel further on than its coordinates, so a line at a whole coordinate c runs along
  // the edge between pixels c and c + 1 and lights c, and one at a fraction lights the
  // pixel it runs through, ceil(c).
  static bool LineAt(double rx, double ry, bool vertical, int32_t colour) {
    const double x = vertical ? std::ceil(rx) : rx, y = vertical ? ry : std::ceil(ry);
    const double dx = vertical ? 1 : 0, dy = vertical ? 0 : 1;
    return RoomPixel(x, y) == colour && RoomPixel(x - dx, y - dy) != colour && RoomPixel(x + dx, y + dy) != colour;
  }

  static bool Has(const std::string& output, const std::string& line) {
    return output.find(line) != std::string::npos;
  }

  // What a click on a piece did: the judge's globals and the piece's state after it.
  static LevelVerdict ReadVerdict(CInstance* piece) {
    return {kit::global(v_won).Real(), piece ? Var(piece, v_accusedstate) : -9,
            double(kit::instance_number(o_validation))};
  }

  // Plays the round as LevelRound says.
  LevelRoundResult PlayRound(const LevelRound& level);
};

}  // namespace gametest
