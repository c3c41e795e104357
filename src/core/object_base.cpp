// The object base: slots, variable maps, value cells, the free-object pool.
#include "core/object_base.h"

#include <cstring>

#include "core/collector.h"
#include "core/memory.h"
#include "core/robin_hood.h"
#include "core/script_objects.h"
#include "core/variables.h"

namespace {

// The object store's pools, private to this file.
struct ObjectStore {
  ValueCellPool cellPool;                // where value cells come from when none is recycled
  RValue* recycled = nullptr;            // released cells, linked through each cell's first word
  int32_t recycledCount = 0;             // cells on that list
  VXObjectBase* freePool = nullptr;      // released plain objects kept for reuse, linked by poolLink
  int32_t freePoolSize = 0;              // objects on that list
  // Free reads this only to decide whether "dispose" may be called; the object goes to the pool
  // either way.
  bool disposeAllowed = true;            // releases may go to the free pool (SetDisposeCalls)
  bool firstConstruction = true;         // the cell pool is reset before the first object is made
};
constinit ObjectStore g_store;

int32_t CurrentPass() { return g_Collector.currentPass(); }
bool GcOn() { return g_Collector.enabled(); }

// The link overwrites the cell's first word, so a cell may be linked only after its value has been
// released.
RValue*& CellLink(RValue* cell) { return *reinterpret_cast<RValue**>(cell); }

// A variable-map value goes away: release it, reset it, give the cell back.
void DropCell(RValue* cell, RValue** head, RValue** tail) {
  RValue_Free(cell);
  RValue_MakeUndefined(cell);
  // With a caller's list the global recycled list is not touched, which lets the collector's
  // thread gather cells and hand them over later through ValueCell_Splice.
  if (head) {
    CellLink(cell) = *head;
    // Cells are pushed at the head, so the first one dropped stays last: dropping A, B, C gives C,
    // B, A with the tail at A.
    if (!*head && tail) *tail = cell;
    *head = cell;
  } else {
    ValueCell_Give(cell);
  }
}

// The entries still point at the cells given away, so the caller must clear or delete the map
// straight afterwards.
void FreeMapValues(RobinHoodMap* map, RValue** head, RValue** tail) {
  int32_t cursor = -1;
  while (RobinHoodMap::Entry* e = map->Next(&cursor)) DropCell(static_cast<RValue*>(e->value), head, tail);
}

}  // namespace

// ---- value cells -------------------------------------------------------------------------------
RValue* ValueCell_Take() {
  // A recycled cell still carries the old link in its first word, while a pool cell is requested
  // cleared. Callers must therefore write the whole value before anything reads it, as GetMapSlot
  // does.
  if (RValue* c = g_store.recycled) {
    g_store.recycled = CellLink(c);
    --g_store.recycledCount;
    return c;
  }
  return static_cast<RValue*>(g_store.cellPool.Alloc(true));
}

void ValueCell_Give(RValue* cell) {
  RValue_MakeUndefined(cell);
  CellLink(cell) = g_store.recycled;
  g_store.recycled = cell;
  ++g_store.recycledCount;
}

int32_t ValueCell_RecycledCount() { return g_store.recycledCount; }

void ValueCell_Splice(RValue* head, RValue* tail) {
  if (!head || !tail) return;
  int32_t n = 0;
  // The walk stops at the tail itself, so the tail's own link need not be null. For C, B, A with
  // tail A it counts 3, and it has to run before the tail is linked to the old list.
  for (RValue* c = head; c; c = c == tail ? nullptr : CellLink(c)) ++n;
  CellLink(tail) = g_store.recycled;
  g_store.recycled = head;
  g_store.recycledCount += n;
}

// Free recognises locals by comparing this address, not the text, so className must point at this
// very array.
const char kLocalsClassName[] = "Locals";

// ---- VXObjectBase --------------------------------------------------------------------------------
VXObjectBase::VXObjectBase(int32_t count, uint32_t kind) {
  if (g_store.firstConstruction) {
    g_store.firstConstruction = false;
    // Reset forgets the pool's blocks, so it runs once, before an object can take a cell.
    g_store.cellPool.Reset();
  }
  slotCount = count;
  // No array exists yet: the capacity is only a number until Alloc makes the slots.
  slotCapacity = count;
  markPass = CurrentPass();
  creationPass = markPass;
  defaultKind = kind;
}

VXObjectBase::~VXObjectBase() {
  // One deleted by its owner must not stay in the collector's table.
  if (gcIndex >= 0) LeaveCollector();
  if (map) {
    FreeMapValues(map, nullptr, nullptr);
    delete map;
    map = nullptr;
  }
  if (slots) {
    // Goes by capacity rather than slotCount, so elements beyond the current count are released
    // too.
    for (int32_t i = 0; i < slotCapacity; ++i) RValue_Free(&slots[i]);
    VX_FREE(slots);
    slots = nullptr;
  }
  prototype = nullptr;
  slotCount = 0;
  ReleaseRegex();
}

void VXObjectBase::ReleaseRegex() {
  // One pointer is enough to trigger the hook, so it must cope with the other being null. Both are
  // cleared below, which makes a second call do nothing.
  if ((regex || regexStudy) && regexFree) regexFree(regex, regexStudy);
  regex = nullptr;
  regexStudy = nullptr;
}

// The removal of the table that took an object: an object leaves the table it entered even
// when the core's collector rows have been swapped since (tests swap them).
static void (*g_tableRemove)(VXObjectBase*) = nullptr;

void VXObjectBase::EnterCollector() {
  gcIndex = g_Collector.addObject(this);
  if (gcIndex >= 0) g_tableRemove = g_Collector.removeObject;
  generation = 0;
  creationPass = CurrentPass();
  // Made during a collection (by a dispose): alive for the rest of it.
  markPass = creationPass;
  if (GcOn()) g_Collector.widenRange(0, gcIndex);
}

// Resetting gcIndex to -1 makes a repeat call harmless: Free leaves the table first, and the
// destructor then finds nothing to remove.
void VXObjectBase::LeaveCollector() {
  if (gcIndex >= 0) (g_tableRemove ? g_tableRemove : g_Collector.removeObject)(this);
  gcIndex = -1;
  generation = 0;
}

void VXObjectBase::CreateVariableMap() {
  // Deletes the table but not the cells it points to; a caller with a filled map runs
  // FreeMapValues first.
  delete map;
  map = new RobinHoodMap(8, RobinHoodMap::HashKind::Int);
}

void VXObjectBase::CopyVariableMap(const VXObjectBase* source) {
  // A source without a map leaves this object's own variables as they are instead of emptying
  // them.
  if (!source || !source->map) return;
  if (map) FreeMapValues(map, nullptr, nullptr);  // our own cells go back first
  CreateVariableMap();
  int32_t cursor = -1;
  while (RobinHoodMap::Entry* e = source->map->Next(&cursor)) {
    const RValue* from = static_cast<const RValue*>(e->value);
    RValue* cell = ValueCell_Take();
    RValue_Copy(cell, from);
    // Set after the copy, so the source's flags are the ones that remain.
    cell->flags = from->flags;
    map->Insert(e->key, cell);
  }
}

RValue* VXObjectBase::GetMapSlot(int32_t slot) {
  if (!map) CreateVariableMap();
  if (void* v = map->Find(slot)) return static_cast<RValue*>(v);
  RValue* cell = ValueCell_Take();
  // Every field is written because a recycled cell holds leftovers. With the kind VALUE_UNSET the
  // new cell exists, yet HasVariable still answers false for it.
  cell->bits = 0;
  cell->flags = 0;
  cell->kind = defaultKind;
  map->Insert(slot, cell);
  return cell;
}

RValue* VXObjectBase::FindMapSlot(int32_t slot) {
  if (!map) CreateVariableMap();
  return static_cast<RValue*>(map->Find(slot));
}

RValue* VXObjectBase::SlotPtr(int32_t slot) {
  // With slotCount 4, ids 0 to 3 come from the array, while 4 or -1 falls through to the variable
  // map.
  if (slots && slot >= 0 && slot < slotCount) return &slots[slot];
  return GetMapSlot(slot);
}

RValue* VXObjectBase::GetSlotByName(const char* name) {
  const int32_t slot = Code_Variable_FindSlot(this, name);
  return slot < 0 ? nullptr : SlotPtr(slot);
}

RValue* VXObjectBase::FindSlotByName(const char* name) {
  const int32_t slot = Code_Variable_LookupSlot(this, name);
  // Not a pure look-up: for a known name that this object lacks, SlotPtr still creates a cell in
  // the map.
  return slot < 0 ? nullptr : SlotPtr(slot);
}

bool VXObjectBase::HasVariable(const char* name) {
  // Tested here because FindMapSlot would create an empty map just to answer the question. The
  // slot array is not consulted.
  if (!map) return false;
  const int32_t slot = Code_Variable_LookupSlot(this, name);
  if (slot < 0) return false;
  const RValue* v = static_cast<const RValue*>(map->Find(slot));
  return v && v->Kind() != VALUE_UNSET;
}

RValue* VXObjectBase::StoreMember(const char* name, uint32_t propertyFlags) {
  // A non-extensible object refuses replacement of an existing member as well as a new one.
  if (!IsExtensible()) return nullptr;
  RValue* cell = GetSlotByName(name);
  // The old value is gone from here on, so each caller must store a new one in the returned cell.
  if (cell) RValue_Free(cell);
  return cell;
}

uint32_t VXObjectBase::AddMemberString(const char* name, const char* text, uint32_t f) {
  if (RValue* c = StoreMember(name, f)) {
    RValue_MakeString(c, text);
    c->flags = f;
  }
  // The flags come back whether or not anything was stored, so the result does not signal success.
  return f;
}

uint32_t VXObjectBase::AddMemberValue(const char* name, const RValue* value, uint32_t f) {
  if (RValue* c = StoreMember(name, f)) {
    // Keeps this object rooted while the value is stored; push and pop must stay paired.
    g_Collector.rootPush(this);
    RValue_Copy(c, value);
    g_Collector.rootPop();
    c->flags = f;
  }
  return f;
}

uint32_t VXObjectBase::AddMemberInt(const char* name, int32_t value, uint32_t f) {
  // A double holds every 32-bit integer exactly, so nothing is lost.
  return AddMemberReal(name, static_cast<double>(value), f);
}

uint32_t VXObjectBase::AddMemberReal(const char* name, double value, uint32_t f) {
  if (RValue* c = StoreMember(name, f)) {
    RValue_MakeReal(c, value);
    c->flags = f;
  }
  return f;
}

uint32_t VXObjectBase::AddMemberObject(const char* name, VXObjectBase* value, uint32_t f) {
  if (RValue* c = StoreMember(name, f)) {
    g_Collector.rootPush(this);
    RValue_MakeObjectRef(c, value);  // runs the write barrier, charged to this object
    g_Collector.rootPop();
    c->flags = f;
  }
  return f;
}

uint32_t VXObjectBase::AddMemberPtr(const char* name, void* value, uint32_t f) {
  if (RValue* c = StoreMember(name, f)) {
    RValue_MakePtr(c, value);
    c->flags = f;
  }
  return f;
}

uint32_t VXObjectBase::AddMemberBool(const char* name, bool value, uint32_t f) {
  if (RValue* c = StoreMember(name, f)) {
    RValue_MakeBool(c, value);
    c->flags = f;
  }
  return f;
}

// ---- allocation and release -------------------------------------------------------------------------
VXObjectBase* VXObjectBase::Alloc(int32_t count, uint32_t kind, bool withSlotArray, bool tracked) {
  VXObjectBase* o = g_store.freePool;
  if (o) {
    g_store.freePool = o->poolLink;
    o->poolLink = nullptr;
    --g_store.freePoolSize;
    if (o->slotCapacity < count) {
      if (withSlotArray && o->slots) {
        MemoryManager::ReallocPtr(o->slots, sizeof(RValue) * static_cast<size_t>(count), __FILE__, __LINE__);
        for (int32_t i = o->slotCapacity; i < count; ++i) RValue_MakeUndefined(&o->slots[i]);
      }
      // FreeSlots leaves a pooled object with no array and capacity 0, so a request for 4 slots
      // normally just records 4 here and the array is made further down.
      o->slotCapacity = count;
    }
    // A pooled object skips the constructor, so whatever its last use may have changed is set
    // again here. Resetting flags also clears OBJECT_FLAG_DISPOSED, so "dispose" can run in the
    // new life.
    o->slotCount = count;
    o->defaultKind = kind;
    o->objectKind = OBJECT_KIND_PLAIN;
    o->flags = OBJECT_FLAG_EXTENSIBLE;
    o->className = nullptr;
    o->getOwnProperty = nullptr;
    o->deleteProperty = nullptr;
    o->defineProperty = nullptr;
    o->scope = nullptr;
    if (o->slots && kind != VALUE_UNDEFINED)
      for (int32_t i = 0; i < count; ++i) o->slots[i].kind = kind;
  } else {
    o = new VXObjectBase(count, kind);
  }
  // Serves new and pooled objects alike. A count of 0 makes no array, and SlotPtr then sends every
  // id to the map.
  if (withSlotArray && !o->slots && count > 0) {
    o->slots = static_cast<RValue*>(VX_ALLOC_CLEAR(sizeof(RValue) * static_cast<size_t>(count)));
    o->slotCapacity = count;
    // A default of VALUE_UNDEFINED becomes VALUE_NUMBER over zeroed memory; another kind, such as
    // VALUE_UNSET for locals, is kept.
    for (int32_t i = 0; i < count; ++i) o->slots[i].kind = kind == VALUE_UNDEFINED ? VALUE_NUMBER : kind;
  }
  // Comes last, so the object enters the table with its slots already initialised.
  if (tracked) o->EnterCollector();
  return o;
}

void VXObjectBase::Track() {
  if (gcIndex < 0) EnterCollector();
}

void VXObjectBase::Free(VXObjectBase* o, bool keepSmallMap) {
  if (!o) return;
  if (o->objectKind == OBJECT_KIND_SCRIPTREF) {
    o->LeaveCollector();
    delete o;
    return;
  }
  o->LeaveCollector();
  // Only plain objects without a slot array are asked for "dispose", and this happens before
  // FreeSlots so that the method can still read the object's variables.
  if (o->objectKind == OBJECT_KIND_PLAIN && !o->slots && o->className != kLocalsClassName && g_store.disposeAllowed &&
      !(o->flags & OBJECT_FLAG_DISPOSED)) {
    RValue fn;
    RValue_MakeUnset(&fn);
    g_ScriptObjects.getProperty(o, &fn, "dispose");
    if (fn.Kind() == VALUE_OBJECT && g_ScriptObjects.isCallable(&fn)) {
      RValue result;
      g_ScriptObjects.call(o, &result, &fn, 0, nullptr);
      RValue_Free(&result);
      o->flags |= OBJECT_FLAG_DISPOSED;
    }
    RValue_Free(&fn);
  }
  o->className = nullptr;
  o->prototype = nullptr;
  FreeSlots(o, keepSmallMap, nullptr, nullptr);
  o->poolLink = g_store.freePool;
  g_store.freePool = o;
  ++g_store.freePoolSize;
}

void VXObjectBase::FreeSlots(VXObjectBase* o, bool keepSmallMap, RValue** head, RValue** tail) {
  if (o->slots) {
    for (int32_t i = 0; i < o->slotCapacity; ++i) {
      RValue_Free(&o->slots[i]);
      RValue_MakeUndefined(&o->slots[i]);
    }
    VX_FREE(o->slots);
    o->slots = nullptr;
  }
  o->slotCount = 0;
  o->slotCapacity = 0;
  if (o->map) {
    FreeMapValues(o->map, head, tail);
    // With keepSmallMap, a map of capacity 8 is emptied and stays for the object's next use; one
    // that has grown to 16 is deleted.
    if (keepSmallMap && o->map->Capacity() <= 8) {
      o->map->Clear();
    } else {
      delete o->map;
      o->map = nullptr;
    }
  }
  o->ReleaseRegex();
  o->prototype = nullptr;
  o->scope = nullptr;
}

VXObjectBase* Locals_Create(int32_t count) {
  // A negative count is treated as 0, which leaves the locals entirely to the variable map.
  VXObjectBase* o = VXObjectBase::Alloc(count < 0 ? 0 : count, VALUE_UNSET, true);
  o->className = kLocalsClassName;
  o->scope = nullptr;
  return o;
}

VXObjectBase* Locals_CreateRunning(int32_t count) {
  VXObjectBase* o = VXObjectBase::Alloc(count < 0 ? 0 : count, VALUE_UNSET, true, false);
  o->className = kLocalsClassName;
  o->scope = nullptr;
  return o;
}

void VXObjectBase::FreePool() {
  while (VXObjectBase* o = g_store.freePool) {
    // The head moves on before the delete, which destroys the link.
    g_store.freePool = o->poolLink;
    delete o;
  }
  g_store.freePoolSize = 0;
}

void VXObjectBase::ReturnToPool(VXObjectBase* first, VXObjectBase* last, int32_t count) {
  if (!first || !last) return;
  last->poolLink = g_store.freePool;
  g_store.freePool = first;
  // The count is taken as given, not walked as in ValueCell_Splice, so it must match the chain.
  g_store.freePoolSize += count;
}

int32_t VXObjectBase::PoolSize() { return g_store.freePoolSize; }
// Passing false suppresses the "dispose" calls; true permits them.
void VXObjectBase::SetDisposeCalls(bool allowed) { g_store.disposeAllowed = allowed; }

// ---- CScriptRef --------------------------------------------------------------------------------------
CScriptRef::CScriptRef(int32_t count, uint32_t kind) : VXObjectBase(count, kind) {
  // Makes Free delete this object instead of pooling it.
  objectKind = OBJECT_KIND_SCRIPTREF;
  RValue_MakeUnset(&held[0]);
  RValue_MakeUnset(&held[1]);
  EnterCollector();
}

CScriptRef::~CScriptRef() {
  // Runs before the base destructor, which then leaves the collector and frees the map and slots.
  RValue_Free(&held[0]);
  RValue_Free(&held[1]);
}
