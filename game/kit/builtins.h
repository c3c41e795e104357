// The builtins the game calls by index: one GameBuiltinRef per line of kit/builtin_list.h,
// bound by the loader, and the call helpers.
//
//   call(b_layer_force_draw_depth, self, other, true, 0);
//   Value id = call(b_layer_get_id, self, other, "Cubes");
//
// Arguments become values in an array on the stack (no heap per call); the result is the
// builtin's, undefined when it sets none. The game's own scripts are not called through
// here: each is a typed C++ function (scripts.h).
#pragma once
#include <cstdint>

#include "gamedata/code_table.h"
#include "kit/value.h"

class CInstance;

#define GAME_BUILTIN(name) extern GameBuiltinRef b_##name;
#define GAME_BUILTIN_NAMED(id, text) extern GameBuiltinRef b_##id;
#include "kit/builtin_list.h"
#undef GAME_BUILTIN
#undef GAME_BUILTIN_NAMED

namespace kit {

// The list the function table hands the loader; null-terminated.
GameBuiltinRef* const* BuiltinList();

// Calls builtin `b` with `argc` arguments; a builtin the runner does not have is the
// runtime error "Unable to find function <name>".
Value CallBuiltin(const GameBuiltinRef& b, CInstance* self, CInstance* other, int argc, RValue** args);

template <class... A>
Value call(const GameBuiltinRef& b, CInstance* self, CInstance* other, const A&... args) {
  return WithArgs([&](int argc, RValue** argv) { return CallBuiltin(b, self, other, argc, argv); }, args...);
}

}  // namespace kit
