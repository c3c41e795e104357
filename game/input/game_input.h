// What the game's input files share besides their scripts: the pad state arrays, the
// binding tables' rows, the focus manager's focused instance, and object ancestry.
#pragma once
#include <cstdint>

#include "input/input_scripts.h"
#include "kit/kit.h"

namespace input {

// Pad codes run 0 down to -23; code c is entry -c of the state arrays.
constexpr int32_t kPadCodeCount = 24;
constexpr int32_t kPadStart = -11;

// The state of a pad code this step (1 held, 0 up, -1 blocked) and last step; a code
// outside the 24 the game knows reads as up.
int32_t PadState(const RValue& states, int32_t code);

// The first connected pad's device index; -1 when none is connected.
int32_t ConnectedPad(CInstance* self, CInstance* other);

// The length of one row of a two-dimensional array; 0 for a missing row or a non-array.
int32_t RowLength(const RValue& table, int32_t row);

// Whether `object` descends from `parent` (its parent, the parent's parent, ...).
bool IsDescendant(CInstance* self, CInstance* other, int32_t object, int32_t parent);
// Whether the instance can hold the focus: an interactable, or a level button.
bool IsFocusable(CInstance* self, CInstance* other, CInstance* inst);
bool IsInteractable(CInstance* self, CInstance* other, CInstance* inst);

// An instance named by a variable holding an id; null for noone or an instance that was
// destroyed since (a destroyed focus counts as no focus).
CInstance* InstanceIn(const RValue& id);
// The focus manager's focused instance, null when there is none.
CInstance* Focused(CInstance* focus);

// The key-map menu records a binding.
bool KeymapRecording();
// A box in one colour, filled or as an outline; the draw colour stays as it was.
void Box(float x1, float y1, float x2, float y2, int32_t colour, bool outline);

// An optional instance variable: its value as a number, `fallback` while it is unset.
double NumberOr(CInstance* inst, const GameVarRef& v, double fallback);

}  // namespace input
