// Surfaces: ids, the target stack and its messages, drawing into a surface and drawing
// it, reading a surface back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/error_capture.h"
#include "files/buffer.h"
#include "gfx/bitmap.h"
#include "gfx/gfx_services.h"
#include "gfx/gr_frame.h"
#include "gfx/surface.h"
#include "gr_fixture.h"

namespace {

// Surfaces are created, made the drawing target by a push, drawn into, and popped, after which
// they can be drawn to the screen or read back. Ids, the target stack and the application surface
// are global state, so the fixture clears them around each test and ids start at 0. A push must be
// matched by a pop, since a level left on the stack keeps its surface in use and blocks a resize.
// Refusals are checked by return value and, where there is a message, through the error capture or
// the last error text.
class SurfaceTest : public GrDeviceTest {
protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    Surface_ResetAll();
  }
  // Targets are popped while their surfaces still exist, and only then are the records cleared.
  void TearDown() override {
    while (Surface_StackDepth() > 0) Surface_PopTarget();
    Surface_ResetAll();
    GrDeviceTest::TearDown();
  }
  // Rows are stepped by the pitch, not by width times 4, because a bitmap's rows may be padded.
  // Red is the low byte of the result and alpha the high one.
  static uint32_t Pixel(const TBitmap* b, int x, int y) {
    uint32_t v;
    std::memcpy(&v, b->Pixels() + size_t(y) * b->Pitch() + size_t(x) * 4, 4);
    return v;
  }
};

TEST_F(SurfaceTest, IdsGrowAndAreNotReused) {
  EXPECT_EQ(0, Surface_Create(8, 8, -1));
  EXPECT_EQ(1, Surface_Create(8, 8, -1));
  EXPECT_EQ(2, Surface_Create(8, 8, -1));
  EXPECT_TRUE(Surface_Free(1, false));
  EXPECT_EQ(3, Surface_Create(8, 8, -1));
  // The third argument names an existing record to receive the texture; -1 asks for a new id.
  EXPECT_EQ(-1, Surface_Create(8, 8, 5));   // no surface 5 to give a texture
  EXPECT_FALSE(Surface_Exists(5));
  EXPECT_EQ(-1, Surface_GetWidth(1));
  EXPECT_EQ(8, Surface_GetHeight(3));
  // A failed texture removes the record.
  EXPECT_EQ(-1, Surface_Create(0, 8, 3));
  EXPECT_FALSE(Surface_Exists(3));
}

TEST_F(SurfaceTest, DrawIntoSurfaceThenDrawIt) {
  if (!Real()) GTEST_SKIP() << "no drawing device";
  GR_Clear(0xFF000000u, 1, 0, 1);
  const int32_t id = Surface_Create(16, 16, -1);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(Surface_PushTarget(0, id));
  EXPECT_EQ(id, Surface_GetTarget());
  EXPECT_EQ(16, g_GRFrame.viewport[2]);
  GR_Clear(0x00000000u, 1, 0, 1);
  Rect(0, 0, 8, 16, 0xFF0000FFu);    // red
  Rect(8, 0, 16, 16, 0xFFFF0000u);   // blue
  ASSERT_EQ(1, Surface_PopTarget());
  EXPECT_EQ(-1, Surface_GetTarget());
  EXPECT_EQ(64, g_GRFrame.viewport[2]);
  EXPECT_TRUE(Surface_Draw(id, 20, 10));
  GR_Batch_Flush();
  // Drawn at (20, 10), the surface covers columns 20 to 35. Screen (22, 12) is its pixel (2, 2),
  // in the red half, and (33, 24) is (13, 14), in the blue half; 19 and 36 fall just outside.
  EXPECT_EQ(0xFF0000FFu, ScreenPixel(22, 12));
  EXPECT_EQ(0xFFFF0000u, ScreenPixel(33, 24));
  EXPECT_EQ(0xFF000000u, ScreenPixel(19, 12));
  EXPECT_EQ(0xFF000000u, ScreenPixel(36, 12));

  // The grab starts two columns left of the surface. Bitmap columns 0 and 1 therefore have no
  // source and read 0, and column n holds surface column n - 2. The caller owns the bitmap.
  TBitmap* b = Surface_GrabBitmap(id, -2, 0, 12, 4);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(12, b->GetWidth());
  EXPECT_EQ(0u, Pixel(b, 0, 0));
  EXPECT_EQ(0u, Pixel(b, 1, 3));
  EXPECT_EQ(0xFF0000FFu, Pixel(b, 2, 0));
  EXPECT_EQ(0xFF0000FFu, Pixel(b, 9, 0));   // surface column 7
  EXPECT_EQ(0xFFFF0000u, Pixel(b, 10, 0));  // surface column 8
  delete b;
}

// Buffers copy a surface's pixels out (each row after the row gap) and back in; a surface
// whose pixels do not all fit from the offset is left alone.
TEST_F(SurfaceTest, BufferSurfaceCopiesBothWays) {
  if (!Real()) GTEST_SKIP() << "no drawing device";
  Gfx_InstallServices();
  const int32_t id = Surface_Create(2, 2, -1);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(Surface_PushTarget(0, id));
  GR_Clear(0xFF0000FFu, 1, 0, 1);  // red
  ASSERT_EQ(1, Surface_PopTarget());

  // Two rows of 8 pixel bytes, each followed by a gap of 4, make 24. Pixels start at 0, 4, 12 and
  // 16, and the 0xEE fill shows that the gaps at 8 and 20 stay unwritten.
  IBuffer out(24, buffer_fixed, 1);
  std::memset(out.data, 0xEE, 24);
  out.GetSurface(id, 0, 0, 4);
  const uint8_t red[4] = {0xFF, 0, 0, 0xFF};
  for (int at : {0, 4, 12, 16}) EXPECT_EQ(0, std::memcmp(out.data + at, red, 4)) << at;
  for (int at : {8, 20}) EXPECT_EQ(0xEE, out.data[at]) << "row gap " << at;

  IBuffer in(16, buffer_fixed, 1);
  for (int p = 0; p < 4; ++p) {
    const uint8_t px[4] = {0, 0, 0xFF, 0xFF};  // blue
    std::memcpy(in.data + 4 * p, px, 4);
  }
  in.SetSurface(id, 0, 0);
  uint8_t back[16] = {};
  // Read from the surface itself, so the comparison doesn't depend on the buffer's own copy out.
  ASSERT_TRUE(Surface_ReadPixels(id, back));
  EXPECT_EQ(0, std::memcmp(back, in.data, 16));

  IBuffer small(15, buffer_fixed, 1);  // one byte short: nothing is read
  std::memset(small.data, 0xEE, 15);
  small.GetSurface(id, 0, 0, 0);
  EXPECT_EQ(0xEE, small.data[0]);
}

TEST_F(SurfaceTest, StackHoldsSeventeenLevels) {
  const int32_t id = Surface_Create(8, 8, -1);
  ErrorCapture errors;
  for (int i = 0; i < SURFACE_STACK_LEVELS; ++i) ASSERT_TRUE(Surface_PushTarget(0, id)) << i;
  EXPECT_TRUE(errors.None());
  EXPECT_FALSE(Surface_PushTarget(0, id));
  EXPECT_TRUE(errors.One("Surface stack is full - ensure surface_reset_target() is called for each surface_set_target()."));
  errors.Clear();
  EXPECT_FALSE(Surface_PushTarget(2, id));   // full for every slot
  EXPECT_EQ(1u, errors.reports.size());
  errors.Clear();
  for (int i = 0; i < SURFACE_STACK_LEVELS; ++i) EXPECT_EQ(1, Surface_PopTarget());
  EXPECT_EQ(-1, Surface_GetTarget());
  EXPECT_EQ(0, Surface_PopTarget());
  // The capture was cleared before the pops, so this single report shows that the matched ones
  // were silent.
  EXPECT_TRUE(errors.One("Unbalanced surface stack. you are trying to pop a surface that has not been set."));
}

TEST_F(SurfaceTest, TargetRules) {
  const int32_t a = Surface_Create(8, 8, -1);
  const int32_t b = Surface_Create(4, 4, -1);
  ErrorCapture errors;
  EXPECT_FALSE(Surface_PushTarget(4, a));    // no slot 4, and no message
  EXPECT_FALSE(Surface_PushTarget(0, 99));
  EXPECT_TRUE(errors.One("Trying to set a surface target that does not exist."));
  errors.Clear();

  ASSERT_TRUE(Surface_PushTarget(0, a));
  EXPECT_TRUE(Surface_PushTarget(1, b));      // beside slot 0, no level
  EXPECT_EQ(b, Surface_GetTargetExt(1));
  EXPECT_EQ(-1, Surface_GetTargetExt(7));
  EXPECT_EQ(1, Surface_StackDepth());
  EXPECT_TRUE(Surface_IsOnStack(b));

  EXPECT_FALSE(Surface_Resize(a, 16, 16));
  EXPECT_TRUE(errors.One("Surface in use via surface_set_target(). It can not be resized until it has been removed from the surface stack."));
  errors.Clear();

  // Freeing the current target pops the stack before its texture goes.
  EXPECT_TRUE(Surface_Free(a, false));
  EXPECT_EQ(0, Surface_StackDepth());
  EXPECT_EQ(-1, Surface_GetTarget());
  EXPECT_EQ(-1, Surface_GetTargetExt(1));
  EXPECT_TRUE(errors.None());

  EXPECT_TRUE(Surface_Resize(b, 12, 6));
  EXPECT_EQ(12, Surface_GetWidth(b));
}

// The rows a version-2 game's camera answers through (the scene's, in a run).
struct CameraRows {
  // The rows capture nothing and read these flags when called, so a test can switch a camera or
  // the GUI pass on and off after installing them.
  static inline bool haveCamera = false;
  static inline bool inGUI = false;
  static inline std::vector<std::vector<float>> pointed, restored;
  static void Install() {
    pointed.clear();
    restored.clear();
    // Starts from the services in place and replaces four rows, leaving the others as they were.
    GfxServices s = Gfx_GetServices();
    s.cameraViewRect = [](float x, float y, float w, float h, float a) {
      if (haveCamera) pointed.push_back({x, y, w, h, a});
      return haveCamera;
    };
    s.cameraSave = [](GfxCameraView* out) {
      if (!haveCamera) return false;
      // All the numbers differ, so a swapped or lost field shows in `restored`. The x translation
      // of 7 ends up in `m[12]`, the sixth value recorded.
      const float rect[5] = {1, 2, 3, 4, 5};
      std::memcpy(out->rect, rect, sizeof rect);
      Matrix_SetTranslation(&out->viewMatrix, 7, 8, 9);
      return true;
    };
    s.cameraRestore = [](const GfxCameraView& v) {
      if (!haveCamera) return false;
      restored.push_back({v.rect[0], v.rect[1], v.rect[2], v.rect[3], v.rect[4], v.viewMatrix.m[12]});
      return true;
    };
    s.guiViewRestore = [] { return inGUI; };
    Gfx_SetServices(s);
  }
};

TEST_F(SurfaceTest, TargetChangesKeepAVersion2GamesCameraThroughItsRows) {
  CameraRows::Install();
  const GfxServices saved = Gfx_GetServices();
  const int32_t id = Surface_Create(16, 8, -1);
  g_GRDevice.version2 = true;
  // A camera: the target points it at the surface, the reset gives it its view back.
  CameraRows::haveCamera = true;
  ASSERT_TRUE(Surface_PushTarget(0, id));
  ASSERT_EQ(1u, CameraRows::pointed.size());
  EXPECT_EQ((std::vector<float>{0, 0, 16, 8, 0}), CameraRows::pointed[0]);
  EXPECT_EQ(1, Surface_PopTarget());
  ASSERT_EQ(1u, CameraRows::restored.size());
  EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 7}), CameraRows::restored[0]);
  // During the GUI pass the screen gets the GUI's view instead.
  CameraRows::inGUI = true;
  ASSERT_TRUE(Surface_PushTarget(0, id));
  EXPECT_EQ(1, Surface_PopTarget());
  // Still 1 from the first pop: the GUI row answered, so the camera wasn't restored a second time.
  EXPECT_EQ(1u, CameraRows::restored.size());
  CameraRows::inGUI = false;
  // No camera: the plain 2D view of the surface, then the one before it.
  CameraRows::haveCamera = false;
  // A recognisable view to come back to: the push replaces its width of 64 with the surface's 16,
  // and the pop must bring back 10 and 64.
  GR_SetView2D(10, 20, 64, 48, 0);
  ASSERT_TRUE(Surface_PushTarget(0, id));
  EXPECT_EQ(16.0f, g_GRFrame.view2D[2]);
  EXPECT_EQ(1, Surface_PopTarget());
  EXPECT_EQ(10.0f, g_GRFrame.view2D[0]);
  EXPECT_EQ(64.0f, g_GRFrame.view2D[2]);
  // Older games have no cameras to ask.
  g_GRDevice.version2 = false;
  CameraRows::haveCamera = true;
  const size_t pointedBefore = CameraRows::pointed.size();
  ASSERT_TRUE(Surface_PushTarget(0, id));
  EXPECT_EQ(1, Surface_PopTarget());
  EXPECT_EQ(pointedBefore, CameraRows::pointed.size());
  EXPECT_EQ(1u, CameraRows::restored.size());
  CameraRows::haveCamera = false;
  Gfx_SetServices(saved);
}

TEST_F(SurfaceTest, ApplicationSurfaceKeepsItsSize) {
  const int32_t id = Surface_Create(32, 24, -1);
  g_Surfaces.applicationSurface = id;
  g_Surfaces.applicationWidth = 32;
  g_Surfaces.applicationHeight = 24;
  EXPECT_FALSE(Surface_Free(id, false));   // only with force
  // The record outlives its texture: the id stays valid with width 1 and no texture, and creating
  // with that same id gives it a new texture and size.
  EXPECT_TRUE(Surface_ReleaseTexture(id));
  EXPECT_EQ(1, Surface_GetWidth(id));
  EXPECT_EQ(-1, Surface_GetTexture(id));
  EXPECT_EQ(id, Surface_Create(20, 10, id));
  EXPECT_EQ(20, Surface_GetWidth(id));
  Surface_FreeAll();
  EXPECT_EQ(SURFACE_NONE, g_Surfaces.applicationSurface);
  EXPECT_FALSE(Surface_Exists(id));
}

TEST_F(SurfaceTest, DrawPartReportsMissingSurface) {
  ErrorCapture errors;
  Error_ResetState();
  EXPECT_FALSE(Surface_DrawPart(42, 0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFF, 1));
  EXPECT_NE(std::string::npos, std::string(Error_LastText()).find("Trying to use non-existing surface."));
  EXPECT_FALSE(Surface_Draw(42, 0, 0));
  // This surface exists, so the refusal comes from the width of 0.
  EXPECT_FALSE(Surface_DrawStretched(Surface_Create(4, 4, -1), 0, 0, 0, 5, 0xFFFFFF, 1));
}

}  // namespace
