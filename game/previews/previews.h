// What the level buttons' pictures share: each button is a child of o_levelsparent that
// draws a small animated picture of its illusion inside its window before the parent
// draws the frame over it. A picture is drawn in one bracket: the button sprite's window
// background, the clip shader (only the button's shape at its resting place is drawn
// into), the picture, then the normal shader and the parent's frame.
#pragma once

#include "kit/kit.h"
#include "scripts.h"

namespace previews {

// Pi as the pictures' phases use it (15 digits).
constexpr double kPi = 3.14159265358979;
constexpr double kTwoPi = 6.28318530717959;

inline double Num(CInstance* inst, const GameVarRef& v) { return kit::get(inst, v).Real(); }
inline double X(CInstance* self) { return Num(self, v_x); }
inline double Y(CInstance* self) { return Num(self, v_y); }
inline double Width(CInstance* self) { return Num(self, v_sprite_width); }
inline double Height(CInstance* self) { return Num(self, v_sprite_height); }

// Frame 3 of the button's own sprite: the window's background behind the picture.
void Background(CInstance* self);
// A plain square scaled far past the button, dark grey: a dark window (clip it first).
void DarkBackdrop(CInstance* self);
// From here on only the inside of the button's resting outline is drawn.
inline void Clip(CInstance* self, CInstance* other) { drawing::ApplyClipShader(self, other); }
// 1: the normal sprite shader (ends the clip); 0: the shape shader, unclipped.
inline void ShaderMode(CInstance* self, CInstance* other, int mode) {
  drawing::ShaderMode(self, other, mode);
}
// The normal shader back, then the parent's frame over the picture.
void Finish(CInstance* self, CInstance* other);

// A scroll offset advanced by `speed` and wrapped into one period (0..period while it
// grows, -period..0 while it shrinks) by taking the period off or adding it once.
void Scroll(kit::Ref offset, double speed, double period);

}  // namespace previews
