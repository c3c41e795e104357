// What a frame of the game draws for nothing, room by room: no game shader left set where
// it draws what the engine's own shader draws (the runner then copies the finished room
// to the window instead of shading every pixel again), no picture layer shown at alpha 0,
// no colour drawn under an opaque picture that tiles the whole view, and no piece drawing
// what cannot show. That the pictures stay the same is the screen suite's to see.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "game_run.h"
#include "gfx/gr_batch.h"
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
