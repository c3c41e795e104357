// The window layer: device events reach the window procedure as Windows-style messages
// (virtual keys, sided modifiers, repeat and extended bits, characters, mouse, wheel,
// focus, close), the default procedure's system keys, and a real X window under Xvfb.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/window.h"
#include "support/run_program.h"

namespace {

// One message as the window procedure received it; w and l stay packed, so the tests take
// positions, key bits and wheel steps out with shifts and casts.
struct Msg { uint32_t msg; uintptr_t w; intptr_t l; };
// Shared by the whole process and not reset by Shutdown, so a test that counts messages has to
// clear it after creating its window.
std::vector<Msg> g_msgs;

// Logs the message before forwarding it, so whatever the default procedure sends in turn is
// recorded after its cause. The forwarding is needed: the Alt+Enter and Alt+F4 tests look for
// messages that come out of DefWindowProc.
intptr_t Recorder(win::Handle h, uint32_t msg, uintptr_t w, intptr_t l) {
  g_msgs.push_back({msg, w, l});
  return win::DefWindowProc(h, msg, w, l);
}

// USB HID usage ids of the keys the tests press.
constexpr int kA = 4, kEnter = 40, kBackspace = 42, kF4 = 61, kLCtrl = 224, kLAlt = 226, kRCtrl = 228, kRAlt = 230;

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The last argument 0 keeps a driver already chosen in the environment. The suite can
    // therefore run on a real display, and the headless tests check the variable before they
    // assume a size.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_TRUE(win::Init());
    win::WindowDesc d;
    d.title = "window test";
    d.width = 100;
    d.height = 80;
    d.proc = &Recorder;
    w = win::CreateWindow(d);
    ASSERT_NE(w, 0u);
    // Delivers what creation queued, so that the clear below removes it and a test counts just the
    // messages it causes itself.
    win::PumpMessages();
    g_msgs.clear();
  }
  void TearDown() override {
    win::Shutdown();
    // The quit state is process-wide; a code posted by one test must not make PumpMessages return
    // false in the next.
    win::ClearQuit();
  }
  // Returns copies in arrival order, so index 0 is the earliest message of that kind and the
  // result stays valid while later pumps append to g_msgs.
  std::vector<Msg> Of(uint32_t msg) {
    std::vector<Msg> out;
    for (const Msg& m : g_msgs)
      if (m.msg == msg) out.push_back(m);
    return out;
  }
  win::Handle w = 0;
};

TEST_F(WindowTest, AnIconOfASensibleSizeIsSetOnTheWindow) {
  int iw = -1, ih = -1;
  EXPECT_FALSE(win::GetIconSize(w, &iw, &ih));  // the system's icon until one is set
  // Width and height differ so that a swap of the two would show in the size read back.
  const std::vector<uint32_t> pixels(64 * 48, 0xFF336699u);
  EXPECT_TRUE(win::SetIcon(w, pixels.data(), 64, 48));
  ASSERT_TRUE(win::GetIconSize(w, &iw, &ih));
  EXPECT_EQ(iw, 64);
  EXPECT_EQ(ih, 48);
  // Refused without a change: no pixels, no size, a side too large, no window.
  struct Bad { const uint32_t* px; int width, height; win::Handle h; };
  // Two full rows of one pixel more than the limit: the buffer really holds the size passed with
  // it, so the side length alone is the reason for refusal.
  const std::vector<uint32_t> big(size_t(win::kMaxIconSide + 1) * 2, 0);
  // Each row breaks one condition and keeps the other arguments valid, so a missing check can't
  // hide behind another one.
  for (const Bad& b : {Bad{nullptr, 8, 8, w}, Bad{pixels.data(), 0, 8, w}, Bad{pixels.data(), 8, -1, w},
                       Bad{big.data(), win::kMaxIconSide + 1, 2, w}, Bad{pixels.data(), 8, 8, w + 1000}})
    EXPECT_FALSE(win::SetIcon(b.h, b.px, b.width, b.height)) << b.width << "x" << b.height;
  ASSERT_TRUE(win::GetIconSize(w, &iw, &ih));
  EXPECT_EQ(iw, 64);
  EXPECT_EQ(ih, 48);
}

TEST_F(WindowTest, AHeadlessDisplayTakesTheSizeAskedForAndIgnoresNonsense) {
  // The variable is tested for null first because building a std::string from a null pointer is
  // undefined.
  if (std::string(getenv("SDL_VIDEODRIVER") ? getenv("SDL_VIDEODRIVER") : "") != "offscreen")
    GTEST_SKIP() << "the display of a real video driver is the system's";
  int w0 = 0, h0 = 0;
  // With the variable unset the call gives the fallback size, which the malformed values below
  // must produce again.
  unsetenv("VX_HEADLESS_DISPLAY");
  win::GetScreenSize(&w0, &h0);
  struct Case { const char* value; int w, h; };
  // The rejected values cover a missing height, a well-formed but tiny size, trailing text, an
  // oversized width and no number at all.
  for (const Case& c : {Case{"1280x720", 1280, 720}, Case{"1920x1080", 1920, 1080}, Case{"1280x", w0, h0},
                        Case{"12x7", w0, h0}, Case{"1280x720x3", w0, h0}, Case{"99999x720", w0, h0},
                        Case{"wide", w0, h0}}) {
    // Set after Init, so each round passes only if the size queries follow the variable's present
    // value. The screen size, the display mode and the first display rectangle must then agree.
    setenv("VX_HEADLESS_DISPLAY", c.value, 1);
    int sw = 0, sh = 0;
    win::GetScreenSize(&sw, &sh);
    EXPECT_EQ(sw, c.w) << c.value;
    EXPECT_EQ(sh, c.h) << c.value;
    win::DisplayMode m;
    ASSERT_TRUE(win::GetCurrentDisplayMode(&m));
    EXPECT_EQ(m.width, c.w) << c.value;
    const std::vector<win::Rect> rects = win::GetDisplayRects();
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0].right - rects[0].left, c.w) << c.value;
  }
  unsetenv("VX_HEADLESS_DISPLAY");
}

// Fullscreen on a headless display covers the display the run asked for, not the driver's
// own (a game sizes its view from the window it gets).
TEST_F(WindowTest, FullscreenOnAHeadlessDisplayCoversIt) {
  if (std::string(getenv("SDL_VIDEODRIVER") ? getenv("SDL_VIDEODRIVER") : "") != "offscreen")
    GTEST_SKIP() << "the display of a real video driver is the system's";
  // The window already exists at 100x80 here; going fullscreen has to pick up this size and not
  // one remembered from creation.
  setenv("VX_HEADLESS_DISPLAY", "1920x1080", 1);
  ASSERT_TRUE(win::SetFullscreen(w, true));
  int cw = 0, ch = 0;
  ASSERT_TRUE(win::GetClientSize(w, &cw, &ch));
  EXPECT_EQ(cw, 1920);
  EXPECT_EQ(ch, 1080);
  EXPECT_TRUE(win::SetFullscreen(w, false));
  unsetenv("VX_HEADLESS_DISPLAY");
}

TEST_F(WindowTest, KeysArriveAsVirtualKeysWithRepeatAndReleaseBits) {
  // The third argument is true for a press and false for a release; the optional fourth marks a
  // repeat.
  win::InjectKey(w, kA, true);
  win::InjectKey(w, kA, true, true);
  win::InjectKey(w, kA, false);
  win::PumpMessages();
  auto downs = Of(win::WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].w, uintptr_t('A'));
  // Bit 30 tells whether the key was already down: 0 on the first press, 1 on the repeat. Bit 31,
  // checked below, is set on a release.
  EXPECT_EQ((downs[0].l >> 30) & 1, 0);
  EXPECT_EQ((downs[1].l >> 30) & 1, 1);
  auto ups = Of(win::WM_KEYUP);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ((ups[0].l >> 31) & 1, 1);
  EXPECT_FALSE(win::IsKeyDown('A'));
}

// NumLock's state flips with each press the messages deliver (not with repeats or the
// release), starting from the system's.
TEST_F(WindowTest, NumLockTogglesWithEachPress) {
  constexpr int kNumLock = 83;
  const bool before = win::IsNumLockOn();
  win::InjectKey(w, kNumLock, true);
  // If repeats counted, press and repeat would flip the state twice and cancel out, and the check
  // after the pump would find the old state.
  win::InjectKey(w, kNumLock, true, true);
  win::InjectKey(w, kNumLock, false);
  win::PumpMessages();
  EXPECT_EQ(!before, win::IsNumLockOn());
  win::InjectKey(w, kNumLock, true);
  win::InjectKey(w, kNumLock, false);
  win::PumpMessages();
  EXPECT_EQ(before, win::IsNumLockOn());
}

TEST_F(WindowTest, ModifiersComeGenericWithTheExtendedBitForTheRightSide) {
  // The right key goes first, so downs[0] must carry the extended bit 24 and downs[1] must not.
  // Both messages name plain VK_CONTROL; the side survives in that bit and in the sided key state.
  win::InjectKey(w, kRCtrl, true);
  win::InjectKey(w, kLCtrl, true);
  win::PumpMessages();
  auto downs = Of(win::WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].w, uintptr_t(win::VK_CONTROL));
  EXPECT_EQ((downs[0].l >> 24) & 1, 1);
  EXPECT_EQ((downs[1].l >> 24) & 1, 0);
  EXPECT_TRUE(win::IsKeyDown(win::VK_RCONTROL));
  win::InjectKey(w, kRCtrl, false);
  win::PumpMessages();
  EXPECT_TRUE(win::IsKeyDown(win::VK_CONTROL));   // the left one is still held
  win::InjectKey(w, kLCtrl, false);
  win::PumpMessages();
  EXPECT_FALSE(win::IsKeyDown(win::VK_CONTROL));
}

// While Alt is held, presses arrive as WM_SYSKEYDOWN. The default procedure turns Enter into a
// WM_SYSCOMMAND with the character in l, and no WM_CHAR may appear as well.
TEST_F(WindowTest, AltEnterReachesTheSystemMenuCommand) {
  win::InjectKey(w, kLAlt, true);
  win::InjectKey(w, kEnter, true);
  win::PumpMessages();
  auto sys = Of(win::WM_SYSKEYDOWN);
  ASSERT_EQ(sys.size(), 2u);
  EXPECT_EQ(sys[0].w, uintptr_t(win::VK_MENU));
  EXPECT_EQ(sys[1].w, uintptr_t(win::VK_RETURN));
  auto cmd = Of(win::WM_SYSCOMMAND);
  ASSERT_EQ(cmd.size(), 1u);
  // Windows reserves the low four bits of a system command's w for its own use, so they are masked
  // off before comparing.
  EXPECT_EQ(cmd[0].w & 0xFFF0, uintptr_t(win::SC_KEYMENU));
  EXPECT_EQ(cmd[0].l, intptr_t('\r'));
  EXPECT_TRUE(Of(win::WM_CHAR).empty());
}

TEST_F(WindowTest, AltF4ClosesThroughTheDefaultProcedure) {
  // The right Alt must work like the left. F4 then runs a chain within one pump: WM_CLOSE, which
  // the default procedure answers by destroying the window, then WM_DESTROY, after which the
  // handle is dead.
  win::InjectKey(w, kRAlt, true);
  win::InjectKey(w, kF4, true);
  win::PumpMessages();
  EXPECT_EQ(Of(win::WM_CLOSE).size(), 1u);
  EXPECT_EQ(Of(win::WM_DESTROY).size(), 1u);
  EXPECT_FALSE(win::IsWindow(w));
}

TEST_F(WindowTest, TextAndControlKeysBecomeCharacters) {
  // Six bytes of UTF-8 must give three messages: C3 A9 becomes (3 << 6) | 0x29 = 0xE9, and E2 82
  // AC becomes 0x20AC.
  win::InjectText(w, "a\xC3\xA9\xE2\x82\xAC");   // a, e acute, euro sign
  // Backspace comes in as a key, not as text, yet must add a fourth character, code 8.
  win::InjectKey(w, kBackspace, true);
  win::PumpMessages();
  auto chars = Of(win::WM_CHAR);
  ASSERT_EQ(chars.size(), 4u);
  EXPECT_EQ(chars[0].w, uintptr_t('a'));
  EXPECT_EQ(chars[1].w, uintptr_t(0xE9));
  EXPECT_EQ(chars[2].w, uintptr_t(0x20AC));
  EXPECT_EQ(chars[3].w, uintptr_t(8));
}

TEST_F(WindowTest, MouseButtonsMovesAndWheel) {
  win::InjectMouseMove(w, 10, 20);
  // Button 2 is the right one. Press and release use different points, so the 22 checked below can
  // come only from the release.
  win::InjectMouseButton(w, 2, true, 11, 21);
  win::InjectMouseButton(w, 2, false, 12, 22);
  win::InjectWheel(w, -2, 5, 5);
  win::PumpMessages();
  auto move = Of(win::WM_MOUSEMOVE);
  ASSERT_EQ(move.size(), 1u);
  EXPECT_EQ(win::LoWordSigned(move[0].l), 10);
  EXPECT_EQ(win::HiWordSigned(move[0].l), 20);
  auto down = Of(win::WM_RBUTTONDOWN);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].w & win::MK_RBUTTON, uintptr_t(win::MK_RBUTTON));
  ASSERT_EQ(Of(win::WM_RBUTTONUP).size(), 1u);
  EXPECT_EQ(win::HiWordSigned(Of(win::WM_RBUTTONUP)[0].l), 22);
  auto wheel = Of(win::WM_MOUSEWHEEL);
  ASSERT_EQ(wheel.size(), 1u);
  // One wheel notch is 120, so two notches back give -240. The high word holds that as 0xFF10, or
  // 65296, and the cast to int16_t brings back the sign.
  EXPECT_EQ(int16_t(wheel[0].w >> 16), -240);
  EXPECT_TRUE(Of(win::WM_MOUSELEAVE).empty());
  win::InjectMouseLeave(w);
  win::PumpMessages();
  EXPECT_EQ(Of(win::WM_MOUSELEAVE).size(), 1u);
}

TEST_F(WindowTest, LosingFocusForgetsHeldKeys) {
  win::InjectKey(w, kA, true);
  // No release is injected for the held key; losing focus alone must clear it, since the real
  // release would go to another window.
  win::InjectFocus(w, false);
  win::PumpMessages();
  EXPECT_EQ(Of(win::WM_KILLFOCUS).size(), 1u);
  auto app = Of(win::WM_ACTIVATEAPP);
  ASSERT_EQ(app.size(), 1u);
  EXPECT_EQ(app[0].w, 0u);
  EXPECT_FALSE(win::IsKeyDown('A'));
}

TEST_F(WindowTest, CloseAndDeviceChangeReachTheProcedure) {
  // Takes no window, yet the message has to reach this window's procedure.
  win::InjectDeviceChange();
  win::InjectClose(w);
  win::PumpMessages();
  EXPECT_EQ(Of(win::WM_DEVICECHANGE).size(), 1u);
  EXPECT_EQ(Of(win::WM_CLOSE).size(), 1u);
}

TEST_F(WindowTest, PostedMessagesWaitForTheNextPumpAndQuitStops) {
  // Posting only queues: the log must still be empty until the pump, which returns true as long as
  // no quit is pending.
  win::PostMessage(w, 0x8000, 1, 2);
  EXPECT_TRUE(g_msgs.empty());
  EXPECT_TRUE(win::PumpMessages());
  EXPECT_EQ(Of(0x8000).size(), 1u);
  win::PostQuitMessage(3);
  int code = 0;
  EXPECT_FALSE(win::PumpMessages());
  EXPECT_TRUE(win::QuitPosted(&code));
  EXPECT_EQ(code, 3);
}

TEST_F(WindowTest, StaleHandlesAreRefused) {
  win::DestroyWindow(w);
  EXPECT_FALSE(win::IsWindow(w));
  int cw = -1, ch = -1;
  EXPECT_FALSE(win::GetClientSize(w, &cw, &ch));
  // A handle value that was not issued here is refused like a destroyed one, and so is zero.
  EXPECT_FALSE(win::IsWindow(w + 1));
  EXPECT_FALSE(win::IsWindow(0));
  win::WindowDesc d;
  d.width = d.height = 10;
  win::Handle again = win::CreateWindow(d);
  EXPECT_NE(again, w);   // same slot, new generation
  EXPECT_FALSE(win::IsWindow(w));
}

struct KeyCase { int scancode, vk; };
class WindowKeyMap : public ::testing::TestWithParam<KeyCase> {};
TEST_P(WindowKeyMap, ScancodesMapToVirtualKeys) {
  EXPECT_EQ(win::VirtualKeyFromScancode(GetParam().scancode), GetParam().vk);
}
// Samples the ends of each run. Letters shift by 61 (4 to 65, 29 to 90), but digits can't share
// one shift: 30 is '1' (49), while 39 is '0' (48) and not 58. Function keys shift by 54. Codes 0
// and 999 have no key and give 0.
INSTANTIATE_TEST_SUITE_P(Keys, WindowKeyMap,
                         ::testing::Values(KeyCase{4, 'A'}, KeyCase{29, 'Z'}, KeyCase{30, '1'}, KeyCase{39, '0'},
                                           KeyCase{41, 27}, KeyCase{44, 32}, KeyCase{58, 112}, KeyCase{69, 123},
                                           KeyCase{79, 39}, KeyCase{82, 38}, KeyCase{98, 96}, KeyCase{225, 160},
                                           KeyCase{229, 161}, KeyCase{224, 162}, KeyCase{228, 163},
                                           KeyCase{226, 164}, KeyCase{230, 165}, KeyCase{0, 0}, KeyCase{999, 0}));

TEST(WindowNullDriver, SizesChangeThroughWmSize) {
  // Init reads the driver name, so the variable can go right after it and later tests choose
  // afresh. The WindowTest fixture can't be used here because it would already have initialised
  // another driver.
  setenv("VX_WINDOW_DRIVER", "null", 1);
  ASSERT_TRUE(win::Init());
  unsetenv("VX_WINDOW_DRIVER");
  EXPECT_STREQ(win::DriverName(), "null");
  win::WindowDesc d;
  d.width = 50;
  d.height = 40;
  d.proc = &Recorder;
  win::Handle w = win::CreateWindow(d);
  // Drops messages from earlier tests and from creation, so the exact count of one below covers
  // the resize alone.
  g_msgs.clear();
  win::SetWindowPos(w, 0, 0, 70, 60);
  win::PumpMessages();
  ASSERT_EQ(g_msgs.size(), 1u);
  EXPECT_EQ(g_msgs[0].msg, win::WM_SIZE);
  EXPECT_EQ(win::LoWordSigned(g_msgs[0].l), 70);
  int cw = 0, ch = 0;
  EXPECT_TRUE(win::GetClientSize(w, &cw, &ch));
  EXPECT_EQ(ch, 60);
  win::Shutdown();
}

// ---- a real X window (Xvfb) ----------------------------------------------------------------
using testsupport::RunProgram;

// Splits PATH at the colons and skips empty entries: "/usr/bin::/bin" tries /usr/bin and /bin.
bool OnPath(const char* tool) {
  std::string path = os::GetEnv("PATH");
  size_t start = 0;
  // The bound includes size() because a trailing colon leaves start there; substr then returns an
  // empty string, which is legal, and the loop ends.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// The child half: only runs inside the Xvfb the parent test starts (a suite named *Child is
// not a test of its own in the suite: tests/CMakeLists.txt).
TEST(WindowX11Child, OpensTheWindow) {
  if (os::GetEnv("VX_X11_CHILD") != "1") GTEST_SKIP() << "runs only under WindowX11.OpensAtTheRequestedSizeWithTheCaption";
  // Overwrites, unlike the fixture, because an inherited offscreen driver would open no window for
  // xwininfo to find.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  std::string why;
  ASSERT_TRUE(win::Init(&why)) << why;
  win::WindowDesc d;
  d.title = "Glimmerfold Caption Check";
  d.width = 320;
  d.height = 200;
  d.style = win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE;
  win::Handle w = win::CreateWindow(d);
  ASSERT_NE(w, 0u);
  // Keeps pumping for at least 200 ms (20 times 10 ms), since the X server maps and sizes the
  // window asynchronously.
  for (int i = 0; i < 20; ++i) {
    win::PumpMessages();
    usleep(10000);
  }
  std::string info;
  // A separate process looks the window up by its caption, so exit code 0 shows that the title
  // reached the server, and the size is the server's own account.
  ASSERT_EQ(RunProgram({"xwininfo", "-name", "Glimmerfold Caption Check"}, &info), 0) << info;
  EXPECT_NE(info.find("Width: 320"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 200"), std::string::npos) << info;
  int cw = 0, ch = 0;
  ASSERT_TRUE(win::GetClientSize(w, &cw, &ch));
  EXPECT_EQ(cw, 320);
  EXPECT_EQ(ch, 200);
  win::Shutdown();
}

TEST(WindowX11, OpensAtTheRequestedSizeWithTheCaption) {
  if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
  if (!OnPath("xwininfo")) GTEST_SKIP() << "xwininfo is not installed (Debian package x11-utils)";
  char self[4096];
  // readlink adds no terminator; reading at most 4095 bytes leaves room for the zero written at
  // self[n].
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  // Opens the gate in the child test through the environment. It is unset after the run, so the
  // child test still skips in this process.
  setenv("VX_X11_CHILD", "1", 1);
  std::string out;
  // Runs this same executable again with one test selected; -a lets xvfb-run pick a free display
  // number, so parallel runs don't collide.
  int rc = RunProgram({"xvfb-run", "-a", "-s", "-screen 0 1024x768x24", self, "--gtest_filter=WindowX11Child.OpensTheWindow"}, &out);
  unsetenv("VX_X11_CHILD");
  EXPECT_EQ(rc, 0) << out;
  // A skipped test also exits with 0, so the pass count is needed to show that the child really
  // ran.
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

}  // namespace

namespace {

// ---- clipboard ------------------------------------------------------------------------------
class ClipboardDrivers : public ::testing::TestWithParam<const char*> {};

TEST_P(ClipboardDrivers, Utf8TextRoundTripsAndEmptyTextEmptiesIt) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("VX_WINDOW_DRIVER", GetParam(), 1);
  ASSERT_TRUE(win::Init());
  unsetenv("VX_WINDOW_DRIVER");
  // Mixes two-byte and three-byte characters with a line break; the text must come back byte for
  // byte.
  const std::string text = "gr\xC3\xBC\xC3\x9F \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC\nline two";
  EXPECT_TRUE(win::SetClipboardText(text));
  EXPECT_TRUE(win::ClipboardHasText());
  EXPECT_EQ(win::GetClipboardText(), text);
  // Setting empty text clears the clipboard, so it must report no text rather than an empty one.
  win::SetClipboardText("");
  EXPECT_FALSE(win::ClipboardHasText());
  EXPECT_EQ(win::GetClipboardText(), "");
  win::Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Drivers, ClipboardDrivers, ::testing::Values("sdl", "null"));

TEST(DisplayRects, EveryDisplayHasARectangleAndTheDpiIsPositive) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ASSERT_TRUE(win::Init());
  const std::vector<win::Rect> rects = win::GetDisplayRects();
  ASSERT_FALSE(rects.empty());
  int sw = 0, sh = 0;
  win::GetScreenSize(&sw, &sh);
  // The first rectangle must be the display that GetScreenSize measures, so callers can use
  // either.
  EXPECT_EQ(rects[0].right - rects[0].left, sw);
  EXPECT_EQ(rects[0].bottom - rects[0].top, sh);
  float x = 0, y = 0;
  win::GetDisplayDpi(&x, &y);
  EXPECT_GT(x, 0);
  EXPECT_GT(y, 0);
  win::Shutdown();
}

}  // namespace
