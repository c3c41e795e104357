// The object base: every script-visible object (a plain script object, a room instance, a
// function reference) is a VXObjectBase: an optional array of value slots indexed by slot
// id, a variable map (slot id -> pooled value cell) for everything else, and the garbage
// collector's bookkeeping.
//
// Value cells are 16-byte RValues from a 1 MB-block pool, recycled through a LIFO list, so
// a new variable costs no heap call. Plain objects go back to a free-object pool when
// freed. The collector and the script-object runtime live elsewhere: they plug in through
// their contracts (core/collector.h, core/script_objects.h).
#pragma once
#include <cstdint>

#include "core/rvalue.h"

class RobinHoodMap;
class VXObjectBase;

// Object kinds.
constexpr int32_t OBJECT_KIND_PLAIN = 0;
constexpr int32_t OBJECT_KIND_INSTANCE = 1;
constexpr int32_t OBJECT_KIND_ACCESSOR = 2;
constexpr int32_t OBJECT_KIND_SCRIPTREF = 3;

constexpr uint32_t OBJECT_FLAG_EXTENSIBLE = 0x1;
constexpr uint32_t OBJECT_FLAG_DISPOSED = 0x2;
// A "Locals" object a function value captured as its scope: the call that made it no
// longer frees it; the collector does once nothing reaches it.
constexpr uint32_t OBJECT_FLAG_CAPTURED = 0x4;

// The class name of the interpreter's local-variable objects.
extern const char kLocalsClassName[];

class CInstanceBase {
public:
  virtual ~CInstanceBase() = default;
  virtual RValue* GetSlot(int32_t slot) = 0;
};

class VXObjectBase : public CInstanceBase {
public:
  VXObjectBase(int32_t slotCount, uint32_t defaultKind);
  ~VXObjectBase() override;
  VXObjectBase(const VXObjectBase&) = delete;
  VXObjectBase& operator=(const VXObjectBase&) = delete;

  // The cell of a slot id in the variable map, created (default kind) on first use.
  RValue* GetSlot(int32_t slot) override { return GetMapSlot(slot); }
  RValue* GetMapSlot(int32_t slot);
  RValue* FindMapSlot(int32_t slot);  // null when absent (creates only the empty map)
  RValue* SlotPtr(int32_t slot);      // the slot array's element, else GetMapSlot
  RValue* GetSlotByName(const char* name);
  RValue* FindSlotByName(const char* name);  // null for a name that is no variable name
  bool HasVariable(const char* name);
  bool IsExtensible() const { return (flags & OBJECT_FLAG_EXTENSIBLE) != 0; }

  void CreateVariableMap();
  void CopyVariableMap(const VXObjectBase* source);

  // The member-adding family of the script-object runtime; ignored on a non-extensible
  // object. `propertyFlags` becomes the stored value's flags word.
  uint32_t AddMemberString(const char* name, const char* text, uint32_t propertyFlags);
  uint32_t AddMemberValue(const char* name, const RValue* value, uint32_t propertyFlags);
  uint32_t AddMemberInt(const char* name, int32_t value, uint32_t propertyFlags);
  uint32_t AddMemberReal(const char* name, double value, uint32_t propertyFlags);
  uint32_t AddMemberObject(const char* name, VXObjectBase* value, uint32_t propertyFlags);
  uint32_t AddMemberPtr(const char* name, void* value, uint32_t propertyFlags);
  uint32_t AddMemberBool(const char* name, bool value, uint32_t propertyFlags);

  // A plain object from the free-object pool (or new), entered in the collector's table
  // unless `tracked` is false (see Locals_CreateRunning).
  static VXObjectBase* Alloc(int32_t slotCount, uint32_t defaultKind, bool withSlotArray, bool tracked = true);
  // Enters an object made untracked in the collector's table (nothing for one already in).
  void Track();
  // Releases an object: script references are deleted, others pooled.
  static void Free(VXObjectBase* object, bool keepSmallMap);
  // Frees every value; cells go to the caller's list (head/tail given) or the global one.
  static void FreeSlots(VXObjectBase* object, bool keepSmallMap, RValue** cellHead, RValue** cellTail);
  static void FreePool();
  // Puts a chain of objects whose values are already freed (linked through poolLink,
  // first to last) on the free-object pool: the collector's thread hands them back so.
  static void ReturnToPool(VXObjectBase* first, VXObjectBase* last, int32_t count);
  static int32_t PoolSize();
  // Shutdown only: while set, freeing an object calls no "dispose" method.
  static void SetDisposeCalls(bool allowed);

  VXObjectBase* poolLink = nullptr;
  VXObjectBase* prototype = nullptr;
  // "Locals" objects: the enclosing scope (the captured "Locals" object of the function
  // being called), walked by the local chain; null otherwise.
  VXObjectBase* scope = nullptr;
  void* regex = nullptr;         // regular-expression objects only (script-object runtime)
  void* regexStudy = nullptr;
  void (*regexFree)(void* regex, void* study) = nullptr;
  const char* className = nullptr;
  void (*getOwnProperty)(VXObjectBase* self, RValue* result, const char* name) = nullptr;
  void (*deleteProperty)(VXObjectBase* self, RValue* result, const char* name, bool strict) = nullptr;
  // The define hook: 1 done, 0 refused, 2 refused under the throw flag.
  int (*defineProperty)(VXObjectBase* self, const char* name, RValue* value, bool throwFlag) = nullptr;
  RobinHoodMap* map = nullptr;
  int32_t slotCount = 0;
  int32_t slotCapacity = 0;
  uint32_t flags = OBJECT_FLAG_EXTENSIBLE;
  int32_t markPass = 0;
  int32_t generation = 0;
  int32_t creationPass = 0;
  int32_t gcIndex = -1;
  uint32_t defaultKind = VALUE_UNSET;
  // The stamp of the last text-form conversion that printed the object: a conversion
  // prints an object once, so one that holds itself ends.
  uint32_t visitStamp = 0;
  // Last, so that they end the record: every self the interpreter touches is asked its
  // kind and slot array first, and an instance keeps its busiest fields right after them
  // (core/instance.h), the lot in one cache line.
  int32_t objectKind = OBJECT_KIND_PLAIN;
  RValue* slots = nullptr;

protected:
  void EnterCollector();
  void LeaveCollector();

private:
  RValue* StoreMember(const char* name, uint32_t propertyFlags);
  void ReleaseRegex();
};

// The local variables of one interpreter run or call: a plain object of `count` slots
// (every one unset), class "Locals", no enclosing scope. Freed with VXObjectBase::Free.
VXObjectBase* Locals_Create(int32_t count);
// The same for a run's own locals, kept out of the collector's table: while the run lasts
// the interpreter shows them to the collector as roots, so making and freeing them costs
// no table update. Whatever captures them (and may keep them past the run) calls Track.
VXObjectBase* Locals_CreateRunning(int32_t count);

// A function or method value.
class CScriptRef : public VXObjectBase {
public:
  CScriptRef(int32_t slotCount, uint32_t defaultKind);
  ~CScriptRef() override;

  void* nativeFunction = nullptr;
  RValue held[2];  // [1]: the bound self of a bound function
  void* callHook = nullptr;
  void* constructHook = nullptr;
  void* runtimeWords[4] = {};  // the script-object runtime's own fields
};

// Value cells: taken from the recycled list, then the pool; given back to the list.
RValue* ValueCell_Take();
void ValueCell_Give(RValue* cell);
int32_t ValueCell_RecycledCount();
// Puts a list of cells (linked through their first word, as FreeSlots builds it) back on
// the global recycled list: the collector's thread hands its cells back this way.
void ValueCell_Splice(RValue* head, RValue* tail);
