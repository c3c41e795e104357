// The object model: plain objects, own and inherited lookup, define with attributes,
// delete, descriptors, enumeration, [[Put]] and the same-value test.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/robin_hood.h"
#include "core/rvalue.h"
#include "core/variables.h"
#include "gamedata/code_chunks.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"

// Implements property access on script objects along the lines of the ECMAScript 5 algorithms,
// with g_JS as the shared state that holds the prototypes. A property is an RValue whose flags
// hold its attributes; the unset kind means there is no property, and an accessor is an object
// with the getter in slot 0 and the setter in slot 1. Reading, defining and deleting go through
// hooks found on the object or its prototypes, while JS_Put decides between calling a setter and
// defining a value. Lookups fill an RValue that the caller has to free. JS_PropertyIterator walks
// the members, then the array elements, then the prototypes.
JSRealm g_JS;

namespace {

typedef void (*GetHook)(VXObjectBase*, RValue*, const char*);
typedef int (*DefineHook)(VXObjectBase*, const char*, RValue*, bool);
typedef void (*DeleteHook)(VXObjectBase*, RValue*, const char*, bool);

// An object without its own hook uses the nearest one up its prototype chain. Unlike the define
// and delete lookups there is no default, so JS_GetOwnProperty then reports the property as unset.
GetHook FindGetHook(VXObjectBase* o) {
  for (; o; o = o->prototype)
    if (o->getOwnProperty) return o->getOwnProperty;
  return nullptr;
}

// The hook may come from a prototype, but callers still pass it the original object.
DefineHook FindDefineHook(VXObjectBase* o) {
  for (; o; o = o->prototype)
    if (o->defineProperty) return o->defineProperty;
  return JS_DefineOwnProperty;
}

DeleteHook FindDeleteHook(VXObjectBase* o) {
  for (; o; o = o->prototype)
    if (o->deleteProperty) return o->deleteProperty;
  return JS_DeleteProperty;
}

// Treats a property holding undefined like a missing one. Code that has to tell the two apart,
// such as JS_Put, compares with VALUE_UNSET instead.
bool Absent(const RValue* v) { return v->Kind() == VALUE_UNDEFINED || v->Kind() == VALUE_UNSET; }

// A slot's value is replaced by a copy of d with the given flags word; the container is
// on the root stack so the write barrier charges it.
void StoreSlot(VXObjectBase* o, RValue* slot, const RValue* d, uint32_t flags) {
  GC_RootPush(o);
  // The old value is released before the copy, so d must not be the slot itself.
  RValue_Free(slot);
  RValue_Copy(slot, d);
  slot->flags = flags;
  GC_ValueBarrier(o, d);
  GC_RootPop();
}

// Null and empty text fail, as do "-1" and "1.5", while leading zeros pass, so "007" is later read
// as index 7.
bool DigitsOnly(const char* s) {
  if (!s || !*s) return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

void MakeStringValue(RValue* v, const char* text) { RValue_MakeString(v, text); }

}  // namespace

// ---- creation ----------------------------------------------------------------------------------------
VXObjectBase* JS_NewPlainObject() {
  VXObjectBase* o = VXObjectBase::Alloc(Code_Variable_InstanceCount(), VALUE_UNSET, false);
  o->prototype = g_JS.objectPrototype;
  // The prototype is still null while the very first objects are made, hence the test.
  if (g_JS.objectPrototype) GC_WriteBarrier(o, g_JS.objectPrototype);
  // Without this flag JS_DefineOwnProperty refuses to add any new property.
  o->flags |= OBJECT_FLAG_EXTENSIBLE;
  o->className = "Object";
  o->getOwnProperty = JS_DefaultGetOwnProperty;
  o->deleteProperty = JS_DeleteProperty;
  o->defineProperty = JS_DefineOwnProperty;
  return o;
}

// Overwrites out without releasing it, so a caller reusing a value has to free that first, as
// JS_JSONToValue does.
void JS_NewObject(RValue* out) {
  out->bits = 0;
  out->obj = JS_NewPlainObject();
  out->flags = 0;
  out->kind = VALUE_OBJECT;
}

// Both halves start unset, which means "not specified"; JS_DefineOwnProperty relies on this when
// it compares two pairs.
VXObjectBase* JS_NewAccessorPair() {
  VXObjectBase* pair = VXObjectBase::Alloc(2, VALUE_UNSET, true);
  pair->objectKind = OBJECT_KIND_ACCESSOR;
  for (int32_t i = 0; i < 2; ++i) RValue_MakeUnset(&pair->slots[i]);
  return pair;
}

bool JS_IsAccessorPair(const RValue* v) {
  return v->Kind() == VALUE_OBJECT && v->obj && v->obj->objectKind == OBJECT_KIND_ACCESSOR;
}

// Undefined counts as data. Only unset, which describes attributes without a value, and accessor
// pairs do not.
bool JS_IsDataValue(const RValue* v) { return v->Kind() != VALUE_UNSET && !JS_IsAccessorPair(v); }
bool JS_IsGenericDescriptor(const RValue* v) { return v->Kind() == VALUE_UNSET; }

VXObjectBase* JS_ElementStore(VXObjectBase* o) {
  // Only arrays and "Arguments" objects keep elements: slot 1 of other objects is an
  // ordinary member.
  if (!o || !o->className || (std::strcmp(o->className, "Array") != 0 && std::strcmp(o->className, "Arguments") != 0))
    return nullptr;
  RValue* s = o->map ? o->FindMapSlot(JS_SLOT_ELEMENTS) : nullptr;
  return s && s->Kind() == VALUE_OBJECT ? s->obj : nullptr;
}

// ---- lookup ------------------------------------------------------------------------------------------
void JS_DefaultGetOwnProperty(VXObjectBase* o, RValue* out, const char* name) {
  RValue_MakeUnset(out);
  if (!o->map) return;
  const int32_t id = Code_Variable_FindSlot(o, name);
  if (id < 0) return;
  if (const RValue* v = static_cast<const RValue*>(o->map->Find(id))) {
    RValue_Copy(out, v);
    // The flags tell JS_DefineOwnProperty and the descriptor functions which attributes the
    // property has.
    out->flags = v->flags;
  }
}

void JS_GetOwnProperty(VXObjectBase* o, RValue* out, const char* name) {
  RValue_MakeUnset(out);
  if (GetHook h = FindGetHook(o)) h(o, out, name);
}

void JS_GetProperty(VXObjectBase* o, RValue* out, const char* name) {
  RValue_MakeUnset(out);
  for (; o; o = o->prototype) {
    if (GetHook h = FindGetHook(o)) h(o, out, name);
    // Only unset continues the walk: an own property that holds undefined hides one of the same
    // name on a prototype.
    if (out->Kind() != VALUE_UNSET) return;
  }
}

void JS_Get(VXObjectBase* o, RValue* out, const char* name) {
  JS_GetProperty(o, out, name);
  if (Absent(out) || !JS_IsAccessorPair(out)) return;
  // The pair is kept aside because out is about to be reused for the getter's answer. The getter
  // is called on o, the object first asked, even when a prototype supplied the pair. A pair
  // without a getter reads as undefined.
  RValue pair = *out;
  const RValue& getter = pair.obj->slots[0];
  if (Absent(&getter)) {
    RValue_MakeUndefined(out);
    return;
  }
  RValue_MakeReal(out, 0.0);
  JS_CallGetter(o, out, &pair);
}

// ---- define, delete ------------------------------------------------------------------------------------
int JS_DefineOwnProperty(VXObjectBase* O, const char* name, RValue* D, bool throwFlag) {
  // Nothing is thrown here. The return value is 1 for success, and a refusal is 0, or 2 when the
  // caller asked for errors, so raising one is left to the caller.
  const int refused = throwFlag ? 2 : 0;
  RValue current;
  JS_GetOwnProperty(O, &current, name);
  const uint32_t dflags = D->flags;
  if (Absent(&current)) {
    RValue_Free(&current);
    if (!O->IsExtensible()) return refused;
    const int32_t id = Code_Variable_FindSlot(O, name);
    if (id < 0) return 1;
    StoreSlot(O, O->SlotPtr(id), D, dflags);
    return 1;
  }
  // Storing the same value with the same attributes would change nothing, so it succeeds even on a
  // locked property.
  if (D->Kind() == VALUE_UNSET || (JS_SameValue(&current, D) && current.flags == dflags)) {
    RValue_Free(&current);
    return 1;
  }
  const uint32_t cflags = current.flags;
  int result = -1;
  // A property that is not configurable can neither become configurable nor turn from hidden to
  // enumerable.
  if (!(cflags & PROP_CONFIGURABLE)) {
    if ((dflags & PROP_CONFIGURABLE) || ((dflags & PROP_ENUMERABLE) && !(cflags & PROP_ENUMERABLE))) result = refused;
  }
  uint32_t newflags = dflags;
  if (result < 0) {
    const bool cData = JS_IsDataValue(&current), dData = JS_IsDataValue(D);
    if (cData != dData) {
      // When data turns into an accessor or back, enumerable and configurable survive only if the
      // old property had them. If the old one is configurable but not enumerable and all three
      // attributes are requested, configurable and writable stay and enumerable is dropped.
      if (!(cflags & PROP_CONFIGURABLE)) result = refused;
      else newflags = dflags & (cflags | ~(PROP_ENUMERABLE | PROP_CONFIGURABLE));
    } else if (cData && dData && !(cflags & PROP_CONFIGURABLE) && !(cflags & PROP_WRITABLE)) {
      // A locked, read-only value accepts only a redefinition with the same value that does not
      // ask for writable.
      if ((dflags & PROP_WRITABLE) || !JS_SameValue(&current, D)) result = refused;
    } else if (!cData && !dData && !(cflags & PROP_CONFIGURABLE)) {
      // Accessor over accessor: a non-configurable one keeps its getter and setter.
      const RValue* c = current.obj->slots;
      const RValue* d = D->obj->slots;
      for (int i = 0; i < 2; ++i)
        if (d[i].Kind() != VALUE_UNSET && (c[i].Kind() != d[i].Kind() || c[i].obj != d[i].obj)) result = refused;
    }
  }
  // Released only now, because the comparison above reads the pair through current.
  RValue_Free(&current);
  if (result >= 0) return result;
  const int32_t id = Code_Variable_LookupSlot(O, name);
  if (id < 0) {
    O->AddMemberValue(name, D, newflags);
    return 1;
  }
  StoreSlot(O, O->SlotPtr(id), D, newflags);
  return 1;
}

int JS_DefineProperty(VXObjectBase* O, const char* name, RValue* value, bool throwFlag) {
  return FindDefineHook(O)(O, name, value, throwFlag);
}

void JS_DeleteProperty(VXObjectBase* O, RValue* out, const char* name, bool strict) {
  // Starts as true, so deleting a name that does not exist succeeds. Later refusals change only
  // the number, as the bool kind is already in place.
  RValue_MakeBool(out, true);
  if (DigitsOnly(name) && O->className &&
      (std::strcmp(O->className, "Array") == 0 || std::strcmp(O->className, "Arguments") == 0)) {
    // Deleting an element leaves a gap and does not shorten the array: removing index 1 of three
    // leaves three slots with undefined in the middle. strtoll stops at its maximum for huge
    // numbers, so they land in the out-of-range branch and give false.
    const long long index = std::strtoll(name, nullptr, 10);
    VXObjectBase* store = JS_ElementStore(O);
    if (store && index >= 0 && index < store->slotCount) {
      RValue* e = store->SlotPtr(static_cast<int32_t>(index));
      RValue_Free(e);
      RValue_MakeUndefined(e);
    } else {
      out->real = 0.0;
    }
    return;
  }
  const int32_t id = Code_Variable_LookupSlot(O, name);
  if (id < 0) return;
  RValue* slot = O->slots && id < O->slotCount ? &O->slots[id] : (O->map ? O->FindMapSlot(id) : nullptr);
  if (!slot || slot->Kind() == VALUE_UNSET) return;
  if (!(slot->flags & PROP_CONFIGURABLE)) {
    if (strict) JS_ThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
    out->real = 0.0;
    return;
  }
  RValue_Free(slot);
  // The cell stays where it is but becomes unset, which lookups and the iterator both read as no
  // property.
  RValue_MakeUnset(slot);
}

void JS_Delete(VXObjectBase* O, RValue* out, const char* name, bool strict) { FindDeleteHook(O)(O, out, name, strict); }

// ---- descriptors -----------------------------------------------------------------------------------------
void JS_FromPropertyDescriptor(RValue* out, const RValue* P) {
  // No property means no descriptor, so the answer is undefined and not an empty object.
  if (Absent(P)) {
    RValue_MakeUndefined(out);
    return;
  }
  JS_NewObject(out);
  VXObjectBase* o = out->obj;
  GC_RootPush(o);
  RValue v;
  // Defines one enumerable, writable and configurable field, then releases the value so that v can
  // be filled again.
  auto put = [&](const char* name, RValue* value) {
    value->flags = PROP_ALL;
    JS_DefineProperty(o, name, value, false);
    RValue_Free(value);
  };
  if (JS_IsAccessorPair(P)) {
    for (int i = 0; i < 2; ++i) {
      // A half that was never specified appears as a null object reference.
      RValue_MakeObjectRef(&v, P->obj->slots[i].Kind() == VALUE_UNSET ? nullptr : P->obj->slots[i].obj);
      put(i == 0 ? "get" : "set", &v);
    }
  } else {
    RValue_Copy(&v, P);
    put("value", &v);
    RValue_MakeBool(&v, (P->flags & PROP_WRITABLE) != 0);
    put("writable", &v);
  }
  RValue_MakeBool(&v, (P->flags & PROP_ENUMERABLE) != 0);
  put("enumerable", &v);
  RValue_MakeBool(&v, (P->flags & PROP_CONFIGURABLE) != 0);
  put("configurable", &v);
  GC_RootPop();
}

// Returns 0 when a descriptor was built and 1 when D is not a usable one, leaving any error to the
// caller. The result is a data value, an accessor pair or undefined, with the attributes in its
// flags.
int JS_ToPropertyDescriptor(RValue* out, const RValue* D) {
  if (D->Kind() != VALUE_OBJECT || !D->obj) return 1;
  VXObjectBase* d = D->obj;
  RValue_MakeUndefined(out);
  uint32_t flags = 0;
  bool isData = false;
  RValue m;
  // The first lookup only tests presence and runs no getter, so a field holding undefined still
  // counts as given. The second fetches the value through any getter. When it returns true, m is
  // filled and must be released or handed on.
  auto probe = [&](const char* name) {
    JS_GetProperty(d, &m, name);
    const bool present = m.Kind() != VALUE_UNSET;
    RValue_Free(&m);
    if (present) JS_Get(d, &m, name);
    return present;
  };
  if (probe("value")) {
    RValue_Free(out);
    *out = m;
    isData = true;
  }
  if (probe("enumerable")) {
    if (JS_ToBoolean(&m)) flags |= PROP_ENUMERABLE;
    RValue_Free(&m);
  }
  if (probe("configurable")) {
    if (JS_ToBoolean(&m)) flags |= PROP_CONFIGURABLE;
    RValue_Free(&m);
  }
  if (probe("writable")) {
    isData = true;
    if (JS_ToBoolean(&m)) flags |= PROP_WRITABLE;
    RValue_Free(&m);
  }
  for (int half = 0; half < 2; ++half) {
    if (!probe(half == 0 ? "get" : "set")) continue;
    // A getter or setter may not be combined with "value" or "writable". This works because both
    // were probed earlier, so isData is final by now.
    if ((!JS_IsCallable(&m) && m.Kind() != VALUE_UNDEFINED) || isData) {
      RValue_Free(&m);
      out->flags = flags;
      return 1;
    }
    // Whichever half is found first creates the pair and the second one joins it.
    if (!JS_IsAccessorPair(out)) {
      RValue_Free(out);
      RValue_MakeObjectRef(out, JS_NewAccessorPair());
    }
    RValue& slot = out->obj->slots[half];
    // An explicit undefined is stored as an accessor with zero bits, which differs from the unset
    // kind of a half that was not mentioned.
    slot.bits = m.Kind() == VALUE_OBJECT ? m.bits : 0;
    slot.flags = 0;
    slot.kind = VALUE_ACCESSOR;
    if (m.Kind() == VALUE_OBJECT && m.obj) GC_WriteBarrier(out->obj, m.obj);
  }
  // Set last, since storing the value or the pair in out replaces its flags.
  out->flags = flags;
  return 0;
}

// ---- [[Put]] and same value ------------------------------------------------------------------------------
int JS_Put(VXObjectBase* O, RValue* V, const char* name, bool throwFlag) {
  if (!JS_CanPut(O, name)) {
    if (throwFlag) JS_ThrowTypeError("NoMessage");
    return 0;
  }
  RValue own;
  JS_GetOwnProperty(O, &own, name);
  // Without an own data value the whole chain is searched, and a setter found there is called on
  // O. An inherited plain value is not changed: O gets its own property with all attributes, which
  // hides it.
  if (own.Kind() == VALUE_UNSET || JS_IsAccessorPair(&own)) {
    RValue_Free(&own);
    RValue d;
    JS_GetProperty(O, &d, name);
    if (JS_IsAccessorPair(&d)) {
      JS_CallSetter(O, V, &d);
      RValue_Free(&d);
      return 1;
    }
    RValue_Free(&d);
    const uint32_t saved = V->flags;
    V->flags = PROP_ALL;
    const int r = JS_DefineProperty(O, name, V, throwFlag);
    V->flags = saved;
    return r;
  }
  const uint32_t saved = V->flags;
  // An assignment keeps the attributes of the existing property, so they travel in V's flags. V
  // belongs to the caller, and its own flags are put back afterwards.
  V->flags = own.flags;
  RValue_Free(&own);
  int r;
  if (O->className && std::strcmp(O->className, "Array") == 0) r = JS_Array_PutElement(O, V, name);
  else if (O->className && std::strcmp(O->className, "Arguments") == 0) r = JS_Arguments_PutElement(O, V, name);
  else r = JS_DefineProperty(O, name, V, throwFlag);
  V->flags = saved;
  return r;
}

bool JS_SameValue(const RValue* a, const RValue* b) {
  // No conversion takes place: the text "1" and the number 1 differ, as do an int32 and a double
  // of equal value.
  if (a->Kind() != b->Kind()) return false;
  switch (a->Kind()) {
    case VALUE_NUMBER:
    case VALUE_INT32:
    case VALUE_INT64: return a->real == b->real;
    case VALUE_STRING: {
      // A string value without text compares equal to an empty one.
      const char* x = RValue_GetCString(a);
      const char* y = RValue_GetCString(b);
      return std::strcmp(x ? x : "", y ? y : "") == 0;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL: return true;
    case VALUE_OBJECT: return a->obj == b->obj;
    case VALUE_BOOL: return (a->real != 0.0) == (b->real != 0.0);
    default: return false;
  }
}

// ---- enumeration -----------------------------------------------------------------------------------------
JS_PropertyIterator::JS_PropertyIterator(VXObjectBase* o, bool enumerable, bool walk)
    : object(o), enumerableOnly(enumerable), walkPrototypes(walk) {
  // State 0 reads the member map, 1 the array elements, and 2 means the object itself is finished.
  // A null object starts out finished.
  state = o && o->map ? 0 : (o && JS_ElementStore(o) ? 1 : 2);
}

JS_PropertyIterator::~JS_PropertyIterator() { delete nested; }

bool JS_PropertyIterator::Step(RValue* name, RValue* property) {
  RValue_MakeUnset(property);
  if (state == 0) {
    // position counts the entries already passed, and each step scans the map again from its
    // start: with position 2 two entries are skipped and the third is returned. No cursor is kept
    // between calls, but the cost grows with the square of the member count.
    int32_t cursor = -1, n = 0;
    RobinHoodMap::Entry* e = nullptr;
    while ((e = object->map->Next(&cursor)) && n < position) ++n;
    ++position;
    if (!e) {
      state = JS_ElementStore(object) ? 1 : 2;
      position = 0;
      return Step(name, property);
    }
    if (e->key < 0) {  // an internal slot: no property
      // The property stays unset, which makes Next skip this entry and ask for another.
      RValue_MakeUndefined(name);
      return true;
    }
    const char* text = Code_Variable_SlotName(static_cast<int32_t>(e->key));
    MakeStringValue(name, text ? text : "");
    const RValue* v = static_cast<const RValue*>(e->value);
    RValue_Copy(property, v);
    property->flags = v->flags;
    return true;
  }
  if (state == 1) {
    VXObjectBase* store = JS_ElementStore(object);
    if (store && position < store->slotCount) {
      char text[64];
      std::snprintf(text, sizeof text, "%d", position);
      MakeStringValue(name, text);
      const RValue* v = store->SlotPtr(position);
      RValue_Copy(property, v);
      property->flags = v->flags;
      if (++position >= store->slotCount) state = 2;
      return true;
    }
    state = 2;
    return false;
  }
  return false;
}

// Gives the next visible name, or false at the end. The caller owns the returned name and releases
// it.
bool JS_PropertyIterator::Next(RValue* name) {
  for (;;) {
    if (state == 2) {
      if (!walkPrototypes) return false;
      if (!nested) {
        if (!object->prototype) return false;
        nested = new JS_PropertyIterator(object->prototype, enumerableOnly, true);
        // The first object of the chain is passed down through all levels, so each prototype can
        // check its names against it.
        nested->start = start ? start : object;
      }
      if (nested->Next(name)) return true;
      delete nested;
      nested = nullptr;
      // Without this a further call would create a new nested iterator and list the prototypes
      // again.
      walkPrototypes = false;
      return false;
    }
    RValue property;
    if (!Step(name, &property)) continue;
    const char* text = RValue_GetCString(name);
    // Names starting with "[[", such as "[[PrimitiveValue]]", are internal and stay hidden from
    // scripts.
    bool skip = !text || (std::strlen(text) > 2 && text[0] == '[' && text[1] == '[') ||
                property.Kind() == VALUE_UNSET || (enumerableOnly && !(property.flags & PROP_ENUMERABLE));
    // A prototype's name is offered only if the first object resolves it to the same value. If an
    // object closer to the start overrides it with another value, the two lookups differ and the
    // name is skipped. JS_GetProperty is used so that no getter runs.
    if (!skip && start && text) {
      RValue a, b;
      JS_GetProperty(start, &a, text);
      JS_GetProperty(object, &b, text);
      skip = a.Kind() != b.Kind() || a.bits != b.bits;
      RValue_Free(&a);
      RValue_Free(&b);
    }
    RValue_Free(&property);
    if (!skip) return true;
    RValue_Free(name);
    RValue_MakeUndefined(name);
  }
}
