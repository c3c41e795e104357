/*
 * Turns a script value into the number form an engine field stores: the value becomes a double
 * first, and the integer forms then round or truncate it, giving 0 when no int32 fits.
 */
#include "core/builtin_var.h"

#include <cmath>

#include "core/rvalue.h"

double BuiltinVar_Number(RValue* v) {
  return v->Kind() == VALUE_NUMBER ? v->real : RValue_ToReal(v);
}

float BuiltinVar_Float(RValue* v) { return static_cast<float>(BuiltinVar_Number(v)); }

int32_t BuiltinVar_Round(double d) {
  if (!std::isfinite(d)) return 0;
  // nearbyint follows the current rounding mode, which the runtime leaves at
  // round-to-nearest-even.
  const double r = std::nearbyint(d);
  // Tested after rounding, because a cast outside int32 is undefined: 2147483647.4 rounds to
  // 2147483647 and is kept, 2147483647.5 rounds to 2147483648 and gives 0.
  if (r < -2147483648.0 || r > 2147483647.0) return 0;
  return static_cast<int32_t>(r);
}

int32_t BuiltinVar_Int(RValue* v) { return BuiltinVar_Round(BuiltinVar_Number(v)); }

// Narrowing comes before rounding and can change the integer: 16777217 becomes 16777216.
int32_t BuiltinVar_IntOfFloat(RValue* v) { return BuiltinVar_Round(static_cast<double>(BuiltinVar_Float(v))); }

int32_t BuiltinVar_Trunc(RValue* v) {
  const double t = std::trunc(BuiltinVar_Number(v));
  if (!std::isfinite(t) || t < -2147483648.0 || t > 2147483647.0) return 0;
  return static_cast<int32_t>(t);
}

bool BuiltinVar_RuleA(RValue* v) { return BuiltinVar_Int(v) >= 1; }

bool BuiltinVar_RuleB(RValue* v) { return BuiltinVar_IntOfFloat(v) != 0; }
