// What a frame of the game draws for nothing, room by room: no game shader left set where
// it draws what the engine's own shader draws (the runner then copies the finished room
// to the window instead of shading every pixel again), no picture layer shown at alpha 0,
// no colour drawn under an opaque picture that tiles the whole view, no piece's picture
// blended at alpha 0, and no piece drawing what cannot show. That the pictures stay the
// same is the screen suite's to see.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "game_run.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device_state.h"
#include "platform/gpu.h"
#include "platform/gpu_backends.h"
#include "kit/kit.h"
#include "scripts.h"

namespace {

using namespace kit;
using gametest::Builtin;
using gametest::GameRun;

constexpr int kGo = 3;     // the frame that sends the game to the room
constexpr int kLook = 30;  // frames later: fades and layer switches have settled

struct RoomCase {
  const char* name;
  int32_t room;
};

std::ostream& operator<<(std::ostream& out, const RoomCase& c) { return out << c.name; }

bool Truthy(const Value& v) { return v.Real() > 0.5; }

// The room's layers that shade a whole view and show nothing, as text; "" for none.
std::string LayersDrawnForNothing() {
  std::string problems;
  const double shaderBg = Builtin("layer_get_depth", Builtin("layer_get_id", "ShaderBg")).Real();
  bool colourShown = false, covered = false;
  const Value layers = Builtin("layer_get_all");
  for (int32_t k = 0; k < layers.Length(); ++k) {
    const Value layer = layers.At(k);
    const Value element = Builtin("layer_background_get_id", layer);
    if (element.Real() < 0) continue;
    const std::string name = Builtin("layer_get_name", layer).Text();
    const bool shown = Truthy(Builtin("layer_get_visible", layer)) &&
                       Truthy(Builtin("layer_background_get_visible", element));
    const double alpha = Builtin("layer_background_get_alpha", element).Real();
    if (shown && alpha <= 0) problems += name + " is drawn at alpha 0; ";
    if (name == "Background") {
      colourShown = shown;
    } else if (shown && alpha >= 1 && Builtin("layer_get_depth", layer).Real() > shaderBg &&
               Truthy(Builtin("layer_background_get_htiled", element)) &&
               Truthy(Builtin("layer_background_get_vtiled", element))) {
      covered = true;  // opaque, drawn with blending off, over every pixel of the view
    }
  }
  if (covered && colourShown) problems += "the Background colour is drawn under a picture that covers it; ";
  return problems;
}

class FrameCostTest : public gametest::GameRunTest, public testing::WithParamInterface<RoomCase> {};

// At brightness 0 the frame ends with no game shader set, and no layer shades for nothing.
TEST_P(FrameCostTest, NothingIsShadedForNothing) {
  const RoomCase& c = GetParam();
  std::string layers = "not looked at";
  double shader = -2;
  const GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) {
      global(v_brightness) = 0;
      global(v_points) = 0;
      global(v_level) = 1;
      if (c.room != rm_Start) room_goto(c.room);
    }
    if (frame != kGo + kLook) return false;
    layers = LayersDrawnForNothing();
    shader = Builtin("shader_current").Real();
    return true;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_EQ(layers, "");
  EXPECT_EQ(shader, -1) << "a game shader is left set over the application surface";
}

INSTANTIATE_TEST_SUITE_P(Rooms, FrameCostTest,
                         testing::Values(RoomCase{"Start", rm_Start}, RoomCase{"LevelSelect", rm_LevelSelect},
                                         RoomCase{"KeyMap", rm_KeyMap}, RoomCase{"Primer", rm_Primer},
                                         RoomCase{"HermannGrid", rm_HermannGrid}, RoomCase{"Zollner", rm_Zollner},
                                         RoomCase{"CheckerShadow", rm_CheckerShadow},
                                         RoomCase{"ColoredShadows", rm_ColoredShadows},
                                         RoomCase{"Ehrenstein", rm_Ehrenstein}, RoomCase{"Munker", rm_Munker},
                                         RoomCase{"Cornsweet", rm_Cornsweet}),
                         [](const testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });

// The area, in room pixels, of a frame's triangles whose three corners all carry alpha 0:
// blended, they change no pixel, yet the renderer fills every one of them.
double AreaDrawnAtAlphaZero(const gpu::CaptureLog& log) {
  double area = 0;
  for (const gpu::CapturedDraw& d : log.draws) {
    if (d.topology != gpu::Topology::TriangleList) continue;
    size_t at = 0, colour = 0;
    if (d.stride == sizeof(GRVertexTextured)) {
      at = offsetof(GRVertexTextured, x);
      colour = offsetof(GRVertexTextured, colour);
    } else if (d.stride == sizeof(GRVertexColour)) {
      at = offsetof(GRVertexColour, x);
      colour = offsetof(GRVertexColour, colour);
    } else {
      continue;
    }
    for (uint32_t t = 0; t + 3 <= d.vertexCount && size_t(t + 3) * d.stride <= d.vertices.size(); t += 3) {
      float p[3][2];
      bool unseen = true;
      for (int k = 0; k < 3; ++k) {
        const uint8_t* v = d.vertices.data() + size_t(t + k) * d.stride;
        uint32_t c = 0;
        std::memcpy(p[k], v + at, sizeof p[k]);
        std::memcpy(&c, v + colour, sizeof c);
        unseen = unseen && (c >> 24) == 0;
      }
      if (unseen) area += std::fabs((p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1])) / 2;
    }
  }
  return area;
}

class AlphaZeroTest : public gametest::GameRunTest, public testing::WithParamInterface<RoomCase> {
protected:
  void SetUp() override {
    GameRunTest::SetUp();
    gpu::SetCaptureMode(true);
    // The runner leaves such draws out under the usual blending: the record must show
    // what the game asks for.
    g_GRLeaveOutUnseen = false;
  }
  void TearDown() override {
    g_GRLeaveOutUnseen = true;
    gpu::SetCaptureMode(false);
    GameRunTest::TearDown();
  }
};

// Once a level has settled (the dots out of the round covered, the lines at full alpha),
// its pieces draw nothing at alpha 0: a picture that shows nothing is not drawn at all.
// The level frame itself still draws one column of about 85 x 1282 room pixels at alpha 0
// in every level, whatever its pieces (a pixel to spare each way here); the pieces may add
// nothing to it: their smallest picture, a dot of 40 x 40, would not fit in the spare.
constexpr double kFrameColumnArea = 86.0 * 1283.0;

TEST_P(AlphaZeroTest, PiecesDrawNothingAtAlphaZero) {
  const RoomCase& c = GetParam();
  double area = -1;
  size_t draws = 0;
  const GameRun r = Run({}, [&](int frame) {
    gpu::CaptureLog* log = GR_D3D_Device ? GR_D3D_Device->Capture() : nullptr;
    if (!log) return true;
    if (frame == kGo) {
      global(v_points) = 0;
      global(v_level) = 1;
      room_goto(c.room);
    }
    if (frame == kGo + kLook) {
      area = AreaDrawnAtAlphaZero(*log);
      draws = log->draws.size();
      return true;
    }
    log->Clear();
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  ASSERT_GT(draws, 0u) << "the frame was not recorded";
  EXPECT_LE(area, kFrameColumnArea) << "pixels drawn at alpha 0 in " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Rooms, AlphaZeroTest,
                         testing::Values(RoomCase{"HermannGrid", rm_HermannGrid}, RoomCase{"Zollner", rm_Zollner},
                                         RoomCase{"AnomalousMotion", rm_AnomalousMotion}),
                         [](const testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });

class BrightnessShaderTest : public gametest::GameRunTest {};

// Any other brightness still reaches the whole picture through the brightness shader,
// which therefore stays set when the room's drawing ends.
TEST_F(BrightnessShaderTest, ABrightnessKeepsItsShaderOverTheRoom) {
  double shader = -2;
  const GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) {
      global(v_brightness) = 0.05;
      room_goto(rm_LevelSelect);
    }
    if (frame != kGo + kLook) return false;
    shader = Builtin("shader_current").Real();
    return true;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(shader, shd_bright_sprite);
}

// ---- pieces that would draw what cannot show ---------------------------------------------

struct HiddenDrawCase {
  const char* name;
  int32_t room;
  int step;  // 1 for none, else the difficulty step switched on
  // How many of the level's draws change no pixel now: each would be a shape or sprite
  // of at least four vertices.
  std::function<int()> hidden;
  // Makes those draws show (the picture then needs them).
  std::function<void()> reveal;
};

std::ostream& operator<<(std::ostream& out, const HiddenDrawCase& c) { return out << c.name; }

template <class F>
int CountPieces(int32_t object, F&& pred) {
  int n = 0;
  for (int32_t k = 0; k < instance_number(object); ++k)
    if (pred(instance_find(object, k))) ++n;
  return n;
}

std::vector<HiddenDrawCase> HiddenDrawCases() {
  constexpr int32_t kMid = 0x808080;
  return {
      // The title sequence's Cornsweet: squares of the background's grey show nothing at
      // brightness 0; a brightness shades them, so they are drawn again.
      {"CornsweetSquaresOfTheBackground", rm_Cornsweet, 3,
       [] { return CountPieces(o_cornsweet, [&](CInstance* p) { return var(p, v_clr).I32() == kMid; }); },
       [] { global(v_brightness) = 0.05; }},
      // The Hermann grid's covers stay out until their dot starts to vanish.
      {"HermannCoversBeforeTheyFall", rm_HermannGrid, 1,
       [] { return CountPieces(o_scintdot, [](CInstance* p) { return var(p, v_vanish).Real() == 0; }); },
       [] {
         for (int32_t k = 0; k < instance_number(o_scintdot); ++k) var(instance_find(o_scintdot, k), v_vanish) = 0.05;
       }},
  };
}

class HiddenDrawTest : public gametest::GameRunTest, public testing::WithParamInterface<HiddenDrawCase> {};

// A frame leaves out the draws that cannot show, and draws them again once they would.
TEST_P(HiddenDrawTest, DrawsThatShowNothingAreLeftOutUntilTheyShow) {
  const HiddenDrawCase& c = GetParam();
  constexpr int kQuiet = kGo + kLook, kShown = kQuiet + 1;
  uint64_t before = 0, quiet = 0, shown = 0;
  int hidden = -1;
  const GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) {
      global(v_brightness) = 0;
      global(v_points) = 25;
      if (c.step > 1) global(v_distractions).Elem(c.step - 2) = 1;
      room_goto(c.room);
    }
    const uint64_t now = g_GRBatchStats.verticesDrawn;
    if (frame == kQuiet - 1) before = now;
    if (frame == kQuiet) {
      quiet = now - before;
      hidden = c.hidden();
      c.reveal();
      before = now;
    }
    if (frame != kShown) return false;
    shown = now - before;
    return true;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_GT(hidden, 4);
  EXPECT_GE(shown, quiet + 4 * uint64_t(hidden)) << quiet << " vertices before, " << shown << " after";
}

INSTANTIATE_TEST_SUITE_P(Levels, HiddenDrawTest, testing::ValuesIn(HiddenDrawCases()),
                         [](const testing::TestParamInfo<HiddenDrawCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
