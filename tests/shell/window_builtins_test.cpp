// The window and display builtins called by name as game code calls them, on the window
// state without a window: the display-reset requests, the timing settings, the GUI size,
// the size request's countdown, the cursor and the colour.
#include <vector>

#include "core/builtins.h"
#include "core/run_state.h"
#include "draw/graphic_functions.h"
#include "gfx/gr_device.h"
#include "input/platform_families.h"
#include "scene/draw_room.h"
#include "shell/main_window.h"
#include "support/builtin_call.h"

namespace {

class WindowBuiltins : public ::testing::Test {
protected:
  void SetUp() override {
    int32_t id = -1;
    // The groups are registered only if a lookup by name fails, since an earlier test in the same
    // process may have done it already.
    if (!Function_Find("window_set_size", &id)) InitGraphicFunctions();
    if (!Function_Find("display_get_gui_width", &id)) InitVexaFunctions();
    Window_RegisterBuiltins();
    // The builtins write straight into these globals, so whole copies are taken here and put back
    // in TearDown.
    savedWindow_ = g_MainWindow;
    savedDisplay_ = g_GRDisplay;
    savedRender_ = g_Render;
    savedTiming_ = g_FrameTiming;
    g_MainWindow.resetCountdown = 0;
  }
  void TearDown() override {
    g_MainWindow = savedWindow_;
    g_GRDisplay = savedDisplay_;
    g_Render = savedRender_;
    g_FrameTiming = savedTiming_;
  }
  // Calls a builtin by name with numbers and gives its answer as a number. The result is converted
  // before it is freed, and the arguments are freed here too. An undefined answer reads as 0, so a
  // check for 0 cannot tell it from a real zero.
  static double Real(const char* name, const std::vector<double>& values = {}) {
    std::vector<RValue> args = testsupport::RealArgs(values);
    RValue r = testsupport::CallBuiltin(name, args);
    const double d = r.Kind() == VALUE_UNDEFINED ? 0.0 : RValue_ToReal(&r);  // setters answer nothing
    RValue_Free(&r);
    for (RValue& a : args) RValue_Free(&a);
    return d;
  }
  MainWindowState savedWindow_;
  GRDisplayState savedDisplay_;
  RenderState savedRender_;
  FrameTiming savedTiming_;
};

TEST_F(WindowBuiltins, DisplayResetTakesASupportedLevelModulo256AndResetsThisFrame) {
  g_GRDisplay.multisampleSupport = 2 | 4;  // 2 and 4 samples
  struct Case {
    double level;
    int used;
  };
  // 258 modulo 256 is 2, which is supported. 3 shares a bit with the mask but is not a level
  // itself, so it gives 0, as does 8.
  for (const Case c : {Case{3, 0}, Case{258, 2}, Case{4, 4}, Case{8, 0}, Case{0, 0}}) {
    Real("display_reset", {c.level, 1});
    EXPECT_EQ(g_GRDisplay.multisampleCount, c.used) << c.level;
    EXPECT_TRUE(g_GRDisplay.vsync);
    EXPECT_EQ(g_MainWindow.resetCountdown, 1);
  }
  Real("display_reset", {0, 0});
  EXPECT_FALSE(g_GRDisplay.vsync);
}

TEST_F(WindowBuiltins, TimingMethodAndSleepMargin) {
  Real("display_set_timing_method", {0});
  EXPECT_EQ(Real("display_get_timing_method"), 0);
  Real("display_set_timing_method", {2});  // not a method: unchanged
  EXPECT_EQ(Real("display_get_timing_method"), 0);
  Real("display_set_timing_method", {1});
  EXPECT_EQ(Real("display_get_timing_method"), 1);
  Real("display_set_sleep_margin", {-1});
  // The margin reads back as an unsigned 32-bit number, so -1 comes out as 2^32 - 1.
  EXPECT_EQ(Real("display_get_sleep_margin"), 4294967295.0);
}

TEST_F(WindowBuiltins, GUISizeFollowsTheBackBufferUntilSetAndAgainWhenMaximised) {
  g_GRDisplay.backBufferWidth = 1024;
  g_GRDisplay.backBufferHeight = 768;
  // -1 means no size has been set, so the getters answer with the back buffer's size.
  g_Render.guiWidth = g_Render.guiHeight = -1;
  EXPECT_EQ(Real("display_get_gui_width"), 1024);
  EXPECT_EQ(Real("display_set_gui_size", {640, 360}), 0);
  EXPECT_EQ(Real("display_get_gui_width"), 640);
  EXPECT_EQ(Real("display_get_gui_height"), 360);
  // The arguments are scale x, scale y and offset x. Maximising also drops the 640 by 360 set
  // above, so the size follows the back buffer again.
  Real("display_set_gui_maximise", {2, 3, 10});
  EXPECT_EQ(Real("display_get_gui_width"), 1024);
  EXPECT_EQ(Real("display_get_gui_height"), 768);
  EXPECT_TRUE(g_Render.guiMaximise);
  EXPECT_EQ(g_Render.guiScaleX, 2.0f);
  EXPECT_EQ(g_Render.guiScaleY, 3.0f);
  EXPECT_EQ(g_Render.guiOffsetX, 10.0f);
  EXPECT_EQ(g_Render.guiOffsetY, 2147483648.0f);  // not given
  // Setting a size ends the maximised state and returns the scale to 1.
  Real("display_set_gui_size", {320, 200});
  EXPECT_FALSE(g_Render.guiMaximise);
  EXPECT_EQ(g_Render.guiScaleX, 1.0f);
}

TEST_F(WindowBuiltins, SizeRequestArmsTheCountdownButKeepsAResetDueOrFurtherAway) {
  g_GRDisplay.fullscreenRequested = false;
  struct Case {
    double width, height;
    int before, after;
  };
  // A width of 0 is ignored. Otherwise the countdown becomes 10 from 0 or 4, but 1 stays because
  // that reset is due now, and 25 stays because it is further off than 10.
  for (const Case c : {Case{0, 600, 0, 0}, Case{800, 600, 0, 10}, Case{800, 600, 4, 10}, Case{800, 600, 1, 1},
                       Case{800, 600, 25, 25}}) {
    g_MainWindow.resetCountdown = c.before;
    Real("window_set_size", {c.width, c.height});
    EXPECT_EQ(g_MainWindow.resetCountdown, c.after) << c.width << " " << c.before;
  }
  EXPECT_EQ(g_GRDisplay.pendingWidth, 800);
  // Once fullscreen is requested, a size request no longer arms the countdown.
  g_GRDisplay.fullscreenRequested = true;
  g_MainWindow.resetCountdown = 0;
  Real("window_set_size", {640, 480});
  EXPECT_EQ(g_MainWindow.resetCountdown, 0);
}

TEST_F(WindowBuiltins, CursorConstantIsKeptAndSelectsItsSystemCursor) {
  // Each slot gets its own made-up handle, so currentCursor tells which slot was chosen without
  // loading a system cursor.
  for (int i = 0; i < win::CURSOR_COUNT; ++i) g_MainWindow.cursors[i] = win::CursorHandle(100 + i);
  Real("window_set_cursor", {-20});  // cr_help
  EXPECT_EQ(Real("window_get_cursor"), -20);
  EXPECT_EQ(g_MainWindow.currentCursor, win::CursorHandle(100 + win::CURSOR_HELP));
  Real("window_set_cursor", {5});  // no such cursor: recorded only
  EXPECT_EQ(Real("window_get_cursor"), 5);
  EXPECT_EQ(g_MainWindow.currentCursor, win::CursorHandle(100 + win::CURSOR_HELP));
  Real("window_set_cursor", {-1});  // cr_none
  EXPECT_EQ(g_MainWindow.currentCursor, win::CursorHandle(100 + win::CURSOR_NONE));
}

TEST_F(WindowBuiltins, ColourIsStoredOpaqueAndReadWithoutAlpha) {
  Real("window_set_colour", {double(0x123456)});
  // Written under one spelling and read under the other, which shows that both reach the same
  // stored colour.
  EXPECT_EQ(Real("window_get_color"), double(0x123456));
  EXPECT_EQ(Window_GetColour(), 0x123456u);
  EXPECT_EQ(g_MainWindow.colour, 0xFF123456u);
}

}  // namespace
