// The start-up splash on the 64 x 48 test window: the runner's built-in image (640 x 360)
// drawn over black, as wide as the window with its aspect ratio kept.
#include "gr_fixture.h"
#include "gfx/image.h"
#include "shell/splash.h"

namespace {

class SplashTest : public GrDeviceTest {};

uint32_t BackBufferPixel(int x, int y) {
  uint32_t got = 0;
  EXPECT_TRUE(GR_D3D_Device->ReadPixels({}, x, y, 1, 1, &got, 4));
  return got;
}

TEST_F(SplashTest, TheBuiltInImageFillsTheWindowsWidthBetweenBlackBars) {
  if (!Real()) GTEST_SKIP() << "no drawing device";
  BuiltinImage_UseRunnerTable();  // as start-up does
  GR_D3D_EndFrame();  // the splash opens and presents frames of its own
  GR_State_SetInterpolation(false);
  ASSERT_TRUE(Splash_DrawFrame(true));
  EXPECT_FALSE(GR_State_GetInterpolation());  // put back after the frame
  // 64 x 36 in the middle of the 64 x 48 window: six black rows above and below.
  for (int y : {0, 5, 42, 47}) EXPECT_EQ(0xFF000000u, BackBufferPixel(32, y)) << y;
  for (int y : {6, 24, 41}) {
    const uint32_t p = BackBufferPixel(1, y);
    // The image's night-blue edge: opaque, more blue than red.
    EXPECT_EQ(0xFFu, p >> 24) << y;
    EXPECT_GT((p >> 16) & 0xFF, p & 0xFF) << y;
    EXPECT_NE(0xFF000000u, p) << y;
  }
  // Without a "splash.png" beside the game there is nothing to show.
  EXPECT_FALSE(Splash_DrawFrame(false));
  Splash_Release();
  ASSERT_TRUE(Start_Frame());
}

}  // namespace
