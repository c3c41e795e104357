// The seeded random family: every random choice of the game that must replay draws from
// one list of numbers made at start-up (the controller's alarm 0 fills it), through a read
// position that the room end remembers and the debug replay puts back.
#include <cmath>

#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace controller {

// The next entry of the list; the read position moves before the read and wraps to 0.
Value SRand(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_srand);
  Ref pointer = global(v_randompointer);
  pointer += 1.0;
  const Value size = call(b_ds_list_size, self, other, global(v_randomlist));
  if (ge(pointer, size)) pointer = 0;
  return call(b_ds_list_find_value, self, other, global(v_randomlist), pointer);
}

// Exactly one entry is consumed.
double RandBase(CInstance* self, CInstance* other, bool integer, double bound) {
  GAME_FUNCTION_AS(twl_Script_randbase);
  const double u = SRand(self, other).Real();
  if (integer) return std::floor(u * (bound + 1));
  return u * bound;
}

double RandBase(CInstance* self, CInstance* other, bool integer, double a, double b) {
  GAME_FUNCTION_AS(twl_Script_randbase);
  const double lo = std::min(a, b), hi = std::max(a, b);
  const double u = SRand(self, other).Real();
  if (integer) return std::floor(u * (hi - lo + 1)) + lo;
  return lo + u * std::fabs(hi - lo);
}

double SIRandom(CInstance* self, CInstance* other, double n) {
  GAME_FUNCTION_AS(twl_Script_sirandom);
  return RandBase(self, other, true, n);
}

double SRandom(CInstance* self, CInstance* other, double n) {
  GAME_FUNCTION_AS(twl_Script_srandom);
  return RandBase(self, other, false, n);
}

double SIRandomRange(CInstance* self, CInstance* other, double a, double b) {
  GAME_FUNCTION_AS(twl_Script_sirandom_range);
  return RandBase(self, other, true, a, b);
}

double SRandomRange(CInstance* self, CInstance* other, double a, double b) {
  GAME_FUNCTION_AS(twl_Script_srandom_range);
  return RandBase(self, other, false, a, b);
}

namespace {

// One of `count` choices, `at(i)` being choice i, picked by one draw.
template <class At>
Value Choose(CInstance* self, CInstance* other, int32_t count, At at) {
  GAME_FUNCTION_AS(twl_Script_schoose);
  const int32_t k = int32_t(SIRandom(self, other, count - 1));
  if (k >= 0 && k < count) return Value(at(k));
  // A draw outside the choices is the array read's runtime error, as it always was.
  Value choices = Value::Array();
  for (int32_t i = 0; i < count; ++i) choices.Elem(i) = at(i);
  return choices.At(k);
}

}  // namespace

Value SChoose(CInstance* self, CInstance* other, std::initializer_list<Value> choices) {
  return Choose(self, other, int32_t(choices.size()),
                [&](int32_t i) -> const RValue& { return choices.begin()[i]; });
}

// (n, object): the k-th instance of the object for a draw k of 0..n, noone when the
// object has fewer instances than that.
int32_t SChooseObject(CInstance* self, CInstance* other, double n, int32_t object) {
  GAME_FUNCTION_AS(twl_Script_schoose_object);
  const double k = SIRandom(self, other, n);
  for (int32_t s = 0; s != instance_number(object); ++s) {
    if (eq(k, double(s))) return id_of(instance_find(object, s));
  }
  return noone;
}

}  // namespace controller

// (integer flag, bound) or (integer flag, a, b).
RValue& twl_Script_randbase(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  const bool integer = ne(arg.Real(0), 0.0);
  if (argc == 2) return ret(result, controller::RandBase(self, other, integer, arg.Real(1)));
  return ret(result, controller::RandBase(self, other, integer, arg.Real(1), arg.Real(2)));
}

RValue& twl_Script_srand(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return ret(result, controller::SRand(self, other));
}

namespace {

// Each of the four takes (bound) or (a, b), whichever its caller passes; the names only say
// which form their callers usually pass.
RValue& SeededDraw(bool integer, CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  if (argc >= 2) {
    const double a = arg.Real(0), b = arg.Real(1);
    return ret(result, integer ? controller::SIRandomRange(self, other, a, b)
                               : controller::SRandomRange(self, other, a, b));
  }
  const double n = arg.Real(0);
  return ret(result, integer ? controller::SIRandom(self, other, n) : controller::SRandom(self, other, n));
}

}  // namespace

RValue& twl_Script_sirandom(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return SeededDraw(true, self, other, result, argc, args);
}

RValue& twl_Script_srandom(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return SeededDraw(false, self, other, result, argc, args);
}

RValue& twl_Script_sirandom_range(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return SeededDraw(true, self, other, result, argc, args);
}

RValue& twl_Script_srandom_range(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return SeededDraw(false, self, other, result, argc, args);
}

RValue& twl_Script_schoose(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return ret(result, controller::Choose(self, other, argc, [&](int32_t i) -> const RValue& { return *args[i]; }));
}

RValue& twl_Script_schoose_object(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, controller::SChooseObject(self, other, arg.Real(0), arg.I32(1)));
}
