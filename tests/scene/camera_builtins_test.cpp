// The camera family called by name as game code calls it: cameras made, set, queried and
// destroyed, their matrices through script arrays, the wrong-count reports, and the view
// builtins over the current room's views.
#include <vector>

#include "core/builtins.h"
#include "core/error_capture.h"
#include "draw/graphic_functions.h"
#include "scene/camera.h"
#include "scene/room.h"
#include "support/builtin_call.h"

namespace {

// Runs the camera and view builtins by name, as scripts do, and checks their answers, the last
// error text and the state they leave in the global camera manager. Numbers go in through Real,
// which wraps them as RValues, passes them to Call and turns the result back into a double;
// matrices go in through Matrix16 and come out through Reals. Cameras, the default camera id and
// the current room are globals shared by the tests, so they are reset around each one.
class CameraBuiltins : public ::testing::Test {
protected:
  void SetUp() override {
    int32_t id = -1;
    // The builtins are registered only if the lookup fails, so later tests in the same process
    // reuse the first registration.
    if (!Function_Find("camera_create", &id)) InitCameraFunctions();
    g_CM.FreeAll();
    g_CM.defaultCameraId = -1;
    Error_ResetState();
  }
  void TearDown() override {
    g_CM.FreeAll();
    g_CM.defaultCameraId = -1;
    Room_SetCurrent(nullptr, -1);
  }
  // Frees every argument once the builtin returns, so an array passed in is given up by the
  // caller. The result is the caller's to free, which Real and Reals do themselves.
  static RValue Call(const char* name, std::vector<RValue> args) {
    RValue r = testsupport::CallBuiltin(name, args);
    for (RValue& a : args) RValue_Free(&a);
    return r;
  }
  static double Real(const char* name, const std::vector<double>& values) {
    std::vector<RValue> args = testsupport::RealArgs(values);
    RValue r = Call(name, std::move(args));
    const double d = RValue_ToReal(&r);
    RValue_Free(&r);
    return d;
  }
  // Element i holds first + i, so Matrix16(1) is 1 to 16 and a misplaced element shows. Another
  // length builds an array of the wrong size for the rejection test.
  static RValue Matrix16(double first, int length = 16) {
    std::vector<double> v(size_t(length), 0.0);
    for (int i = 0; i < length; ++i) v[size_t(i)] = first + i;
    RValue a;
    RValue_MakeUndefined(&a);
    RValue_MakeRealArray(&a, length, v.data());
    return a;
  }
  // Takes over r and frees it. Anything but an array gives an empty vector, so check the size
  // before indexing the result.
  static std::vector<double> Reals(RValue r) {
    std::vector<double> out;
    if (r.Kind() == VALUE_ARRAY)
      for (int i = 0; i < r.arr->rows[0].length; ++i) out.push_back(r.arr->rows[0].items[i].real);
    RValue_Free(&r);
    return out;
  }
  static std::string Last() { return Error_LastText() ? Error_LastText() : ""; }
  ErrorCapture errors;
};

TEST_F(CameraBuiltins, CreateViewSetsTheRectangleAndTheDefaults) {
  const double c = Real("camera_create_view", {10, 20, 320, 240});
  ASSERT_GE(c, 0);
  EXPECT_EQ(10.0, Real("camera_get_view_x", {c}));
  EXPECT_EQ(20.0, Real("camera_get_view_y", {c}));
  EXPECT_EQ(320.0, Real("camera_get_view_width", {c}));
  EXPECT_EQ(240.0, Real("camera_get_view_height", {c}));
  EXPECT_EQ(0.0, Real("camera_get_view_angle", {c}));
  EXPECT_EQ(-1.0, Real("camera_get_view_target", {c}));
  EXPECT_EQ(-1.0, Real("camera_get_view_speed_x", {c}));
  EXPECT_EQ(-1.0, Real("camera_get_view_speed_y", {c}));
  EXPECT_EQ(0.0, Real("camera_get_view_border_x", {c}));
  EXPECT_EQ(0.0, Real("camera_get_view_border_y", {c}));
  EXPECT_TRUE(g_CM.GetCamera(int32_t(c))->Is2D());
  // The view matrix looks at the rectangle's centre.
  const std::vector<double> view = Reals(Call("camera_get_view_mat", testsupport::RealArgs({c})));
  ASSERT_EQ(view.size(), 16u);
  // With no rotation, elements 12 and 13 are the negated centre: 10 + 320/2 = 170 and 20 + 240/2 =
  // 140.
  EXPECT_EQ(view[12], -170.0);
  EXPECT_EQ(view[13], -140.0);

  // After the rectangle come angle, target, speed x and y, then border x and y; the values differ
  // so that swapped arguments would show.
  const double full = Real("camera_create_view", {0, 0, 64, 48, 30, 100001, 4, 5, 6, 7});
  EXPECT_EQ(30.0, Real("camera_get_view_angle", {full}));
  EXPECT_EQ(100001.0, Real("camera_get_view_target", {full}));
  EXPECT_EQ(5.0, Real("camera_get_view_speed_y", {full}));
  EXPECT_EQ(7.0, Real("camera_get_view_border_y", {full}));
  EXPECT_TRUE(errors.None());
}

TEST_F(CameraBuiltins, WrongCountsAreReportedAndChangeNothing) {
  EXPECT_EQ(-1.0, Real("camera_create", {1}));
  EXPECT_NE(Last().find("camera_create() - doesn't take any arguments"), std::string::npos) << Last();
  EXPECT_EQ(nullptr, g_CM.GetCamera(0));
  EXPECT_EQ(-1.0, Real("camera_create_view", {0, 0, 10}));
  EXPECT_NE(Last().find("camera_create_view() - must have at least 4 arguments"), std::string::npos) << Last();
  const double c = Real("camera_create", {});
  EXPECT_EQ(-1.0, Real("camera_set_view_pos", {c, 5}));
  EXPECT_NE(Last().find("camera_set_view_pos() - wrong number of arguments"), std::string::npos) << Last();
  // The rejected call carried 5 as x; reading 0 shows that it was not stored before the count was
  // refused.
  EXPECT_EQ(0.0, Real("camera_get_view_x", {c}));
  EXPECT_EQ(-1.0, Real("camera_get_view_angle", {c, 1}));
  EXPECT_NE(Last().find("camera_get_view_angle() - wrong number of arguments"), std::string::npos) << Last();
  EXPECT_TRUE(errors.None());  // none of them is fatal
}

TEST_F(CameraBuiltins, ADestroyedOrUnknownCameraAnswersMinusOneSilently) {
  const double c = Real("camera_create", {});
  Real("camera_set_view_size", {c, 100, 50});
  EXPECT_EQ(100.0, Real("camera_get_view_width", {c}));  // stored at once; matrices wait
  EXPECT_TRUE(g_CM.GetCamera(int32_t(c))->NeedsRebuild());
  g_CM.SetActiveCamera(int32_t(c));
  EXPECT_EQ(c, Real("camera_get_active", {}));
  EXPECT_EQ(-1.0, Real("camera_destroy", {c}));
  EXPECT_EQ(-1.0, Real("camera_get_view_x", {c}));
  // Destroying the active camera must also stop its id from being reported as active.
  EXPECT_EQ(-1.0, Real("camera_get_active", {}));
  EXPECT_EQ(-1.0, Real("camera_get_view_width", {999}));
  EXPECT_EQ("", Last());
}

TEST_F(CameraBuiltins, MatricesTravelAsArraysOfSixteen) {
  const double c = Real("camera_create", {});
  std::vector<RValue> args;
  RValue id;
  RValue_MakeReal(&id, c);
  args.push_back(id);
  args.push_back(Matrix16(1));
  RValue r = Call("camera_set_proj_mat", std::move(args));
  RValue_Free(&r);
  std::vector<double> want;
  for (int i = 0; i < 16; ++i) want.push_back(1.0 + i);
  // The setter and getter together flip the sign of the second element in each group of four: 2,
  // 6, 10 and 14 come back as -2, -6, -10 and -14.
  for (int i : {1, 5, 9, 13}) want[size_t(i)] = -want[size_t(i)];
  EXPECT_EQ(Reals(Call("camera_get_proj_mat", testsupport::RealArgs({c}))), want);

  const std::vector<double> before = Reals(Call("camera_get_view_mat", testsupport::RealArgs({c})));
  // The vector was moved from, so it is cleared to a known state before reuse.
  args.clear();
  RValue_MakeReal(&id, c);
  args.push_back(id);
  args.push_back(Matrix16(5, 15));
  r = Call("camera_set_view_mat", std::move(args));
  RValue_Free(&r);
  EXPECT_NE(Last().find("camera_set_view_mat() - must be 16 entries in array"), std::string::npos) << Last();
  args.clear();
  // The camera id also stands in the matrix position, so a plain number reaches the array check,
  // which has a different message from the length check.
  args.push_back(id);
  args.push_back(id);
  r = Call("camera_set_view_mat", std::move(args));
  RValue_Free(&r);
  EXPECT_NE(Last().find("camera_set_view_mat() - array invalid (has it been created properly?)"), std::string::npos);
  EXPECT_EQ(Reals(Call("camera_get_view_mat", testsupport::RealArgs({c}))), before);
}

TEST_F(CameraBuiltins, TheDefaultCameraMustExist) {
  const double a = Real("camera_create", {});
  EXPECT_EQ(-1.0, Real("camera_get_default", {}));
  Real("camera_set_default", {a});
  EXPECT_EQ(a, Real("camera_get_default", {}));
  // No camera has the id a + 50, so the request is ignored and the earlier default stays.
  Real("camera_set_default", {a + 50});
  EXPECT_EQ(a, Real("camera_get_default", {}));
  Real("camera_set_update_script", {a, 7});
  EXPECT_EQ(7.0, Real("camera_get_update_script", {a}));
  EXPECT_EQ(-1.0, Real("camera_get_begin_script", {a}));
}

TEST_F(CameraBuiltins, ViewBuiltinsReadAndWriteTheCurrentRoomsViews) {
  CRoom room;
  Room_SetCurrent(&room, 0);
  Real("view_set_xport", {2, 40});
  Real("view_set_wport", {2, 320.4});
  Real("view_set_visible", {2, 1});
  // No camera 9 exists here; the view keeps the id without checking it against the manager.
  Real("view_set_camera", {2, 9});
  EXPECT_EQ(40, room.views[2].portX);
  EXPECT_EQ(320, room.views[2].portW);
  EXPECT_TRUE(room.views[2].visible);
  EXPECT_EQ(40.0, Real("view_get_xport", {2}));
  EXPECT_EQ(9.0, Real("view_get_camera", {2}));
  EXPECT_EQ(1.0, Real("view_get_visible", {2}));
  EXPECT_EQ(-1.0, Real("view_get_surface_id", {2}));
  // The room is a local that dies when this body returns, before TearDown runs, so the global
  // pointer must be cleared here.
  Room_SetCurrent(nullptr, -1);
}

}  // namespace
