// The main window and its procedure: fitting the header size, size changes scheduling
// one display reset, size limits, keys to input through the shell's rows, Alt+Enter and
// Alt+F4.
#include <vector>

#include "core/run_state.h"
#include "gr_fixture.h"
#include "shell/shell_services.h"

namespace {

std::vector<std::pair<int, int>> g_keys;   // (key, repeat or modifiers); up keys negative
int g_gameEnds = 0;
void KeyDownHook(int key, bool repeat) { g_keys.push_back({key, repeat ? 1 : 0}); }
void KeyUpHook(int key, int mods) { g_keys.push_back({-key, mods}); }
void GameEndHook() { ++g_gameEnds; }

constexpr int kLAlt = 226, kRAlt = 230, kLShift = 225, kEnter = 40, kF4 = 61, kA = 4;

class MainWindowTest : public GrDeviceTest {
protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    g_keys.clear();
    g_gameEnds = 0;
    ShellServices s = ShellServices_Default();
    s.keyDown = &KeyDownHook;
    s.keyUp = &KeyUpHook;
    s.gameEnd = &GameEndHook;
    Shell_SetServices(s);
    win::PumpMessages();
    win::ClearQuit();
  }
  void TearDown() override {
    Shell_SetServices(ShellServices_Default());
    GrDeviceTest::TearDown();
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

TEST_F(MainWindowTest, AltGoesToInputAsGenericAndSidedKeys) {
  win::InjectKey(W(), kRAlt, true);
  win::InjectKey(W(), kRAlt, false);
  win::InjectKey(W(), kLShift, true);
  win::InjectKey(W(), kA, true);
  win::InjectKey(W(), kA, false);
  win::PumpMessages();
  std::vector<std::pair<int, int>> want = {{18, 0}, {165, 0}, {-18, 0}, {-165, 0}, {16, 0}, {'A', 0}, {-'A', 1}};
  EXPECT_EQ(g_keys, want);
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

TEST_F(MainWindowTest, AltF4EndsAGameStartedByAGameChangeInsteadOfClosing) {
  g_MainWindowConfig.startedByGameChange = true;
  win::InjectKey(W(), kLAlt, true);
  win::InjectKey(W(), kF4, true);
  EXPECT_FALSE(Window_PumpMessages());
  EXPECT_EQ(g_gameEnds, 1);
  EXPECT_TRUE(win::IsWindow(W()));
  EXPECT_EQ(g_keys.back().first, 115);
}

// Without a row of its own the window's Alt+F4 is game_end's: the game asks to end.
TEST_F(MainWindowTest, AltF4InAGameStartedByAGameChangeRequestsTheGameEnd) {
  Shell_SetServices(ShellServices_Default());
  g_MainWindowConfig.startedByGameChange = true;
  g_RoomRequest = kRoomNone;
  win::InjectKey(W(), kLAlt, true);
  win::InjectKey(W(), kF4, true);
  EXPECT_FALSE(Window_PumpMessages());
  EXPECT_EQ(g_RoomRequest, kRoomEndGame);
  EXPECT_TRUE(win::IsWindow(W()));
  g_RoomRequest = kRoomNone;
  g_MainWindowConfig.startedByGameChange = false;
}

TEST_F(MainWindowTest, AltF4OtherwiseClosesAndQuits) {
  win::InjectKey(W(), kLAlt, true);
  win::InjectKey(W(), kF4, true);
  EXPECT_TRUE(Window_PumpMessages());
  EXPECT_EQ(g_gameEnds, 0);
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
