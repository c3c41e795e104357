// The Number built-in with its formatting methods, the Math object, the JSON object (json-c
// under it) and the "resource" object of name-to-index pairs.
#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/builtins.h"
#include "core/random.h"
#include "core/rvalue.h"
#include "files/json.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"

namespace {

// Converts script values to doubles, formats or computes with them, and moves JSON between text
// and script values. A Number object keeps its value in the "[[PrimitiveValue]]" member, which
// JS_NewNumberObject writes and Primitive reads. Most arguments pass through NumberOf, and when it
// fails the routine returns without writing result. JSON.parse goes from text to a json-c tree and
// from there, recursively through JS_JSONToValue, to objects and arrays; stringify takes the
// opposite path. The init functions build the global objects, and JS_Number_Init reads
// g_JS.objectPrototype, so that has to be set up first.
VXObjectBase* Self(CInstance* i) { return reinterpret_cast<VXObjectBase*>(i); }

// Compares the class name by its text, so a null object or one without a class name is simply not
// a match.
bool IsClass(const VXObjectBase* o, const char* name) {
  return o && o->className && std::strcmp(o->className, name) == 0;
}

// Copies the bytes instead of casting the pointer, which C++ aliasing rules would not allow.
double Bits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// A NaN with one fixed bit pattern, so results do not depend on which NaN a library function
// happens to return.
double NaNBits() { return Bits(0x7fffffffffffffffULL); }

// ToNumber of a value; false when the call must end (TypeError raised when asked).
bool NumberOf(const RValue* v, double* out, const char* message = "NoMessage") {
  RValue n;
  RValue_MakeReal(&n, 0);
  // Only JS_DONE counts as success. JS_CANNOT raises a TypeError unless message is null, and any
  // other status ends the call without raising one here. The out value is written in all cases, so
  // callers must look at the return value before using it.
  const int status = JS_ToNumber(&n, v);
  *out = n.real;
  RValue_Free(&n);
  if (status == JS_CANNOT && message) JS_ThrowTypeError(message);
  return status == JS_DONE;
}

// Gives NaN when there is no object or no stored value. The formatting methods that do not check
// the class therefore print "NaN" for an object lacking the member.
double Primitive(CInstance* self) {
  VXObjectBase* o = Self(self);
  RValue* v = o ? o->FindSlotByName("[[PrimitiveValue]]") : nullptr;
  if (!v) return NaNBits();
  if (v->Kind() == VALUE_NUMBER) return v->real;
  return RValue_ToReal(v);
}

// The text is complete before the old result is released, and result then takes over t by plain
// assignment, so t must not be freed.
void SetText(RValue& result, double x) {
  RValue n, t;
  RValue_MakeReal(&n, x);
  RValue_MakeUnset(&t);
  JS_ToString(&t, &n);
  RValue_Free(&result);
  result = t;
}

// ---- Number -------------------------------------------------------------------------------------------------
BUILTIN(F_NumberCall) {
  // With no argument at all the answer is 0.
  double x = 0;
  if (argc > 0 && !NumberOf(&arg[0], &x, "Could not convert to a number")) return;
  RValue_SetReal(&result, x);
}

// Runs for `new`, where F_NumberCall runs for a plain call: the conversion is the same, but the
// result is an object wrapping the number. The old result is released first because
// JS_NewNumberObject overwrites it.
void NumberConstruct(RValue& result, CScriptRef*, CInstance*, int argc, RValue* arg) {
  double x = 0;
  if (argc > 0 && !NumberOf(&arg[0], &x, "Could not convert to a number")) return;
  RValue_Free(&result);
  JS_NewNumberObject(&result, x);
}

// Digits of |x| in radix r, with "-" for negatives; the fraction stops once the text
// would no longer fit its 1280-byte buffer.
std::string RadixText(double x, int r) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  if (x < 0) out += '-', x = -x;
  // Needs a finite x. An infinite n would never shrink to 0 in the loop below, and NaN would give
  // no usable digit index; F_NumberToString handles both before calling.
  double n = std::floor(x), f = x - n;
  std::string whole;
  if (n == 0) whole = "0";
  // Digits come out lowest first: 10 in radix 2 yields 0, 1, 0, 1, and appending them in reverse
  // makes "1010". Zero never enters the loop, so its digit is set beforehand.
  while (n > 0) {
    whole += digits[static_cast<int>(std::fmod(n, r))];
    n = std::floor(n / r);
  }
  out.append(whole.rbegin(), whole.rend());
  if (f != 0) {
    out += '.';
    // Each multiplication moves the next digit in front of the point. In radix 2, 0.5 becomes 1,
    // giving "1" and a remainder of 0. In radix 3 it becomes 1.5, giving "1" and 0.5 again, so
    // only the length limit ends the loop.
    while (f != 0 && out.size() < 1279) {
      f *= r;
      const double d = std::floor(f);
      out += digits[static_cast<int>(d)];
      f -= d;
    }
  }
  return out;
}

BUILTIN(F_NumberToString) {
  if (!IsClass(Self(self), "Number")) {
    JS_ThrowTypeError("Cannot use Number.prototype.toString on an object which is not of type Number.");
    return;
  }
  const double x = Primitive(self);
  int r = 10;
  // The radix is read only when exactly one argument is passed; otherwise it stays 10.
  if (argc == 1 && arg[0].Kind() != VALUE_UNDEFINED) {
    const double d = JS_ToInteger(&arg[0]);
    // A double outside the int range must not be cast, so it becomes INT32_MIN, which the range
    // check below rejects.
    r = d >= -2147483648.0 && d <= 2147483647.0 ? static_cast<int>(d) : INT32_MIN;
  }
  // Comes before the range check, so infinity prints the same for any radix, while NaN with a
  // radix of 99 still raises the RangeError.
  if (r == 10 || std::isinf(x)) {
    SetText(result, x);
    return;
  }
  if (r < 2 || r > 36) {
    JS_ThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
    return;
  }
  if (std::isnan(x)) {
    RValue_SetString(&result, "NaN");
    return;
  }
  RValue_SetString(&result, RadixText(x, r).c_str());
}

BUILTIN(F_NumberToLocaleString) {
  if (!IsClass(Self(self), "Number")) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  SetText(result, Primitive(self));
}

BUILTIN(F_NumberValueOf) {
  if (!IsClass(Self(self), "Number")) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  RValue_SetReal(&result, Primitive(self));
}

// An explicit undefined counts as a missing argument, and the caller chooses what that stands for.
double Digits(int argc, RValue* arg, double absent) {
  if (argc < 1 || arg[0].Kind() == VALUE_UNDEFINED) return absent;
  return JS_ToInteger(&arg[0]);
}

BUILTIN(F_NumberToFixed) {
  const double d = argc > 0 ? JS_ToInteger(&arg[0]) : 0;
  if (d < 0 || d > 20) {
    JS_ThrowRangeError("Number.prototype.toFixed fraction digits should be >= 1 and <= 20");
    return;
  }
  const double x = Primitive(self);
  if (std::isnan(x)) {
    RValue_SetString(&result, "NaN");
    return;
  }
  // Large values and infinities take the ordinary number text. This also bounds the buffer: at
  // most a sign, 21 digits, a point and 20 decimals remain, 43 characters in all.
  if (std::fabs(x) >= 1e21) {
    SetText(result, x);
    return;
  }
  // Minus zero prints as zero (C would write "-0.00").
  const double shown = x == 0 ? 0.0 : x;
  char text[256];
  std::snprintf(text, sizeof text, "%.*f", static_cast<int>(d), shown);
  RValue_SetString(&result, text);
}

// Without an argument five fraction digits are used, so 12345 prints as "1.23450e+04".
BUILTIN(F_NumberToExponential) {
  const double d = Digits(argc, arg, 5);
  if (d < 0 || d > 20) {
    JS_ThrowRangeError("Number.prototype.toExponential fraction digits should be >= 1 and <= 20");
    return;
  }
  const double x = Primitive(self);
  if (std::isnan(x)) {
    RValue_SetString(&result, "NaN");
    return;
  }
  char text[256];
  std::snprintf(text, sizeof text, "%.*e", static_cast<int>(d), x);
  RValue_SetString(&result, text);
}

BUILTIN(F_NumberToPrecision) {
  const double x = Primitive(self);
  // No precision means the plain number text, so this is settled before any range check.
  if (argc < 1 || arg[0].Kind() == VALUE_UNDEFINED) {
    if (std::isnan(x)) RValue_SetString(&result, "NaN");
    else SetText(result, x);
    return;
  }
  const double p = JS_ToInteger(&arg[0]);
  if (p < 1 || p > 20) {
    JS_ThrowRangeError("Number.prototype.toPrecision fraction digits should be > 1 and <= 20");
    return;
  }
  if (std::isnan(x)) {
    RValue_SetString(&result, "NaN");
    return;
  }
  char text[256];
  std::snprintf(text, sizeof text, "%.*g", static_cast<int>(p), x);
  const int len = static_cast<int>(std::strlen(text));
  // The %g format drops trailing zeros, and this puts them back for whole numbers: 5 with
  // precision 3 prints as "5", length 1, and is printed again with 3 - 1 = 2 decimals as "5.00".
  if (p > len && !std::strchr(text, '.')) std::snprintf(text, sizeof text, "%.*f", static_cast<int>(p) - len, x);
  RValue_SetString(&result, text);
}

}  // namespace

// Starts as a plain object and is then given the Number prototype and class name. The class name
// is what IsClass tests, so without it toString and valueOf would refuse the object.
void JS_NewNumberObject(RValue* out, double value) {
  JS_NewObject(out);
  out->obj->prototype = g_JS.numberPrototype;
  out->obj->className = "Number";
  out->obj->AddMemberReal("[[PrimitiveValue]]", value, 0);
}

void JS_Number_Init() {
  VXObjectBase* proto = JS_NewPlainObject();
  GC_RootPush(proto);
  proto->className = "Number";
  // The prototype is itself a Number holding 0, so the methods also work when called directly on
  // it.
  proto->AddMemberReal("[[PrimitiveValue]]", 0, 0);
  g_JS.numberPrototype = proto;
  // Registered by the address of the realm field, as the prototype must outlive this function's
  // root stack entry.
  JS_KeepObject(&g_JS.numberPrototype);
  JS_AddMethod(proto, "toString", F_NumberToString, 0, PROP_HIDDEN);
  JS_AddMethod(proto, "toLocaleString", F_NumberToLocaleString, 0, PROP_HIDDEN);
  JS_AddMethod(proto, "valueOf", F_NumberValueOf, 0, PROP_HIDDEN);
  JS_AddMethod(proto, "toFixed", F_NumberToFixed, 1, PROP_HIDDEN);
  JS_AddMethod(proto, "toExponential", F_NumberToExponential, 1, PROP_HIDDEN);
  JS_AddMethod(proto, "toPrecision", F_NumberToPrecision, 1, PROP_HIDDEN);
  CScriptRef* ctor = JS_NewBuiltinFunction(F_NumberCall, 0);
  ctor->prototype = g_JS.objectPrototype;
  // Calling and constructing use separate entries: a plain call reaches F_NumberCall, while
  // F_JSNew looks up this one.
  JS_SetConstructEntry(ctor, NumberConstruct);
  JS_SetPrototypeSlot(ctor, proto, PROP_HIDDEN);
  // The limits are given as bit patterns to avoid any rounding of decimal text; Bits(1) is the
  // smallest positive double.
  ctor->AddMemberReal("MAX_VALUE", Bits(0x7FEFFFFFFFFFFFFFULL), 0);
  ctor->AddMemberReal("MIN_VALUE", Bits(1), 0);
  ctor->AddMemberReal("NaN", NaNBits(), 0);
  ctor->AddMemberReal("NEGATIVE_INFINITY", Bits(0xFFF0000000000000ULL), 0);
  ctor->AddMemberReal("POSITIVE_INFINITY", Bits(0x7FF0000000000000ULL), 0);
  proto->AddMemberObject("constructor", ctor, 0);
  JS_AddGlobal("Number", ctor, 0);
  GC_RootPop();
}

// ---- Math -----------------------------------------------------------------------------------------------------
namespace {

// Converts the first `count` arguments; false when the call must end. Too few: NaN.
bool MathArgs(RValue& result, int argc, RValue* arg, int count, double* x) {
  if (argc < count) {
    RValue_SetReal(&result, NaNBits());
    return false;
  }
  // Arguments are converted from left to right, and the first failure ends the call with result
  // left as it was.
  for (int i = 0; i < count; ++i)
    if (!NumberOf(&arg[i], &x[i])) return false;
  return true;
}

// Makes one builtin for each function passed as the template argument. Too few arguments have
// already produced NaN inside MathArgs, so nothing more is written then.
template <double (*F)(double)>
void Unary(RValue& result, CInstance*, CInstance*, int argc, RValue* arg) {
  double x;
  if (MathArgs(result, argc, arg, 1, &x)) RValue_SetReal(&result, F(x));
}

// These wrappers give the overloaded standard functions the one exact signature that the template
// argument needs.
double Abs(double x) { return std::fabs(x); }
double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }
double Ceil(double x) { return std::ceil(x); }
double Cos(double x) { return std::cos(x); }
double Exp(double x) { return std::exp(x); }
double Floor(double x) { return std::floor(x); }
double Log(double x) { return std::log(x); }
double Sin(double x) { return std::sin(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Tan(double x) { return std::tan(x); }
// NaN, infinities and values that round to something outside the int32 range give 0. The passage
// through int32 also removes minus zero: -0.2 rounds to -0.0 and comes back as 0.
double Round(double x) {
  if (!std::isfinite(x)) return 0;
  const double r = std::round(x);
  if (r < -2147483648.0 || r > 2147483647.0) return 0;
  return static_cast<double>(static_cast<int32_t>(r));
}

BUILTIN(F_MathAtan2) {
  double x[2];
  if (MathArgs(result, argc, arg, 2, x)) RValue_SetReal(&result, std::atan2(x[0], x[1]));
}

// Starts from the infinity that any number beats, so max without arguments is minus infinity. Once
// acc is NaN it stays NaN, yet the remaining arguments are still converted, because a conversion
// can raise an error.
void Extreme(RValue& result, int argc, RValue* arg, bool largest) {
  double acc = largest ? -HUGE_VAL : HUGE_VAL;
  for (int i = 0; i < argc; ++i) {
    double x;
    if (!NumberOf(&arg[i], &x)) return;
    if (std::isnan(acc)) continue;
    if (std::isnan(x)) acc = x;
    else if (largest ? x > acc : x < acc) acc = x;
  }
  RValue_SetReal(&result, acc);
}

BUILTIN(F_MathMax) { Extreme(result, argc, arg, true); }
BUILTIN(F_MathMin) { Extreme(result, argc, arg, false); }
BUILTIN(F_MathRandom) { RValue_SetReal(&result, Random_Real(1.0)); }

// The range test protects the cast, which is undefined for values that do not fit, and its negated
// form also turns NaN away. 3 and -3 pass; 3.5 is cut to 3, differs from y and fails.
bool OddInteger(double y) {
  if (!(y >= -2147483648.0 && y < 2147483648.0)) return false;
  const int32_t i = static_cast<int32_t>(y);
  return static_cast<double>(i) == y && (i & 1);
}

bool IsInteger(double y) {
  if (!(y >= -2147483648.0 && y < 2147483648.0)) return false;
  return static_cast<double>(static_cast<int32_t>(y)) == y;
}

}  // namespace

// Settles the special cases before std::pow, because C and ECMAScript disagree on some: C gives 1
// for a base of 1 with a NaN or infinite exponent, where scripts expect NaN. The order matters
// too: a zero exponent gives 1 even for a NaN base, so it is tested before x.
double JS_MathPow(double x, double y) {
  if (std::isnan(y)) return NaNBits();
  if (y == 0) return 1;
  if (std::isnan(x)) return NaNBits();
  if (std::isinf(y)) {
    const double a = std::fabs(x);
    if (a > 1) return y > 0 ? HUGE_VAL : 0.0;
    if (a == 1) return NaNBits();
    return y > 0 ? 0.0 : HUGE_VAL;
  }
  // For minus infinity the parity of the exponent decides the sign: 3 gives minus infinity, 2
  // gives plus infinity and -3 gives minus zero.
  if (std::isinf(x)) {
    if (x > 0) return y > 0 ? HUGE_VAL : 0.0;
    if (y > 0) return OddInteger(y) ? -HUGE_VAL : HUGE_VAL;
    return OddInteger(y) ? -0.0 : 0.0;
  }
  if (x == 0) {
    // Minus zero compares equal to zero, so only signbit tells them apart. Minus zero to the power
    // -3 is minus infinity, while plain zero gives plus infinity.
    if (!std::signbit(x)) return y > 0 ? 0.0 : HUGE_VAL;
    if (y > 0) return OddInteger(y) ? -0.0 : 0.0;
    return OddInteger(y) ? -HUGE_VAL : HUGE_VAL;
  }
  if (x < 0 && !IsInteger(y)) return NaNBits();
  return std::pow(x, y);
}

namespace {

BUILTIN(F_MathPow) {
  if (argc < 2) {
    RValue_SetReal(&result, NaNBits());
    return;
  }
  double x, y;
  // The exponent is converted first, so if it fails the base is never converted.
  if (!NumberOf(&arg[1], &y) || !NumberOf(&arg[0], &x)) return;
  RValue_SetReal(&result, JS_MathPow(x, y));
}

}  // namespace

// Constants and functions are listed in tables, so a new entry needs one more row only. The object
// stays rooted until the global holds it.
void JS_Math_Init() {
  VXObjectBase* math = JS_NewPlainObject();
  GC_RootPush(math);
  math->className = "Math";
  const struct {
    const char* name;
    double value;
  } constants[] = {{"E", 2.718281828459045},      {"LN10", 2.302585092994046},  {"LN2", 0.6931471805599453},
                   {"LOG2E", 1.4426950408889634}, {"LOG10E", 0.4342944819032518}, {"PI", 3.141592653589793},
                   {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951}};
  for (const auto& c : constants) math->AddMemberReal(c.name, c.value, 0);
  const struct {
    const char* name;
    JSBuiltin routine;
  } functions[] = {{"abs", Unary<Abs>},   {"acos", Unary<Acos>},   {"asin", Unary<Asin>}, {"atan", Unary<Atan>},
                   {"atan2", F_MathAtan2}, {"ceil", Unary<Ceil>},   {"cos", Unary<Cos>},   {"exp", Unary<Exp>},
                   {"floor", Unary<Floor>}, {"log", Unary<Log>},    {"max", F_MathMax},    {"min", F_MathMin},
                   {"pow", F_MathPow},     {"random", F_MathRandom}, {"round", Unary<Round>}, {"sin", Unary<Sin>},
                   {"sqrt", Unary<Sqrt>},  {"tan", Unary<Tan>}};
  for (const auto& f : functions) JS_AddMethod(math, f.name, f.routine, 0, 0);
  JS_AddGlobal("Math", math, 0);
  GC_RootPop();
}

// ---- JSON ------------------------------------------------------------------------------------------------------
void JS_JSONToValue(json_object* j, RValue* out) {
  // A JSON null is a null pointer in json-c, whose type function reports it as json_type_null, so
  // it reaches the scalar case below without being dereferenced.
  switch (json_object_get_type(j)) {
    case json_type_object: {
      RValue_Free(out);
      JS_NewObject(out);
      VXObjectBase* o = out->obj;
      // Converting the children allocates more objects, so the half-filled parent must be rooted
      // or a collection could free it.
      GC_RootPush(o);
      json_object_object_foreach(j, key, value) {
        RValue v;
        RValue_MakeUndefined(&v);
        JS_JSONToValue(value, &v);
        o->AddMemberValue(key, &v, PROP_ALL);
        // Tells the collector that the parent now refers to the nested object.
        if (v.Kind() == VALUE_OBJECT && v.obj) GC_WriteBarrier(o, v.obj);
        RValue_Free(&v);
      }
      GC_RootPop();
      return;
    }
    case json_type_array: {
      const size_t n = json_object_array_length(j);
      RValue_Free(out);
      // Created at its full length, so the loop fills indexes 0 to n - 1 in place.
      JS_NewArray(out, static_cast<int32_t>(n));
      VXObjectBase* a = out->obj;
      GC_RootPush(a);
      for (size_t i = 0; i < n; ++i) {
        RValue v;
        RValue_MakeUndefined(&v);
        JS_JSONToValue(json_object_array_get_idx(j, i), &v);
        JS_ElementStore_Set(JS_ElementStore(a), static_cast<uint32_t>(i), &v);
        RValue_Free(&v);
      }
      GC_RootPop();
      return;
    }
    case json_type_null:
    case json_type_boolean:
    case json_type_double:
    case json_type_int:
    case json_type_string: RValue_FromJSON(j, out); return;
    default: return;
  }
}

namespace {

BUILTIN(F_JSONParse) {
  RValue undefinedValue;
  RValue_MakeUndefined(&undefinedValue);
  RValue t;
  RValue_MakeUnset(&t);
  // A missing argument is converted as undefined. JS_CANNOT raises the error here; other failures
  // just end the call.
  const int status = JS_ToString(&t, argc > 0 ? &arg[0] : &undefinedValue);
  if (status != JS_DONE) {
    RValue_Free(&t);
    if (status == JS_CANNOT) JS_ThrowTypeError("Could not convert JSON.parse argument to string before parsing");
    return;
  }
  const char* text = RValue_GetCString(&t);
  if (!text) text = "";
  const int length = static_cast<int>(std::strlen(text));
  json_tokener* tok = json_tokener_new();
  json_object* tree = json_tokener_parse_ex(tok, text, length);
  const json_tokener_error error = json_tokener_get_error(tok);
  const int offset = static_cast<int>(json_tokener_get_parse_end(tok));
  json_tokener_free(tok);
  // Checked before the error code so that the message can name a position: "[1] x" stops at offset
  // 4 of 5. A text cut short such as "[1," is consumed whole and is caught by the error code below
  // instead.
  if (offset < length) {
    json_object_put(tree);
    char message[1024];
    std::snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %d of input", offset);
    RValue_Free(&t);
    JS_ThrowSyntaxError(message);
    return;
  }
  // text points into t, so t can be released only once the parser is done with it.
  RValue_Free(&t);
  if (error != json_tokener_success) {
    json_object_put(tree);
    JS_ThrowSyntaxError("JSON.parse - error parsing input data");
    return;
  }
  RValue out;
  RValue_MakeUndefined(&out);
  JS_JSONToValue(tree, &out);
  json_object_put(tree);
  RValue_Free(&result);
  result = out;
}

BUILTIN(F_JSONStringify) {
  RValue undefinedValue;
  RValue_MakeUndefined(&undefinedValue);
  // The tree belongs to this routine and is released after its text has been copied into result.
  json_object* j = RValue_ToJSON(argc > 0 ? &arg[0] : &undefinedValue);
  RValue_SetString(&result, JSON_PrintText(j, JSON_C_TO_STRING_SPACED).c_str());
  json_object_put(j);
}

}  // namespace

// The object is kept on the root stack while its methods are added, until the global refers to it.
void JS_JSON_Init() {
  VXObjectBase* json = JS_NewPlainObject();
  GC_RootPush(json);
  json->className = "JSON";
  JS_AddMethod(json, "parse", F_JSONParse, 0, PROP_HIDDEN);
  JS_AddMethod(json, "stringify", F_JSONStringify, 0, PROP_HIDDEN);
  JS_AddGlobal("JSON", json, 0);
  GC_RootPop();
}
