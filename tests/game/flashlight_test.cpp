// The flashlight's darkness where one room pixel is a pixel: its hole's square as the mask's
// texels drawn 1:1 and plain rectangles round it, read back against the one rectangle through
// the clip shader that it replaces (global layerpictures).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "level_round.h"
#include "surface_pixels.h"

namespace {

using namespace kit;
using gametest::Differing;
using gametest::GameRun;

struct FlashlightCase {
  const char* name;
  double position;  // where on its path the spot is held
  double alpha;
};

std::ostream& operator<<(std::ostream& out, const FlashlightCase& c) { return out << c.name; }

class FlashlightTest : public gametest::LevelRoundTest, public testing::WithParamInterface<FlashlightCase> {};

// The anomalous-motion room's flashlight step, with the spot and the discs held still so
// that two frames show the same moment: the frame drawn the cheap way and the frame drawn
// whole have every pixel the same, wherever the spot stands (its square partly off the
// view too) and however dark it is.
TEST_P(FlashlightTest, MaskSquareAndPlainRectanglesDrawTheWholeDarkness) {
  const FlashlightCase& c = GetParam();
  constexpr int kHeld = kDealt + 10;
  std::vector<uint8_t> around, whole;
  double spotX = -1;
  GameRun r = Run({}, [&](int frame) {
    StartLevel(frame, rm_AnomalousMotion, 1);
    if (frame == kGo) {
      global(v_layerpictures) = 0;
      global(v_distractions).Elem(5 - 2) = 1;
    }
    if (frame == kHeld) {
      CInstance* light = instance_find(o_flashlight, 0);
      if (!light) return true;
      set(light, v_path_speed, 0);
      set(light, v_path_position, c.position);
      set(light, v_image_alpha, c.alpha);
      for (CInstance* disc : Pieces(o_anomalouscircle)) {
        set(disc, v_alarm, -1, 0);
        set(disc, v_alarm, -1, 1);
        set(disc, v_image_speed, 0);
      }
    }
    if (frame == kHeld + 1) {
      spotX = get(instance_find(o_flashlight, 0), v_x).Real();
      around = gametest::ApplicationSurfacePixels();
      global(v_layerpictures) = 1;
    }
    if (frame == kHeld + 2) {
      whole = gametest::ApplicationSurfacePixels();
      global(v_layerpictures) = 0;
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  ASSERT_EQ(around.size(), size_t(1280) * 720 * 4) << "no flashlight, or no frame read";
  EXPECT_EQ(Differing(around, whole), 0u) << "spot at x " << spotX;
}

INSTANTIATE_TEST_SUITE_P(Flashlight, FlashlightTest,
                         testing::Values(FlashlightCase{"PathStart", 0, 0.5}, FlashlightCase{"Quarter", 0.25, 0.5},
                                         FlashlightCase{"Half", 0.5, 0.5}, FlashlightCase{"Lighter", 0.75, 0.35}),
                         [](const testing::TestParamInfo<FlashlightCase>& info) { return std::string(info.param.name); });

}  // namespace
