// What the geometric illusion levels share: the difficulty steps and the seeded draws as
// plain numbers, and a builtin variable read as a number.
#pragma once
#include "kit/kit.h"
#include "scripts.h"

namespace geometric {

// Whether difficulty step n is on (step 1: none is).
inline bool Step(CInstance* self, CInstance* other, int n) {
  return kit::truthy(kit::call(twl_Script_difficulty, self, other, n));
}

// Any variable of the instance, builtin ones through their getter, as a number.
inline double Num(CInstance* inst, const GameVarRef& v) { return kit::get(inst, v).Real(); }

// The seeded draws of one round, each one entry of the game's sequence.
inline double SIRandom(CInstance* self, CInstance* other, double n) {
  return kit::call(twl_Script_sirandom, self, other, n).Real();
}
inline double SRandom(CInstance* self, CInstance* other, double n) {
  return kit::call(twl_Script_srandom, self, other, n).Real();
}
inline double SIRandomRange(CInstance* self, CInstance* other, double a, double b) {
  return kit::call(twl_Script_sirandom_range, self, other, a, b).Real();
}
inline double SRandomRange(CInstance* self, CInstance* other, double a, double b) {
  return kit::call(twl_Script_srandom_range, self, other, a, b).Real();
}
inline bool Even(CInstance* self, CInstance* other, const RValue& n) {
  return kit::truthy(kit::call(twl_Script_even, self, other, n));
}

// The slide both the Zöllner lines and the café rows make: `spd` pixels a step along
// `direction` (degrees, set as the instance's direction), back to the start once
// `scrollprogress` reaches the period `scroll`; the offset is in `xscroll`, `yscroll`.
void Slide(CInstance* self, double direction);
void ResetSlide(CInstance* self);

// A pass of drawing through the plain-shape (0) or sprite (1) shader.
inline void ShaderMode(CInstance* self, CInstance* other, int mode) { drawing::ShaderMode(self, other, mode); }

}  // namespace geometric
