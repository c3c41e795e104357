// Small scripts the rest of the game uses as a library: arrays that come back new, a
// string joiner, an evenness test, the browser test and the hit test of a turned
// rectangle that every piece uses for the pointer.
#include <cmath>

#include "core/rvalue.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace controller {

void Pragma() { GAME_FUNCTION_AS(twl_Script_pragma); }

// A shared array is copied by the write, so the caller's array stays as it was until the
// caller assigns the result.
Value ArrayPush(const RValue& array, const Value& value) {
  GAME_FUNCTION_AS(twl_Script_array_push);
  Value local = array;
  local.Elem(local.Length()) = value;
  return local;
}

int32_t ArrayRandomIndex(CInstance* self, CInstance* other, const RValue& array) {
  GAME_FUNCTION_AS(twl_Script_array_randomindex);
  return int32_t(SIRandom(self, other, RValue_ArrayLength(&array) - 1));
}

Value ArrayRemove(const RValue& array, double index) {
  GAME_FUNCTION_AS(twl_Script_array_remove);
  const Value source = array;
  Value out = Value::Array();
  for (int32_t i = 0; i != source.Length(); ++i) {
    if (ne(index, double(i))) out.Elem(out.Length()) = source.At(i);
  }
  return out;
}

// Each removal is logged.
Value ArrayRemove2D(const RValue& array, const Value& value) {
  GAME_FUNCTION_AS(twl_Script_array_remove_2d);
  const Value source = array;
  Value out = Value::Array();
  for (int32_t i = 0; i != source.Height(); ++i) {
    for (int32_t j = 0; j != RValue_ArrayLength(&source, i); ++j) {
      const Value element = source.At(i, j);
      if (ne(element, value)) {
        out.Elem(i, RValue_ArrayLength(&out, i)) = element;
      } else {
        show_debug_message(join(i, "-", j, ": ", value, " removed from array."));
      }
    }
  }
  return out;
}

std::string StringTogether(const std::vector<Value>& pieces) {
  GAME_FUNCTION_AS(twl_Script_stringtogether);
  std::string out;
  for (const Value& piece : pieces) out += text(piece);
  return out;
}

bool Even(double n) {
  GAME_FUNCTION_AS(twl_Script_even);
  const double half = n / 2;
  return eq(half, std::floor(half));
}

// The game never runs in a browser here.
bool InBrowser() {
  GAME_FUNCTION_AS(twl_Script_inbrowser);
  return false;
}

// The rectangle is drawn about (x, y) with those edge distances, turned by the angle
// (counter-clockwise on screen). Edges count as inside.
bool PointInRotatedRectangle(double px, double py, double x, double y, double left, double right, double top,
                             double bottom, double angle) {
  GAME_FUNCTION_AS(twl_Script_point_in_rotated_rectangle);
  const double w = std::fabs(left) + std::fabs(right);
  const double h = std::fabs(top) + std::fabs(bottom);
  const double l = std::fabs(left), t = std::fabs(top);
  const double a = angle * double(3.1415927f) / 180.0;
  const double dx = px - x, dy = py - y;
  double c = std::cos(a), s = std::sin(a);
  if (std::fabs(c) < 1e-5) c = 0;
  const double u = c * dx - s * dy;
  const double v = s * dx + c * dy;
  return ge(u, -l) && le(u, w - l) && ge(v, -t) && le(v, h - t);
}

}  // namespace controller

RValue& twl_Script_pragma(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  controller::Pragma();
  return ret(result, 0);
}

RValue& twl_Script_array_push(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, controller::ArrayPush(arg[0], arg[1]));
}

RValue& twl_Script_array_randomindex(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, controller::ArrayRandomIndex(self, other, arg[0]));
}

RValue& twl_Script_array_remove(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, controller::ArrayRemove(arg[0], arg.Real(1)));
}

RValue& twl_Script_array_remove_2d(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, controller::ArrayRemove2D(arg[0], arg[1]));
}

RValue& twl_Script_stringtogether(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  std::vector<Value> pieces;
  for (int k = 0; k != argc; ++k) pieces.emplace_back(*args[k]);
  return ret(result, Value(controller::StringTogether(pieces)));
}

// Read directly: every caller passes its one argument.
RValue& twl_Script_even(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return ret(result, controller::Even(RValue_ToReal(args[0])) ? 1 : 0);
}

RValue& twl_Script_inbrowser(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return ret(result, controller::InBrowser() ? 1 : 0);
}

// (px, py, x, y, left, right, top, bottom, angle)
RValue& twl_Script_point_in_rotated_rectangle(CInstance* self, CInstance* other, RValue& result, int argc,
                                              RValue** args) {
  Args arg(argc, args);
  const bool inside = controller::PointInRotatedRectangle(arg.Real(0), arg.Real(1), arg.Real(2), arg.Real(3),
                                                          arg.Real(4), arg.Real(5), arg.Real(6), arg.Real(7),
                                                          arg.Real(8));
  return ret(result, inside ? 1 : 0);
}
