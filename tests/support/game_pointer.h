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
// view's scale and offset (a window narrowed by the display letterboxes the view).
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

// The window point that shows a room point (with the camera at the room's origin).
inline void ToWindow(double rx, double ry, int* wx, int* wy) {
  const ViewMap& m = Map();
  *wx = int(std::lround((rx - m.offX) / m.scaleX));
  *wy = int(std::lround((ry - m.offY) / m.scaleY));
}

// A left click: the pointer moves there one frame early, the button goes down in frame
// `at` and up in the next.
inline void Click(int frame, int at, int x, int y) {
  if (frame == at - 1) IO_OnMouseMove(x, y);
  if (frame == at) IO_OnMouseDown(1, x, y);
  if (frame == at + 1) IO_OnMouseUp(1, x, y);
}

// A key tapped: down in frame `at`, up in the next.
inline void Tap(int frame, int at, int key) {
  if (frame == at) IO_OnKeyDown(key, false);
  if (frame == at + 1) IO_OnKeyUp(key);
}

}  // namespace gamepointer
