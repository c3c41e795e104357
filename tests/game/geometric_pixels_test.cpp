// The geometric levels' drawing shortcuts read back against the drawing they replace: the
// Orbison composite (taken where one room pixel is one pixel of the application surface)
// every pixel the same, the contour's inducer parts within two levels at filtered edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game_run.h"
#include "round_play.h"
#include "scripts.h"
#include "surface_pixels.h"

namespace {

using namespace kit;
using gametest::Builtin;
using gametest::Differing;
using gametest::GameRun;

constexpr int kGo = 3;     // the frame that sends the game to the level
constexpr int kDealt = 5;  // one step after the deal

// Runs on a display wide enough for the game's 1280 x 720 window: one room pixel a pixel.
class PixelForPixelTest : public gametest::GameRunTest {
protected:
  void SetUp() override {
    gametest::GameRunTest::SetUp();
    setenv("VX_HEADLESS_DISPLAY", "1920x1080", 1);
  }
  void TearDown() override {
    unsetenv("VX_HEADLESS_DISPLAY");
    gametest::GameRunTest::TearDown();
  }
};

struct OrbisonCase {
  const char* name;
  int step;
  bool won;
  double movex;  // where the scrolling pattern is held, before the step's move
};

std::ostream& operator<<(std::ostream& out, const OrbisonCase& c) { return out << c.name; }

class OrbisonCompositeTest : public PixelForPixelTest, public testing::WithParamInterface<OrbisonCase> {};

// Once the pattern settles, the room's colour and the pattern show as one copy of a
// composite, pixel for pixel what the room's colour and the layer draw, wherever the
// pattern stands; a lost composite is made again the next frame. Leaving the room frees it.
TEST_P(OrbisonCompositeTest, SettledPatternIsOneCopyOfTheSamePixels) {
  const OrbisonCase& c = GetParam();
  constexpr int kSettled = kDealt + 30;  // the fades of ten and twenty steps are over
  std::vector<uint8_t> copied, rebuilt, layered;
  bool existed = false, layerDrawn = true, remade = false, freedElsewhere = false;
  double lost = -1;
  auto composite = [] { return global(v_orbisoncomposite); };
  auto exists = [&] { return truthy(Builtin("surface_exists", composite())); };
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) gametest::GoToLevel(rm_Ehrenstein, {c.step});
    if (frame == kDealt && c.won) global(v_won) = 1;
    if (frame >= kDealt && frame < kSettled + 3) var(instance_find(o_ehrencontroller, 0), v_movex) = c.movex;
    if (frame == kSettled) {
      existed = exists();
      layerDrawn = truthy(Builtin("layer_background_get_visible", var(instance_find(o_ehrencontroller, 0), v_orb_bg)));
      copied = gametest::ApplicationSurfacePixels();
      // As a lost surface: gone before the next frame's draw.
      lost = composite().Real();
      if (exists()) Builtin("surface_free", composite());
    }
    if (frame == kSettled + 1) {
      remade = exists();
      rebuilt = gametest::ApplicationSurfacePixels();
      // The next frame sees the pattern as just changed: the layer draws it.
      var(instance_find(o_ehrencontroller, 0), v_orbisonseen) = "";
    }
    if (frame == kSettled + 2) {
      layered = gametest::ApplicationSurfacePixels();
      room_goto(rm_MullerLyer);
    }
    if (frame == kSettled + 5) {
      freedElsewhere = !exists() && lt(composite(), 0) && (lost < 0 || !truthy(Builtin("surface_exists", lost)));
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  ASSERT_EQ(copied.size(), size_t(1280) * 720 * 4);
  EXPECT_TRUE(existed);
  EXPECT_FALSE(layerDrawn);
  EXPECT_TRUE(remade);
  EXPECT_EQ(Differing(copied, layered), 0u);
  EXPECT_EQ(Differing(rebuilt, layered), 0u);
  EXPECT_TRUE(freedElsewhere);
}

INSTANTIATE_TEST_SUITE_P(Orbison, OrbisonCompositeTest,
                         testing::Values(OrbisonCase{"Still", 4, false, 0}, OrbisonCase{"Scrolled", 5, false, 36},
                                         OrbisonCase{"ScrolledToTheEnd", 5, false, 74},
                                         OrbisonCase{"FadedAfterTheWin", 4, true, 0}),
                         [](const testing::TestParamInfo<OrbisonCase>& info) { return std::string(info.param.name); });

// ---- the illusory contour's inducers --------------------------------------------------

struct ContourCase {
  const char* name;
  std::vector<int> steps;  // difficulty steps on (none: the first step)
  bool won;
};

std::ostream& operator<<(std::ostream& out, const ContourCase& c) { return out << c.name; }

class ContourInducerTest : public PixelForPixelTest, public testing::WithParamInterface<ContourCase> {};

// The largest difference of one colour channel between two reads of the same size.
int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

// The inducers drawn as the square around their sector show the frame the whole images
// draw: the renderer interpolates a smaller quad's texture coordinates with its own
// rounding (its corners snap to the sub-pixel grid apart from the whole quad's), so a
// filtered edge pixel may come out a level or two apart, nothing more. The same
// moment of the room is drawn twice: its turning and fading state is put back after the
// first drawing, so the room's step makes the same moves again.
TEST_P(ContourInducerTest, DiscPartsDrawTheWholeImagesFrame) {
  const ContourCase& c = GetParam();
  constexpr int kShown = kDealt + 20;
  struct Held {
    std::vector<double> angles, alphas;
    double mouths[4] = {0, 0, 0, 0};
  } held;
  const GameVarRef* mouthVars[4] = {&v_triopenedmouth, &v_triopendir, &v_squareopenedmouth, &v_squareopendir};
  auto hold = [&](bool restore) {
    CInstance* control = instance_find(o_contourcontrol, 0);
    for (int i = 0; i < 4; ++i) {
      if (restore) var(control, *mouthVars[i]) = held.mouths[i];
      else held.mouths[i] = var(control, *mouthVars[i]).Real();
    }
    size_t k = 0;
    for (CInstance* p : gametest::Instances(o_contourobject)) {
      if (!restore) {
        held.angles.push_back(get(p, v_image_angle).Real());
        held.alphas.push_back(var(p, v_alph).Real());
      } else if (k < held.angles.size()) {
        set(p, v_image_angle, held.angles[k]);
        var(p, v_alph) = held.alphas[k];
      }
      ++k;
    }
  };
  std::vector<uint8_t> parts, whole;
  size_t pieces = 0;
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) {
      global(v_layerpictures) = 0;
      gametest::GoToLevel(rm_IllusoryContour, c.steps);
    }
    if (frame == kDealt && c.won) global(v_won) = 1;
    if (frame == kShown) {
      pieces = gametest::Instances(o_contourobject).size();
      hold(false);
    }
    if (frame == kShown + 1) {
      parts = gametest::ApplicationSurfacePixels();
      hold(true);
      global(v_layerpictures) = 1;
    }
    if (frame == kShown + 2) {
      whole = gametest::ApplicationSurfacePixels();
      global(v_layerpictures) = 0;
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_GT(pieces, 8u);
  ASSERT_EQ(parts.size(), size_t(1280) * 720 * 4);
  const size_t differing = Differing(parts, whole);
  EXPECT_LE(LargestDifference(parts, whole), 2) << differing << " pixels differ";
  EXPECT_LE(differing, size_t(1280) * 720 / 500);
}

INSTANTIATE_TEST_SUITE_P(Contour, ContourInducerTest,
                         testing::Values(ContourCase{"Squares", {}, false}, ContourCase{"Triangles", {2}, false},
                                         ContourCase{"TurningTriangles", {4}, false},
                                         ContourCase{"TurningMixedShapes", {4, 5}, false},
                                         ContourCase{"FadingAfterTheWin", {5}, true}),
                         [](const testing::TestParamInfo<ContourCase>& info) { return std::string(info.param.name); });

}  // namespace
