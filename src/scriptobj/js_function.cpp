// Function objects: script functions (a script run by the interpreter or natively) and
// builtin functions, their calls, getters and setters, construction and instanceof.
#include <cstring>
#include <vector>

#include "core/builtins.h"
#include "core/instance.h"
#include "core/robin_hood.h"
#include "core/rvalue.h"
#include "core/variables.h"
#include "gamedata/code.h"
#include "gamedata/code_chunks.h"
#include "gamedata/code_table.h"
#include "gamedata/script.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"
#include "scriptobj/scriptobj_services.h"

namespace {

// The runtime's fields of a function object.
CScript*& ScriptOf(CScriptRef* f) { return reinterpret_cast<CScript*&>(f->runtimeWords[0]); }
// A function counts as a script function when either this word or the script word is set. Callers
// test that pair before they look at the native routine.
CCode*& CodeOf(CScriptRef* f) { return reinterpret_cast<CCode*&>(f->runtimeWords[1]); }
// Bound functions: the "[[BoundArgs]]" array (the member keeps it alive).
VXObjectBase* BoundArgsOf(CScriptRef* f) { return static_cast<VXObjectBase*>(f->runtimeWords[2]); }
JSBuiltin NativeOf(const CScriptRef* f) { return reinterpret_cast<JSBuiltin>(f->nativeFunction); }
// Native accessor routines: the number the routine is called with (which builtin variable
// one shared routine serves).
void*& DatumOf(CScriptRef* f) { return f->runtimeWords[3]; }

// Calls the native accessor routine of a function object made by JS_NewCppBuiltin.
void CallCppAccessor(VXObjectBase* f, VXObjectBase* self, RValue* value) {
  RValue cpp;
  JS_GetProperty(f, &cpp, "[[Call_Cpp_Builtin]]");
  // Without a routine the value is left as it was.
  if (cpp.Kind() != VALUE_PTR || !cpp.ptr) return;
  // Only script reference objects have the runtime words, so the kind is checked before the cast;
  // other objects pass 0.
  const int32_t datum = f->objectKind == OBJECT_KIND_SCRIPTREF
                            ? static_cast<int32_t>(reinterpret_cast<intptr_t>(DatumOf(static_cast<CScriptRef*>(f))))
                            : 0;
  reinterpret_cast<JSCppAccessor>(cpp.ptr)(self, datum, value);
}

// Tries the caller's cached cell, then the slot in the function's own map, then a full property
// read. A length that is not a number counts as 0.
double LengthOf(VXObjectBase* f, RobinHoodCellCache* cache = nullptr) {
  // Every call asks: a function's own plain "length" is read by the name's slot, looked up
  // once per name table (or from the cell the caller's cache names); anything else (no such
  // member, a hook, another kind) asks by name.
  thread_local uint32_t epoch = 0;
  // One slot number serves all functions on the thread, because it belongs to the name and not to
  // the object. It is looked up again once the names epoch moves on; -1 means not found yet.
  thread_local int32_t slot = -1;
  if (f->getOwnProperty == JS_DefaultGetOwnProperty && f->map) {
    const uint32_t now = Code_Variable_NamesEpoch();
    // Map, stamp and epoch must all match before the cell is touched, as the cached pointer leads
    // into that map's storage. The kind is tested last for the same reason.
    if (cache && cache->map == f->map && cache->stamp == f->map->Stamp() && cache->epoch == now &&
        cache->cell->Kind() == VALUE_NUMBER)
      return cache->cell->real;
    if (slot < 0 || epoch != now) {
      slot = Code_Variable_LookupSlot(f, "length");
      epoch = now;
    }
    if (slot >= 0)
      if (RValue* v = static_cast<RValue*>(f->map->FindInt(slot)); v && v->Kind() == VALUE_NUMBER) {
        if (cache) *cache = RobinHoodCellCache{f->map, f->map->Stamp(), v, now};
        return v->real;
      }
  }
  RValue len;
  JS_GetProperty(f, &len, "length");
  const double n = len.Kind() == VALUE_NUMBER ? len.real : 0.0;
  RValue_Free(&len);
  return n;
}

// Shared base of script, builtin and bound functions. It has no code, routine or "length" yet; the
// caller adds what makes it callable.
CScriptRef* NewFunctionObject() {
  RValue v;
  RValue_MakeUnset(&v);
  CScriptRef* f = new CScriptRef(Code_Variable_InstanceCount(), VALUE_UNSET);
  f->prototype = g_JS.functionPrototype;
  f->flags |= OBJECT_FLAG_EXTENSIBLE;
  f->className = "Function";
  f->getOwnProperty = JS_DefaultGetOwnProperty;
  f->deleteProperty = JS_DeleteProperty;
  f->defineProperty = JS_DefineOwnProperty;
  f->callHook = reinterpret_cast<void*>(&JS_HasInstance);
  return f;
}

// Runs a script's code with self as both self and other, in a "Locals" object of its own
// whose enclosing scope is the one the function captured; code that asks for one (flag 1)
// gets an "Arguments" object. The locals go with the call unless the code keeps them
// (flags 1 and 2, for the collector to reclaim) or a function made inside captured them.
void RunScript(CScriptRef* f, VXObjectBase* self, RValue* result, int argc, RValue* args) {
  CScript* s = ScriptOf(f);
  CCode* code = CodeOf(f);
  if (code && code->code) {
    // The larger of the two counts wins: code with 3 locals in a game with 10 gets room for 10.
    const int32_t count = code->code->locals > Code_GameLocalCount() ? code->code->locals : Code_GameLocalCount();
    VXObjectBase* locals = Locals_Create(count);
    if (f->held[0].Kind() == VALUE_OBJECT) locals->scope = f->held[0].obj;
    // The locals stay rooted through the creation of the arguments object and the whole run, as
    // both can allocate.
    GC_RootPush(locals);
    RValue arguments;
    RValue_MakeUndefined(&arguments);
    if (code->argumentFlags & 1) JS_CreateArguments(&arguments, f, argc, args, false);
    VXObjectBase* argumentsObject = arguments.Kind() == VALUE_OBJECT ? arguments.obj : nullptr;
    if (argumentsObject) GC_RootPush(argumentsObject);
    Scriptobj_GetServices().runFunction(code, Instance_SelfOf(self), result, locals, argc, args, argumentsObject);
    if (argumentsObject) GC_RootPop();
    GC_RootPop();
    // With the collector off, flags 1 and 2 do not keep the locals, since nothing would reclaim
    // them later. A captured object is kept in either case, because a function still refers to it
    // as its scope.
    const bool kept = GC_Enabled() && (code->argumentFlags & 3);
    if (!kept && !(locals->flags & OBJECT_FLAG_CAPTURED)) VXObjectBase::Free(locals, false);
  } else if (s && s->nativeRow && s->nativeRow->script) {
    // Native scripts take an array of pointers where the interpreter takes the values in a row.
    // The pointers lead to the caller's own values, and zero arguments pass null.
    std::vector<RValue*> pointers(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) pointers[static_cast<size_t>(i)] = &args[i];
    s->nativeRow->script(Instance_SelfOf(self), Instance_SelfOf(self), *result, argc, argc ? pointers.data() : nullptr);
  }
}

}  // namespace

JSConstruct JS_ConstructEntry(const CScriptRef* f) { return reinterpret_cast<JSConstruct>(f->constructHook); }
void JS_SetConstructEntry(CScriptRef* f, JSConstruct entry) { f->constructHook = reinterpret_cast<void*>(entry); }

// ---- calls ---------------------------------------------------------------------------------------------
int JS_Call(VXObjectBase* self, RValue* result, RValue* function, int argc, RValue* args) {
  // Anything that is not a function is refused here with the result untouched, which also makes
  // the cast below valid.
  if (function->Kind() != VALUE_OBJECT || !JS_IsFunction(function->obj)) return JS_CANNOT;
  return JS_CallFunction(self, result, static_cast<CScriptRef*>(function->obj), argc, args);
}

// Puts the bound arguments in front, then passes the call to the overload with the extra bool,
// which does the work. A bound self in held[1] takes the place of the one passed in.
int JS_CallFunction(VXObjectBase* self, RValue* result, CScriptRef* f, int argc, RValue* args) {
  if (f->held[1].Kind() == VALUE_OBJECT && f->held[1].obj) self = f->held[1].obj;
  std::vector<RValue> withBound;
  if (VXObjectBase* bound = BoundArgsOf(f)) {
    // A bound function: its bound arguments come before the caller's.
    VXObjectBase* store = JS_ElementStore(bound);
    const int n = store ? store->slotCount : 0;
    if (n > 0) {
      // Two bound arguments and one from the caller give three: bound 0, bound 1, then the
      // caller's.
      withBound.resize(static_cast<size_t>(n + argc));
      for (int i = 0; i < n; ++i) withBound[size_t(i)] = store->slots[i];  // borrowed, not copied
      for (int i = 0; i < argc; ++i) withBound[size_t(n + i)] = args[i];
      args = withBound.data();
      argc += n;
      // The list only borrows the bound values, so the array that owns them has to outlive the
      // call.
      GC_RootPush(bound);
      const int status = JS_CallFunction(self, result, f, argc, args, true);
      GC_RootPop();
      return status;
    }
  }
  return JS_CallFunction(self, result, f, argc, args, true);
}

// The unnamed bool carries no meaning; it only tells the overloads apart. Arguments arrive here
// with the bound ones already in place.
int JS_CallFunction(VXObjectBase* self, RValue* result, CScriptRef* f, int argc, RValue* args, bool) {
  if (f->held[1].Kind() == VALUE_OBJECT && f->held[1].obj) self = f->held[1].obj;
  if (ScriptOf(f) || CodeOf(f)) {
    // Script code gets at least as many arguments as its "length". With length 3 and one argument
    // it sees that argument and two undefined values, and argc becomes 3. Surplus arguments pass
    // through, and native routines get the list unpadded.
    const int declared = static_cast<int>(LengthOf(f));
    std::vector<RValue> filled;
    if (declared > argc) {
      filled.resize(static_cast<size_t>(declared));
      for (int i = 0; i < declared; ++i) {
        if (i < argc) filled[size_t(i)] = args[i];  // the caller keeps its references
        else RValue_MakeUndefined(&filled[size_t(i)]);
      }
      args = filled.data();
      argc = declared;
    }
    // The function is rooted as well as self, because the running code could drop the last other
    // reference to it.
    GC_RootPush(f);
    GC_RootPush(self);
    RunScript(f, self, result, argc, args);
    GC_RootPop();
    GC_RootPop();
  } else if (JSBuiltin routine = NativeOf(f)) {
    GC_RootPush(self);
    routine(*result, Instance_SelfOf(self), Instance_SelfOf(self), argc, args);
    GC_RootPop();
  }
  // A throw inside the call shows up only through this flag, which is read here and not cleared. A
  // function with neither script nor routine does nothing and leaves the result alone.
  return JS_HandlerActive() ? JS_THROWN : JS_DONE;
}

void JS_CallGetter(VXObjectBase* self, RValue* result, const RValue* pair) {
  if (!JS_IsAccessorPair(pair)) return;
  // Slot 0 of a pair is the getter and slot 1 the setter. An unset getter reads as undefined.
  const RValue& getter = pair->obj->slots[0];
  if (getter.Kind() == VALUE_UNSET) {
    RValue_SetUndefined(result);
    return;
  }
  VXObjectBase* g = getter.obj;
  if (!g) return;
  if (g->objectKind == OBJECT_KIND_SCRIPTREF) {
    CScriptRef* f = static_cast<CScriptRef*>(g);
    if (ScriptOf(f) || CodeOf(f)) {
      GC_RootPush(self);
      // Runs the code directly instead of through JS_CallFunction, so no arguments are filled in
      // and no status comes back; a throw is seen through JS_HandlerActive.
      RunScript(f, self, result, 0, nullptr);
      GC_RootPop();
      return;
    }
    if (JSBuiltin routine = NativeOf(f)) {
      GC_RootPush(self);
      routine(*result, Instance_SelfOf(self), Instance_SelfOf(self), 0, nullptr);
      GC_RootPop();
      return;
    }
  }
  CallCppAccessor(g, self, result);
}

void JS_CallSetter(VXObjectBase* self, RValue* value, const RValue* pair) {
  if (!JS_IsAccessorPair(pair)) return;
  const RValue& setter = pair->obj->slots[1];
  // Without a setter the assignment is dropped silently.
  if (setter.Kind() == VALUE_UNSET || !setter.obj) return;
  VXObjectBase* s = setter.obj;
  if (s->objectKind == OBJECT_KIND_SCRIPTREF) {
    CScriptRef* f = static_cast<CScriptRef*>(s);
    // Whatever the setter returns lands here and is thrown away.
    RValue scratch;
    RValue_MakeUndefined(&scratch);
    if (ScriptOf(f) || CodeOf(f)) {
      GC_RootPush(self);
      RunScript(f, self, &scratch, 1, value);
      GC_RootPop();
      RValue_Free(&scratch);
      return;
    }
    if (JSBuiltin routine = NativeOf(f)) {
      GC_RootPush(self);
      routine(scratch, Instance_SelfOf(self), Instance_SelfOf(self), 1, value);
      GC_RootPop();
      RValue_Free(&scratch);
      return;
    }
  }
  CallCppAccessor(s, self, value);
}

void JS_CreateArguments(RValue* out, CScriptRef* f, int n, RValue* args, bool noCallee) {
  JS_NewObject(out);
  VXObjectBase* a = out->obj;
  GC_RootPush(a);
  a->className = "Arguments";
  a->getOwnProperty = JS_Arguments_GetOwnProperty;
  a->AddMemberReal("length", n, PROP_HIDDEN);
  const int declared = static_cast<int>(LengthOf(f));
  // The store covers the larger of declared and passed. With 3 declared and 1 passed, "length" is
  // 1, the store has 3 elements, and only element 0 is copied and given PROP_ALL; the others stay
  // undefined.
  const int count = declared > n ? declared : n;
  VXObjectBase* store = VXObjectBase::Alloc(count, VALUE_UNDEFINED, true);
  for (int i = 0; i < count; ++i) RValue_MakeUndefined(&store->slots[i]);
  RValue storeValue;
  RValue_MakeObjectRef(&storeValue, store);
  // The store is hung on the rooted object before it is filled, so the collector can reach it from
  // then on.
  RValue* slot1 = JS_InternalSlot(a, JS_SLOT_ELEMENTS);
  RValue_Free(slot1);
  *slot1 = storeValue;
  GC_WriteBarrier(a, store);
  for (int i = n - 1; i >= 0; --i) {
    RValue_Copy(&store->slots[i], &args[i]);
    store->slots[i].flags = PROP_ALL;
  }
  if (!noCallee) {
    RValue callee;
    RValue_MakeObjectRef(&callee, f);
    callee.flags = PROP_HIDDEN;
    JS_DefineProperty(a, "callee", &callee, false);
  }
  GC_RootPop();
}

// ---- construction, instanceof ---------------------------------------------------------------------------
namespace {

// The new object takes its prototype from the function's prototype slot, then the function runs
// with that object as self. The function's return value goes to a scratch value, so the result is
// the new object whatever the code returns.
void ConstructScript(RValue& result, CScriptRef* f, CInstance*, int argc, RValue* args) {
  JS_NewObject(&result);
  if (!JS_IsFunction(f)) return;
  RValue* proto = JS_InternalSlot(f, JS_SLOT_PROTOTYPE);
  // If the slot holds no object, the new one has no prototype at all.
  result.obj->prototype = proto->Kind() == VALUE_OBJECT ? proto->obj : nullptr;
  if (result.obj->prototype) GC_WriteBarrier(result.obj, result.obj->prototype);
  if (!ScriptOf(f) && !CodeOf(f)) return;
  RValue scratch;
  RValue_MakeUndefined(&scratch);
  GC_RootPush(result.obj);
  JS_CallFunction(result.obj, &scratch, f, argc, args);
  GC_RootPop();
  RValue_Free(&scratch);
}

}  // namespace

// Returns 1 for an instance, 0 for none and 2 when the function has no prototype object to compare
// with. The walk starts at the value's prototype, so the prototype object is not an instance
// merely by being itself.
int JS_HasInstance(CScriptRef* f, const RValue* v) {
  if (v->Kind() != VALUE_OBJECT || !v->obj) return 0;
  RValue* proto = JS_InternalSlot(f, JS_SLOT_PROTOTYPE);
  if (proto->Kind() != VALUE_OBJECT || !proto->obj) return 2;
  for (VXObjectBase* o = v->obj->prototype; o; o = o->prototype)
    if (o == proto->obj) return 1;
  return 0;
}

void JS_NewScriptFunction(RValue* result, int32_t id) {
  CScript* s = Script_Data(id - FUNCTION_ID_SCRIPT_BASE);
  // An id without a script leaves the result as it was.
  if (!s) return;
  CScriptRef* f = NewFunctionObject();
  RValue_Free(result);
  RValue_MakeObjectRef(result, f);
  GC_RootPush(f);
  // The running call's locals become the function's scope: its calls see them through the
  // local chain.
  RValue_MakeObjectRef(&f->held[0], Scriptobj_GetServices().captureLocals());
  CodeOf(f) = s->code;
  ScriptOf(f) = s;
  // The declared argument count becomes "length", which JS_CallFunction later reads to fill in
  // missing arguments.
  f->AddMemberReal("length", s->code ? s->code->argumentCount : 0, 0);
  JS_SetConstructEntry(f, ConstructScript);
  // Each function gets a prototype object of its own, with a hidden "constructor" leading back to
  // it. ConstructScript gives this object to what it builds, and JS_HasInstance searches for it.
  VXObjectBase* p = VXObjectBase::Alloc(Code_Variable_InstanceCount(), VALUE_UNSET, false);
  p->prototype = g_JS.objectPrototype;
  p->className = "FunctionPrototype";
  p->getOwnProperty = JS_DefaultGetOwnProperty;
  p->deleteProperty = JS_DeleteProperty;
  p->defineProperty = JS_DefineOwnProperty;
  p->AddMemberObject("constructor", f, PROP_HIDDEN);
  RValue pv;
  RValue_MakeObjectRef(&pv, p);
  pv.flags = PROP_HIDDEN;
  RValue* slot0 = JS_InternalSlot(f, JS_SLOT_PROTOTYPE);
  RValue_Free(slot0);
  *slot0 = pv;
  GC_WriteBarrier(f, p);
  GC_RootPop();
}

// The script and code words are not set, so calls reach the routine. No construct entry is set
// either; JS_SetConstructEntry can add one.
CScriptRef* JS_NewBuiltinFunction(JSBuiltin routine, int32_t length) {
  CScriptRef* f = NewFunctionObject();
  f->nativeFunction = reinterpret_cast<void*>(routine);
  f->AddMemberReal("length", length, 0);
  return f;
}

// Built without NewFunctionObject: the routine sits in a member instead of nativeFunction, so
// JS_CallGetter and JS_CallSetter fall through to CallCppAccessor, which unpacks the number stored
// here.
CScriptRef* JS_NewCppBuiltin(JSCppAccessor routine, int32_t length, int32_t datum) {
  CScriptRef* f = new CScriptRef(Code_Variable_InstanceCount(), VALUE_UNSET);
  DatumOf(f) = reinterpret_cast<void*>(static_cast<intptr_t>(datum));
  f->getOwnProperty = JS_DefaultGetOwnProperty;
  f->deleteProperty = JS_DeleteProperty;
  f->defineProperty = JS_DefineOwnProperty;
  f->AddMemberPtr("[[Call_Cpp_Builtin]]", reinterpret_cast<void*>(routine), 0);
  // Constructing with such a function just yields a new plain object.
  JS_SetConstructEntry(f, [](RValue& result, CScriptRef*, CInstance*, int, RValue*) { JS_NewObject(&result); });
  f->AddMemberReal("length", length, 0);
  return f;
}

namespace {

// A filled half has kind VALUE_ACCESSOR, not VALUE_OBJECT, so code that reads a pair tests for
// unset and then uses the object pointer.
void SetAccessorHalf(VXObjectBase* pair, int half, VXObjectBase* f) {
  RValue& slot = pair->slots[half];
  slot.bits = 0;
  slot.obj = f;
  slot.flags = 0;
  slot.kind = VALUE_ACCESSOR;
  GC_WriteBarrier(pair, f);
}

}  // namespace

VXObjectBase* JS_NewCppAccessor(JSCppAccessor getter, JSCppAccessor setter, int32_t datum) {
  // The pair is rooted because making each half allocates. The first half is linked into the pair
  // before the second is made, which keeps it reachable.
  VXObjectBase* pair = JS_NewAccessorPair();
  GC_RootPush(pair);
  // A missing routine leaves its half as the new pair had it. Both halves share one number, so a
  // single routine can serve several variables.
  if (getter) SetAccessorHalf(pair, 0, JS_NewCppBuiltin(getter, 0, datum));
  if (setter) SetAccessorHalf(pair, 1, JS_NewCppBuiltin(setter, 1, datum));
  GC_RootPop();
  return pair;
}

VXObjectBase* JS_NewBuiltinAccessor(JSBuiltin getter, JSBuiltin setter) {
  VXObjectBase* pair = JS_NewAccessorPair();
  GC_RootPush(pair);
  SetAccessorHalf(pair, 0, JS_NewBuiltinFunction(getter, 0));
  SetAccessorHalf(pair, 1, JS_NewBuiltinFunction(setter, 0));
  GC_RootPop();
  return pair;
}

// ---- bound functions and function texts ------------------------------------------------------------
const char* JS_FunctionScriptName(CScriptRef* f) {
  // The text belongs to the script, so the caller must not release it.
  if (CScript* s = ScriptOf(f)) return s->name.c_str();
  return nullptr;
}

bool JS_FunctionHasScript(CScriptRef* f) { return ScriptOf(f) || CodeOf(f); }

// Gives a caller what it needs to run the code itself. It fails, with out untouched, when there is
// no interpreter code, the code is empty, or a bound arguments array exists, even one without
// elements.
bool JS_ScriptCallOf(CScriptRef* f, JSScriptCall* out, RobinHoodCellCache* cache) {
  CCode* code = CodeOf(f);
  if (!code || !code->code || code->code->size <= 0 || BoundArgsOf(f)) return false;
  out->code = code;
  // Null means no bound self, so the caller's own applies. The bound self, scope and declared
  // count are what JS_CallFunction and RunScript would otherwise work out.
  out->boundSelf = f->held[1].Kind() == VALUE_OBJECT ? f->held[1].obj : nullptr;
  out->scope = f->held[0].Kind() == VALUE_OBJECT ? f->held[0].obj : nullptr;
  out->declared = static_cast<int>(LengthOf(f, cache));
  return true;
}

// The result is a full function and not a wrapper: it takes over the target's members, code,
// routine and hooks, and a call to it never goes through the target.
CScriptRef* JS_NewBoundFunction(CScriptRef* target, VXObjectBase* boundThis, VXObjectBase* boundArgs) {
  CScriptRef* f = NewFunctionObject();
  GC_RootPush(f);
  f->CopyVariableMap(target);
  f->prototype = target->prototype;
  f->className = target->className;
  f->nativeFunction = target->nativeFunction;
  f->constructHook = target->constructHook;
  f->callHook = target->callHook;
  // Only the script and code words are taken over; word 2 gets this binding's own array below.
  for (int i = 0; i < 2; ++i) f->runtimeWords[i] = target->runtimeWords[i];
  RValue_Copy(&f->held[0], &target->held[0]);
  RValue_MakeObjectRef(&f->held[1], boundThis);
  // Bound arguments of the target come first, then those of this binding.
  VXObjectBase* inner = BoundArgsOf(target);
  VXObjectBase* innerStore = inner ? JS_ElementStore(inner) : nullptr;
  VXObjectBase* outerStore = JS_ElementStore(boundArgs);
  if (innerStore && innerStore->slotCount > 0 && outerStore) {
    const int32_t n = innerStore->slotCount, m = outerStore->slotCount;
    // The existing elements move up from the last one down, so none is overwritten before it has
    // moved. Binding x, y, z over a target bound to a, b puts z at 4, y at 3 and x at 2; then a
    // and b fill 0 and 1. The caller's array is changed in place.
    for (int32_t i = m - 1; i >= 0; --i) JS_ElementStore_Set(outerStore, static_cast<uint32_t>(n + i), &outerStore->slots[i]);
    for (int32_t i = 0; i < n; ++i) JS_ElementStore_Set(outerStore, static_cast<uint32_t>(i), &innerStore->slots[i]);
  }
  // The member comes after the copied variables, so it stands in place of the target's. It is what
  // the collector follows, while the word below is a bare pointer for quick access; the two must
  // name the same array.
  f->AddMemberObject("[[BoundArgs]]", boundArgs, 0);
  f->runtimeWords[2] = boundArgs;
  GC_RootPop();
  return f;
}
