// The window layer: one top-level window per handle, a message pump that hands the
// window procedure Windows-style messages (so the runner's procedure is written the way
// the runner expects), keys as Windows virtual-key codes, cursors, display modes.
//
// Drivers: "sdl" (SDL2 video, any SDL video driver including offscreen) and "null" (no
// video at all: windows are records, input only arrives through the Inject* calls).
// VX_WINDOW_DRIVER picks them by name (comma list, tried in order); by default "sdl"
// then "null".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window_types.h"

namespace win {

// ---- messages (Windows numbering, so the procedure reads as the runner specifies) ----
enum : uint32_t {
  WM_DESTROY = 0x0002, WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008, WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_ACTIVATEAPP = 0x001C,
  WM_SETCURSOR = 0x0020, WM_GETMINMAXINFO = 0x0024, WM_SETICON = 0x0080,
  WM_NCACTIVATE = 0x0086, WM_NCLBUTTONUP = 0x00A2, WM_NCRBUTTONUP = 0x00A5,
  WM_NCMBUTTONUP = 0x00A8, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106,
  WM_SYSCOMMAND = 0x0112, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
  WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MOUSEWHEEL = 0x020A,
  WM_SIZING = 0x0214, WM_DEVICECHANGE = 0x0219, WM_EXITSIZEMOVE = 0x0232,
  WM_MOUSELEAVE = 0x02A3,  // the pointer left the client area
  // Touch: wParam is the touch device (1..9), lParam the client position (MakeLParam).
  WM_POINTERUPDATE = 0x0245, WM_POINTERDOWN = 0x0246, WM_POINTERUP = 0x0247,
};
// WM_SIZE kinds, WM_ACTIVATE states, WM_SYSCOMMAND commands, hit test, wParam mouse bits.
enum : uint32_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
enum : uint32_t { WA_INACTIVE = 0, WA_ACTIVE = 1 };
enum : uint32_t { SC_MINIMIZE = 0xF020, SC_CLOSE = 0xF060, SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120 };
enum : uint32_t { HTCLIENT = 1 };
enum : uint32_t { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10 };

// Windows virtual keys the procedure names.
enum : int {
  VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
  VK_ESCAPE = 27, VK_F4 = 115, VK_F10 = 121, VK_NUMLOCK = 144, VK_LSHIFT = 160, VK_RSHIFT = 161,
  VK_LCONTROL = 162, VK_RCONTROL = 163, VK_LMENU = 164, VK_RMENU = 165,
};

inline intptr_t MakeLParam(int lo, int hi) {
  return intptr_t(uint32_t((uint32_t(uint16_t(lo))) | (uint32_t(uint16_t(hi)) << 16)));
}
inline int LoWordSigned(intptr_t v) { return int16_t(uint16_t(uintptr_t(v) & 0xFFFF)); }
inline int HiWordSigned(intptr_t v) { return int16_t(uint16_t((uintptr_t(v) >> 16) & 0xFFFF)); }

// ---- life cycle -------------------------------------------------------------------
// Starts the first driver that works; `why` gets every failure. True when one started.
bool Init(std::string* why = nullptr);
void Shutdown();
const char* DriverName();                 // "" before Init

// ---- windows ----------------------------------------------------------------------
Handle CreateWindow(const WindowDesc& desc);     // 0 on failure (the reason is logged)
void DestroyWindow(Handle w);                    // sends WM_DESTROY, then frees the handle
bool IsWindow(Handle w);
void ShowWindow(Handle w, bool show);
void BringToFront(Handle w);                     // raise and focus
void SetTitle(Handle w, const std::string& title);
std::string GetTitle(Handle w);
// The window's icon: width x height pixels, rows from the top, each the bytes R, G, B, A
// in memory, straight alpha; the window system scales it to its own sizes. Refused (false)
// for a side of 0 or beyond kMaxIconSide. GetIconSize: the size last set, false while the
// window shows the system's icon.
constexpr int kMaxIconSide = 1024;
bool SetIcon(Handle w, const uint32_t* rgba, int width, int height);
bool GetIconSize(Handle w, int* width, int* height);
uint32_t GetStyle(Handle w);
void SetStyle(Handle w, uint32_t style);         // borderless / resizable follow the bits
bool GetClientSize(Handle w, int* width, int* height);
bool GetWindowRect(Handle w, Rect* r);           // outer rectangle in screen coordinates
void SetWindowPos(Handle w, int x, int y, int width, int height);  // outer position and size
// The frame a style adds around the client area (what AdjustWindowRectEx computes).
// Window managers draw their own frames here, so the layer's frames are empty.
void AdjustWindowRect(Rect* r, uint32_t style);
void Minimize(Handle w);
void Restore(Handle w);
bool IsMinimized(Handle w);
// Borderless full-desktop fullscreen when `on` (a mode set with SetDisplayMode makes it
// an exclusive mode switch instead).
bool SetFullscreen(Handle w, bool on);
bool IsFullscreen(Handle w);
// Asks the procedure for WM_GETMINMAXINFO and applies the tracking limits it returns.
void UpdateSizeLimits(Handle w);
void SetFocus(Handle w);
bool HasFocus(Handle w);

// ---- messages -----------------------------------------------------------------------
// Reads the device events and hands them, and any posted messages, to the procedures.
// Returns false once WM_QUIT was posted (the quit stays posted until ClearQuit).
bool PumpMessages();
intptr_t SendMessage(Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam);
void PostMessage(Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam);
void PostQuitMessage(int code);
bool QuitPosted(int* code = nullptr);
void ClearQuit();
// What the system does with a message the procedure passes on (closing on WM_CLOSE,
// Alt+F4 and the system keys, the default tracking limits).
intptr_t DefWindowProc(Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam);

// ---- keyboard and mouse ----------------------------------------------------------------
// Virtual-key code of a key by its USB HID usage id (the scancode numbering of SDL);
// Shift, Control and Alt come out sided (160-165). 0 for keys without a code.
int VirtualKeyFromScancode(int scancode);
bool IsExtendedScancode(int scancode);
bool IsKeyDown(int vk);                    // held state as the messages delivered it
// NumLock's toggle: the system's when first asked, then flipped by each NumLock press the
// messages deliver.
bool IsNumLockOn();
void GetCursorPos(int* x, int* y);          // screen coordinates
void SetCursorPos(int x, int y);
void CaptureMouse(Handle w);
void ReleaseCapture();

// System cursors, numbered as the window layer's callers pass them (the classic IDC_* set).
enum Cursor : int {
  CURSOR_ARROW = 0, CURSOR_NONE = 1, CURSOR_CROSS = 2, CURSOR_IBEAM = 3, CURSOR_SIZENESW = 4,
  CURSOR_SIZENS = 5, CURSOR_SIZENWSE = 6, CURSOR_SIZEWE = 7, CURSOR_UPARROW = 8, CURSOR_WAIT = 9,
  CURSOR_HAND = 10, CURSOR_NO = 11, CURSOR_APPSTARTING = 12, CURSOR_HELP = 13, CURSOR_SIZEALL = 14,
  CURSOR_COUNT = 15
};
using CursorHandle = uint32_t;              // 0 = none (hidden)
CursorHandle LoadSystemCursor(int cursor);  // 0 for CURSOR_NONE or an unknown id
void SetCursor(CursorHandle c);             // 0 hides the pointer

// ---- display ---------------------------------------------------------------------------
void GetScreenSize(int* width, int* height);        // primary display
bool GetCurrentDisplayMode(DisplayMode* mode);      // primary display
int GetDisplayIndex(Handle w);                      // the display showing most of it; -1
// Fields of 0 or less are left as they are. With testOnly nothing changes. Returns
// true when the mode exists (and was chosen for the next fullscreen switch).
bool SetDisplayMode(const DisplayMode& mode, bool testOnly);
// Desktop rectangles of every display, first to last (the primary screen alone when the
// driver cannot list them; nothing without a driver).
std::vector<Rect> GetDisplayRects();
// Logical pixels per inch of the primary display; 96 x 96 when the system cannot say.
void GetDisplayDpi(float* x, float* y);

// ---- clipboard -------------------------------------------------------------------------
// The system clipboard's text, UTF-8 both ways. Drivers without one (null, no video) keep
// a clipboard inside the process, so copy and paste still pair up within the run.
bool ClipboardHasText();
std::string GetClipboardText();            // "" when there is no text
bool SetClipboardText(const std::string& utf8);  // "" empties the clipboard

// ---- touch ------------------------------------------------------------------------------
// Each finger on the window takes the lowest free touch device 0..9 while it is down.
// Device 0 is the mouse: its finger arrives as WM_MOUSEMOVE and the left button's
// messages, as the system promotes a touch to the mouse; devices 1..9 arrive as
// WM_POINTERDOWN, WM_POINTERUPDATE and WM_POINTERUP. Fingers beyond ten are passed over.
// A finger's phase is a TouchPhase (window_types.h).

// ---- injection (tests, recorded input) --------------------------------------------------
// These go through the same path as device events: the SDL driver pushes SDL events,
// the null driver queues them; both are delivered by the next PumpMessages.
void InjectKey(Handle w, int scancode, bool down, bool repeat = false);
void InjectText(Handle w, const std::string& utf8);
void InjectMouseMove(Handle w, int x, int y);
void InjectMouseLeave(Handle w);
void InjectMouseButton(Handle w, int button, bool down, int x, int y);  // 1 left, 2 right, 3 middle
void InjectWheel(Handle w, int steps, int x, int y);
void InjectResize(Handle w, int width, int height);
void InjectFocus(Handle w, bool gained);
void InjectClose(Handle w);
void InjectDeviceChange();
// A finger (any id the test chooses) at client position (x, y).
void InjectTouch(Handle w, int64_t finger, TouchPhase phase, int x, int y);

}  // namespace win
