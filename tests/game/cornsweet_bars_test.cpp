// The Cornsweet room's grey bars between the rows, drawn only where the pieces reach
// under them when the background is their grey: the frames read back are pixel for pixel
// those with the whole bars (the global `layerpictures` draws them whole).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game_run.h"
#include "surface_pixels.h"

namespace {

using namespace kit;
using gametest::Differing;
using gametest::GameRun;

constexpr int kGo = 3;          // the frame that sends the game to the level
constexpr int kSet = 5 + 30;    // the deal is done and every fade is over

struct BarsCase {
  const char* name;
  int step;  // the difficulty step on
};

std::ostream& operator<<(std::ostream& out, const BarsCase& c) { return out << c.name; }

class CornsweetBarsTest : public gametest::GameRunTest, public testing::WithParamInterface<BarsCase> {};

TEST_P(CornsweetBarsTest, PartBarsShowTheWholeBars) {
  const BarsCase& c = GetParam();
  std::vector<uint8_t> part, whole;
  std::vector<double> xs;
  // A display wide enough for the game's 1280 x 720 window: one room pixel a pixel.
  setenv("VX_HEADLESS_DISPLAY", "1920x1080", 1);
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) gametest::GoToLevel(rm_Cornsweet, {c.step});
    if (frame < kSet - 1) return false;
    // The swinging edges, the scrolling rows and the gliding rings held where they are, so
    // that two frames draw the same.
    if (CInstance* controller = instance_find(o_corncontroller, 0)) var(controller, v_colorsin) = 0.5;
    for (int32_t k = 0, rings = instance_number(o_movingring); k < rings; ++k) {
      set(instance_find(o_movingring, k), v_path_speed, 0);
    }
    const int32_t n = instance_number(o_cornsweet);
    for (int32_t k = 0; k < n; ++k) {
      CInstance* piece = instance_find(o_cornsweet, k);
      if (frame == kSet - 1) xs.push_back(get(piece, v_x).Real());
      if (size_t(k) < xs.size()) set(piece, v_x, xs[size_t(k)]);
    }
    if (frame == kSet) {
      part = gametest::ApplicationSurfacePixels();
      global(v_layerpictures) = 1;
    }
    if (frame == kSet + 1) {
      whole = gametest::ApplicationSurfacePixels();
      return true;
    }
    return false;
  });
  unsetenv("VX_HEADLESS_DISPLAY");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  ASSERT_EQ(part.size(), size_t(1280) * 720 * 4);
  EXPECT_EQ(Differing(part, whole), 0u);
}

INSTANTIATE_TEST_SUITE_P(Steps, CornsweetBarsTest,
                         testing::Values(BarsCase{"Squares", 2}, BarsCase{"Swinging", 3}, BarsCase{"Rings", 4},
                                         BarsCase{"Scrolling", 5}),
                         [](const testing::TestParamInfo<BarsCase>& info) { return std::string(info.param.name); });

}  // namespace
