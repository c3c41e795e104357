// Push, pop and variable access: constants, locals, globals, instance and builtin
// variables, array elements, dup and popz.
#include <cmath>
#include <cstring>
#include <string>

#include "core/collector.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/instance_storage.h"
#include "core/rvalue.h"
#include "core/robin_hood.h"
#include "core/script_objects.h"
#include "core/targets.h"
#include "core/variables.h"
#include "gamedata/code.h"
#include "gamedata/game_data.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"
#include "vm/vm_debug.h"
#include "vm/vm_internal.h"
#include "vm/vm_string_items.h"

namespace {

constexpr int32_t kTargetNoone = -4;
constexpr int32_t kTargetGlobal = -5;
constexpr int32_t kTargetBuiltin = -6;
constexpr int32_t kTargetLocal = -7;
constexpr int32_t kTargetLocalOrSelf = -8;
constexpr int32_t kTargetValue = -9;
constexpr int32_t kTargetIndexed = -10;
constexpr int32_t kTargetScope = -11;
constexpr int32_t kTargetLocalChain = -12;
constexpr int32_t kTargetArgument = -13;
constexpr int32_t kTargetUnset = -14;

struct VarRef {
  int32_t id = -1;
  int32_t target = 0;
  int32_t index = ARRAY_INDEX_NONE;
  uint32_t bits = 0;
};

// Index (bit 31 clear) then target (bit 29 clear) come off the stack, in that order.
uint8_t* DecodeRef(uint32_t word, uint8_t* sp, const uint8_t* operand, bool hasOperand, VarRef* r) {
  r->target = VM_Immediate(word);
  if (!hasOperand) return sp;
  r->bits = LoadU(operand);
  r->id = static_cast<int32_t>(r->bits & 0x0fffffffu);
  if (!(r->bits & 0x80000000u)) {
    r->index = LoadI(sp);
    sp += 4;
  }
  if (!(r->bits & 0x20000000u)) {
    r->target = LoadI(sp);
    sp += 4;
  }
  if (r->bits & 0x40000000u) r->target += TARGET_INSTANCE_BASE;
  return sp;
}

bool GcOn() { return GameData_GarbageCollector(); }

RValue* LocalSlot(VMLocals* l, int32_t id) {
  const int32_t slot = id - VARIABLE_ID_SLOT_BASE;
  if (!l || slot < 0 || slot >= l->slotCount) return nullptr;
  return &l->slots[slot];
}

// The first scope of the local chain that holds a set value in the slot (and that scope).
RValue* ChainSlot(VMLocals* l, int32_t id, bool needSet, VMLocals** holder = nullptr) {
  for (; l; l = l->scope) {
    RValue* s = LocalSlot(l, id);
    if (s && (!needSet || s->Kind() != VALUE_UNSET)) {
      if (holder) *holder = l;
      return s;
    }
  }
  return nullptr;
}

// Argument n of the call `levels` scopes up the local chain: element n of the "Arguments"
// object that scope keeps in its slot 0 (store: its element store). False when the chain
// ends first; true with a null slot when that scope has no such argument.
bool ScopeArgument(VMLocals* l, int32_t levels, int32_t n, RValue** slot, VXObjectBase** store) {
  *slot = nullptr;
  *store = nullptr;
  for (int32_t i = 0; i < levels && l; ++i) l = l->scope;
  if (!l) return false;
  if (l->slotCount < 1 || l->slots[0].Kind() != VALUE_OBJECT) return true;
  VXObjectBase* elements = JS_ElementStore(l->slots[0].obj);
  if (!elements || n >= elements->slotCount || !elements->slots) return true;
  *slot = &elements->slots[n];
  *store = elements;
  return true;
}

// A value written into a scope other than the running call's: an older scope keeps a
// younger struct only through the collector's remembered sets.
void ChargeScopeWrite(VXObjectBase* container, const RValue* value) {
  if (container) GC_ValueBarrier(container, value);
}

// A value written into the running call's own locals: once a function value captured them
// they are an object like any other and may be older than what they are given.
inline void ChargeLocalsWrite(VMLocals* locals, const RValue* value) {
  if (locals && locals->gcIndex >= 0) GC_ValueBarrier(locals, value);
}

bool ReadSlot(RValue* slot, int32_t index, RValue* result) {
  if (!slot || slot->Kind() == VALUE_UNSET) return true;  // stays unset
  if (index == ARRAY_INDEX_NONE && slot->Kind() != VALUE_ARRAY) {
    RValue_Copy(result, slot);
    return true;
  }
  return RValue_GetIndexed(result, slot, index);
}

bool WriteMemberOf(VXObjectBase* obj, const VarRef& r, RValue* value);

// A self may be a struct taken as an instance: its fields are read as an object's,
// without a conversion that would check the instance type.
inline VXObjectBase* ObjectOf(CInstance* inst) { return reinterpret_cast<VXObjectBase*>(inst); }

inline bool IsStruct(CInstance* inst) { return VM_IsStruct(inst); }

// An instance variable's cell, read straight from the instance: its slot array when it
// has one (a slot past the array is not its variable), else its variable map, where
// `create` makes a missing cell. This is the whole of `self.x` and `obj.x`.
inline RValue* OwnCell(CInstance* inst, int32_t slot, bool create) {
  VXObjectBase* o = ObjectOf(inst);
  if (o->slots) return slot < o->slotCount ? &o->slots[slot] : nullptr;
  if (o->map)
    if (void* cell = o->map->FindInt(slot)) return static_cast<RValue*>(cell);
  return create ? o->GetMapSlot(slot) : nullptr;
}

bool ReadInstance(CInstance* inst, int32_t id, int32_t index, RValue* result) {
  if (!inst && id >= VARIABLE_ID_SLOT_BASE) {
    g_AccessError.noInstance = true;
    return false;
  }
  if (inst && id >= VARIABLE_ID_SLOT_BASE && !IsStruct(inst)) {
    RValue_Free(result);
    RValue_MakeUnset(result);
    RValue* cell = OwnCell(inst, id - VARIABLE_ID_SLOT_BASE, false);
    if (!cell) return false;
    if (index == ARRAY_INDEX_NONE && cell->Kind() != VALUE_ARRAY) {
      RValue_Copy(result, cell);
      return true;
    }
    return RValue_GetIndexed(result, cell, index);
  }
  if (inst && IsStruct(inst)) {
    RValue_Free(result);
    RValue_MakeUnset(result);
    if (id < VARIABLE_ID_SLOT_BASE) return true;
    const ScriptObjects& h = g_ScriptObjects;
    RValue* cell = h.findSlot(inst, id - VARIABLE_ID_SLOT_BASE);
    if (cell && h.isAccessor(cell)) {
      h.callGetter(inst, result, cell);
      return true;
    }
    return !cell || RValue_GetIndexed(result, cell, index);
  }
  return Variable_GetValue(inst, id, index, result);
}

bool WriteInstance(CInstance* inst, int32_t id, int32_t index, RValue* value) {
  if (!inst && id >= VARIABLE_ID_SLOT_BASE) return false;
  if (inst && id >= VARIABLE_ID_SLOT_BASE && !IsStruct(inst)) {
    if (RValue* cell = OwnCell(inst, id - VARIABLE_ID_SLOT_BASE, true)) RValue_SetIndexed(cell, value, index);
    return true;
  }
  if (inst && IsStruct(inst)) {
    if (id < VARIABLE_ID_SLOT_BASE) return true;
    VarRef r;
    r.id = id;
    r.index = index;
    return WriteMemberOf(inst, r, value);
  }
  return Variable_SetValue(inst, id, index, value);
}

// Pointer values are texture and surface handles (or owned blocks), never objects.
VXObjectBase* AsObject(const RValue* v) { return v->Kind() == VALUE_OBJECT ? v->obj : nullptr; }

bool BadRefsIgnored() { return g_VM.ignoreBadRefs; }

// "Variable <unknown_object>.name(id, index) cannot be resolved.", thrown as `error`: the
// container of a member or element access is no object.
void ThrowUnresolvedMember(VMExec* vm, int32_t target, const VarRef& r, const char* error) {
  char text[512];
  std::snprintf(text, sizeof text, "Variable %s.%s(%d, %d) cannot be resolved.", "<unknown_object>",
                VM_VariableName(vm, target, r.id), r.id, r.index);
  VM_ThrowError(error, text);
}

// A member store into an object: its setter when the member is an accessor, else the
// slot, with the object charged by the collector's write barrier.
bool WriteMemberOf(VXObjectBase* obj, const VarRef& r, RValue* value) {
  const ScriptObjects& h = g_ScriptObjects;
  RValue* cell = h.getSlot(obj, r.id - VARIABLE_ID_SLOT_BASE);
  if (cell && h.isAccessor(cell)) {
    h.callSetter(obj, value, cell);
  } else if (cell) {
    // The member keeps its attributes (a new one has them all): a value written over it
    // brings only its own payload.
    uint32_t attributes = cell->flags & RVALUE_FLAG_SLOT_ALL;
    if (r.bits & 0x10000000u) attributes &= ~RVALUE_FLAG_DELETABLE;
    g_Collector.rootPush(obj);
    RValue_SetIndexed(cell, value, r.index);
    g_Collector.rootPop();
    cell->flags = (cell->flags & ~RVALUE_FLAG_SLOT_ALL) | attributes;
  }
  return true;
}

// Member read of a struct value (target -9): members are the object's slots.
bool ReadMember(VMExec* vm, const RValue* container, const VarRef& r, RValue* result) {
  const uint32_t k = container->Kind();
  if (k == VALUE_UNDEFINED || k == VALUE_UNSET) {
    if (BadRefsIgnored()) {
      RValue_MakeUndefined(result);
      return true;
    }
    ThrowUnresolvedMember(vm, kTargetValue, r, k == VALUE_UNDEFINED ? "TypeError" : "ReferenceError");
    return true;
  }
  VXObjectBase* obj = AsObject(container);
  if (!obj) {
    VM_ThrowError("TypeError", "unable to convert to object");
    return true;
  }
  const ScriptObjects& h = g_ScriptObjects;
  RValue* cell = h.findSlot(obj, r.id - VARIABLE_ID_SLOT_BASE);
  if (!cell || cell->Kind() == VALUE_UNSET) {
    RValue_MakeUndefined(result);
  } else if (h.isAccessor(cell)) {
    h.callGetter(obj, result, cell);
  } else {
    return RValue_GetIndexed(result, cell, r.index);
  }
  return true;
}

// Element read of a container value (target -10).
bool ReadIndexed(VMExec* vm, RValue* container, RValue* key, const VarRef& r, RValue* result) {
  const uint32_t k = container->Kind();
  if (k == VALUE_ARRAY) {
    double n = 0;
    VMJS_ToNumber(key, &n);
    return RValue_GetIndexed(result, container, static_cast<int32_t>(n));
  }
  if (k == VALUE_UNDEFINED || k == VALUE_UNSET) {
    ThrowUnresolvedMember(vm, kTargetIndexed, r, k == VALUE_UNDEFINED ? "TypeError" : "ReferenceError");
    return true;
  }
  VXObjectBase* obj = AsObject(container);
  if (!obj) {
    VM_ThrowError("TypeError", "unable to convert to object");
    return true;
  }
  std::string name;
  VMJS_ToString(key, &name);
  g_ScriptObjects.getProperty(obj, result, name.c_str());
  if (result->Kind() == VALUE_UNSET) RValue_MakeUndefined(result);
  return true;
}

void ReportReadFailure(VMExec* vm, const VarRef& r) {
  if (g_AccessError.index.set) {
    const ArrayIndexError& e = g_AccessError.index;
    VM_Error("Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)", e.row,
             e.column, e.rowCount, e.rowLength, r.target, VM_VariableName(vm, r.target, r.id), r.id, r.index);
  } else if (g_AccessError.noInstance) {
    VM_Error("Unable to find any instance for object index '%d' name '%s'", r.target,
             Variable_TargetObjectName(r.target));
  } else {
    VM_Error("Push :: Execution Error - Variable Get %d.%s(%d, %d)", r.target, VM_VariableName(vm, r.target, r.id),
             r.id, r.index);
  }
}

// The end of every variable read: a failed read or an unset result (with the collector
// off) raises its error, else the result goes on the stack.
uint8_t* FinishRead(VMExec* vm, const VarRef& r, bool ok, RValue& result, uint8_t* sp) {
  if (vm->stopped) return sp;
  if (!ok) {
    ReportReadFailure(vm, r);
    return sp;
  }
  if (result.Kind() == VALUE_UNSET && r.target != kTargetUnset && !GcOn()) {
    VM_Error("Variable %s.%s(%d, %d) not set before reading it.", Variable_TargetObjectName(r.target),
             VM_VariableName(vm, r.target, r.id), r.id, r.index);
    return sp;
  }
  sp -= 16;
  StoreV(sp, result);
  return sp;
}

uint8_t* PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  VarRef r;
  sp = DecodeRef(word, sp, operand, (word & 0x40000000u) != 0, &r);
  RValue container, key;
  RValue_MakeUnset(&container);
  RValue_MakeUnset(&key);
  if (r.target == kTargetValue) {
    container = LoadV(sp);
    sp += 16;
  } else if (r.target == kTargetIndexed) {
    container = LoadV(sp);
    key = LoadV(sp + 16);
    sp += 32;
  }
  RValue result;
  RValue_MakeUnset(&result);
  g_AccessError.noInstance = false;
  g_AccessError.index.set = false;
  bool ok = true;
  switch (r.target) {
    case TARGET_SELF: ok = ReadInstance(vm->self, r.id, r.index, &result); break;
    case TARGET_OTHER: ok = ReadInstance(vm->other, r.id, r.index, &result); break;
    case TARGET_ALL: ok = Variable_GetValueForTarget(TARGET_ALL, r.id, r.index, &result); break;
    case kTargetNoone: g_AccessError.noInstance = true; ok = false; break;
    case kTargetGlobal: ok = Variable_Global_GetValue(r.id, r.index, &result); break;
    case kTargetBuiltin:
      ok = Variable_Global_IsSet(r.id) ? Variable_Global_GetValue(r.id, r.index, &result)
                                       : ReadInstance(vm->self, r.id, r.index, &result);
      break;
    case kTargetLocal: ok = ReadSlot(LocalSlot(vm->locals, r.id), r.index, &result); break;
    case kTargetLocalOrSelf: {
      RValue* s = r.id >= VARIABLE_ID_SLOT_BASE ? LocalSlot(vm->locals, r.id) : nullptr;
      ok = s && s->Kind() != VALUE_UNSET ? ReadSlot(s, r.index, &result)
                                         : ReadInstance(vm->self, r.id, r.index, &result);
      break;
    }
    case kTargetValue: ok = ReadMember(vm, &container, r, &result); break;
    case kTargetIndexed: ok = ReadIndexed(vm, &container, &key, r, &result); break;
    case kTargetScope: ok = Variable_Scope_Get(r.id, r.index, &result); break;
    case kTargetLocalChain: ok = ReadSlot(ChainSlot(vm->locals, r.id, true), r.index, &result); break;
    case kTargetArgument: {
      const int32_t levels = (r.id >> 8) & 0xff, n = r.id & 0xff;
      if (levels == 0) {
        if (n < vm->argCount) {
          RValue arg = LoadV(reinterpret_cast<uint8_t*>(vm->args) + 16 * n);
          ok = ReadSlot(&arg, r.index, &result);
        }
      } else {
        RValue* slot;
        VXObjectBase* store;
        if (ScopeArgument(vm->locals, levels, n, &slot, &store)) ok = ReadSlot(slot, r.index, &result);
      }
      break;
    }
    case kTargetUnset: break;
    default:
      if (r.target < 0) {
        ok = false;
      } else if (CInstance* first = Target_First(r.target)) {
        ok = ReadInstance(first, r.id, r.index, &result);
      } else {
        g_AccessError.noInstance = true;
        ok = false;
      }
      break;
  }
  RValue_Free(&container);
  RValue_Free(&key);
  return FinishRead(vm, r, ok, result, sp);
}

}  // namespace

void VM_SetIgnoreBadRefs(bool on) { g_VM.ignoreBadRefs = on; }

// ---- pushes -----------------------------------------------------------------------------------
uint8_t* Push(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  const uint32_t t = VM_Type1(word);
  const bool extra = (word & 0x40000000u) != 0;
  if (t == VMT_ENUM) {
    sp -= 4;
    StoreI(sp, VM_Immediate(word));
    return sp;
  }
  if (t == VMT_VAR) return PushVariable(word, sp, operand, vm);
  if (!extra) return sp;
  switch (t) {
    case VMT_DOUBLE:
    case VMT_LONG:
      sp -= 8;
      std::memcpy(sp, operand, 8);
      return sp;
    case VMT_FLOAT:
    case VMT_INT:
    case VMT_BOOL:
      sp -= 4;
      std::memcpy(sp, operand, 4);
      return sp;
    case VMT_STRING: {
      const char* text = GameData_String(LoadI(operand));
      sp -= 4;
      StoreI(sp, static_cast<int32_t>(text && *text ? VMStr_NewText(text) : 0));
      return sp;
    }
    case VMT_DEBUG_STRING: {
      const char* text = VM_DebugString(LoadI(operand));
      sp -= 4;
      StoreI(sp, static_cast<int32_t>(text && *text ? VMStr_NewText(text) : 0));
      return sp;
    }
    default: return sp;
  }
}

// push.v of an argument of this call, of a local or of an instance variable of self or
// other, without index or stack target (the pre-decode picks these): a set value that is
// no array is copied straight from its place; anything else takes the general path with
// its errors.
namespace {

inline uint8_t* PushCopy(uint8_t* sp, const RValue& from) {
  RValue copy;
  RValue_Copy(&copy, &from);
  sp -= 16;
  StoreV(sp, copy);
  return sp;
}

inline bool PlainSet(const RValue& v) {
  const uint32_t k = v.Kind();
  return k != VALUE_UNSET && k != VALUE_ARRAY;
}

uint8_t* DoPushArgument(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  const int32_t n = static_cast<int32_t>(LoadU(operand) & 0xff);
  if (n < vm->argCount) {
    const RValue arg = LoadV(reinterpret_cast<const uint8_t*>(vm->args) + 16 * n);
    if (PlainSet(arg)) return PushCopy(sp, arg);
  }
  return Push(word, sp, operand, vm);
}

uint8_t* DoPushLocalValue(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  const RValue* s = LocalSlot(vm->locals, static_cast<int32_t>(LoadU(operand) & 0x0fffffffu));
  if (s && PlainSet(*s)) return PushCopy(sp, *s);
  return Push(word, sp, operand, vm);
}

// push.v self.x or other.x of an instance variable: read straight from the instance's
// cell; structs, unset or missing cells and arrays take the general path.
// A member of an object as game code reads it, when it is a set value that is no array
// nor accessor (those, and a missing member, take the general path); else null.
inline const RValue* PlainMember(VXObjectBase* obj, int32_t slot) {
  const ScriptObjects& h = g_ScriptObjects;
  const RValue* cell = h.findSlot(obj, slot);
  if (!cell || !PlainSet(*cell) || h.isAccessor(cell)) return nullptr;
  return cell;
}

uint8_t* DoPushOwnValue(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  CInstance* inst = VM_Immediate(word) == TARGET_SELF ? vm->self : vm->other;
  if (inst) {
    const int32_t slot = static_cast<int32_t>(LoadU(operand) & 0x0fffffffu) - VARIABLE_ID_SLOT_BASE;
    const RValue* cell = IsStruct(inst) ? PlainMember(reinterpret_cast<VXObjectBase*>(inst), slot)
                                        : OwnCell(inst, slot, false);
    if (cell && PlainSet(*cell)) return PushCopy(sp, *cell);
  }
  return Push(word, sp, operand, vm);
}

// push.v of a member of the object value on top (no index): a plain member replaces the
// value in place; anything else (no object, an accessor, an unset member) takes the
// general path with its errors.
uint8_t* DoPushValueMember(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  RValue container = LoadV(sp);
  if (container.Kind() == VALUE_OBJECT && container.obj) {
    const int32_t slot = static_cast<int32_t>(LoadU(operand) & 0x0fffffffu) - VARIABLE_ID_SLOT_BASE;
    if (const RValue* cell = PlainMember(container.obj, slot)) {
      RValue copy;
      RValue_Copy(&copy, cell);
      StoreV(sp, copy);
      RValue_Free(&container);
      return sp;
    }
  }
  return Push(word, sp, operand, vm);
}

// push.v of a global by id (target -5, no index): a set value that is no array is copied
// from the global's slot; anything else (unset: a builtin function's name, or the error)
// takes the general path.
uint8_t* DoPushGlobalValue(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  const int32_t slot = static_cast<int32_t>(LoadU(operand) & 0x0fffffffu) - VARIABLE_ID_SLOT_BASE;
  const InstanceStorage& instances = g_InstanceStorage;
  if (slot < instances.globalCount())
    if (const RValue* g = instances.globalSlot(slot); g && PlainSet(*g)) return PushCopy(sp, *g);
  return Push(word, sp, operand, vm);
}

// push.v of an instance variable of an object's first instance or of an instance by id
// (no index): the cell is read straight from the instance; no instance, a struct, an unset
// cell or an array take the general path with its errors.
uint8_t* DoPushTargetValue(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  const uint32_t bits = LoadU(operand);
  const int32_t target = VM_Immediate(word) + ((bits & 0x40000000u) ? TARGET_INSTANCE_BASE : 0);
  if (CInstance* first = Target_First(target); first && !IsStruct(first)) {
    const RValue* cell = OwnCell(first, static_cast<int32_t>(bits & 0x0fffffffu) - VARIABLE_ID_SLOT_BASE, false);
    if (cell && PlainSet(*cell)) return PushCopy(sp, *cell);
  }
  return Push(word, sp, operand, vm);
}

}  // namespace

// push.v of an element of a local array, the index on the stack: an element of an owned
// array is copied straight out; anything else (no array, out of range, an unset element)
// takes the general path with its errors.
uint8_t* DoPushLocalElement(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  const int32_t index = LoadI(sp);
  const RValue* s = LocalSlot(vm->locals, static_cast<int32_t>(LoadU(operand) & 0x0fffffffu));
  if (s && s->Kind() == VALUE_ARRAY && s->arr && index >= 0) {
    const RefArray* a = s->arr;
    const int32_t row = index / ARRAY_ROW_STRIDE, column = index % ARRAY_ROW_STRIDE;
    if (__atomic_load_n(&a->owner, __ATOMIC_RELAXED) && row < a->rowCount && column < a->rows[row].length) {
      const RValue& e = a->rows[row].items[column];
      if (e.Kind() != VALUE_UNSET) {
        g_AccessError.index.set = false;
        return PushCopy(sp + 4, e);
      }
    }
  }
  return Push(word, sp, operand, vm);
}

// push.v of a builtin variable (id below 100000) of self or other, as the self, other,
// builtin and local-or-self targets read it: the row's getter on that instance, with an
// index from the stack when the reference takes one. A struct as the instance (which has
// no builtin variables) takes the general path.
uint8_t* DoPushBuiltinVar(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  VarRef r;
  r.bits = LoadU(operand);
  r.id = static_cast<int32_t>(r.bits & 0x0fffffffu);
  r.target = VM_Immediate(word);
  CInstance* inst = r.target == TARGET_OTHER ? vm->other : vm->self;
  if (inst && IsStruct(inst)) return Push(word, sp, operand, vm);
  if (!(r.bits & 0x80000000u)) {
    r.index = LoadI(sp);
    sp += 4;
  }
  g_AccessError.noInstance = false;
  g_AccessError.index.set = false;
  RValue result;
  RValue_MakeUnset(&result);
  const BuiltinVariableRow* row = Variable_BuiltIn_Row(r.id);
  const bool ok = row && row->getter ? row->getter(inst, r.index, &result) : false;
  return FinishRead(vm, r, ok, result, sp);
}

uint8_t* VM_FinishBuiltinRead(uint32_t word, const uint8_t* operand, VMExec* vm, bool ok, RValue& result, uint8_t* sp) {
  VarRef r;
  r.bits = LoadU(operand);
  r.id = static_cast<int32_t>(r.bits & 0x0fffffffu);
  r.target = VM_Immediate(word);
  return FinishRead(vm, r, ok, result, sp);
}

bool VM_IsArgumentArrayRow(int32_t id) {
  const char* name = id >= 0 && id < Variable_BuiltIn_Count() ? Variable_BuiltIn_GetName(id) : nullptr;
  return name && std::strcmp(name, "argument") == 0;
}

int32_t VM_ArgumentRow(int32_t id) {
  const char* name = id >= 0 && id < Variable_BuiltIn_Count() ? Variable_BuiltIn_GetName(id) : nullptr;
  if (!name || std::strncmp(name, "argument", 8) != 0) return -1;
  const char* n = name + 8;
  if (n[0] < '0' || n[0] > '9') return -1;
  if (n[1] == 0) return n[0] - '0';
  if (n[0] == '1' && n[1] >= '0' && n[1] <= '5' && n[2] == 0) return 10 + (n[1] - '0');
  return -1;
}

// push.s of a text constant: the item borrows the record the pre-decode made for this
// instruction (texts are never changed in place, and the record lasts as long as the
// block's decoded form), so a push allocates nothing and counts nothing.
uint8_t* DoPushConstantString(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  RefString* const* records = static_cast<RefString* const*>(vm->unit->code->constants);
  if (!records) return Push(word, sp, operand, vm);
  RefString* s = records[static_cast<uint32_t>(vm->currentOffset) >> 2];
  sp -= 4;
  StoreI(sp, static_cast<int32_t>(VMStrings_NewBorrowed(s)));
  return sp;
}

VMHandler VM_DirectPushHandler(uint32_t word, const uint8_t* operand) {
  if (VM_Type1(word) == VMT_STRING && (word & 0x40000000u)) return DoPushConstantString;
  if (VM_Type1(word) != VMT_VAR || !(word & 0x40000000u)) return nullptr;
  const uint32_t bits = LoadU(operand);
  const int32_t target = VM_Immediate(word);
  // A builtin variable of self or other (any index or none; the target in the instruction,
  // no instance-number target).
  if (static_cast<int32_t>(bits & 0x0fffffffu) < Variable_BuiltIn_Count() && (bits & 0x60000000u) == 0x20000000u &&
      (target == TARGET_SELF || target == TARGET_OTHER || target == kTargetBuiltin || target == kTargetLocalOrSelf))
    return DoPushBuiltinVar;
  // An index on the stack, no target there, no instance-number target.
  if ((bits & 0xe0000000u) == 0x20000000u && target == kTargetLocal) return DoPushLocalElement;
  // No index and no target on the stack, and no instance-number target.
  if ((bits & 0xe0000000u) != 0xa0000000u) return nullptr;
  const int32_t id = static_cast<int32_t>(bits & 0x0fffffffu);
  if (target == kTargetArgument && ((id >> 8) & 0xff) == 0) return DoPushArgument;
  if (target == kTargetLocal) return DoPushLocalValue;
  if ((target == TARGET_SELF || target == TARGET_OTHER) && id >= VARIABLE_ID_SLOT_BASE) return DoPushOwnValue;
  if (target == kTargetValue && id >= VARIABLE_ID_SLOT_BASE) return DoPushValueMember;
  if (target == kTargetGlobal && id >= VARIABLE_ID_SLOT_BASE) return DoPushGlobalValue;
  if (target >= 0 && id >= VARIABLE_ID_SLOT_BASE) return DoPushTargetValue;
  return nullptr;
}


uint8_t* DoPushI(uint32_t word, uint8_t* sp, const uint8_t*, VMExec*) {
  sp -= 4;
  StoreI(sp, VM_Immediate(word));
  return sp;
}

uint8_t* DoPushLocal(uint32_t, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  const int32_t id = static_cast<int32_t>(LoadU(operand) & 0x0fffffffu);
  RValue* s = LocalSlot(vm->locals, id);
  if (!s || s->Kind() == VALUE_UNSET) {
    VM_Error("local variable %s(%d, %d) not set before reading it.", VM_VariableName(vm, kTargetLocal, id), id,
             ARRAY_INDEX_NONE);
    return sp;
  }
  RValue copy;
  RValue_Copy(&copy, s);
  sp -= 16;
  StoreV(sp, copy);
  return sp;
}

uint8_t* DoPushGlobal(uint32_t, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  const int32_t id = static_cast<int32_t>(LoadU(operand) & 0x0fffffffu);
  RValue v;
  RValue_MakeUnset(&v);
  Variable_Global_GetValue(id, ARRAY_INDEX_NONE, &v);
  if (v.Kind() == VALUE_UNSET) {
    VM_Error("global variable name '%s' index (%d) not set before reading it.",
             VM_VariableName(vm, kTargetGlobal, id), id);
    return sp;
  }
  sp -= 16;
  StoreV(sp, v);
  return sp;
}

uint8_t* DoPushBuiltin(uint32_t, uint8_t* sp, const uint8_t* operand, VMExec*) {
  const int32_t id = static_cast<int32_t>(LoadU(operand) & 0x0fffffffu);
  const int32_t count = Variable_BuiltIn_Count();
  if (id >= count) {
    VM_Error("DoPushBuiltin :: variable index is out of range %d max is %d", id, count);
    return sp;
  }
  RValue v;
  RValue_MakeReal(&v, 0.0);
  const BuiltinVariableRow* row = Variable_BuiltIn_Row(id);
  if (row && row->getter) row->getter(nullptr, ARRAY_INDEX_NONE, &v);
  sp -= 16;
  StoreV(sp, v);
  return sp;
}

// ---- targets the verifier could not see ------------------------------------------------------
namespace {

// The instance target a variable reference takes from the stack (under the array index
// when there is one) is a struct or container target.
bool StackTargetTakesContainers(const uint8_t* sp, const uint8_t* operand, int32_t* target) {
  const uint32_t bits = LoadU(operand);
  int32_t t = LoadI(sp + ((bits & 0x80000000u) ? 0 : 4));
  if (bits & 0x40000000u) t = static_cast<int32_t>(static_cast<uint32_t>(t) + TARGET_INSTANCE_BASE);
  *target = t;
  return t == kTargetValue || t == kTargetIndexed;
}

void RefuseStackTarget(const char* what, int32_t target, const uint8_t* operand, VMExec* vm) {
  VM_Error("%s :: Execution Error - Variable references invalid object (%d).%s", what, target,
           VM_VariableName(vm, target, static_cast<int32_t>(LoadU(operand) & 0x0fffffffu)));
}

}  // namespace

uint8_t* PushStackTarget(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  int32_t target;
  if (!StackTargetTakesContainers(sp, operand, &target)) return Push(word, sp, operand, vm);
  RefuseStackTarget("Push", target, operand, vm);
  return sp;
}

uint8_t* PopStackTarget(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  int32_t target;
  if (!StackTargetTakesContainers(sp, operand, &target)) return Pop(word, sp, operand, vm);
  RefuseStackTarget("Pop", target, operand, vm);
  return sp;
}

// ---- pops -------------------------------------------------------------------------------------
namespace {

// The value of a pop, by type2. `keepLong` keeps an l value as a 64-bit integer. A v item
// is taken as the value it is: the verifier has proven that a value push produced it.
bool TakeValue(uint32_t type, uint8_t** sp, bool keepLong, RValue* out) {
  switch (type) {
    case VMT_DOUBLE: RValue_MakeReal(out, LoadD(*sp)); *sp += 8; return true;
    case VMT_INT: RValue_MakeReal(out, LoadI(*sp)); *sp += 4; return true;
    case VMT_LONG:
      if (keepLong) {
        RValue_MakeInt64(out, LoadL(*sp));
      } else {
        RValue_MakeReal(out, static_cast<double>(LoadL(*sp)));
      }
      *sp += 8;
      return true;
    case VMT_BOOL: RValue_MakeBool(out, LoadI(*sp) != 0); *sp += 4; return true;
    case VMT_VAR: *out = LoadV(*sp); *sp += 16; return true;
    case VMT_STRING: *sp = VM_PopTyped(out, VMT_STRING, *sp); return true;
    default: return false;
  }
}

void ReportWriteFailure(VMExec* vm, const VarRef& r) {
  if (g_AccessError.index.set) {
    const ArrayIndexError& e = g_AccessError.index;
    VM_Error("Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)", e.row, e.column,
             e.rowCount, e.rowLength, r.target, VM_VariableName(vm, r.target, r.id), r.id, r.index);
  } else {
    VM_Error("Pop :: Execution Error - Variable set failed %s - read only variable?",
             VM_VariableName(vm, r.target, r.id));
  }
}

bool WriteIndexed(VMExec* vm, RValue* container, RValue* key, const VarRef& r, RValue* value) {
  const uint32_t k = container->Kind();
  if (k == VALUE_ARRAY && container->arr) {
    double n = 0;
    VMJS_ToNumber(key, &n);
    // The element is written through the shared array: the container on the stack is a
    // reference to it, not a copy to change.
    RefArray_SetElement(container, value, static_cast<int32_t>(n));
    return !g_AccessError.index.set;
  }
  VXObjectBase* obj = AsObject(container);
  if (obj) {
    std::string name;
    if (!VMJS_ToString(key, &name)) {
      VM_ThrowError("TypeError", "could not convert array-style access key to a string");
      return true;
    }
    const int32_t slot = Code_Variable_FindSlot(obj, name.c_str());
    if (slot < 0) return true;
    VarRef member;
    member.id = slot + VARIABLE_ID_SLOT_BASE;
    return WriteMemberOf(obj, member, value);
  }
  if (BadRefsIgnored()) return true;
  char text[512];
  std::snprintf(text, sizeof text, "Variable %s[%s](%d, %d) cannot be resolved.", "<unknown_object>",
                VM_VariableName(vm, r.target, r.id), r.id, r.index);
  VM_ThrowError("TypeError", text);
  return true;
}

bool WriteMember(VMExec* vm, RValue* container, const VarRef& r, RValue* value) {
  VXObjectBase* obj = AsObject(container);
  const uint32_t k = container->Kind();
  if (k != VALUE_OBJECT && k != VALUE_PTR) {
    if (BadRefsIgnored()) return true;
    ThrowUnresolvedMember(vm, r.target, r, "TypeError");
    return true;
  }
  if (!obj) return true;
  return WriteMemberOf(obj, r, value);
}

// Delete (type2 ~): the result bool replaces what was taken.
uint8_t* DoDelete(VMExec* vm, const VarRef& r, RValue* container, uint8_t* sp) {
  bool result = false;
  switch (r.target) {
    case kTargetValue:
    case kTargetIndexed:
      if (container->Kind() == VALUE_UNSET) {
        VM_ThrowError("ReferenceError", "Cannot find variable to delete");
        return sp;
      }
      if (r.target == kTargetValue && container->Kind() == VALUE_OBJECT && container->obj) {
        RValue out;
        const char* name = Code_Variable_SlotName(r.id - VARIABLE_ID_SLOT_BASE);
        JS_Delete(container->obj, &out, name ? name : "", false);
        result = out.real != 0.0;
      }
      break;
    case kTargetScope: result = Variable_Scope_Delete(r.id, r.index); break;
    case kTargetLocal: {
      RValue* s = LocalSlot(vm->locals, r.id);
      result = s && s->Kind() == VALUE_UNDEFINED;
      break;
    }
    case kTargetLocalChain: {
      RValue* s = ChainSlot(vm->locals, r.id, true);
      if (s && (s->flags & RVALUE_FLAG_DELETABLE)) {
        RValue_SetUndefined(s);
        result = true;
      }
      break;
    }
    default: break;
  }
  RValue b;
  RValue_MakeBool(&b, result);
  sp -= 16;
  StoreV(sp, b);
  return sp;
}

// pop.e: rotates the top item of type2 under k bytes of items, then moves sp.
uint8_t* Rotate(uint32_t word, uint8_t* sp, VMExec* vm) {
  const int32_t size = VM_TypeSize(VM_Type2(word));
  const int32_t k = static_cast<int8_t>(word & 0xff) * 4;
  const int32_t move = static_cast<int8_t>((word >> 8) & 0xff) * 4;
  if (k < 0 || sp + size + k > VM_StackBase(vm)) {
    VM_Error("Pop :: Execution Error - Instruction malformed");
    return sp;
  }
  uint8_t saved[16];
  std::memcpy(saved, sp, static_cast<size_t>(size));
  std::memmove(sp, sp + size, static_cast<size_t>(k));
  std::memcpy(sp + k, saved, static_cast<size_t>(size));
  return sp + move;
}

}  // namespace

uint8_t* Pop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
  const bool extra = (word & 0x40000000u) != 0;
  if (t1 == VMT_ENUM) return Rotate(word, sp, vm);
  if (t1 != VMT_INT && t1 != VMT_VAR) {
    VM_Error("Pop :: Execution Error - Instruction malformed");
    return sp;
  }
  VarRef r;
  RValue value, container, key;
  RValue_MakeUnset(&value);
  RValue_MakeUnset(&container);
  RValue_MakeUnset(&key);
  bool isDelete = false, isUnsetLocal = false;
  if (t1 == VMT_INT) {
    if (!TakeValue(t2, &sp, false, &value)) {
      VM_Error("Pop :: Execution Engine");
      return sp;
    }
    sp = DecodeRef(word, sp, operand, extra, &r);
  } else {
    sp = DecodeRef(word, sp, operand, extra, &r);
    if (r.target == kTargetValue) {
      container = LoadV(sp);
      sp += 16;
    } else if (r.target == kTargetIndexed) {
      container = LoadV(sp);
      key = LoadV(sp + 16);
      sp += 32;
    }
    if (t2 == VMT_DELETE) {
      isDelete = true;
    } else if (t2 == VMT_UNSET) {
      isUnsetLocal = true;
    } else if (!TakeValue(t2, &sp, true, &value)) {
      RValue_Free(&container);
      RValue_Free(&key);
      VM_Error("Pop :: Execution Engine");
      return sp;
    }
  }
  if (isDelete) {
    sp = DoDelete(vm, r, &container, sp);
    RValue_Free(&container);
    RValue_Free(&key);
    return sp;
  }
  if (isUnsetLocal) {
    if (r.target == kTargetLocalChain && r.id != VARIABLE_ID_SLOT_BASE)
      if (RValue* s = ChainSlot(vm->locals, r.id, false)) RValue_SetUndefined(s);
    return sp;
  }
  if (r.bits & 0x10000000u) value.flags &= ~RVALUE_FLAG_DELETABLE;
  if (GcOn() && value.Kind() == VALUE_UNSET) {
    char text[256];
    std::snprintf(text, sizeof text, "Attempting to set variable %s to an invalid value",
                  VM_VariableName(vm, r.target, r.id));
    VM_ThrowError("ReferenceError", text);
    return sp;
  }

  g_AccessError.index.set = false;
  bool ok = true;
  switch (r.target) {
    case TARGET_SELF: ok = WriteInstance(vm->self, r.id, r.index, &value); break;
    case TARGET_OTHER: ok = WriteInstance(vm->other, r.id, r.index, &value); break;
    case kTargetGlobal: ok = Variable_Global_SetValue(r.id, &value, r.index); break;
    case kTargetBuiltin:
    case kTargetLocalOrSelf:
      ok = Variable_Global_IsSet(r.id) ? Variable_Global_SetValue(r.id, &value, r.index)
                                       : WriteInstance(vm->self, r.id, r.index, &value);
      break;
    case kTargetLocal:
      if (RValue* s = LocalSlot(vm->locals, r.id)) {
        RValue_SetIndexed(s, &value, r.index);
        ChargeLocalsWrite(vm->locals, &value);
      }
      ok = !g_AccessError.index.set;
      break;
    case kTargetValue: ok = WriteMember(vm, &container, r, &value); break;
    case kTargetIndexed: ok = WriteIndexed(vm, &container, &key, r, &value); break;
    case kTargetScope: Variable_Scope_Set(r.id, &value, r.index); break;
    case kTargetLocalChain: {
      VMLocals* holder = nullptr;
      if (RValue* s = ChainSlot(vm->locals, r.id, true, &holder)) {
        RValue_SetIndexed(s, &value, r.index);
        if (holder != vm->locals) ChargeScopeWrite(holder, &value);
        else ChargeLocalsWrite(holder, &value);
      }
      ok = !g_AccessError.index.set;
      break;
    }
    case kTargetArgument: {
      const int32_t levels = (r.id >> 8) & 0xff, n = r.id & 0xff;
      if (levels != 0) {
        RValue* slot;
        VXObjectBase* store;
        if (!ScopeArgument(vm->locals, levels, n, &slot, &store)) {
          VM_Error("Unable to find any instance for argument scope '%d / %d'", n, levels);
        } else if (slot) {
          RValue_SetIndexed(slot, &value, r.index);
          ChargeScopeWrite(store, &value);
        }
      } else if (n < vm->argCount) {
        uint8_t* at = reinterpret_cast<uint8_t*>(vm->args) + 16 * n;
        RValue arg = LoadV(at);
        RValue_SetIndexed(&arg, &value, r.index);
        StoreV(at, arg);
      }
      break;
    }
    default:
      if (r.target >= 0) {
        ok = Variable_SetValueForTarget(r.target, r.id, r.index, &value);
      } else {
        VM_Error("Pop :: Execution Error - Variable references invalid object (%d).%s", r.target,
                 VM_VariableName(vm, r.target, r.id));
      }
      break;
  }
  if (!ok && !vm->stopped) ReportWriteFailure(vm, r);
  RValue_Free(&value);
  RValue_Free(&container);
  RValue_Free(&key);
  return sp;
}

uint8_t* DoPopLocal(uint32_t, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  const uint32_t bits = LoadU(operand);
  int32_t index = ARRAY_INDEX_NONE;
  if (!(bits & 0x80000000u)) {
    index = LoadI(sp);
    sp += 4;
  }
  if (!(bits & 0x20000000u)) sp += 4;
  RValue value = LoadV(sp);
  if (RValue* s = LocalSlot(vm->locals, static_cast<int32_t>(bits & 0x0fffffffu))) {
    g_AccessError.index.set = false;
    // A text or a scalar moves its reference from the item into its place (no count taken
    // and dropped): into the slot, or into an element of the array the slot owns.
    if (index == ARRAY_INDEX_NONE && VM_MoveIntoSlot(s, value)) return sp + 16;
    const uint32_t k = value.Kind();
    if (index != ARRAY_INDEX_NONE && k != VALUE_ARRAY && k != VALUE_OBJECT && k != VALUE_PTR) {
      if (RValue* e = RValue_ElementToStore(s, index)) {
        *e = value;
        return sp + 16;
      }
    }
    RValue_SetIndexed(s, &value, index);
    ChargeLocalsWrite(vm->locals, &value);
    // A subscript the array refuses (negative, past the row limit) is the general store's
    // error too.
    if (g_AccessError.index.set) {
      VarRef r;
      r.bits = bits;
      r.id = static_cast<int32_t>(bits & 0x0fffffffu);
      r.target = kTargetLocal;
      r.index = index;
      ReportWriteFailure(vm, r);
    }
  }
  RValue_Free(&value);
  return sp + 16;
}

// pop.v.v into a builtin variable of self or other (targets self, other, builtin and
// local-or-self; any index or none): the row's setter on that instance, with the value's
// flags as the general store leaves them. An unset value and a struct as the instance take
// the general path.
namespace {

uint8_t* DoPopBuiltinVar(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  VarRef r;
  r.bits = LoadU(operand);
  r.id = static_cast<int32_t>(r.bits & 0x0fffffffu);
  r.target = VM_Immediate(word);
  uint8_t* at = sp;
  if (!(r.bits & 0x80000000u)) {
    r.index = LoadI(at);
    at += 4;
  }
  RValue value = LoadV(at);
  CInstance* inst = r.target == TARGET_OTHER ? vm->other : vm->self;
  if (value.Kind() == VALUE_UNSET || (inst && IsStruct(inst))) return Pop(word, sp, operand, vm);
  if (r.bits & 0x10000000u) value.flags &= ~RVALUE_FLAG_DELETABLE;
  g_AccessError.index.set = false;
  const BuiltinVariableRow* row = Variable_BuiltIn_Row(r.id);
  const bool ok = row && row->settable ? row->setter(inst, r.index, &value) : false;
  if (!ok && !vm->stopped) ReportWriteFailure(vm, r);
  RValue_Free(&value);
  return at + 16;
}

// pop.v.v into a global by id (no index): the global's own store; an unset value takes the
// general path (its error under the collector).
uint8_t* DoPopGlobalValue(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  VarRef r;
  r.bits = LoadU(operand);
  r.id = static_cast<int32_t>(r.bits & 0x0fffffffu);
  r.target = kTargetGlobal;
  RValue value = LoadV(sp);
  if (value.Kind() == VALUE_UNSET) return Pop(word, sp, operand, vm);
  if (r.bits & 0x10000000u) value.flags &= ~RVALUE_FLAG_DELETABLE;
  g_AccessError.index.set = false;
  if (!Variable_Global_SetValue(r.id, &value, ARRAY_INDEX_NONE) && !vm->stopped) ReportWriteFailure(vm, r);
  RValue_Free(&value);
  return sp + 16;
}

// pop.v.v into an instance variable of self or other (no index): the instance's own store;
// no instance, a struct and an unset value take the general path.
uint8_t* DoPopOwnValue(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  const uint32_t bits = LoadU(operand);
  RValue value = LoadV(sp);
  CInstance* inst = VM_Immediate(word) == TARGET_SELF ? vm->self : vm->other;
  if (!inst || IsStruct(inst) || value.Kind() == VALUE_UNSET) return Pop(word, sp, operand, vm);
  if (bits & 0x10000000u) value.flags &= ~RVALUE_FLAG_DELETABLE;
  g_AccessError.index.set = false;
  WriteInstance(inst, static_cast<int32_t>(bits & 0x0fffffffu), ARRAY_INDEX_NONE, &value);
  RValue_Free(&value);
  return sp + 16;
}

}  // namespace

void VM_ReportBuiltinWriteFailure(uint32_t word, const uint8_t* operand, VMExec* vm) {
  VarRef r;
  r.bits = LoadU(operand);
  r.id = static_cast<int32_t>(r.bits & 0x0fffffffu);
  r.target = VM_Immediate(word);
  ReportWriteFailure(vm, r);
}

VMHandler VM_DirectPopHandler(uint32_t word, const uint8_t* operand) {
  if (VM_Type1(word) != VMT_VAR || VM_Type2(word) != VMT_VAR || !(word & 0x40000000u)) return nullptr;
  const uint32_t bits = LoadU(operand);
  const int32_t target = VM_Immediate(word);
  const int32_t id = static_cast<int32_t>(bits & 0x0fffffffu);
  // The target in the instruction, no instance-number target.
  if ((bits & 0x60000000u) != 0x20000000u) return nullptr;
  if (id < Variable_BuiltIn_Count() &&
      (target == TARGET_SELF || target == TARGET_OTHER || target == kTargetBuiltin || target == kTargetLocalOrSelf))
    return DoPopBuiltinVar;
  if (target == kTargetGlobal && id >= VARIABLE_ID_SLOT_BASE && (bits & 0x80000000u)) return DoPopGlobalValue;
  if ((target == TARGET_SELF || target == TARGET_OTHER) && id >= VARIABLE_ID_SLOT_BASE && (bits & 0x80000000u))
    return DoPopOwnValue;
  return nullptr;
}

// ---- dup and popz -----------------------------------------------------------------------------
uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* vm) {
  const uint32_t typeField = (word >> 16) & 0xff;
  if (typeField > 6) return sp;
  const uint32_t imm = word & 0xffff;
  uint8_t* top = VM_StackBase(vm);
  if (imm & 0xff00u && !(imm & 0x8000u)) {
    if (typeField != VMT_VAR) {
      Error_Fatal("Argument type %d currently unhandled by DoDup swap mode", static_cast<int>(typeField));
      VM_StopRun(vm);
      return sp;
    }
    // The top b values move under the next a values; references stay where they are.
    const size_t a = imm & 0xf, b = (imm >> 4) & 0xf;
    if (sp + 16 * (a + b) > top) {
      VM_Error("DoDup :: Execution Error");
      return sp;
    }
    uint8_t saved[16 * 15];
    std::memcpy(saved, sp, 16 * b);
    std::memmove(sp, sp + 16 * b, 16 * a);
    std::memcpy(sp + 16 * a, saved, 16 * b);
    return sp;
  }
  const int32_t size = VM_TypeSize(typeField);
  const int32_t n = static_cast<int32_t>(imm & 0x7fff);
  const bool deep = (imm & 0x8000u) != 0;
  const int32_t items = deep ? 1 : n + 1;
  uint8_t* from = deep ? sp + static_cast<ptrdiff_t>(n) * size : sp;
  if (from + static_cast<ptrdiff_t>(items) * size > top || size == 0) {
    VM_Error("DoDup :: Execution Error");
    return sp;
  }
  const size_t bytes = static_cast<size_t>(items) * static_cast<size_t>(size);
  {
    const ptrdiff_t fromOffset = from - sp;
    sp = VM_GrowStack(sp, vm, bytes);
    from = sp + fromOffset;
    if (vm->stopped) return sp;
  }
  sp -= bytes;
  std::memcpy(sp, from, bytes);
  for (int32_t i = 0; i < items; ++i) {
    uint8_t* item = sp + i * size;
    if (typeField == VMT_STRING) {
      StoreI(item, static_cast<int32_t>(VMStr_Dup(LoadU(item))));
    } else if (typeField == VMT_VAR) {
      RValue original = LoadV(item), copy;
      RValue_Copy(&copy, &original);
      StoreV(item, copy);
    }
  }
  return sp;
}

uint8_t* DoPopNull(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* vm) {
  if (VM_Opcode(word) == 0xff) {
    // A break word: immediate 0 stopped in the debugger's check before it ran (or does
    // nothing without a debugger); immediate -1 checks the array index on top, which stays.
    if (VM_Immediate(word) == -1 && sp + 4 <= VM_StackBase(vm)) {
      const int32_t index = LoadI(sp);
      if (index < 0) VM_Error("Array index must be positive");
      else if (index >= 32000) VM_Error("Array index must be < %d", 32000);
    }
    return sp;
  }
  switch (VM_Type1(word)) {
    case VMT_DOUBLE:
    case VMT_LONG: return sp + 8;
    case VMT_FLOAT:
    case VMT_INT:
    case VMT_BOOL: return sp + 4;
    case VMT_STRING:
      VMStr_Release(LoadU(sp));
      return sp + 4;
    case VMT_VAR: {
      // A value push produced it (the verifier's proof), so its kind and payload are a value's.
      RValue v = LoadV(sp);
      if (v.Kind() == VALUE_UNSET) VM_ThrowError("ReferenceError", "DoPopNull : Could not find variable");
      RValue_Free(&v);
      RValue_MakeUndefined(&v);
      StoreV(sp, v);
      return sp + 16;
    }
    default: return sp;
  }
}
