// The calls inside the graphics folder that go back up (a target change drawing the
// batch, a clear putting the game's shader aside, the texture table taking the surfaces
// with it, the debug lines naming a texture's group) run through hook rows the lower part
// owns: each row is filled before main by the part that answers it, so a program that
// links both never sees an empty one.
#include <gtest/gtest.h>

#include "gfx/gr_batch.h"
#include "gfx/gr_targets.h"
#include "gfx/shader.h"
#include "gfx/surface.h"
#include "gfx/texture.h"
#include "gfx/texture_group.h"

TEST(GfxHooks, EveryRowIsFilledByThePartThatAnswersIt) {
  EXPECT_EQ(g_GRTextureHooks.flushBatch, &GR_Batch_Flush);
  EXPECT_EQ(g_GRTextureHooks.forgetBatchTexture, &GR_Batch_ForgetTexture);
  EXPECT_EQ(g_GRBatchHooks.suspendShader, &Shader_Suspend);
  EXPECT_EQ(g_GRBatchHooks.resumeShader, &Shader_Resume);
  EXPECT_EQ(g_GRTextureTableHooks.tableFreed, &Surface_ForgetTable);
  ASSERT_NE(g_GRTextureHooks.groupName, nullptr);
  // No group holds the texture: no name (the group lookup answers, not a stand-in).
  TextureGroup_Clear();
  EXPECT_EQ(g_GRTextureHooks.groupName(0), nullptr);
}
