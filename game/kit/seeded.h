// The game's seeded draws and its difficulty query as plain C++ calls, for level code that
// makes many of them: each is exactly one call of the game's script, so it consumes the
// seeded list as the script does.
//
//   const double len = sirandom_range(self, other, 350, 400);
//   if (difficulty(self, other, 4)) y += srandom(self, other, room_height);
#pragma once

#include "kit/builtins.h"
#include "scripts.h"

class CInstance;

namespace kit {

inline double srandom(CInstance* self, CInstance* other, double n) {
  return call(twl_Script_srandom, self, other, n).Real();
}
inline double srandom_range(CInstance* self, CInstance* other, double a, double b) {
  return call(twl_Script_srandom_range, self, other, a, b).Real();
}
inline double sirandom(CInstance* self, CInstance* other, double n) {
  return call(twl_Script_sirandom, self, other, n).Real();
}
inline double sirandom_range(CInstance* self, CInstance* other, double a, double b) {
  return call(twl_Script_sirandom_range, self, other, a, b).Real();
}
// One of the values, drawn from the seeded list.
template <class... T>
Value schoose(CInstance* self, CInstance* other, const T&... values) {
  return call(twl_Script_schoose, self, other, values...);
}
// Whether difficulty step n is on (n = 1: whether none is).
inline bool difficulty(CInstance* self, CInstance* other, int n) {
  return truthy(call(twl_Script_difficulty, self, other, n));
}
inline bool even(CInstance* self, CInstance* other, const RValue& n) {
  return truthy(call(twl_Script_even, self, other, n));
}

}  // namespace kit
