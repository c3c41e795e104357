// Conversions: ToPrimitive with [[DefaultValue]], ToBoolean, ToNumber and its string
// grammar, ToString (shortest round-trip numbers), ToObject, the integer conversions, the
// callable and primitive tests and the Boolean wrapper.
#include <json-c/json.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "core/error.h"
#include "core/rvalue.h"
#include "files/json.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"
#include "scriptobj/js_text.h"

namespace {

double NaNValue() { return std::numeric_limits<double>::quiet_NaN(); }

// VALUE_UNSET counts as primitive here, so JS_IsCallable answers false for a missing property;
// F_JS_ToPrimitive excludes it separately.
bool IsPrimitiveKind(uint32_t k) {
  return k == VALUE_NUMBER || k == VALUE_STRING || k == VALUE_UNDEFINED || k == VALUE_INT32 || k == VALUE_INT64 ||
         k == VALUE_NULL || k == VALUE_BOOL || k == VALUE_UNSET;
}

// The terminating zero also gives -1, which stops the hex loop at the end of the text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool JS_IsPrimitive(const RValue* v) { return IsPrimitiveKind(v->Kind()); }
bool JS_IsFunction(const VXObjectBase* o) { return o && o->objectKind == OBJECT_KIND_SCRIPTREF; }

bool JS_IsCallable(const RValue* v) {
  const uint32_t k = v->Kind();
  if (IsPrimitiveKind(k)) return false;
  if (k == VALUE_OBJECT) return JS_IsFunction(v->obj);
  Error_Fatal("unhandled type for JS_IsCallable %d", static_cast<int>(k));
  return false;
}

// Returns 0 for the same group and 1 for different ones, the reverse of a bool. Two unset values
// count as different, while numbers, both integer kinds and bools form one group.
int JS_SameTypeGroup(uint32_t a, uint32_t b) {
  a &= RVALUE_KIND_MASK;
  b &= RVALUE_KIND_MASK;
  if (a == b) return a == VALUE_UNSET ? 1 : 0;
  auto numeric = [](uint32_t k) { return k == VALUE_NUMBER || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL; };
  return numeric(a) && numeric(b) ? 0 : 1;
}

// ---- ToPrimitive ----------------------------------------------------------------------------------------
int JS_Object_DefaultValue(VXObjectBase* o, RValue* out, int hint) {
  // The hint sets which method is tried first: toString for a string hint, valueOf for the number
  // kinds. With another hint, objects of class "Date" start with toString and the rest with
  // valueOf.
  bool stringFirst;
  if (hint == VALUE_STRING) stringFirst = true;
  else if (hint == VALUE_NUMBER || hint == VALUE_INT32 || hint == VALUE_INT64) stringFirst = false;
  else stringFirst = o->className && std::strcmp(o->className, "Date") == 0;
  const char* order[2] = {stringFirst ? "toString" : "valueOf", stringFirst ? "valueOf" : "toString"};
  for (const char* name : order) {
    RValue m;
    JS_Get(o, &m, name);
    if (JS_IsCallable(&m)) {
      RValue r;
      RValue_MakeUndefined(&r);
      const int status = JS_Call(o, &r, &m, 0, nullptr);
      RValue_Free(&m);
      if (status == JS_THROWN) {
        RValue_Free(&r);
        return JS_THROWN;
      }
      // An object result is discarded and the next method tried; this is how a valueOf that
      // returns the object itself leads on to toString.
      if (JS_IsPrimitive(&r)) {
        // r is handed over to out by struct copy and must not be released afterwards.
        RValue_Free(out);
        *out = r;
        return JS_DONE;
      }
      RValue_Free(&r);
    } else {
      RValue_Free(&m);
    }
  }
  // Neither method gave a primitive. No error is raised here; callers choose the TypeError text.
  return JS_CANNOT;
}

// A primitive is copied as it is; an object is resolved through its own methods. out changes just
// when the result is JS_DONE, and it must be a different value from v, since it is released before
// the copy.
int F_JS_ToPrimitive(RValue* out, const RValue* v, int hint) {
  const uint32_t k = v->Kind();
  if (IsPrimitiveKind(k) && k != VALUE_UNSET) {
    RValue_Free(out);
    RValue_Copy(out, v);
    return JS_DONE;
  }
  if (k == VALUE_OBJECT && v->obj) return JS_Object_DefaultValue(v->obj, out, hint);
  Error_Fatal("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(k));
  return JS_CANNOT;
}

// ---- ToBoolean, ToNumber ---------------------------------------------------------------------------------
bool JS_ToBoolean(const RValue* v) {
  // Zero, NaN and empty text are false. An object is true whatever it holds, so a Boolean wrapper
  // around false is true.
  switch (v->Kind()) {
    case VALUE_NUMBER: return !(v->real == 0.0 || std::isnan(v->real));
    case VALUE_INT32: return v->v32 != 0;
    case VALUE_INT64: return v->v64 != 0;
    case VALUE_STRING: {
      const char* t = RValue_GetCString(v);
      return t && *t;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL: return false;
    case VALUE_BOOL: return v->real != 0.0;
    case VALUE_OBJECT: return true;
    default:
      Error_Fatal("unhandled type (%d) for JS_ToBoolean", static_cast<int>(v->Kind()));
      return false;
  }
}

// Reads the whole text as one number with blanks allowed around it. Null or blank text gives 0,
// and leftover characters give NaN: " 42 " is 42, while "12px" is NaN.
double JS_StringToNumber(const char* text) {
  if (!text) return 0.0;
  JS_Utf8Reader reader(text);
  const char* p = text;
  uint32_t c;
  for (;;) {
    // The position is taken before the character is read, so at the break p points at the first
    // non-space character.
    p = reader.pos;
    c = reader.Next();
    if (c == 0) return 0.0;  // blank or empty
    if (!JS_IsSpace(c)) break;
  }
  double result = NaNValue();
  // Marks where the number ends. If it still equals p after the branches below, nothing was
  // recognised.
  const char* after = p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    const char* q = p + 2;
    // A bare "0x" has no digits and is not a number. For "0x1F" the loop below goes from 0 to 1
    // and then to 1 * 16 + 15 = 31.
    if (HexValue(*q) < 0) return NaNValue();
    uint32_t value = 0;
    for (; HexValue(*q) >= 0; ++q) value = value * 16u + static_cast<uint32_t>(HexValue(*q));
    result = static_cast<double>(static_cast<int32_t>(value));
    after = q;
  } else if (*p == 'I') {
    if (std::strncmp(p, "Infinity", 8) == 0) {
      result = INFINITY;
      after = p + 8;
    }
  } else if (*p == '-' || *p == '+') {
    if (std::strncmp(p + 1, "Infinity", 8) == 0) {
      result = *p == '-' ? -INFINITY : INFINITY;
      after = p + 9;
    } else {
      char* end = nullptr;
      result = std::strtod(p, &end);
      after = end;
      if (after == p) result = NaNValue();
    }
  } else if ((*p >= '0' && *p <= '9') || *p == '.') {
    char* end = nullptr;
    result = std::strtod(p, &end);
    after = end;
    // strtod consumed nothing, as for a lone ".", so its 0 must not be taken as the result.
    if (after == p) result = NaNValue();
  }
  if (after == p) return NaNValue();
  JS_Utf8Reader rest(after);
  while (uint32_t d = rest.Next())
    if (!JS_IsSpace(d)) return NaNValue();
  return result;
}

// On failure out is left unchanged and the status of the object conversion is passed up.
// JS_ToInteger relies on this by giving its output a start value.
int JS_ToNumber(RValue* out, const RValue* v) {
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL: RValue_SetReal(out, v->real); return JS_DONE;
    case VALUE_INT32: RValue_SetReal(out, v->v32); return JS_DONE;
    case VALUE_INT64: RValue_SetReal(out, static_cast<double>(v->v64)); return JS_DONE;
    case VALUE_NULL: RValue_SetReal(out, 0.0); return JS_DONE;
    case VALUE_UNDEFINED: RValue_SetReal(out, NaNValue()); return JS_DONE;
    case VALUE_STRING: RValue_SetReal(out, JS_StringToNumber(RValue_GetCString(v))); return JS_DONE;
    case VALUE_OBJECT: {
      RValue p;
      RValue_MakeUndefined(&p);
      const int status = F_JS_ToPrimitive(&p, v, VALUE_NUMBER);
      if (status != JS_DONE) {
        RValue_Free(&p);
        return status;
      }
      // p is a primitive now, so this recursion goes one level deep.
      const int r = JS_ToNumber(out, &p);
      RValue_Free(&p);
      return r;
    }
    default: return JS_DONE;  // left unchanged
  }
}

// ---- ToString -----------------------------------------------------------------------------------------
void JS_NumberToText(double d, char* buffer, int size) {
  // NaN, the infinities and zero are handled first because the digit code below expects a finite
  // value other than zero; -0 prints as 0.
  if (std::isnan(d)) {
    std::snprintf(buffer, static_cast<size_t>(size), "NaN");
    return;
  }
  if (std::isinf(d)) {
    std::snprintf(buffer, static_cast<size_t>(size), d > 0 ? "Infinity" : "-Infinity");
    return;
  }
  if (d == 0.0) {
    std::snprintf(buffer, static_cast<size_t>(size), "0");
    return;
  }
  // The shortest digits that read back to the same double, placed as gdtoa's g_fmt does:
  // plain decimals unless the exponent is far from the digits.
  char sci[64];
  // to_chars writes no terminator, hence the byte held back from the range.
  auto r = std::to_chars(sci, sci + sizeof sci - 1, d, std::chars_format::scientific);
  *r.ptr = 0;
  const char* s = sci;
  std::string out;
  if (*s == '-') {
    out += '-';
    ++s;
  }
  std::string digits;
  for (; *s && *s != 'e'; ++s)
    if (*s != '.') digits += *s;
  const int exponent = std::atoi(s + 1);
  // The number of digits before the decimal point. 1234.5 has the digits 12345 and exponent 3, so
  // decpt is 4 and the point goes after the fourth digit; 0.1 has the digit 1 and decpt 0, which
  // gives "0." and then the digit.
  const int decpt = exponent + 1;
  const int n = static_cast<int>(digits.size());
  // With one digit the upper limit is 6: 100000 has decpt 6 and stays plain, while 1000000 has
  // decpt 7 and becomes 1e06. On the small side 0.0001 has decpt -3 and stays plain, while 0.00001
  // has decpt -4 and becomes 1e-05.
  if (decpt <= -4 || decpt > n + 5) {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    // gdtoa's exponent: a sign only when negative, at least two digits.
    out += 'e';
    if (exponent < 0) out += '-';
    const int e = exponent < 0 ? -exponent : exponent;
    if (e < 10) out += '0';
    out += std::to_string(e);
  } else if (decpt <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-decpt), '0');
    out += digits;
  } else if (decpt >= n) {
    // 120 has the digits 12 and decpt 3, so one zero is appended.
    out += digits;
    out.append(static_cast<size_t>(decpt - n), '0');
  } else {
    out.append(digits, 0, static_cast<size_t>(decpt));
    out += '.';
    out.append(digits, static_cast<size_t>(decpt), std::string::npos);
  }
  std::snprintf(buffer, static_cast<size_t>(size), "%s", out.c_str());
}

// Objects become a primitive with the string hint, which is then converted in turn. out may be the
// same value as v: the text is built in buffer or p before out is written, and a string is not
// copied onto itself.
int JS_ToString(RValue* out, const RValue* v) {
  char buffer[256];
  switch (v->Kind()) {
    case VALUE_NUMBER: JS_NumberToText(v->real, buffer, sizeof buffer); break;
    case VALUE_INT32: JS_NumberToText(v->v32, buffer, sizeof buffer); break;
    case VALUE_INT64: JS_NumberToText(static_cast<double>(v->v64), buffer, sizeof buffer); break;
    case VALUE_STRING:
      if (out != v) {
        RValue_Free(out);
        RValue_Copy(out, v);
      }
      return JS_DONE;
    case VALUE_UNDEFINED: std::strcpy(buffer, "undefined"); break;
    case VALUE_NULL: std::strcpy(buffer, "null"); break;
    case VALUE_BOOL: std::strcpy(buffer, v->real != 0.0 ? "true" : "false"); break;
    case VALUE_OBJECT: {
      RValue p;
      RValue_MakeUndefined(&p);
      const int status = F_JS_ToPrimitive(&p, v, VALUE_STRING);
      if (status != JS_DONE) {
        RValue_Free(&p);
        return status;
      }
      const int r = JS_ToString(out, &p);
      RValue_Free(&p);
      return r;
    }
    default: std::strcpy(buffer, "[[unknown]]"); break;
  }
  RValue_SetString(out, buffer);
  return JS_DONE;
}

// ---- ToObject, the Boolean wrapper -----------------------------------------------------------------------
void JS_NewBooleanWrapper(RValue* out, bool b) {
  JS_NewObject(out);
  VXObjectBase* o = out->obj;
  // Further objects are allocated below while the wrapper is not yet held by a root of its own, so
  // it is rooted until it is complete.
  GC_RootPush(o);
  o->prototype = g_JS.booleanPrototype;
  o->className = "Boolean";
  o->AddMemberBool("[[PrimitiveValue]]", b, 0);
  VXObjectBase* ctor = JS_NewPlainObject();
  ctor->AddMemberObject("constructor", o, PROP_HIDDEN);
  RValue slot;
  RValue_MakeObjectRef(&slot, ctor);
  slot.flags = PROP_HIDDEN;
  RValue* s0 = JS_InternalSlot(o, JS_SLOT_PROTOTYPE);
  RValue_Free(s0);
  *s0 = slot;
  GC_WriteBarrier(o, ctor);
  GC_RootPop();
}

// An object comes back as itself and a primitive is wrapped. undefined, null and unset values give
// JS_CANNOT with out untouched and no error raised, so the caller raises one if it wants it.
int F_JS_ToObject(RValue* out, const RValue* v) {
  switch (v->Kind()) {
    case VALUE_OBJECT:
      RValue_Free(out);
      RValue_Copy(out, v);
      return JS_DONE;
    case VALUE_BOOL:
      RValue_Free(out);
      JS_NewBooleanWrapper(out, v->real != 0.0);
      return JS_DONE;
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NUMBER:
    case VALUE_STRING: {
      // A String or Number object once those built-ins exist; before, a bare wrapper
      // holding the primitive value.
      RValue_Free(out);
      if (JS_HaveStringAndNumber()) {
        if (v->Kind() == VALUE_STRING) JS_NewStringObject(out, v);
        else JS_NewNumberObject(out, v->Kind() == VALUE_NUMBER ? v->real : RValue_ToReal(v));
        return JS_DONE;
      }
      JS_NewObject(out);
      out->obj->className = v->Kind() == VALUE_STRING ? "String" : "Number";
      RValue copy;
      RValue_Copy(&copy, v);
      out->obj->AddMemberValue("[[PrimitiveValue]]", &copy, 0);
      RValue_Free(&copy);
      return JS_DONE;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL:
    case VALUE_ITERATOR:
    case VALUE_UNSET: return JS_CANNOT;
    default:
      Error_Fatal("unhandled type (%d) for F_JS_ToObject", static_cast<int>(v->Kind()));
      return JS_CANNOT;
  }
}

// ---- integers --------------------------------------------------------------------------------------------
double JS_ToInteger(const RValue* v) {
  // A failed conversion leaves n at its start value, so the result is 0 in that case.
  RValue n;
  RValue_MakeReal(&n, 0.0);
  JS_ToNumber(&n, v);
  const double x = n.Kind() == VALUE_NUMBER ? n.real : 0.0;
  RValue_Free(&n);
  if (std::isnan(x)) return 0.0;
  if (x == 0.0 || std::isinf(x)) return x;
  // Rounds toward zero: -2.7 becomes minus the floor of 2.7, which is -2.
  return x < 0 ? -std::floor(-x) : std::floor(x);
}

namespace {

// Truncates toward zero and keeps the low 32 bits. -1 gives -1 signed and 4294967295 unsigned;
// 4294967297 gives 1 either way. out is not written when the conversion fails.
int ToIntBits(RValue* out, const RValue* v, bool isSigned) {
  RValue n;
  RValue_MakeReal(&n, NaNValue());
  const int status = JS_ToNumber(&n, v);
  if (status != JS_DONE) {
    RValue_Free(&n);
    return status;
  }
  const double x = n.real;
  if (std::isnan(x) || std::isinf(x) || x == 0.0) {
    RValue_SetReal(out, 0.0);
    return JS_DONE;
  }
  const double t = x < 0 ? -std::floor(-x) : std::floor(x);
  // Casting a double outside the int64_t range is undefined in C++, so such values become
  // INT64_MIN, whose low 32 bits are 0.
  int64_t wide = t >= 9.2233720368547758e18 || t < -9.2233720368547758e18 ? INT64_MIN : static_cast<int64_t>(t);
  const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(wide));
  RValue_SetReal(out, isSigned ? static_cast<double>(static_cast<int32_t>(low)) : static_cast<double>(low));
  return JS_DONE;
}

}  // namespace

int JS_ToInt32(RValue* out, const RValue* v) { return ToIntBits(out, v, true); }
int JS_ToUint32(RValue* out, const RValue* v) { return ToIntBits(out, v, false); }

// ---- structs as JSON ------------------------------------------------------------------------------
json_object* JS_ObjectToJSON(VXObjectBase* object) {
  if (object->className && std::strcmp(object->className, "Array") == 0) {
    // Arrays print as JSON arrays of their elements (holes as null).
    json_object* list = json_object_new_array();
    // An array without an element store gives an empty list.
    if (VXObjectBase* store = JS_ElementStore(object))
      for (int32_t i = 0; i < store->slotCount; ++i) {
        const RValue& e = store->slots[i];
        // json-c takes over the reference passed in, so the new element is not released here; a
        // null pointer is written as null.
        json_object_array_add(list, e.Kind() == VALUE_UNSET ? nullptr : RValue_ToJSON(&e));
      }
    return list;
  }
  json_object* out = json_object_new_object();
  JS_PropertyIterator names(object);
  RValue name;
  RValue_MakeUndefined(&name);
  while (names.Next(&name)) {
    const char* text = RValue_GetCString(&name);
    RValue value;
    RValue_MakeUndefined(&value);
    JS_GetProperty(object, &value, text ? text : "");
    // The JSON object takes over the new value, while the script value and the name still have to
    // be released in each turn.
    json_object_object_add(out, text ? text : "", RValue_ToJSON(&value));
    RValue_Free(&value);
    RValue_Free(&name);
  }
  return out;
}
