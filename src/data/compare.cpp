// Value comparison. Dispatch is on the pair of kinds; anything not listed orders after.
#include "data/compare.h"

#include <cmath>
#include <cstdint>

#include "core/rvalue.h"
#include "data/string_convert.h"

double g_DsPrecisionCell = kDsPrecisionDefault;

namespace {

inline bool IsRealOrBool(uint32_t k) { return k == VALUE_NUMBER || k == VALUE_BOOL; }

inline int Sign3(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The integer rows compare the true difference: a wrapped 32- or 64-bit subtraction
// would order INT32_MIN after 1.
//
// trunc(d) against b. A NaN cannot be compared (1); a truncated value beyond the int64
// range orders by its sign instead of whatever a wrapped conversion would give.
inline int TruncAgainstInt(double d, int64_t b) {
  if (std::isnan(d)) return 1;
  const double t = std::trunc(d);
  if (t >= 9223372036854775808.0) return 1;
  if (t < -9223372036854775808.0) return -1;
  return Sign3(static_cast<int64_t>(t), b);
}

inline int IntAgainstTrunc(int64_t a, double d) {
  if (std::isnan(d)) return 1;
  return -TruncAgainstInt(d, a);
}

// d = a - b after the infinities rule: two equal infinities are equal.
inline double Difference(double a, double b) {
  const double d = a - b;
  if (std::isnan(d) && std::isinf(a) && std::isinf(b)) return 0.0;
  return d;
}

inline int WithEpsilon(double d, double epsilon) {
  if (std::fabs(d) <= epsilon) return 0;
  return d < 0.0 ? -1 : 1;  // NaN orders after
}

// int32 against a real is taken in single precision, as the operands' common type.
inline int SingleWithEpsilon(float a, float b, double epsilon) {
  const float d = a - b;
  if (static_cast<double>(std::fabs(d)) <= epsilon) return 0;
  return d < 0.0f ? -1 : 1;
}

inline int Exact(double d) {
  if (d == 0.0) return 0;
  return d < 0.0 ? -1 : 1;
}

inline const char* TextOf(const RValue* v) {
  const char* t = RValue_GetCString(v);
  return t ? t : "";
}

int CompareStrings(const RValue* a, const RValue* b) {
  const char* ta = RValue_GetCString(a);
  const char* tb = RValue_GetCString(b);
  // A string value without text equals the empty text and orders after any other.
  if (ta == nullptr || tb == nullptr) {
    const char* other = ta ? ta : tb;
    return (other == nullptr || *other == 0) ? 0 : 1;
  }
  const unsigned char* pa = reinterpret_cast<const unsigned char*>(ta);
  const unsigned char* pb = reinterpret_cast<const unsigned char*>(tb);
  while (*pa != 0 && *pa == *pb) {
    ++pa;
    ++pb;
  }
  return *pa < *pb ? -1 : (*pa > *pb ? 1 : 0);
}

// String against a number: no epsilon, and a text that does not parse orders after.
int StringAgainstReal(const char* text, double b, bool report, bool textFirst) {
  bool failed = false;
  const double v = String_ToReal(text, report, &failed);
  if (failed) return 1;
  return textFirst ? Exact(Difference(v, b)) : Exact(Difference(b, v));
}

int CompareMixedString(const RValue* s, const RValue* other, uint32_t otherKind, bool report,
                       bool textFirst) {
  const char* text = TextOf(s);
  bool failed = false;
  switch (otherKind) {
    case VALUE_NUMBER:
      return StringAgainstReal(text, other->real, report, textFirst);
    case VALUE_INT32: {
      const int32_t v = static_cast<int32_t>(String_ToInt64(text, report, &failed));
      if (failed) return 1;
      return textFirst ? Sign3(v, other->v32) : Sign3(other->v32, v);
    }
    case VALUE_INT64: {
      const int64_t v = String_ToInt64(text, report, &failed);
      if (failed) return 1;
      return textFirst ? Sign3(v, other->v64) : Sign3(other->v64, v);
    }
    case VALUE_BOOL: {
      const int64_t v = String_ToBool(text, report, &failed) ? 1 : 0;
      if (failed) return 1;
      return textFirst ? IntAgainstTrunc(v, other->real) : TruncAgainstInt(other->real, v);
    }
    default:
      return 1;
  }
}

}  // namespace

int RValue_Compare(const RValue* a, const RValue* b, double epsilon, bool report) {
  const uint32_t ka = a->Kind();
  const uint32_t kb = b->Kind();

  if (IsRealOrBool(ka)) {
    if (IsRealOrBool(kb)) return WithEpsilon(Difference(a->real, b->real), epsilon);
    if (kb == VALUE_INT32) {
      if (ka == VALUE_BOOL) return TruncAgainstInt(a->real, b->v32);
      return SingleWithEpsilon(static_cast<float>(a->real), static_cast<float>(b->v32), epsilon);
    }
    if (kb == VALUE_INT64) return TruncAgainstInt(a->real, b->v64);
    if (kb == VALUE_STRING) {
      if (ka == VALUE_BOOL) return CompareMixedString(b, a, ka, report, false);
      return StringAgainstReal(TextOf(b), a->real, report, false);
    }
    return ka == VALUE_NUMBER ? -1 : 1;
  }

  switch (ka) {
    case VALUE_INT32:
      switch (kb) {
        case VALUE_NUMBER:
          return SingleWithEpsilon(static_cast<float>(a->v32), static_cast<float>(b->real), epsilon);
        case VALUE_BOOL: return IntAgainstTrunc(a->v32, b->real);
        case VALUE_INT32: return Sign3(a->v32, b->v32);
        case VALUE_INT64: return Sign3(a->v32, b->v64);
        case VALUE_STRING: return CompareMixedString(b, a, ka, report, false);
        default: return 1;
      }
    case VALUE_INT64:
      switch (kb) {
        case VALUE_NUMBER:
        case VALUE_BOOL: return IntAgainstTrunc(a->v64, b->real);
        case VALUE_INT32: return Sign3(a->v64, b->v32);
        case VALUE_INT64: return Sign3(a->v64, b->v64);
        case VALUE_STRING: return CompareMixedString(b, a, ka, report, false);
        default: return 1;
      }
    case VALUE_STRING:
      if (kb == VALUE_STRING) return CompareStrings(a, b);
      return CompareMixedString(a, b, kb, report, true);
    case VALUE_ARRAY:
      return (kb == VALUE_ARRAY && a->arr != nullptr && a->arr == b->arr) ? 0 : 1;
    case VALUE_PTR:
      if (kb != VALUE_PTR) return 1;
      // Reverse address order: sorting puts pointers in descending address order.
      if (a->ptr == b->ptr) return 0;
      return reinterpret_cast<uintptr_t>(a->ptr) < reinterpret_cast<uintptr_t>(b->ptr) ? 1 : -1;
    case VALUE_UNDEFINED:
      return kb == VALUE_UNDEFINED ? 0 : 1;
    default:
      return 1;
  }
}
