// A graphics back end brought up on a hidden 64 x 48 window: the real OpenGL device when
// the run is headless on Mesa (SDL_VIDEODRIVER=offscreen), else the null device.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "gfx/gr_targets.h"
#include "shell/main_window.h"
#include "shell/shell_service_rows.h"
#include "gfx/texture.h"
#include "platform/gpu.h"
#include "platform/gpu_backends.h"
#include "platform/window.h"

// Fresh display, window and frame state with no header configuration, headless unless the
// run chose a video driver; then the hidden 64 x 48 window. False when it did not open.
inline bool OpenTestWindow() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  g_GRDisplay = GRDisplayState{};
  g_MainWindow = MainWindowState{};
  g_GRFrame = GRFrameState{};
  g_MainWindowConfig = MainWindowConfig{};
  g_MainWindowConfig.fromHeader = false;
  Shell_InstallServices();  // the loop's and the window's rows of the graphics back end
  return Window_Create(64, 48);
}

class GrDeviceTest : public ::testing::Test {
protected:
  // Whether the device records its draws (capture) as well as drawing them.
  virtual bool Capture() const { return false; }

  void SetUp() override {
    ASSERT_TRUE(OpenTestWindow());
    gpu::SetCaptureMode(Capture());
    bool ok = GR_D3D_Init(g_MainWindow.handle, 64, 48, 0);
    gpu::SetCaptureMode(false);
    ASSERT_TRUE(ok);
    ASSERT_NE(GR_D3D_Device, nullptr);
    // Recorded draws are read for the vertices each request sends, whose colours are often
    // markers of alpha 0: none is left out as unseen there.
    g_GRLeaveOutUnseen = !Capture();
    ASSERT_TRUE(Start_Frame());
    // The batch grows only when a request does not fit, by flushing first: give it room
    // up front so the tests see the steady state, where compatible requests share a draw.
    GR_Batch_Alloc(PR_POINTLIST, nullptr, 36, 1024);
    GR_Batch_Unreserve(1024);
    GR_Batch_Flush();
    if (log()) log()->Clear();
  }

  void TearDown() override {
    g_GRLeaveOutUnseen = true;
    GR_D3D_EndFrame();
    // As the runner's shutdown does: the texture table's records (surfaces' targets among
    // them) go before the device, or they outlive the test.
    GR_Texture_FreeAll();
    GR_D3D_Final();
    Window_Destroy();
    win::Shutdown();
  }

  bool Real() const { return GR_D3D_Device && GR_D3D_Device->IsReal(); }
  gpu::CaptureLog* log() const { return GR_D3D_Device ? GR_D3D_Device->Capture() : nullptr; }

  uint32_t ScreenPixel(int x, int y) { return GR_GetPixelExt(x, y); }

  // A triangle list in the 16-byte layout, in room coordinates (the 2D view maps the
  // room 1:1 onto the screen texture).
  void Triangle(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t colour) {
    auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLELIST, nullptr, 16, 3));
    v[0] = {x0, y0, 0, colour};
    v[1] = {x1, y1, 0, colour};
    v[2] = {x2, y2, 0, colour};
  }
  void Rect(float x0, float y0, float x1, float y1, uint32_t colour) {
    Triangle(x0, y0, x1, y0, x1, y1, colour);
    Triangle(x0, y0, x1, y1, x0, y1, colour);
  }
};

class GrCaptureTest : public GrDeviceTest {
protected:
  bool Capture() const override { return true; }
};
