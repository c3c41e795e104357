// Instance targets, the scope chain and with-statements.
#include "core/targets.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/builtins.h"
#include "core/collector.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/instance_storage.h"
#include "core/object_table.h"
#include "core/running_code.h"
#include "core/rvalue.h"
#include "core/script_objects.h"
#include "core/variables.h"

namespace {

uint32_t Flags(CInstance* i) { return g_InstanceStorage.instanceFlags(i); }
// Stricter than ById: a deactivated instance is not live, though its id still finds it there.
bool Live(CInstance* i) { return (Flags(i) & (INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED)) == 0; }
int32_t ObjectOf(CInstance* i) { return g_InstanceStorage.objectIndex(i); }
bool IsOrDescends(int32_t object, int32_t ancestor) {
  if (object == ancestor) return true;
  return g_ObjectTable.objectIsOrDescends(object, ancestor);
}

// Instance id targets skip only destroyed instances.
CInstance* ById(int32_t id) {
  CInstance* i = g_InstanceStorage.findById(id);
  return i && !(Flags(i) & INSTANCE_FLAG_DESTROYED) ? i : nullptr;
}

// Which instances of a list a walk keeps.
enum class Match { Any, ObjectOrDescendant, ObjectExactly };

// What the walks of one target keep: every match, or only the first (no list is made).
struct Found {
  std::vector<CInstance*>* all = nullptr;
  CInstance* first = nullptr;
  // A walk that fills a list never finishes early.
  bool Done() const { return !all && first; }
  void Add(CInstance* i) {
    if (all) {
      all->push_back(i);
    } else {
      first = i;
    }
  }
};

// What Collect gets through the visitor's context pointer; `object` is not looked at for
// Match::Any.
struct Walk {
  Found* found;
  Match match;
  int32_t object;
};

// Answers true while more instances are wanted, also for one it passes over, and false once a
// first-only search has its instance.
bool Collect(CInstance* i, void* context) {
  Walk& w = *static_cast<Walk*>(context);
  if (!Live(i)) return true;
  if (w.match == Match::ObjectOrDescendant && !IsOrDescends(ObjectOf(i), w.object)) return true;
  if (w.match == Match::ObjectExactly && ObjectOf(i) != w.object) return true;
  w.found->Add(i);
  return !w.found->Done();
}

// Every live instance of an object's array, in its order, to `out` (room for `count`);
// answers how many. With the core's own instances the flags word is read in place; the
// instance a few places on is asked for early, as each is a cache line of its own.
size_t CollectLive(CInstance* const* items, int32_t count, CInstance** out) {
  size_t kept = 0;
  constexpr int32_t kAhead = 8;
  // The flags word in the instance speaks for it only while the installed row is the core's own;
  // any other row has to be asked through Live.
  if (g_InstanceStorage.instanceFlags == Instance_CoreFlags) {
    for (int32_t k = 0; k < count; ++k) {
      if (k + kAhead < count) __builtin_prefetch(items[k + kAhead]);
      CInstance* i = items[k];
      // Stores first and counts afterwards, so no branch depends on the flags: for A live, B
      // destroyed, C live, B lands in out[1] and C overwrites it, giving 2. `kept` never exceeds
      // `k`, so the store stays within `count` places.
      out[kept] = i;
      kept += (i->instanceFlags & (INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED)) == 0;
    }
  } else {
    for (int32_t k = 0; k < count; ++k) {
      CInstance* i = items[k];
      out[kept] = i;
      kept += Live(i);
    }
  }
  return kept;
}

// The same through the table's walk, for a table that keeps no array.
bool CollectLiveVisit(CInstance* i, void* context) {
  if (Live(i)) static_cast<std::vector<CInstance*>*>(context)->push_back(i);
  return true;
}

void WalkList(void (*forEach)(InstanceVisitor, void*), Walk& w) {
  // Checked before each walk because Add overwrites `first`: a later list would otherwise replace
  // the instance an earlier one found.
  if (!w.found->Done()) forEach(Collect, &w);
}

void WalkObject(int32_t object, Walk& w) {
  if (!w.found->Done()) g_ObjectTable.forEachOfObject(object, Collect, &w);
}

// The live instances `target` names. Pending lists are matched by `pendingMatch`;
// `withActivation` includes the pending activation list.
void Resolve(int32_t target, Found* found, Match pendingMatch, bool withActivation) {
  if (target == TARGET_ALL) {
    Walk w{found, Match::Any, 0};
    WalkList(g_ObjectTable.forEachActive, w);
  } else if (target >= TARGET_INSTANCE_BASE) {
    if (CInstance* i = ById(target)) found->Add(i);
  } else if (target >= 0) {
    // The table's walk of the object is already the selection, so only liveness is tested. The
    // pending lists are not asked by object and need the match. An instance met in two lists is
    // kept twice; negative targets other than TARGET_ALL find nothing.
    Walk own{found, Match::Any, target};
    WalkObject(target, own);
    Walk pending{found, pendingMatch, target};
    WalkList(g_ObjectTable.forEachPendingChange, pending);
    if (withActivation) WalkList(g_ObjectTable.forEachPendingActivation, pending);
  }
}

std::vector<CInstance*> ResolveAll(int32_t target, Match pendingMatch, bool withActivation) {
  std::vector<CInstance*> out;
  Found found{&out};
  Resolve(target, &found, pendingMatch, withActivation);
  return out;
}

CInstance* ResolveFirst(int32_t target, Match pendingMatch, bool withActivation) {
  Found found;
  Resolve(target, &found, pendingMatch, withActivation);
  return found.first;
}

const char* ObjectNameOr(int32_t object, const char* fallback) {
  const char* n = g_ObjectTable.objectName(object);
  return n ? n : fallback;
}

}  // namespace


// ---- targets ---------------------------------------------------------------------------------
CInstance* Target_First(int32_t target) { return ResolveFirst(target, Match::ObjectOrDescendant, true); }

bool Variable_GetValueForTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* result) {
  // Cleared on entry so that a flag left by an earlier access is not taken for this one's; callers
  // read it only after a false answer.
  g_AccessError.noInstance = false;
  CInstance* first = Target_First(target);
  if (!first) {
    g_AccessError.noInstance = true;
    return false;
  }
  return Variable_GetValue(first, id, arrayIndex, result);
}

bool Variable_GetValueForTargetChecked(int32_t target, int32_t id, int32_t arrayIndex, RValue* result) {
  // The index record is reset here and noInstance by the call below, so after a failure they
  // describe this access. A bad index is reported ahead of a missing instance, and the general
  // message is for what remains.
  g_AccessError.index.set = false;
  if (Variable_GetValueForTarget(target, id, arrayIndex, result)) return true;
  if (g_AccessError.index.set) {
    const ArrayIndexError& e = g_AccessError.index;
    Error_Fatal("Variable Index [%d,%d] out of range [%d,%d] - %d.%d(%d,%d)", e.row, e.column, e.rowCount,
                e.rowLength, target, id, id, arrayIndex);
  } else if (g_AccessError.noInstance) {
    Error_Fatal("Unable to find any instance for object index '%d' name '%s'", target,
                ObjectNameOr(target, "<undefined>"));
  } else {
    int32_t shown = target;
    if (target == TARGET_SELF) {
      if (CInstance* self = g_RunningCode.currentSelf()) shown = g_InstanceStorage.instanceId(self);
    }
    Error_Fatal("Variable Get %d (%d, %d)", shown, id, arrayIndex);
  }
  return false;
}

bool Variable_SetValueForTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* value) {
  // Such targets are refused without an error message; reporting them is left to the caller.
  if (target < 0 && target != TARGET_ALL) return false;
  // All matches are gathered before the first write, so no value is set in the middle of a table
  // walk.
  std::vector<CInstance*> found = ResolveAll(target, Match::ObjectOrDescendant, true);
  if (found.empty()) {
    if (target == TARGET_ALL || target >= TARGET_INSTANCE_BASE) {
      Error_Fatal("Unable to find any instance for object index '%d'", target);
    } else {
      Error_Fatal("Unable to find any instance for object index '%d' name '%s'", target,
                  ObjectNameOr(target, "(null)"));
    }
    return false;
  }
  for (CInstance* i : found) Variable_SetValue(i, id, arrayIndex, value);
  return true;
}

bool Variable_GetSlotForTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue* result) {
  // Pending instances count only when their object is exactly the target;
  // Variable_GetValueForTarget also accepts descendants.
  CInstance* first = ResolveFirst(target, Match::ObjectExactly, true);
  if (!first) return false;
  RValue* cell = Variable_InstanceSlot(first, slot, false);
  return cell ? RValue_GetIndexed(result, cell, arrayIndex) : false;
}

bool Variable_SetSlotForTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue* value) {
  // Finding no instance is not a failure here, so the answer is true even when nothing was
  // written. Unlike the slot read, this passes over the pending activation list.
  for (CInstance* i : ResolveAll(target, Match::ObjectExactly, false)) {
    if (RValue* cell = Variable_InstanceSlot(i, slot, true)) RValue_SetIndexed(cell, value, arrayIndex);
  }
  return true;
}

const char* Variable_TargetObjectName(int32_t target) {
  const char* unknown = "<unknown_object>";
  if (target == TARGET_ALL) {
    // TARGET_ALL takes its name from the first live active instance, and only this case sets
    // noInstance when there is none.
    CInstance* first = ResolveFirst(TARGET_ALL, Match::Any, false);
    if (!first) {
      g_AccessError.noInstance = true;
      return unknown;
    }
    return ObjectNameOr(ObjectOf(first), unknown);
  }
  if (target >= TARGET_INSTANCE_BASE) {
    CInstance* i = ById(target);
    return i ? ObjectNameOr(ObjectOf(i), unknown) : unknown;
  }
  if (target >= 0) return ObjectNameOr(target, unknown);
  return unknown;
}

// ---- scope chain -------------------------------------------------------------------------------
namespace {

// The first chain object whose slot is set, and that slot.
VXObjectBase* FindInChain(int32_t slot, RValue** cell) {
  for (VXObjectBase* o = g_RunningCode.scopeFirst(); o; o = g_RunningCode.scopeNext(o)) {
    RValue* c = g_ScriptObjects.findSlot(o, slot);
    // A slot that exists but is unset counts as absent, so the search goes on to the next object.
    if (c && c->Kind() != VALUE_UNSET) {
      *cell = c;
      return o;
    }
  }
  return nullptr;
}

bool IsAccessor(const RValue* v) { return g_ScriptObjects.isAccessor(v); }

}  // namespace

bool Variable_Scope_Get(int32_t id, int32_t arrayIndex, RValue* result) {
  // Result starts out unset so that the test further down can tell whether the chain produced a
  // value.
  RValue_Free(result);
  RValue_MakeUnset(result);
  RValue* cell = nullptr;
  bool found = false;
  // Slots are ids counted from the base: VARIABLE_ID_SLOT_BASE + 5 is slot 5.
  if (VXObjectBase* o = FindInChain(id - VARIABLE_ID_SLOT_BASE, &cell)) {
    found = true;
    if (IsAccessor(cell)) {
      g_ScriptObjects.callGetter(o, result, cell);
    } else {
      RValue_GetIndexed(result, cell, arrayIndex);
    }
  }
  // Also reached when a getter or an indexed read left the result unset. A builtin method supplied
  // here does not change the answer, which only says whether the chain had the slot.
  if (result->Kind() == VALUE_UNSET) {
    if (const char* name = Code_Variable_GetName(nullptr, VARIABLE_KIND_INSTANCE, id)) g_ScriptObjects.builtinMethod(result, name);
  }
  return found;
}

void Variable_Scope_Set(int32_t id, RValue* value, int32_t arrayIndex) {
  const int32_t slot = id - VARIABLE_ID_SLOT_BASE;
  RValue* cell = nullptr;
  VXObjectBase* o = FindInChain(slot, &cell);
  // No object has the slot set, so the value goes to the first object of the chain; with an empty
  // chain the assignment does nothing.
  if (!o) {
    o = g_RunningCode.scopeFirst();
    if (!o) return;
    cell = g_ScriptObjects.getSlot(o, slot);
    if (!cell) return;
  }
  // A setter takes over the whole assignment: the cell keeps its accessor, and the array index is
  // not passed on.
  if (IsAccessor(cell)) {
    g_ScriptObjects.callSetter(o, value, cell);
    return;
  }
  // The object is a collector root while its cell changes. Push and pop have to stay paired, so no
  // return may come between them.
  g_Collector.rootPush(o);
  // Flags and unset state are read before the write, which may change both. The flags belong to
  // the slot and not to the value: a slot that was set gets its old ones back, and a new one gets
  // RVALUE_FLAG_SLOT_ALL.
  const uint32_t flags = cell->flags;
  const bool wasUnset = cell->Kind() == VALUE_UNSET;
  RValue_SetIndexed(cell, value, arrayIndex);
  cell->flags = wasUnset ? RVALUE_FLAG_SLOT_ALL : flags;
  g_Collector.rootPop();
}

bool Variable_Scope_Delete(int32_t id, int32_t arrayIndex) {
  RValue* cell = nullptr;
  VXObjectBase* o = FindInChain(id - VARIABLE_ID_SLOT_BASE, &cell);
  // A variable that is not there counts as deleted; false is kept for a slot that may not be
  // deleted.
  if (!o) return true;
  if (!(cell->flags & RVALUE_FLAG_DELETABLE)) return false;
  g_Collector.rootPush(o);
  RValue_Free(cell);
  // The cell stays in place but unset, which FindInChain passes over, so a later read finds the
  // same slot further along the chain.
  RValue_MakeUnset(cell);
  g_Collector.rootPop();
  return true;
}

// ---- with-statements ---------------------------------------------------------------------------
namespace {

// [null, list[0], ..., list[n-2]]; the last instance is handed out first by Begin itself.
void FillIterator(WithIterator* it, const std::vector<CInstance*>& list) {
  // The list must not be empty, as entry 0 is written in any case. For A, B, C the array is [null,
  // A, B] with the cursor one past B: C is handed out by Begin, and stepping back meets B, A and
  // then the null that ends the loop.
  const size_t n = list.size();
  it->instances = static_cast<CInstance**>(std::malloc(sizeof(CInstance*) * n));
  if (!it->instances) std::abort();
  it->instances[0] = nullptr;
  for (size_t k = 0; k + 1 < n; ++k) it->instances[k + 1] = list[k];
  it->cursor = it->instances + n;
}

// The one placeholder only sets the length: the array is just [null], so nothing follows the
// instance Begin hands out.
void SingleEntry(WithIterator* it) { FillIterator(it, std::vector<CInstance*>{nullptr}); }

// The with-list of a walk's instances, where an instance listed again moves to the end:
// one pass from the back keeps each instance's last place (a table of those already kept,
// reused from walk to walk).
void WithListFrom(const std::vector<CInstance*>& all, std::vector<CInstance*>& list) {
  static thread_local std::vector<CInstance*> kept;
  // The shift keeps the top bits of the 64-bit product as the table index, 4 bits for 16 places
  // and one more for each doubling. For 20 instances the size becomes 64 and the shift 58. The
  // table is at most half full, so the probing below always meets an empty place.
  int shift = 60;
  size_t size = 16;
  while (size < all.size() * 2) {
    size *= 2;
    --shift;
  }
  // Also wipes what the previous walk left, which would otherwise pass for repeats.
  kept.assign(size, nullptr);
  list.reserve(all.size());
  // For A, B, A, C the pass keeps C, A, B and drops the first A; reversed, the list is B, A, C.
  // `list` has to be empty on entry.
  for (size_t k = all.size(); k-- > 0;) {
    CInstance* i = all[k];
    size_t at = static_cast<size_t>((reinterpret_cast<uintptr_t>(i) * 0x9E3779B97F4A7C15ull) >> shift);
    while (kept[at] && kept[at] != i) at = (at + 1) & (size - 1);
    if (kept[at]) continue;
    kept[at] = i;
    list.push_back(i);
  }
  std::reverse(list.begin(), list.end());
}

}  // namespace

// Answers how many instances the body runs for, with self and other already set for the first of
// them. With 0 or -1 both are left as they were.
int32_t WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, int32_t target) {
  it->savedSelf = *self;
  it->savedOther = *other;
  // Set before any return, so WithIterator_End can follow every answer: freeing null does nothing.
  it->instances = nullptr;
  it->cursor = nullptr;
  if (target == TARGET_SELF || target == TARGET_WITH_SELF) {
    SingleEntry(it);
    *other = it->savedSelf;
    return 1;
  }
  if (target == TARGET_OTHER) {
    SingleEntry(it);
    *self = it->savedOther;
    *other = it->savedSelf;
    return 1;
  }
  if (target >= TARGET_INSTANCE_BASE) {
    CInstance* i = g_InstanceStorage.findById(target);
    // Unlike ById, a deactivated instance is refused here too.
    if (!i || !Live(i)) return 0;
    SingleEntry(it);
    *self = i;
    *other = it->savedSelf;
    return 1;
  }
  // The list is made in a buffer kept from statement to statement: it is copied into the
  // iterator before any body runs, so a with-statement inside another's body reuses it.
  static thread_local std::vector<CInstance*> scratch;
  std::vector<CInstance*>& list = scratch;
  list.clear();
  if (target == TARGET_ALL) {
    list = ResolveAll(TARGET_ALL, Match::Any, false);
  } else if (target >= 0) {
    Found found{&list};
    CInstance* const* items = nullptr;
    int32_t count = 0;
    CInstance** own = nullptr;  // [null, the object's live instances...]: the iterator's array
    size_t owned = 0;
    if (g_ObjectTable.objectInstances(target, &items, &count)) {
      // One place more than `count`, for the leading null that ends the iteration.
      own = static_cast<CInstance**>(std::malloc(sizeof(CInstance*) * (static_cast<size_t>(count) + 1)));
      if (!own) std::abort();
      own[0] = nullptr;
      owned = CollectLive(items, count, own + 1);
    } else {
      g_ObjectTable.forEachOfObject(target, CollectLiveVisit, &list);
    }
    // The object walk lists each instance once; only the pending lists can list one again.
    const size_t listed = list.size();
    Walk pending{&found, Match::ObjectExactly, target};
    WalkList(g_ObjectTable.forEachPendingChange, pending);
    WalkList(g_ObjectTable.forEachPendingActivation, pending);
    if (own && list.empty()) {
      // Nothing pending: the array made is the iterator's, its last instance first.
      if (owned == 0) {
        std::free(own);
        return 0;
      }
      it->instances = own;
      // For live instances A, B, C the array is [null, A, B, C] and the cursor stands on C, which
      // is handed out now; stepping back from it meets B, just as with FillIterator's layout.
      it->cursor = own + owned;
      *self = own[owned];
      *other = it->savedSelf;
      return static_cast<int32_t>(owned);
    }
    if (own) {
      // The object's own instances go in front of the pending ones, the order a single walk would
      // have given, before repeats are dropped.
      list.insert(list.begin(), own + 1, own + 1 + owned);
      std::free(own);
      std::vector<CInstance*> all;
      all.swap(list);
      WithListFrom(all, list);
    } else if (list.size() != listed) {
      std::vector<CInstance*> all;
      all.swap(list);
      WithListFrom(all, list);
    }
  } else {
    // Negative targets not handled above: -7 and higher answer -1, lower ones 0.
    return target >= -7 ? -1 : 0;
  }
  if (list.empty()) return 0;
  FillIterator(it, list);
  *self = list.back();
  *other = it->savedSelf;
  return int32_t(list.size());
}

// Puts back the pair saved by Begin, whatever the body left in self and other. The cleared
// pointers keep a second End from freeing the array again.
void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other) {
  std::free(it->instances);
  it->instances = nullptr;
  it->cursor = nullptr;
  *self = it->savedSelf;
  *other = it->savedOther;
}
