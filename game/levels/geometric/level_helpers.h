// What the geometric illusion levels share: a builtin variable read as a number, the
// shader passes and the slide of the scrolling levels.
#pragma once
#include "kit/kit.h"
#include "scripts.h"

namespace geometric {

// Any variable of the instance, builtin ones through their getter, as a number.
inline double Num(CInstance* inst, const GameVarRef& v) { return kit::get(inst, v).Real(); }

// The slide both the Zöllner lines and the café rows make: `spd` pixels a step along
// `direction` (degrees, set as the instance's direction), back to the start once
// `scrollprogress` reaches the period `scroll`; the offset is in `xscroll`, `yscroll`.
void Slide(CInstance* self, double direction);
void ResetSlide(CInstance* self);

// Where the translucent layers begin, blending off on entry and on return: the Orbison
// pattern of the Ehrenstein room over the room's colour as one copy of a composite made
// once, where one room pixel is one pixel and the pattern holds still but for whole-pixel
// moves (its layer is hidden for the frame); else the layer as it is. In any other room it
// frees the composite.
void DrawOrbisonComposite(CInstance* self, CInstance* other);

// A pass of drawing through the plain-shape (0) or sprite (1) shader.
inline void ShaderMode(CInstance* self, CInstance* other, int mode) { drawing::ShaderMode(self, other, mode); }

}  // namespace geometric
