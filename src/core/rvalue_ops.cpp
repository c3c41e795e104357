// Arithmetic on script values. The compound forms change the left value in place and
// keep its flags word (slot attributes) unless it becomes a new string; the binary forms
// only wrap them.
#include "core/rvalue_ops.h"

#include <cmath>
#include <cstring>

#include "core/error.h"
#include "core/rvalue.h"

namespace {

// Admits the kinds whose payload sits in the value itself. RValue_AddAssignString and
// RValue_MulAssign use it to decide whether a left value can take a string on its right.
inline bool IsScalar(uint32_t k) {
  return k == VALUE_NUMBER || k == VALUE_BOOL || k == VALUE_INT32 || k == VALUE_INT64;
}

// The left value becomes a number, keeping its flags (a string is released first).
inline void BecomeNumber(RValue* v, double d) {
  // The release comes first, while kind and payload still describe what v holds. The argument d is
  // passed by value, so callers may compute it from v itself.
  RValue_Free(v);
  v->bits = 0;
  v->real = d;
  v->kind = VALUE_NUMBER;
}
// Releases nothing, so v must hold nothing that needs releasing. The callers here all start from a
// VALUE_INT32 left and pass a result computed before v64 is written.
inline void BecomeInt64(RValue* v, int64_t i) {
  v->v64 = i;
  v->kind = VALUE_INT64;
}

// Signed overflow is undefined in C++, so these helpers compute in unsigned arithmetic, which
// wraps: 2147483647 + 1 gives -2147483648, and 65536 * 65536 in 32 bits gives 0.
inline int32_t WrapAdd32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t WrapSub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t WrapMul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int64_t WrapAdd64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
inline int64_t WrapSub64(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
inline int64_t WrapMul64(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }
// Division and remainder of the most negative integer by -1 wrap instead of trapping.
inline int32_t Div32(int32_t a, int32_t b) { return (b == -1) ? int32_t(0u - uint32_t(a)) : a / b; }
// Neither division helper accepts b == 0; RValue_DivAssign handles a zero divisor before calling
// them. Other quotients truncate toward zero, so -7 / 2 gives -3.
inline int64_t Div64(int64_t a, int64_t b) { return (b == -1) ? int64_t(0u - uint64_t(a)) : a / b; }
// Any integer leaves 0 when divided by -1, so that case is answered without the division. The sign
// follows a: -7 and 3 give -1. Zero divisors must be ruled out by the caller.
inline int32_t Rem32(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
inline int64_t Rem64(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

// Gives an empty text in place of a null record or null text, so callers can measure and copy
// without a check. The pointer belongs to v's record and must not be used once that is released.
const char* TextOf(const RValue* v) { return v->str && v->str->text ? v->str->text : ""; }

// left := left text followed by right text (a new string record).
void Concat(RValue* left, const char* right) {
  // The joined text is complete before left is changed, so right may point into left's own text.
  char* joined = String_Concat(TextOf(left), right ? right : "");
  RValue_SetString(left, joined);
  String_Free(joined);
}


// A floating remainder: a zero divisor is reported, and the remainder (NaN) still taken.
double CheckedFmod(double a, double divisor) {
  if (divisor == 0.0) Error_Fatal("unable to mod by 0");
  return std::fmod(a, divisor);
}

}  // namespace

// Both values are rendered to text first, and the builders are freed only after Error_Fatal, which
// reads their buffers.
void RValue_OpTypeError(const char* op, const RValue* left, const RValue* right) {
  StringBuilder l, r;
  StringBuilder_AppendValue(&l, left);
  StringBuilder_AppendValue(&r, right);
  Error_Fatal("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, StringBuilder_Text(&l),
              int(left->Kind()), StringBuilder_Text(&r), int(right->Kind()));
  StringBuilder_Free(&l);
  StringBuilder_Free(&r);
}

// ---- + -----------------------------------------------------------------------------------
RValue* RValue_AddAssign(RValue* left, const RValue* right) {
  const uint32_t rk = right->Kind();
  switch (left->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      // VALUE_BOOL keeps its payload in real as well, and the kind is not touched here, so a bool
      // left stays a bool.
      left->real += rk == VALUE_NUMBER ? right->real : RValue_ToReal(right);
      break;
    case VALUE_INT32:
      // Only a VALUE_NUMBER on the right turns an integer into a number: int32 5 plus 2.5 gives
      // the number 7.5. Any other kind is converted to the left's width, and the sum wraps there,
      // so int32 plus int64 stays int32, unlike in RValue_MulAssign.
      if (rk == VALUE_NUMBER) BecomeNumber(left, double(left->v32) + right->real);
      else left->v32 = WrapAdd32(left->v32, RValue_ToInt32(right));
      break;
    case VALUE_INT64:
      if (rk == VALUE_NUMBER) BecomeNumber(left, double(left->v64) + right->real);
      else left->v64 = WrapAdd64(left->v64, RValue_ToInt64(right));
      break;
    case VALUE_STRING:
      if (rk == VALUE_STRING) RValue_JoinStrings(left, left, right);
      else Error_Fatal("unable to add a number to string");
      break;
    default:
      RValue_OpTypeError("+=", left, right);
      break;
  }
  return left;
}

// Works without a boxed right operand and keeps the left's kind: an int32 or int64 left stays an
// integer and wraps on overflow.
RValue* RValue_AddAssignInt(RValue* left, int32_t right) {
  switch (left->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL: left->real += double(right); break;
    case VALUE_INT32: left->v32 = WrapAdd32(left->v32, right); break;
    case VALUE_INT64: left->v64 = WrapAdd64(left->v64, right); break;
    case VALUE_STRING: Error_Fatal("unable to add a number to string"); break;
    default: {
      // The type report takes two values, so right is boxed as a number. It needs no release
      // because a number owns nothing.
      RValue r;
      RValue_MakeReal(&r, right);
      RValue_OpTypeError("+=", left, &r);
      break;
    }
  }
  return left;
}

// An integer left becomes a number even when right is whole: int32 5 plus 2.0 gives the number 7.
// An int64 beyond 2^53 may be rounded on its way to double.
RValue* RValue_AddAssignReal(RValue* left, double right) {
  switch (left->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL: left->real += right; break;
    case VALUE_INT32: BecomeNumber(left, double(left->v32) + right); break;
    case VALUE_INT64: BecomeNumber(left, double(left->v64) + right); break;
    case VALUE_STRING: Error_Fatal("unable to add a number to string"); break;
    default: {
      RValue r;
      RValue_MakeReal(&r, right);
      RValue_OpTypeError("+=", left, &r);
      break;
    }
  }
  return left;
}

RValue* RValue_AddAssignString(RValue* left, const char* right) {
  const uint32_t lk = left->Kind();
  if (lk == VALUE_STRING) {
    Concat(left, right);
    return left;
  }
  // Boxing is needed only when left is not a string. This function owns r and releases it after
  // the operator or the report has read it.
  RValue r;
  RValue_MakeString(&r, right);
  if (IsScalar(lk)) {
    RValue_AddAssign(left, &r);
  } else {
    RValue_OpTypeError("+=", left, &r);
  }
  RValue_Free(&r);
  return left;
}

// ---- - -----------------------------------------------------------------------------------
RValue* RValue_SubAssign(RValue* left, const RValue* right) {
  const uint32_t rk = right->Kind();
  switch (left->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      left->real -= rk == VALUE_NUMBER ? right->real : RValue_ToReal(right);
      break;
    case VALUE_INT32:
      if (rk == VALUE_NUMBER) BecomeNumber(left, double(left->v32) - right->real);
      else left->v32 = WrapSub32(left->v32, RValue_ToInt32(right));
      break;
    case VALUE_INT64:
      if (rk == VALUE_NUMBER) BecomeNumber(left, double(left->v64) - right->real);
      else left->v64 = WrapSub64(left->v64, RValue_ToInt64(right));
      break;
    case VALUE_STRING: {
      // Unlike +, a string on the left is accepted and read as a number. It must be read before
      // BecomeNumber releases the text; a text that reads as 10, minus 3, leaves the number 7.
      const double l = RValue_ToReal(left);
      BecomeNumber(left, l);
      left->real = l - (rk == VALUE_NUMBER ? right->real : RValue_ToReal(right));
      break;
    }
    default:
      RValue_OpTypeError("-=", left, right);
      break;
  }
  return left;
}

// ---- * -----------------------------------------------------------------------------------
RValue* RValue_MulAssign(RValue* left, const RValue* right) {
  const uint32_t lk = left->Kind();
  const uint32_t rk = right->Kind();
  // Tested before the switch, so a scalar left never multiplies by a string's numeric value. The
  // order of operands matters: a string on the left reaches the default case and is a type error.
  if (IsScalar(lk) && rk == VALUE_STRING) {
    // number * string repeats the string.
    const int32_t count = RValue_ToInt32(left);
    const char* text = TextOf(right);
    const size_t len = std::strlen(text);
    // A zero or negative count, or an empty text, gives an empty string. Making total 0 for an
    // empty text also keeps the loop below from running forever with a step of 0.
    const size_t total = (count > 0 && len > 0) ? len * size_t(count) : 0;
    char* out = String_Alloc(total + 1);
    // For 3 * "ab", total is 6 and the copies land at 0, 2 and 4; the extra byte allocated holds
    // the terminator.
    for (size_t at = 0; at < total; at += len) std::memcpy(out + at, text, len);
    out[total] = 0;
    RValue_SetOwnedText(left, out, total);
    return left;
  }
  switch (lk) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      left->real *= rk == VALUE_NUMBER ? right->real : RValue_ToReal(right);
      break;
    case VALUE_INT32:
      // Two integers multiply in the wider of their widths, so int32 times int64 gives an int64.
      // Any remaining kind, a bool included, makes the result a number.
      if (rk == VALUE_INT64) BecomeInt64(left, WrapMul64(int64_t(left->v32), right->v64));
      else if (rk == VALUE_INT32) left->v32 = WrapMul32(left->v32, right->v32);
      else if (rk == VALUE_NUMBER) BecomeNumber(left, double(left->v32) * right->real);
      else BecomeNumber(left, double(left->v32) * RValue_ToReal(right));
      break;
    case VALUE_INT64:
      if (rk == VALUE_INT64) left->v64 = WrapMul64(left->v64, right->v64);
      else if (rk == VALUE_INT32) left->v64 = WrapMul64(left->v64, int64_t(right->v32));
      else if (rk == VALUE_NUMBER) BecomeNumber(left, double(left->v64) * right->real);
      else BecomeNumber(left, double(left->v64) * RValue_ToReal(right));
      break;
    default:
      RValue_OpTypeError("*=", left, right);
      break;
  }
  return left;
}

// ---- / -----------------------------------------------------------------------------------
// An integer divided by an integer zero becomes the number the floating division gives
// (an infinity or NaN), like a number divided by zero.
RValue* RValue_DivAssign(RValue* left, const RValue* right) {
  const uint32_t rk = right->Kind();
  switch (left->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      if (rk == VALUE_PTR) RValue_OpTypeError("/=", left, right);
      else left->real /= rk == VALUE_NUMBER ? right->real : RValue_ToReal(right);
      break;
    case VALUE_INT32: {
      // The left is copied out because BecomeNumber and BecomeInt64 overwrite its payload and
      // kind.
      const int32_t l = left->v32;
      if (rk == VALUE_INT64) {
        if (right->v64 == 0) BecomeNumber(left, double(l) / 0.0);
        else BecomeInt64(left, Div64(int64_t(l), right->v64));
      } else if (rk == VALUE_INT32) {
        // Integer pairs divide as integers: 7 / 2 gives 3. With a zero divisor, 7 gives an
        // infinity and 0 gives NaN, both as numbers.
        if (right->v32 == 0) BecomeNumber(left, double(l) / 0.0);
        else left->v32 = Div32(l, right->v32);
      } else if (rk == VALUE_NUMBER) {
        BecomeNumber(left, double(l) / right->real);
      } else {
        BecomeNumber(left, double(l) / RValue_ToReal(right));
      }
      break;
    }
    case VALUE_INT64: {
      const int64_t l = left->v64;
      if (rk == VALUE_PTR) {
        RValue_OpTypeError("/=", left, right);
      } else if (rk == VALUE_INT64 || rk == VALUE_INT32) {
        // Widening an int32 divisor keeps its sign and lets both integer kinds share one zero test
        // and one division.
        const int64_t r = rk == VALUE_INT64 ? right->v64 : int64_t(right->v32);
        if (r == 0) BecomeNumber(left, double(l) / 0.0);
        else left->v64 = Div64(l, r);
      } else if (rk == VALUE_NUMBER) {
        BecomeNumber(left, double(l) / right->real);
      } else {
        BecomeNumber(left, double(l) / RValue_ToReal(right));
      }
      break;
    }
    case VALUE_STRING: {
      // The text is read as a number before BecomeNumber releases it; l then serves as the
      // dividend.
      const double l = RValue_ToReal(left);
      BecomeNumber(left, l);
      left->real = l / (rk == VALUE_NUMBER ? right->real : RValue_ToReal(right));
      break;
    }
    default:
      RValue_OpTypeError("/=", left, right);
      break;
  }
  return left;
}

// ---- % -----------------------------------------------------------------------------------
// An integer remainder by an integer zero reports "unable to mod by 0" and leaves the
// left value as it was.
RValue* RValue_ModAssign(RValue* left, const RValue* right) {
  const uint32_t rk = right->Kind();
  switch (left->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      if (rk == VALUE_PTR) RValue_OpTypeError("%=", left, right);
      else left->real = CheckedFmod(left->real, rk == VALUE_NUMBER ? right->real : RValue_ToReal(right));
      break;
    case VALUE_INT32: {
      const int32_t l = left->v32;
      if (rk == VALUE_PTR) {
        RValue_OpTypeError("%=", left, right);
      } else if (rk == VALUE_INT64) {
        if (right->v64 == 0) Error_Fatal("unable to mod by 0");
        else BecomeInt64(left, Rem64(int64_t(l), right->v64));
      } else if (rk == VALUE_INT32) {
        if (right->v32 == 0) Error_Fatal("unable to mod by 0");
        else left->v32 = Rem32(l, right->v32);
      } else {
        // With a right operand that is not an integer, the remainder is floating and the left
        // becomes a number: int32 7 and 2.5 give 2.
        const double divisor = rk == VALUE_NUMBER ? right->real : RValue_ToReal(right);
        BecomeNumber(left, CheckedFmod(double(l), divisor));
      }
      break;
    }
    case VALUE_INT64: {
      const int64_t l = left->v64;
      if (rk == VALUE_PTR) {
        RValue_OpTypeError("%=", left, right);
      } else if (rk == VALUE_INT64 || rk == VALUE_INT32) {
        const int64_t r = rk == VALUE_INT64 ? right->v64 : int64_t(right->v32);
        if (r == 0) Error_Fatal("unable to mod by 0");
        else left->v64 = Rem64(l, r);
      } else {
        const double divisor = rk == VALUE_NUMBER ? right->real : RValue_ToReal(right);
        BecomeNumber(left, CheckedFmod(double(l), divisor));
      }
      break;
    }
    case VALUE_STRING: {
      // The divisor and the left text are both converted before BecomeNumber releases the string.
      // A text that reads as 7, with divisor 4, leaves the number 3.
      const double divisor = rk == VALUE_NUMBER ? right->real : RValue_ToReal(right);
      if (divisor == 0.0) Error_Fatal("unable to mod by 0");
      const double l = RValue_ToReal(left);
      BecomeNumber(left, std::fmod(l, divisor));
      break;
    }
    default:
      RValue_OpTypeError("%=", left, right);
      break;
  }
  return left;
}

// ---- binary forms ------------------------------------------------------------------------
namespace {

// result := op(copy of a, b): the copy is taken first, so result may alias either operand.
template <typename Op>
inline void Binary(RValue* result, const RValue* a, const RValue* b, Op op) {
  RValue tmp;
  RValue_Copy(&tmp, a);
  op(&tmp, b);
  // The old result is released only after op has run, because b may be the same value. The
  // assignment then hands what tmp holds to result, so tmp must not be released as well.
  RValue_Free(result);
  *result = tmp;
}

template <typename Op>
inline void BinaryScalarLeft(RValue* result, double a, const RValue* b, Op op) {
  RValue tmp;
  RValue_MakeReal(&tmp, a);
  op(&tmp, b);
  RValue_Free(result);
  *result = tmp;
}

// Boxes a plain operand for Binary. The value owns nothing, so the callers below never release it.
inline RValue Number(double d) {
  RValue r;
  RValue_MakeReal(&r, d);
  return r;
}

}  // namespace

void RValue_Add(RValue* result, const RValue* a, const RValue* b) {
  // Two texts join straight into the new record: no copy of the left value to add to.
  if (a->Kind() == VALUE_STRING && b->Kind() == VALUE_STRING) return RValue_JoinStrings(result, a, b);
  Binary(result, a, b, RValue_AddAssign);
}
// Goes through RValue_AddAssignInt, so an int32 or int64 operand keeps its kind, whereas
// RValue_SubInt gives a number.
void RValue_AddInt(RValue* result, const RValue* a, int32_t b) {
  RValue tmp;
  RValue_Copy(&tmp, a);
  RValue_AddAssignInt(&tmp, b);
  RValue_Free(result);
  *result = tmp;
}
void RValue_AddReal(RValue* result, const RValue* a, double b) {
  RValue tmp;
  RValue_Copy(&tmp, a);
  RValue_AddAssignReal(&tmp, b);
  RValue_Free(result);
  *result = tmp;
}

void RValue_SubInt(RValue* result, const RValue* a, int32_t b) {
  // The boxed b is a VALUE_NUMBER, so an integer a takes the floating path: int32 5 minus 3 gives
  // the number 2.
  RValue r = Number(b);
  Binary(result, a, &r, RValue_SubAssign);
}
void RValue_SubReal(RValue* result, const RValue* a, double b) {
  RValue r = Number(b);
  Binary(result, a, &r, RValue_SubAssign);
}
void RValue_IntSub(RValue* result, int32_t a, const RValue* b) { BinaryScalarLeft(result, a, b, RValue_SubAssign); }

void RValue_Mul(RValue* result, const RValue* a, const RValue* b) { Binary(result, a, b, RValue_MulAssign); }
void RValue_MulInt(RValue* result, const RValue* a, int32_t b) {
  RValue r = Number(b);
  Binary(result, a, &r, RValue_MulAssign);
}
// With a string b this repeats the text, as in 3 * "ab", while RValue_MulInt with a string a is a
// type error.
void RValue_IntMul(RValue* result, int32_t a, const RValue* b) { BinaryScalarLeft(result, a, b, RValue_MulAssign); }

void RValue_RealDiv(RValue* result, double a, const RValue* b) { BinaryScalarLeft(result, a, b, RValue_DivAssign); }

void RValue_Mod(RValue* result, const RValue* a, const RValue* b) { Binary(result, a, b, RValue_ModAssign); }
void RValue_ModInt(RValue* result, const RValue* a, int32_t b) {
  // Boxing b sends an integer a through CheckedFmod, so a zero b is reported there and not by the
  // integer zero test.
  RValue r = Number(b);
  Binary(result, a, &r, RValue_ModAssign);
}
