/*
 * Gives game code the runner's random, rounding, room and debug calls under their builtin names,
 * converting argument and result types on the way. Only the GUI mouse position and the ranged
 * integer draw are worked out here.
 */
#include "kit/misc.h"

#include <cmath>

#include "data/math_core.h"
#include "data/misc.h"
#include "data/random_builtins.h"
#include "input/input.h"
#include "scene/draw_room.h"
#include "scene/instance_commands.h"

namespace kit {

float lengthdir_x(float len, float dir) { return Math_LengthDirX(len, dir); }
float lengthdir_y(float len, float dir) { return Math_LengthDirY(len, dir); }
double round(double x) { return Math_Round(x); }

namespace {

double MouseToGUI(int32_t device, int row) {
  if (device < 0 || device > 9) return 0;
  float m[16];
  Render_GetWindowToGUI(m);
  const float x = float(IO_MouseWindowX(device)), y = float(IO_MouseWindowY(device));
  // The matrix is stored by columns, so a row's terms lie 4 apart and its offset is at row + 12.
  // With scale 0.5 and offset -10, window x 101 gives 40.5, floored to 40; -0.5 floors to -1.
  return std::floor(m[row] * x + m[row + 4] * y + m[row + 12]);
}

}  // namespace

double device_mouse_x_to_gui(int32_t device) { return MouseToGUI(device, 0); }
double device_mouse_y_to_gui(int32_t device) { return MouseToGUI(device, 1); }

double random(double n) { return Math_Random(n); }
double random_range(double a, double b) { return Math_RandomRange(a, b); }
double irandom(double n) { return double(Math_IRandom(int64_t(n))); }

double irandom_range(double a, double b) {
  // As the builtin: in 64-bit integers, the span taken modulo 2^64.
  const int64_t ia = int64_t(a), ib = int64_t(b);
  const int64_t lo = ia < ib ? ia : ib;
  const int64_t d = int64_t(uint64_t(ia < ib ? ib : ia) - uint64_t(lo));
  // The arithmetic is unsigned because signed overflow is undefined. For 5 and 2, lo is 2 and d is
  // 3, so the draw is asked for 4 values, giving 2 to 5.
  return double(int64_t(uint64_t(lo) + uint64_t(Random_Int64(int64_t(uint64_t(d) + 1u)))));
}

Value ChooseFrom(int count, RValue** values) {
  Value r;
  Math_Choose(&r, count, values);
  return r;
}

void show_debug_message(const RValue& value) { ShowDebugMessage(&value); }
void show_debug_message(const char* text) { show_debug_message(Value(text)); }

void room_goto(int32_t room) { Room_Goto(room); }
void room_restart() { Room_GotoCurrent(); }

}  // namespace kit
