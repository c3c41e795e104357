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
  // Changes how one piece looks.
  void (*change)(CInstance* piece);
};

// A pixel to the right; the drifting pieces keep to their paths, so those grow instead.
void Shift(CInstance* p) { set(p, v_x, get(p, v_x).Real() + 1); }
void Grow(CInstance* p) { var(p, v_r) = var(p, v_r).Real() + 1; }
// An anomalous-motion disc a frame further on, as the faker glides.
void Glide(CInstance* p) { set(p, v_image_index, get(p, v_image_index).Real() + 1); }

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
      if (frame == kGo) gametest::GoToLevel(c.room, {c.step});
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
                                                         Glide}),
                         testing::PrintToStringParamName());

}  // namespace
