// Strict and abstract equality, the relational comparison and the write check.
#include <cmath>
#include <cstring>

#include "core/error.h"
#include "core/rvalue.h"
#include "scriptobj/js_object.h"
#include "scriptobj/js_text.h"

namespace {

const char* Text(const RValue* v) {
  const char* t = RValue_GetCString(v);
  return t ? t : "";
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

bool JS_StrictEquals(const RValue* x, const RValue* y) {
  if (JS_SameTypeGroup(x->kind, y->kind) != 0) return false;
  switch (x->Kind()) {
    case VALUE_UNDEFINED:
    case VALUE_NULL: return true;
    case VALUE_NUMBER: {
      const double b = RValue_ToReal(y);
      return !std::isnan(x->real) && !std::isnan(b) && x->real == b;
    }
    case VALUE_BOOL: return x->real == RValue_ToReal(y);
    case VALUE_STRING: return std::strcmp(Text(x), Text(y)) == 0;
    case VALUE_OBJECT: return x->obj == y->obj;
    default: return false;
  }
}

// Answers with JS_DONE and 1 or 0 in result->real. The kind of result is not set here, so the
// caller must have prepared it; with another status there is no answer to read.
int JS_Equals(RValue* result, const RValue* x, const RValue* y) {
  const uint32_t kx = x->Kind(), ky = y->Kind();
  auto answer = [&](bool equal) {
    result->real = equal ? 1.0 : 0.0;
    return JS_DONE;
  };
  if (kx == ky) {
    switch (kx) {
      case VALUE_UNDEFINED:
      case VALUE_NULL: return answer(true);
      case VALUE_NUMBER: return answer(!std::isnan(x->real) && !std::isnan(y->real) && x->real == y->real);
      case VALUE_BOOL: return answer(x->real == y->real);
      case VALUE_STRING: return answer(std::strcmp(Text(x), Text(y)) == 0);
      case VALUE_OBJECT: return answer(x->obj == y->obj);
      default: return answer(false);
    }
  }
  if ((kx == VALUE_UNDEFINED && ky == VALUE_NULL) || (kx == VALUE_NULL && ky == VALUE_UNDEFINED)) return answer(true);
  // One side converted, then compared again.
  auto convert = [&](bool left, bool primitive, const char* message) {
    // c holds the converted side while the other is passed on as it is. For "5" == 5 the left
    // becomes 5 and the second call compares two numbers.
    RValue c;
    RValue_MakeUndefined(&c);
    const RValue* src = left ? x : y;
    int status = primitive ? F_JS_ToPrimitive(&c, src, VALUE_NUMBER) : JS_ToNumber(&c, src);
    if (status == JS_CANNOT && primitive && left) status = F_JS_ToPrimitive(&c, src, VALUE_NUMBER);
    if (status == JS_CANNOT) {
      RValue_Free(&c);
      JS_ThrowTypeError(message);
      return JS_CANNOT;
    }
    if (status == JS_THROWN) {
      RValue_Free(&c);
      return status;
    }
    // The recursion ends because a conversion moves a side from object to primitive, or from
    // string or bool to number, and not back.
    const int r = left ? JS_Equals(result, &c, y) : JS_Equals(result, x, &c);
    RValue_Free(&c);
    return r;
  };
  if (kx == VALUE_NUMBER && ky == VALUE_STRING) return convert(false, false, "Failed to convert right-hand-side of == to a number.");
  if (kx == VALUE_STRING && ky == VALUE_NUMBER) return convert(true, false, "Failed to convert left-hand-side of == to a number.");
  // A bool is converted before an object on the other side is looked at. For true == "1" the left
  // becomes 1, then the number and string rule turns "1" into 1, and the answer is true.
  if (kx == VALUE_BOOL) return convert(true, false, "Failed to convert left-hand-side of == to a number.");
  if (ky == VALUE_BOOL) return convert(false, false, "Failed to convert right-hand-side of == to a number.");
  if ((kx == VALUE_STRING || kx == VALUE_NUMBER) && ky == VALUE_OBJECT)
    return convert(false, true, "Failed to convert right-hand-side of == to a primitive.");
  if (kx == VALUE_OBJECT && (ky == VALUE_STRING || ky == VALUE_NUMBER))
    return convert(true, true, "Failed to convert left-hand-side of == to a primitive.");
  // null and undefined land here against numbers, strings and objects, so null == 0 is false.
  return answer(false);
}

// Answers x < y with 1, 0, or undefined when a side is NaN. leftFirst changes just the order of
// the two conversions, which matters because valueOf and toString can run script with side
// effects.
int JS_Compare(RValue* result, const RValue* x, const RValue* y, bool leftFirst) {
  RValue_SetReal(result, 0.0);
  RValue px, py;
  RValue_MakeUndefined(&px);
  RValue_MakeUndefined(&py);
  int s1, s2;
  if (leftFirst) {
    s1 = F_JS_ToPrimitive(&px, x, VALUE_NUMBER);
    // When the first conversion fails the second is skipped and reported as JS_DONE, so the status
    // of the first decides.
    s2 = s1 == JS_DONE ? F_JS_ToPrimitive(&py, y, VALUE_NUMBER) : JS_DONE;
  } else {
    s2 = F_JS_ToPrimitive(&py, y, VALUE_NUMBER);
    s1 = s2 == JS_DONE ? F_JS_ToPrimitive(&px, x, VALUE_NUMBER) : JS_DONE;
  }
  int status = JS_DONE;
  if (s1 == JS_THROWN || s2 == JS_THROWN) {
    status = JS_THROWN;
  } else if (s1 == JS_CANNOT || s2 == JS_CANNOT) {
    JS_ThrowTypeError("Comparison failed to convert left argument to primitive value.");
    status = JS_CANNOT;
  } else if (px.Kind() == VALUE_STRING && py.Kind() == VALUE_STRING) {
    const char* a = Text(&px);
    const char* b = Text(&py);
    bool less;
    // Prefixes are settled first: equal strings and "abc" against "ab" are not less, while "ab"
    // against "abc" is.
    if (StartsWith(a, b)) {
      less = false;
    } else if (StartsWith(b, a)) {
      less = true;
    } else {
      // Neither text is a prefix of the other here, so the first differing character decides
      // before either text ends.
      JS_Utf8Reader ra(a), rb(b);
      for (;;) {
        const uint32_t ca = ra.Next(), cb = rb.Next();
        if (ca == 0 || cb == 0) {
          Error_Fatal("I don't think we should get here...");
          less = true;
          break;
        }
        if (ca != cb) {
          less = ca < cb;
          break;
        }
      }
    }
    result->real = less ? 1.0 : 0.0;
  } else {
    // Reached unless both sides are strings, so "10" against 9 compares the numbers 10 and 9.
    RValue nx, ny;
    RValue_MakeReal(&nx, 0.0);
    RValue_MakeReal(&ny, 0.0);
    JS_ToNumber(&nx, &px);
    JS_ToNumber(&ny, &py);
    const double a = nx.real, b = ny.real;
    if (std::isnan(a) || std::isnan(b)) {
      RValue_SetUndefined(result);
    } else {
      bool less;
      if (a == b) less = false;
      else if (a == INFINITY) less = false;
      else if (b == INFINITY) less = true;
      else if (b == -INFINITY) less = false;
      else if (a == -INFINITY) less = true;
      else less = a < b;
      result->real = less ? 1.0 : 0.0;
    }
  }
  RValue_Free(&px);
  RValue_Free(&py);
  return status;
}

// Tells whether an assignment may go through, looking at the own property first, then at an
// inherited one, then at whether the object accepts new properties.
bool JS_CanPut(VXObjectBase* o, const char* name) {
  RValue own;
  JS_GetOwnProperty(o, &own, name);
  const uint32_t k = own.Kind();
  if (k == VALUE_UNDEFINED || k == VALUE_UNSET) {
    RValue_Free(&own);
    if (o->prototype) {
      RValue inherited;
      JS_GetProperty(o, &inherited, name);
      const uint32_t ik = inherited.Kind();
      const bool data = ik != VALUE_UNDEFINED && ik != VALUE_UNSET && !JS_IsAccessorPair(&inherited);
      const bool writable = (inherited.flags & PROP_WRITABLE) != 0;
      RValue_Free(&inherited);
      // An inherited read-only value blocks the write even though the object itself has no such
      // property.
      if (data) return writable;
    }
    return o->IsExtensible();
  }
  if (JS_IsAccessorPair(&own)) {
    // setter refers into the pair that own holds, so it is tested before own is released.
    const RValue& setter = own.obj->slots[1];
    const bool has = setter.Kind() != VALUE_UNDEFINED && setter.Kind() != VALUE_UNSET;
    RValue_Free(&own);
    return has;
  }
  const bool writable = (own.flags & PROP_WRITABLE) != 0;
  RValue_Free(&own);
  return writable;
}
