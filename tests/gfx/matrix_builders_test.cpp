// Matrix builders, products and the derived matrix slots.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/gr_frame_state.h"
#include "gfx/matrix.h"

namespace {

Matrix Make(std::initializer_list<float> v) {
  Matrix m{};
  int i = 0;
  for (float f : v) m.m[i++] = f;
  return m;
}

void ExpectExactly(const Matrix& got, const Matrix& want, const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(got.m[i], want.m[i]) << what << " element " << i;
}

const Matrix kIdentity = Make({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

TEST(MatrixBuild, IdentityTranslationAndScaling) {
  Matrix m;
  Matrix_SetTranslation(&m, 3, -4, 5.5f);
  ExpectExactly(m, Make({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, -4, 5.5f, 1}), "translation");
  Matrix_BuildScaling(&m, 2, 3, 4);
  ExpectExactly(m, Make({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}), "scaling");
  Matrix_SetIdentity(&m);
  ExpectExactly(m, kIdentity, "identity");
}

TEST(MatrixBuild, RotationsPlaceSineAndCosineWhereTheEngineExpects) {
  const float deg = 30.0f;
  const float r = deg * 0.017453292f;
  const float c = std::cos(r), s = std::sin(r);
  Matrix m;
  Matrix_BuildRotationX(&m, deg);
  ExpectExactly(m, Make({1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1}), "x");
  Matrix_BuildRotationY(&m, deg);
  ExpectExactly(m, Make({c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1}), "y");
  Matrix_BuildRotationZ(&m, deg);
  ExpectExactly(m, Make({c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), "z");
  // The conversion factor is the engine's single-precision constant.
  EXPECT_EQ(kDegToRad, 0.017453292f);
}

TEST(MatrixBuild, AxisRotationNormalisesTheCallersAxis) {
  Vec3f axis{0, 0, 5};
  Matrix m, z;
  Matrix_BuildRotationAxis(&m, &axis, 40);
  EXPECT_EQ(axis.z, 1.0f);
  Matrix_BuildRotationZ(&z, 40);
  // About +z the axis form is the transpose of the z builder ([1] = s z, [4] = -s z).
  EXPECT_EQ(m.m[0], z.m[0]);
  EXPECT_EQ(m.m[1], z.m[4]);
  EXPECT_EQ(m.m[4], z.m[1]);
  EXPECT_FLOAT_EQ(m.m[10], 1.0f);  // (1 - c) + c
  EXPECT_EQ(m.m[15], 1.0f);
  EXPECT_EQ(m.m[12], 0.0f);
}

TEST(MatrixBuild, Projections) {
  Matrix m;
  Matrix_BuildOrtho(&m, 640, -480, 1, 32000);
  EXPECT_EQ(m.m[0], 2.0f / 640);
  EXPECT_EQ(m.m[5], 2.0f / -480);
  EXPECT_EQ(m.m[10], 1.0f / 31999);
  EXPECT_EQ(m.m[14], 1.0f / (1 - 32000.0f));
  EXPECT_EQ(m.m[15], 1.0f);
  EXPECT_EQ(m.m[11], 0.0f);

  Matrix_BuildPerspectiveFov(&m, 1.0f, 2.0f, 1, 100);
  float f = 1.0f / std::tan(0.5f);
  EXPECT_EQ(m.m[0], f / 2.0f);
  EXPECT_EQ(m.m[5], f);
  EXPECT_EQ(m.m[10], 100.0f / 99.0f);
  EXPECT_EQ(m.m[11], 1.0f);
  EXPECT_EQ(m.m[14], -100.0f / 99.0f);
  EXPECT_EQ(m.m[15], 0.0f);

  Matrix_BuildPerspective(&m, 1, 0.75f, 1, 32000);
  EXPECT_EQ(m.m[0], 2.0f);
  EXPECT_EQ(m.m[5], 2.0f / 0.75f);
  EXPECT_EQ(m.m[11], 1.0f);
  EXPECT_EQ(m.m[15], 0.0f);

  // Degenerate arguments give the identity.
  struct Case {
    void (*build)(Matrix*, float, float, float, float);
    float a, b, n, f;
  } cases[] = {
      {Matrix_BuildOrtho, 0, 10, 1, 2},           {Matrix_BuildOrtho, 10, 0, 1, 2},
      {Matrix_BuildOrtho, 10, 10, 3, 3},          {Matrix_BuildPerspective, 0, 1, 1, 2},
      {Matrix_BuildPerspectiveFov, 1, 0, 1, 2},   {Matrix_BuildPerspectiveFov, 1, 1, 5, 5},
  };
  for (const Case& c : cases) {
    Matrix_SetTranslation(&m, 9, 9, 9);
    c.build(&m, c.a, c.b, c.n, c.f);
    ExpectExactly(m, kIdentity, "degenerate projection");
  }
}

TEST(MatrixBuild, LookAtMapsTheEyeToTheOriginAndTheTargetAhead) {
  Matrix m;
  Vec3f eye{100, 50, -16000}, target{100, 50, 0}, up{0, 1, 0};
  Matrix_BuildLookAt(&m, eye, target, up);
  Vec3f e = Matrix_TransformPoint(m, eye);
  EXPECT_EQ(e.x, 0.0f);
  EXPECT_EQ(e.y, 0.0f);
  EXPECT_EQ(e.z, 0.0f);
  Vec3f t = Matrix_TransformPoint(m, target);
  EXPECT_EQ(t.z, 16000.0f);
  Vec3f right = Matrix_TransformPoint(m, {110, 50, 0});
  EXPECT_EQ(right.x, 10.0f);  // left-handed: +x stays +x looking down +z
  EXPECT_EQ(m.m[3], 0.0f);
  EXPECT_EQ(m.m[15], 1.0f);
  // Up parallel to the view direction: a flat matrix, never NaN.
  Matrix_BuildLookAt(&m, {0, 0, 0}, {0, 0, 1}, {0, 0, 1});
  for (float v : m.m) EXPECT_FALSE(std::isnan(v));
}

TEST(MatrixMultiply, RowVectorsChainLeftToRight) {
  Matrix a, b, ab, ba;
  Matrix_SetTranslation(&a, 10, 0, 0);
  Matrix_BuildRotationZ(&b, 90);
  Matrix_Multiply(&ab, &a, &b);  // translate, then rotate
  Matrix_Multiply(&ba, &b, &a);  // rotate, then translate
  Vec3f p = Matrix_TransformPoint(ab, {0, 0, 0});
  // Translated to (10, 0, 0) and then turned about z: still 10 from the origin, off the x axis.
  EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 10.0f, 1e-5f);
  EXPECT_NEAR(p.x, 0.0f, 1e-5f);
  Vec3f q = Matrix_TransformPoint(ba, {0, 0, 0});
  EXPECT_EQ(q.x, 10.0f);
  EXPECT_EQ(q.y, 0.0f);
}

TEST(MatrixMultiply, RotationThenScaleComposesInThatOrder) {
  Matrix rot, scale, rs, sr;
  Matrix_BuildRotationZ(&rot, 90);
  Matrix_BuildScaling(&scale, 2, 3, 1);
  Matrix_Multiply(&rs, &rot, &scale);  // rotate first, then scale
  Matrix_Multiply(&sr, &scale, &rot);
  // (1, 0) turned 90 degrees lands on the y axis ((0, -1) with [1] = -s), and the
  // scale then stretches y by 3: length 3. Scaling first would give length 2.
  Vec3f p = Matrix_TransformPoint(rs, {1, 0, 0});
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(p.y), 3.0f, 1e-6f);
  Vec3f q = Matrix_TransformPoint(sr, {1, 0, 0});
  EXPECT_NEAR(std::fabs(q.y), 2.0f, 1e-6f);
  // Exact single precision: every element is the left-to-right f32 sum of products.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = rot.m[r * 4] * scale.m[c];
      s += rot.m[r * 4 + 1] * scale.m[4 + c];
      s += rot.m[r * 4 + 2] * scale.m[8 + c];
      s += rot.m[r * 4 + 3] * scale.m[12 + c];
      EXPECT_EQ(rs.m[r * 4 + c], s);
    }
}

TEST(MatrixSlots, DerivedSlotsFollowWorldViewProjection) {
  Matrix_ResetSlots(g_GRFrame.matrices);
  ExpectExactly(g_GRFrame.matrices[MATRIX_WORLD_VIEW_PROJECTION], kIdentity, "start");
  Matrix_SetTranslation(&g_GRFrame.matrices[MATRIX_WORLD], 1, 2, 3);
  Matrix_BuildScaling(&g_GRFrame.matrices[MATRIX_VIEW], 2, 2, 2);
  Matrix_BuildOrtho(&g_GRFrame.matrices[MATRIX_PROJECTION], 4, 4, 0, 1);
  Matrix_UpdateDerived(g_GRFrame.matrices);
  Matrix wv, wvp;
  Matrix_Multiply(&wv, &g_GRFrame.matrices[MATRIX_WORLD], &g_GRFrame.matrices[MATRIX_VIEW]);
  Matrix_Multiply(&wvp, &wv, &g_GRFrame.matrices[MATRIX_PROJECTION]);
  ExpectExactly(g_GRFrame.matrices[MATRIX_WORLD_VIEW], wv, "world-view");
  ExpectExactly(g_GRFrame.matrices[MATRIX_WORLD_VIEW_PROJECTION], wvp, "world-view-projection");
  Vec3f p = Matrix_TransformPoint(g_GRFrame.matrices[MATRIX_WORLD_VIEW], {0, 0, 0});
  EXPECT_EQ(p.x, 2.0f);  // translated, then scaled
  EXPECT_EQ(p.z, 6.0f);
  Matrix_ResetSlots(g_GRFrame.matrices);
}

}  // namespace
