// The GPU state builtins: what each setter stores and its getter reads back, the array
// forms, push and pop, the whole state through a ds_map, and the family's registration by
// format version.
#include "data/ds.h"
#include "data/ds_types.h"
#include "draw_families.h"
#include "gfx/gpu_state.h"

namespace drawtest {
namespace {

// Drives the GPU state builtins by name and checks the render and sampler states they store, the
// values their getters answer and the errors they report. Each fixture test starts from the
// default states and puts them back, because the states are shared by the whole process. Do and
// DoArray pass the same values as separate arguments or as one array; Reals and CallReal read the
// answers. The whole-state test also needs the ds_map builtins, which the fixture registers. The
// registration test stands outside the fixture because it empties and refills the function table.
class GpuBuiltins : public GrCaptureTest {
protected:
  void SetUp() override {
    GrCaptureTest::SetUp();
    EnsureDrawFamilies();
    int32_t id = -1;
    // The function table outlives a test, so the ds functions are added only when a lookup shows
    // they are not there yet.
    if (!Function_Find("ds_map_destroy", &id)) InitDSFunctions();
    GR_State_SetDefaults();
  }
  void TearDown() override {
    GR_State_SetDefaults();
    GrCaptureTest::TearDown();
  }
  // Wraps the values in a single array argument, to reach the array form of a setter.
  static void DoArray(const char* name, std::vector<double> values) {
    std::vector<RValue> args;
    args.push_back(Array(values));
    RValue r = CallValues(name, std::move(args));
    RValue_Free(&r);
  }
  ErrorLog errors;
};

TEST_F(GpuBuiltins, SettersStoreTheirStatesAndGettersReadThemBack) {
  // Argument i becomes bit i of the mask, and any non-zero value counts as on: {1, 0, 5, 0} gives
  // 1 + 4 = 5 and reads back as 1, 0, 1, 0. The array {0, 1, 0, 1} below gives 2 + 8 = 10.
  Do("gpu_set_colourwriteenable", {1, 0, 5, 0});
  EXPECT_EQ(GR_State_GetRenderState(RS_COLORWRITEENABLE), 5u);
  EXPECT_EQ(Reals(Call("gpu_get_colourwriteenable", {})), (std::vector<double>{1, 0, 1, 0}));
  DoArray("gpu_set_colorwriteenable", {0, 1, 0, 1});
  EXPECT_EQ(GR_State_GetRenderState(RS_COLORWRITEENABLE), 10u);

  // The colour is stored with its top byte set to 0xff, and the getter answers that whole word,
  // not the colour that was passed in.
  Do("gpu_set_fog", {1, 0x0000ff, 10, 100});
  EXPECT_EQ(GR_State_GetRenderState(RS_FOGCOLOR), 0xff0000ffu);
  EXPECT_EQ(Reals(Call("gpu_get_fog", {})), (std::vector<double>{1, double(0xff0000ffu), 10, 100}));
  // Off, only the switch changes.
  Do("gpu_set_fog", {0, 0x00ff00, 20, 30});
  EXPECT_EQ(Reals(Call("gpu_get_fog", {})), (std::vector<double>{0, double(0xff0000ffu), 10, 100}));

  Do("gpu_set_zwriteenable", {0});
  Do("gpu_set_ztestenable", {1});
  Do("gpu_set_cullmode", {2});
  Do("gpu_set_zfunc", {7});
  Do("gpu_set_alphatestref", {40});
  EXPECT_EQ(0.0, CallReal("gpu_get_zwriteenable", {}));
  EXPECT_EQ(1.0, CallReal("gpu_get_ztestenable", {}));
  EXPECT_EQ(2.0, CallReal("gpu_get_cullmode", {}));
  EXPECT_EQ(7.0, CallReal("gpu_get_zfunc", {}));
  EXPECT_EQ(40.0, CallReal("gpu_get_alphatestref", {}));

  Do("gpu_set_texrepeat", {1});
  // Repeat is stored inverted, as a clamp state of 0, and the form without a stage writes all
  // eight stages.
  for (int stage = 0; stage < 8; ++stage) EXPECT_EQ(GR_State_GetSamplerState(stage, SS_CLAMPU), 0u) << stage;
  EXPECT_EQ(1.0, CallReal("gpu_get_texrepeat", {}));
  // Only stage 3 changes, so the getter without a stage still answers 0.
  Do("gpu_set_tex_mip_bias_ext", {3, -1.5});
  EXPECT_EQ(-1.5, CallReal("gpu_get_tex_mip_bias_ext", {3}));
  EXPECT_EQ(0.0, CallReal("gpu_get_tex_mip_bias", {}));
  // Stages run 0..7. For stage 8 the bias getter answers -1 and the filter getter 0, and neither
  // reports an error.
  EXPECT_EQ(-1.0, CallReal("gpu_get_tex_mip_bias_ext", {8}));
  EXPECT_EQ(0.0, CallReal("gpu_get_texfilter_ext", {8}));
  EXPECT_FALSE(errors.Any());
}

// The mode is worked out from the stored factors: the pair 5, 2 reads as mode 1, and a pair that
// belongs to no mode as -1. Separate alpha factors 5, 6 also give -1, although their colour pair
// is 5, 2. The cases run on one state, so the plain pair that follows must switch separate alpha
// off again.
TEST_F(GpuBuiltins, BlendModesAndTheirPairs) {
  struct Case {
    std::vector<double> set;
    const char* builtin;
    double mode;
  } cases[] = {
      {{1}, "gpu_set_blendmode", 1},
      {{7}, "gpu_set_blendmode", 0},  // an unknown mode is the normal one
      {{5, 2, 5, 6}, "gpu_set_blendmode_ext_sepalpha", -1},
      {{5, 2}, "gpu_set_blendmode_ext", 1},
      {{1, 4}, "gpu_set_blendmode_ext", 3},
      {{2, 2}, "gpu_set_blendmode_ext", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.builtin);
    Do(c.builtin, c.set);
    EXPECT_EQ(c.mode, CallReal("gpu_get_blendmode", {}));
  }
  DoArray("gpu_set_blendmode_ext", {5, 4, 99});  // the first two of a longer array
  EXPECT_EQ(Reals(Call("gpu_get_blendmode_ext", {})), (std::vector<double>{5, 4}));
  EXPECT_EQ(0.0, GR_State_GetRenderState(RS_SEPARATEALPHABLENDENABLE));
  EXPECT_FALSE(errors.Any());
  // An array that is too short and a wrong argument count are reported with different messages,
  // and neither is fatal.
  DoArray("gpu_set_blendmode_ext", {5});
  EXPECT_TRUE(Reported(errors, "gpu_set_blendmode_ext() - invalid array (must be 2 values)")) << errors.Last();
  Do("gpu_set_blendmode_ext", {5, 4, 3});
  EXPECT_TRUE(Reported(errors, "gpu_set_blendmode_ext() - should be passed two parameters")) << errors.Last();
  EXPECT_EQ(ErrorLog::fatal, 0);
}

TEST_F(GpuBuiltins, WrongCountsAndRangesChangeNothing) {
  // The expected text has a form feed between "true" and "alse". It is appended as a char because
  // a hex escape written right before the a would take that letter in as another digit.
  const std::string zwrite = std::string("gpu_set_zwriteenable() - wrong number of parameters (takes a single true") +
                             char(0x0c) + "alse parameter)";
  Do("gpu_set_zwriteenable", {0, 1});
  EXPECT_TRUE(Reported(errors, zwrite)) << errors.Last();
  // The refused call carried a 0 first, so a state still at 1 shows that nothing was stored.
  EXPECT_EQ(GR_State_GetRenderState(RS_ZWRITEENABLE), 1u);
  // The message spells the name differently from the builtin called, so a search for the called
  // name would not find it.
  EXPECT_EQ(-1.0, CallReal("gpu_get_tex_mip_filter", {1}));
  EXPECT_TRUE(Reported(errors, "gpu_get_texmipfilter() - shouldn't take any arguments")) << errors.Last();
  RValue r = Call("gpu_get_colourwriteenable", {1});
  // A refused getter answers a plain number instead of its usual array of four.
  EXPECT_EQ(r.Kind(), VALUE_NUMBER);
  RValue_Free(&r);
  EXPECT_TRUE(Reported(errors, "gpu_get_colorwriteenable_r() - shouldn't take any arguments")) << errors.Last();

  // Values outside 1..16 are reported on standard output and not in the error log, so the output
  // is captured. A stage past 7 prints nothing at all.
  testing::internal::CaptureStdout();
  Do("gpu_set_tex_max_aniso", {17});
  Do("gpu_set_tex_max_aniso", {0});
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("gpu_set_tex_max_aniso() - value must be between 1 and 16"), std::string::npos) << log;
  testing::internal::CaptureStdout();
  Do("gpu_set_tex_max_aniso_ext", {9, 4});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  for (int stage = 0; stage < 8; ++stage) EXPECT_EQ(GR_State_GetSamplerState(stage, SS_MAXANISOTROPY), 16u);
  EXPECT_EQ(ErrorLog::fatal, 0);
}

TEST_F(GpuBuiltins, TheWholeStateTravelsThroughAMap) {
  // The call creates a new map, which the caller must destroy.
  const int32_t map = int32_t(CallReal("gpu_get_state", {}));
  CDS_Map* m = DsMap_Get(map);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Size(), 98);
  RValue key;
  RValue_MakeString(&key, "fogend");
  ASSERT_NE(m->Find(&key), nullptr);
  EXPECT_EQ(m->Find(&key)->value.real, 1.0);
  // Per-stage entries end in their stage number, here stage 7.
  RValue_SetString(&key, "maxmip7");
  ASSERT_NE(m->Find(&key), nullptr);
  EXPECT_EQ(m->Find(&key)->value.real, 16.0);
  RValue_Free(&key);

  // Change everything, then the map brings the start state back.
  Do("gpu_set_blendmode", {1});
  Do("gpu_set_fog", {1, 0x123456, 5, 6});
  Do("gpu_set_tex_min_mip", {2.5});
  Do("gpu_set_texfilter", {0});
  Do("gpu_set_state", {double(map)});
  EXPECT_EQ(0.0, CallReal("gpu_get_blendmode", {}));
  // The starting fog is off, with colour 0 and a range of 0 to 1, in line with the fogend of 1
  // found in the map.
  EXPECT_EQ(Reals(Call("gpu_get_fog", {})), (std::vector<double>{0, 0, 0, 1}));
  EXPECT_EQ(0.0, CallReal("gpu_get_tex_min_mip_ext", {5}));
  EXPECT_EQ(1.0, CallReal("gpu_get_texfilter", {}));
  Do("ds_map_destroy", {double(map)});

  // One stage's entry changes that stage only; a stage past 7 changes nothing.
  const int32_t one = int32_t(DsMap_Create());
  // The digits after the name select the stage: 3 is applied, 12 is out of range, and an unknown
  // key is skipped. None of them reports an error.
  DsMap_AddReal(one, "minfilter3", 0);
  DsMap_AddReal(one, "minfilter12", 0);
  DsMap_AddReal(one, "nothing", 5);
  Do("gpu_set_state", {double(one)});
  for (int stage = 0; stage < 8; ++stage)
    EXPECT_EQ(GR_State_GetSamplerState(stage, SS_MINFILTER), stage == 3 ? 0u : 1u) << stage;
  Do("ds_map_destroy", {double(one)});
  EXPECT_FALSE(errors.Any());
  // The map is destroyed by now, so its old index must be reported as invalid.
  Do("gpu_set_state", {double(one)});
  EXPECT_TRUE(Reported(errors, "gpu_set_state() - ds_map index is invalid")) << errors.Last();
}

// One render state and one sampler state are changed between push and pop, and both must return to
// their earlier values.
TEST_F(GpuBuiltins, PushAndPopRestoreTheRequestedStates) {
  Do("gpu_push_state", {});
  Do("gpu_set_cullmode", {1});
  Do("gpu_set_tex_repeat_ext", {2, 0});
  EXPECT_EQ(0.0, CallReal("gpu_get_tex_repeat_ext", {2}));
  Do("gpu_pop_state", {});
  EXPECT_EQ(0.0, CallReal("gpu_get_cullmode", {}));
  EXPECT_EQ(1.0, CallReal("gpu_get_tex_repeat_ext", {2}));
  EXPECT_EQ(0.0, CallReal("draw_flush", {}));
  EXPECT_EQ(0.0, CallReal("draw_texture_flush", {}));
}

// Legacy games get the d3d_* rows and the older blend switch, version-2 games the matrix
// stack, the gpu_* rows and the lights; both the matrices and the flushes.
TEST(Init3DFunctions, TheRowsFollowTheFormatVersion) {
  // The table is emptied before each registration, so the row count belongs to one format version
  // alone.
  Function_Free();
  Init3DFunctionsFor(false);
  EXPECT_EQ(Init3DFunctions_RowCount(), 103);
  Function_Free();
  Init3DFunctionsFor(true);
  EXPECT_EQ(Init3DFunctions_RowCount(), 104);
  EXPECT_EQ(Function_BindFaults(), "");
  Function_Free();
  // Version-2 games draw in white from the start.
  EXPECT_EQ(GR_Draw_GetColour(), 0xffffffffu);
  // Registering the version-2 rows changed the shared draw colour, which would otherwise carry
  // over into later tests.
  GR_Draw_ResetColour();
}

}  // namespace
}  // namespace drawtest
