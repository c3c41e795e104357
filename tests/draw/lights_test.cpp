// Fixed-function lights: the light table as draw_light_get reads it back, the index checks,
// and the two copies the back end reads (the game-shader uniforms' source and the built-in
// shaders' light store).
#include <cmath>
#include <vector>

#include "draw/lights.h"
#include "draw_families.h"
#include "gfx/gr_shadow.h"
#include "gfx/shader.h"
#include "legacy3d_fixture.h"

namespace drawtest {
namespace {

class LightsTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureLegacy3D();
    EnsureDrawFamilies();
    Lights_Reset();
  }
  ErrorLog errors;
};

std::vector<double> LightGet(double index) { return Reals(Call("draw_light_get", {index})); }

TEST_F(LightsTest, DrawLightGetReadsBackTheLightTable) {
  struct Case {
    const char* name;
    const char* define;
    std::vector<double> args;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      // Not enabled yet; the direction is stored negated and normalised, with w = 1.
      {"directional", "draw_light_define_direction", {0, 1, 0, 0, 0xffffff}, {0, 0, -1, 0, 0, 1, 4294967295.0}},
      {"direction of any length", "d3d_light_define_direction", {1, 5, 0, 0, 0xffffff}, {0, 0, -1, 0, 0, 1, 4294967295.0}},
      {"point", "draw_light_define_point", {2, 10, 20, 30, 100, 65280}, {0, 1, 10, 20, 30, 100, 4278255360.0}},
      // Each channel comes back as the byte it was.
      {"grey 64", "draw_light_define_point", {3, 0, 0, 0, 1, 0x404040}, {0, 1, 0, 0, 0, 1, 4282400832.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Do(c.define, c.args);
    EXPECT_EQ(LightGet(c.args[0]), c.expected);
  }
  // The zero components of a directional light are negative zeros.
  EXPECT_TRUE(std::signbit(LightGet(0)[3]));
  Do("draw_light_enable", {2, 1});
  EXPECT_EQ(LightGet(2)[0], 1.0);
  EXPECT_FALSE(errors.Any());
}

TEST_F(LightsTest, ALightIndexOutsideZeroToSevenIsReportedAndChangesNothing) {
  struct Case {
    const char* name;
    const char* builtin;
    std::vector<double> args;
    const char* message;
  };
  const char* kIndex = "Light index out of range - must be between 0 and 7 (inclusive)";
  const std::vector<Case> cases = {
      {"enable 8", "draw_light_enable", {8, 1}, kIndex},
      {"enable -1", "d3d_light_enable", {-1, 1}, kIndex},
      {"direction 8", "draw_light_define_direction", {8, 1, 0, 0, 255}, kIndex},
      {"point -3", "draw_light_define_point", {-3, 1, 2, 3, 4, 255}, kIndex},
      {"get 8", "draw_light_get", {8}, "draw_light_get() - light index out of range"},
      {"get without index", "draw_light_get", {},
       "draw_light_get() - wrong number of arguments - should take light index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Error_ResetState();
    g_Error.headless = true;
    RValue r = Call(c.builtin, c.args);
    EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
    RValue_Free(&r);
    EXPECT_TRUE(Reported(errors, c.message)) << errors.Last();
    EXPECT_EQ(ErrorLog::fatal, 0);
  }
  EXPECT_EQ(LightGet(7), (std::vector<double>{0, 0, 0, 0, 0, 0, 0}));
}

// Game shaders get the ambient word as given (alpha 0 when it has none); the built-in
// shaders' store makes it opaque. The store keeps the direction as given and a slot's last
// point range.
TEST_F(LightsTest, TheBackEndCopiesKeepTheirOwnForms) {
  Do("draw_light_define_ambient", {4210752});
  EXPECT_EQ(CallReal("draw_light_get_ambient", {}), 4210752.0);
  EXPECT_EQ(Lights_ShaderState()->ambient, 4210752u);
  const GRLightingSource* store = Lights_Source();
  EXPECT_FLOAT_EQ(store->ambient[0], 64.0f / 255.0f);
  EXPECT_EQ(store->ambient[3], 1.0f);
  EXPECT_NE(GR_Shadow_StaleFlags() & GR_STALE_LIGHTING, 0u);

  Do("draw_light_define_point", {3, 1, 2, 3, 250, 0xff});
  Do("draw_light_define_direction", {3, 0, 0, 2, 0xff});
  EXPECT_EQ(store->lights[3].type, 0);
  EXPECT_EQ(store->lights[3].range, 250.0f);
  EXPECT_EQ(store->lights[3].position[2], 1.0f);
  EXPECT_EQ(Lights_ShaderState()->direction[3][2], -1.0f);
  EXPECT_FALSE(store->lights[3].enabled);
  Do("d3d_light_enable", {3, 1});
  EXPECT_TRUE(store->lights[3].enabled);
  EXPECT_TRUE(Lights_ShaderState()->enabled[3]);

  EXPECT_EQ(CallReal("draw_get_lighting", {}), 0.0);
  Do("d3d_set_lighting", {1});
  EXPECT_EQ(CallReal("draw_get_lighting", {}), 1.0);
  EXPECT_EQ(GR_State_GetRenderState(RS_LIGHTING), 1u);
  EXPECT_TRUE(Lights_ShaderState()->lightingEnabled);
}

}  // namespace
}  // namespace drawtest
