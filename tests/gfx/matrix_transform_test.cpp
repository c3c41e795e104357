// The world transform, its stack, the projection set-ups, 3D mode and the draw depth,
// on a real device (matrices only change through the device layer).
#include <cmath>

#include "gfx/gr_fixture.h"
#include "gfx/matrix.h"
#include "gfx/matrix_transform.h"

namespace {

// Changes the transform, the projection and the depth through GR_ calls, then reads matrices,
// render states and the draw counter back to see what took effect. World() fetches the world
// matrix afresh at each call, so a copy taken earlier keeps its old values for comparison. SetUp
// leaves an identity world for each test; TearDown switches off 3D mode and version2, because both
// are global and would change how a later test's depth is clamped.
class MatrixTransformTest : public GrDeviceTest {
protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    GR_Transform_Reset();
    GR_Transform_SetIdentity();
  }
  void TearDown() override {
    GR_Set3DMode(false);
    GR_Transform_Reset();
    g_GRDevice.version2 = false;
    GrDeviceTest::TearDown();
  }
  static Matrix World() {
    Matrix m;
    GR_GetMatrix(MATRIX_WORLD, &m);
    return m;
  }
};

TEST_F(MatrixTransformTest, TranslationThenRotationKeepsTheDistance) {
  GR_Transform_AddTranslation(10, 0, 0);
  // The origin first moves to (10, 0, 0), and the quarter turn then carries it onto the y axis. In
  // the other order the turn would leave the origin alone and x would end at 10.
  GR_Transform_AddRotationZ(90);
  float x = 0, y = 0, z = 0;
  GR_TransformVertex(&x, &y, &z);
  EXPECT_NEAR(std::sqrt(x * x + y * y), 10.0f, 1e-4f);
  EXPECT_NEAR(x, 0.0f, 1e-4f);  // turned off the x axis: translated first, rotated second
  // The derived slots follow every set.
  Matrix wv, view;
  GR_GetMatrix(MATRIX_VIEW, &view);
  Matrix w = World();
  Matrix_Multiply(&wv, &w, &view);
  Matrix slot;
  GR_GetMatrix(MATRIX_WORLD_VIEW, &slot);
  // Exact equality, not nearness: the slot must hold world times view, with the operands in this
  // order.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(slot.m[i], wv.m[i]);
}

TEST_F(MatrixTransformTest, SetFormsReplaceAndAxisRotationAgreesWithTheAxisBuilders) {
  GR_Transform_SetTranslation(1, 2, 3);
  // Scaling replaces the translation: m[12], the x shift, goes from 1 back to 0, and m[5] holds
  // the y scale.
  GR_Transform_SetScaling(2, 3, 4);
  Matrix w = World();
  EXPECT_EQ(w.m[12], 0.0f);
  EXPECT_EQ(w.m[5], 3.0f);
  // The axis has length 7, so the result agrees with the plain z rotation only if the axis is
  // normalised first.
  GR_Transform_SetRotationAxis(0, 0, 7, 33);
  Matrix axis = World();
  GR_Transform_SetRotationZ(33);
  Matrix z = World();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(axis.m[i], z.m[i], 1e-6f) << i;
}

TEST_F(MatrixTransformTest, StackHoldsFiftyOneEntries) {
  EXPECT_TRUE(GR_TransformStack_IsEmpty());
  for (int i = 0; i < 51; ++i) ASSERT_TRUE(GR_TransformStack_Push()) << i;
  EXPECT_FALSE(GR_TransformStack_Push());
  GR_TransformStack_Clear();
  EXPECT_TRUE(GR_TransformStack_IsEmpty());
}

TEST_F(MatrixTransformTest, PopTopAndDiscard) {
  GR_Transform_SetTranslation(5, 0, 0);
  // Empty: nothing changes.
  EXPECT_FALSE(GR_TransformStack_Pop());
  EXPECT_FALSE(GR_TransformStack_Top());
  EXPECT_FALSE(GR_TransformStack_Discard());
  EXPECT_EQ(World().m[12], 5.0f);

  ASSERT_TRUE(GR_TransformStack_Push());
  GR_Transform_SetTranslation(9, 0, 0);
  ASSERT_TRUE(GR_TransformStack_Top());  // restores without popping
  EXPECT_EQ(World().m[12], 5.0f);
  EXPECT_FALSE(GR_TransformStack_IsEmpty());
  GR_Transform_SetTranslation(9, 0, 0);
  ASSERT_TRUE(GR_TransformStack_Pop());
  EXPECT_EQ(World().m[12], 5.0f);
  EXPECT_TRUE(GR_TransformStack_IsEmpty());

  ASSERT_TRUE(GR_TransformStack_Push());
  GR_Transform_SetTranslation(9, 0, 0);
  ASSERT_TRUE(GR_TransformStack_Discard());  // drops the entry, keeps the world
  EXPECT_EQ(World().m[12], 9.0f);
  EXPECT_TRUE(GR_TransformStack_IsEmpty());
}

TEST_F(MatrixTransformTest, DepthIsClampedOnlyIn3DOrVersion2Games) {
  // Outside 3D mode and with version2 off, 20000 is not cut to the 16000 limit; the depth reads 0.
  GR_SetDepth(20000);
  EXPECT_EQ(GR_GetDepth(), 0.0f);  // older game, 2D
  GR_Set3DMode(true);
  GR_SetDepth(20000);
  EXPECT_EQ(GR_GetDepth(), 16000.0f);
  GR_SetDepth(-123.5f);
  EXPECT_EQ(GR_GetDepth(), -123.5f);
  GR_Set3DMode(false);
  g_GRDevice.version2 = true;
  GR_SetDepth(-20000);
  EXPECT_EQ(GR_GetDepth(), -16000.0f);
}

TEST_F(MatrixTransformTest, StartingThreeDTwiceFlushesOnceAndSwitchesTheDepthTest) {
  Triangle(0, 0, 10, 0, 0, 10, 0xFFFFFFFF);
  uint64_t draws = g_GRBatchStats.drawCalls;
  ASSERT_TRUE(GR_Set3DMode(true));
  EXPECT_EQ(g_GRBatchStats.drawCalls, draws + 1);
  EXPECT_TRUE(GR_Is3DMode());
  EXPECT_EQ(GR_State_GetRenderState(RS_ZENABLE), 1u);
  // Leaves a second triangle waiting, so a needless flush in the repeated call would raise the
  // count to draws + 2.
  Triangle(0, 0, 10, 0, 0, 10, 0xFFFFFFFF);
  ASSERT_TRUE(GR_Set3DMode(true));
  EXPECT_EQ(g_GRBatchStats.drawCalls, draws + 1);  // already on: the batch stays
  GR_Set3DMode(false);
  EXPECT_EQ(GR_State_GetRenderState(RS_ZENABLE), 0u);
}

TEST_F(MatrixTransformTest, OrthoSetUpCentresTheViewAndDisablesCulling) {
  GR_SetProjectionOrtho(100, 50, 200, 100, 0);
  EXPECT_EQ(g_GRFrame.cullDisable, 1);
  Matrix view, proj;
  GR_GetMatrix(MATRIX_VIEW, &view);
  GR_GetMatrix(MATRIX_PROJECTION, &proj);
  // The view's corner (100, 50) plus half its size of 200 x 100 gives (200, 100), which must land
  // on the origin.
  Vec3f centre = Matrix_TransformPoint(view, {200, 100, 0});
  EXPECT_NEAR(centre.x, 0.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 0.0f, 1e-3f);
  EXPECT_EQ(proj.m[0], 2.0f / 200);
  EXPECT_EQ(proj.m[5], 2.0f / -100);
  GR_SetProjectionPerspective(0, 0, 640, 480, 0);
  EXPECT_EQ(g_GRFrame.cullDisable, 0);
  GR_GetMatrix(MATRIX_PROJECTION, &proj);
  EXPECT_EQ(proj.m[0], 2.0f);
  EXPECT_EQ(proj.m[11], 1.0f);
}

}  // namespace
