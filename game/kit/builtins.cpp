/*
 * Expands the one name list twice, first into the refs themselves and then into a table of their
 * addresses in the same order, so a line added to the list reaches both.
 */
#include "kit/builtins.h"

#include "core/builtins.h"
#include "core/error.h"

#define GAME_BUILTIN(name) GameBuiltinRef b_##name{#name, -1};
#define GAME_BUILTIN_NAMED(id, text) GameBuiltinRef b_##id{text, -1};
#include "kit/builtin_list.h"
#undef GAME_BUILTIN
#undef GAME_BUILTIN_NAMED

namespace kit {

namespace {

GameBuiltinRef* const kBuiltins[] = {
#define GAME_BUILTIN(name) &b_##name,
#define GAME_BUILTIN_NAMED(id, text) &b_##id,
#include "kit/builtin_list.h"
#undef GAME_BUILTIN
#undef GAME_BUILTIN_NAMED
    nullptr,
};

}  // namespace

GameBuiltinRef* const* BuiltinList() { return kBuiltins; }

Value CallBuiltin(const GameBuiltinRef& b, CInstance* self, CInstance* other, int argc, RValue** args) {
  Value result;
  // An index still at its initial -1 must not reach the runner's call.
  if (b.index < 0) {
    Error_Fatal("Unable to find function %s", b.name);
    return result;
  }
  Function_CallBuiltin(self, other, result, argc, b.index, args);
  return result;
}

}  // namespace kit
