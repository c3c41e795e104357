// The number conversions every builtin-variable setter applies to an assigned value, and
// the fixed-size array subscript rule. Engine integer fields take the nearest integer
// (ties to even) so that scripts written against either rounding agree on halves; values
// that have no integer (NaN, infinities, out of int32 range) store 0 rather than whatever
// the hardware conversion would leave.
#pragma once
#include <cstdint>

struct RValue;

// N(v): the value as a number (non-numbers through RValue_ToReal, with its reports).
double BuiltinVar_Number(RValue* v);
// F(v): N(v) narrowed to the 32-bit float the field is stored in.
float BuiltinVar_Float(RValue* v);
// Nearest integer, ties to even; NaN, infinities and results outside int32 give 0.
int32_t BuiltinVar_Round(double d);
// I(v) and IF(v).
int32_t BuiltinVar_Int(RValue* v);
int32_t BuiltinVar_IntOfFloat(RValue* v);
// T(v): N(v) truncated toward zero (0 where it has no int32).
int32_t BuiltinVar_Trunc(RValue* v);
// Rule A: I(v) is at least 1. Rule B: IF(v) is not 0.
bool BuiltinVar_RuleA(RValue* v);
bool BuiltinVar_RuleB(RValue* v);
// The entry of a fixed array of `count` that a subscript selects: any subscript outside
// the array (a missing one included) selects entry 0.
inline int32_t BuiltinVar_Entry(int32_t arrayIndex, int32_t count) {
  return arrayIndex >= 0 && arrayIndex < count ? arrayIndex : 0;
}
