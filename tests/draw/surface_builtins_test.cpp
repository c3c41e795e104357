// The surface, texture and screenshot builtins called by name on the headless device:
// a surface's life, the target stack's guard on freeing, read-back, copies between
// surfaces, PNG saves, and the argument checks with their runtime errors.
#include <string>

#include "draw_fixture.h"
#include "files/loadsave.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/surface.h"
#include "gfx/texture.h"
#include "support/test_support.h"

namespace drawtest {
namespace {

// Calls the surface and texture builtins by name and checks their answers, the errors they report
// and, where a real device is present, the pixels they leave behind. Filled makes a surface of one
// known colour by targeting and clearing it, and Pixel reads a texel back, so the copy and draw
// tests can compare surfaces point by point. Tests that need real pixels or a saved image skip
// themselves when Real() is false; the others rely on bookkeeping alone. Surfaces, the target
// stack and the depth flag are global, which is why TearDown puts them back.
class SurfaceBuiltins : public GrDeviceTest {
protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    GR_Draw_ResetColour();
    GR_Draw_SetAlpha(1.0f);
  }
  // The target stack is unwound first because a test that fails midway may leave a surface on it,
  // and a surface in use as a target is not meant to be freed. The depth flag is raised again
  // because the depth test ends with it off.
  void TearDown() override {
    while (Surface_StackDepth() > 0) Surface_PopTarget();
    Surface_FreeAll();
    g_Surfaces.depthEnabled = true;
    GrDeviceTest::TearDown();
  }
  // A new surface cleared to `colour` (0xBBGGRR) with `alpha`.
  int32_t Filled(int w, int h, uint32_t colour, float alpha = 1.0f) {
    const int32_t s = int32_t(CallReal("surface_create", {double(w), double(h)}));
    EXPECT_GE(s, 0);
    EXPECT_EQ(1.0, CallReal("surface_set_target", {double(s)}));
    GR_Draw_ClearAlpha(colour, alpha);
    // Flushed while the new surface is still the target, so that queued work lands in it and not
    // in whatever target comes next.
    GR_Batch_Flush();
    EXPECT_EQ(1.0, CallReal("surface_reset_target", {}));
    return s;
  }
  // The value is laid out as 0xAABBGGRR. Passing through a double loses nothing, since a double
  // holds every 32-bit integer exactly.
  uint32_t Pixel(int32_t s, int x, int y) {
    return uint32_t(CallReal("surface_getpixel_ext", {double(s), double(x), double(y)}));
  }
  // Call takes numbers only, so a file name needs its own RValue; the caller releases it with
  // RValue_Free.
  static RValue Text(const std::string& s) {
    RValue v;
    RValue_MakeString(&v, s.c_str());
    return v;
  }
  ErrorLog errors;
};

TEST_F(SurfaceBuiltins, ASurfaceIsCreatedQueriedResizedAndFreed) {
  const int32_t s = int32_t(CallReal("surface_create", {16, 8}));
  ASSERT_GE(s, 0);
  EXPECT_EQ(1.0, CallReal("surface_exists", {double(s)}));
  EXPECT_EQ(16.0, CallReal("surface_get_width", {double(s)}));
  EXPECT_EQ(8.0, CallReal("surface_get_height", {double(s)}));
  RValue tex = Call("surface_get_texture", {double(s)});
  EXPECT_EQ(tex.Kind(), VALUE_PTR);
  // The pointer's bits are the texture id itself, so it is cast back to a number and never
  // dereferenced.
  EXPECT_TRUE(GR_Texture_Exists(int(reinterpret_cast<intptr_t>(tex.ptr))));
  RValue_Free(&tex);

  // Resizing keeps the id: the queries after it use the same s and see the new size.
  EXPECT_EQ(1.0, CallReal("surface_resize", {double(s), 32, 4}));
  EXPECT_EQ(32.0, CallReal("surface_get_width", {double(s)}));
  EXPECT_EQ(4.0, CallReal("surface_get_height", {double(s)}));

  // Freeing -1 is accepted quietly, whereas freeing a surface that is in use as a target reports
  // an error.
  RValue none = Call("surface_free", {-1});
  RValue_Free(&none);
  EXPECT_FALSE(errors.Any());
  RValue freed = Call("surface_free", {double(s)});
  RValue_Free(&freed);
  EXPECT_EQ(0.0, CallReal("surface_exists", {double(s)}));
  EXPECT_EQ(-1.0, CallReal("surface_get_width", {double(s)}));
}

TEST_F(SurfaceBuiltins, BadSizesAreRefused) {
  const int32_t s = int32_t(CallReal("surface_create", {4, 4}));
  struct Case {
    double id, w, h;
    const char* error;
  } cases[] = {
      {double(s), 8193, 10, "Invalid surface dimensions"},
      {double(s), 0, 10, "Invalid surface dimensions"},
      {double(s), 10, -1, "Invalid surface dimensions"},
      {double(s + 40), 10, 10, "Surface does not exist"},
  };
  // The id s + 40 belongs to no surface, as this test has created just one. The refusals are
  // reported without being fatal and leave the surface at its old size, which the checks after the
  // loop confirm.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    RValue r = Call("surface_resize", {c.id, c.w, c.h});
    EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
    RValue_Free(&r);
    EXPECT_NE(errors.Last().find(c.error), std::string::npos) << errors.Last();
  }
  EXPECT_EQ(4.0, CallReal("surface_get_width", {double(s)}));
  EXPECT_EQ(0, ErrorLog::fatal);

  EXPECT_EQ(-1.0, CallReal("surface_create_ext", {4, 4, 0}));
  EXPECT_NE(errors.Last().find("surface_create_ext() not supported"), std::string::npos);
  EXPECT_EQ(0, ErrorLog::fatal);

  // This case comes last because its error is fatal and the count is not cleared within the test;
  // placed earlier, it would break the checks for zero above.
  RValue zero = Call("surface_create", {0, 5});
  RValue_Free(&zero);
  EXPECT_GT(ErrorLog::fatal, 0);
  EXPECT_NE(errors.Last().find("Can't create a surface with either a width or height of 0"), std::string::npos);
}

TEST_F(SurfaceBuiltins, ASurfaceOnTheTargetStackCannotBeFreed) {
  const int32_t s = int32_t(CallReal("surface_create", {4, 4}));
  EXPECT_EQ(1.0, CallReal("surface_set_target", {double(s)}));
  EXPECT_EQ(double(s), CallReal("surface_get_target", {}));
  EXPECT_EQ(double(s), CallReal("surface_get_target_ext", {0}));
  // Only one target has been set, so index 4 lies past the stack and -1 before it; both answer -1.
  EXPECT_EQ(-1.0, CallReal("surface_get_target_ext", {4}));
  EXPECT_EQ(-1.0, CallReal("surface_get_target_ext", {-1}));
  RValue r = Call("surface_free", {double(s)});
  RValue_Free(&r);
  EXPECT_NE(errors.Last().find("Surface in use via surface_set_target()"), std::string::npos) << errors.Last();
  EXPECT_EQ(1.0, CallReal("surface_exists", {double(s)}));
  EXPECT_EQ(1.0, CallReal("surface_reset_target", {}));
  // The same call that was refused above goes through once the surface is off the target stack.
  r = Call("surface_free", {double(s)});
  RValue_Free(&r);
  EXPECT_EQ(0.0, CallReal("surface_exists", {double(s)}));
}

TEST_F(SurfaceBuiltins, GetPixelKeepsOrDropsTheAlpha) {
  // Inside this fixture Real() is the device check and hides the helper of the same name, which is
  // why number values are written drawtest::Real further down.
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  const int32_t s = Filled(4, 4, 0x0000ff, 0.5f);
  const uint32_t ext = Pixel(s, 1, 1);
  EXPECT_EQ(ext & 0xffffffu, 0x0000ffu);
  // Half of 255 is 127.5, which a device may store as 127 or 128, so the tolerance takes both.
  EXPECT_NEAR(double(ext >> 24), 127.5, 1.0);
  EXPECT_EQ(255.0, CallReal("surface_getpixel", {double(s), 1, 1}));
  RValue missing = Call("surface_getpixel", {double(s + 40), 0, 0});
  EXPECT_EQ(missing.Kind(), VALUE_UNDEFINED);
  RValue_Free(&missing);
  EXPECT_NE(errors.Last().find("Trying to use non-existing surface."), std::string::npos);
}

TEST_F(SurfaceBuiltins, CopyPartPlacesTheSourceRectangle) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  const int32_t red = Filled(4, 4, 0x0000ff);
  const int32_t blue = Filled(8, 8, 0xff0000);
  RValue r = Call("surface_copy_part", {double(blue), 4, 2, double(red), 0, 0, 2, 2});
  RValue_Free(&r);
  // The 2 by 2 piece placed at (4, 2) covers x 4 to 5 and y 2 to 3. The first two checks hit its
  // opposite corners, the next two the texels just right and left of it, which must stay blue.
  EXPECT_EQ(Pixel(blue, 4, 2), 0xff0000ffu);
  EXPECT_EQ(Pixel(blue, 5, 3), 0xff0000ffu);
  EXPECT_EQ(Pixel(blue, 6, 2), 0xffff0000u);
  EXPECT_EQ(Pixel(blue, 3, 2), 0xffff0000u);
  EXPECT_EQ(Surface_StackDepth(), 0);

  r = Call("surface_copy", {double(blue), 0, 0, double(red + 40)});
  RValue_Free(&r);
  EXPECT_NE(errors.Last().find("Trying to use non-existing surface."), std::string::npos);
  // The copy from a missing surface was aimed at (0, 0), so this texel would show it if anything
  // had been drawn.
  EXPECT_EQ(Pixel(blue, 0, 0), 0xffff0000u);
}

// Into surface 0 a copy is unblended, and so is a plain draw of a surface or of its part
// with blending off: the destination takes the source's texels as they are, alpha too, inside the
// rectangle (cut at the destination's edges) and keeps its own elsewhere, wherever the
// rectangle lies.
TEST_F(SurfaceBuiltins, UnblendedCopiesAndDrawsTakeTheTexelsAsTheyAre) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  enum How { kCopy, kCopyPart, kDraw, kDrawPart };
  struct Case {
    const char* name;
    How how;
    // x and y place the rectangle in the destination, sx and sy start it in the source, w and h
    // size it. A new row must keep sx + w and sy + h within 4, or the comparison reads past the
    // src array.
    int x, y, sx, sy, w, h;
  } cases[] = {
      {"copy inside", kCopy, 3, 2, 0, 0, 4, 4},
      {"copy over the edges", kCopy, 6, 5, 0, 0, 4, 4},
      {"part at the corner", kCopyPart, 0, 6, 1, 1, 2, 2},
      {"part at a negative place", kCopyPart, -1, -1, 1, 0, 3, 3},
      {"draw inside", kDraw, 1, 3, 0, 0, 4, 4},
      {"draw over the edges", kDraw, -2, 5, 0, 0, 4, 4},
      {"part drawn inside", kDrawPart, 2, 1, 1, 1, 3, 2},
      {"part drawn over the edges", kDrawPart, 6, -1, 0, 1, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from no surfaces makes the next one created take id 0, the destination this test is
    // about; the assertion below stops the case if it does not.
    Surface_ResetAll();
    const int32_t dest = Filled(8, 8, 0x0000ff);
    ASSERT_EQ(dest, 0);
    // Translucent green with an opaque blue quarter at the top left: every texel tells
    // where it came from, and a copy turned upside down or blended shows.
    const int32_t source = Filled(4, 4, 0x00ff00, 0.5f);
    const int32_t blue = Filled(2, 2, 0xff0000);
    RValue r = Call("surface_copy_part", {double(source), 0, 0, double(blue), 0, 0, 2, 2});
    RValue_Free(&r);
    uint32_t src[4][4], before[8][8];
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) src[y][x] = Pixel(source, x, y);
    // Checks the pattern before relying on it: the blue corner must be opaque and the green must
    // not be, or a blended result could pass for a plain copy.
    ASSERT_EQ(src[0][0], 0xffff0000u);
    ASSERT_NE(src[3][3] >> 24, 0xffu);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) before[y][x] = Pixel(dest, x, y);
    if (c.how == kCopy) {
      r = Call("surface_copy", {double(dest), double(c.x), double(c.y), double(source)});
    } else if (c.how == kCopyPart) {
      r = Call("surface_copy_part", {double(dest), double(c.x), double(c.y), double(source), double(c.sx),
                                     double(c.sy), double(c.w), double(c.h)});
    } else {
      EXPECT_EQ(1.0, CallReal("surface_set_target", {double(dest)}));
      // With blending off, scale 1, no rotation, white and alpha 1, the draws below have nothing
      // that would alter a texel.
      GR_State_SetRenderState(RS_ALPHABLENDENABLE, 0);
      if (c.how == kDraw)
        r = Call("draw_surface_ext", {double(source), double(c.x), double(c.y), 1, 1, 0, double(0xffffff), 1});
      else
        r = Call("draw_surface_part_ext", {double(source), double(c.sx), double(c.sy), double(c.w), double(c.h),
                                           double(c.x), double(c.y), 1, 1, double(0xffffff), 1});
      // The draw must go out before blending returns and the target is reset, since both would
      // change where or how it lands.
      GR_Batch_Flush();
      GR_State_SetRenderState(RS_ALPHABLENDENABLE, 1);
      EXPECT_EQ(1.0, CallReal("surface_reset_target", {}));
    }
    RValue_Free(&r);
    int wrong = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
        // For the part at (-1, -1) with sx 1 and sy 0, destination (0, 0) lies inside and takes
        // source column 1 + 0 + 1 = 2 and row 0 + 0 + 1 = 1. Rows and columns left of or above the
        // destination are never visited, which is the expected cut.
        const uint32_t want = inside ? src[c.sy + y - c.y][c.sx + x - c.x] : before[y][x];
        // Mismatches are counted, so a broken case reports one number instead of up to 64
        // failures.
        wrong += Pixel(dest, x, y) != want;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Surface_StackDepth(), 0);
  }
  EXPECT_FALSE(errors.Any());
}

TEST_F(SurfaceBuiltins, SaveWritesAPngOfTheSurfaceOrOfItsPart) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  testsupport::TempDir dir;
  LoadSave_SetSaveDirectory(dir.path() + "/");
  const int32_t s = Filled(6, 5, 0x00ff00);
  EnsureGraphicRegistered();
  int32_t save = -1, part = -1;
  ASSERT_TRUE(Function_Find("surface_save", &save));
  ASSERT_TRUE(Function_Find("surface_save_part", &part));
  RValue whole[2] = {drawtest::Real(s), Text("whole.png")};
  // The builtin is called directly with an array of pointers to its arguments. The values stay
  // with the test, which frees them after both calls.
  RValue* wp[2] = {&whole[0], &whole[1]};
  RValue result;
  RValue_MakeUndefined(&result);
  Function_CallBuiltin(nullptr, nullptr, result, 2, save, wp);
  RValue cut[6] = {drawtest::Real(s), Text("part.png"), drawtest::Real(1), drawtest::Real(1), drawtest::Real(3), drawtest::Real(2)};
  RValue* cp[6] = {&cut[0], &cut[1], &cut[2], &cut[3], &cut[4], &cut[5]};
  Function_CallBuiltin(nullptr, nullptr, result, 6, part, cp);
  for (RValue& v : whole) RValue_Free(&v);
  for (RValue& v : cut) RValue_Free(&v);
  // Width and height are the big-endian words at bytes 16 and 20 of the PNG.
  auto size = [](const std::string& png) {
    // A PNG starts with one non-text byte followed by the letters PNG, hence the comparison from
    // byte 1. A missing or cut-off file gives (-1, -1) and fails the size checks instead of being
    // read past its end.
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return std::pair<int, int>(-1, -1);
    auto be = [&](size_t at) {
      // The cast to uint8_t matters where char is signed: a byte such as 0xff would otherwise
      // widen to -1 and overwrite the higher bytes.
      return int(uint8_t(png[at])) << 24 | int(uint8_t(png[at + 1])) << 16 | int(uint8_t(png[at + 2])) << 8 |
             int(uint8_t(png[at + 3]));
    };
    return std::pair<int, int>(be(16), be(20));
  };
  EXPECT_EQ(size(testsupport::ReadFile(dir.file("whole.png"))), (std::pair<int, int>(6, 5)));
  EXPECT_EQ(size(testsupport::ReadFile(dir.file("part.png"))), (std::pair<int, int>(3, 2)));
  LoadSave_Reset();
}

TEST_F(SurfaceBuiltins, DepthFlagAndTextureSettings) {
  EXPECT_EQ(0.0, CallReal("surface_get_depth_disable", {}));
  RValue r = Call("surface_depth_disable", {1});
  RValue_Free(&r);
  EXPECT_EQ(1.0, CallReal("surface_get_depth_disable", {}));
  // The builtin speaks of disabling while the stored flag means enabled, so 1 from the script
  // shows as false here.
  EXPECT_FALSE(g_Surfaces.depthEnabled);

  RValue uvs = Call("texture_get_uvs", {-1});
  ASSERT_EQ(uvs.Kind(), VALUE_ARRAY);
  const double whole[8] = {0, 0, 1, 1, 0, 0, 1, 1};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(uvs.arr->rows[0].items[k].real, whole[k]) << k;
  RValue_Free(&uvs);

  struct Case {
    double scale;
    bool accepted;
  } cases[] = {{2, true}, {4, true}, {3, false}, {0, false}, {-2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    // Each row starts from scale 1, so a refused value must read back as 1 and cannot be confused
    // with the 4 accepted before it.
    GR_Texture_SetScale(1);
    ErrorLog::fatal = 0;
    r = Call("texture_global_scale", {c.scale});
    RValue_Free(&r);
    EXPECT_EQ(ErrorLog::fatal > 0, !c.accepted);
    EXPECT_EQ(GR_Texture_GetScale(), c.accepted ? int(c.scale) : 1);
  }
  // The scale is global and TearDown does not restore it, so the test does so itself.
  GR_Texture_SetScale(1);
}

}  // namespace
}  // namespace drawtest
