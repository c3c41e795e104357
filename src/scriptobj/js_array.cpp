// Script arrays: the element store behind Array and "Arguments" objects, the hooks through
// which index names reach it, the "length" accessor, the Array constructor and the Array
// prototype's methods with their quicksort.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/builtins.h"
#include "core/instance_storage.h"
#include "core/memory.h"
#include "core/rvalue.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"

namespace {

VXObjectBase* Self(CInstance* i) { return reinterpret_cast<VXObjectBase*>(i); }

// A null object or a null className gives false, so callers can test an object without checking it
// first.
bool IsClass(const VXObjectBase* o, const char* name) {
  return o && o->className && std::strcmp(o->className, name) == 0;
}

// Every character a decimal digit; the empty name counts (index 0).
bool IndexName(const char* name, int32_t* index) {
  // The value stops growing once it reaches 2147483647, so a long digit string cannot overflow,
  // yet the remaining characters are still checked. "4294967295" ends as 2147483647, "007" is
  // index 7, and "12a" is rejected.
  long long v = 0;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    if (v < 2147483647LL) v = v * 10 + (*p - '0');
  }
  *index = v > 2147483647LL ? 2147483647 : static_cast<int32_t>(v);
  return true;
}

void IndexText(char* buffer, uint32_t k) { std::snprintf(buffer, 32, "%u", k); }

// Grows a store's slot array to `capacity` slots, the new ones unset.
bool Reserve(VXObjectBase* store, int64_t capacity) {
  // Works on capacity alone and leaves slotCount to the caller. A request above 0x7ffffff0 is
  // refused with the store unchanged. Reallocation may move the buffer, so a pointer into
  // store->slots must not be kept across this call.
  if (capacity <= store->slotCapacity) return true;
  if (capacity > 0x7ffffff0) return false;
  const size_t bytes = sizeof(RValue) * static_cast<size_t>(capacity);
  store->slots = static_cast<RValue*>(store->slots ? VX_REALLOC(store->slots, bytes) : VX_ALLOC_CLEAR(bytes));
  for (int64_t i = store->slotCapacity; i < capacity; ++i) RValue_MakeUnset(&store->slots[i]);
  store->slotCapacity = static_cast<int32_t>(capacity);
  return true;
}

// Shrinks or grows the slot array to exactly n slots.
void Resize(VXObjectBase* store, int32_t n) {
  // The values above n are released first, because cutting the buffer does not release what the
  // slots hold. slotCount is not touched, so the caller has to set it to match.
  for (int32_t i = n; i < store->slotCapacity; ++i) RValue_Free(&store->slots[i]);
  if (n == 0) {
    VX_FREE(store->slots);
    store->slots = nullptr;
    store->slotCapacity = 0;
    return;
  }
  if (n < store->slotCapacity) {
    store->slots = static_cast<RValue*>(VX_REALLOC(store->slots, sizeof(RValue) * static_cast<size_t>(n)));
    store->slotCapacity = n;
    return;
  }
  Reserve(store, n);
}

// Goes through the property lookup, so it works for any object with a "length" and not just for
// arrays. A length of another kind, such as undefined or an object, counts as 0.
uint32_t LengthOf(VXObjectBase* o) {
  RValue len;
  JS_Get(o, &len, "length");
  uint32_t n = 0;
  if (len.Kind() == VALUE_NUMBER || len.Kind() == VALUE_INT32 || len.Kind() == VALUE_INT64 || len.Kind() == VALUE_BOOL ||
      len.Kind() == VALUE_STRING)
    n = VXGU32(&len, 0);
  RValue_Free(&len);
  return n;
}

void GetAt(VXObjectBase* o, uint32_t k, RValue* out) {
  char name[32];
  IndexText(name, k);
  JS_Get(o, out, name);
}

// Tells a hole from a stored undefined: VALUE_UNSET alone means absent. The methods below that
// move elements by name rely on this to carry holes along instead of turning them into undefined.
bool PresentAt(VXObjectBase* o, uint32_t k) {
  char name[32];
  IndexText(name, k);
  RValue v;
  JS_GetProperty(o, &v, name);
  const bool present = v.Kind() != VALUE_UNSET;
  RValue_Free(&v);
  return present;
}

void PutAt(VXObjectBase* o, uint32_t k, RValue* v) {
  char name[32];
  IndexText(name, k);
  JS_Put(o, v, name, false);
}

void DeleteAt(VXObjectBase* o, uint32_t k) {
  char name[32];
  IndexText(name, k);
  RValue out;
  JS_DeleteProperty(o, &out, name, true);
  RValue_Free(&out);
}

void PutLength(VXObjectBase* o, double n) {
  RValue v;
  RValue_MakeReal(&v, n);
  JS_Put(o, &v, "length", false);
}

// ---- the "length" accessor --------------------------------------------------------------------------------
BUILTIN(F_ArrayGetLength) {
  // The script-visible length is slotCount; slotCapacity is just the room allocated. An object
  // that is not an array reads as 0.
  VXObjectBase* store = IsClass(Self(self), "Array") ? JS_ElementStore(Self(self)) : nullptr;
  RValue_SetReal(&result, store ? store->slotCount : 0);
}

BUILTIN(F_ArraySetLength) {
  VXObjectBase* store = IsClass(Self(self), "Array") ? JS_ElementStore(Self(self)) : nullptr;
  if (!store || argc < 1) return;
  const uint32_t want = VXGU32(arg, 0);
  // The same ceiling as in Reserve, so the growth further down is not refused for its size.
  if (want > 0x7ffffff0u) {
    JS_ThrowRangeError("NoMessage");
    return;
  }
  const int32_t n = static_cast<int32_t>(want);
  const int32_t c = store->slotCapacity;
  // The new length is compared with the capacity, not with the old length. With 3 elements in 8
  // slots, a length of 5 releases slots 5 to 7, sets the count to 5 and leaves slots 3 and 4 as
  // holes.
  if (n < c) {
    for (int32_t i = n; i < c; ++i) {
      RValue_Free(&store->slots[i]);
      // Resize frees this same range again, so the released slots must not keep their old
      // contents.
      RValue_MakeUnset(&store->slots[i]);
    }
    store->slotCount = n;
  }
  if (n != c) Resize(store, n);
  if (n > c) {
    // Slots beyond the old capacity become undefined rather than holes: growing from 4 slots to 6
    // fills slots 4 and 5, while unset slots below 4 stay unset.
    for (int32_t i = c; i < n; ++i) RValue_MakeUndefined(&store->slots[i]);
    store->slotCount = n;
  }
}

}  // namespace

// ---- element access --------------------------------------------------------------------------------------
bool JS_ElementStore_Set(VXObjectBase* store, uint32_t index, const RValue* value) {
  // Writes one element and extends the length when the index lies past the end. The value must not
  // point into this store's own slots, since growing can move the buffer and the target slot is
  // released before the copy.
  if (index >= 0x7ffffff0u) return false;
  GC_RootPush(store);
  if (static_cast<int64_t>(index) >= store->slotCapacity) {
    // Growth is by half, or to just what the index needs if that is more. From 8 slots, index 8
    // gives 12 slots and index 20 gives 21. The 64-bit arithmetic keeps the product from
    // overflowing.
    const int64_t grown = static_cast<int64_t>(store->slotCapacity) * 3 / 2;
    Reserve(store, grown > static_cast<int64_t>(index) + 1 ? grown : static_cast<int64_t>(index) + 1);
  }
  const int32_t i = static_cast<int32_t>(index);
  // With a count of 2, writing index 5 makes slots 2 and 3 undefined, leaves slot 4 a hole and
  // sets the count to 6. Writing index 3 instead leaves slot 2 a hole.
  if (i >= store->slotCount) {
    // A gap of two or more becomes undefined, but the slot just below the new element
    // keeps its hole.
    if (i - store->slotCount >= 2)
      for (int32_t k = store->slotCount; k <= i - 2; ++k)
        if (store->slots[k].Kind() == VALUE_UNSET) RValue_MakeUndefined(&store->slots[k]);
    store->slotCount = i + 1;
  }
  RValue_Free(&store->slots[i]);
  RValue_Copy(&store->slots[i], value);
  // The flags are reset on each write, including an overwrite, so a caller that wants other flags
  // has to assign them after this function returns.
  store->slots[i].flags = PROP_HIDDEN;
  // The store now refers to the value, and the collector has to be told of the new reference.
  GC_ValueBarrier(store, value);
  GC_RootPop();
  return true;
}

bool JS_Array_GetIndex(const RValue* object, const RValue* key, RValue* out) {
  // The result says whether the object could be handled, not whether an element was found. The
  // value in out is released before it is replaced, so out must be initialised on entry; a named
  // member that does not exist leaves it as it was.
  if (object->Kind() != VALUE_OBJECT || !object->obj) return false;
  VXObjectBase* o = object->obj;
  if (IsClass(o, "Array")) {
    if (key->Kind() == VALUE_UNDEFINED) {
      RValue_SetUndefined(out);
      return true;
    }
    int32_t k;
    // A fractional key is cut towards zero, so 2.9 reads slot 2.
    if (key->Kind() == VALUE_NUMBER) k = static_cast<int32_t>(static_cast<int64_t>(key->real));
    else k = VXGI32(const_cast<RValue*>(key), 0);
    VXObjectBase* store = JS_ElementStore(o);
    RValue_Free(out);
    // One unsigned comparison covers both ends: -1 turns into 4294967295 and fails like any index
    // past the count. A hole inside the count is copied as unset, which lets callers tell it from
    // undefined.
    if (!store || static_cast<uint32_t>(k) >= static_cast<uint32_t>(store->slotCount)) RValue_MakeUndefined(out);
    else RValue_Copy(out, &store->slots[k]), out->flags = store->slots[k].flags;
    return true;
  }
  const char* name = RValue_GetCString(key);
  if (!name) return true;
  if (RValue* slot = o->FindSlotByName(name)) {
    RValue_Free(out);
    RValue_Copy(out, slot);
  }
  return true;
}

// Returns true just when the value went into the element store. A named member is added and still
// reported as false, so false does not mean that nothing was written.
bool JS_Array_PutIndex(const RValue* object, const RValue* key, const RValue* value) {
  if (object->Kind() != VALUE_OBJECT || !object->obj) return false;
  VXObjectBase* o = object->obj;
  // The range is tested before the cast to an integer because converting NaN or a huge double is
  // undefined behaviour in C++. Keys such as -1 or 1.5 fail the test and take the named path.
  if (IsClass(o, "Array") && key->Kind() == VALUE_NUMBER && key->real >= 0 && key->real <= 2147483647.0 &&
      key->real == static_cast<double>(static_cast<int64_t>(key->real))) {
    VXObjectBase* store = JS_ElementStore(o);
    return store && JS_ElementStore_Set(store, static_cast<uint32_t>(key->real), value);
  }
  const char* name = RValue_GetCString(key);
  if (!name) return false;
  o->AddMemberValue(name, value, 0);
  if (value->Kind() == VALUE_OBJECT && value->obj) GC_WriteBarrier(o, value->obj);
  return false;
}

namespace {

// Index names reach the store through the index routines with a number key.
bool PutIndexName(VXObjectBase* o, const char* name, RValue* value) {
  // A name made of digits counts as handled whatever JS_Array_PutIndex returns. An index too large
  // for the store is therefore dropped instead of becoming a named property.
  int32_t index;
  if (!IndexName(name, &index)) return false;
  RValue object, key;
  RValue_MakeObjectRef(&object, o);
  // The key has to be a real number, since JS_Array_PutIndex sends other kinds down the named
  // path.
  RValue_MakeReal(&key, index);
  JS_Array_PutIndex(&object, &key, value);
  return true;
}

}  // namespace

void JS_Array_GetOwnProperty(VXObjectBase* o, RValue* out, const char* name) {
  int32_t index;
  if (IndexName(name, &index)) {
    RValue object, key;
    RValue_MakeObjectRef(&object, o);
    RValue_MakeReal(&key, index);
    // JS_Array_GetIndex releases out before filling it, and out may hold no valid value yet on
    // entry to this hook.
    RValue_MakeUnset(out);
    JS_Array_GetIndex(&object, &key, out);
    return;
  }
  JS_DefaultGetOwnProperty(o, out, name);
}

int JS_Array_DefineOwnProperty(VXObjectBase* o, const char* name, RValue* value, bool throwFlag) {
  return PutIndexName(o, name, value) ? 1 : JS_DefineOwnProperty(o, name, value, throwFlag);
}

int JS_Array_PutElement(VXObjectBase* o, RValue* value, const char* name) {
  return PutIndexName(o, name, value) ? 1 : JS_DefineProperty(o, name, value, false);
}

// Just the indexes below slotCount come from the store; a higher one goes on to the ordinary
// property lookup, where an array would answer undefined at once.
void JS_Arguments_GetOwnProperty(VXObjectBase* o, RValue* out, const char* name) {
  int32_t index;
  VXObjectBase* store = JS_ElementStore(o);
  if (store && IndexName(name, &index) && index < store->slotCount) {
    RValue_MakeUnset(out);
    RValue_Copy(out, &store->slots[index]);
    out->flags = store->slots[index].flags;
    return;
  }
  JS_DefaultGetOwnProperty(o, out, name);
}

int JS_Arguments_PutElement(VXObjectBase* o, RValue* value, const char* name) {
  int32_t index;
  VXObjectBase* store = JS_ElementStore(o);
  if (store && IndexName(name, &index)) {
    // Beyond the arguments passed the store grows like an array's.
    GC_RootPush(o);
    // The old flags are read before the write because JS_ElementStore_Set overwrites them. An
    // element being added starts with PROP_ALL.
    const uint32_t flags = index < store->slotCount ? store->slots[index].flags : PROP_ALL;
    JS_ElementStore_Set(store, static_cast<uint32_t>(index), value);
    store->slots[index].flags = flags;
    GC_RootPop();
    return 1;
  }
  return JS_DefineProperty(o, name, value, false);
}

// Builds an array from two linked objects: the array itself, with its hooks and "length" accessor,
// and a separate store in an internal slot that holds the elements. The capacity reserves room and
// does not set the length; zero or a negative number reserves none.
void JS_NewArray(RValue* out, int32_t capacity) {
  JS_NewObject(out);
  VXObjectBase* a = out->obj;
  // The array is rooted while the further objects are allocated and attached. The root is dropped
  // at the end, so a caller that goes on allocating has to root the result itself.
  GC_RootPush(a);
  a->prototype = g_JS.arrayPrototype;
  if (a->prototype) GC_WriteBarrier(a, a->prototype);
  a->className = "Array";
  a->getOwnProperty = JS_Array_GetOwnProperty;
  a->defineProperty = JS_Array_DefineOwnProperty;
  RValue length;
  RValue_MakeObjectRef(&length, JS_NewBuiltinAccessor(F_ArrayGetLength, F_ArraySetLength));
  a->AddMemberValue("length", &length, PROP_HIDDEN);
  GC_WriteBarrier(a, length.obj);
  VXObjectBase* holder = JS_NewPlainObject();
  holder->AddMemberObject("constructor", a, PROP_HIDDEN);
  RValue* slot0 = JS_InternalSlot(a, JS_SLOT_PROTOTYPE);
  RValue_Free(slot0);
  RValue_MakeObjectRef(slot0, holder);
  GC_WriteBarrier(a, holder);
  VXObjectBase* store = VXObjectBase::Alloc(capacity > 0 ? capacity : 0, VALUE_UNSET, true);
  // The count is set to 0 whatever the capacity, so an array made with room for 8 still reports a
  // length of 0.
  store->slotCount = 0;
  RValue* slot1 = JS_InternalSlot(a, JS_SLOT_ELEMENTS);
  RValue_Free(slot1);
  RValue_MakeObjectRef(slot1, store);
  GC_WriteBarrier(a, store);
  GC_RootPop();
}

namespace {

// ---- the constructor ----------------------------------------------------------------------------------------
BUILTIN(F_ArrayConstruct) {
  // A single numeric argument is a capacity; anything else, including a single string, is taken as
  // the list of elements.
  if (argc == 1 && (arg[0].Kind() == VALUE_NUMBER || arg[0].Kind() == VALUE_INT32 || arg[0].Kind() == VALUE_INT64)) {
    double n = arg[0].Kind() == VALUE_NUMBER ? arg[0].real
               : arg[0].Kind() == VALUE_INT32 ? arg[0].v32
                                               : static_cast<double>(arg[0].v64);
    // Written as a negated range test so that NaN fails it too, before the cast to an integer.
    // Negative numbers and fractions such as 1.5 raise the RangeError.
    if (!(n >= 0 && n <= 4294967295.0) || n != static_cast<double>(static_cast<int64_t>(n))) {
      JS_ThrowRangeError("NoMessage");
      return;
    }
    // The number reserves room; the length stays 0. Room beyond what a store can hold
    // is not reserved.
    RValue_Free(&result);
    // The limit used is 65536: that many slots are reserved at once, while 65537 reserves none and
    // leaves the store to grow as elements arrive.
    JS_NewArray(&result, n > 65536 ? 0 : static_cast<int32_t>(n));
    return;
  }
  RValue_Free(&result);
  JS_NewArray(&result, argc);
  VXObjectBase* store = JS_ElementStore(result.obj);
  GC_RootPush(result.obj);
  // The store pointer stays good through the loop, because growing replaces the slot buffer inside
  // the store and not the store object.
  for (int i = 0; i < argc; ++i) JS_ElementStore_Set(store, static_cast<uint32_t>(i), &arg[i]);
  GC_RootPop();
}

// Fits the constructor to the signature that JS_SetConstructEntry expects. The constructor does
// not use its self argument, so null is passed for it.
void ArrayConstructEntry(RValue& result, CScriptRef*, CInstance* other, int argc, RValue* args) {
  F_ArrayConstruct(result, nullptr, other, argc, args);
}

BUILTIN(F_ArrayIsArray) { RValue_SetBool(&result, argc >= 1 && arg[0].Kind() == VALUE_OBJECT && IsClass(arg[0].obj, "Array")); }

// ---- text ---------------------------------------------------------------------------------------------------
// Appends v's string form; false (TypeError raised) when it has none.
bool AppendText(std::string& out, const RValue* v, const char* message) {
  RValue t;
  RValue_MakeUnset(&t);
  const int status = JS_ToString(&t, v);
  if (status != JS_DONE) {
    RValue_Free(&t);
    // The TypeError is raised just for a value that cannot be converted. If the conversion itself
    // threw, that exception is already pending and must not be replaced.
    if (status == JS_CANNOT) JS_ThrowTypeError(message);
    return false;
  }
  if (const char* s = RValue_GetCString(&t)) out += s;
  RValue_Free(&t);
  return true;
}

// The elements as text between separators: an absent element adds nothing and drops the
// separator after it, undefined and null add nothing; `appendOne` writes any other element
// and returns false once it has thrown.
bool JoinElements(VXObjectBase* o, const std::string& separator, std::string& text,
                  bool (*appendOne)(std::string&, const RValue*)) {
  // The length is read once, while the elements are fetched one at a time, so changes made by an
  // element's own conversion show up in later elements but not in the number of steps.
  const uint32_t len = LengthOf(o);
  bool previousAbsent = false;
  for (uint32_t k = 0; k < len; ++k) {
    // For [1, hole, 3] the hole is preceded by a comma but not followed by one, giving "1,3"; with
    // undefined in the middle the text is "1,,3". A leading hole leaves no trace: [hole, 2] gives
    // "2".
    if (k > 0 && !previousAbsent) text += separator;
    previousAbsent = false;
    RValue v;
    GetAt(o, k, &v);
    const uint32_t kind = v.Kind();
    bool ok = true;
    if (kind == VALUE_UNSET) {
      previousAbsent = true;
    } else if (kind != VALUE_UNDEFINED && kind != VALUE_NULL) {
      ok = appendOne(text, &v);
    }
    RValue_Free(&v);
    if (!ok) return false;
  }
  return true;
}

bool AppendJoined(std::string& text, const RValue* v) {
  return AppendText(text, v, "Array.join : toString on element caused exception");
}

// An element's own toLocaleString, when it has one.
bool AppendLocale(std::string& text, const RValue* v) {
  RValue obj;
  RValue_MakeUnset(&obj);
  // Primitives are wrapped first so that the method can be looked up on numbers and strings as
  // well.
  if (F_JS_ToObject(&obj, v) != JS_DONE) {
    RValue_Free(&obj);
    JS_ThrowTypeError("Array.toLocaleString : toString on element caused exception");
    return false;
  }
  bool ok = true;
  if (obj.Kind() == VALUE_OBJECT && obj.obj) {
    RValue fn;
    JS_Get(obj.obj, &fn, "toLocaleString");
    // An element without a callable toLocaleString adds no text and is not an error.
    if (JS_IsCallable(&fn)) {
      RValue r;
      RValue_MakeUndefined(&r);
      if (JS_CallFunction(obj.obj, &r, static_cast<CScriptRef*>(fn.obj), 0, nullptr) == JS_THROWN) {
        ok = false;
      } else {
        AppendText(text, &r, "NoMessage");
      }
      RValue_Free(&r);
    }
    RValue_Free(&fn);
  }
  RValue_Free(&obj);
  return ok;
}

BUILTIN(F_ArrayJoin) {
  std::string separator = ",";
  if (argc > 0) {
    // An argument that is present is converted even if it is undefined; the comma applies just
    // when no argument was passed.
    separator.clear();
    if (!AppendText(separator, &arg[0], "Array.join : toString on seperator caused exception")) return;
  }
  std::string text;
  if (JoinElements(Self(self), separator, text, AppendJoined)) RValue_SetString(&result, text.c_str());
}

BUILTIN(F_ArrayToLocaleString) {
  std::string text;
  if (JoinElements(Self(self), ",", text, AppendLocale)) RValue_SetString(&result, text.c_str());
}

BUILTIN(F_ArrayToString) {
  VXObjectBase* o = Self(self);
  if (!o) return;
  RValue fn;
  // "join" is looked up as a property, so a script's replacement for it also changes toString.
  // Without a callable join the text is built from the class name, as in "[object Array]".
  JS_Get(o, &fn, "join");
  if (JS_IsCallable(&fn)) {
    JS_CallFunction(o, &result, static_cast<CScriptRef*>(fn.obj), 0, nullptr);
  } else {
    std::string text = std::string("[object ") + (o->className ? o->className : "Object") + "]";
    RValue_SetString(&result, text.c_str());
  }
  RValue_Free(&fn);
}

BUILTIN(F_ArrayConcat) {
  RValue out;
  JS_NewArray(&out, 0);
  VXObjectBase* store = JS_ElementStore(out.obj);
  GC_RootPush(out.obj);
  uint32_t n = 0;
  // Step -1 stands for the receiver, so it goes through the same code as the arguments.
  for (int i = -1; i < argc; ++i) {
    RValue item;
    if (i < 0) RValue_MakeObjectRef(&item, Self(self));
    else item = arg[i];
    VXObjectBase* from = item.Kind() == VALUE_OBJECT && IsClass(item.obj, "Array") ? JS_ElementStore(item.obj) : nullptr;
    if (from) {
      // n advances just for slots that are set, which closes up the holes: [1, hole, 3]
      // contributes 1 and 3 as neighbours. Unused room beyond the count is unset and is skipped in
      // the same way.
      for (int32_t k = 0; k < from->slotCapacity; ++k)
        if (from->slots[k].Kind() != VALUE_UNSET) JS_ElementStore_Set(store, n++, &from->slots[k]);
    } else {
      // Anything that is not an array is added as its text, so concat(5) appends the string "5"
      // and not the number.
      std::string text;
      if (!AppendText(text, &item, "Array.concat : toString on element caused exception")) break;
      RValue s;
      RValue_MakeString(&s, text.c_str());
      JS_ElementStore_Set(store, n++, &s);
      RValue_Free(&s);
    }
  }
  GC_RootPop();
  RValue_Free(&result);
  // Ownership of the new array passes to result with this assignment, so out must not be freed
  // afterwards.
  result = out;
}

// ---- changing the array ---------------------------------------------------------------------------------------
BUILTIN(F_ArrayPop) {
  VXObjectBase* o = Self(self);
  // Undefined is set first and stays the answer for an empty array. Otherwise the last element is
  // read before it is deleted, and the shorter length is written at the end.
  RValue_SetUndefined(&result);
  const uint32_t len = LengthOf(o);
  if (len == 0) return;
  GetAt(o, len - 1, &result);
  DeleteAt(o, len - 1);
  PutLength(o, len - 1);
}

BUILTIN(F_ArrayPush) {
  VXObjectBase* o = Self(self);
  // The common case of one value on a real array is written straight to the store. Several values,
  // or an object that is merely array-like, go through named properties below and need the length
  // written explicitly.
  if (IsClass(o, "Array") && argc == 1) {
    VXObjectBase* store = JS_ElementStore(o);
    if (store) {
      JS_ElementStore_Set(store, static_cast<uint32_t>(store->slotCount), &arg[0]);
      RValue_SetReal(&result, store->slotCount);
      return;
    }
  }
  const uint32_t len = LengthOf(o);
  for (int i = 0; i < argc; ++i) PutAt(o, len + static_cast<uint32_t>(i), &arg[i]);
  // Added as doubles so that a length near the 32-bit limit does not wrap.
  const double n = static_cast<double>(len) + argc;
  PutLength(o, n);
  RValue_SetReal(&result, n);
}

BUILTIN(F_ArrayReverse) {
  VXObjectBase* o = Self(self);
  const uint32_t len = LengthOf(o);
  // Works on mirrored pairs up to the middle: with 5 elements it handles 0 with 4 and 1 with 3,
  // and leaves 2 alone. Both values are read before either is written. If just one of them exists,
  // it moves across and its old place is deleted, so the hole changes sides.
  for (uint32_t lower = 0; lower < len / 2; ++lower) {
    const uint32_t upper = len - lower - 1;
    RValue lv, uv;
    GetAt(o, lower, &lv);
    GetAt(o, upper, &uv);
    const bool lp = PresentAt(o, lower), up = PresentAt(o, upper);
    if (lp && up) {
      PutAt(o, upper, &lv);
      PutAt(o, lower, &uv);
    } else if (lp) {
      PutAt(o, upper, &lv);
      DeleteAt(o, lower);
    } else if (up) {
      PutAt(o, lower, &uv);
      DeleteAt(o, upper);
    }
    RValue_Free(&lv);
    RValue_Free(&uv);
  }
  RValue_Free(&result);
  RValue_MakeObjectRef(&result, o);
}

BUILTIN(F_ArrayShift) {
  VXObjectBase* o = Self(self);
  RValue_SetUndefined(&result);
  const uint32_t len = LengthOf(o);
  if (len == 0) {
    PutLength(o, 0);
    return;
  }
  GetAt(o, 0, &result);
  // Moves the elements down one place in ascending order, so each source is read before it is
  // overwritten. A hole at k deletes k - 1: [a, hole, c] becomes [hole, c] with length 2, and a is
  // returned.
  for (uint32_t k = 1; k < len; ++k) {
    if (PresentAt(o, k)) {
      RValue v;
      GetAt(o, k, &v);
      PutAt(o, k - 1, &v);
      RValue_Free(&v);
    } else {
      DeleteAt(o, k - 1);
    }
  }
  DeleteAt(o, len - 1);
  PutLength(o, len - 1);
}

BUILTIN(F_ArrayUnshift) {
  VXObjectBase* store = JS_ElementStore(Self(self));
  const int32_t n = store ? store->slotCount : 0;
  // The new length is stored before the early return, so a call without arguments still reports
  // the current length.
  RValue_SetReal(&result, static_cast<double>(n) + argc);
  if (!store || argc <= 0) return;
  // Sets the capacity to exactly the new length, which may also give back spare room. After this
  // the slots from n upwards are unset and ready to receive the moved elements.
  Resize(store, n + argc);
  store->slotCount = n + argc;
  // The values are moved as raw bytes, with memmove because the ranges can overlap: with 3
  // elements and 2 arguments, slots 0 to 2 go to 2 to 4. The bytes left in slots 0 and 1 are stale
  // duplicates, so the loop copies over them without RValue_Free, which would release values that
  // now live higher up.
  std::memmove(&store->slots[argc], &store->slots[0], sizeof(RValue) * static_cast<size_t>(n));
  for (int i = 0; i < argc; ++i) {
    RValue_Copy(&store->slots[i], &arg[i]);
    store->slots[i].flags = PROP_HIDDEN;
    GC_ValueBarrier(store, &arg[i]);
  }
}

// Turns a relative position into one from 0 to len, counting negative values back from the end.
// For a length of 5, -2 gives 3, -9 gives 0 and 7 gives 5.
uint32_t Clamp(int32_t v, uint32_t len) {
  if (v < 0) {
    const int64_t r = static_cast<int64_t>(len) + v;
    return r < 0 ? 0 : static_cast<uint32_t>(r);
  }
  return static_cast<uint32_t>(v) < len ? static_cast<uint32_t>(v) : len;
}

BUILTIN(F_ArraySplice) {
  VXObjectBase* o = Self(self);
  RValue out;
  JS_NewArray(&out, 0);
  GC_RootPush(out.obj);
  const uint32_t len = LengthOf(o);
  const uint32_t start = argc > 0 ? Clamp(VXGI32(arg, 0), len) : 0;
  int64_t del = argc > 1 ? VXGI32(arg, 1) : static_cast<int64_t>(len) - start;
  if (del < 0) del = 0;
  // The delete count is held to what exists after start: with length 5 and start 3, a request for
  // 9 becomes 2. The unsigned subtractions that follow depend on this limit.
  if (del > static_cast<int64_t>(len - start)) del = len - start;
  const uint32_t deleteCount = static_cast<uint32_t>(del);
  const uint32_t items = argc > 2 ? static_cast<uint32_t>(argc - 2) : 0;
  for (uint32_t i = 0; i < deleteCount; ++i) {
    // An absent element is skipped but its index i is still used up, so the later ones keep their
    // distance from the start of the removed range.
    if (!PresentAt(o, start + i)) continue;
    RValue v;
    GetAt(o, start + i, &v);
    char name[32];
    IndexText(name, i);
    JS_DefineProperty(out.obj, name, &v, false);
    RValue_Free(&v);
  }
  auto move = [&](uint32_t from, uint32_t to) {
    if (PresentAt(o, from)) {
      RValue v;
      GetAt(o, from, &v);
      PutAt(o, to, &v);
      RValue_Free(&v);
    } else {
      DeleteAt(o, to);
    }
  };
  if (items < deleteCount) {
    // When the tail moves down it is copied in ascending order, so no source is overwritten before
    // it is read. With length 6, start 1, 3 deleted and 1 inserted, 4 goes to 2 and 5 to 3; then 5
    // and 4 are deleted, leaving a length of 4.
    for (uint32_t k = start; k < len - deleteCount; ++k) move(k + deleteCount, k + items);
    for (uint32_t k = len; k > len - deleteCount + items; --k) DeleteAt(o, k - 1);
  } else if (items > deleteCount) {
    // When the tail moves up it is copied from the end backwards for the same reason. With length
    // 4, start 1, 1 deleted and 3 inserted, 3 goes to 5 and 2 to 4, which frees places 1 to 3. k
    // is signed because it runs down to -1 when start is 0.
    for (int64_t k = static_cast<int64_t>(len) - deleteCount - 1; k >= static_cast<int64_t>(start); --k)
      move(static_cast<uint32_t>(k) + deleteCount, static_cast<uint32_t>(k) + items);
  }
  for (uint32_t i = 0; i < items; ++i) PutAt(o, start + i, &arg[2 + i]);
  PutLength(o, static_cast<double>(len) - deleteCount + items);
  GC_RootPop();
  RValue_Free(&result);
  result = out;
}

BUILTIN(F_ArraySlice) {
  VXObjectBase* o = Self(self);
  RValue out;
  JS_NewArray(&out, 0);
  GC_RootPush(out.obj);
  const uint32_t len = LengthOf(o);
  const uint32_t start = argc > 0 ? Clamp(VXGI32(arg, 0), len) : 0;
  // Both bounds may count from the end: with 5 elements, slice(-3, -1) copies indexes 2 and 3. If
  // end is not above start, the loop does not run and the new array stays empty.
  const uint32_t end = argc > 1 ? Clamp(VXGI32(arg, 1), len) : len;
  uint32_t n = 0;
  // n advances together with k, even past a hole, so the copied elements keep their relative
  // positions.
  for (uint32_t k = start; k < end; ++k, ++n) {
    if (!PresentAt(o, k)) continue;
    RValue v;
    GetAt(o, k, &v);
    char name[32];
    IndexText(name, n);
    JS_DefineProperty(out.obj, name, &v, false);
    RValue_Free(&v);
  }
  GC_RootPop();
  RValue_Free(&result);
  result = out;
}

// ---- sorting -----------------------------------------------------------------------------------------------------
typedef int (*Comparator)(const RValue* context, const RValue* a, const RValue* b);

// The two failure codes lie outside -1, 0 and 1, the range to which both comparators reduce their
// answers. QuickSort can thus tell a failed comparison from an ordering.
constexpr int kSortThrown = -4;
constexpr int kSortNoText = -5;

int CompareDefault(const RValue*, const RValue* a, const RValue* b) {
  // Holes sort with undefined: after everything else.
  const bool au = a->Kind() == VALUE_UNDEFINED || a->Kind() == VALUE_UNSET;
  const bool bu = b->Kind() == VALUE_UNDEFINED || b->Kind() == VALUE_UNSET;
  if (au) return bu ? 0 : 1;
  if (bu) return -1;
  RValue x, y;
  RValue_MakeUnset(&x);
  RValue_MakeUnset(&y);
  int status = JS_ToString(&x, a);
  // If the first conversion fails the second is not attempted, so the first failure is the one
  // reported.
  if (status == JS_DONE) status = JS_ToString(&y, b);
  int r = 0;
  if (status == JS_DONE) {
    // Elements are compared as text, byte by byte, so 10 sorts before 9 when no comparator is
    // given.
    const int c = std::strcmp(RValue_GetCString(&x) ? RValue_GetCString(&x) : "", RValue_GetCString(&y) ? RValue_GetCString(&y) : "");
    r = c < 0 ? -1 : c > 0 ? 1 : 0;
  } else {
    r = status == JS_THROWN ? kSortThrown : kSortNoText;
  }
  RValue_Free(&x);
  RValue_Free(&y);
  return r;
}

VXObjectBase* NoThis() { return g_InstanceStorage.globalObject(); }

// Calls the script's comparator with copies of the two elements, so the slots themselves are not
// handed out, and reduces its answer to a sign or a failure code.
int CompareByFunction(const RValue* fn, const RValue* a, const RValue* b) {
  RValue args[2], r;
  RValue_Copy(&args[0], a);
  RValue_Copy(&args[1], b);
  RValue_MakeUndefined(&r);
  const int status = JS_Call(NoThis(), &r, const_cast<RValue*>(fn), 2, args);
  RValue_Free(&args[0]);
  RValue_Free(&args[1]);
  int code;
  if (status == JS_CANNOT) code = kSortNoText;
  else if (status == JS_THROWN) code = kSortThrown;
  else {
    RValue n;
    RValue_MakeReal(&n, 0);
    JS_ToNumber(&n, &r);
    // The fraction is dropped before the sign is taken: 0.5 and NaN count as equal, and 2.7 counts
    // as 1.
    const double t = std::isnan(n.real) ? 0.0 : std::trunc(n.real);
    code = t < 0 ? -1 : t > 0 ? 1 : 0;
    RValue_Free(&n);
  }
  RValue_Free(&r);
  return code;
}

// Exchanges the raw values without copying or freeing. Ownership moves with the bytes, and as both
// slots belong to one buffer, no reference is gained or lost.
void Swap(RValue* s, int32_t i, int32_t j) {
  RValue t = s[i];
  s[i] = s[j];
  s[j] = t;
}

// Quicksort on the middle element; recurses into the smaller side so the depth stays
// logarithmic whatever the comparator answers.
int QuickSort(RValue* s, int32_t left, int32_t right, const RValue* context, Comparator compare) {
  while (left < right) {
    // The middle element is parked at left as the pivot while the rest is partitioned. Choosing
    // the middle keeps input that is already sorted from splitting one-sidedly.
    Swap(s, left, left + (right - left) / 2);
    int32_t last = left;
    for (int32_t j = left + 1; j <= right; ++j) {
      const int code = compare(context, &s[j], &s[left]);
      if (code == kSortThrown || code == kSortNoText) return code;
      // Slots left + 1 to last hold the elements found to be smaller than the pivot, and this swap
      // extends that range by one.
      if (code < 0) Swap(s, ++last, j);
    }
    // Puts the pivot between the two sides, where it is final. For [3, 1, 2] the pivot 1 ends in
    // slot 0, and the loop goes on with slots 1 and 2.
    Swap(s, left, last);
    int code;
    if (last - left < right - last) {
      code = QuickSort(s, left, last - 1, context, compare);
      left = last + 1;
    } else {
      code = QuickSort(s, last + 1, right, context, compare);
      right = last - 1;
    }
    // A failure ends the sort at once. The array is then partly ordered but still holds the same
    // values, since elements are just swapped.
    if (code) return code;
  }
  return 0;
}

BUILTIN(F_ArraySort) {
  VXObjectBase* o = Self(self);
  VXObjectBase* store = JS_ElementStore(o);
  if (argc > 0 && !JS_IsCallable(&arg[0])) {
    JS_ThrowTypeError("Could not call comparison function from Array.prototype.sort");
    return;
  }
  if (!store) return;
  GC_RootPush(o);
  // An empty store gives a right bound of -1, so QuickSort returns at once without touching slots,
  // which may be null then.
  const int code = argc == 0 ? QuickSort(store->slots, 0, store->slotCount - 1, nullptr, CompareDefault)
                             : QuickSort(store->slots, 0, store->slotCount - 1, &arg[0], CompareByFunction);
  GC_RootPop();
  if (code == kSortThrown) return;
  if (code == kSortNoText) {
    JS_ThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
    return;
  }
  RValue_Free(&result);
  RValue_MakeObjectRef(&result, o);
}

// ---- searching ------------------------------------------------------------------------------------------------------
BUILTIN(F_ArrayIndexOf) {
  RValue_SetReal(&result, -1);
  VXObjectBase* store = JS_ElementStore(Self(self));
  if (!store || store->slotCount == 0) return;
  RValue undefinedValue;
  RValue_MakeUndefined(&undefinedValue);
  // Without an argument the search is for undefined. Strict comparison is used, so the number 1
  // does not match the string "1".
  const RValue* search = argc > 0 ? &arg[0] : &undefinedValue;
  const uint32_t start = argc >= 2 ? static_cast<uint32_t>(VXGI32(arg, 1)) : 0;
  for (uint32_t k = start; k < static_cast<uint32_t>(store->slotCount); ++k)
    if (JS_StrictEquals(search, &store->slots[k])) {
      // The result is already a real number from the first statement, so its value can be
      // overwritten directly.
      result.real = k;
      return;
    }
}

BUILTIN(F_ArrayLastIndexOf) {
  RValue_SetReal(&result, -1);
  VXObjectBase* store = JS_ElementStore(Self(self));
  if (!store || store->slotCount == 0) return;
  RValue undefinedValue;
  RValue_MakeUndefined(&undefinedValue);
  const RValue* search = argc > 0 ? &arg[0] : &undefinedValue;
  int64_t start = argc >= 2 ? VXGI32(arg, 1) : store->slotCount - 1;
  // A start past the end is pulled back to the last slot: with 4 elements, 10 becomes 3.
  if (start >= store->slotCount) start = store->slotCount - 1;
  for (int64_t k = start; k >= 0; --k)
    if (JS_StrictEquals(search, &store->slots[k])) {
      result.real = static_cast<double>(k);
      return;
    }
}

// ---- the callback methods -------------------------------------------------------------------------------------------
enum class Walk { Every, Some, ForEach, Map, Filter, Reduce, ReduceRight };

const char* WalkName(Walk w) {
  // The names must stand in the order of the Walk enumerators, because the enumerator's value is
  // the index.
  static const char* const names[] = {"every", "some", "forEach", "map", "filter", "reduce", "reduceRight"};
  return names[static_cast<int>(w)];
}

void WalkError(const char* head, Walk w) {
  const std::string text = std::string(head) + WalkName(w);
  JS_ThrowTypeError(text.c_str());
}

void RunWalk(Walk w, RValue& result, CInstance* self, int argc, RValue* arg) {
  VXObjectBase* o = Self(self);
  VXObjectBase* store = JS_ElementStore(o);
  // The number of steps is fixed here, so elements that the callback appends are not visited.
  const int32_t len = store ? store->slotCount : 0;
  if (argc < 1 || !JS_IsCallable(&arg[0])) {
    WalkError("Could not call comparison function from Array.prototype.", w);
    return;
  }
  const bool reducing = w == Walk::Reduce || w == Walk::ReduceRight;
  VXObjectBase* thisObject = NoThis();
  if (!reducing && argc >= 2 && arg[1].Kind() == VALUE_OBJECT && arg[1].obj) thisObject = arg[1].obj;
  RValue out;
  RValue_MakeUndefined(&out);
  if (w == Walk::Map || w == Walk::Filter) JS_NewArray(&out, 0);
  else if (w == Walk::Every) RValue_MakeBool(&out, false);
  else if (w == Walk::Some) RValue_MakeBool(&out, true);
  int32_t k = 0, step = 1;
  // With an initial value the walk covers all indexes; without one the first element is the seed
  // and the walk starts at 1. An empty array with no initial value leaves the result undefined.
  if (w == Walk::Reduce) {
    if (argc >= 2) RValue_Copy(&out, &arg[1]);
    else if (len > 0) RValue_Copy(&out, &store->slots[0]), k = 1;
  } else if (w == Walk::ReduceRight) {
    step = -1;
    // The mirror image from the end: with 3 elements and no initial value, slot 2 is the seed and
    // the walk visits 1 and then 0.
    k = len - 1;
    if (argc >= 2) RValue_Copy(&out, &arg[1]);
    else if (len > 0) RValue_Copy(&out, &store->slots[len - 1]), k = len - 2;
  }
  // When out holds no object, o is pushed in its place, so the two pops at the end match in each
  // case.
  GC_RootPush(out.Kind() == VALUE_OBJECT && out.obj ? out.obj : o);
  GC_RootPush(o);
  bool done = false, failed = false;
  for (; !done && k >= 0 && k < len; k += step) {
    // The callback can shorten the array or move its buffer, so the store is fetched and the bound
    // checked again at each step. For the same reason element must not be used once the callback
    // has run.
    store = JS_ElementStore(o);
    if (!store || k >= store->slotCount) break;
    const RValue& element = store->slots[k];
    if (element.Kind() == VALUE_UNSET) {
      // Map writes the hole into the new array as well, so its length keeps up: [1, hole, 3] still
      // gives a length of 3 without calling the function for slot 1.
      if (w == Walk::Map) {
        char name[32];
        std::snprintf(name, sizeof name, "%d", k);
        JS_Array_PutElement(out.obj, const_cast<RValue*>(&element), name);
      }
      continue;
    }
    // The callable test at the top is not enough here, because the value is about to be cast to a
    // CScriptRef and has to be a function object.
    if (arg[0].Kind() != VALUE_OBJECT || !JS_IsFunction(arg[0].obj)) {
      WalkError("Type error occurred in function called by Array.prototype.", w);
      failed = true;
      break;
    }
    RValue args[4];
    int n = 0;
    // Reductions put the accumulated value in front, so their callback gets four arguments where
    // the others get three: element, index and array.
    if (reducing) RValue_Copy(&args[n++], &out);
    RValue_Copy(&args[n++], &element);
    RValue_MakeReal(&args[n++], k);
    RValue_MakeObjectRef(&args[n++], o);
    RValue r;
    RValue_MakeUndefined(&r);
    const int status = JS_CallFunction(reducing ? NoThis() : thisObject, &r, static_cast<CScriptRef*>(arg[0].obj), n, args);
    for (int i = 0; i < n; ++i) RValue_Free(&args[i]);
    if (status != JS_DONE) {
      RValue_Free(&r);
      // A thrown exception is already pending; an error is raised here just when the call could
      // not be made.
      if (status == JS_CANNOT) WalkError("Type error occurred in function called by Array.prototype.", w);
      failed = true;
      break;
    }
    switch (w) {
      case Walk::Every:
        if (!JS_ToBoolean(&r)) done = true;
        break;
      case Walk::Some:
        if (JS_ToBoolean(&r)) done = true;
        break;
      case Walk::ForEach: break;
      case Walk::Map: {
        char name[32];
        std::snprintf(name, sizeof name, "%d", k);
        JS_Array_PutElement(out.obj, &r, name);
        break;
      }
      case Walk::Filter:
        if (JS_ToBoolean(&r)) {
          // The element is read again after the callback, so filter keeps the value the slot holds
          // now, and skips it if the array has become too short. Writing at the target's current
          // count packs the kept elements without gaps.
          VXObjectBase* now = JS_ElementStore(o);
          VXObjectBase* target = JS_ElementStore(out.obj);
          if (now && k < now->slotCount && target) {
            char name[32];
            std::snprintf(name, sizeof name, "%d", target->slotCount);
            JS_Array_PutElement(out.obj, &now->slots[k], name);
          }
        }
        break;
      case Walk::Reduce:
      case Walk::ReduceRight:
        // The old accumulator is released before the callback's answer replaces it; r is freed
        // separately below, so out needs its own copy.
        RValue_Free(&out);
        RValue_Copy(&out, &r);
        break;
    }
    RValue_Free(&r);
  }
  GC_RootPop();
  GC_RootPop();
  if (failed) {
    // The result stays as it was when the walk stopped: every and some had preset theirs.
    if (w == Walk::Every || w == Walk::Some) RValue_SetBool(&result, w == Walk::Some);
    RValue_Free(&out);
    return;
  }
  if (!done) {
    if (w == Walk::Every) out.real = 1.0;
    if (w == Walk::Some) out.real = 0.0;
  }
  RValue_Free(&result);
  result = out;
}

BUILTIN(F_ArrayEvery) { RunWalk(Walk::Every, result, self, argc, arg); }
BUILTIN(F_ArraySome) { RunWalk(Walk::Some, result, self, argc, arg); }
BUILTIN(F_ArrayForEach) { RunWalk(Walk::ForEach, result, self, argc, arg); }
BUILTIN(F_ArrayMap) { RunWalk(Walk::Map, result, self, argc, arg); }
BUILTIN(F_ArrayFilter) { RunWalk(Walk::Filter, result, self, argc, arg); }
BUILTIN(F_ArrayReduce) { RunWalk(Walk::Reduce, result, self, argc, arg); }
BUILTIN(F_ArrayReduceRight) { RunWalk(Walk::ReduceRight, result, self, argc, arg); }

// ---- the array literal hook -------------------------------------------------------------------------------------------
BUILTIN(F_JSNewArray) {
  RValue_Free(&result);
  // Reserves at least 8 slots, so a short literal can take a few more elements without
  // reallocating.
  JS_NewArray(&result, argc > 8 ? argc : 8);
  VXObjectBase* store = JS_ElementStore(result.obj);
  GC_RootPush(result.obj);
  for (int i = 0; i < argc; ++i) {
    JS_ElementStore_Set(store, static_cast<uint32_t>(i), &arg[i]);
    // Has to follow the write, which leaves PROP_HIDDEN on the slot; elements of a literal get
    // PROP_ALL instead.
    store->slots[i].flags = PROP_ALL;
  }
  GC_RootPop();
}

}  // namespace

void JS_RegisterArrayLiteral() { Function_Add("@@NewArray@@", F_JSNewArray, 0); }

// Builds the prototype, fills it with the methods and links it to the constructor. It has to run
// before scripts create arrays, since JS_NewArray takes the prototype from g_JS when an array is
// made and does not update it later.
void JS_InitArray() {
  VXObjectBase* proto = JS_NewPlainObject();
  GC_RootPush(proto);
  // The name differs from "Array" on purpose of the class tests above: Array.isArray and the
  // length accessor do not treat the prototype as an array.
  proto->className = "[[Array]]";
  g_JS.arrayPrototype = proto;
  const struct {
    const char* name;
    JSBuiltin routine;
    int32_t length;
  } methods[] = {
      {"toString", F_ArrayToString, 0},   {"toLocaleString", F_ArrayToLocaleString, 0},
      {"concat", F_ArrayConcat, 1},       {"join", F_ArrayJoin, 0},
      {"pop", F_ArrayPop, 0},             {"push", F_ArrayPush, 1},
      {"reverse", F_ArrayReverse, 0},     {"shift", F_ArrayShift, 0},
      {"slice", F_ArraySlice, 2},         {"sort", F_ArraySort, 1},
      {"splice", F_ArraySplice, 2},       {"unshift", F_ArrayUnshift, 1},
      {"indexOf", F_ArrayIndexOf, 1},     {"lastIndexOf", F_ArrayLastIndexOf, 1},
      {"every", F_ArrayEvery, 1},         {"some", F_ArraySome, 1},
      {"forEach", F_ArrayForEach, 1},     {"map", F_ArrayMap, 1},
      {"filter", F_ArrayFilter, 1},       {"reduce", F_ArrayReduce, 1},
      {"reduceRight", F_ArrayReduceRight, 1},
  };
  for (const auto& m : methods) JS_AddMethod(proto, m.name, m.routine, m.length, PROP_HIDDEN);
  CScriptRef* ctor = JS_NewBuiltinFunction(F_ArrayConstruct, 0);
  // Construction goes through this separate entry, while a plain call runs F_ArrayConstruct
  // itself; both build the array in the same way.
  JS_SetConstructEntry(ctor, ArrayConstructEntry);
  JS_SetPrototypeSlot(ctor, proto, 0);
  JS_AddMethod(ctor, "isArray", F_ArrayIsArray, 0, 0);
  proto->AddMemberObject("constructor", ctor, 0);
  JS_AddGlobal("Array", ctor, 0);
  GC_RootPop();
}
