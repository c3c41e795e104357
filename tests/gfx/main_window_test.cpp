// The main window and its procedure: fitting the header size, size changes scheduling
// one display reset, size limits, keys to input, Alt+Enter and Alt+F4.
#include <vector>

#include "core/run_state.h"
#include "gr_fixture.h"
#include "input/input.h"

namespace {

constexpr int kLAlt = 226, kRAlt = 230, kLShift = 225, kEnter = 40, kF4 = 61, kA = 4;

class MainWindowTest : public GrDeviceTest {
protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    g_RunState.roomRequest = kRoomNone;
    g_MainWindowConfig.startedByGameChange = false;
    win::PumpMessages();
    win::ClearQuit();
    IO_Init();
    // The first merge takes the frame copy as the incoming one: start past it.
    IO_StartFrame();
  }
  void TearDown() override {
    IO_End();
    g_RunState.roomRequest = kRoomNone;
    g_MainWindowConfig.startedByGameChange = false;
    GrDeviceTest::TearDown();
  }
  // Presses or lets go of a device key and delivers the messages.
  void Key(int scancode, bool down) {
    win::InjectKey(W(), scancode, down);
    win::PumpMessages();
  }
  win::Handle W() const { return g_MainWindow.handle; }
};

TEST_F(MainWindowTest, TheFirstSizeIsSkippedAndTheNextSchedulesAResetInTenFrames) {
  g_MainWindow.skipNextSize = true;
  win::SendMessage(W(), win::WM_SIZE, win::SIZE_RESTORED, win::MakeLParam(64, 48));
  EXPECT_EQ(g_MainWindow.resetCountdown, 0);
  EXPECT_FALSE(g_MainWindow.skipNextSize);
  win::SendMessage(W(), win::WM_SIZE, win::SIZE_RESTORED, win::MakeLParam(64, 48));
  EXPECT_EQ(g_MainWindow.resetCountdown, 10);
  EXPECT_TRUE(g_MainWindow.sizeChanged);
  EXPECT_EQ(g_GRDisplay.pendingWidth, 64);
  g_MainWindow.resetCountdown = 0;
  win::SendMessage(W(), win::WM_SIZE, win::SIZE_MINIMIZED, 0);
  EXPECT_EQ(g_MainWindow.resetCountdown, 0);
}

// The skipped size is the one the window reports as it is made; the player's first
// resize afterwards resizes the display, or the picture keeps the old size and is cut off
// at the window's right and bottom edges.
TEST_F(MainWindowTest, ThePlayersFirstResizeResizesTheDisplay) {
  win::SetWindowPos(W(), 0, 0, 100, 60);   // as the player's drag or a window manager would
  win::PumpMessages();
  EXPECT_EQ(g_MainWindow.resetCountdown, 10);
  GR_D3D_EndFrame();
  for (int i = 0; i < 10; ++i) Window_TickResetCountdown();
  EXPECT_EQ(g_GRDisplay.backBufferWidth, 100);
  EXPECT_EQ(g_GRDisplay.backBufferHeight, 60);
  int w = 0, h = 0;
  GR_D3D_Device->BackBufferSize(&w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 60);
  Start_Frame();
}

TEST_F(MainWindowTest, ADragGivesOneResetAfterItEnds) {
  g_MainWindow.skipNextSize = false;
  win::SendMessage(W(), win::WM_SIZING, 0, 0);
  for (int i = 0; i < 5; ++i) win::SendMessage(W(), win::WM_SIZE, win::SIZE_RESTORED, win::MakeLParam(60 + i, 40));
  EXPECT_EQ(g_MainWindow.resetCountdown, 0);
  win::SendMessage(W(), win::WM_EXITSIZEMOVE, 0, 0);
  EXPECT_EQ(g_MainWindow.resetCountdown, 10);
  EXPECT_FALSE(g_MainWindow.sizing);
  // Nine frames bring the window to the pending size; the tenth resets the display.
  for (int i = 0; i < 9; ++i) Window_TickResetCountdown();
  EXPECT_EQ(g_MainWindow.resetCountdown, 1);
  GR_D3D_EndFrame();
  Window_TickResetCountdown();
  EXPECT_EQ(g_MainWindow.resetCountdown, 0);
  EXPECT_EQ(g_GRDisplay.pendingWidth, -1);
  Start_Frame();
}

TEST_F(MainWindowTest, SizeLimitsBecomeTrackingSizes) {
  g_MainWindow.maxWidth = 200;
  g_MainWindow.minHeight = 30;
  win::MinMaxInfo info;
  win::SendMessage(W(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
  EXPECT_EQ(info.maxTrackSize.x, 200);
  EXPECT_EQ(info.minTrackSize.y, 30);
  EXPECT_EQ(info.maxTrackSize.y, 0);
  g_MainWindow.maxWidth = g_MainWindow.minHeight = -1;
}

// Alt goes to input as the generic key and then the sided one; Shift as the generic key
// alone (input reads its sides from the key state); other keys as their own code.
TEST_F(MainWindowTest, AltGoesToInputAsGenericAndSidedKeys) {
  Key(kRAlt, true);
  EXPECT_EQ(IO_IncomingLastKey(), 165);
  IO_StartFrame();
  EXPECT_TRUE(IO_KeyPressed(18));
  EXPECT_TRUE(IO_KeyPressed(165));
  EXPECT_FALSE(IO_KeyDown(164));
  Key(kRAlt, false);
  IO_StartFrame();
  EXPECT_TRUE(IO_KeyReleased(18));
  EXPECT_TRUE(IO_KeyReleased(165));
  EXPECT_FALSE(IO_KeyDown(18));
  EXPECT_FALSE(IO_KeyDown(165));

  Key(kLShift, true);
  EXPECT_EQ(IO_IncomingLastKey(), 16);
  Key(kA, true);
  EXPECT_EQ(IO_IncomingLastKey(), 'A');
  Key(kA, false);
  IO_StartFrame();
  EXPECT_TRUE(IO_KeyDown(16));
  EXPECT_TRUE(IO_KeyPressed('A'));
  EXPECT_TRUE(IO_KeyReleased('A'));
  EXPECT_FALSE(IO_KeyDown('A'));
  EXPECT_FALSE(IO_KeyDown(18));
  Key(kLShift, false);
}

TEST_F(MainWindowTest, AltEnterTogglesFullscreenThroughAReset) {
  g_MainWindowConfig.optionFullscreenToggle = true;
  win::InjectKey(W(), kLAlt, true);
  win::InjectKey(W(), kEnter, true);
  win::PumpMessages();
  EXPECT_TRUE(g_GRDisplay.fullscreenRequested);
  EXPECT_EQ(g_MainWindow.resetCountdown, 1);
  g_GRDisplay.fullscreenRequested = false;
  g_MainWindow.resetCountdown = 0;
}

// In a game started by a game change the window's Alt+F4 is game_end's: the game asks to
// end, the window stays, and the key goes on to input as F4.
TEST_F(MainWindowTest, AltF4EndsAGameStartedByAGameChangeInsteadOfClosing) {
  g_MainWindowConfig.startedByGameChange = true;
  win::InjectKey(W(), kLAlt, true);
  win::InjectKey(W(), kF4, true);
  EXPECT_FALSE(Window_PumpMessages());
  EXPECT_EQ(g_RunState.roomRequest, kRoomEndGame);
  EXPECT_TRUE(win::IsWindow(W()));
  EXPECT_EQ(IO_IncomingLastKey(), 115);
  Key(kF4, false);
  Key(kLAlt, false);
}

TEST_F(MainWindowTest, AltF4OtherwiseClosesAndQuits) {
  win::InjectKey(W(), kLAlt, true);
  win::InjectKey(W(), kF4, true);
  EXPECT_TRUE(Window_PumpMessages());
  EXPECT_EQ(g_RunState.roomRequest, kRoomNone);
  EXPECT_NE(IO_IncomingLastKey(), 115);
}

TEST_F(MainWindowTest, FocusFollowsTheFocusMessages) {
  win::SendMessage(W(), win::WM_SETFOCUS, 0, 0);
  EXPECT_EQ(g_SharedSection.focus, 1);
  win::SendMessage(W(), win::WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(g_SharedSection.focus, 0);
  win::SendMessage(W(), win::WM_ACTIVATEAPP, 1, 0);
  EXPECT_EQ(g_SharedSection.focus, 1);
}

TEST(MainWindowCreate, AHeaderLargerThanTheScreenIsFittedKeepingItsAspect) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ASSERT_TRUE(win::Init());
  int sw = 0, sh = 0;
  win::GetScreenSize(&sw, &sh);
  g_MainWindowConfig = MainWindowConfig{};
  g_MainWindowConfig.fromHeader = false;
  g_MainWindowConfig.flags = 0x10;   // keep aspect ratio
  ASSERT_TRUE(Window_Create(sw * 4, sh));
  EXPECT_EQ(g_MainWindow.requestedWidth, sw);
  EXPECT_EQ(g_MainWindow.requestedHeight, sh / 4);
  Window_Destroy();
  g_MainWindowConfig.flags = 0;
  ASSERT_TRUE(Window_Create(sw * 4, sh * 2));
  EXPECT_EQ(g_MainWindow.requestedWidth, sw);
  EXPECT_EQ(g_MainWindow.requestedHeight, sh);
  EXPECT_EQ(g_MainWindow.currentCursorConstant, -1);   // the header hides the cursor
  Window_Destroy();
  win::Shutdown();
}

}  // namespace
