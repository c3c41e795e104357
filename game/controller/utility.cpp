// Small scripts the rest of the game uses as a library: arrays that come back new, a
// string joiner, an evenness test, the browser test and the hit test of a turned
// rectangle that every piece uses for the pointer.
#include <cmath>

#include "core/rvalue.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

RValue& twl_Script_pragma(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  return ret(result, 0);
}

// The array with the value appended; a shared array is copied by the write, so the
// caller's array stays as it was until the caller assigns the result.
RValue& twl_Script_array_push(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  Value local = arg[0];
  local.Elem(local.Length()) = arg[1];
  return ret(result, local);
}

RValue& twl_Script_array_randomindex(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  return ret(result, call(twl_Script_sirandom, self, other, RValue_ArrayLength(&arg[0]) - 1));
}

// A new array of every element but the one at the index.
RValue& twl_Script_array_remove(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const Value array = arg[0];
  const Value index = arg[1];
  Value out = Value::Array();
  for (int32_t i = 0; i != array.Length(); ++i) {
    if (ne(index, Value(i))) out.Elem(out.Length()) = array.At(i);
  }
  return ret(result, out);
}

// A new two-dimensional array without the elements equal to the value; each removal is
// logged.
RValue& twl_Script_array_remove_2d(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const Value array = arg[0];
  const Value value = arg[1];
  Value out = Value::Array();
  for (int32_t i = 0; i != array.Height(); ++i) {
    for (int32_t j = 0; j != RValue_ArrayLength(&array, i); ++j) {
      const Value element = array.At(i, j);
      if (ne(element, value)) {
        out.Elem(i, RValue_ArrayLength(&out, i)) = element;
      } else {
        show_debug_message(join(i, "-", j, ": ", value, " removed from array."));
      }
    }
  }
  return ret(result, out);
}

RValue& twl_Script_stringtogether(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  std::string out;
  for (int k = 0; k != argc; ++k) out += text(*args[k]);
  return ret(result, Value(out));
}

// Read directly: every caller passes its one argument.
RValue& twl_Script_even(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  const double half = RValue_ToReal(args[0]) / 2;
  return ret(result, eq(half, std::floor(half)) ? 1 : 0);
}

// The game never runs in a browser here.
RValue& twl_Script_inbrowser(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  return ret(result, 0);
}

// (px, py, x, y, left, right, top, bottom, angle): whether the point lies in the
// rectangle drawn about (x, y) with those edge distances, turned by the angle
// (counter-clockwise on screen). Edges count as inside.
RValue& twl_Script_point_in_rotated_rectangle(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const double px = arg.Real(0), py = arg.Real(1), x = arg.Real(2), y = arg.Real(3);
  const double w = std::fabs(arg.Real(4)) + std::fabs(arg.Real(5));
  const double h = std::fabs(arg.Real(6)) + std::fabs(arg.Real(7));
  const double l = std::fabs(arg.Real(4)), t = std::fabs(arg.Real(6));
  const double a = arg.Real(8) * double(3.1415927f) / 180.0;
  const double dx = px - x, dy = py - y;
  double c = std::cos(a), s = std::sin(a);
  if (std::fabs(c) < 1e-5) c = 0;
  const double u = c * dx - s * dy;
  const double v = s * dx + c * dy;
  const bool inside = ge(u, -l) && le(u, w - l) && ge(v, -t) && le(v, h - t);
  return ret(result, inside ? 1 : 0);
}
