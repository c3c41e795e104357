#include "room_view.h"

#include <cmath>

#include "game_run.h"
#include "input/input.h"

namespace gametest {

using namespace kit;

void RoomView::Learn(int frame) {
  CInstance* k = instance_find(o_KORVATEL, 0);
  if (!k) return;
  if (frame == 1) IO_OnMouseMove(100, 100);
  if (frame == 2) {
    offX_ = get(k, v_mouse_x).Real();
    offY_ = get(k, v_mouse_y).Real();
    IO_OnMouseMove(300, 300);
  }
  if (frame == 3) {
    scaleX_ = (get(k, v_mouse_x).Real() - offX_) / 200;
    scaleY_ = (get(k, v_mouse_y).Real() - offY_) / 200;
    offX_ -= 100 * scaleX_;
    offY_ -= 100 * scaleY_;
  }
}

void RoomView::ToWindow(double rx, double ry, int* wx, int* wy) const {
  *wx = int(std::lround((rx - offX_) / scaleX_));
  *wy = int(std::lround((ry - offY_) / scaleY_));
}

void RoomView::Click(int frame, int at, double rx, double ry) const {
  int x = 0, y = 0;
  ToWindow(rx, ry, &x, &y);
  if (frame == at - 1) IO_OnMouseMove(x, y);
  if (frame == at) IO_OnMouseDown(1, x, y);
  if (frame == at + 1) IO_OnMouseUp(1, x, y);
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
  const double sx = std::floor((rx - vx) * sw / vw), sy = std::floor((ry - vy) * sh / vh);
  return Builtin("surface_getpixel", surface, sx, sy).I32() & 0xFFFFFF;
}

}  // namespace gametest
