// The device, frame and read-back on the headless device: the window and device come
// up, clears and coloured triangles read back where expected, frames present.
#include <cstring>
#include <memory>

#include "gfx/bitmap.h"
#include "gfx/gfx_services.h"
#include "gfx/matrix.h"
#include "gr_fixture.h"
#include "platform/dialogs.h"
#include "platform/os.h"

namespace {

// Each word is 0xAABBGGRR, with red in the lowest byte. Clears, vertex colours and read-back share
// this layout, so the tests compare words without converting them; blue is therefore 0xFFFF0000.
constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kBlack = 0xFF000000u;

// There is no Real() guard here, so these checks have to hold on the null device as well. Drawing
// goes to a screen texture the size of the 64 x 48 window, not straight to the back buffer.
TEST_F(GrDeviceTest, WindowAndDeviceComeUpWithTheScreenTextureAsTarget) {
  EXPECT_TRUE(win::IsWindow(g_MainWindow.handle));
  EXPECT_TRUE(g_GRDisplay.deviceReady);
  ASSERT_NE(g_GRTextures.screen, nullptr);
  EXPECT_EQ(g_GRTextures.screen->width, 64);
  EXPECT_EQ(g_GRTextures.screen->height, 48);
  EXPECT_EQ(GR_D3D_GetRenderTarget(0), g_GRTextures.screen);
  int w = 0, h = 0;
  GR_GetScreenSize(&w, &h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
}

TEST_F(GrDeviceTest, ClearToAColourReadsBackThatColour) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device: the null device reads zeros";
  // Red 0x40 and blue 0xFF differ, so swapped channels would show, and alpha 0x80 shows that the
  // clear does not force the result opaque.
  GR_Clear(0x80FF8040u, 1.0f, 0, 7);
  EXPECT_EQ(ScreenPixel(0, 0), 0x80FF8040u);
  EXPECT_EQ(ScreenPixel(63, 47), 0x80FF8040u);
  EXPECT_EQ(g_GRFrame.lastClearColour, 0x80FF8040u);
}

// A smaller viewport clears through a quad: only the viewport, in the same colour.
TEST_F(GrDeviceTest, ClearWithASmallViewportClearsOnlyThatArea) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  GR_Clear(kBlack, 1.0f, 0, 7);
  // The viewport covers pixels 8 to 23 both ways. The reads below take its first and last pixel,
  // then (7,8) and (24,24), which lie just outside it.
  GR_SetViewport(8, 8, 16, 16);
  GR_Clear(0x80FF8040u, 1.0f, 0, 1);
  GR_SetViewport(0, 0, 64, 48);
  EXPECT_EQ(ScreenPixel(8, 8), 0x80FF8040u);
  EXPECT_EQ(ScreenPixel(23, 23), 0x80FF8040u);
  EXPECT_EQ(ScreenPixel(7, 8), kBlack);
  EXPECT_EQ(ScreenPixel(24, 24), kBlack);
}

TEST_F(GrDeviceTest, ColouredTrianglesLandWhereTheRoomPutsThem) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  GR_Clear(kBlack, 1.0f, 0, 7);
  Rect(0, 0, 32, 24, kRed);      // top-left quarter
  Rect(32, 24, 64, 48, kBlue);   // bottom-right quarter
  // The slanted edge runs from (40,2) to (60,20), so y = 2 + 0.9 * (x - 40). At x = 58 it is at
  // 18.2, which puts (58,4) inside; at x = 42 it is at 3.8, which puts (42,18) outside.
  Triangle(40, 2, 60, 2, 60, 20, kGreen);
  // Batched vertices must reach the device before the screen is read, or the reads could still see
  // the black clear.
  GR_Batch_Flush();
  EXPECT_EQ(ScreenPixel(1, 1), kRed);
  EXPECT_EQ(ScreenPixel(31, 23), kRed);
  EXPECT_EQ(ScreenPixel(33, 25), kBlue);
  EXPECT_EQ(ScreenPixel(62, 46), kBlue);
  EXPECT_EQ(ScreenPixel(58, 4), kGreen);
  EXPECT_EQ(ScreenPixel(42, 18), kBlack);   // below the green triangle's diagonal
  EXPECT_EQ(ScreenPixel(1, 46), kBlack);
}

// The draw log is checked on whichever device is running; the pixel comparison alone needs a real
// one.
TEST_F(GrCaptureTest, TheFramePresentsTheScreenTexture) {
  GR_Clear(kRed, 1.0f, 0, 7);
  ASSERT_TRUE(End_Frame(true));
  EXPECT_EQ(log()->presents, 1);
  // The last draw is the screen texture stretched over the back buffer as a strip.
  ASSERT_FALSE(log()->draws.empty());
  const gpu::CapturedDraw& blit = log()->draws.back();
  EXPECT_EQ(blit.topology, gpu::Topology::TriangleStrip);
  EXPECT_EQ(blit.vertexCount, 4u);
  EXPECT_EQ(blit.texture, g_GRTextures.screen->tex);
  EXPECT_FALSE(g_GRDisplay.showWindowPending);
  if (Real()) {
    // The back buffer holds the frame: its pixels are the screen texture's.
    uint32_t p = 0;
    ASSERT_TRUE(GR_D3D_Device->ReadPixels({}, 10, 10, 1, 1, &p, 4));
    EXPECT_EQ(p, kRed);
  }
  EXPECT_TRUE(Start_Frame());
}

TEST_F(GrDeviceTest, ReadBackOutsideTheTextureIsZeroFilled) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  GR_Clear(kGreen, 1.0f, 0, 7);
  // Block pixel (x, y) is screen pixel (x - 10, y - 10). So (10,10) is the screen's corner, while
  // (9,19) is screen (-1,9) and (19,9) is screen (9,-1), both outside.
  std::unique_ptr<uint8_t[]> block(GR_D3D_ReadScreenPixels(-10, -10, 20, 20));
  ASSERT_TRUE(block);
  auto at = [&](int x, int y) { uint32_t v; std::memcpy(&v, &block[(y * 20 + x) * 4], 4); return v; };
  EXPECT_EQ(at(0, 0), 0u);
  EXPECT_EQ(at(9, 19), 0u);
  EXPECT_EQ(at(19, 9), 0u);
  EXPECT_EQ(at(10, 10), kGreen);
  EXPECT_EQ(at(19, 19), kGreen);
  // A rectangle with no pixel on the screen gives null rather than a block of zeros, so callers
  // must check before using the result.
  EXPECT_EQ(GR_D3D_ReadScreenPixels(64, 0, 4, 4), nullptr);
  EXPECT_EQ(GR_GetPixelExt(-1, 5), 0u);
  EXPECT_EQ(GR_GetPixelExt(64, 5), 0u);
}

TEST_F(GrDeviceTest, WrittenPixelsReadBackAndClipAtTheEdge) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  D3DTexture* t = GR_D3D_CreateTexture(8, 8, 1, 0, 6);
  uint32_t px[4] = {kRed, kGreen, kBlue, kBlack};
  GR_D3D_WriteTexturePixels(px, t, 7, 7, 2, 2);   // only the first pixel lands
  std::unique_ptr<uint8_t[]> block(GR_D3D_ReadTexturePixels(t, 6, 6, 2, 2));
  ASSERT_TRUE(block);
  uint32_t v;
  // The block starts at (6,6) and is two pixels wide, so texture pixel (7,7) is its fourth pixel,
  // at byte 3 * 4 = 12.
  std::memcpy(&v, &block[12], 4);
  EXPECT_EQ(v, kRed);
  GR_D3D_FreeTexture(t);
}

TEST_F(GrDeviceTest, ScreenSizeIsClampedToTheWindowAndSettingItAgainDoesNothing) {
  GR_SetScreenSize(500, 500);
  int w = 0, h = 0;
  GR_GetScreenSize(&w, &h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  // The 5 serves as a marker: if the repeated call below set the view up again, it would be
  // overwritten.
  GR_SetView2D(5, 5, 10, 10, 0);
  GR_SetScreenSize(500, 500);   // unchanged: the view stays
  EXPECT_EQ(g_GRFrame.view2D[0], 5.0f);
}

TEST(GrViewBounds, RotationSwapsTheSidesAroundTheCentre) {
  GR_ComputeViewBounds(0, 0, 200, 100, 0);
  EXPECT_EQ(g_GRFrame.viewBounds[0], 0);
  EXPECT_EQ(g_GRFrame.viewBounds[2], 200);
  // Turned about its centre (100,50), the 200 x 100 view spans about 50 to 150 across and -50 to
  // 150 down. The bounds are integers, hence the tolerance of 1.
  GR_ComputeViewBounds(0, 0, 200, 100, 90);
  const int* b = g_GRFrame.viewBounds;
  EXPECT_NEAR(b[2] - b[0], 100, 1);
  EXPECT_NEAR(b[3] - b[1], 200, 1);
  EXPECT_NEAR((b[0] + b[2]) / 2.0, 100, 1);
  EXPECT_NEAR((b[1] + b[3]) / 2.0, 50, 1);
}

TEST(GrMatrixInvert, SingularMatricesAreLeftAlone) {
  Matrix m{};
  EXPECT_FALSE(Matrix_Invert(&m));
  Matrix t;
  Matrix_SetTranslation(&t, 3, 4, 5);
  ASSERT_TRUE(Matrix_Invert(&t));
  EXPECT_FLOAT_EQ(t.m[12], -3);
  EXPECT_FLOAT_EQ(t.m[13], -4);
  EXPECT_FLOAT_EQ(t.m[14], -5);
}

// Copies the whole service table and replaces one entry, so the other services stay installed. The
// change is global, so a test that puts in its own wait must restore the default.
void SetVBlankWait(bool (*wait)()) {
  GfxServices s = Gfx_GetServices();
  s.waitForVBlank = wait;
  Gfx_SetServices(s);
}

TEST(GrPacing, ALateFrameDoesNotWaitAndNoOutputWaitFallsBackToSleepTiming) {
  g_GRDisplay = GRDisplayState{};
  g_MainWindow.resetCountdown = 0;
  g_GRDisplay.vblanksPerFrame = 0;
  EXPECT_TRUE(GR_D3D_WaitForVBlank());          // no vertical blanks wanted: no wait
  g_GRDisplay.vblanksPerFrame = 1;
  g_GRDisplay.lastFrameTime = -1'000'000'000;   // far in the past: late already
  EXPECT_TRUE(GR_D3D_WaitForVBlank());
  EXPECT_FALSE(g_GRDisplay.sleepFallback);
  // On time, but no output can wait for the blank: sleep timing from now on.
  g_GRDisplay.pacingDebt = 0;
  SetVBlankWait(GfxServices_Default().waitForVBlank);
  EXPECT_FALSE(GR_D3D_WaitForVBlank());
  EXPECT_TRUE(g_GRDisplay.sleepFallback);
}

bool SlowVBlank() {
  // A wait longer than 1.1 refresh periods, on the test clock.
  os::GetClock().SleepMicros(20'000);
  return true;
}

TEST(GrPacing, TenLongVBlankWaitsSwitchToSleepTiming) {
  os::VirtualClock clock;
  os::SetClock(&clock);
  g_GRDisplay = GRDisplayState{};
  // At 60 Hz a period is about 16.7 ms and 1.1 periods about 18.3 ms, so each 20 ms wait counts as
  // long.
  g_GRDisplay.refreshRate = 60.0f;
  g_MainWindow.resetCountdown = 0;
  SetVBlankWait(&SlowVBlank);
  // Frames that are already late skip the wait, so it takes ten waits, not ten calls.
  int calls = 0;
  // The cap of 60 calls makes the test fail instead of looping forever if the switch never
  // happens.
  while (!g_GRDisplay.sleepFallback && calls < 60) {
    GR_D3D_WaitForVBlank();
    ++calls;
  }
  EXPECT_TRUE(g_GRDisplay.sleepFallback);
  EXPECT_GE(calls, 10);
  EXPECT_EQ(g_GRDisplay.longWaits, 0);
  SetVBlankWait(GfxServices_Default().waitForVBlank);
  // The clock is a local variable, so it must be uninstalled before the test returns or the global
  // pointer would dangle.
  os::SetClock(nullptr);
}

// Global because the answer hook is a plain function pointer and cannot capture a test's local
// variable.
std::vector<std::string> g_boxes;
int RecordBox(const DialogRequest& r) {
  g_boxes.push_back(r.text);
  return -1;
}

TEST(GrCheckResult, FailuresAreReportedInABoxUntilTheDeviceIsLost) {
  g_GRDisplay = GRDisplayState{};
  g_boxes.clear();
  Dialog_SetAnswerHook(&RecordBox);
  GR_D3D_CheckHResult(0, "fine", "/src/gfx/device.cpp", 1);   // success: nothing
  // The path is cut at its last slash, which is kept: "/a/b/state_shadow.cpp" appears in the box
  // as "/state_shadow.cpp".
  GR_D3D_CheckHResult(GR_E_FAIL, "GR_D3D_Device->CreateBlendState", "/a/b/state_shadow.cpp", 42);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0],
            "Win32 function failed: HRESULT: 0x80004005\n\nCall: GR_D3D_Device->CreateBlendState at line 42 in file "
            "/state_shadow.cpp");
  // Losing the device sets the flag without opening a box, which is why the count below is still
  // 1.
  GR_D3D_CheckHResult(GR_DXGI_ERROR_DEVICE_REMOVED, "g_SwapChain->Present", "device.cpp", 7);
  EXPECT_TRUE(g_GRDisplay.deviceLost);
  GR_D3D_CheckHResult(GR_E_FAIL, "after", "device.cpp", 8);   // silenced while lost
  EXPECT_EQ(g_boxes.size(), 1u);
  Dialog_SetAnswerHook(nullptr);
  g_GRDisplay.deviceLost = false;
}

TEST(GrMultisample, OnlySupportedCountsAreTaken) {
  g_GRDisplay = GRDisplayState{};
  // Each supported count is its own bit, so 2 and 4 give the mask 6. A refused count sets 0
  // instead of keeping the earlier 4.
  g_GRDisplay.multisampleSupport = 2 | 4;
  GR_D3D_SetMultisample(4);
  EXPECT_EQ(g_GRDisplay.multisampleCount, 4);
  GR_D3D_SetMultisample(8);
  EXPECT_EQ(g_GRDisplay.multisampleCount, 0);
  GR_D3D_SetMultisample(6);   // not a sample count, though its bits are supported
  EXPECT_EQ(g_GRDisplay.multisampleCount, 0);
}

}  // namespace

namespace {
TEST_F(GrDeviceTest, GrabBitmapCopiesTheScreenRowsAndClipsToTheView) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  GR_Clear(0xFF0000FFu, 1.0f, 0, 7);
  // Columns 60 to 69 are asked for and 60 to 63 exist, so the width shrinks to 4. The height stays
  // 10 although the rectangle starts above the screen.
  std::unique_ptr<TBitmap> bmp(GR_Screen_GrabBitmap(60, -5, 10, 10));
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->GetWidth(), 4);
  EXPECT_EQ(bmp->GetHeight(), 10);
  uint8_t* row = nullptr;
  int pitch = 0;
  bmp->Lock(9, &row, &pitch);
  uint32_t p;
  // Byte 12 is the fourth and last pixel of the clipped row.
  std::memcpy(&p, row + 12, 4);
  EXPECT_EQ(p, 0xFF0000FFu);
  EXPECT_EQ(GR_Screen_GrabBitmap(64, 0, 5, 5), nullptr);
}
}  // namespace
