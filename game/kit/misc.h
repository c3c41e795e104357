// Random numbers, debug output and rooms for the game's native code.
//
// random/irandom/choose draw from the runner's generator in the builtins' exact way, so a
// run replays with its seed. (The game's own seeded list, srandom and friends, is game
// code, not this.)
#pragma once
#include <cstdint>

#include "kit/value.h"

namespace kit {

double random(double n);                  // [0, n)
double random_range(double a, double b);  // between the smaller and the larger
double irandom(double n);                 // 0 .. n whole (n .. 0 for negative n)
double irandom_range(double a, double b); // a .. b whole, either order
// One of the values at random (the number 0 for none).
Value ChooseFrom(int count, RValue** values);
template <class... T>
Value choose(const T&... values) {
  if constexpr (sizeof...(T) == 0) {
    return Value(0.0);
  } else {
    return WithArgs([](int count, RValue** items) { return ChooseFrom(count, items); }, values...);
  }
}

// Offsets along a direction in degrees (0 right, 90 up on the y-down screen), worked out
// in single precision as the builtins do: (len * cos d, -len * sin d).
float lengthdir_x(float len, float dir);
float lengthdir_y(float len, float dir);
// Rounds to the nearest whole number, ties to even.
double round(double x);

// Where mouse device 0..9 is in GUI-layer coordinates (whole pixels), as
// device_mouse_x_to_gui / device_mouse_y_to_gui give it.
double device_mouse_x_to_gui(int32_t device);
double device_mouse_y_to_gui(int32_t device);

// The value's text as one line on the debug console.
void show_debug_message(const RValue& value);
void show_debug_message(const char* text);

// The room change happens at the end of the step.
void room_goto(int32_t room);
void room_restart();

}  // namespace kit
