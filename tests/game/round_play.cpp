/*
 * Gathers an object's instances, clicks at room points and reads or compares drawn colours.
 * RoomPointer has no state of its own: Calibrate feeds gamepointer, whose ToWindow then serves
 * Click, so calibration comes first.
 */
#include "round_play.h"

#include <cmath>
#include <cstdlib>

#include "game_run.h"
#include "support/game_pointer.h"

namespace gametest {

using namespace kit;

std::vector<CInstance*> Instances(int32_t object) {
  std::vector<CInstance*> out;
  for (int32_t i = 0; i < instance_number(object); ++i) out.push_back(instance_find(object, i));
  return out;
}

void RoomPointer::Calibrate(int frame) { gamepointer::Calibrate(frame); }

void RoomPointer::Click(int frame, int at, double rx, double ry) const {
  int wx = 0, wy = 0;
  gamepointer::ToWindow(rx, ry, &wx, &wy);
  gamepointer::Click(frame, at, wx, wy);
}

int32_t RoomPixel(double rx, double ry) {
  CInstance* k = instance_find(o_KORVATEL, 0);
  const Value camera = get(k, v_view_camera, 0);
  const double vx = Builtin("camera_get_view_x", camera).Real();
  const double vy = Builtin("camera_get_view_y", camera).Real();
  const double vw = Builtin("camera_get_view_width", camera).Real();
  const double vh = Builtin("camera_get_view_height", camera).Real();
  const Value surface = get(k, v_application_surface);
  const double sw = Builtin("surface_get_width", surface).Real();
  const double sh = Builtin("surface_get_height", surface).Real();
  // Floor before the cast matters left of the view: -0.5 becomes -1, where a bare cast would give
  // 0, the edge pixel.
  const int px = int(std::floor((rx - vx) * sw / vw));
  const int py = int(std::floor((ry - vy) * sh / vh));
  return Builtin("surface_getpixel", surface, px, py).I32() & 0xFFFFFF;
}

bool NearColour(int32_t a, int32_t b, int tolerance) {
  // Each pass compares one byte, so a gap in one channel cannot spill into another: 0x102030 and
  // 0x102034 differ by 4 at shift 0 and fail a tolerance of 3. Bits above the low 24 are ignored.
  for (int shift : {0, 8, 16}) {
    if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

}  // namespace gametest
