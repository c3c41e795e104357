// The script-object runtime: objects with prototypes, class names, property hooks and
// attributed properties; conversions; function objects and calls; exceptions; the hooks
// that game code and the interpreter call; the built-in types.
//
// Status results of converting and calling operations: 0 done, 1 cannot (the caller
// raises a TypeError), 2 an exception was thrown and a handler is active (return at once).
#pragma once
#include <cstdint>

#include "core/object_base.h"
#include "core/robin_hood.h"

class CCode;
class CInstance;
struct RValue;
struct json_object;

// Property attribute bits (in the value's flags word).
constexpr uint32_t PROP_ENUMERABLE = 0x1;
constexpr uint32_t PROP_CONFIGURABLE = 0x2;
constexpr uint32_t PROP_WRITABLE = 0x4;
constexpr uint32_t PROP_ALL = 0x7;
constexpr uint32_t PROP_HIDDEN = 0x6;  // methods, "constructor" members, internal slots

// Status codes.
constexpr int JS_DONE = 0;
constexpr int JS_CANNOT = 1;
constexpr int JS_THROWN = 2;

typedef void (*JSBuiltin)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// A native accessor routine: (self, datum, value) reads into or writes from value; datum is
// the number its function object was made with (0 unless given), so one routine can serve
// many properties.
typedef void (*JSCppAccessor)(VXObjectBase* self, int32_t datum, RValue* value);

// ---- the process-wide objects ----------------------------------------------------------------
// One instance, g_JS (js_object.cpp). Null until the built-ins make them; each is a
// collector root once made, and the built-ins' teardown clears them all.
struct JSRealm {
  VXObjectBase* objectPrototype = nullptr;    // every plain object's prototype
  VXObjectBase* functionPrototype = nullptr;  // every function object's
  VXObjectBase* arrayPrototype = nullptr;     // an Array object's (JS_NewArray)
  VXObjectBase* booleanPrototype = nullptr;   // a boxed boolean's
  // Error, EvalError, RangeError, ReferenceError, SyntaxError, TypeError, URIError.
  VXObjectBase* errorPrototypes[7] = {};
  VXObjectBase* numberPrototype = nullptr;  // a boxed number's
  VXObjectBase* stringPrototype = nullptr;  // a boxed string's
  VXObjectBase* regexpPrototype = nullptr;  // a RegExp's
  VXObjectBase* datePrototype = nullptr;    // a Date's
  // Every builtin function, constant and global builtin variable under its name, behind
  // the global scope.
  VXObjectBase* builtinsObject = nullptr;
};
extern JSRealm g_JS;

// ---- object model ------------------------------------------------------------------------------
void JS_NewObject(RValue* out);  // out's old content is not released
VXObjectBase* JS_NewPlainObject();
// A member's own cell as game code reads it: the slot array's element, else the variable
// map's cell; null when the object has none. Inline: the interpreter's member reads use it.
inline RValue* JS_OwnSlot(VXObjectBase* o, int32_t slot) {
  if (o->slots && slot >= 0 && slot < o->slotCount) return &o->slots[slot];
  return o->map ? static_cast<RValue*>(o->map->FindInt(slot)) : nullptr;
}
// A member read by game code: the object's own cell when set, else the first set one along
// its prototype chain (so methods of the built-in prototypes are found), else the own cell.
RValue* JS_FindSlot(VXObjectBase* object, int32_t slot);
void JS_DefaultGetOwnProperty(VXObjectBase* object, RValue* out, const char* name);
void JS_GetOwnProperty(VXObjectBase* object, RValue* out, const char* name);
void JS_GetProperty(VXObjectBase* object, RValue* out, const char* name);
void JS_Get(VXObjectBase* object, RValue* out, const char* name);
int JS_DefineOwnProperty(VXObjectBase* object, const char* name, RValue* value, bool throwFlag);
int JS_DefineProperty(VXObjectBase* object, const char* name, RValue* value, bool throwFlag);
void JS_DeleteProperty(VXObjectBase* object, RValue* out, const char* name, bool strict);
// Delete through the object's delete hook (or the first up its chain).
void JS_Delete(VXObjectBase* object, RValue* out, const char* name, bool strict);
void JS_FromPropertyDescriptor(RValue* out, const RValue* property);
int JS_ToPropertyDescriptor(RValue* out, const RValue* descriptor);
bool JS_IsDataValue(const RValue* value);
bool JS_IsGenericDescriptor(const RValue* value);
bool JS_IsAccessorPair(const RValue* value);  // an object value of an accessor pair
VXObjectBase* JS_NewAccessorPair();
int JS_Put(VXObjectBase* object, RValue* value, const char* name, bool throwFlag);
bool JS_SameValue(const RValue* a, const RValue* b);
// The runtime's internal slots: the prototype (or constructor holder) object of functions,
// arrays, wrappers and errors, and the element store of arrays and "Arguments" objects.
// They sit in the variable map under ids no member name can have, so a game variable
// never shares a cell with them.
constexpr int32_t JS_SLOT_PROTOTYPE = -1;
constexpr int32_t JS_SLOT_ELEMENTS = -2;
inline RValue* JS_InternalSlot(VXObjectBase* object, int32_t which) { return object->GetMapSlot(which); }
// Element stores (the internal element object of arrays and "Arguments" objects).
VXObjectBase* JS_ElementStore(VXObjectBase* object);
// An array object with an element store of `capacity` slots and length 0.
void JS_NewArray(RValue* out, int32_t capacity);
// Stores a copy of value at index (growing by half, filling gaps), attributes writable and
// configurable.
bool JS_ElementStore_Set(VXObjectBase* store, uint32_t index, const RValue* value);
bool JS_Array_GetIndex(const RValue* object, const RValue* key, RValue* out);
bool JS_Array_PutIndex(const RValue* object, const RValue* key, const RValue* value);
void JS_Array_GetOwnProperty(VXObjectBase* object, RValue* out, const char* name);
int JS_Array_DefineOwnProperty(VXObjectBase* object, const char* name, RValue* value, bool throwFlag);
int JS_Array_PutElement(VXObjectBase* object, RValue* value, const char* name);
void JS_Arguments_GetOwnProperty(VXObjectBase* object, RValue* out, const char* name);
int JS_Arguments_PutElement(VXObjectBase* object, RValue* value, const char* name);

// Own (and with walkPrototypes, inherited) names in enumeration order; "[[" names never.
class JS_PropertyIterator {
public:
  explicit JS_PropertyIterator(VXObjectBase* object, bool enumerableOnly = true, bool walkPrototypes = false);
  ~JS_PropertyIterator();
  JS_PropertyIterator(const JS_PropertyIterator&) = delete;
  JS_PropertyIterator& operator=(const JS_PropertyIterator&) = delete;
  // The next name as a string value; false at the end.
  bool Next(RValue* name);
  // One object's own names, each with its property; false once they are done.
  bool Step(RValue* name, RValue* property);

  VXObjectBase* object;
  int32_t state = 0;
  int32_t position = 0;
  bool enumerableOnly;
  bool walkPrototypes;
  VXObjectBase* start = nullptr;
  JS_PropertyIterator* nested = nullptr;
};

// ---- conversions -------------------------------------------------------------------------------
int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint);
int JS_Object_DefaultValue(VXObjectBase* object, RValue* out, int hint);
bool JS_ToBoolean(const RValue* value);
int JS_ToNumber(RValue* out, const RValue* value);
double JS_StringToNumber(const char* text);
int JS_ToString(RValue* out, const RValue* value);
void JS_NumberToText(double d, char* buffer, int size);
int F_JS_ToObject(RValue* out, const RValue* value);
double JS_ToInteger(const RValue* value);
int JS_ToInt32(RValue* out, const RValue* value);
int JS_ToUint32(RValue* out, const RValue* value);
bool JS_IsCallable(const RValue* value);
bool JS_IsFunction(const VXObjectBase* object);
bool JS_IsPrimitive(const RValue* value);
int JS_SameTypeGroup(uint32_t a, uint32_t b);
void JS_NewBooleanWrapper(RValue* out, bool b);
// A struct as a new JSON object: its enumerable own members in enumeration order, each
// converted with RValue_ToJSON.
json_object* JS_ObjectToJSON(VXObjectBase* object);

// ---- equality and comparison ----------------------------------------------------------------------
bool JS_StrictEquals(const RValue* x, const RValue* y);
int JS_Equals(RValue* result, const RValue* x, const RValue* y);
int JS_Compare(RValue* result, const RValue* x, const RValue* y, bool leftFirst);
bool JS_CanPut(VXObjectBase* object, const char* name);

// ---- function objects ---------------------------------------------------------------------------
int JS_Call(VXObjectBase* self, RValue* result, RValue* function, int argc, RValue* args);
int JS_CallFunction(VXObjectBase* self, RValue* result, CScriptRef* function, int argc, RValue* args);
// The same call with the arguments already complete (a bound function's bound ones in front).
int JS_CallFunction(VXObjectBase* self, RValue* result, CScriptRef* function, int argc, RValue* args, bool complete);
// The script's name of a script function, null for other functions.
const char* JS_FunctionScriptName(CScriptRef* function);
bool JS_FunctionHasScript(CScriptRef* function);
// What a call of a function value whose body is bytecode needs, for the interpreter to run
// it as a call on its own stack: the code unit, the self it is bound to (null: the
// caller's), the scope it captured (null: none) and the arguments it declares. False for a
// builtin, for a function with bound arguments and for code without a body.
struct JSScriptCall {
  CCode* code;
  VXObjectBase* boundSelf;
  VXObjectBase* scope;
  int declared;
};
// `cache`: where this call site last found the function's own "length" (its epoch the
// variable names' epoch then).
bool JS_ScriptCallOf(CScriptRef* function, JSScriptCall* out, RobinHoodCellCache* cache = nullptr);
// A function running target's code with boundThis as self and the elements of the
// boundArgs array before the caller's arguments.
CScriptRef* JS_NewBoundFunction(CScriptRef* target, VXObjectBase* boundThis, VXObjectBase* boundArgs);
void JS_CallGetter(VXObjectBase* self, RValue* result, const RValue* accessor);
void JS_CallSetter(VXObjectBase* self, RValue* value, const RValue* accessor);
int JS_HasInstance(CScriptRef* function, const RValue* value);
void JS_NewScriptFunction(RValue* result, int32_t id);
// A builtin function object (class "Function", "length" = length).
CScriptRef* JS_NewBuiltinFunction(JSBuiltin routine, int32_t length);
CScriptRef* JS_NewCppBuiltin(JSCppAccessor routine, int32_t length, int32_t datum = 0);
// An accessor pair of native routines (a null routine leaves its half unset: a missing
// setter makes the property read-only), both called with datum.
VXObjectBase* JS_NewCppAccessor(JSCppAccessor getter, JSCppAccessor setter, int32_t datum = 0);
VXObjectBase* JS_NewBuiltinAccessor(JSBuiltin getter, JSBuiltin setter);
// The accessor pair of one builtin variable row: reads give the variable's value at that
// moment (element 0 of an array-valued one), writes go through its setter (none for a
// read-only variable); the variable belongs to self when self is a room instance.
VXObjectBase* JS_NewBuiltinVariableAccessor(int32_t row);
// A new room instance's accessor members: one for every builtin variable whose name is not
// on the global list (those live on the builtins object), enumerable only.
void JS_AddInstanceMembers(VXObjectBase* instance);
void JS_CreateArguments(RValue* out, CScriptRef* function, int argc, RValue* args, bool noCallee);
// The construct entry of a function object, null when it cannot be constructed.
typedef void (*JSConstruct)(RValue& result, CScriptRef* function, CInstance* other, int argc, RValue* args);
JSConstruct JS_ConstructEntry(const CScriptRef* function);
void JS_SetConstructEntry(CScriptRef* function, JSConstruct entry);

// ---- exceptions ---------------------------------------------------------------------------------
void JS_Throw(const RValue* value);
bool JS_HandlerActive();
void JS_ClearHandlerActive();
bool JS_ExceptionPending();
const RValue* JS_Exception();
void JS_FinishCatch();
// Forgets the last exception (when every object is freed at once).
void JS_ClearException();
// Ends a finally block: a pending exception goes on to the next handler (true, value in
// result).
bool JS_FinishFinally(RValue* result);
void JS_NewError(const char* name, VXObjectBase* prototype, RValue& result, int argc, RValue* args);
void JS_ThrowTypeError(const char* message);
void JS_ThrowRangeError(const char* message);
void JS_ThrowReferenceError(const char* message);
void JS_ThrowSyntaxError(const char* message);
// Throws an error of the named type ("TypeError", "ReferenceError", ...).
void JS_ThrowNamedError(const char* type, const char* message);

// ---- set-up ------------------------------------------------------------------------------------
// A built-in's own process-wide object pointer: a collector root, nulled by JS_ClearGlobals.
void JS_KeepObject(VXObjectBase** slot);
// A builtin function object stored as a member of owner.
void JS_AddMethod(VXObjectBase* owner, const char* name, JSBuiltin routine, int32_t length, uint32_t flags);
// A function's prototype slot (slot 0) := object, with the given attribute bits.
void JS_SetPrototypeSlot(VXObjectBase* function, VXObjectBase* object, uint32_t flags);
// A member of the global object (nothing when there is none).
void JS_AddGlobal(const char* name, VXObjectBase* value, uint32_t flags);
void JS_AddGlobalValue(const char* name, const RValue* value, uint32_t flags);
// The object functions called without a this run on: the global object.
VXObjectBase* JS_GlobalThis();
// The built-in initialisers, in the order JS_InitBuiltins runs them.
void JS_InitFunction();
void JS_InitGlobal();
void JS_InitArray();
void JS_String_Init();
void JS_Math_Init();
void JS_InitBoolean();
void JS_InitErrors();
void JS_Number_Init();
void JS_InitDate();
void JS_RegExp_Init();
void JS_JSON_Init();
void JS_Resource_Init();
// The array literal's row ("@@NewArray@@") takes its routine.
void JS_RegisterArrayLiteral();
// String and Number objects (ToObject of a text or a number).
void JS_NewStringObject(RValue* out, const RValue* text);
void JS_NewNumberObject(RValue* out, double value);
bool JS_HaveStringAndNumber();
// parseInt and parseFloat on a text; Date.parse.
double JS_ParseInt(const char* text, int radix);
double JS_ParseFloat(const char* text);
double JS_Date_Parse(const char* text);
void JS_RegisterHooks();
void JS_InitBuiltins();
void JS_ClearGlobals();
// Fills the core's script-object rows and the collector's.
void ScriptObjects_Install();
