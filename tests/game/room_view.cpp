/*
 * Turns room points into window points for injected clicks and into surface pixels for reading
 * colours back. Clicks depend on the calibration, which gamepointer holds since the class has no
 * fields; Pixel asks the camera and surface afresh on each call and needs none.
 */
#include "room_view.h"

#include <cmath>

#include "game_run.h"
#include "support/game_pointer.h"

namespace gametest {

using namespace kit;

void RoomView::Learn(int frame) { gamepointer::Calibrate(frame); }

void RoomView::ToWindow(double rx, double ry, int* wx, int* wy) const { gamepointer::ToWindow(rx, ry, wx, wy); }

void RoomView::Click(int frame, int at, double rx, double ry) const {
  int x = 0, y = 0;
  gamepointer::ToWindow(rx, ry, &x, &y);
  gamepointer::Click(frame, at, x, y);
}

int32_t RoomView::Pixel(double rx, double ry) {
  const Value surface = get(instance_find(o_KORVATEL, 0), v_application_surface);
  const Value camera = Builtin("view_get_camera", 0);
  const double vx = Builtin("camera_get_view_x", camera).Real();
  const double vy = Builtin("camera_get_view_y", camera).Real();
  const double vw = Builtin("camera_get_view_width", camera).Real();
  const double vh = Builtin("camera_get_view_height", camera).Real();
  const double sw = Builtin("surface_get_width", surface).Real();
  const double sh = Builtin("surface_get_height", surface).Real();
  // With vx 100, vw 640 and sw 1280, rx 110.5 lands on floor(10.5 * 1280 / 640) = 21.
  const double sx = std::floor((rx - vx) * sw / vw), sy = std::floor((ry - vy) * sh / vh);
  return Builtin("surface_getpixel", surface, sx, sy).I32() & 0xFFFFFF;
}

}  // namespace gametest
