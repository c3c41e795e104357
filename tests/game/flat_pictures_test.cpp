// Pictures made of flat rectangles that a level draws as those rectangles where one room
// pixel is one pixel of the application surface: every pixel must be the one the sprite
// draws. Each case draws the level's pieces twice through their own draw code, into the
// application surface (rectangles) and into a surface of its size (the sprites), and
// compares the two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game_run.h"
#include "gfx/gr_frame.h"
#include "gfx/gr_targets.h"
#include "gfx/surface.h"
#include "round_play.h"
#include "surface_pixels.h"
#include "scripts.h"

namespace {

using namespace kit;
using gametest::Builtin;
using gametest::GameRun;
using gametest::Differing;
using gametest::Instances;
using gametest::SurfacePixels;

constexpr int kGo = 3;     // the frame that sends the game to the level
constexpr int kDealt = 5;  // one step after the deal

// The pieces' own drawing (user event 1), largest depth first as the room draws them, into
// `target` cleared to opaque black, with blending as given.
std::vector<uint8_t> DrawPieces(int32_t target, const std::vector<int32_t>& objects, bool blending) {
  std::vector<CInstance*> pieces;
  for (int32_t o : objects)
    for (CInstance* p : Instances(o)) pieces.push_back(p);
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](CInstance* a, CInstance* b) { return get(a, v_depth).Real() > get(b, v_depth).Real(); });
  Builtin("surface_set_target", target);
  Builtin("draw_clear_alpha", 0, 1);
  Builtin("gpu_set_blendenable", blending);
  for (CInstance* p : pieces) event_user(p, p, 1);
  Builtin("gpu_set_blendenable", true);
  Builtin("surface_reset_target");
  return SurfacePixels(target);
}

struct Case {
  const char* name;
  int32_t room;
  std::vector<int32_t> objects;
  std::vector<int> steps;
  int frames;  // after the deal: where slides and fades stand
  bool won;
  std::function<void()> setUp;  // before the pieces are drawn
};

class FlatPicturesTest : public gametest::GameRunTest, public testing::WithParamInterface<Case> {};

TEST_P(FlatPicturesTest, RectanglesDrawTheSpritesPixels) {
  const Case& c = GetParam();
  setenv("VX_HEADLESS_DISPLAY", "1920x1080", 1);
  std::vector<uint8_t> flat[2], sprites[2];
  bool pixelForPixel = false, elsewhere = true;
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) gametest::GoToLevel(c.room, c.steps);
    if (frame == kDealt && c.won) global(v_won) = 1;
    if (frame != kDealt + c.frames) return false;
    if (c.setUp) c.setUp();
    CInstance* self = instance_find(o_KORVATEL, 0);
    const int32_t app = get(self, v_application_surface).I32();
    const int32_t other = Builtin("surface_create", 1280, 720).I32();
    Builtin("surface_set_target", app);
    pixelForPixel = drawing::DrawsPixelForPixel(self, self);
    Builtin("surface_reset_target");
    Builtin("surface_set_target", other);
    elsewhere = drawing::DrawsPixelForPixel(self, self);
    Builtin("surface_reset_target");
    for (bool blending : {false, true}) {
      flat[blending] = DrawPieces(app, c.objects, blending);
      sprites[blending] = DrawPieces(other, c.objects, blending);
    }
    Builtin("surface_free", other);
    return true;
  });
  unsetenv("VX_HEADLESS_DISPLAY");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_TRUE(pixelForPixel);
  EXPECT_FALSE(elsewhere);
  for (bool blending : {false, true}) {
    EXPECT_EQ(flat[blending].size(), size_t(1280) * 720 * 4);
    EXPECT_EQ(Differing(flat[blending], sprites[blending]), 0u) << "blending " << blending;
  }
}

const Case kCases[] = {
    {"CafeWall", rm_CafeWall, {o_cafewall, o_decocafewall}, {}, 2, false, nullptr},
    {"CafeWallSliding", rm_CafeWall, {o_cafewall, o_decocafewall}, {4}, 37, false, nullptr},
    {"CafeWallFine", rm_CafeWall, {o_cafewall, o_decocafewall}, {5}, 2, false, nullptr},
    {"CafeWallTurned", rm_CafeWall, {o_cafewall, o_decocafewall}, {3}, 2, false, nullptr},
    {"CafeWallWon", rm_CafeWall, {o_cafewall, o_decocafewall}, {}, 12, true, nullptr},
    {"ColoredShadows", rm_ColoredShadows, {o_colorparent}, {}, 2, false, nullptr},
    {"ColoredShadowsBlending", rm_ColoredShadows, {o_colorparent}, {4}, 30, false, nullptr},
    {"ColoredShadowsDrifting", rm_ColoredShadows, {o_colorparent}, {3}, 20, false, nullptr},
    {"ColoredShadowsTurning", rm_ColoredShadows, {o_colorparent}, {2}, 20, false, nullptr},
    {"ColoredShadowsRound", rm_ColoredShadows, {o_colorparent}, {5}, 2, false, nullptr},
    // Drifting pieces stand between pixel rows, a step further every frame.
    {"ColoredShadowsDriftingOn", rm_ColoredShadows, {o_colorparent}, {3}, 21, false, nullptr},
    {"ColoredShadowsDriftingFurther", rm_ColoredShadows, {o_colorparent}, {3}, 22, false, nullptr},
    {"ColoredShadowsRoundDrifting", rm_ColoredShadows, {o_colorparent}, {3, 5}, 23, false, nullptr},
    {"ColoredShadowsRoundDriftingOn", rm_ColoredShadows, {o_colorparent}, {3, 5}, 24, false, nullptr},
    {"ColoredShadowsRoundBlending", rm_ColoredShadows, {o_colorparent}, {4, 5}, 30, false, nullptr},
    {"ColoredShadowsWon", rm_ColoredShadows, {o_colorparent}, {}, 12, true,
     [] { var(instance_find(o_colorcontroller, 0), v_backalph) = 0; }},
};

INSTANTIATE_TEST_SUITE_P(Levels, FlatPicturesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
