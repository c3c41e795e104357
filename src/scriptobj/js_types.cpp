// The Function prototype (toString, apply, call, bind), the global object's values and
// functions with the builtins object behind the global scope, the Boolean built-in, the
// seven error types and the Date built-in.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/constant.h"
#include "core/rvalue.h"
#include "core/instance.h"
#include "core/variables.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"
#include "scriptobj/js_text.h"

namespace {

// Builtins get their this as a CInstance pointer although it may be any script object. Nothing is
// checked here, so callers test for null and for the class before they use members.
VXObjectBase* Self(CInstance* i) { return reinterpret_cast<VXObjectBase*>(i); }

// A null object or one without a class name gives false, so callers need no null test of their
// own. The match is exact: "[[Function]]" and "[[Error]]", set on the prototypes below, do not
// pass as "Function" or "Error".
bool IsClass(const VXObjectBase* o, const char* name) {
  return o && o->className && std::strcmp(o->className, name) == 0;
}

// A NaN with the sign bit clear and every other bit set. The bits go through memcpy because
// reading an integer through a double pointer would break the aliasing rules.
double NaNBits() {
  const uint64_t bits = 0x7fffffffffffffffULL;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Leaves result as the caller prepared it. It is the body of both the Function prototype, which is
// itself callable, and the Function constructor when called without new.
BUILTIN(F_Nothing) {}

BUILTIN(F_Unimplemented) { JS_ThrowReferenceError("unimplemented function"); }

// ---- Function prototype ----------------------------------------------------------------------------------
// The this of apply, call and bind: an object as it is, a primitive as its wrapper, and
// the global scope object for undefined, null and anything else.
VXObjectBase* ResolveThis(int argc, RValue* arg, RValue* holder) {
  // The holder owns any wrapper made here and the returned pointer is borrowed from it, so the
  // caller must free the holder after its last use of the object. Starting as undefined makes that
  // free valid on every path.
  RValue_MakeUndefined(holder);
  if (argc < 1) return JS_GlobalThis();
  if (arg[0].Kind() == VALUE_OBJECT && arg[0].obj) return arg[0].obj;
  if (JS_IsPrimitive(&arg[0]) && F_JS_ToObject(holder, &arg[0]) == JS_DONE && holder->Kind() == VALUE_OBJECT)
    return holder->obj;
  return JS_GlobalThis();
}

bool IsFunctionValue(CInstance* self) {
  VXObjectBase* o = Self(self);
  return o && JS_IsFunction(o);
}

BUILTIN(F_FunctionToString) {
  VXObjectBase* o = Self(self);
  // The class test comes first because it also covers a null this. The Function prototype carries
  // the class "[[Function]]", so calling toString on it directly raises the TypeError.
  if (!IsClass(o, "Function") || !JS_IsFunction(o)) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  CScriptRef* f = static_cast<CScriptRef*>(o);
  // snprintf cuts longer text at 1023 characters plus the terminator, so a very long script name
  // is shortened and does not overrun the buffer.
  char text[1024];
  if (JS_FunctionHasScript(f)) {
    const char* name = JS_FunctionScriptName(f);
    std::snprintf(text, sizeof text, "function %s() {}", name ? name : "");
  } else {
    // A native function has no script name to print, so its address stands in for one.
    std::snprintf(text, sizeof text, "function %p() {}", f->nativeFunction);
  }
  RValue_SetString(&result, text);
}

BUILTIN(F_FunctionApply) {
  if (!IsFunctionValue(self)) {
    JS_ThrowTypeError("Using Function.prototype.apply on a non-callable object");
    return;
  }
  RValue holder;
  VXObjectBase* thisObject = ResolveThis(argc, arg, &holder);
  // The object may be a fresh wrapper known just to the local holder, so it is rooted while
  // property reads and the call run. The pop at the end repeats this condition; the root stack
  // would go out of balance if the two differed.
  if (thisObject) GC_RootPush(thisObject);
  std::vector<RValue> list;
  // An absent second argument counts as undefined, and undefined or null means an empty argument
  // list. Other non-object values raise the TypeError below.
  const uint32_t k = argc >= 2 ? arg[1].Kind() : VALUE_UNDEFINED;
  bool ok = true;
  if (k == VALUE_OBJECT && arg[1].obj) {
    RValue len;
    JS_Get(arg[1].obj, &len, "length");
    RValue n;
    RValue_MakeReal(&n, 0);
    // The length goes through the unsigned 32-bit conversion, so it may be any value a script
    // stored there and not just a number.
    JS_ToUint32(&n, &len);
    RValue_Free(&len);
    const uint32_t count = static_cast<uint32_t>(n.real);
    list.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      // Elements are read as properties named "0", "1" and so on, so any object with a length
      // works, not just arrays. The longest index has ten digits, well within the buffer.
      char name[32];
      std::snprintf(name, sizeof name, "%u", i);
      JS_Get(arg[1].obj, &list[i], name);
    }
  } else if (k != VALUE_UNDEFINED && k != VALUE_NULL) {
    JS_ThrowTypeError("Second argument to Function.prototype.apply is not an object");
    ok = false;
  }
  // After a bad second argument the call is skipped, but control still runs through the cleanup
  // below so that the list, the root and the holder are released the same way on both paths.
  if (ok)
    JS_CallFunction(thisObject, &result, static_cast<CScriptRef*>(Self(self)), static_cast<int>(list.size()),
                    list.empty() ? nullptr : list.data());
  for (RValue& v : list) RValue_Free(&v);
  if (thisObject) GC_RootPop();
  RValue_Free(&holder);
}

BUILTIN(F_FunctionCall) {
  if (!IsFunctionValue(self)) {
    JS_ThrowTypeError("Using Function.prototype.call on a non-callable object");
    return;
  }
  RValue holder;
  VXObjectBase* thisObject = ResolveThis(argc, arg, &holder);
  if (thisObject) GC_RootPush(thisObject);
  // The first argument is the this and is not passed on: f.call(o, 1, 2) arrives with argc 3 and
  // hands over 2 arguments starting at arg + 1. With argc 0 the count stays 0 instead of becoming
  // -1.
  JS_CallFunction(thisObject, &result, static_cast<CScriptRef*>(Self(self)), argc > 0 ? argc - 1 : 0, argc > 1 ? arg + 1 : nullptr);
  if (thisObject) GC_RootPop();
  RValue_Free(&holder);
}

// Serves as both getter and setter of "caller" and "arguments" on bound functions, so reading or
// writing either one raises a TypeError.
BUILTIN(F_ThrowTypeErrorFunction) { JS_ThrowTypeError("NoMessage"); }

// Builds a new function from the target, the resolved this and an array of the leading arguments.
// The target is not called here; the three are just stored through JS_NewBoundFunction.
BUILTIN(F_FunctionBind) {
  if (!IsFunctionValue(self)) {
    JS_ThrowTypeError("Using Function.prototype.bind on a non-callable object");
    return;
  }
  CScriptRef* target = static_cast<CScriptRef*>(Self(self));
  RValue holder;
  VXObjectBase* thisObject = ResolveThis(argc, arg, &holder);
  if (thisObject) GC_RootPush(thisObject);
  RValue boundArgs;
  JS_NewArray(&boundArgs, argc > 1 ? argc - 1 : 0);
  // The array and, below, the new function are held just by locals while more objects are
  // allocated, so each is rooted until the function is complete.
  GC_RootPush(boundArgs.obj);
  VXObjectBase* store = JS_ElementStore(boundArgs.obj);
  // Argument 0 is the this, so argument i lands in element i - 1.
  for (int i = 1; i < argc; ++i) JS_ElementStore_Set(store, static_cast<uint32_t>(i - 1), &arg[i]);
  CScriptRef* f = JS_NewBoundFunction(target, thisObject, boundArgs.obj);
  GC_RootPush(f);
  RValue pair;
  RValue_MakeObjectRef(&pair, JS_NewBuiltinAccessor(F_ThrowTypeErrorFunction, F_ThrowTypeErrorFunction));
  f->AddMemberValue("caller", &pair, 0);
  f->AddMemberValue("arguments", &pair, 0);
  if (RValue* len = f->FindSlotByName("length"); len && len->Kind() != VALUE_UNSET) {
    // Each bound argument lowers the length by one, while the this does not count. From a length
    // of 3, bind(o, 1) has argc 2 and gives 3 + 1 - 2 = 2; bind() is treated as argc 1 and keeps
    // 3. The result is held at 0 or above.
    const int32_t n = RValue_ToInt32(len) + 1 - (argc > 0 ? argc : 1);
    // The slot is rewritten in place, so its flags are saved here and put back after the new
    // number is stored; the property keeps its attributes.
    const uint32_t flags = len->flags;
    RValue_Free(len);
    RValue_MakeReal(len, n > 0 ? n : 0);
    len->flags = flags;
  }
  // Two pops for the function and the argument array, then one for the this under the same
  // condition as its push.
  GC_RootPop();
  GC_RootPop();
  if (thisObject) GC_RootPop();
  RValue_Free(&holder);
  RValue_Free(&result);
  RValue_MakeObjectRef(&result, f);
}

// Construct entry of Function: it ignores its arguments and leaves result unchanged.
void EmptyConstruct(RValue&, CScriptRef*, CInstance*, int, RValue*) {}

}  // namespace

// The object prototype must already exist, because its pointer is copied into the new prototype
// here. A function object serves as the prototype, and it stays rooted while its methods and
// constructor are allocated.
void JS_InitFunction() {
  CScriptRef* proto = JS_NewBuiltinFunction(F_Nothing, 0);
  GC_RootPush(proto);
  proto->className = "[[Function]]";
  proto->prototype = g_JS.objectPrototype;
  g_JS.functionPrototype = proto;
  JS_AddMethod(proto, "toString", F_FunctionToString, 0, PROP_HIDDEN);
  JS_AddMethod(proto, "apply", F_FunctionApply, 1, PROP_HIDDEN);
  JS_AddMethod(proto, "call", F_FunctionCall, 1, PROP_HIDDEN);
  JS_AddMethod(proto, "bind", F_FunctionBind, 1, PROP_HIDDEN);
  CScriptRef* ctor = JS_NewBuiltinFunction(F_Nothing, 0);
  // A function has separate entries for a plain call and for new; this sets the one used by new.
  JS_SetConstructEntry(ctor, EmptyConstruct);
  JS_SetPrototypeSlot(ctor, proto, PROP_HIDDEN);
  proto->AddMemberObject("constructor", ctor, 0);
  JS_AddGlobal("Function", ctor, 0);
  GC_RootPop();
}

// ---- the global object ------------------------------------------------------------------------------------
namespace {

// With no argument the value is NaN, so isNaN() gives true. Otherwise the argument is converted to
// a number before the test.
BUILTIN(F_IsNaN) {
  RValue n;
  RValue_MakeReal(&n, 0);
  if (argc > 0) JS_ToNumber(&n, &arg[0]);
  else RValue_MakeReal(&n, NaNBits());
  RValue_SetBool(&result, std::isnan(n.real));
  RValue_Free(&n);
}

// The counterpart of isNaN: infinities and NaN give false, and so does a call without arguments.
BUILTIN(F_IsFinite) {
  RValue n;
  RValue_MakeReal(&n, 0);
  if (argc > 0) JS_ToNumber(&n, &arg[0]);
  else RValue_MakeReal(&n, NaNBits());
  RValue_SetBool(&result, std::isfinite(n.real));
  RValue_Free(&n);
}

// Tab, line feed, form feed, carriage return and space. It works on single bytes, and vertical tab
// (11) is not in the set.
bool ParseSpace(char c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// The argument as text; false when the call must end (error raised or pending).
bool ArgumentText(int argc, RValue* arg, const char* message, std::string* out) {
  // Reads arg[0] without looking at argc, so callers must handle an empty argument list first.
  RValue t;
  RValue_MakeUnset(&t);
  const int status = JS_ToString(&t, &arg[0]);
  (void)argc;
  if (status != JS_DONE) {
    RValue_Free(&t);
    // A TypeError is raised here just for JS_CANNOT. With any other failing status the caller
    // simply returns and leaves the pending error as it is.
    if (status == JS_CANNOT) JS_ThrowTypeError(message);
    return false;
  }
  // The text is copied into out before t is freed, since the pointer comes from t.
  const char* s = RValue_GetCString(&t);
  *out = s ? s : "";
  RValue_Free(&t);
  return true;
}

}  // namespace

// Parses as far as the digits go and ignores the rest: "12px" gives 12. Radix 0 means none was
// given. For " -0x1F" with radix 0 the space and sign are skipped, the prefix switches to base 16,
// and 1 * 16 + 15 = 31 becomes -31.
double JS_ParseInt(const char* p, int radix) {
  while (ParseSpace(*p)) ++p;
  int32_t sign = 1;
  if (*p == '-') sign = -1, ++p;
  else if (*p == '+') ++p;
  // Remembered before radix is replaced by 10, because a 0x prefix is accepted with no radix or
  // with 16, but not with an explicit 10, where "0x1F" stops at the x and gives 0.
  const bool fromZero = radix == 0;
  if (radix == 0) radix = 10;
  if (radix < 2 || radix > 36) return NaNBits();
  if ((fromZero || radix == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2, radix = 16;
  // At least one digit must follow the sign and prefix, so "0xg" gives NaN and not 0.
  if (!JS_IsDigit(static_cast<unsigned char>(*p), radix)) return NaNBits();
  // The sum is unsigned so that overflow is defined: it wraps modulo 2^32, and the signed 32-bit
  // reading of it is returned.
  uint32_t value = 0;
  for (; JS_IsDigit(static_cast<unsigned char>(*p), radix); ++p)
    value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(JS_DigitValue(static_cast<unsigned char>(*p), radix));
  return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(sign) * value));
}

double JS_ParseFloat(const char* p) {
  while (ParseSpace(*p)) ++p;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // otherwise be taken for this call's.
  errno = 0;
  char* end = nullptr;
  const double d = std::strtod(p, &end);
  // No characters consumed means no number. ERANGE can also report underflow, so the infinity test
  // limits the second case to overflow; a tiny result is returned as it is.
  if (end == p || (errno == ERANGE && std::isinf(d))) return NaNBits();
  return d;
}

namespace {

BUILTIN(F_ParseInt) {
  if (argc < 1) {
    RValue_SetReal(&result, NaNBits());
    return;
  }
  std::string text;
  if (!ArgumentText(argc, arg, "parseInt expects a string as the first argument", &text)) return;
  RValue undefinedValue, r;
  // An absent radix is converted as undefined, which makes parseInt(s) behave like parseInt(s,
  // undefined).
  RValue_MakeUndefined(&undefinedValue);
  RValue_MakeReal(&r, 0);
  JS_ToInt32(&r, argc > 1 ? &arg[1] : &undefinedValue);
  RValue_SetReal(&result, JS_ParseInt(text.c_str(), static_cast<int>(r.real)));
}

BUILTIN(F_ParseFloat) {
  if (argc < 1) {
    RValue_SetReal(&result, NaNBits());
    return;
  }
  std::string text;
  if (!ArgumentText(argc, arg, "parseFloat expects a string as the first argument", &text)) return;
  RValue_SetReal(&result, JS_ParseFloat(text.c_str()));
}

// The builtin variables on the builtins object: one getter and one setter for every row,
// each accessor's function object carrying its row. The variable reads and writes element
// 0 of an array-valued variable, and belongs to no instance unless the object is one.
CInstance* VariableSelf(VXObjectBase* self) {
  return self && self->objectKind == OBJECT_KIND_INSTANCE ? Instance_SelfOf(self) : nullptr;
}

void GetBuiltinVariable(VXObjectBase* self, int32_t row, RValue* value) {
  RValue_Free(value);
  // The value is set to unset before the getter runs, so a getter that writes nothing, or a row
  // without one, can be told apart afterwards and read as undefined.
  RValue_MakeUnset(value);
  const BuiltinVariableRow* r = Variable_BuiltIn_Row(row);
  if (r && r->getter) r->getter(VariableSelf(self), 0, value);
  if (value->Kind() == VALUE_UNSET) RValue_MakeUndefined(value);
}

void SetBuiltinVariable(VXObjectBase* self, int32_t row, RValue* value) {
  const BuiltinVariableRow* r = Variable_BuiltIn_Row(row);
  // A row that is not settable ignores the write without an error.
  if (r && r->settable) r->setter(VariableSelf(self), 0, value);
}

void AddBuiltinVariables(VXObjectBase* builtins) {
  const int32_t rows = Variable_BuiltIn_Count();
  for (int32_t row = 0; row < rows; ++row) {
    const BuiltinVariableRow* r = Variable_BuiltIn_Row(row);
    // Three kinds of row are passed over: empty ones, those that cannot be read, and those whose
    // name is not a global builtin name.
    if (!r || !r->getter || !JS_IsGlobalBuiltinName(r->name)) continue;
    RValue pair;
    RValue_MakeObjectRef(&pair, JS_NewBuiltinVariableAccessor(row));
    builtins->AddMemberValue(r->name, &pair, PROP_ENUMERABLE);
    // The collector is told about the new reference from the builtins object to the accessor just
    // stored in it.
    GC_WriteBarrier(builtins, pair.obj);
  }
}

}  // namespace

// The row number travels with the accessor and comes back as the second parameter of the shared
// getter and setter. A row that is not settable gets no setter at all.
VXObjectBase* JS_NewBuiltinVariableAccessor(int32_t row) {
  const BuiltinVariableRow* r = Variable_BuiltIn_Row(row);
  return JS_NewCppAccessor(GetBuiltinVariable, r && r->settable ? SetBuiltinVariable : nullptr, row);
}

// The global object already exists and is just filled in here; without one nothing is installed.
// The object prototype must be set up earlier, as its pointer is copied into both the global and
// the builtins object.
void JS_InitGlobal() {
  VXObjectBase* global = JS_GlobalThis();
  if (!global) return;
  RValue v;
  RValue_MakeUndefined(&v);
  global->AddMemberValue("undefined", &v, 0);
  global->AddMemberReal("NaN", NaNBits(), 0);
  global->AddMemberReal("Infinity", HUGE_VAL, 0);
  JS_AddMethod(global, "isNaN", F_IsNaN, 0, PROP_HIDDEN);
  JS_AddMethod(global, "isFinite", F_IsFinite, 0, PROP_HIDDEN);
  JS_AddMethod(global, "parseInt", F_ParseInt, 0, PROP_HIDDEN);
  JS_AddMethod(global, "parseFloat", F_ParseFloat, 0, PROP_HIDDEN);
  for (const char* name : {"decodeURI", "decodeURIComponent", "encodeURI", "encodeURIComponent"})
    JS_AddMethod(global, name, F_Unimplemented, 0, PROP_HIDDEN);
  global->prototype = g_JS.objectPrototype;
  global->className = "Object";
  global->flags |= OBJECT_FLAG_EXTENSIBLE;
  global->getOwnProperty = JS_DefaultGetOwnProperty;
  global->deleteProperty = JS_DeleteProperty;
  global->defineProperty = JS_DefineOwnProperty;
  // The builtins object: every builtin function, constant and global builtin variable
  // under its name, behind the global scope.
  VXObjectBase* builtins = JS_NewPlainObject();
  builtins->prototype = g_JS.objectPrototype;
  // Rooted while the loops below allocate a function or accessor for each entry.
  GC_RootPush(builtins);
  g_JS.builtinsObject = builtins;
  JS_KeepObject(&g_JS.builtinsObject);
  const int32_t rows = Function_Count();
  for (int32_t id = 0; id < rows; ++id) {
    const char* name = nullptr;
    BuiltinFunction fn = nullptr;
    int32_t count = 0;
    Function_GetRow(id, &name, &fn, &count);
    // Table rows without a name or a body are skipped, so ids may have gaps.
    if (!name || !fn) continue;
    builtins->AddMemberObject(name, JS_NewBuiltinFunction(fn, count), PROP_ENUMERABLE);
  }
  const int32_t constants = Code_Constant_Count();
  for (int32_t i = 0; i < constants; ++i) {
    const char* name = Code_Constant_Name(i);
    // The constant named "global" is left out here; that name is given to the global object itself
    // further down.
    if (!name || std::strcmp(name, "global") == 0) continue;
    RValue c;
    RValue_MakeUndefined(&c);
    if (Code_Constant_FindExact(name, &c)) builtins->AddMemberValue(name, &c, PROP_ENUMERABLE);
    RValue_Free(&c);
  }
  AddBuiltinVariables(builtins);
  global->AddMemberObject("tw", builtins, PROP_ENUMERABLE);
  global->AddMemberObject("global", global, PROP_ENUMERABLE);
  // Links the scope chain: the global object first, then the builtins object, where it ends. A
  // script global therefore comes before a builtin of the same name.
  global->scope = builtins;
  builtins->scope = nullptr;
  GC_RootPop();
}

// ---- Boolean -------------------------------------------------------------------------------------------------
namespace {

BUILTIN(F_BooleanCall) { RValue_SetBool(&result, argc > 0 && JS_ToBoolean(&arg[0])); }

// Called with new, Boolean gives a wrapper object, while the plain call above gives a bare bool.
// In both, no argument means false.
void BooleanConstruct(RValue& result, CScriptRef*, CInstance*, int argc, RValue* arg) {
  RValue_Free(&result);
  JS_NewBooleanWrapper(&result, argc > 0 && JS_ToBoolean(&arg[0]));
}

BUILTIN(F_BooleanToString) {
  VXObjectBase* o = Self(self);
  if (!IsClass(o, "Boolean")) {
    JS_ThrowTypeError("Boolean.toString : object is not a Boolean");
    return;
  }
  RValue* slot = o->FindSlotByName("[[PrimitiveValue]]");
  // The class name alone does not prove that the value slot exists, so an absent or unset slot
  // gives a fixed text instead of being read.
  if (!slot || slot->Kind() == VALUE_UNSET) RValue_SetString(&result, "unknown-bool");
  else RValue_SetString(&result, slot->real == 0.0 ? "false" : "true");
}

BUILTIN(F_BooleanValueOf) {
  VXObjectBase* o = Self(self);
  if (!IsClass(o, "Boolean")) {
    JS_ThrowTypeError("Boolean.valueOf : object is not a Boolean");
    return;
  }
  RValue* slot = o->FindSlotByName("[[PrimitiveValue]]");
  if (slot && slot->Kind() != VALUE_UNSET) RValue_SetBool(&result, slot->v64 != 0);
}

}  // namespace

void JS_InitBoolean() {
  VXObjectBase* proto = JS_NewPlainObject();
  GC_RootPush(proto);
  proto->className = "Boolean";
  // The prototype is itself a Boolean holding false, so toString and valueOf also work when called
  // on it directly.
  proto->AddMemberBool("[[PrimitiveValue]]", false, 0);
  g_JS.booleanPrototype = proto;
  JS_AddMethod(proto, "toString", F_BooleanToString, 0, 0);
  JS_AddMethod(proto, "valueOf", F_BooleanValueOf, 0, 0);
  CScriptRef* ctor = JS_NewBuiltinFunction(F_BooleanCall, 0);
  JS_SetConstructEntry(ctor, BooleanConstruct);
  proto->AddMemberObject("constructor", ctor, 0);
  JS_SetPrototypeSlot(ctor, proto, PROP_HIDDEN);
  JS_AddGlobal("Boolean", ctor, 0);
  GC_RootPop();
}

// ---- the error types -------------------------------------------------------------------------------------------
namespace {

// The index into this table is also the index into g_JS.errorPrototypes and the template argument
// of the two bodies below, so the order must stay the same in all of them. Entry 0 must remain
// Error, the parent of the others.
const char* const kErrorTypes[7] = {"Error", "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError", "URIError"};

// The index is a template argument because a construct entry is a plain function pointer with no
// room for data, so each error type needs its own instance.
template <int I>
void ErrorConstruct(RValue& result, CScriptRef*, CInstance*, int argc, RValue* arg) {
  JS_NewError(kErrorTypes[I], g_JS.errorPrototypes[I], result, argc, arg);
}

// Calling an error type without new creates an error just as new does.
template <int I>
void ErrorCall(RValue& result, CInstance*, CInstance*, int argc, RValue* arg) {
  JS_NewError(kErrorTypes[I], g_JS.errorPrototypes[I], result, argc, arg);
}

// Reads a property and converts it to text; a null text becomes an empty string. The copy is made
// before both values are freed.
std::string TextOfMember(VXObjectBase* o, const char* name) {
  RValue v, t;
  JS_Get(o, &v, name);
  RValue_MakeUnset(&t);
  JS_ToString(&t, &v);
  const char* s = RValue_GetCString(&t);
  std::string text = s ? s : "";
  RValue_Free(&v);
  RValue_Free(&t);
  return text;
}

BUILTIN(F_ErrorToString) {
  VXObjectBase* o = Self(self);
  if (!IsClass(o, "Error")) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  const std::string name = TextOfMember(o, "name"), message = TextOfMember(o, "message");
  // An empty part drops the separator too: "TypeError" and "bad" give "TypeError: bad", and with
  // an empty message just "TypeError".
  const std::string text = name.empty() ? message : message.empty() ? name : name + ": " + message;
  RValue_SetString(&result, text.c_str());
}

// Builds one prototype with its constructor and records the prototype in g_JS. The constructor is
// returned without a root of its own, so the caller roots it before allocating again.
CScriptRef* MakeErrorPrototype(int i, JSBuiltin call, JSConstruct construct, VXObjectBase* parent) {
  VXObjectBase* proto = JS_NewPlainObject();
  GC_RootPush(proto);
  proto->className = "[[Error]]";
  proto->prototype = parent;
  proto->AddMemberString("name", kErrorTypes[i], PROP_HIDDEN);
  proto->AddMemberString("message", "", PROP_HIDDEN);
  JS_AddMethod(proto, "toString", F_ErrorToString, 0, PROP_HIDDEN);
  CScriptRef* ctor = JS_NewBuiltinFunction(call, 0);
  JS_SetConstructEntry(ctor, construct);
  proto->AddMemberObject("constructor", ctor, 0);
  JS_SetPrototypeSlot(ctor, proto, PROP_HIDDEN);
  g_JS.errorPrototypes[i] = proto;
  GC_RootPop();
  return ctor;
}

}  // namespace

void JS_InitErrors() {
  const struct {
    JSBuiltin call;
    JSConstruct construct;
  } bodies[7] = {{ErrorCall<0>, ErrorConstruct<0>}, {ErrorCall<1>, ErrorConstruct<1>}, {ErrorCall<2>, ErrorConstruct<2>},
                 {ErrorCall<3>, ErrorConstruct<3>}, {ErrorCall<4>, ErrorConstruct<4>}, {ErrorCall<5>, ErrorConstruct<5>},
                 {ErrorCall<6>, ErrorConstruct<6>}};
  CScriptRef* ctors[7];
  for (int i = 0; i < 7; ++i) {
    // Error comes first in the loop because the other six take errorPrototypes[0] as their parent,
    // which must be filled by then.
    ctors[i] = MakeErrorPrototype(i, bodies[i].call, bodies[i].construct, i == 0 ? g_JS.objectPrototype : g_JS.errorPrototypes[0]);
    GC_RootPush(ctors[i]);
  }
  for (int i = 0; i < 7; ++i) JS_AddGlobal(kErrorTypes[i], ctors[i], 0);
  // One pop for each constructor pushed in the first loop, after all seven have been added as
  // globals.
  for (int i = 0; i < 7; ++i) GC_RootPop();
}

// ---- Date ----------------------------------------------------------------------------------------------------------
namespace {

// Frees result before filling it, so the caller must pass an initialised value. The time is stored
// as a number in the "[[PrimitiveValue]]" member, where toISOString looks for it.
void NewDate(RValue* result, double t) {
  RValue_Free(result);
  JS_NewObject(result);
  result->obj->prototype = g_JS.datePrototype;
  result->obj->className = "Date";
  result->obj->AddMemberReal("[[PrimitiveValue]]", t, 0);
}

// The clock counts in whole seconds, so the milliseconds of the current time are 0.
double NowMs() { return static_cast<double>(std::time(nullptr)) * 1000.0; }

// Reads `count` decimal digits; false when one is missing.
bool Digits(const char*& p, int count, int* value) {
  int v = 0;
  for (int i = 0; i < count; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + (p[i] - '0');
  }
  // The position and the value change just on success, so after a failure the caller still has its
  // old position and default. A terminator is not a digit, which keeps the loop inside the text.
  p += count;
  *value = v;
  return true;
}

}  // namespace

double JS_Date_Parse(const char* text) {
  // Year, month, day, hour, minute, second and millisecond, with the values used for fields the
  // text does not reach: "2020-03" becomes midnight on 1 March 2020.
  int f[7] = {1970, 1, 1, 0, 0, 0, 0};
  const char* p = text;
  // The separator expected before each field; entry 0 is not used because the year has none.
  static const char seps[7] = {0, '-', '-', 'T', ':', ':', '.'};
  static const int widths[7] = {4, 2, 2, 2, 2, 2, 3};
  int matched = 0;
  for (int i = 0; i < 7; ++i) {
    if (i > 0) {
      if (*p != seps[i]) break;
      ++p;
    }
    if (!Digits(p, widths[i], &f[i])) break;
    ++matched;
  }
  double sign = 1, oh = 0, om = 0;
  // An offset is read just after all seven fields, milliseconds included. A trailing Z needs no
  // case of its own, since the offset is then 0.
  if (matched == 7 && (*p == '+' || *p == '-')) {
    sign = *p == '-' ? -1 : 1;
    ++p;
    int h = 0, m = 0;
    if (Digits(p, 2, &h)) {
      oh = h;
      if (*p == ':') {
        ++p;
        if (Digits(p, 2, &m)) om = m;
      }
    } else {
      sign = 1;
    }
  }
  // The text counts months from 1 and MakeDay from 0.
  const double day = MakeDay(f[0], f[1] - 1, f[2]);
  const double time = MakeTime(f[3], f[4], f[5], f[6]);
  if (std::isnan(day) || std::isnan(time)) return NaNBits();
  // The offset is what local time is ahead of UTC, so it is subtracted: 12:00 at +02:00 is
  // 43200000 - 7200000 = 36000000 ms, or 10:00 UTC. A minus sign turns this into an addition.
  return MakeDate(day, time) - sign * MakeTime(oh, om, 0, 0);
}

namespace {

double ComponentTime(int argc, RValue* arg, bool clip) {
  // Defaults for absent arguments: the day of the month starts at 1, the rest at 0. Arguments
  // after the seventh are ignored.
  double c[7] = {0, 0, 1, 0, 0, 0, 0};
  for (int i = 0; i < 7 && i < argc; ++i) c[i] = VXGR(arg, i);
  // Years 0 to 99 mean the 1900s: 99 becomes 1999, while 100 stays the year 100.
  if (!std::isnan(c[0]) && c[0] >= 0 && c[0] <= 99) c[0] += 1900;
  const double d = MakeDay(c[0], c[1], c[2]);
  const double t = MakeTime(c[3], c[4], c[5], c[6]);
  if (clip) return TimeClip(MakeDate(d, t));
  if (std::isnan(d) || std::isnan(t)) return NaNBits();
  // A day has 86400000 ms, so day 1 with time 0 gives 86400000. Results beyond 8.64e15 ms, which
  // is 100 million days either side of 1970, become NaN, and floor drops a fraction of a
  // millisecond.
  const double v = d * 86400000.0 + t;
  if (!std::isfinite(v) || std::fabs(v) > 8.64e15) return NaNBits();
  return std::floor(v);
}

void DateConstruct(RValue& result, CScriptRef*, CInstance*, int argc, RValue* arg) {
  double t;
  if (argc == 0) t = NowMs();
  else if (argc == 1) t = arg[0].Kind() == VALUE_STRING ? JS_Date_Parse(RValue_GetCString(&arg[0])) : VXGR(arg, 0);
  else {
    t = ComponentTime(argc, arg, true);
    if (JS_HandlerActive()) t = 0;
  }
  NewDate(&result, t);
}

BUILTIN(F_DateCall) {
  RValue d;
  // Must be initialised, because DateConstruct ends in NewDate, which frees the old value first.
  RValue_MakeUndefined(&d);
  DateConstruct(d, nullptr, other, argc, arg);
  // The new date is held just by the local d, so it is rooted while the text conversion runs.
  GC_RootPush(d.obj);
  RValue_Free(&result);
  RValue_MakeUnset(&result);
  JS_ToString(&result, &d);
  GC_RootPop();
  RValue_Free(&d);
}

BUILTIN(F_DateNow) { RValue_SetReal(&result, NowMs()); }
BUILTIN(F_DateUTC) { RValue_SetReal(&result, ComponentTime(argc, arg, false)); }
BUILTIN(F_DateParse) { RValue_SetReal(&result, JS_Date_Parse(argc > 0 ? VXGS(arg, 0) : "")); }

BUILTIN(F_DateToISOString) {
  VXObjectBase* o = Self(self);
  RValue* slot = o ? o->FindSlotByName("[[PrimitiveValue]]") : nullptr;
  if (!slot || slot->Kind() == VALUE_UNSET) {
    JS_ThrowRangeError("NoMessage");
    return;
  }
  const double t = slot->real;
  if (!std::isfinite(t)) {
    // No calendar date: the text says so rather than printing remainders of NaN.
    JS_ThrowRangeError("NoMessage");
    return;
  }
  // fmod keeps the sign of its first operand, so times before 1970 need the shift. For t = -1 the
  // millisecond is -1 + 1000 = 999, and flooring -1 / 1000 to -1 gives second 59, so the time
  // reads 23:59:59.999.
  auto positive = [](double a, double b) { double r = std::fmod(a, b); return r < 0 ? r + b : r; };
  const int ms = static_cast<int>(positive(t, 1000));
  const int s = static_cast<int>(positive(std::floor(t / 1000), 60));
  const int m = static_cast<int>(positive(std::floor(t / 60000), 60));
  const int h = static_cast<int>(positive(std::floor(t / 3600000), 24));
  char text[1024];
  // MonthFromTime counts from 0, hence the 1 added for the text.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", static_cast<int>(YearFromTime(t)),
                static_cast<int>(MonthFromTime(t)) + 1, static_cast<int>(DateFromTime(t)), h, m, s, ms);
  RValue_SetString(&result, text);
}

}  // namespace

void JS_InitDate() {
  VXObjectBase* proto = JS_NewPlainObject();
  GC_RootPush(proto);
  proto->className = "Date";
  g_JS.datePrototype = proto;
  // Registered by the address of the g_JS field, beyond the temporary root that is popped at the
  // end.
  JS_KeepObject(&g_JS.datePrototype);
  static const char* const methods[] = {
      "toString", "toDateString", "toTimeString", "toLocaleString", "toLocaleDateString", "toLocaleTimeString", "valueOf",
      "getTime", "getFullYear", "getUTCFullYear", "getMonth", "getUTCMonth", "getDate", "getUTCDate", "getDay",
      "getUTCDay", "getHours", "getUTCHours", "getMinutes", "getUTCMinutes", "getSeconds", "getUTCSeconds",
      "getMilliseconds", "getUTCMilliseconds", "getTimezoneOffset", "setTime", "setMilliseconds", "setUTCMilliseconds",
      "setSeconds", "setUTCSeconds", "setMinutes", "setUTCMinutes", "setHours", "setUTCHours", "setDate", "setUTCDate",
      "setMonth", "setUTCMonth", "setFullYear", "setUTCFullYear", "toUTCString", "toISOString", "toJSON"};
  // Every listed name gets a property, but just toISOString has a body here; calling one of the
  // others raises the ReferenceError of F_Unimplemented.
  for (const char* name : methods)
    JS_AddMethod(proto, name, std::strcmp(name, "toISOString") == 0 ? F_DateToISOString : F_Unimplemented, 0, PROP_HIDDEN);
  CScriptRef* ctor = JS_NewBuiltinFunction(F_DateCall, 7);
  JS_SetConstructEntry(ctor, DateConstruct);
  // now, UTC and parse sit on the constructor itself, so scripts call them as Date.now() and not
  // on a date object.
  JS_AddMethod(ctor, "now", F_DateNow, 0, 0);
  JS_AddMethod(ctor, "UTC", F_DateUTC, 7, 0);
  JS_AddMethod(ctor, "parse", F_DateParse, 0, 0);
  proto->AddMemberObject("constructor", ctor, 0);
  JS_SetPrototypeSlot(ctor, proto, PROP_HIDDEN);
  JS_AddGlobal("Date", ctor, 0);
  GC_RootPop();
}
