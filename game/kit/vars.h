// The game's variables by name: one GameVarRef per line of kit/var_list.h, bound by the
// loader (the game's own variables to slots, builtin ones to their rows), and the
// accessors game code reads and writes them with.
//
//   var(self, v_points) += 1;              // an own instance variable, in place
//   global(v_level) = 3;                   // a global
//   set(self, v_image_index, 2);           // a builtin variable, through its setter
//   double x = get(self, v_x).Real();      // any variable, through its getter
//   set_on(o_KORVATEL, v_alarm, 30, 7);    // o_KORVATEL's alarm[7] = 30
//
// Builtin variables always go through get/set so their side effects happen (the bounding
// box after x, the animation after image_index). The instance's own fields (self->x,
// self->imageIndex) may be read directly; write them through get/set or the instance's
// setters (SetPosition, SetImageAngle, ...).
#pragma once
#include <cstdint>

#include "gamedata/code_table.h"
#include "kit/value.h"

class CInstance;

#define GAME_VAR(name) extern GameVarRef v_##name;
#define GAME_BUILTIN_VAR(name) extern GameVarRef v_##name;
#include "kit/var_list.h"
#undef GAME_VAR
#undef GAME_BUILTIN_VAR

namespace kit {

// The list the function table hands the loader: the own variables first (slot i is own
// variable i), then the builtin ones; null-terminated.
GameVarRef* const* VariableList();
// How many own variables there are: the slot count of instances and of the global object.
int32_t OwnVariableCount();

// The cell of an own variable of `inst` (made on first use). A builtin variable or a
// missing instance is a runtime error (the cell then is a scratch one).
Ref var(CInstance* inst, const GameVarRef& v);
// The cell of a global variable.
Ref global(const GameVarRef& v);

// Any variable of `inst`, builtin ones through their getter and setter; `index` is the
// array subscript (alarm[n]) or none.
Value get(CInstance* inst, const GameVarRef& v, int32_t index = ARRAY_INDEX_NONE);
void set(CInstance* inst, const GameVarRef& v, const Value& value, int32_t index = ARRAY_INDEX_NONE);

// The same on a target: an instance id, or an object index (its first live instance for a
// read, every live instance for a write), with game code's errors for a missing instance.
Value get_on(int32_t target, const GameVarRef& v, int32_t index = ARRAY_INDEX_NONE);
void set_on(int32_t target, const GameVarRef& v, const Value& value, int32_t index = ARRAY_INDEX_NONE);

}  // namespace kit
