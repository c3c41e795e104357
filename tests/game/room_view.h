// Where a room point is seen: in the window (for injected pointer input) and on the
// application surface (for reading the drawn picture back). The view's scale and offset
// are learnt by moving the pointer to two window points in frames 1 to 3 of a run (a
// window narrowed by the display letterboxes the view); the surface maps through the
// camera's view.
#pragma once
#include <cstdint>

namespace gametest {

class RoomView {
public:
  // Call from a run's after-frame callback in every frame up to 3.
  void Learn(int frame);
  // The window point showing a room point.
  void ToWindow(double rx, double ry, int* wx, int* wy) const;
  // A left click on a room point: the pointer moves there in the frame before `at`, the
  // button goes down in `at` and up in the next. Call after every frame, as Learn.
  void Click(int frame, int at, double rx, double ry) const;
  // The colour (0xBBGGRR) drawn at a room point in the last frame.
  static int32_t Pixel(double rx, double ry);
};

}  // namespace gametest
