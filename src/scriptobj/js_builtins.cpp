// The built-in object set-up, the Object built-in (constructor, its functions and the
// prototype's methods), plain arrays of names, and the runtime's entries of the core's
// script-object contract.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/instance.h"
#include "core/instance_storage.h"
#include "core/robin_hood.h"
#include "core/rvalue.h"
#include "core/script_objects.h"
#include "core/variables.h"
#include "files/files_services.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"

namespace {

// The built-ins' own values.
struct BuiltinsState {
  RValue objectFunction;  // the Object function object, once the built-ins exist
  // Stays true after JS_ClearGlobals, so a second JS_InitBuiltins does not register the same root
  // addresses again.
  bool rooted = false;    // objectFunction is a collector root value (done once)
};
BuiltinsState g_builtins;
// The built-ins' own prototype pointers: collector roots, cleared with the others.
std::vector<VXObjectBase**>& KeptObjects() {
  static std::vector<VXObjectBase**> kept;
  return kept;
}

// The cast has no run-time check: self must really be a script object. A null pointer stays null,
// which F_ObjectProtoToString tests for.
VXObjectBase* Self(CInstance* i) { return static_cast<VXObjectBase*>(i); }

// Argument 0 as an object, or the TypeError "NoMessage" (null).
VXObjectBase* NeedObject(int argc, RValue* arg) {
  if (argc < 1 || arg[0].Kind() != VALUE_OBJECT || !arg[0].obj) {
    JS_ThrowTypeError("NoMessage");
    return nullptr;
  }
  return arg[0].obj;
}

void ReturnArgument0(RValue& result, RValue* arg) {
  // The old result is released before the copy is made, so result and arg[0] must be separate
  // values.
  RValue_Free(&result);
  RValue_Copy(&result, &arg[0]);
}

// Converts v with JS_ToString and copies the text out before the temporary is released. A failed
// conversion gives an empty string, so status is what tells it from a real empty name. The number
// 5 gives "5" and undefined gives "undefined".
std::string NameText(const RValue* v, int* status) {
  RValue t;
  // JS_ToString leaves its output alone when it fails, so this unset start is what makes the kind
  // test below turn a failure into empty text.
  RValue_MakeUnset(&t);
  *status = JS_ToString(&t, v);
  std::string s = t.Kind() == VALUE_STRING ? RValue_GetCString(&t) : "";
  RValue_Free(&t);
  return s;
}

// Takes a snapshot of the names, so callers can read or redefine properties afterwards without a
// live iterator on the object.
std::vector<std::string> OwnNames(VXObjectBase* o, bool enumerableOnly) {
  std::vector<std::string> names;
  JS_PropertyIterator it(o, enumerableOnly, false);
  RValue name;
  RValue_MakeUndefined(&name);
  while (it.Next(&name)) {
    if (const char* t = RValue_GetCString(&name)) names.push_back(t);
    RValue_Free(&name);
  }
  RValue_Free(&name);
  return names;
}

// ---- Object called and constructed -------------------------------------------------------------------
BUILTIN(F_ObjectCall) {
  // undefined and null are treated like a missing argument and fall through to a fresh object;
  // other values go through F_JS_ToObject, which wraps a primitive and gives an object back as
  // itself.
  if (argc >= 1 && arg[0].Kind() != VALUE_UNDEFINED && arg[0].Kind() != VALUE_NULL) {
    RValue out;
    RValue_MakeUndefined(&out);
    if (F_JS_ToObject(&out, &arg[0]) == JS_CANNOT) {
      RValue_Free(&out);
      JS_ThrowTypeError("NoMessage");
      return;
    }
    RValue_Free(&result);
    // The struct copy hands the reference in out over to result, so out must not be released after
    // this.
    result = out;
    return;
  }
  RValue_Free(&result);
  JS_NewObject(&result);
}

// Number, string and bool arguments are wrapped, an object is returned as it is, and other kinds,
// such as undefined and null, give a fresh object.
void ObjectConstruct(RValue& result, CScriptRef*, CInstance*, int argc, RValue* arg) {
  if (argc >= 1) {
    const uint32_t k = arg[0].Kind();
    if (k == VALUE_NUMBER || k == VALUE_STRING || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL) {
      if (F_JS_ToObject(&result, &arg[0]) == JS_CANNOT) JS_ThrowTypeError("Could not convert argument to new Object");
      return;
    }
    if (k == VALUE_OBJECT) {
      ReturnArgument0(result, arg);
      return;
    }
  }
  RValue_Free(&result);
  JS_NewObject(&result);
}

// ---- Object functions -----------------------------------------------------------------------------------
// Defines every enumerable own property of `props` on `target`; false when a TypeError
// was raised.
bool DefineAll(VXObjectBase* target, const RValue* props) {
  if (props->Kind() != VALUE_OBJECT || !props->obj) {
    JS_ThrowTypeError("NoMessage");
    return false;
  }
  // A converted descriptor waiting to be applied. Ownership of the value is handled by hand: once
  // list exists, each way out goes through freeList.
  struct Pending {
    std::string name;
    RValue descriptor;
  };
  // The work takes two passes: the descriptors are converted first, and target is changed after
  // they have all passed. With properties a and b where the descriptor of b is bad, a is not
  // defined either.
  std::vector<Pending> list;
  auto freeList = [&] {
    for (Pending& p : list) RValue_Free(&p.descriptor);
  };
  for (const std::string& name : OwnNames(props->obj, true)) {
    RValue d;
    JS_Get(props->obj, &d, name.c_str());
    if (d.Kind() == VALUE_UNSET) continue;
    Pending p{name, {}};
    const int status = JS_ToPropertyDescriptor(&p.descriptor, &d);
    RValue_Free(&d);
    if (status != 0) {
      RValue_Free(&p.descriptor);
      freeList();
      JS_ThrowTypeError("NoMessage");
      return false;
    }
    // The struct copy moves ownership of the descriptor into list; p must not be released as well.
    list.push_back(p);
  }
  for (Pending& p : list) {
    // A return of 2 means the definition was refused. Properties defined earlier in this loop stay
    // on target.
    if (JS_DefineProperty(target, p.name.c_str(), &p.descriptor, true) == 2) {
      freeList();
      JS_ThrowTypeError("NoMessage");
      return false;
    }
  }
  freeList();
  return true;
}

BUILTIN(F_ObjectCreate) {
  // null is a valid prototype and gives an object with an empty chain; undefined or a missing
  // argument is a TypeError.
  if (argc < 1 || (arg[0].Kind() != VALUE_OBJECT && arg[0].Kind() != VALUE_NULL)) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  RValue_Free(&result);
  JS_NewObject(&result);
  result.obj->prototype = arg[0].Kind() == VALUE_OBJECT ? arg[0].obj : nullptr;
  // The prototype pointer was stored directly, so the collector has to be told of the new
  // reference.
  if (result.obj->prototype) GC_WriteBarrier(result.obj, result.obj->prototype);
  if (argc >= 2) {
    // DefineAll reads properties and builds descriptors, during which a collection could happen,
    // so the new object is rooted meanwhile. A failure needs no handling here because DefineAll
    // raises the TypeError itself.
    GC_RootPush(result.obj);
    DefineAll(result.obj, &arg[1]);
    GC_RootPop();
  }
}

BUILTIN(F_ObjectDefineProperties) {
  VXObjectBase* o = NeedObject(argc, arg);
  if (!o) return;
  if (argc < 2) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  if (DefineAll(o, &arg[1])) ReturnArgument0(result, arg);
}

BUILTIN(F_ObjectDefineProperty) {
  VXObjectBase* o = NeedObject(argc, arg);
  if (!o) return;
  int status = 0;
  RValue undefinedValue;
  RValue_MakeUndefined(&undefinedValue);
  // A missing name argument counts as undefined and so names the property "undefined".
  const std::string name = NameText(argc > 1 ? &arg[1] : &undefinedValue, &status);
  // With JS_THROWN an exception is already under way, so no TypeError is raised over it.
  if (status == JS_THROWN) return;
  RValue desc;
  if (status != 0 || JS_ToPropertyDescriptor(&desc, argc > 2 ? &arg[2] : &undefinedValue) != 0) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  const int r = JS_DefineProperty(o, name.c_str(), &desc, true);
  RValue_Free(&desc);
  if (r == 2) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  ReturnArgument0(result, arg);
}

// Shared by freeze and seal. Attributes travel in the flags of the property value, so each own
// property is read, loses the given bits and is defined again. A property with PROP_ALL stays
// enumerable after a freeze but is no longer writable or configurable; a seal leaves it writable.
void ClearAttributes(RValue& result, int argc, RValue* arg, uint32_t bits) {
  VXObjectBase* o = NeedObject(argc, arg);
  if (!o) return;
  for (const std::string& name : OwnNames(o, false)) {
    RValue v;
    JS_GetOwnProperty(o, &v, name.c_str());
    v.flags &= ~bits;
    const int r = JS_DefineOwnProperty(o, name.c_str(), &v, true);
    RValue_Free(&v);
    // A refusal ends the loop with the earlier properties already changed and the extensible flag
    // not yet cleared.
    if (r == 2) {
      JS_ThrowTypeError("NoMessage");
      return;
    }
  }
  o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
  ReturnArgument0(result, arg);
}

BUILTIN(F_ObjectFreeze) { ClearAttributes(result, argc, arg, PROP_CONFIGURABLE | PROP_WRITABLE); }
BUILTIN(F_ObjectSeal) { ClearAttributes(result, argc, arg, PROP_CONFIGURABLE); }

BUILTIN(F_ObjectGetOwnPropertyDescriptor) {
  VXObjectBase* o = NeedObject(argc, arg);
  if (!o) return;
  int status = 0;
  RValue undefinedValue;
  RValue_MakeUndefined(&undefinedValue);
  const std::string name = NameText(argc > 1 ? &arg[1] : &undefinedValue, &status);
  if (status == JS_THROWN) return;
  if (status != 0) {
    JS_ThrowTypeError("Could not convert property name to a string");
    return;
  }
  RValue v;
  JS_GetOwnProperty(o, &v, name.c_str());
  RValue_Free(&result);
  JS_FromPropertyDescriptor(&result, &v);
  RValue_Free(&v);
}

void NamesArray(RValue& result, int argc, RValue* arg, bool enumerableOnly) {
  VXObjectBase* o = NeedObject(argc, arg);
  if (!o) return;
  const std::vector<std::string> names = OwnNames(o, enumerableOnly);
  RValue_Free(&result);
  JS_NewArray(&result, static_cast<int32_t>(names.size()));
  // The strings are written straight into the element store, which must have room for names.size()
  // slots; the count is set after they have been filled in.
  VXObjectBase* store = JS_ElementStore(result.obj);
  for (size_t i = 0; i < names.size(); ++i) {
    RValue_MakeString(&store->slots[i], names[i].c_str());
    store->slots[i].flags = PROP_ALL;
  }
  store->slotCount = static_cast<int32_t>(names.size());
}

BUILTIN(F_ObjectGetOwnPropertyNames) { NamesArray(result, argc, arg, false); }
BUILTIN(F_ObjectKeys) { NamesArray(result, argc, arg, true); }

BUILTIN(F_ObjectGetPrototypeOf) {
  VXObjectBase* o = NeedObject(argc, arg);
  if (!o) return;
  RValue_Free(&result);
  RValue_MakeObjectRef(&result, o->prototype);
}

BUILTIN(F_ObjectIsExtensible) {
  if (VXObjectBase* o = NeedObject(argc, arg)) RValue_SetBool(&result, o->IsExtensible());
}

void TestAttributes(RValue& result, int argc, RValue* arg, bool frozen) {
  VXObjectBase* o = NeedObject(argc, arg);
  if (!o) return;
  RValue_SetBool(&result, false);
  for (const std::string& name : OwnNames(o, true)) {
    RValue v;
    JS_GetOwnProperty(o, &v, name.c_str());
    const bool configurable = (v.flags & PROP_CONFIGURABLE) != 0;
    // An accessor pair has no writable attribute, so the bit is ignored for it.
    const bool writable = (v.flags & PROP_WRITABLE) != 0 && !JS_IsAccessorPair(&v);
    RValue_Free(&v);
    if (configurable || (frozen && writable)) return;
  }
  // Writing real is enough because RValue_SetBool has already set the kind. An extensible object
  // is neither sealed nor frozen, even with no properties.
  result.real = o->IsExtensible() ? 0.0 : 1.0;
}

BUILTIN(F_ObjectIsFrozen) { TestAttributes(result, argc, arg, true); }
BUILTIN(F_ObjectIsSealed) { TestAttributes(result, argc, arg, false); }

BUILTIN(F_ObjectPreventExtensions) {
  VXObjectBase* o = NeedObject(argc, arg);
  if (!o) return;
  o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
  ReturnArgument0(result, arg);
}

// ---- Object prototype methods ---------------------------------------------------------------------------
BUILTIN(F_ObjectProtoHasOwnProperty) {
  int status = 0;
  RValue undefinedValue;
  RValue_MakeUndefined(&undefinedValue);
  const std::string name = NameText(argc > 0 ? &arg[0] : &undefinedValue, &status);
  RValue v;
  JS_GetOwnProperty(Self(self), &v, name.c_str());
  RValue_SetBool(&result, v.Kind() != VALUE_UNSET);
  RValue_Free(&v);
}

BUILTIN(F_ObjectProtoIsPrototypeOf) {
  RValue_SetBool(&result, false);
  if (argc < 1 || arg[0].Kind() != VALUE_OBJECT || !arg[0].obj) return;
  // The walk starts at the prototype of the argument, so an object does not count as its own
  // prototype.
  for (VXObjectBase* o = arg[0].obj->prototype; o; o = o->prototype)
    if (o == Self(self)) {
      result.real = 1.0;
      return;
    }
}

BUILTIN(F_ObjectProtoPropertyIsEnumerable) {
  int status = 0;
  RValue undefinedValue;
  RValue_MakeUndefined(&undefinedValue);
  const std::string name = NameText(argc > 0 ? &arg[0] : &undefinedValue, &status);
  RValue v;
  JS_GetOwnProperty(Self(self), &v, name.c_str());
  const bool yes = v.Kind() != VALUE_UNDEFINED && v.Kind() != VALUE_UNSET && (v.flags & PROP_ENUMERABLE);
  RValue_Free(&v);
  RValue_SetReal(&result, yes ? 1.0 : 0.0);
}

// Calls whichever toString the receiver finds, own or inherited, so an override is used here too.
BUILTIN(F_ObjectProtoToLocaleString) {
  RValue t;
  JS_GetProperty(Self(self), &t, "toString");
  if (!JS_IsCallable(&t)) {
    RValue_Free(&t);
    JS_ThrowTypeError("NoMessage");
    return;
  }
  // The cast relies on JS_IsCallable, which accepts an object just when its kind is
  // OBJECT_KIND_SCRIPTREF.
  JS_CallFunction(Self(self), &result, static_cast<CScriptRef*>(t.obj), 0, nullptr);
  RValue_Free(&t);
}

BUILTIN(F_ObjectProtoToString) {
  // The class name decides the text: a Boolean wrapper gives "[object Boolean]", and a null
  // receiver or class name gives "[object Object]".
  const char* cls = self && Self(self)->className ? Self(self)->className : "Object";
  char text[256];
  std::snprintf(text, sizeof text, "%s%s%s", "[object ", cls, "]");
  RValue_SetString(&result, text);
}

// Returns the receiver itself, which is not a primitive, so JS_Object_DefaultValue moves on to
// toString when it has tried this method first.
BUILTIN(F_ObjectProtoValueOf) {
  RValue_Free(&result);
  RValue_MakeObjectRef(&result, Self(self));
}

void AddMethod(VXObjectBase* owner, const char* name, JSBuiltin routine, int32_t length) {
  JS_AddMethod(owner, name, routine, length, PROP_HIDDEN);
}

// Builds the Object prototype and constructor and ties them together: the prototype slot of the
// constructor refers to proto, and "constructor" on proto refers back. Methods for instances go on
// proto, functions such as keys on the constructor.
void JS_Object_Init() {
  VXObjectBase* proto = JS_NewPlainObject();
  proto->prototype = nullptr;
  proto->className = "[[Object]]";
  // g_JS.objectPrototype is a registered root, so storing proto there first keeps it alive during
  // the allocations below.
  g_JS.objectPrototype = proto;
  CScriptRef* ctor = JS_NewBuiltinFunction(F_ObjectCall, 1);
  JS_SetConstructEntry(ctor, ObjectConstruct);
  RValue_MakeObjectRef(&g_builtins.objectFunction, ctor);
  RValue pv;
  RValue_MakeObjectRef(&pv, proto);
  pv.flags = PROP_HIDDEN;
  RValue* slot0 = JS_InternalSlot(ctor, JS_SLOT_PROTOTYPE);
  RValue_Free(slot0);
  *slot0 = pv;
  // The slot was overwritten by a struct copy, which tells the collector nothing, so the barrier
  // is raised by hand.
  GC_WriteBarrier(ctor, proto);
  proto->AddMemberObject("constructor", ctor, PROP_HIDDEN);
  AddMethod(proto, "toString", F_ObjectProtoToString, 0);
  AddMethod(proto, "toLocaleString", F_ObjectProtoToLocaleString, 0);
  AddMethod(proto, "valueOf", F_ObjectProtoValueOf, 0);
  AddMethod(proto, "hasOwnProperty", F_ObjectProtoHasOwnProperty, 0);
  AddMethod(proto, "isPrototypeOf", F_ObjectProtoIsPrototypeOf, 0);
  AddMethod(proto, "propertyIsEnumerable", F_ObjectProtoPropertyIsEnumerable, 0);
  AddMethod(ctor, "getPrototypeOf", F_ObjectGetPrototypeOf, 1);
  AddMethod(ctor, "getOwnPropertyDescriptor", F_ObjectGetOwnPropertyDescriptor, 2);
  AddMethod(ctor, "getOwnPropertyNames", F_ObjectGetOwnPropertyNames, 1);
  AddMethod(ctor, "create", F_ObjectCreate, 2);
  AddMethod(ctor, "defineProperty", F_ObjectDefineProperty, 3);
  AddMethod(ctor, "defineProperties", F_ObjectDefineProperties, 2);
  AddMethod(ctor, "seal", F_ObjectSeal, 1);
  AddMethod(ctor, "freeze", F_ObjectFreeze, 1);
  AddMethod(ctor, "preventExtensions", F_ObjectPreventExtensions, 1);
  AddMethod(ctor, "isSealed", F_ObjectIsSealed, 1);
  AddMethod(ctor, "isFrozen", F_ObjectIsFrozen, 1);
  AddMethod(ctor, "isExtensible", F_ObjectIsExtensible, 1);
  AddMethod(ctor, "keys", F_ObjectKeys, 1);
  // JS_InitFunction runs before proto exists, so the link from the function prototype to the
  // Object prototype is made here.
  if (g_JS.functionPrototype) g_JS.functionPrototype->prototype = proto;
  if (VXObjectBase* global = g_InstanceStorage.globalObject()) global->AddMemberObject("Object", ctor, 0);
}

}  // namespace

// Registers the address, not the object, so slot must stay valid for as long as the collector and
// JS_ClearGlobals can use it. A slot registered before is ignored, which lets set-up code run
// again.
void JS_KeepObject(VXObjectBase** slot) {
  for (VXObjectBase** k : KeptObjects())
    if (k == slot) return;
  KeptObjects().push_back(slot);
  GC_AddRootObject(slot);
}

void JS_AddMethod(VXObjectBase* owner, const char* name, JSBuiltin routine, int32_t length, uint32_t flags) {
  // Creating the function object may start a collection, so owner is rooted until the method is
  // attached.
  GC_RootPush(owner);
  owner->AddMemberObject(name, JS_NewBuiltinFunction(routine, length), flags);
  GC_RootPop();
}

void JS_SetPrototypeSlot(VXObjectBase* function, VXObjectBase* object, uint32_t flags) {
  RValue* slot0 = JS_InternalSlot(function, JS_SLOT_PROTOTYPE);
  RValue_Free(slot0);
  RValue_MakeObjectRef(slot0, object);
  slot0->flags = flags;
  if (object) GC_WriteBarrier(function, object);
}

VXObjectBase* JS_GlobalThis() { return g_InstanceStorage.globalObject(); }

void JS_AddGlobal(const char* name, VXObjectBase* value, uint32_t flags) {
  // Without a global object the call does nothing.
  if (VXObjectBase* global = JS_GlobalThis()) {
    global->AddMemberObject(name, value, flags);
    if (value) GC_WriteBarrier(global, value);
  }
}

void JS_AddGlobalValue(const char* name, const RValue* value, uint32_t flags) {
  if (VXObjectBase* global = JS_GlobalThis()) {
    global->AddMemberValue(name, value, flags);
    if (value->Kind() == VALUE_OBJECT && value->obj) GC_WriteBarrier(global, value->obj);
  }
}

void JS_InitBuiltins() {
  // Roots are registered by address and once. The prototypes may still be null at this point; the
  // set-up steps below fill them in.
  if (!g_builtins.rooted) {
    g_builtins.rooted = true;
    RValue_MakeUndefined(&g_builtins.objectFunction);
    GC_AddRootValue(&g_builtins.objectFunction);
    GC_AddRootObject(&g_JS.objectPrototype);
    GC_AddRootObject(&g_JS.functionPrototype);
    GC_AddRootObject(&g_JS.arrayPrototype);
    GC_AddRootObject(&g_JS.booleanPrototype);
    for (VXObjectBase*& p : g_JS.errorPrototypes) GC_AddRootObject(&p);
  }
  // The order matters: JS_Object_Init uses the function prototype and the global object if they
  // are there, so it follows the function and global set-up.
  JS_InitFunction();
  JS_InitGlobal();
  JS_Object_Init();
  JS_InitArray();
  JS_String_Init();
  JS_Math_Init();
  JS_InitBoolean();
  JS_InitErrors();
  JS_Number_Init();
  JS_InitDate();
  JS_RegExp_Init();
  JS_JSON_Init();
}

// Installed as the clearGlobals hook of the collector. It drops references without destroying
// objects, and the root registrations stay, so JS_InitBuiltins can fill the same addresses again.
void JS_ClearGlobals() {
  g_JS.objectPrototype = nullptr;
  g_JS.functionPrototype = nullptr;
  g_JS.arrayPrototype = nullptr;
  g_JS.booleanPrototype = nullptr;
  for (VXObjectBase*& p : g_JS.errorPrototypes) p = nullptr;
  for (VXObjectBase** k : KeptObjects()) *k = nullptr;
  JS_ClearException();
  RValue_MakeUndefined(&g_builtins.objectFunction);
}

// ---- the core's rows ----------------------------------------------------------------------------------
RValue* JS_FindSlot(VXObjectBase* o, int32_t slot) {
  RValue* own = JS_OwnSlot(o, slot);
  if (own && own->Kind() != VALUE_UNSET) return own;
  int depth = 0;
  // The limit of 10000 steps makes the walk end even if the prototype chain loops back on itself.
  for (VXObjectBase* p = o->prototype; p && depth < 10000; p = p->prototype, ++depth)
    if (RValue* c = JS_OwnSlot(p, slot); c && c->Kind() != VALUE_UNSET) return c;
  // Nothing was set along the chain: the caller gets the object's own unset slot, or null if there
  // is none, and must expect both.
  return own;
}

namespace {

// A member written by game code (s.x = v) is an ordinary property: enumerable, writable
// and configurable from its first store.
RValue* GetSlot(VXObjectBase* o, int32_t slot) {
  if (o->slots && slot >= 0 && slot < o->slotCount) return &o->slots[slot];
  RValue* cell = o->GetMapSlot(slot);
  // Just an unset cell gets the flags, so a later store does not undo attributes that freeze or
  // seal has cleared.
  if (cell->Kind() == VALUE_UNSET) cell->flags = PROP_ALL;
  return cell;
}

// Wraps a runtime function in a new function object. result is untouched if the name is unknown,
// its id lies in the script range or the row has no routine.
void BuiltinMethod(RValue* result, const char* name) {
  int32_t id = -1;
  const BuiltinFunctionRow* row = Function_Find(name, &id) && id >= 0 && id < FUNCTION_ID_SCRIPT_BASE ? Function_Row(id) : nullptr;
  if (!row || !row->function) return;
  RValue_Free(result);
  RValue_MakeObjectRef(result, JS_NewBuiltinFunction(row->function, row->argumentCount));
}

}  // namespace

void ScriptObjects_Install() {
  GCRuntime runtime{};
  runtime.findDispose = [](VXObjectBase* o, RValue* fn) {
    JS_GetProperty(o, fn, "dispose");
    return JS_IsCallable(fn);
  };
  runtime.call = JS_Call;
  runtime.clearGlobals = JS_ClearGlobals;
  GC_Install(runtime);
  // Works on a copy of the current table, so entries not assigned below keep their values when it
  // is set back. The file services further down are handled the same way.
  ScriptObjects c = g_ScriptObjects;
  c.isFunction = [](VXObjectBase* o) { return JS_IsFunction(o); };
  c.isCallable = [](const RValue* v) { return v->Kind() == VALUE_OBJECT && JS_IsFunction(v->obj); };
  c.getProperty = JS_GetProperty;
  c.call = JS_Call;
  c.toNumber = [](RValue* result, const RValue* v) { JS_ToNumber(result, v); };
  c.findSlot = JS_FindSlot;
  c.plainFindSlot = JS_FindSlot;
  c.getSlot = GetSlot;
  c.isAccessor = JS_IsAccessorPair;
  c.callGetter = [](VXObjectBase* self, RValue* result, RValue* pair) { JS_CallGetter(self, result, pair); };
  c.callSetter = [](VXObjectBase* self, RValue* value, RValue* pair) { JS_CallSetter(self, value, pair); };
  c.builtinMethod = BuiltinMethod;
  c.initBuiltins = JS_InitBuiltins;
  c.initResources = JS_Resource_Init;
  c.addInstanceMembers = JS_AddInstanceMembers;
  ScriptObjects_Set(c);
  FilesServices f = Files_GetServices();
  f.structToJSON = JS_ObjectToJSON;
  Files_SetServices(f);
}
