// The seeded random family: every random choice of the game that must replay draws from
// one list of numbers made at start-up (the controller's alarm 0 fills it), through a read
// position that the room end remembers and the debug replay puts back.
#include <cmath>

#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

// The next entry of the list; the read position moves before the read and wraps to 0.
RValue& twl_Script_srand(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Ref pointer = global(v_randompointer);
  pointer += 1.0;
  const Value size = call(b_ds_list_size, self, other, global(v_randomlist));
  if (ge(pointer, size)) pointer = 0;
  return ret(result, call(b_ds_list_find_value, self, other, global(v_randomlist), pointer));
}

// (integer flag, bound) or (integer flag, a, b): one entry of the list shaped into an
// integer or a real between the bounds. Exactly one entry is consumed.
RValue& twl_Script_randbase(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const bool integer = ne(arg.Real(0), 0.0);
  double lo = 0, hi = 0;
  if (argc != 2) {
    const double a = arg.Real(1), b = arg.Real(2);
    lo = std::min(a, b);
    hi = std::max(a, b);
  } else if (integer) {
    hi = arg.Real(1);
  }
  const double u = call(twl_Script_srand, self, other).Real();
  if (integer) return ret(result, std::floor(u * (hi - lo + 1)) + lo);
  if (argc == 2) return ret(result, u * arg.Real(1));
  return ret(result, lo + u * std::fabs(hi - lo));
}

namespace {

// The wrappers put the integer flag in front of their own arguments.
RValue& Shaped(CInstance* self, CInstance* other, RValue& result, double flag, int argc, RValue** args) {
  Value values[3] = {Value(flag), Value(), Value()};
  RValue* pointers[3] = {&values[0], &values[1], &values[2]};
  const int n = std::min(argc, 2);
  for (int i = 0; i < n; ++i) values[i + 1] = *args[i];
  return ret(result, CallScript(twl_Script_randbase, self, other, n + 1, pointers));
}

}  // namespace

RValue& twl_Script_sirandom(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  return Shaped(self, other, result, 1, argc, args);
}

RValue& twl_Script_srandom(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  return Shaped(self, other, result, 0, argc, args);
}

RValue& twl_Script_sirandom_range(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  return Shaped(self, other, result, 1, argc, args);
}

RValue& twl_Script_srandom_range(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  return Shaped(self, other, result, 0, argc, args);
}

// One of the arguments, picked by the list.
RValue& twl_Script_schoose(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Value choices = Value::Array();
  for (int i = 0; i < argc; ++i) choices.Elem(i) = *args[i];
  const Value k = call(twl_Script_sirandom, self, other, choices.Length() - 1);
  return ret(result, choices.At(k.I32()));
}

// (n, object): the k-th instance of the object for a draw k of 0..n, noone when the
// object has fewer instances than that.
RValue& twl_Script_schoose_object(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const Value k = call(twl_Script_sirandom, self, other, arg[0]);
  const int32_t object = arg.I32(1);
  for (int32_t s = 0; s != instance_number(object); ++s) {
    if (eq(k, Value(s))) return ret(result, id_of(instance_find(object, s)));
  }
  return ret(result, noone);
}
