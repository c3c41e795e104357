// ds_priority: unordered (value, priority) pairs scanned on every query, and its
// builtins. Main thread only; no lock.
#include <cstdlib>

#include "core/error.h"
#include "data/compare.h"
#include "data/ds_internal.h"
#include "data/ds_text.h"

namespace {
// The copy is taken before the slot is freed, so value may point at the slot itself. The copy is
// not freed here, because the bitwise assignment hands its reference to the slot.
inline void StoreCopy(RValue* slot, const RValue* value) {
  RValue copy;
  RValue_Copy(&copy, value);
  RValue_Free(slot);
  *slot = copy;
  // An array records the address of the RValue that owns it. If that is still the temporary, the
  // record is moved on to the slot before the temporary goes out of scope.
  Ds_Relocated(slot, &copy);
}
}  // namespace

// Appends at index count_ of two parallel arrays: values_[i] and priorities_[i] form one pair.
// Equal values are not looked for, so duplicates stay as separate pairs.
void CDS_Priority::Add(const RValue* value, const RValue* priority) {
  if (count_ >= valueCapacity_) {
    RValue v, p;  // the arguments may live in this structure's storage
    RValue_Copy(&v, value);
    RValue_Copy(&p, priority);
    // With 16 pairs in 16 slots this asks for 32.
    const int64_t wanted = int64_t(count_) + 16;
    const bool grown = Ds_GrowSlots(values_, valueCapacity_, wanted) && Ds_GrowSlots(priorities_, priorityCapacity_, wanted);
    if (grown) {
      StoreCopy(&values_[count_], &v);
      StoreCopy(&priorities_[count_], &p);
      ++count_;
    }
    // StoreCopy made copies of its own, so the temporaries are released on either outcome.
    RValue_Free(&v);
    RValue_Free(&p);
    return;
  }
  StoreCopy(&values_[count_], value);
  StoreCopy(&priorities_[count_], priority);
  ++count_;
}

// Returns the lowest index whose value compares equal within DsPrecision, or -1. The methods that
// take a value act on this single match, so with duplicates one call changes or deletes one pair.
int32_t CDS_Priority::FindValue(const RValue* value) const {
  for (int32_t i = 0; i < count_; ++i)
    if (RValue_Compare(&values_[i], value, DsPrecision, false) == 0) return i;
  return -1;
}

// Finds the highest priority for sign 1 and the lowest for sign -1. A tie does not replace best:
// for priorities 5, 9, 9 and sign 1 the result is index 1.
int32_t CDS_Priority::FindExtreme(int sign) const {
  if (count_ == 0) return -1;
  int32_t best = 0;
  for (int32_t i = 1; i < count_; ++i)
    if (RValue_Compare(&priorities_[i], &priorities_[best], DsPrecision, false) == sign) best = i;
  return best;
}

// A value that is not found is ignored without a report.
void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority) {
  const int32_t i = FindValue(value);
  if (i >= 0) StoreCopy(&priorities_[i], priority);
}

// Fills the hole with the last pair, so the order of pairs is not kept. The slots past the new
// count_ keep their old contents until Add overwrites them or Clear releases them.
void CDS_Priority::DeleteValue(const RValue* value) {
  const int32_t i = FindValue(value);
  if (i < 0) return;
  const int32_t last = count_ - 1;
  if (i != last) {
    StoreCopy(&values_[i], &values_[last]);
    StoreCopy(&priorities_[i], &priorities_[last]);
  }
  --count_;
}

// The pointer leads into values_, so it must be used before an Add that grows the array, a
// deletion or Clear.
RValue* CDS_Priority::FindMax() {
  const int32_t i = FindExtreme(1);
  return i < 0 ? nullptr : &values_[i];
}

RValue* CDS_Priority::FindMin() {
  const int32_t i = FindExtreme(-1);
  return i < 0 ? nullptr : &values_[i];
}

// Moves the extreme pair's value into result and closes the gap with the last pair. Unlike
// DeleteValue, it leaves the vacated slots holding real 0.
void CDS_Priority::DeleteExtreme(RValue* result, int sign) {
  // This is what the caller gets from an empty queue.
  RValue_SetReal(result, 0.0);
  const int32_t i = FindExtreme(sign);
  if (i < 0) return;
  // The result must have its value before the slot is released.
  RValue_Assign(result, &values_[i]);
  RValue_Free(&values_[i]);
  RValue_Free(&priorities_[i]);
  const int32_t last = count_ - 1;
  if (i != last) {
    values_[i] = values_[last];
    priorities_[i] = priorities_[last];
    // Arrays that named the old slots as owner are pointed at the new ones.
    Ds_Relocated(&values_[i], &values_[last]);
    Ds_Relocated(&priorities_[i], &priorities_[last]);
  }
  // The vacated pair moved away bitwise: it keeps no reference.
  RValue_MakeReal(&values_[last], 0.0);
  RValue_MakeReal(&priorities_[last], 0.0);
  --count_;
}

void CDS_Priority::DeleteMax(RValue* result) { DeleteExtreme(result, 1); }
void CDS_Priority::DeleteMin(RValue* result) { DeleteExtreme(result, -1); }

RValue* CDS_Priority::FindPriority(const RValue* value) {
  const int32_t i = FindValue(value);
  return i < 0 ? nullptr : &priorities_[i];
}

// Releases up to the capacity, not count_, because DeleteValue leaves live copies beyond count_.
void CDS_Priority::Clear() {
  for (int32_t i = 0; i < valueCapacity_; ++i) RValue_Free(&values_[i]);
  for (int32_t i = 0; i < priorityCapacity_; ++i) RValue_Free(&priorities_[i]);
  std::free(values_);
  std::free(priorities_);
  // With null pointers and zero capacities the next Add allocates afresh.
  values_ = priorities_ = nullptr;
  count_ = valueCapacity_ = priorityCapacity_ = 0;
}

// A null source just empties this structure.
void CDS_Priority::Assign(const CDS_Priority* source) {
  // Without this test Clear would destroy the source before it is copied.
  if (source == this) return;
  Clear();
  if (!source) return;
  if (!Ds_GrowSlots(values_, valueCapacity_, source->valueCapacity_) ||
      !Ds_GrowSlots(priorities_, priorityCapacity_, source->priorityCapacity_))
    return;
  // The slots were just made as real 0 by Ds_GrowSlots, so nothing needs releasing before the
  // copy.
  for (int32_t i = 0; i < valueCapacity_; ++i) RValue_Copy(&values_[i], &source->values_[i]);
  for (int32_t i = 0; i < priorityCapacity_; ++i) RValue_Copy(&priorities_[i], &source->priorities_[i]);
  // Set last, so a failed growth leaves the structure empty.
  count_ = source->count_;
}

// Walks whole capacities, since slots past count_ may still hold values.
void CDS_Priority::VisitValues(DsValueVisitor visit, void* context) const {
  for (int32_t i = 0; i < valueCapacity_; ++i) visit(&values_[i], context);
  for (int32_t i = 0; i < priorityCapacity_; ++i) visit(&priorities_[i], context);
}

// ---- builtins -------------------------------------------------------------------------------
namespace {

// Reports a missing index itself; callers only test for null and then leave result as it was.
CDS_Priority* PriorityArg(RValue* arg, int i) {
  CDS_Priority* p = g_DsPriorities.Get(VXGI32(arg, i));
  if (!p) Ds_ReportMissing();
  return p;
}

inline void SetCopyOrUndefined(RValue& result, const RValue* v) {
  if (v) {
    RValue_Assign(&result, v);
  } else {
    RValue_SetUndefined(&result);
  }
}

// Insert takes the first free table slot, so the index of a destroyed structure can come back for
// a new one.
BUILTIN(F_DsPriorityCreate) { RValue_SetReal(&result, g_DsPriorities.Insert(new CDS_Priority())); }

BUILTIN(F_DsPriorityDestroy) {
  DS_NEED_ARGS(1);
  CDS_Priority* p = g_DsPriorities.Take(VXGI32(arg, 0));
  if (!p) {
    Ds_ReportMissing();
    return;
  }
  delete p;
}

BUILTIN(F_DsPriorityClear) {
  DS_NEED_ARGS(1);
  if (CDS_Priority* p = PriorityArg(arg, 0)) p->Clear();
}

// A missing destination ends the call before the source is looked up, so one call reports at most
// once.
BUILTIN(F_DsPriorityCopy) {
  DS_NEED_ARGS(2);
  CDS_Priority* dst = PriorityArg(arg, 0);
  if (!dst) return;
  if (CDS_Priority* src = PriorityArg(arg, 1)) dst->Assign(src);
}

BUILTIN(F_DsPrioritySize) {
  DS_NEED_ARGS(1);
  if (CDS_Priority* p = PriorityArg(arg, 0)) RValue_SetReal(&result, p->Size());
}

BUILTIN(F_DsPriorityEmpty) {
  DS_NEED_ARGS(1);
  if (CDS_Priority* p = PriorityArg(arg, 0)) RValue_SetReal(&result, p->Empty() ? 1.0 : 0.0);
}

BUILTIN(F_DsPriorityAdd) {
  DS_NEED_ARGS(3);
  if (CDS_Priority* p = PriorityArg(arg, 0)) p->Add(&arg[1], &arg[2]);
}

BUILTIN(F_DsPriorityChangePriority) {
  DS_NEED_ARGS(3);
  if (CDS_Priority* p = PriorityArg(arg, 0)) p->ChangePriority(&arg[1], &arg[2]);
}

// An unknown value gives undefined, without a report.
BUILTIN(F_DsPriorityFindPriority) {
  DS_NEED_ARGS(2);
  if (CDS_Priority* p = PriorityArg(arg, 0)) SetCopyOrUndefined(result, p->FindPriority(&arg[1]));
}

BUILTIN(F_DsPriorityDeleteValue) {
  DS_NEED_ARGS(2);
  if (CDS_Priority* p = PriorityArg(arg, 0)) p->DeleteValue(&arg[1]);
}

// An empty structure gives real 0 here, where the find builtins give undefined.
BUILTIN(F_DsPriorityDeleteMin) {
  DS_NEED_ARGS(1);
  if (CDS_Priority* p = PriorityArg(arg, 0)) p->DeleteMin(&result);
}

BUILTIN(F_DsPriorityFindMin) {
  DS_NEED_ARGS(1);
  if (CDS_Priority* p = PriorityArg(arg, 0)) SetCopyOrUndefined(result, p->FindMin());
}

BUILTIN(F_DsPriorityDeleteMax) {
  DS_NEED_ARGS(1);
  if (CDS_Priority* p = PriorityArg(arg, 0)) p->DeleteMax(&result);
}

BUILTIN(F_DsPriorityFindMax) {
  DS_NEED_ARGS(1);
  if (CDS_Priority* p = PriorityArg(arg, 0)) SetCopyOrUndefined(result, p->FindMax());
}

}  // namespace

// InitDSFunctions registers these rows; the last field is the argument count handed to
// Function_Add.
const DsBuiltinRow kDsPriorityRows[] = {
    {"ds_priority_create", F_DsPriorityCreate, 0},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1},
    {"ds_priority_clear", F_DsPriorityClear, 1},
    {"ds_priority_copy", F_DsPriorityCopy, 2},
    {"ds_priority_size", F_DsPrioritySize, 1},
    {"ds_priority_empty", F_DsPriorityEmpty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    {"ds_priority_write", F_DsPriorityWrite, 1},
    {"ds_priority_read", F_DsPriorityRead, 2},
};
const int kDsPriorityRowCount = sizeof(kDsPriorityRows) / sizeof(kDsPriorityRows[0]);
