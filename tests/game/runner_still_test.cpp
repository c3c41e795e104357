// Rooms whose still pieces the runner keeps as a picture (no composite of their own): once
// the pieces stand still the device shows them from its kept picture instead of drawing
// them, the frames read back are pixel for pixel those of the same run drawn without
// keeping, and a piece that moves is drawn again at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game_run.h"
#include "gfx/gr_device_state.h"
#include "platform/gpu.h"
#include "surface_pixels.h"

namespace {

using namespace kit;
using gametest::Differing;
using gametest::GameRun;

constexpr int kGo = 3;             // the frame that sends the game to the level
constexpr int kStill = 5 + 30;     // the deal is done and every fade is over

struct RunnerStillCase {
  const char* name;
  int32_t room;
  int32_t piece;
  int step;  // the difficulty step on (0: none)
  // Changes how one piece, or a picture layer of the room, looks.
  void (*change)(CInstance* piece);
  int alsoStep = 0;  // a second step on (0: none)
};

// A pixel to the right; the drifting pieces keep to their paths, so those grow instead.
void Shift(CInstance* p) { set(p, v_x, get(p, v_x).Real() + 1); }
void Grow(CInstance* p) { var(p, v_r) = var(p, v_r).Real() + 1; }
// An anomalous-motion disc a frame further on, as the faker glides.
void Glide(CInstance* p) { set(p, v_image_index, get(p, v_image_index).Real() + 1); }
// A café row turns a little further; a deco row moves a pixel along its offset.
void Turn(CInstance* p) { var(p, v_fakerrot) = var(p, v_fakerrot).Real() + 0.5; }
void Offset(CInstance* p) { var(p, v_i_xoff) = var(p, v_i_xoff).Real() + 1; }
// A Cornsweet piece half faded, as the pieces fade once a round is decided.
void Fade(CInstance* p) { set(p, v_image_alpha, get(p, v_image_alpha).Real() - 0.5); }
// A Hermann dot shown at half strength from now on, as the answer shows the faker's.
void Light(CInstance* p) {
  var(p, v_alphmax) = 0.5;
  var(p, v_alph) = 0.5;
}
// The round won: the checker shadow's answer picture fades in over the board, the
// Munker stripes fade to a trace.
void Win(CInstance*) { global(v_won) = 1; }
// A picture layer a pixel lower (the Munker stripes) or further along (the Orbison
// pattern, which its controller places every step).
void LowerLines(CInstance*) {
  const Value layer = gametest::Builtin("layer_get_id", "Lines");
  gametest::Builtin("layer_y", layer, gametest::Builtin("layer_get_y", layer).Real() + 1);
}
void SlidePattern(CInstance*) {
  CInstance* c = instance_find(o_ehrencontroller, 0);
  var(c, v_movex) = var(c, v_movex).Real() + 1;
}

std::ostream& operator<<(std::ostream& out, const RunnerStillCase& c) { return out << c.name; }

// Pictures the device has shown so far instead of drawing (0 without the keeper).
int Shown() {
  const gpu::KeepStats* k = GR_D3D_Device ? GR_D3D_Device->Keeping() : nullptr;
  return k ? k->shown : 0;
}

struct Frames {
  std::vector<uint8_t> still, moved, movedLater;
  int shownBefore = 0, shownStill = 0, shownAfterMove = 0;
};

class RunnerStillTest : public gametest::GameRunTest, public testing::WithParamInterface<RunnerStillCase> {
protected:
  Frames Play(bool keep) {
    const RunnerStillCase& c = GetParam();
    Frames f;
    setenv("VX_HEADLESS_DISPLAY", "1920x1080", 1);
    setenv("VX_GPU_KEEP", keep ? "1" : "0", 1);
    // The same deal in both runs: the seeded list fills from the runner's generator in the
    // first step.
    const auto seed = [](int frame) {
      if (frame == 1) gametest::Builtin("random_set_seed", 20240501);
    };
    GameRun r = Run({}, [&](int frame) {
      if (frame == kGo) gametest::GoToLevel(c.room, {c.step, c.alsoStep});
      if (frame == kStill - 5) f.shownBefore = Shown();
      if (frame == kStill) {
        f.shownStill = Shown();
        f.still = gametest::ApplicationSurfacePixels();
        c.change(instance_find(c.piece, 0));
      }
      if (frame == kStill + 2) {
        f.moved = gametest::ApplicationSurfacePixels();
        f.shownAfterMove = Shown();
      }
      if (frame == kStill + 8) {
        f.movedLater = gametest::ApplicationSurfacePixels();
        return true;
      }
      return false;
    }, seed);
    unsetenv("VX_GPU_KEEP");
    unsetenv("VX_HEADLESS_DISPLAY");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
    return f;
  }
};

TEST_P(RunnerStillTest, StillPiecesAreShownFromTheRunnersPictureWithTheSamePixels) {
  const Frames kept = Play(true);
  const Frames plain = Play(false);
  ASSERT_EQ(kept.still.size(), size_t(1280) * 720 * 4);
  // Shown from a kept picture on the frames before the move.
  EXPECT_GE(kept.shownStill - kept.shownBefore, 5);
  EXPECT_EQ(plain.shownStill, 0);
  EXPECT_EQ(Differing(kept.still, plain.still), 0u);
  // The changed piece is drawn as it now stands, not shown from the old picture.
  EXPECT_NE(Differing(kept.moved, kept.still), 0u);
  EXPECT_EQ(Differing(kept.moved, plain.moved), 0u);
  EXPECT_EQ(Differing(kept.movedLater, plain.movedLater), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rooms, RunnerStillTest,
                         testing::Values(RunnerStillCase{"Jastrow", rm_Jastrow, o_jastrovobject, 0, Shift},
                                         RunnerStillCase{"JastrowLonger", rm_Jastrow, o_jastrovobject, 3, Shift},
                                         RunnerStillCase{"JastrowOutlines", rm_Jastrow, o_jastrovobject, 4, Shift},
                                         RunnerStillCase{"Ebbinghaus", rm_Ebbinghaus, o_ebbinghaus, 0, Grow},
                                         RunnerStillCase{"EbbinghausRings", rm_Ebbinghaus, o_ebbinghaus, 3, Grow},
                                         // Before the faker's first glide, which waits a second at least.
                                         RunnerStillCase{"AnomalousMotion", rm_AnomalousMotion, o_anomalouscircle, 0, Shift},
                                         RunnerStillCase{"AnomalousMotionTeal", rm_AnomalousMotion, o_anomalouscircle, 3,
                                                         Glide},
                                         // The rows stand at several depths, the faker behind.
                                         RunnerStillCase{"CafeWall", rm_CafeWall, o_cafewall, 0, Turn},
                                         RunnerStillCase{"CafeWallTurned", rm_CafeWall, o_cafewall, 3, Turn},
                                         RunnerStillCase{"CafeWallFine", rm_CafeWall, o_cafewall, 5, Turn},
                                         RunnerStillCase{"CafeWallDeco", rm_CafeWall, o_decocafewall, 3, Offset},
                                         RunnerStillCase{"CornsweetDiscs", rm_Cornsweet, o_cornsweet, 0, Fade},
                                         RunnerStillCase{"CornsweetSquares", rm_Cornsweet, o_cornsweet, 2, Fade},
                                         RunnerStillCase{"CornsweetMoved", rm_Cornsweet, o_cornsweet, 2, Shift},
                                         RunnerStillCase{"HermannGrid", rm_HermannGrid, o_scintdot, 0, Light},
                                         RunnerStillCase{"HermannScintillating", rm_HermannGrid, o_scintdot, 5, Light},
                                         RunnerStillCase{"HermannGrey", rm_HermannGrid, o_scintdot, 6, Light},
                                         // Step 1 holds the squares still.
                                         RunnerStillCase{"CheckerShadow", rm_CheckerShadow, o_checkergridsquare, 1, Shift},
                                         RunnerStillCase{"CheckerRadialAnswer", rm_CheckerShadow, o_checkergridsquare, 1,
                                                         Win, 4},
                                         RunnerStillCase{"CheckerBlinds", rm_CheckerShadow, o_checkergridsquare, 1, Shift,
                                                         5},
                                         RunnerStillCase{"Munker", rm_Munker, o_munkerline, 0, LowerLines},
                                         RunnerStillCase{"MunkerFine", rm_Munker, o_munkerline, 4, LowerLines},
                                         RunnerStillCase{"MunkerAnswer", rm_Munker, o_munkerline, 4, Win},
                                         RunnerStillCase{"Ehrenstein", rm_Ehrenstein, o_ehrenstein, 0, Shift},
                                         RunnerStillCase{"EhrensteinPattern", rm_Ehrenstein, o_ehrenstein, 4,
                                                         SlidePattern}),
                         testing::PrintToStringParamName());

// Rooms where something moves or changes every frame (pieces, a scrolling picture, a
// gliding distraction): whatever the keeper keeps of them, every frame read back is the
// one the same run draws without keeping, so no moving part is ever shown from an old
// picture.
struct MovingCase {
  const char* name;
  int32_t room;
  int step;
};

std::ostream& operator<<(std::ostream& out, const MovingCase& c) { return out << c.name; }

class RunnerMovingTest : public gametest::GameRunTest, public testing::WithParamInterface<MovingCase> {
protected:
  std::vector<std::vector<uint8_t>> Play(bool keep) {
    const MovingCase& c = GetParam();
    std::vector<std::vector<uint8_t>> frames;
    setenv("VX_HEADLESS_DISPLAY", "1920x1080", 1);
    setenv("VX_GPU_KEEP", keep ? "1" : "0", 1);
    const auto seed = [](int frame) {
      if (frame == 1) gametest::Builtin("random_set_seed", 20240501);
    };
    GameRun r = Run({}, [&](int frame) {
      if (frame == kGo) gametest::GoToLevel(c.room, {c.step});
      if (frame >= kStill && (frame - kStill) % 3 == 0) frames.push_back(gametest::ApplicationSurfacePixels());
      return frame == kStill + 12;
    }, seed);
    unsetenv("VX_GPU_KEEP");
    unsetenv("VX_HEADLESS_DISPLAY");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
    return frames;
  }
};

TEST_P(RunnerMovingTest, EveryFrameIsTheOneDrawnWithoutKeeping) {
  const auto kept = Play(true);
  const auto plain = Play(false);
  ASSERT_EQ(kept.size(), 5u);
  ASSERT_EQ(plain.size(), kept.size());
  for (size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(Differing(kept[k], plain[k]), 0u) << "frame " << k;
  // Something did move: the frames are not all one picture.
  EXPECT_NE(Differing(kept.front(), kept.back()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rooms, RunnerMovingTest,
                         testing::Values(MovingCase{"JastrowRocking", rm_Jastrow, 2},
                                         MovingCase{"HermannGliders", rm_HermannGrid, 2},
                                         MovingCase{"HermannDrifting", rm_HermannGrid, 3},
                                         MovingCase{"HermannShadows", rm_HermannGrid, 4},
                                         MovingCase{"CornsweetSwinging", rm_Cornsweet, 3},
                                         MovingCase{"CornsweetScrolling", rm_Cornsweet, 5},
                                         MovingCase{"CafeWallSliding", rm_CafeWall, 4},
                                         MovingCase{"CafeWallOverlay", rm_CafeWall, 2},
                                         MovingCase{"AnomalousTurning", rm_AnomalousMotion, 2},
                                         MovingCase{"AnomalousSwaying", rm_AnomalousMotion, 4},
                                         MovingCase{"CheckerStripes", rm_CheckerShadow, 3},
                                         MovingCase{"MunkerDrifting", rm_Munker, 2},
                                         MovingCase{"MunkerScrolling", rm_Munker, 5},
                                         MovingCase{"EhrensteinScrolling", rm_Ehrenstein, 5}),
                         testing::PrintToStringParamName());

}  // namespace
