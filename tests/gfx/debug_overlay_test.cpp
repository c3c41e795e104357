// The debug overlay on the real device: its timing bars land where the frame's timers
// put them (read back), text advances, the timer table's limits, and a hidden overlay
// drawing nothing.
#include <cstring>

#include "core/run_state.h"
#include "gfx/debug_overlay.h"
#include "gfx/image.h"
#include "gr_fixture.h"
#include "platform/os.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

// The timers read a virtual clock, so where a bar lands depends on the time the test
// says passed, not on how loaded the machine is.
class DebugOverlayTest : public GrDeviceTest {
protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    os::SetClock(&clock_);
  }
  void TearDown() override {
    os::SetClock(nullptr);
    g_Options.overlayFlags = 0;
    GrDeviceTest::TearDown();
  }
  void Timed(const char* name, uint32_t colour, int ms) {
    DebugOverlay_BeginTimer(name, colour);
    clock_.Advance(int64_t(ms) * 1000);
    DebugOverlay_EndTimer();
  }
  os::VirtualClock clock_;
};

TEST_F(DebugOverlayTest, FrameRateDisplayDrawsEachTimerAsABarAcrossTheFrame) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  g_Options.overlayFlags = OVERLAY_FRAME_RATE;
  GR_Clear(kBlack, 1.0f, 0, 7);
  DebugOverlay_FrameStart();
  // 66.7 ms span the 64-pixel window: 30 ms is about 29 pixels. The frame's 61 ms keep
  // its rate clear of the 60-fps bound checked below.
  Timed("Update", 0xFF0000FFu, 30);
  Timed("Draw", 0xFF00FF00u, 31);
  GR_D3D_EndFrame();
  EXPECT_EQ(0xFFFF0000u, ScreenPixel(10, 15));  // blue bar (engine colours are 0xAABBGGRR)
  EXPECT_EQ(0xFF00FF00u, ScreenPixel(40, 15));  // green bar
  // The quarter tick above the bars (a line on a pixel edge lands on either side of it).
  EXPECT_TRUE(ScreenPixel(15, 9) == 0xFFFFFFFFu || ScreenPixel(16, 9) == 0xFFFFFFFFu);
  EXPECT_EQ(kBlack, ScreenPixel(10, 30));        // nothing below them
  EXPECT_GT(DebugOverlay_FrameRate(), 0.0f);
  EXPECT_LT(DebugOverlay_FrameRate(), 1000.0f / 60.0f);
}

TEST_F(DebugOverlayTest, HiddenOverlayDrawsNothing) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  g_Options.overlayFlags = 0;
  GR_Clear(kBlack, 1.0f, 0, 7);
  DebugOverlay_FrameStart();
  Timed("Update", 0xFF0000FFu, 5);
  GR_D3D_EndFrame();
  for (int x : {0, 2, 16, 40})
    for (int y : {1, 9, 15}) EXPECT_EQ(kBlack, ScreenPixel(x, y)) << x << "," << y;
}

TEST_F(DebugOverlayTest, TimerTableStopsAtItsLimitAndExtraEndsDoNothing) {
  DebugOverlay_FrameStart();  // "Total" is the first record
  for (int k = 0; k < kOverlayMaxTimers + 10; ++k) DebugOverlay_BeginTimer("t", 0xFFFFFFFFu);
  EXPECT_EQ(kOverlayMaxTimers, DebugOverlay_TimerCount());
  for (int k = 0; k < kOverlayMaxTimers + 10; ++k) DebugOverlay_EndTimer();
  EXPECT_EQ(kOverlayMaxTimers, DebugOverlay_TimerCount());
}

TEST_F(DebugOverlayTest, TextAdvancesByGlyphWidthsAndTabsToMultiplesOf64) {
  const float b = BuiltinImage_FontGlyph('b').w;
  const struct {
    const char* text;
    float x, advance;
  } cases[] = {
      {"b", 0.0f, b},
      {"\tb", 0.0f, 64.0f + b},
      {"b\tb", 3.0f, 64.0f - 3.0f + b},
      {"\t\t", 70.0f, 192.0f - 70.0f},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.advance, DebugOverlay_DrawText(c.x, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu, c.text, int(strlen(c.text))))
        << c.text;
  GR_Batch_Flush();
}

}  // namespace
