// The GPU state record: requested against applied, the stack, the legacy setters, and
// what reaches the device state shadow.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/gpu_state.h"
#include "gfx/gr_shadow.h"

namespace {

// Drives a single global state record through its setters and checks two sides of it: the values
// the getters report as requested, and the dirty marks left for states that differ from what was
// last applied. The fixture sets the defaults and applies them first, so a mark seen later comes
// from the test's own calls. GR_State_Apply carries requested values into the device shadow and
// clears the marks. The last test leaves the fixture out and works on the shadow directly.
class GpuStateTest : public ::testing::Test {
protected:
  void SetUp() override {
    GR_State_SetDefaults();
    GR_State_Apply();   // nothing dirty from here on
  }
};

TEST_F(GpuStateTest, BlendModeThereAndBackLeavesNothingDirty) {
  GR_State_SetBlendMode(1);
  EXPECT_TRUE(g_GPUState.anyDirty);
  EXPECT_EQ(GR_State_GetRenderState(RS_DESTBLEND), 2u);
  // The destination factor goes from 6 to 2 and back to 6, the applied value. Dirtiness is a
  // comparison with the applied value, not a note that a setter ran, so this call has to clear the
  // mark again.
  GR_State_SetBlendMode(0);
  EXPECT_FALSE(g_GPUState.anyDirty);
  EXPECT_EQ(g_GPUState.renderDirty, 0u);
}

struct BlendCase { int mode; uint32_t src, dst; };
class GpuBlendModes : public GpuStateTest, public ::testing::WithParamInterface<BlendCase> {};
TEST_P(GpuBlendModes, SetAllFourFactors) {
  const BlendCase& c = GetParam();
  GR_State_SetBlendMode(c.mode);
  EXPECT_EQ(GR_State_GetRenderState(RS_SRCBLEND), c.src);
  EXPECT_EQ(GR_State_GetRenderState(RS_DESTBLEND), c.dst);
  EXPECT_EQ(GR_State_GetRenderState(RS_SRCBLENDALPHA), c.src);
  EXPECT_EQ(GR_State_GetRenderState(RS_DESTBLENDALPHA), c.dst);
}
// Mode 17 lies outside the run 0 to 3 and is expected to give the factors of mode 0, namely 5 and
// 6.
INSTANTIATE_TEST_SUITE_P(Modes, GpuBlendModes,
                         ::testing::Values(BlendCase{0, 5, 6}, BlendCase{1, 5, 2}, BlendCase{2, 5, 4},
                                           BlendCase{3, 1, 4}, BlendCase{17, 5, 6}));

TEST_F(GpuStateTest, The33rdPushIsRefusedAndThePopRestoresThe32nd) {
  for (int i = 0; i < 32; ++i) {
    GR_State_SetRenderState(RS_ALPHAREF, uint32_t(i));
    GR_State_Push();
  }
  // The refused push must not write 99 over the top saved level, which holds 31 from the loop's
  // last round; the pop then brings back 31 and takes the depth from 32 to 31.
  GR_State_SetRenderState(RS_ALPHAREF, 99);
  GR_State_Push();   // logged, changes nothing
  EXPECT_EQ(g_GPUState.depth, 32);
  GR_State_Pop();
  EXPECT_EQ(GR_State_GetRenderState(RS_ALPHAREF), 31u);
  EXPECT_EQ(g_GPUState.depth, 31);
}

TEST_F(GpuStateTest, PopAtTheBottomRestoresLevelZero) {
  GR_State_SetRenderState(RS_ALPHAREF, 7);
  GR_State_Push();
  GR_State_Pop();
  // Popping copies a level out without erasing it, so the saved 7 is still there for the extra
  // pop, and the depth stays at 0 instead of going negative.
  GR_State_SetRenderState(RS_ALPHAREF, 50);
  GR_State_Pop();   // below the bottom: logged, level 0 again
  EXPECT_EQ(GR_State_GetRenderState(RS_ALPHAREF), 7u);
  EXPECT_EQ(g_GPUState.depth, 0);
}

TEST_F(GpuStateTest, OutOfRangeGettersAnswerZero) {
  // Each index here is one past or one before its range: render states run from 0 to 35, sampler
  // stages from 0 to 7 and sampler states from 0 to 9.
  EXPECT_EQ(GR_State_GetRenderState(36), 0u);
  EXPECT_EQ(GR_State_GetRenderState(-1), 0u);
  EXPECT_EQ(GR_State_GetSamplerState(8, 0), 0u);
  EXPECT_EQ(GR_State_GetSamplerState(0, 10), 0u);
  GR_State_SetSamplerState(8, 0, 5);
  EXPECT_FALSE(g_GPUState.anyDirty);
}

TEST_F(GpuStateTest, FogOnSetsFiveStatesAndFogOffOnlyClearsTheSwitch) {
  GR_State_SetFog(true, 0x00123456u, 10, 100);
  EXPECT_EQ(GR_State_GetRenderState(RS_FOGENABLE), 1u);
  EXPECT_EQ(GR_State_GetRenderState(RS_FOGTABLEMODE), 3u);
  EXPECT_EQ(GR_State_GetRenderState(RS_FOGCOLOR), 0xFF123456u);
  EXPECT_EQ(GR_State_GetRenderStateF(RS_FOGSTART), 10.0f);
  EXPECT_EQ(GR_State_GetRenderStateF(RS_FOGEND), 100.0f);
  // Applying first clears the marks of the setup above, so the mask at the end shows what
  // switching off touched: a single bit. The zero colour and distances passed with false are
  // ignored, which is why the end still reads 100.
  GR_State_Apply();
  GR_State_SetFog(false, 0, 0, 0);
  EXPECT_EQ(GR_State_GetRenderState(RS_FOGENABLE), 0u);
  EXPECT_EQ(GR_State_GetRenderStateF(RS_FOGEND), 100.0f);
  EXPECT_EQ(g_GPUState.renderDirty, uint64_t(1) << RS_FOGENABLE);
}

TEST_F(GpuStateTest, AStage7SamplerChangeReachesTheShadowLikeStage0) {
  GR_State_SetInterpolationExt(7, false);
  GR_State_SetRepeatExt(0, true);
  EXPECT_TRUE(g_GPUState.anyDirty);
  GR_State_Apply();
  EXPECT_EQ(g_GRShadow.magFilter[7], 0u);
  EXPECT_EQ(g_GRShadow.minFilter[7], 0u);
  EXPECT_EQ(g_GRShadow.clampU[0], 0u);
  EXPECT_EQ(GR_State_GetAppliedSamplerState(7, SS_MAGFILTER), 0u);
  EXPECT_FALSE(g_GPUState.anyDirty);
  EXPECT_TRUE(GR_State_GetRepeat());
  GR_State_SetRepeat(false);
  EXPECT_FALSE(GR_State_GetRepeat());
  EXPECT_EQ(GR_State_GetSamplerState(5, SS_CLAMPV), 1u);
}

TEST_F(GpuStateTest, ApplyHandsOnlyChangedStatesToTheShadow) {
  // Writes a marker into the shadow behind the record's back. The record still takes its own 0 as
  // applied, so Apply passes over it and ApplyAll is needed to overwrite 1234.
  g_GRShadow.alphaRef = 1234;
  GR_State_SetRenderState(RS_ZFUNC, 8);
  GR_State_Apply();
  EXPECT_EQ(g_GRShadow.depthFunc, 8u);
  EXPECT_EQ(g_GRShadow.alphaRef, 1234u);   // untouched: it was not dirty
  GR_State_ApplyAll();
  EXPECT_EQ(g_GRShadow.alphaRef, 0u);
}

TEST_F(GpuStateTest, ColourWriteAndCullingUseTheirBitLayouts) {
  GR_State_SetColourWrite(true, false, true, false);
  // The first and third switches are on, which sets bits 0 and 2: 1 + 4 = 5.
  EXPECT_EQ(GR_State_GetRenderState(RS_COLORWRITEENABLE), 5u);
  GR_State_SetCulling(true);
  EXPECT_EQ(GR_State_GetRenderState(RS_CULLMODE), 2u);
  GR_State_SetShading(false);
  EXPECT_EQ(GR_State_GetRenderState(RS_SHADEMODE), 1u);
}

TEST(GrShadow, SaveAndRestoreMarkEverythingButTheMatricesStale) {
  GR_Shadow_Reset();
  EXPECT_EQ(g_GRShadow.srcBlend, 2u);
  EXPECT_EQ(g_GRShadow.destBlend, 1u);
  EXPECT_TRUE(g_GRShadowMirrors.lighting);
  GR_Shadow_Save();
  GR_Shadow_SetRenderState(RS_CULLMODE, 2);
  EXPECT_EQ(g_GRShadowMirrors.cullMode, 2u);
  GR_Shadow_Restore();
  EXPECT_EQ(g_GRShadow.cullMode, 0u);
  EXPECT_EQ(g_GRShadowMirrors.cullMode, 0u);
  // The mask covers bits 1 to 13; bit 0 is left out of the check.
  EXPECT_EQ(GR_Shadow_StaleFlags() & 0x3FFEu, 0x3FFEu);
}

}  // namespace
