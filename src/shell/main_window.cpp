// The main window and its window procedure. See main_window.h.
#include "shell/main_window.h"

#include "core/console.h"
#include "files/achievement_cache.h"
#include "gamedata/game_data.h"
#include "gfx/gr_device.h"
#include "gfx/image.h"
#include "input/gamepad.h"
#include "input/input.h"
#include "input/joystick.h"
#include "platform/os.h"
#include "scene/instance_commands.h"

MainWindowState g_MainWindow;
MainWindowConfig g_MainWindowConfig;

namespace {

// Bits of MainWindowConfig::flags that Window_Create tests. When both are set, borderless wins
// over sizeable.
constexpr uint32_t kFlagFullscreen = 0x1;
constexpr uint32_t kFlagKeepAspect = 0x10;
constexpr uint32_t kFlagShowCursor = 0x20;
constexpr uint32_t kFlagSizeable = 0x40;
constexpr uint32_t kFlagBorderless = 0x4000;

// Negates the requested state, not the active one: the switch itself waits for a display reset, so
// the two can differ for some frames.
void ToggleFullscreen() { Window_SetFullscreen(!g_GRDisplay.fullscreenRequested); }

// The program's icon is a PNG beside the executable, named after it ("glimmerfold.png"
// beside glimmerfold): the stand-in of the icon a program file carries. The window system
// makes its big and small sizes from the one picture.
constexpr size_t kMaxIconFileBytes = size_t(4) << 20;

// Owns the decoded pixels and frees them when it goes out of scope. A copy would free the same
// pixels twice, so pass it by pointer.
struct ProgramIcon {
  uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  ~ProgramIcon() { Image_Free(pixels); }
};

// The decoder's result goes into icon before its size is judged, so a picture refused as too large
// is still freed by the icon's destructor.
bool LoadProgramIcon(ProgramIcon* icon) {
  std::vector<uint8_t> bytes;
  const std::string path = os::ExecutablePath() + ".png";
  // Judged before it is read: a huge (or sparse) file beside the program costs nothing.
  if (!os::FileExists(path) || !os::ReadWholeFile(path, bytes, true, kMaxIconFileBytes) || bytes.empty())
    return false;
  icon->pixels = PNG_DecodeOwned(bytes.data(), bytes.size(), &icon->width, &icon->height);
  return icon->pixels && icon->width > 0 && icon->height > 0 && icon->width <= win::kMaxIconSide &&
         icon->height <= win::kMaxIconSide;
}

// Gives 1 for left, 2 for right and 3 for the rest. The window procedure calls it for button
// messages alone, so there 3 means the middle button.
int ButtonOf(uint32_t msg) {
  switch (msg) {
    case win::WM_LBUTTONDOWN: case win::WM_LBUTTONUP: case win::WM_NCLBUTTONUP: return 1;
    case win::WM_RBUTTONDOWN: case win::WM_RBUTTONUP: case win::WM_NCRBUTTONUP: return 2;
    default: return 3;
  }
}

}  // namespace

bool Window_Create(int width, int height) {
  MainWindowState& W = g_MainWindow;
  MainWindowConfig& C = g_MainWindowConfig;
  // With fromHeader off, the flags and caption already in the config are used as they stand.
  if (C.fromHeader) {
    C.flags = Game_InfoFlags();
    C.caption = Game_Name();
  }
  Gamepads_Create();
  // The window system stands where the window class is registered: without it no window
  // can be made.
  if (!win::Init()) {
    DebugConsole->Output("RegisterClassEx failed\n");
    return false;
  }
  W.headerWidth = width;
  W.headerHeight = height;
  int sw = 0, sh = 0;
  win::GetScreenSize(&sw, &sh);
  int w = width, h = height;
  bool keepAspect = (C.flags & kFlagKeepAspect) != 0;
  // Fits the size to the screen, width first and then height. The second step can only shrink the
  // width further, so the first result still holds. With the aspect kept, 1920x1080 on a 1280x720
  // screen gives h = 1080 * 1280 / 1920 = 720, and 1000x2160 on 1920x1080 with an empty frame
  // gives w = 0.5 * 1000 = 500. Without it, each side is cut on its own and the picture's shape
  // changes.
  if (w > sw) {
    if (keepAspect) h = int(float(h) * float(sw) / float(w));
    w = sw;
  }
  // The window manager draws the frame outside the client area here, so the frame
  // height the fit leaves room for is the layer's (empty) frame.
  win::Rect frame{0, 0, 0, 0};
  win::AdjustWindowRect(&frame, win::WS_OVERLAPPEDWINDOW);
  int frameHeight = (C.flags & kFlagBorderless) ? 0 : frame.bottom - frame.top;
  if (h > sh - frameHeight) {
    if (keepAspect && h > 0) w = int(float(sh - frameHeight) / float(h) * float(w));
    h = sh - frameHeight;
  }
  W.requestedWidth = W.windowedWidth = w;
  W.requestedHeight = W.windowedHeight = h;
  W.handle = 0;

  uint32_t style;
  if (C.flags & kFlagBorderless) style = win::WS_POPUP;
  else if (C.flags & kFlagSizeable) style = win::WS_OVERLAPPEDWINDOW;
  else style = win::WS_CAPTION | win::WS_SYSMENU | win::WS_MINIMIZEBOX;
  W.windowedStyle = style;
  // Fullscreen swaps only the creation style: windowedStyle, stored just before, keeps the one to
  // return to. The windowed size becomes the header's own, not fitted to the screen, while
  // requestedWidth and requestedHeight keep the fitted one.
  if (C.flags & kFlagFullscreen) {
    W.windowedWidth = width;
    W.windowedHeight = height;
    style = win::WS_POPUP;
  }

  // This rectangle serves to measure the outer size. The position is worked out again below from
  // that outer size, so the window is centred with its frame: an outer width of 1280 on a 1920
  // screen gives x = 320.
  win::Rect r{(sw - w) / 2, (sh - h) / 2, (sw - w) / 2 + w, (sh - h) / 2 + h};
  DebugConsole->Output("AdjustWindowRectEx\n");
  win::AdjustWindowRect(&r, style);
  W.outerWidth = r.right - r.left;
  W.outerHeight = r.bottom - r.top;

  // Lives to the end of the function, so the pixels are still there for SetIcon and are freed on
  // the early return too.
  ProgramIcon icon;
  const bool haveIcon = LoadProgramIcon(&icon);
  if (!haveIcon) {
    // Without one the window keeps the system's icon.
    OutputConsole->Output("Unable to load icon\n");
    OutputConsole->Output("Unable to load small icon\n");
  }

  DebugConsole->Output("RegisterClassEx\n");
  win::WindowDesc d;
  d.className = kMainWindowClass;
  d.title = "";
  d.x = (sw - W.outerWidth) / 2;
  d.y = (sh - W.outerHeight) / 2;
  d.width = W.outerWidth;
  d.height = W.outerHeight;
  d.style = style;
  d.proc = &Window_WndProc;
  DebugConsole->Output("CreateWindowEx\n");
  win::Handle h2 = win::CreateWindow(d);
  if (!h2) return false;
  // Stored only once creation has succeeded, so a failure leaves the handle 0. The window is made
  // with an empty title and gets its caption after this.
  W.handle = h2;
  Window_SetCaption(C.caption.c_str());
  if (haveIcon) win::SetIcon(h2, reinterpret_cast<const uint32_t*>(icon.pixels), icon.width, icon.height);

  // The arrow needs both the header's flag and the player's option. Otherwise the window starts
  // with no cursor, recorded as constant -1.
  if ((C.flags & kFlagShowCursor) && C.optionShowCursor) {
    W.currentCursor = win::LoadSystemCursor(win::CURSOR_ARROW);
    W.currentCursorConstant = 0;
  } else {
    W.currentCursor = 0;
    W.currentCursorConstant = -1;
  }
  for (int i = 0; i < win::CURSOR_COUNT; ++i) W.cursors[i] = win::LoadSystemCursor(i);
  win::SetCursor(W.currentCursor);
  Gamepads_FinishSetUp();

  // The display reads the size the window offers and shows it at the first present.
  g_GRDisplay.window = h2;
  // The saved windowed size starts equal to the current one. For a fullscreen start both are the
  // header's size.
  g_GRDisplay.windowWidth = g_GRDisplay.savedWindowedWidth = W.windowedWidth;
  g_GRDisplay.windowHeight = g_GRDisplay.savedWindowedHeight = W.windowedHeight;
  g_GRDisplay.showWindowPending = true;
  return true;
}

// A case that breaks goes on to DefWindowProc at the end; a case that returns keeps the message
// from it. Size changes are not carried out here: the new size is left in g_GRDisplay's pending
// fields and resetCountdown is set, and Window_TickResetCountdown does the rest from the frame.
intptr_t Window_WndProc(win::Handle window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  MainWindowState& W = g_MainWindow;
  const MainWindowConfig& C = g_MainWindowConfig;
  switch (msg) {
    case win::WM_DESTROY:
      g_SharedSection.word = 0;
      win::PostQuitMessage(0);
      break;
    case win::WM_SIZE: {
      // During a drag the final size is taken at WM_EXITSIZEMOVE instead. Sizes that come with
      // fullscreen or with the display's own resizing are not the user's and must not start a
      // reset.
      if (W.sizing || g_GRDisplay.fullscreenRequested || g_GRDisplay.resizing) break;
      // Minimizing also sends WM_SIZE; leaving here keeps the pending size as it was.
      if (wParam != win::SIZE_RESTORED && wParam != win::SIZE_MAXIMIZED) break;
      if (W.skipNextSize) {
        W.skipNextSize = false;
        break;
      }
      W.sizeChanged = true;
      int cw = 0, ch = 0;
      if (win::GetClientSize(window, &cw, &ch) && cw != 0 && ch != 0) {
        g_GRDisplay.pendingWidth = cw;
        g_GRDisplay.pendingHeight = ch;
      } else {
        // -1 marks a client size that could not be read or has an empty side.
        g_GRDisplay.pendingWidth = g_GRDisplay.pendingHeight = -1;
      }
      // Each new size starts the count again, so a burst of size messages ends in one reset, after
      // the last of them.
      W.resetCountdown = 10;
      break;
    }
    case win::WM_ACTIVATE:
      // The activation state is the low word alone. The high word tells whether the window is
      // minimized, so comparing the whole parameter would go wrong.
      W.active = (wParam & 0xFFFF) != win::WA_INACTIVE;
      // lParam carries the other window's handle; the pause is registered only when none came with
      // the message.
      if ((wParam & 0xFFFF) == win::WA_INACTIVE && lParam == 0) Platform_RegisterPause();
      // A fullscreen window steps aside when it loses activation and comes back when it regains
      // it.
      if (g_GRDisplay.fullscreenRequested) {
        if ((wParam & 0xFFFF) != win::WA_INACTIVE) win::Restore(window);
        else win::Minimize(window);
      }
      break;
    case win::WM_SETFOCUS:
      g_SharedSection.focus = 1;
      return 0;
    case win::WM_KILLFOCUS:
      g_SharedSection.focus = 0;
      return 0;
    case win::WM_CLOSE:
      win::PostQuitMessage(0);
      return 0;
    case win::WM_ACTIVATEAPP:
      IO_OnFocusLost();
      g_SharedSection.focus = wParam != 0 ? 1 : 0;
      break;
    case win::WM_SETCURSOR:
      // The low word is the hit-test code. Over the client area the cursor is set here, and
      // returning 1 stops further processing from replacing it; over the frame the default
      // handling picks the sizing arrows.
      if ((lParam & 0xFFFF) == win::HTCLIENT) {
        win::SetCursor(C.optionShowCursor ? W.currentCursor : 0);
        return 1;
      }
      break;
    // The limits are client sizes but the track sizes count the whole window, so the frame is
    // added. With a window 816 wide around a client area of 800, fw is 16 and a minWidth of 320
    // becomes 336. A limit of 0 or less leaves the system's value in place.
    case win::WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<win::MinMaxInfo*>(lParam);
      int cw = 0, ch = 0;
      win::Rect wr;
      if (info && win::GetClientSize(window, &cw, &ch) && cw > 0 && win::GetWindowRect(window, &wr)) {
        int fw = (wr.right - wr.left) - cw, fh = (wr.bottom - wr.top) - ch;
        if (W.minWidth > 0) info->minTrackSize.x = W.minWidth + fw;
        if (W.minHeight > 0) info->minTrackSize.y = W.minHeight + fh;
        if (W.maxWidth > 0) info->maxTrackSize.x = W.maxWidth + fw;
        if (W.maxHeight > 0) info->maxTrackSize.y = W.maxHeight + fh;
      }
      break;
    }
    case win::WM_NCACTIVATE:
      // The frame is being activated while the focus flag is still clear, so the keyboard focus is
      // claimed along with it.
      if (g_SharedSection.focus == 0 && wParam != 0) {
        g_SharedSection.focus = 1;
        win::SetFocus(window);
      }
      // Fullscreen was asked for but is not in effect; starting the countdown makes the display
      // try again.
      if (g_GRDisplay.fullscreenRequested && !g_GRDisplay.fullscreenActive) {
        NoticeConsole->Output("Trying to reset display as we're not in fullscreen\n");
        W.resetCountdown = 10;
      }
      break;
    case win::WM_LBUTTONUP: case win::WM_RBUTTONUP: case win::WM_MBUTTONUP:
    case win::WM_NCLBUTTONUP: case win::WM_NCRBUTTONUP: case win::WM_NCMBUTTONUP:
      // The capture lasts until the last held button is up: left and right down count to 2, the
      // first release leaves 1 and the second frees the mouse. A release whose press was not seen
      // here would take the count to -1; it is put back to 0 because the next press captures only
      // at exactly 0.
      if (--W.captureCount <= 0) {
        W.captureCount = 0;
        win::ReleaseCapture();
      }
      IO_OnMouseUp(ButtonOf(msg), win::LoWordSigned(lParam), win::HiWordSigned(lParam));
      break;
    case win::WM_LBUTTONDOWN: case win::WM_RBUTTONDOWN: case win::WM_MBUTTONDOWN:
      if (W.captureCount == 0) win::CaptureMouse(window);
      ++W.captureCount;
      IO_OnMouseDown(ButtonOf(msg), win::LoWordSigned(lParam), win::HiWordSigned(lParam));
      break;
    case win::WM_KEYDOWN:
    case win::WM_SYSKEYDOWN: {
      // Bit 30 of lParam is set when the key was already down, bit 24 when it is an extended key,
      // which tells the right Alt or Ctrl from the left.
      bool repeat = (lParam >> 30) & 1;
      bool extended = (lParam >> 24) & 1;
      int key = int(wParam);
      // Alt and Ctrl are reported twice, once under the general code and once under that of their
      // side. The key-up case does the same, so neither code stays held.
      if (key == win::VK_MENU) {
        IO_OnKeyDown(win::VK_MENU, repeat);
        IO_OnKeyDown(extended ? win::VK_RMENU : win::VK_LMENU, repeat);
      } else if (key == win::VK_CONTROL) {
        IO_OnKeyDown(win::VK_CONTROL, repeat);
        IO_OnKeyDown(extended ? win::VK_RCONTROL : win::VK_LCONTROL, repeat);
      } else if (key == win::VK_F4 && msg == win::WM_SYSKEYDOWN) {
        // Normally Alt+F4 is left to the default procedure, which turns it into a close. In a game
        // started by a game change it ends that game instead, and returning 0 below keeps the
        // close from happening.
        if (!C.startedByGameChange) return win::DefWindowProc(window, msg, wParam, lParam);
        Game_RequestEnd(0, nullptr);
        IO_OnKeyDown(key, repeat);
      } else {
        IO_OnKeyDown(key, repeat);
      }
      return 0;
    }
    case win::WM_KEYUP:
    case win::WM_SYSKEYUP: {
      bool extended = (lParam >> 24) & 1;
      int key = int(wParam);
      if (key == win::VK_MENU) {
        IO_OnKeyUp(win::VK_MENU);
        IO_OnKeyUp(extended ? win::VK_RMENU : win::VK_LMENU);
      } else if (key == win::VK_CONTROL) {
        IO_OnKeyUp(win::VK_CONTROL);
        IO_OnKeyUp(extended ? win::VK_RCONTROL : win::VK_LCONTROL);
      } else {
        IO_OnKeyUp(key);
      }
      return 0;
    }
    case win::WM_CHAR:
      IO_OnChar(uint32_t(wParam));
      return 0;
    case win::WM_SYSCOMMAND:
      // The system uses the low four bits of wParam itself, so they are masked off before
      // comparing. Alt+Enter arrives here as a menu key whose character is Return.
      if ((wParam & 0xFFF0) == win::SC_KEYMENU && lParam == win::VK_RETURN && C.optionFullscreenToggle)
        ToggleFullscreen();
      break;
    case win::WM_MOUSEMOVE:
      IO_OnMouseMove(win::LoWordSigned(lParam), win::HiWordSigned(lParam));
      break;
    case win::WM_MOUSELEAVE:
      IO_OnMouseLeave();
      return 0;
    case win::WM_POINTERDOWN:
    case win::WM_POINTERUPDATE:
    case win::WM_POINTERUP: {
      // The phase handed to input is 0 for down, 1 for an update and 2 for up.
      const int phase = msg == win::WM_POINTERDOWN ? 0 : msg == win::WM_POINTERUP ? 2 : 1;
      IO_OnTouch(int(wParam), phase, win::LoWordSigned(lParam), win::HiWordSigned(lParam));
      return 0;
    }
    case win::WM_MOUSEWHEEL: {
      // The turn is the high word of the first parameter.
      const int16_t delta = int16_t(uint16_t((wParam >> 16) & 0xFFFF));
      if (delta > 0) IO_OnWheelUp();
      else if (delta < 0) IO_OnWheelDown();
      return 0;
    }
    case win::WM_SIZING:
      W.sizing = true;
      return 0;
    case win::WM_DEVICECHANGE:
      Joystick_CheckPresence();
      Gamepads_Rescan();
      if (!C.noDirectInput) Gamepads_EnumerateJoysticks();
      break;
    case win::WM_EXITSIZEMOVE:
      // The message also ends a plain move of the window; only a drag that sent WM_SIZING asks for
      // a reset.
      if (W.sizing) {
        W.sizing = false;
        W.sizeChanged = true;
        // Starting from 1 and clamping to 1 keeps the pending size valid even when the client size
        // cannot be read.
        int cw = 1, ch = 1;
        win::GetClientSize(window, &cw, &ch);
        g_GRDisplay.pendingWidth = cw < 1 ? 1 : cw;
        g_GRDisplay.pendingHeight = ch < 1 ? 1 : ch;
        W.resetCountdown = 10;
      }
      return 0;
    default:
      break;
  }
  return win::DefWindowProc(window, msg, wParam, lParam);
}

void Window_BringToFront() {
  if (!g_MainWindow.handle) return;
  win::ShowWindow(g_MainWindow.handle, true);
  win::BringToFront(g_MainWindow.handle);
  win::SetFocus(g_MainWindow.handle);
}

void Window_Destroy() {
  // Both copies of the handle are cleared after this, and operations that test it, such as
  // Window_SetFocus, then do nothing.
  if (g_MainWindow.handle) win::DestroyWindow(g_MainWindow.handle);
  g_MainWindow.handle = 0;
  g_GRDisplay.window = 0;
  // The quit the destruction posted belongs to this run; a run that follows in the same
  // process (a game change) starts with an empty queue.
  win::ClearQuit();
}

// ---- what the run loop and the frame call ------------------------------------------------------
// Games that freeze while inactive stop their frame after input while this is false.
bool Window_IsActive() { return g_MainWindow.active; }

void Window_SetFocus() {
  if (g_MainWindow.handle) win::SetFocus(g_MainWindow.handle);
}

// A posted quit is cleared as it is reported, so one quit gives true once. The termination request
// is not cleared here.
bool Window_PumpMessages() {
  win::PumpMessages();
  // An interrupt or a termination signal asks the run to end as closing the window does.
  if (!win::QuitPosted()) return os::TerminationRequested();
  win::ClearQuit();
  return true;
}

// Called with the count at 10, nine calls apply the pending size and bring it down to 1, and the
// tenth resets the display. A count of 1 resets at the next call, and 0 means nothing is due.
void Window_TickResetCountdown() {
  int& c = g_MainWindow.resetCountdown;
  if (c > 1) {
    GR_Display_ApplyPendingWindowSize();
    --c;
  } else if (c == 1) {
    GR_Display_Reset();
    c = 0;
  }
}

void Window_PostQuit() { win::PostQuitMessage(0); }
