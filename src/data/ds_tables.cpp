// The slot tables of the six container kinds, "DsMutex", nested-structure ownership,
// ds_exists / ds_set_precision, the shutdown clean-up, the collector's walk and the
// registration of the whole ds_* family.
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/console.h"
#include "core/error.h"
#include "core/hash.h"
#include "core/threads.h"
#include "data/compare.h"
#include "data/ds_internal.h"
#include "platform/os.h"

DsSlotTable<CDS_List> g_DsLists;
DsSlotTable<CDS_Map> g_DsMaps;
DsSlotTable<CDS_Grid> g_DsGrids;
DsSlotTable<CDS_Stack> g_DsStacks;
DsSlotTable<CDS_Queue> g_DsQueues;
DsSlotTable<CDS_Priority> g_DsPriorities;

// The async stage (scene/async_events.cpp) sets the first while it delivers an event; the
// second is the networking event's one map, made on its first event and cleared for each
// later one (net/net_builtins.cpp).
int32_t AsyncEvent_CurrentMap = -1;
int32_t Network_CurrentEventMap = -1;

const char* const kDsMissingIndex = "Data structure with index does not exist.";

void Ds_ReportMissing() { Error_Report(kDsMissingIndex, false); }

void Ds_OutOfMemory(size_t bytes) {
  // The process cannot go on without its slot array; the fatal path ends it.
  Error_Fatal("Out of memory allocating %zu bytes for a data-structure table", bytes);
  std::abort();
}

// ---- DsMutex ------------------------------------------------------------------------------
constinit DsRecursiveMutex g_DsMutex;
thread_local constinit char t_DsThread = 0;
constinit std::atomic<uint32_t> g_DsShortWayOff{0};

// The waits stay out of line, so the uncontended path (every ds_* call) is a few
// instructions without the register saves the sleeping path needs.
void DsMutex_WaitForWord(std::atomic<int32_t>& state) {
  // Held: mark it waited for, and sleep until it is given back free.
  while (state.exchange(2, std::memory_order_acquire) != 0) state.wait(2, std::memory_order_relaxed);
}

void DsMutex_WakeWaiter(std::atomic<int32_t>& state) { state.notify_one(); }

void DsMutex_TakeWord(const void* me) {
  int32_t expected = 0;
  if (!g_DsMutex.state.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
    DsMutex_WaitForWord(g_DsMutex.state);
  const void* favoured = g_DsMutex.favoured.load(std::memory_order_relaxed);
  if (favoured && favoured != me) {
    if ((g_DsShortWayOff.load(std::memory_order_relaxed) & ~kDsShortWayPrecision) == 0) {
      // Nobody admitted this thread, so the favoured thread's quick forms may be holding
      // nothing: from now on they take the lock's steps (the barrier below makes them see
      // it). One that is already halfway is not waited for, hence the assert.
      g_DsShortWayOff.fetch_add(kDsShortWayWorker, std::memory_order_relaxed);
      assert(!"a thread took the ds lock without being admitted (DsMutex_AdmitWorker)");
    }
    // Raised once until the favoured thread lowers it (under the word, so not while we hold
    // it); raised, the favoured thread cannot have come in by itself since the barrier.
    if (g_DsMutex.asked.load(std::memory_order_relaxed) == 0) {
      g_DsMutex.asked.store(1, std::memory_order_relaxed);
      os::ProcessBarrier();
    }
    // It may be inside from before, or backing out: its way out is one store away, or the
    // end of whatever it holds the lock for.
    for (int spins = 0; g_DsMutex.inside.load(std::memory_order_acquire) != 0; ++spins) {
      if (spins < 1024) {
        std::this_thread::yield();
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    }
  }
  g_DsMutex.owner.store(me, std::memory_order_relaxed);
  g_DsMutex.depth = 1;
}

void DsMutex_GiveWord() {
  if (g_DsMutex.asked.load(std::memory_order_relaxed) != 0 &&
      g_DsMutex.favoured.load(std::memory_order_relaxed) == &t_DsThread)
    g_DsMutex.asked.store(0, std::memory_order_relaxed);
  if (g_DsMutex.state.exchange(0, std::memory_order_release) == 2) DsMutex_WakeWaiter(g_DsMutex.state);
}

void DsMutex_Favour() {
  if (!os::ProcessBarrierReady()) return;
  // Under the word: a thread that took it before the favour began is out by then, and every
  // later one sees the favour and asks.
  DsMutexLock lock;
  const void* none = nullptr;
  if (g_DsMutex.favoured.compare_exchange_strong(none, &t_DsThread, std::memory_order_relaxed) || none == &t_DsThread)
    t_DsThread = 1;
}

void DsMutex_AdmitWorker() {
  assert(!g_DsMutex.favoured.load(std::memory_order_relaxed) ||
         g_DsMutex.favoured.load(std::memory_order_relaxed) == &t_DsThread);
  g_DsShortWayOff.fetch_add(kDsShortWayWorker, std::memory_order_relaxed);
}

void DsMutex_DismissWorker() {
  assert(g_DsShortWayOff.load(std::memory_order_relaxed) >= kDsShortWayWorker);
  g_DsShortWayOff.fetch_sub(kDsShortWayWorker, std::memory_order_release);
}

DsMutexLock::DsMutexLock() { DsMutex_Take(); }

DsMutexLock::~DsMutexLock() { DsMutex_Give(); }

// ---- slot tables -------------------------------------------------------------------------
int32_t DsSlotTableBase::Insert(void* container) {
  for (int32_t i = 0; i < count; ++i) {
    if (slots[i] == nullptr) {
      slots[i] = container;
      return i;
    }
  }
  if (count >= capacity) {
    const int32_t grown = count + 16;
    void* grownSlots = std::realloc(slots, sizeof(void*) * static_cast<size_t>(grown));
    if (!grownSlots) Ds_OutOfMemory(sizeof(void*) * static_cast<size_t>(grown));
    slots = static_cast<void**>(grownSlots);
    std::memset(slots + capacity, 0, sizeof(void*) * static_cast<size_t>(grown - capacity));
    capacity = grown;
  }
  slots[count] = container;
  return count++;
}

int32_t DsSlotTableBase::CountLive() const {
  int32_t live = 0;
  for (int32_t i = 0; i < count; ++i) live += slots[i] != nullptr;
  return live;
}

// ---- storage ---------------------------------------------------------------------------------
bool Ds_GrowSlots(RValue*& items, int32_t& capacity, int64_t wanted) {
  if (wanted <= capacity) return true;
  // Slot counts stay int32 and byte sizes within size_t; a larger request is reported
  // as the allocation failure it would be.
  if (wanted > INT32_MAX) {
    Error_Fatal("Out of memory: a data structure of %lld elements", static_cast<long long>(wanted));
    return false;
  }
  void* grown = std::realloc(items, sizeof(RValue) * static_cast<size_t>(wanted));
  if (!grown) {
    Error_Fatal("Out of memory: a data structure of %lld elements", static_cast<long long>(wanted));
    return false;
  }
  items = static_cast<RValue*>(grown);
  // The block may be one kept from before (its old slots released and undefined); the
  // new slots read as real 0 either way.
  for (int64_t i = capacity; i < wanted; ++i) RValue_MakeReal(&items[i], 0.0);
  capacity = static_cast<int32_t>(wanted);
  return true;
}

void Ds_Relocated(RValue* v, const RValue* from) {
  if (v->Kind() != VALUE_ARRAY || !v->arr || v == from) return;
  RValue* expected = const_cast<RValue*>(from);
  __atomic_compare_exchange_n(&v->arr->owner, &expected, v, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
}

namespace {
struct PermutationSort {
  int32_t* perm;
  int32_t* scratch;
  bool (*before)(int32_t, int32_t, void*);
  void* ctx;

  void Sort(int32_t lo, int32_t hi) {  // [lo, hi)
    const int32_t n = hi - lo;
    if (n < 2) return;
    if (n <= 12) {
      // Insertion for short runs: the inner loop is bounded by lo whatever before says.
      for (int32_t i = lo + 1; i < hi; ++i) {
        const int32_t item = perm[i];
        int32_t j = i;
        while (j > lo && before(item, perm[j - 1], ctx)) {
          perm[j] = perm[j - 1];
          --j;
        }
        perm[j] = item;
      }
      return;
    }
    const int32_t mid = lo + n / 2;
    Sort(lo, mid);
    Sort(mid, hi);
    int32_t a = lo, b = mid, k = 0;
    while (a < mid && b < hi) scratch[k++] = before(perm[b], perm[a], ctx) ? perm[b++] : perm[a++];
    while (a < mid) scratch[k++] = perm[a++];
    while (b < hi) scratch[k++] = perm[b++];
    std::memcpy(perm + lo, scratch, sizeof(int32_t) * static_cast<size_t>(n));
  }
};
}  // namespace

void Ds_SortPermutation(int32_t* perm, int32_t n, bool (*before)(int32_t, int32_t, void*), void* ctx) {
  if (n < 2) return;
  std::vector<int32_t> scratch(static_cast<size_t>(n));
  PermutationSort sorter{perm, scratch.data(), before, ctx};
  sorter.Sort(0, n);
}

// ---- nested structures -------------------------------------------------------------------
int32_t Ds_MarkedIndex(const RValue* v) {
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL: {
      const double d = std::trunc(v->real);
      return (d >= -2147483648.0 && d <= 2147483647.0) ? static_cast<int32_t>(d) : -1;
    }
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return (v->v64 >= INT32_MIN && v->v64 <= INT32_MAX) ? static_cast<int32_t>(v->v64) : -1;
    default: return -1;
  }
}

void DsList_DestroyIndex(int32_t index) {
  DsMutexLock lock;
  CDS_List* list = g_DsLists.Get(index);
  if (!list || list->clearing) return;
  g_DsLists.slots[index] = nullptr;
  list->LeaveStorage();
  delete list;
}

void DsMap_DestroyIndex(int32_t index) {
  DsMutexLock lock;
  CDS_Map* map = g_DsMaps.Get(index);
  if (!map || map->clearing) return;
  g_DsMaps.slots[index] = nullptr;
  map->LeaveStorage();
  delete map;
}

void Ds_DestroyOwned(const RValue* v) {
  if (v->kind & RVALUE_MARK_DS_MAP) {
    DsMap_DestroyIndex(Ds_MarkedIndex(v));
  } else if (v->kind & RVALUE_MARK_DS_LIST) {
    DsList_DestroyIndex(Ds_MarkedIndex(v));
  }
}

namespace {
bool OnPath(const DsCopyPath* path, const void* container) {
  for (; path; path = path->outer)
    if (path->container == container) return true;
  return false;
}
}  // namespace

void Ds_CopyElement(RValue* dst, const RValue* src, const DsCopyPath* path) {
  const uint32_t marks = src->kind & kDsMarkBits;
  if (marks == 0) {
    RValue_Copy(dst, src);
    return;
  }
  DsMutexLock lock;
  const int32_t index = Ds_MarkedIndex(src);
  // Two owners of one structure would destroy it twice (the second time whatever new
  // structure took its index), so the copy owns a deep copy of its own.
  if (marks & RVALUE_MARK_DS_MAP) {
    const CDS_Map* source = g_DsMaps.Get(index);
    if (source && !OnPath(path, source)) {
      CDS_Map* copy = new CDS_Map(source->BucketCount());
      const DsCopyPath inner{source, path};
      copy->AssignWithin(source, &inner);
      RValue_MakeReal(dst, g_DsMaps.Insert(copy));
      dst->kind |= RVALUE_MARK_DS_MAP;
      return;
    }
  } else {
    const CDS_List* source = g_DsLists.Get(index);
    if (source && !OnPath(path, source)) {
      CDS_List* copy = new CDS_List();
      const DsCopyPath inner{source, path};
      copy->AssignWithin(source, &inner);
      RValue_MakeReal(dst, g_DsLists.Insert(copy));
      dst->kind |= RVALUE_MARK_DS_LIST;
      return;
    }
  }
  // A dead structure, or one that closes a cycle: nothing to own, the plain number stays.
  RValue_Copy(dst, src);
  dst->kind &= RVALUE_KIND_MASK;
}

// ---- queries -------------------------------------------------------------------------------
bool Ds_Exists(int32_t index, int32_t kind) {
  DsMutexLock lock;
  switch (kind) {
    case DS_TYPE_MAP: return g_DsMaps.Live(index) != nullptr;
    case DS_TYPE_LIST: return g_DsLists.Live(index) != nullptr;
    case DS_TYPE_STACK: return g_DsStacks.Live(index) != nullptr;
    case DS_TYPE_QUEUE: return g_DsQueues.Live(index) != nullptr;
    case DS_TYPE_GRID: return g_DsGrids.Live(index) != nullptr;
    case DS_TYPE_PRIORITY: return g_DsPriorities.Live(index) != nullptr;
    default: return false;
  }
}

int32_t DsList_CountLive() { return g_DsLists.CountLive(); }
int32_t DsMap_CountLive() {
  DsMutexLock lock;
  return g_DsMaps.CountLive();
}
int32_t DsQueue_CountLive() { return g_DsQueues.CountLive(); }
int32_t DsGrid_CountLive() { return g_DsGrids.CountLive(); }
int32_t DsPriority_CountLive() { return g_DsPriorities.CountLive(); }
int32_t DsStack_CountLive() { return g_DsStacks.CountLive(); }

namespace {
template <class T>
T** TableOf(DsSlotTable<T>& table, int32_t* count) {
  if (count) *count = table.count;
  return reinterpret_cast<T**>(table.slots);
}
}  // namespace

CDS_Grid** DsGrid_GetTable(int32_t* count) { return TableOf(g_DsGrids, count); }
CDS_Priority** DsPriority_GetTable(int32_t* count) { return TableOf(g_DsPriorities, count); }
CDS_Queue** DsQueue_GetTable(int32_t* count) { return TableOf(g_DsQueues, count); }
CDS_Stack** DsStack_GetTable(int32_t* count) { return TableOf(g_DsStacks, count); }

// ---- shutdown ------------------------------------------------------------------------------
namespace {
template <class T>
void DestroyAll(DsSlotTable<T>& table) {
  for (int32_t i = 0; i < table.count; ++i) delete table.Take(i);
}
}  // namespace

void Ds_FreeAll() {
  DsMutexLock lock;
  for (int32_t i = 0; i < g_DsMaps.count; ++i) DsMap_DestroyIndex(i);
  for (int32_t i = 0; i < g_DsLists.count; ++i) DsList_DestroyIndex(i);
  DestroyAll(g_DsStacks);
  DestroyAll(g_DsQueues);
  DestroyAll(g_DsGrids);
  DestroyAll(g_DsPriorities);
  DsList_ReleaseSpare();
  DsMap_ReleaseSpare();
  AsyncEvent_CurrentMap = -1;
  Network_CurrentEventMap = -1;
}

// ---- the collector's walk --------------------------------------------------------------------
// The collector's roots in the data structures: every object value of every live
// container, and every array value (which may hold objects), container by container in
// table order.
namespace {
struct ObjectFilter {
  void (*visit)(const RValue*, void*);
  void* context;
};

void VisitIfObject(const RValue* v, void* ctx) {
  const uint32_t k = v->Kind();
  if (((k == VALUE_OBJECT || k == VALUE_ACCESSOR) && v->obj) || (k == VALUE_ARRAY && v->arr)) {
    const ObjectFilter* f = static_cast<const ObjectFilter*>(ctx);
    f->visit(v, f->context);
  }
}

template <class T>
void VisitTable(const DsSlotTable<T>& table, ObjectFilter* filter) {
  for (int32_t i = 0; i < table.count; ++i)
    if (const T* c = table.Get(i)) c->VisitValues(VisitIfObject, filter);
}
}  // namespace

void Ds_VisitObjectValues(void (*visit)(const RValue*, void*), void* context) {
  ObjectFilter filter{visit, context};
  DsMutexLock lock;
  VisitTable(g_DsLists, &filter);
  VisitTable(g_DsMaps, &filter);
  VisitTable(g_DsGrids, &filter);
  VisitTable(g_DsStacks, &filter);
  VisitTable(g_DsQueues, &filter);
  VisitTable(g_DsPriorities, &filter);
}

// ---- shared builtins -----------------------------------------------------------------------
namespace {

BUILTIN(F_DsSetPrecision) {
  DS_NEED_ARGS(1);
  DsSetPrecision(VXGR(arg, 0));
}

BUILTIN(F_DsExists) {
  DS_NEED_ARGS(2);
  const int32_t index = VXGI32(arg, 0);
  const int32_t kind = VXGI32(arg, 1);
  RValue_SetReal(&result, Ds_Exists(index, kind) ? 1.0 : 0.0);
}

void AddRows(const DsBuiltinRow* rows, int count) {
  for (int i = 0; i < count; ++i) Function_Add(rows[i].name, rows[i].function, rows[i].argumentCount);
}

}  // namespace

// A NaN tolerance would make every comparison fail, so that equal keys no longer find each
// other in any container: it is refused and the tolerance stays as it was.
void DsSetPrecision(double p) {
  if (std::isnan(p)) return;
  DsSetPrecisionAsGiven(std::fabs(p));
}

void DsSetPrecisionAsGiven(double p) {
  g_DsPrecisionCell = p;
  if (p >= 0.0) {
    g_DsShortWayOff.fetch_and(~kDsShortWayPrecision, std::memory_order_relaxed);
  } else {
    g_DsShortWayOff.fetch_or(kDsShortWayPrecision, std::memory_order_relaxed);
  }
}

void InitDSFunctions() {
  // Worker threads hash map keys; the CRC table is built here, before any of them runs.
  Crc32_InitTable();
  // The registering thread is the interpreter's, which makes nearly every ds call.
  DsMutex_Favour();
  Function_Add("ds_set_precision", F_DsSetPrecision, 1);
  Function_Add("ds_exists", F_DsExists, 2);
  AddRows(kDsStackRows, kDsStackRowCount);
  AddRows(kDsQueueRows, kDsQueueRowCount);
  AddRows(kDsListRows, kDsListRowCount);
  AddRows(kDsMapRows, kDsMapRowCount);
  DsList_RegisterQuickForms();
  DsMap_RegisterQuickForms();
  // The secure-map rows are the file layer's (SecureMap_RegisterBuiltins).
  AddRows(kDsPriorityRows, kDsPriorityRowCount);
  AddRows(kDsGridRows, kDsGridRowCount);
}
