// The matrix builtins: builders and products as script arrays, the back end's matrices
// read and written, the script-side stack and the frustum's sphere test, with their error
// texts.
#include <cmath>

#include "draw_families.h"
#include "gfx/gr_frame.h"
#include "gfx/matrix.h"

namespace drawtest {
namespace {

// Calls the builtins by name, as a script would, and compares what comes back as plain doubles.
// Numeric arguments go through Call; a matrix has to travel as a script array, so those calls fill
// an RValue list with Array and hand it to CallValues. The script stack, the frustum planes and
// the device matrices outlive a single call, so the order of calls inside a test matters, and
// SetUp resets the script state before each test.
class MatrixBuiltins : public GrCaptureTest {
protected:
  void SetUp() override {
    GrCaptureTest::SetUp();
    EnsureDrawFamilies();
    Matrix_ResetScriptState(true);
  }
  // The nine arguments are position, rotation in degrees and scale, three numbers each in x, y, z
  // order.
  static std::vector<double> Build(std::vector<double> args) { return Reals(Call("matrix_build", std::move(args))); }
  static std::vector<double> Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  }
  ErrorLog errors;
};

TEST_F(MatrixBuiltins, BuildRotatesScalesAndTranslatesWithRowVectors) {
  // A turn of 90 degrees about z maps (1, 0, 0) to (0, -1, 0).
  const std::vector<double> m = Build({0, 0, 0, 0, 0, 90, 1, 1, 1});
  ASSERT_EQ(m.size(), 16u);
  // The cosine of 90 degrees, worked out from a rounded pi, misses zero by a hair and needs a
  // tolerance; the sine rounds to exactly 1, so its elements are compared as they are.
  EXPECT_NEAR(m[0], 0.0, 1e-6);
  EXPECT_EQ(m[1], -1.0);
  EXPECT_EQ(m[4], 1.0);
  EXPECT_NEAR(m[5], 0.0, 1e-6);
  std::vector<RValue> args;
  args.push_back(Array(m));
  for (double c : {1.0, 0.0, 0.0}) args.push_back(drawtest::Real(c));
  const std::vector<double> p = Reals(CallValues("matrix_transform_vertex", std::move(args)));
  ASSERT_EQ(p.size(), 3u);
  EXPECT_NEAR(p[0], 0.0, 1e-6);
  EXPECT_NEAR(p[1], -1.0, 1e-6);
  EXPECT_NEAR(p[2], 0.0, 1e-6);

  EXPECT_EQ(Build({5, 6, 7, 0, 0, 0, 2, 3, 4}),
            (std::vector<double>{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1}));
  // A product applies its left matrix first.
  std::vector<RValue> pair;
  pair.push_back(Array(Build({1, 0, 0, 0, 0, 0, 1, 1, 1})));
  pair.push_back(Array(Build({0, 0, 0, 0, 0, 0, 2, 2, 2})));
  const std::vector<double> product = Reals(CallValues("matrix_multiply", std::move(pair)));
  ASSERT_EQ(product.size(), 16u);
  // Moving by 1 and then doubling gives 2 here; doubling first and moving after would leave 1, so
  // this element tells the two orders apart.
  EXPECT_EQ(product[12], 2.0);
  EXPECT_EQ(product[0], 2.0);
  EXPECT_FALSE(errors.Any());

  // A width of zero, or a near plane equal to the far one, allows no orthographic projection, and
  // the builtin answers the identity instead.
  EXPECT_EQ(Reals(Call("matrix_build_projection_ortho", {0, 100, 1, 10})), Identity());
  EXPECT_EQ(Reals(Call("matrix_build_projection_ortho", {100, 100, 5, 5})), Identity());
  EXPECT_EQ(Reals(Call("matrix_build_identity", {})), Identity());
}

TEST_F(MatrixBuiltins, MisuseReportsItsText) {
  struct Case {
    const char* builtin;
    std::vector<double> args;
    const char* text;
  } cases[] = {
      {"matrix_build", {0, 0, 0, 0, 0, 0, 1, 1}, "Illegal argument count or type"},
      {"matrix_build_projection_perspective", {0, 100, 1, 10},
       "matrix_build_projection_perspective() - can't have width or height of zero"},
      {"matrix_build_projection_perspective_fov", {60, 0, 1, 10},
       "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"},
      {"matrix_get", {3}, "Illegal matrix type"},
      {"matrix_get", {-1}, "Illegal matrix type"},
      {"matrix_multiply", {1}, "Illegal argument count expected 2 got 1"},
      {"matrix_multiply", {1, 2}, "Illegal argument type expected array"},
      {"matrix_transform_vertex", {1, 0, 0, 0}, "Illegal argument type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.builtin);
    // Clears the last error and the fatal count, so that a row cannot pass on what the row before
    // it reported.
    Error_ResetState();
    ErrorLog::fatal = 0;
    RValue r = Call(c.builtin, c.args);
    EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
    RValue_Free(&r);
    EXPECT_TRUE(Reported(errors, c.text)) << errors.Last();
    EXPECT_GE(ErrorLog::fatal, 1);
  }
  // Both values are arrays, so the call gets past the count and type checks and fails on the first
  // array's length of 3.
  std::vector<RValue> args;
  args.push_back(Array({1, 2, 3}));
  args.push_back(Array(Identity()));
  RValue r = CallValues("matrix_multiply", std::move(args));
  RValue_Free(&r);
  EXPECT_TRUE(Reported(errors, "Illegal matrix expected array with 16 elements")) << errors.Last();
}

TEST_F(MatrixBuiltins, SetAndGetReachTheBackEndAndTheWorldMarksTheCullingStale) {
  const std::vector<double> m = Build({3, 4, 0, 0, 0, 0, 1, 1, 1});
  // Lowered by hand to tell the two writes apart: setting the view (0) must leave the flag down,
  // setting the world (2) must raise it.
  g_GRFrame.cullStale = false;
  std::vector<RValue> view;
  view.push_back(drawtest::Real(0));
  view.push_back(Array(m));
  RValue r = CallValues("matrix_set", std::move(view));
  RValue_Free(&r);
  EXPECT_FALSE(g_GRFrame.cullStale);
  EXPECT_EQ(Reals(Call("matrix_get", {0})), m);
  std::vector<RValue> world;
  world.push_back(drawtest::Real(2));
  world.push_back(Array(m));
  r = CallValues("matrix_set", std::move(world));
  RValue_Free(&r);
  EXPECT_TRUE(g_GRFrame.cullStale);
  EXPECT_EQ(Reals(Call("matrix_get", {2})), m);
  std::vector<RValue> bad;
  bad.push_back(drawtest::Real(1));
  bad.push_back(Array({1, 2}));
  r = CallValues("matrix_set", std::move(bad));
  RValue_Free(&r);
  EXPECT_TRUE(Reported(errors, "Illegal matrix")) << errors.Last();
}

TEST_F(MatrixBuiltins, TheStackHoldsFiftyOneEntriesAndMultipliesOnPush) {
  EXPECT_EQ(1.0, CallReal("matrix_stack_is_empty", {}));
  const std::vector<double> m = Build({1, 2, 3, 0, 0, 0, 1, 1, 1});
  const std::vector<double> n = Build({0, 0, 0, 0, 0, 0, 2, 2, 2});
  std::vector<RValue> push;
  push.push_back(Array(m));
  RValue r = CallValues("matrix_stack_push", std::move(push));
  RValue_Free(&r);
  EXPECT_EQ(Reals(Call("matrix_stack_top", {})), m);
  push.clear();
  push.push_back(Array(n));
  r = CallValues("matrix_stack_push", std::move(push));
  RValue_Free(&r);
  // N x M: scaled first, then moved.
  EXPECT_EQ(Reals(Call("matrix_stack_top", {})), (std::vector<double>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}));
  EXPECT_EQ(0.0, CallReal("matrix_stack_is_empty", {}));
  // Two pushes went before, so these bring the count to 50 without an error and the next one is
  // refused. A push without an argument is accepted, unlike matrix_stack_set below.
  for (int i = 0; i < 48; ++i) Do("matrix_stack_push", {});
  EXPECT_FALSE(errors.Any());
  Do("matrix_stack_push", {});
  EXPECT_TRUE(Reported(errors, "matrix_stack_push() - stack is full")) << errors.Last();
  Do("matrix_stack_clear", {});
  EXPECT_EQ(Reals(Call("matrix_stack_top", {})), Identity());
  Do("matrix_stack_pop", {});
  Do("matrix_stack_pop", {});
  EXPECT_EQ(1.0, CallReal("matrix_stack_is_empty", {}));
  EXPECT_EQ(Reals(Call("matrix_stack_top", {})), Identity());
  Do("matrix_stack_set", {});
  EXPECT_TRUE(Reported(errors, "matrix_stack_set() - expects matrix")) << errors.Last();
}

TEST_F(MatrixBuiltins, TheFrustumRejectsSpheresOutsideAPlane) {
  // The start planes take in everything below the origin and nothing above it.
  EXPECT_EQ(0.0, CallReal("frustum_test_sphere", {1, 1, 1, 0}));
  EXPECT_EQ(1.0, CallReal("frustum_test_sphere", {-1, -1, -1, 0}));
  Matrix identity, ortho;
  Matrix_SetIdentity(&identity);
  // A 2 by 2 view with depth 0 to 1 takes in x and y from -1 to 1 and z from 0 to 1. The matrices
  // must be set before frustum_build, which takes its planes from them.
  Matrix_BuildOrtho(&ortho, 2, 2, 0, 1);
  GR_SetMatrices(nullptr, &identity, &ortho);
  EXPECT_EQ(0.0, CallReal("frustum_build", {}));
  EXPECT_EQ(1.0, CallReal("frustum_test_sphere", {0, 0, 0, 0}));
  EXPECT_EQ(0.0, CallReal("frustum_test_sphere", {0, 0, -0.5, 0}));
  EXPECT_EQ(1.0, CallReal("frustum_test_sphere", {0, 0, -0.5, 0.5}));  // touching is not outside
  // The centre is 1 beyond the right plane at x = 1, and a radius of 0.5 does not reach back to
  // it.
  EXPECT_EQ(0.0, CallReal("frustum_test_sphere", {2, 0, 0.5, 0.5}));
}

}  // namespace
}  // namespace drawtest
