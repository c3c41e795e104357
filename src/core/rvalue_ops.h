// Arithmetic on script values: +, -, *, / and % as compound assignments that change the
// left value in place, plus binary forms that build a new value. The result kind follows
// the operands: integers stay integers, a number makes a number, number * string repeats
// the string, string + string joins, anything else is "invalid type for <op> ...".
#pragma once
#include <cstdint>

struct RValue;

RValue* RValue_AddAssign(RValue* left, const RValue* right);
RValue* RValue_AddAssignInt(RValue* left, int32_t right);
RValue* RValue_AddAssignReal(RValue* left, double right);
RValue* RValue_AddAssignString(RValue* left, const char* right);
RValue* RValue_SubAssign(RValue* left, const RValue* right);
RValue* RValue_MulAssign(RValue* left, const RValue* right);
RValue* RValue_DivAssign(RValue* left, const RValue* right);
RValue* RValue_ModAssign(RValue* left, const RValue* right);
// Raises "invalid type for <op> lhs=<text> (type=<kind>), rhs=<text> (type=<kind>)".
void RValue_OpTypeError(const char* op, const RValue* left, const RValue* right);

// Binary forms: result := a new value (the old result is released); operands unchanged.
void RValue_Add(RValue* result, const RValue* a, const RValue* b);
void RValue_AddInt(RValue* result, const RValue* a, int32_t b);
void RValue_AddReal(RValue* result, const RValue* a, double b);
void RValue_SubInt(RValue* result, const RValue* a, int32_t b);
void RValue_SubReal(RValue* result, const RValue* a, double b);
void RValue_IntSub(RValue* result, int32_t a, const RValue* b);
void RValue_Mul(RValue* result, const RValue* a, const RValue* b);
void RValue_MulInt(RValue* result, const RValue* a, int32_t b);
void RValue_IntMul(RValue* result, int32_t a, const RValue* b);
void RValue_RealDiv(RValue* result, double a, const RValue* b);
void RValue_Mod(RValue* result, const RValue* a, const RValue* b);
void RValue_ModInt(RValue* result, const RValue* a, int32_t b);
