// The window layer's plain records: handles, styles, rectangles, the window description,
// display modes, touch phases. Types only, so the drivers' contract (window_sys.h) speaks
// in them without the layer's functions (window.h).
#pragma once
#include <cstdint>
#include <string>

namespace win {

// A window is a checked handle into the layer's table; 0 is "no window".
using Handle = uint32_t;
using WndProc = intptr_t (*)(Handle window, uint32_t msg, uintptr_t wParam, intptr_t lParam);

// Window styles (Windows bits; the layer maps them to borderless / resizable).
enum : uint32_t {
  WS_POPUP = 0x80000000u, WS_VISIBLE = 0x10000000u, WS_CAPTION = 0x00C00000u,
  WS_SYSMENU = 0x00080000u, WS_THICKFRAME = 0x00040000u, WS_MINIMIZEBOX = 0x00020000u,
  WS_MAXIMIZEBOX = 0x00010000u,
  WS_OVERLAPPEDWINDOW = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
};

struct Point { int x = 0, y = 0; };
struct Rect { int left = 0, top = 0, right = 0, bottom = 0; };
// WM_GETMINMAXINFO's record; lParam points at it for the duration of the call.
struct MinMaxInfo { Point reserved, maxSize, maxPosition, minTrackSize, maxTrackSize; };

struct WindowDesc {
  const char* className = "";             // kept for the log; classes have no other effect
  std::string title;
  int x = 0, y = 0;                       // outer position
  int width = 0, height = 0;              // outer size (client + frame of the style)
  uint32_t style = WS_OVERLAPPEDWINDOW;
  WndProc proc = nullptr;
};

struct DisplayMode { int width = 0, height = 0, bitsPerPixel = 0, refreshRate = 0; };

// A touch finger's phase (window.h: how fingers arrive as messages).
enum TouchPhase : int { TOUCH_DOWN = 0, TOUCH_MOVE = 1, TOUCH_UP = 2 };

}  // namespace win
