// Pointer input for tests that play the built game in this process: where a room point
// lies in the window, and clicks and key taps injected through input's window handlers.
//
//   Calibrate(frame);                       // in frames 1 to 3, before the test leaves room 0
//   int wx, wy;  ToWindow(343, 316, &wx, &wy);
//   Click(frame, 80, wx, wy);               // moved in 79, pressed in 80, released in 81
#pragma once
#include <cmath>

#include "input/input.h"
#include "kit/kit.h"
#include "scene/view_mouse.h"

namespace gamepointer {

// The display caps the headless window below the room's view, so the back strip along the
// window's right edge lies over pieces that a full-size window shows clear of it: a test
// that clicks pieces wherever a round deals them takes the strip away first.
inline void RemoveBackStrip() {
  while (CInstance* strip = kit::instance_find(o_backbutton, 0)) kit::instance_destroy(strip);
}

struct ViewMap {
  double scaleX = 1, scaleY = 1, offX = 0, offY = 0;
};
inline ViewMap& Map() {
  static ViewMap m;
  return m;
}

// The pointer goes to two known window points and the room points they land on give the
// view's scale and offset as the first frames draw it (kept for tests that read it).
inline void Calibrate(int frame) {
  CInstance* k = kit::instance_find(o_KORVATEL, 0);
  if (!k) return;
  ViewMap& m = Map();
  if (frame == 1) IO_OnMouseMove(100, 100);
  if (frame == 2) {
    m.offX = kit::get(k, v_mouse_x).Real();
    m.offY = kit::get(k, v_mouse_y).Real();
    IO_OnMouseMove(300, 300);
  }
  if (frame == 3) {
    m.scaleX = (kit::get(k, v_mouse_x).Real() - m.offX) / 200;
    m.scaleY = (kit::get(k, v_mouse_y).Real() - m.offY) / 200;
    m.offX -= 100 * m.scaleX;
    m.offY -= 100 * m.scaleY;
  }
}

// The window point that shows a room point through the views of the last drawn frame, so
// it follows the camera and the window's rescaling (the controller fits the view to the
// window some steps after start and after every change of size or zoom). Two window
// points inside the smallest window give a first guess; the window pixels around it are
// then tried, since a scaled view reaches only every so many room pixels.
inline void ToWindow(double rx, double ry, int* wx, int* wy) {
  constexpr int32_t kProbe = 512;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  View_WindowToRoom(0, 0, &x0, &y0);
  View_WindowToRoom(kProbe, kProbe, &x1, &y1);
  const double sx = double(x1 - x0) / kProbe, sy = double(y1 - y0) / kProbe;
  const int gx = int(std::lround((rx - x0) / sx)), gy = int(std::lround((ry - y0) / sy));
  *wx = gx;
  *wy = gy;
  double bestX = 1e9, bestY = 1e9;
  for (int d = -3; d <= 3; ++d) {
    int32_t mx = 0, my = 0;
    View_WindowToRoom(gx + d, gy + d, &mx, &my);
    if (std::fabs(mx - rx) < bestX) {
      bestX = std::fabs(mx - rx);
      *wx = gx + d;
    }
    if (std::fabs(my - ry) < bestY) {
      bestY = std::fabs(my - ry);
      *wy = gy + d;
    }
  }
}

// A left click: the pointer moves there one frame early, the button goes down in frame
// `at` and up in the next.
inline void Click(int frame, int at, int x, int y) {
  if (frame == at - 1) IO_OnMouseMove(x, y);
  // The pointer is put there again with the button: the caller may have worked the point
  // out afresh because the view was rescaled meanwhile.
  if (frame == at) {
    IO_OnMouseMove(x, y);
    IO_OnMouseDown(1, x, y);
  }
  if (frame == at + 1) {
    IO_OnMouseMove(x, y);
    IO_OnMouseUp(1, x, y);
  }
}

// A key tapped: down in frame `at`, up in the next.
inline void Tap(int frame, int at, int key) {
  if (frame == at) IO_OnKeyDown(key, false);
  if (frame == at + 1) IO_OnKeyUp(key);
}

}  // namespace gamepointer
