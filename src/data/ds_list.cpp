// ds_list: a growable array of values, the nested-structure marks that make a list the
// owner of other lists and maps, its builtins and the list functions of other subsystems.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/error.h"
#include "core/random.h"
#include "data/compare.h"
#include "data/ds_internal.h"
#include "data/ds_text.h"

namespace {

// A copy handed to script code: marks are the container's business, and a mark that
// escaped would let a second container claim the same structure.
inline void CopyUnmarked(RValue* dst, const RValue* src) {
  RValue_Copy(dst, src);
  dst->kind &= RVALUE_KIND_MASK;
}

// Moves n values within one block (memmove) and keeps array owners pointing at them.
void MoveValues(RValue* dst, RValue* src, int32_t n) {
  if (n <= 0 || dst == src) return;
  std::memmove(static_cast<void*>(dst), src, sizeof(RValue) * static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) Ds_Relocated(&dst[i], &src[i]);
}

// Puts a fresh copy into a released slot, fixing an array owner that named the copy's
// temporary place.
inline void Place(RValue* slot, RValue* copy) {
  *slot = *copy;
  Ds_Relocated(slot, copy);
}

}  // namespace

// ---- CDS_List --------------------------------------------------------------------------------
CDS_List::~CDS_List() {
  Clear();
  std::free(items_);
}

bool CDS_List::Reserve(int64_t capacity) { return Ds_GrowSlots(items_, capacity_, capacity); }

void CDS_List::Add(const RValue* value) {
  // Copied first: the value may live in this list's storage, which growing moves.
  RValue copy;
  RValue_Copy(&copy, value);
  if (count_ >= capacity_ && !Reserve(int64_t(count_) + std::max(16, capacity_ / 8))) {
    RValue_Free(&copy);
    return;
  }
  Ds_ReleaseSlot(&items_[count_]);
  Place(&items_[count_], &copy);
  ++count_;
}

void CDS_List::AddWithRoom(const RValue* value) {
  RValue* slot = &items_[count_];
  RValue_Free(slot);
  RValue_Copy(slot, value);
  ++count_;
}

void CDS_List::Insert(int32_t position, const RValue* value) {
  if (position < 0 || position > count_) return;
  RValue copy;
  RValue_Copy(&copy, value);
  if (count_ >= capacity_ && !Reserve(int64_t(count_) + 16)) {
    RValue_Free(&copy);
    return;
  }
  Ds_ReleaseSlot(&items_[count_]);
  MoveValues(&items_[position + 1], &items_[position], count_ - position);
  Place(&items_[position], &copy);
  ++count_;
}

void CDS_List::Delete(int32_t position) {
  if (position < 0 || position >= count_) return;
  RValue_Free(&items_[position]);
  MoveValues(&items_[position], &items_[position + 1], count_ - position - 1);
  --count_;
  RValue_MakeReal(&items_[count_], 0.0);
}

void CDS_List::Replace(int32_t position, const RValue* value) {
  if (position < 0 || position >= count_) return;
  RValue copy;
  RValue_Copy(&copy, value);
  RValue_Free(&items_[position]);
  Place(&items_[position], &copy);
}

RValue* CDS_List::Set(int32_t position, const RValue* value, RValue* old) {
  if (position < 0) {
    Error_Fatal("DS_LIST index is negative (%d)\n", position);
    return nullptr;
  }
  RValue copy;
  RValue_Copy(&copy, value);
  const int64_t newCount = std::max<int64_t>(count_, int64_t(position) + 1);
  // Past sixteen more, by an eighth as Add does: a list filled by setting the entry at its
  // size would otherwise be copied whole every sixteen entries.
  if (newCount >= capacity_ && !Reserve(newCount + std::max(16, capacity_ / 8))) {
    RValue_Free(&copy);
    return nullptr;
  }
  count_ = static_cast<int32_t>(newCount);
  RValue* slot = &items_[position];
  if (old) {
    RValue old_;
    CopyUnmarked(&old_, slot);
    RValue_Free(old);
    Place(old, &old_);
  }
  RValue_Free(slot);
  Place(slot, &copy);
  return old;
}

RValue* CDS_List::Get(int32_t position) {
  return (position >= 0 && position < count_) ? &items_[position] : nullptr;
}

int32_t CDS_List::FindIndex(const RValue* value) const {
  for (int32_t i = 0; i < count_; ++i)
    if (RValue_Compare(&items_[i], value, DsPrecision, false) == 0) return i;
  return -1;
}

namespace {
// "a before b" for the stable sort; items is the list's storage.
bool AscendingBefore(int32_t a, int32_t b, void* items) {
  const RValue* v = static_cast<const RValue*>(items);
  return RValue_Compare(&v[b], &v[a], DsPrecision, false) > 0;
}
bool DescendingBefore(int32_t a, int32_t b, void* items) {
  const RValue* v = static_cast<const RValue*>(items);
  return RValue_Compare(&v[a], &v[b], DsPrecision, false) > 0;
}
}  // namespace

void CDS_List::Sort(bool ascending) {
  if (count_ < 2) return;
  // A stable merge sort of positions (whatever the comparison answers, it stays in
  // bounds). Descending sorts the reversed list, so equal elements end in the reverse of
  // their order, as moving each element left past every smaller-or-equal one would.
  int32_t* perm = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(count_)));
  RValue* before = static_cast<RValue*>(std::malloc(sizeof(RValue) * static_cast<size_t>(count_)));
  if (!perm || !before) {
    std::free(perm);
    std::free(before);
    Error_Fatal("Out of memory sorting a list of %d elements", count_);
    return;
  }
  for (int32_t i = 0; i < count_; ++i) perm[i] = ascending ? i : count_ - 1 - i;
  Ds_SortPermutation(perm, count_, ascending ? AscendingBefore : DescendingBefore, items_);
  std::memcpy(static_cast<void*>(before), items_, sizeof(RValue) * static_cast<size_t>(count_));
  for (int32_t i = 0; i < count_; ++i) {
    items_[i] = before[perm[i]];
    Ds_Relocated(&items_[i], &items_[perm[i]]);
  }
  std::free(before);
  std::free(perm);
}

void CDS_List::Shuffle() {
  if (count_ <= 0) return;
  const int64_t swaps = int64_t(count_) * 8;
  for (int64_t n = 0; n < swaps; ++n) {
    const int32_t a = static_cast<int32_t>(Random_Int(count_));
    const int32_t b = static_cast<int32_t>(Random_Int(count_));
    if (a == b) continue;
    RValue t = items_[a];
    items_[a] = items_[b];
    items_[b] = t;
    Ds_Relocated(&items_[a], &items_[b]);
    Ds_Relocated(&items_[b], &items_[a]);
  }
}

void CDS_List::Clear() {
  DsMutexLock lock;
  clearing = true;
  for (int32_t i = 0; i < count_; ++i) {
    RValue* v = &items_[i];
    if (v->kind & kDsMarkBits) Ds_DestroyOwned(v);
    v->kind &= 0x0000ffffu;
    Ds_ReleaseSlot(v);
  }
  count_ = 0;
  clearing = false;
}

void CDS_List::Assign(const CDS_List* source) {
  if (source == this) return;
  if (!source) {
    Clear();
    return;
  }
  const DsCopyPath self{this, nullptr};
  const DsCopyPath path{source, &self};
  AssignWithin(source, &path);
}

void CDS_List::AssignWithin(const CDS_List* source, const DsCopyPath* path) {
  DsMutexLock lock;  // copying nested maps touches the map table
  for (int32_t i = 0; i < count_; ++i) Ds_ReleaseSlot(&items_[i]);
  count_ = 0;
  if (!Reserve(source->capacity_)) return;
  for (int32_t i = 0; i < source->count_; ++i) {
    RValue copy;
    Ds_CopyElement(&copy, &source->items_[i], path);
    Place(&items_[i], &copy);
  }
  count_ = source->count_;
}

void CDS_List::VisitValues(DsValueVisitor visit, void* context) const {
  for (int32_t i = 0; i < count_; ++i) visit(&items_[i], context);
}

namespace {
// The slots the last destroyed list left (under DsMutex), every one real 0; no more than a
// list used as a small array needs.
RValue* g_SpareItems = nullptr;
int32_t g_SpareCapacity = 0;
constexpr int32_t kSpareSlots = 4096;
}  // namespace

CDS_List* CDS_List::CreateReusing() {
  CDS_List* list = new CDS_List();
  list->items_ = g_SpareItems;
  list->capacity_ = g_SpareCapacity;
  g_SpareItems = nullptr;
  g_SpareCapacity = 0;
  return list;
}

void CDS_List::LeaveStorage() {
  if (!items_ || capacity_ > kSpareSlots) return;
  // Emptied as Clear empties it, in one walk that has work only for the elements holding
  // something or owning a structure; then each slot left real 0 as a new list's read (a
  // set past the end shows them) rather than undefined.
  DsMutexLock lock;
  clearing = true;
  for (int32_t i = 0, n = Ds_AnyHoldsOrOwns(items_, count_) ? count_ : 0; i < n; ++i) {
    RValue* v = &items_[i];
    if (__builtin_expect(!HoldsOrOwns(v->kind), 1)) continue;
    if (v->kind & kDsMarkBits) Ds_DestroyOwned(v);
    v->kind &= 0x0000ffffu;
    RValue_Free(v);
  }
  count_ = 0;
  clearing = false;
  // A real 0 is all zero bytes (a zero payload, no flags, kind VALUE_NUMBER).
  static_assert(VALUE_NUMBER == 0 && sizeof(RValue) == 16);
  Ds_ZeroTable(items_, sizeof(RValue) * static_cast<size_t>(capacity_));
  DsList_ReleaseSpare();
  g_SpareItems = items_;
  g_SpareCapacity = capacity_;
  items_ = nullptr;
  capacity_ = 0;
}

void DsList_ReleaseSpare() {
  std::free(g_SpareItems);
  g_SpareItems = nullptr;
  g_SpareCapacity = 0;
}

// ---- engine functions ---------------------------------------------------------------------
int32_t DsList_Create() {
  DsMutexLock lock;
  return g_DsLists.Insert(new CDS_List());
}

CDS_List* DsList_Get(int32_t index) {
  CDS_List* list = g_DsLists.Get(index);
  if (!list) Ds_ReportMissing();
  return list;
}

void DsList_AddInt64(int32_t index, int64_t value) {
  if (CDS_List* list = DsList_Get(index)) {
    RValue v;
    RValue_MakeInt64(&v, value);
    list->Add(&v);
  }
}

void DsList_AddMap(int32_t index, int32_t map) {
  if (CDS_List* list = DsList_Get(index)) {
    RValue v;
    RValue_MakeReal(&v, map);
    list->Add(&v);
    list->Get(list->Size() - 1)->kind |= RVALUE_MARK_DS_MAP;
  }
}

void DsList_Clear(int32_t index) {
  if (CDS_List* list = DsList_Get(index)) list->Clear();
}

// ---- builtins ---------------------------------------------------------------------------------
namespace {

[[gnu::always_inline]] inline CDS_List* ListArg(RValue* arg, int i) { return DsList_Get(Ds_IndexArg(arg, i)); }

BUILTIN(F_DsListCreate) {
  DsMutexLock lock;
  RValue_SetReal(&result, g_DsLists.Insert(CDS_List::CreateReusing()));
}

BUILTIN(F_DsListDestroy) {
  DS_NEED_ARGS(1);
  const int32_t index = VXGI32(arg, 0);
  // An already destroyed list is silent; only an index the table never handed out is an error.
  if (index < 0 || index >= g_DsLists.count) {
    Ds_ReportMissing();
    return;
  }
  DsList_DestroyIndex(index);
}

BUILTIN(F_DsListClear) {
  DS_NEED_ARGS(1);
  if (CDS_List* list = ListArg(arg, 0)) list->Clear();
}

BUILTIN(F_DsListCopy) {
  DS_NEED_ARGS(2);
  CDS_List* dst = ListArg(arg, 0);
  if (!dst) return;
  CDS_List* src = ListArg(arg, 1);
  if (src) dst->Assign(src);
}

BUILTIN(F_DsListSize) {
  DS_NEED_ARGS(1);
  RValue_SetReal(&result, 0.0);
  if (CDS_List* list = ListArg(arg, 0)) RValue_SetReal(&result, list->Size());
}

BUILTIN(F_DsListEmpty) {
  DS_NEED_ARGS(1);
  if (CDS_List* list = ListArg(arg, 0)) RValue_SetReal(&result, list->Size() == 0 ? 1.0 : 0.0);
}

BUILTIN(F_DsListAdd) {
  if (argc < 2) {
    Ds_ReportMissing();
    return;
  }
  CDS_List* list = ListArg(arg, 0);
  if (!list) return;
  for (int i = 1; i < argc; ++i) list->Add(&arg[i]);
}

BUILTIN(F_DsListInsert) {
  DS_NEED_ARGS(3);
  if (CDS_List* list = ListArg(arg, 0)) list->Insert(VXGI32(arg, 1), &arg[2]);
}

BUILTIN(F_DsListReplace) {
  DS_NEED_ARGS(3);
  if (CDS_List* list = ListArg(arg, 0)) list->Replace(VXGI32(arg, 1), &arg[2]);
}

BUILTIN(F_DsListDelete) {
  DS_NEED_ARGS(2);
  if (CDS_List* list = ListArg(arg, 0)) list->Delete(VXGI32(arg, 1));
}

BUILTIN(F_DsListFindIndex) {
  DS_NEED_ARGS(2);
  if (CDS_List* list = ListArg(arg, 0)) RValue_SetReal(&result, list->FindIndex(&arg[1]));
}

BUILTIN(F_DsListFindValue) {
  DS_NEED_ARGS(2);
  CDS_List* list = ListArg(arg, 0);
  if (!list) return;
  RValue_Free(&result);
  if (const RValue* v = list->Get(Ds_IndexArg(arg, 1))) {
    CopyUnmarked(&result, v);
  } else {
    RValue_MakeUndefined(&result);
  }
}

void MarkElement(RValue& result, int argc, RValue* arg, uint32_t mark) {
  DS_NEED_ARGS(2);
  RValue_SetReal(&result, -1.0);
  CDS_List* list = ListArg(arg, 0);
  if (!list) return;
  if (RValue* v = list->Get(VXGI32(arg, 1))) {
    v->kind |= mark;
    RValue_Free(&result);
    CopyUnmarked(&result, v);
  }
}

BUILTIN(F_DsListMarkAsList) { MarkElement(result, argc, arg, RVALUE_MARK_DS_LIST); }
BUILTIN(F_DsListMarkAsMap) { MarkElement(result, argc, arg, RVALUE_MARK_DS_MAP); }

BUILTIN(F_DsListSort) {
  DS_NEED_ARGS(2);
  if (CDS_List* list = ListArg(arg, 0)) list->Sort(VXGB(arg, 1));
}

BUILTIN(F_DsListShuffle) {
  DS_NEED_ARGS(1);
  if (CDS_List* list = ListArg(arg, 0)) list->Shuffle();
}

BUILTIN(F_DsListSet) {
  DS_NEED_ARGS(3);
  const int32_t index = VXGI32(arg, 0);
  CDS_List* list = DsList_Get(index);
  if (!list) return;
  const int32_t position = VXGI32(arg, 1);
  if (position < 0) {
    DebugConsole->Output("LIST %d index is negative (%d)\n", index, position);
    return;
  }
  list->Set(position, &arg[2]);
}

BUILTIN(F_DsListSetPre) {
  DS_NEED_ARGS(3);
  CDS_List* list = ListArg(arg, 0);
  if (!list) return;
  list->Set(VXGI32(arg, 1), &arg[2]);
  RValue_Assign(&result, &arg[2]);
}

BUILTIN(F_DsListSetPost) {
  DS_NEED_ARGS(3);
  if (CDS_List* list = ListArg(arg, 0)) list->Set(VXGI32(arg, 1), &arg[2], &result);
}

// ---- quick forms (see Function_SetQuickForm) ----
// ds_list_add of texts and scalars to live list `index` with room for them.
[[gnu::noinline]] bool DsListAddGeneral(RValue* result, int argc, RValue* arg, int32_t index) {
  for (int i = 1; i < argc; ++i)
    if (!Ds_QuickKind(arg[i].kind)) return false;
  CDS_List* list = g_DsLists.Get(index);
  // Growing (and its out-of-memory report) is the builtin's.
  if (!list || list->Capacity() - list->Size() < argc - 1) return false;
  for (int i = 1; i < argc; ++i) list->AddWithRoom(&arg[i]);
  RValue_MakeReal(result, 0.0);
  return true;
}

// ds_list_add: one value that holds nothing into a slot that holds nothing, the common
// case, is a plain copy; the rest DsListAddGeneral's.
bool Q_DsListAdd(RValue* result, int argc, RValue* arg) {
  int32_t index;
  if (argc < 2 || !Ds_QuickIndex(&arg[0], &index)) return false;
  if (argc != 2 || !Ds_PlainQuickKind(arg[1].kind)) return DsListAddGeneral(result, argc, arg, index);
  CDS_List* list = g_DsLists.Get(index);
  if (!list || !list->AddPlainWithRoom(&arg[1])) return DsListAddGeneral(result, argc, arg, index);
  RValue_MakeReal(result, 0.0);
  return true;
}

// ds_list_add of one plain number, as Q_DsListAdd's common case takes it.
bool N_DsListAdd(RValue* result, double list, double value) {
  int32_t index;
  if (!Ds_QuickIndexNumber(list, &index)) return false;
  CDS_List* l = g_DsLists.Get(index);
  RValue v;
  RValue_MakeReal(&v, value);
  if (!l || !l->AddPlainWithRoom(&v)) return false;
  RValue_MakeReal(result, 0.0);
  return true;
}

// ds_list_find_value at position `position` of live list `index`, when what is there (if
// anything) is a text or scalar.
[[gnu::always_inline]] inline bool ListFindValue(RValue* result, int32_t index, int32_t position) {
  const CDS_List* list = g_DsLists.Get(index);
  if (!list) return false;
  // One unsigned compare covers a negative position too.
  if (static_cast<uint32_t>(position) >= static_cast<uint32_t>(list->Size())) {
    RValue_MakeUndefined(result);
    return true;
  }
  const RValue* v = list->At(position);
  // A plain kind word carries no mark, so the bits are the copy.
  if (Ds_PlainQuickKind(v->kind)) {
    *result = *v;
    return true;
  }
  if (!Ds_QuickKind(v->Kind())) return false;
  CopyUnmarked(result, v);
  return true;
}

// ds_list_find_value at a plain-number position of a live list.
bool Q_DsListFindValue(RValue* result, int argc, RValue* arg) {
  int32_t index, position;
  if (argc != 2 || !Ds_QuickIndex(&arg[0], &index) || !Ds_QuickIndex(&arg[1], &position)) return false;
  return ListFindValue(result, index, position);
}

bool N_DsListFindValue(RValue* result, double list, double position) {
  int32_t index, at;
  return Ds_QuickIndexNumber(list, &index) && Ds_QuickIndexNumber(position, &at) && ListFindValue(result, index, at);
}

}  // namespace

void DsList_RegisterQuickForms() {
  Function_SetQuickForm(F_DsListAdd, Q_DsListAdd);
  Function_SetQuickForm(F_DsListFindValue, Q_DsListFindValue);
  Function_SetNumbersForm(F_DsListAdd, N_DsListAdd);
  Function_SetNumbersForm(F_DsListFindValue, N_DsListFindValue);
}

const DsBuiltinRow kDsListRows[] = {
    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", F_DsListCopy, 2},
    {"ds_list_size", F_DsListSize, 1},
    {"ds_list_empty", F_DsListEmpty, 1},
    {"ds_list_add", F_DsListAdd, FUNCTION_ARGS_ANY},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", F_DsListWrite, 1},
    {"ds_list_read", F_DsListRead, 2},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_post", F_DsListSetPost, 3},
    {"ds_list_set_pre", F_DsListSetPre, 3},
};
const int kDsListRowCount = sizeof(kDsListRows) / sizeof(kDsListRows[0]);
