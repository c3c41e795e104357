// What the ds_* source files share: the slot tables, the index check, slot hygiene,
// nested-structure ownership and the builtin helpers. Not for other subsystems.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/builtin_quick.h"
#include "core/builtins.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "data/math_builtin_args.h"

// ---- DsMutex ------------------------------------------------------------------------------
// Recursive (a builtin that holds it calls others that take it again): the thread that
// holds it only counts; any other waits. The lock itself is a word that is 0 when free, 1
// when held and 2 when held with a thread waiting: taking a free lock and giving back one
// nobody waits for are one atomic step each; a waiter sleeps on the word. Every member is
// constant-initialized, so no thread can reach the lock before it exists. DsMutexLock takes
// and gives it; the quick forms take it inline.
//
// Nearly every call comes from one thread, the interpreter's (the one that registered the
// ds builtins: DsMutex_Favour): it holds the lock without the word and without a locked
// instruction while no other thread has asked. It marks itself `inside`, then reads `asked`,
// with only a compiler barrier between. Another thread takes the word, raises `asked`, runs
// a barrier on every thread of the process (os::ProcessBarrier: it orders the favoured
// thread's two steps as a full fence would, so either that thread sees `asked` or the asker
// sees `inside`), then waits until the favoured thread is not inside. Having seen `asked`,
// the favoured thread takes the word as any other; holding the word itself (so no other
// thread is in), it lowers `asked` again on giving the word back. Without the process-wide
// barrier there is no favoured thread and every call takes the word.
//
// Most of the time no other thread that could take the lock is alive at all: a thread that
// may is admitted by the favoured thread before it starts and dismissed after it has ended
// (DsMutex_AdmitWorker), and while none is admitted the favoured thread's quick forms hold
// nothing (see Ds_ShortWayOpen). The admissions happen on the favoured thread, between two
// of its own ds calls, so none of its quick forms is halfway when the first worker starts.
struct DsRecursiveMutex {
  std::atomic<int32_t> state{0};
  std::atomic<const void*> owner{nullptr};
  int32_t depth = 0;
  bool viaFavour = false;  // the holder holds without the word (the holder's own flag)
  std::atomic<const void*> favoured{nullptr};
  std::atomic<int32_t> inside{0};  // the favoured thread holds it without the word
  std::atomic<int32_t> asked{0};   // another thread has asked: the favoured thread takes the word
};
extern constinit DsRecursiveMutex g_DsMutex;
// 0 while the favoured thread's quick forms may take their short way (Ds_ShortWayOpen):
// kDsShortWayWorker for each admitted worker, and kDsShortWayPrecision while the
// precision is one under which a small whole-number key does not equal itself (negative
// or NaN: DsSetPrecisionAsGiven). Changed only by the favoured thread (or, with none, by
// any), but for a thread that took the lock without admission (DsMutex_TakeWord).
constexpr uint32_t kDsShortWayPrecision = 1;
constexpr uint32_t kDsShortWayWorker = 2;
extern constinit std::atomic<uint32_t> g_DsShortWayOff;
// Its address names the thread; it is 1 in the favoured thread (which stays favoured for
// good), so the quick hold asks its own thread's byte rather than the shared word.
extern thread_local constinit char t_DsThread;
[[gnu::noinline, gnu::cold]] void DsMutex_WaitForWord(std::atomic<int32_t>& state);
[[gnu::noinline, gnu::cold]] void DsMutex_WakeWaiter(std::atomic<int32_t>& state);
// The word's way: wait for the word, then (not the favoured thread) ask and wait for the
// favoured thread to be out.
[[gnu::noinline]] void DsMutex_TakeWord(const void* me);
// Gives the word back (the favoured thread lowering `asked` first).
[[gnu::noinline]] void DsMutex_GiveWord();
// Makes the calling thread the favoured one when the system has the process-wide barrier
// and no thread is favoured yet (the first caller stays favoured).
void DsMutex_Favour();

inline void DsMutex_Take() {
  const void* me = &t_DsThread;
  if (g_DsMutex.owner.load(std::memory_order_relaxed) == me) {
    ++g_DsMutex.depth;
    return;
  }
  if (t_DsThread) {
    g_DsMutex.inside.store(1, std::memory_order_relaxed);
    // The asker's process-wide barrier stands in for a fence here.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (g_DsMutex.asked.load(std::memory_order_acquire) == 0) {
      g_DsMutex.owner.store(me, std::memory_order_relaxed);
      g_DsMutex.depth = 1;
      g_DsMutex.viaFavour = true;
      return;
    }
    g_DsMutex.inside.store(0, std::memory_order_release);
  }
  DsMutex_TakeWord(me);
}

inline void DsMutex_Give() {
  if (--g_DsMutex.depth > 0) return;
  g_DsMutex.owner.store(nullptr, std::memory_order_relaxed);
  if (g_DsMutex.viaFavour) {
    g_DsMutex.viaFavour = false;
    g_DsMutex.inside.store(0, std::memory_order_release);
    return;
  }
  DsMutex_GiveWord();
}

// The favoured thread's hold for a quick form (see Function_SetQuickForm), which takes no
// other lock and calls nothing that takes this one: while no thread holds the lock and none
// has asked, marking itself inside is the whole hold. False (nothing changed) otherwise:
// the builtin's own way takes the lock as usual.
inline bool DsMutex_TakeQuick() {
  if (!t_DsThread || g_DsMutex.owner.load(std::memory_order_relaxed) != nullptr) return false;
  g_DsMutex.inside.store(1, std::memory_order_relaxed);
  // The asker's process-wide barrier stands in for a fence here (as in DsMutex_Take).
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (__builtin_expect(g_DsMutex.asked.load(std::memory_order_acquire) == 0, 1)) return true;
  g_DsMutex.inside.store(0, std::memory_order_release);
  return false;
}
inline void DsMutex_GiveQuick() { g_DsMutex.inside.store(0, std::memory_order_release); }

// The quick forms' short way: the favoured thread, with no worker admitted (so no other
// thread can hold or ask for the lock: the lock takes no step at all) and a precision under
// which the small-key index alone decides (CDS_Map::FindSmall and TryAddSmall then ask
// nothing of it). A worker's last changes under the lock are seen here: it was joined
// before its dismissal.
[[gnu::always_inline]] inline bool Ds_ShortWayOpen() {
  return t_DsThread && g_DsShortWayOff.load(std::memory_order_acquire) == 0;
}

// The hold of a quick form's general half: nothing on the short way, else the favoured
// thread's quick hold, else the lock as any thread takes it.
class DsQuickFormLock {
public:
  DsQuickFormLock() : way_(Ds_ShortWayOpen() ? kNone : DsMutex_TakeQuick() ? kQuick : kFull) {
    if (way_ == kFull) DsMutex_Take();
  }
  ~DsQuickFormLock() {
    if (way_ == kQuick) {
      DsMutex_GiveQuick();
    } else if (way_ == kFull) {
      DsMutex_Give();
    }
  }
  DsQuickFormLock(const DsQuickFormLock&) = delete;
  DsQuickFormLock& operator=(const DsQuickFormLock&) = delete;

private:
  enum Way : uint8_t { kNone, kQuick, kFull };
  const Way way_;
};

// DsMutexLock with its steps inline.
class DsInlineLock {
public:
  DsInlineLock() { DsMutex_Take(); }
  ~DsInlineLock() { DsMutex_Give(); }
  DsInlineLock(const DsInlineLock&) = delete;
  DsInlineLock& operator=(const DsInlineLock&) = delete;
};

// ---- slot tables ---------------------------------------------------------------------------
// count is the number of slots ever handed out (never decreases); a slot is live when
// below count and not null. The slot array only grows, by 16 at a time.
struct DsSlotTableBase {
  int32_t capacity = 0;
  void** slots = nullptr;
  int32_t count = 0;

  // First null slot, else a new one at the end. The container is stored at once, so two
  // allocations cannot hand out one index.
  int32_t Insert(void* container);
  void* Live(int32_t index) const {
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(count) ? slots[index] : nullptr;
  }
  int32_t CountLive() const;
};

template <class T>
struct DsSlotTable : DsSlotTableBase {
  T* Get(int32_t index) const { return static_cast<T*>(Live(index)); }
  // Empties the slot and hands back what it held (null when not live).
  T* Take(int32_t index) {
    T* c = Get(index);
    if (c) slots[index] = nullptr;
    return c;
  }
};

extern DsSlotTable<CDS_List> g_DsLists;
extern DsSlotTable<CDS_Map> g_DsMaps;          // under DsMutex
extern DsSlotTable<CDS_Grid> g_DsGrids;
extern DsSlotTable<CDS_Stack> g_DsStacks;
extern DsSlotTable<CDS_Queue> g_DsQueues;
extern DsSlotTable<CDS_Priority> g_DsPriorities;

extern const char* const kDsMissingIndex;  // "Data structure with index does not exist."
// The non-fatal runtime error of a bad index.
void Ds_ReportMissing();
// Ends the process (a slot table could not grow).
[[noreturn]] void Ds_OutOfMemory(size_t bytes);

// ---- storage -------------------------------------------------------------------------------
// The container index argument i names, as VXGI32 reads it; a plain number inside the
// int32 range (every index a script holds) is truncated here without the call.
inline int32_t Ds_IndexArg(RValue* arg, int i) {
  const RValue* v = &arg[i];
  if (v->kind == VALUE_NUMBER && v->real > -2147483649.0 && v->real < 2147483648.0) return int32_t(v->real);
  return VXGI32(arg, i);
}
// The container index a quick form (see Function_SetQuickForm) reads: a plain number inside
// the int32 range, truncated as Ds_IndexArg does; false for anything else. The number
// itself for a form of two numbers (Function_SetNumbersForm).
inline bool Ds_QuickIndexNumber(double d, int32_t* index) {
#if defined(__SSE2__)
  // The processor's truncation answers INT32_MIN for anything outside the range (NaN
  // included): only then is the range asked.
  const int32_t i = _mm_cvttsd_si32(_mm_set_sd(d));
  if (__builtin_expect(i == INT32_MIN, 0) && !(d > -2147483649.0 && d < 2147483648.0)) return false;
  *index = i;
#else
  if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
  *index = int32_t(d);
#endif
  return true;
}
inline bool Ds_QuickIndex(const RValue* v, int32_t* index) {
  return v->kind == VALUE_NUMBER && Ds_QuickIndexNumber(v->real, index);
}
// The kinds a quick form takes in and hands out: numbers, texts, integers, bools, undefined
// and null, judged on `kind` (a kind word with a mark is none of them). Arrays, objects,
// pointers and the rest take the builtin's own way (their copies may ask the collector).
inline bool Ds_QuickKind(uint32_t kind) {
  constexpr uint32_t kQuick = 1u << VALUE_NUMBER | 1u << VALUE_STRING | 1u << VALUE_UNDEFINED | 1u << VALUE_INT32 |
                              1u << VALUE_INT64 | 1u << VALUE_NULL | 1u << VALUE_BOOL;
  return kind < 32 && ((kQuick >> kind) & 1u);
}
// The kinds among those that hold nothing to release and carry no mark: copied as their
// bits.
inline bool Ds_PlainQuickKind(uint32_t kind) {
  constexpr uint32_t kPlain = 1u << VALUE_NUMBER | 1u << VALUE_UNDEFINED | 1u << VALUE_INT32 | 1u << VALUE_INT64 |
                              1u << VALUE_NULL | 1u << VALUE_BOOL;
  return kind < 32 && ((kPlain >> kind) & 1u);
}
// Registers the quick forms of ds_map_add / ds_map_find_value and of ds_list_add /
// ds_list_find_value.
void DsMap_RegisterQuickForms();
void DsList_RegisterQuickForms();
// Grows `items` to `wanted` slots, the new ones real 0. False (after the memory manager's
// report) when the size cannot be held.
bool Ds_GrowSlots(RValue*& items, int32_t& capacity, int64_t wanted);
// Zeroes `bytes` at p: the few-KB tables a structure empties as it goes (its buckets, its
// small-key index), as a plain run of 16-byte stores, 64 bytes a step, with the C library
// only for a tail of under 64 bytes.
inline void Ds_ZeroTable(void* p, size_t bytes) {
  char* c = static_cast<char*>(p);
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; bytes >= 64; bytes -= 64, c += 64) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 16), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 32), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 48), zero);
  }
#endif
  if (bytes) std::memset(c, 0, bytes);
}
// Releases the value and leaves it undefined, holding nothing.
inline void Ds_ReleaseSlot(RValue* v) {
  RValue_Free(v);
  RValue_MakeUndefined(v);
}
// A value moved bitwise from `from` to `v`: an array owned by the old place is now owned
// by the new one (the owner is an address).
void Ds_Relocated(RValue* v, const RValue* from);
// Sorts the permutation perm[0 .. n) so that it is stable under before(a, b) ("a must
// come before b"), whatever before answers: a merge sort that never leaves its bounds.
void Ds_SortPermutation(int32_t* perm, int32_t n, bool (*before)(int32_t a, int32_t b, void* ctx), void* ctx);

// ---- nested structures ---------------------------------------------------------------------
constexpr uint32_t kDsMarkBits = RVALUE_MARK_DS_LIST | RVALUE_MARK_DS_MAP;
// A value of kind word `kind` holds something to release or owns a structure: the only
// ones emptying a structure has work for.
inline bool HoldsOrOwns(uint32_t kind) {
  return (kind & kDsMarkBits) != 0 || ((kind - 1u) & RVALUE_KIND_MASK) < 4u;
}
#if defined(__SSE2__)
// Four kind words at a time, without a branch each: whether any of them holds something
// or owns a structure, as HoldsOrOwns answers for one.
class DsKindScan {
public:
  void Add(__m128i kinds) {
    // (kind - 1) & 0xfffffc is 0 exactly for the kinds HoldsOrOwns counts as holding.
    const __m128i kindBits = _mm_set1_epi32(static_cast<int32_t>(RVALUE_KIND_MASK & ~3u));
    const __m128i holding = _mm_and_si128(_mm_sub_epi32(kinds, _mm_set1_epi32(1)), kindBits);
    holds_ = _mm_or_si128(holds_, _mm_cmpeq_epi32(holding, _mm_setzero_si128()));
    words_ = _mm_or_si128(words_, kinds);
  }
  bool Any() const {
    uint32_t w[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), words_);
    return _mm_movemask_epi8(holds_) != 0 || ((w[0] | w[1] | w[2] | w[3]) & kDsMarkBits) != 0;
  }
  // The last word (the kind) of each of two 16-byte records at a and b, twice over.
  static __m128 KindsOfTwo(const float* a, const float* b) {
    return _mm_shuffle_ps(_mm_loadu_ps(a), _mm_loadu_ps(b), _MM_SHUFFLE(3, 3, 3, 3));
  }
  // The four kinds of two such pairs.
  static __m128i Four(__m128 first, __m128 second) {
    return _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
  }

private:
  __m128i holds_ = _mm_setzero_si128();
  __m128i words_ = _mm_setzero_si128();
};
#endif
// True when any of the n values at v holds something or owns a structure: the walk that
// empties a structure of plain values, the common case, asks this first, four kind words a
// step without a branch each, and visits the values only when it answers true.
inline bool Ds_AnyHoldsOrOwns(const RValue* v, int32_t n) {
  int32_t i = 0;
  bool any = false;
#if defined(__SSE2__)
  static_assert(sizeof(RValue) == 16 && offsetof(RValue, kind) == 12);
  DsKindScan scan;
  for (; i + 4 <= n; i += 4) {
    const float* p = reinterpret_cast<const float*>(v + i);
    scan.Add(DsKindScan::Four(DsKindScan::KindsOfTwo(p, p + 4), DsKindScan::KindsOfTwo(p + 8, p + 12)));
  }
  any = scan.Any();
#endif
  for (; i < n; ++i) any |= HoldsOrOwns(v[i].kind);
  return any;
}
// The index an element names, read from its number whatever its kind word's top bits.
int32_t Ds_MarkedIndex(const RValue* v);
// Destroys the list or map a marked value owns, when it is live and not being cleared
// right now (a cycle of marks), and empties its slot.
void Ds_DestroyOwned(const RValue* v);
// Destroys a list or map by index (slot emptied first, so a cycle cannot reach it again).
void DsList_DestroyIndex(int32_t index);
void DsMap_DestroyIndex(int32_t index);
// Frees the storage a destroyed list (map) left for the next new one (CDS_List::LeaveStorage,
// CDS_Map::LeaveStorage).
void DsList_ReleaseSpare();
void DsMap_ReleaseSpare();

// The structures a deep copy is inside of, innermost first: a mark that points back at
// one of them closes a cycle.
struct DsCopyPath {
  const void* container;
  const DsCopyPath* outer;
};
// dst (released) becomes a copy of src; a marked src gets a deep copy of what it owns,
// or loses its mark when the structure is dead or on `path`.
void Ds_CopyElement(RValue* dst, const RValue* src, const DsCopyPath* path);

// ---- builtins ------------------------------------------------------------------------------
// Missing arguments read as undefined, which the getters report, never past the array.
#define DS_NEED_ARGS(n) \
  RValue padded_[n];    \
  arg = Args_AtLeast(argc, arg, n, padded_)

// One row of the ordered registration table.
struct DsBuiltinRow {
  const char* name;
  BuiltinFunction function;
  int32_t argumentCount;
};
// Each family's rows, in registration order.
extern const DsBuiltinRow kDsStackRows[];
extern const int kDsStackRowCount;
extern const DsBuiltinRow kDsQueueRows[];
extern const int kDsQueueRowCount;
extern const DsBuiltinRow kDsListRows[];
extern const int kDsListRowCount;
extern const DsBuiltinRow kDsMapRows[];
extern const int kDsMapRowCount;
extern const DsBuiltinRow kDsPriorityRows[];
extern const int kDsPriorityRowCount;
extern const DsBuiltinRow kDsGridRows[];
extern const int kDsGridRowCount;

// The map builtins the engine add functions go through.
BUILTIN(F_DsMapAdd);
BUILTIN(F_DsMapAddList);
BUILTIN(F_DsQueueDequeue);
BUILTIN(F_DsQueueSize);
