#include "core/memory.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "core/console.h"
#include "core/shell_hooks.h"
#include "core/threads.h"
#include "platform/dialogs.h"

namespace {

constexpr uint32_t kGuard1 = 0xDEADC0DEu;
constexpr uint32_t kGuard2 = 0xBAADB00Bu;
constexpr uint32_t kAlignMarker = 0x1234ABCDu;
constexpr size_t kHeader = 32;
// The header stores the size in 32 bits, so anything this big or bigger cannot be described.
constexpr size_t kLargestLarge = 0xFFFFFFDFu;

// The large-allocation header in front of the caller's address.
struct LargeHeader {
  uint32_t zero;
  uint32_t size;
  uint32_t guard1;
  uint32_t guard2;
  uint8_t unused[16];
};
static_assert(sizeof(LargeHeader) == kHeader);

// The registered pools of the manager, smallest first.
CBucket<8, 131072, true> g_Pool8;
CBucket<16, 262144, true> g_Pool16;
CBucket<32, 262144, true> g_Pool32;
CBucket<64, 524288, true> g_Pool64;
CBucket<128, 524288, true> g_Pool128;
CBucket<256, 1048576, true> g_Pool256;
CBucket<512, 2097152, true> g_Pool512;
CBucket<16384, 262144, true> g_Pool16K;
CBucketBase* const g_Pools[] = {&g_Pool8,   &g_Pool16,  &g_Pool32,  &g_Pool64,
                                &g_Pool128, &g_Pool256, &g_Pool512, &g_Pool16K};

// The index in g_Pools serving a request, or -1 for a large one.
inline int PoolIndexFor(size_t size) {
  if (size <= 8) return 0;
  if (size <= 512) return 61 - __builtin_clzll(size - 1);  // 9..16 -> 1, ..., 257..512 -> 6
  return size == 16384 ? 7 : -1;
}

// How many elements the main thread's list takes from a pool at once; it gives a batch
// back once it holds twice that.
inline int32_t MainBatch(int index) { return index == 7 ? 4 : 64; }

// Block table: {first, last} byte addresses of every registered pool block, kept as
// one ascending sequence of words so a single binary search finds an owner, with the
// index of each block's pool beside it. A table never changes once published: a new
// block makes a new table, so the main thread can search the current one without the
// lock while another thread (holding it) adds a block. A table replaced by another
// thread may still be under the main thread's search; it waits on the retired list
// until the main thread next takes the lock, when it surely is not searching.
struct BlockTable {
  size_t count;         // pairs
  BlockTable* retired;  // next on the retired list
  uintptr_t* Words() { return reinterpret_cast<uintptr_t*>(this + 1); }
  const uintptr_t* Words() const { return reinterpret_cast<const uintptr_t*>(this + 1); }
  uint8_t* Pools() { return reinterpret_cast<uint8_t*>(Words() + count * 2); }
  const uint8_t* Pools() const { return reinterpret_cast<const uint8_t*>(Words() + count * 2); }
};

// The main thread keeps its own free lists of the registered pools' elements, filled
// and emptied a batch at a time under the lock, so its small blocks cost no lock. Other
// threads use the pools' own lists under the lock. Only the main thread touches `head`;
// `count` is read by the figures, so it is an atomic written by its one writer.
struct MainCache {
  void* head = nullptr;
  std::atomic<int32_t> count{0};
};
thread_local bool t_MainThread = false;

// The memory manager's state (this file only).
struct MemoryManagerState {
  bool poolsEnabled = false;       // small requests go to the registered pools
  bool poolsInitialised = false;   // the pools are set up (once)
  bool headless = false;           // running out of memory shows no dialog (SetHeadless)
  int64_t largeBytes = 0;          // bytes in live large allocations
  int32_t largeCount = 0;          // live large allocations
  Mutex* allocLock = nullptr;      // the allocator lock, made on first use
  Mutex* refLock = nullptr;        // the manager's public lock (MemoryManager::Lock), made on first use
  std::atomic<BlockTable*> blockTable{nullptr};  // the published block table
  BlockTable* retired = nullptr;   // replaced tables awaiting release; under the allocator lock
  MainCache mainCache[8];          // the main thread's lists, one per registered pool
  // Pools enabled and initialised: the main thread's small requests may use its lists.
  std::atomic<bool> mainPoolsReady{false};
  // Which addresses are live large allocations, and which aligned addresses sit inside
  // which holding allocation. Ownership is decided here rather than by peeking at the
  // bytes in front of an address: a foreign block's neighbourhood is not ours to read,
  // and a chance match of the guard words would free the wrong address.
  std::unordered_set<const void*>* large = nullptr;
  std::unordered_map<const void*, void*>* aligned = nullptr;
};
constinit MemoryManagerState g_mem;

// The size of the request that was being served when the heap ran dry.
thread_local size_t t_Requesting = 0;

Mutex& AllocLock() {
  if (!g_mem.allocLock) g_mem.allocLock = new Mutex("MemoryManagerMutex");
  return *g_mem.allocLock;
}

void OutOfMemoryHandler() {
  if (!g_mem.headless) {
    Dialog_MessageBox("Out of Memory!", "Fatal Memory Error", DialogButtons::OK, true);
  }
  printf("Out of Memory allocating %zu bytes\n", t_Requesting);
  fflush(stdout);
  std::_Exit(-1);
}

int PoolIndexOf(const CBucketBase* pool) {
  for (int i = 0; i < 8; ++i)
    if (g_Pools[i] == pool) return i;
  return -1;
}

// Frees the tables other threads replaced; the main thread only, under the lock.
void DrainRetired() {
  while (g_mem.retired) {
    BlockTable* next = g_mem.retired->retired;
    free(g_mem.retired);
    g_mem.retired = next;
  }
}

// Under the allocator lock.
void BlockTable_Insert(uintptr_t first, uintptr_t last, int pool) {
  BlockTable* old = g_mem.blockTable.load(std::memory_order_relaxed);
  const size_t count = old ? old->count : 0;
  const size_t bytes = sizeof(BlockTable) + (count + 1) * (2 * sizeof(uintptr_t) + 1);
  auto* table = static_cast<BlockTable*>(malloc(bytes));
  if (!table) {
    t_Requesting = bytes;
    OutOfMemoryHandler();
  }
  table->count = count + 1;
  table->retired = nullptr;
  // After every entry whose first address is smaller or equal.
  size_t i = 0;
  while (i < count && old->Words()[i * 2] <= first) ++i;
  uintptr_t* words = table->Words();
  uint8_t* pools = table->Pools();
  if (count) {
    memcpy(words, old->Words(), i * 2 * sizeof(uintptr_t));
    memcpy(words + (i + 1) * 2, old->Words() + i * 2, (count - i) * 2 * sizeof(uintptr_t));
    memcpy(pools, old->Pools(), i);
    memcpy(pools + i + 1, old->Pools() + i, count - i);
  }
  words[i * 2] = first;
  words[i * 2 + 1] = last;
  pools[i] = static_cast<uint8_t>(pool);
  g_mem.blockTable.store(table, std::memory_order_release);
  if (!old) return;
  if (t_MainThread) {
    free(old);
  } else {
    old->retired = g_mem.retired;
    g_mem.retired = old;
  }
}

// The index of the registered pool whose block holds the address, or -1.
int BlockTable_Find(const void* p) {
  const BlockTable* table = g_mem.blockTable.load(std::memory_order_acquire);
  if (!table) return -1;
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  const uintptr_t* words = table->Words();
  const uintptr_t* end = words + table->count * 2;
  const uintptr_t* w = std::lower_bound(words, end, a);
  if (w == end || ((w - words) & 1) == 0) return -1;
  return table->Pools()[(w - words) / 2];
}

CBucketBase* BlockTable_Owner(const void* p) {
  const int i = BlockTable_Find(p);
  return i < 0 ? nullptr : g_Pools[i];
}

void InitPoolsOnce() {
  if (g_mem.poolsInitialised) return;
  for (CBucketBase* pool : g_Pools) pool->Reset();
  g_mem.poolsInitialised = true;
  g_mem.mainPoolsReady.store(g_mem.poolsEnabled, std::memory_order_relaxed);
}

CBucketBase* PoolFor(size_t size) {
  if (size <= 8) return &g_Pool8;
  if (size <= 16) return &g_Pool16;
  if (size <= 32) return &g_Pool32;
  if (size <= 64) return &g_Pool64;
  if (size <= 128) return &g_Pool128;
  if (size <= 256) return &g_Pool256;
  if (size <= 512) return &g_Pool512;
  if (size == 16384) return &g_Pool16K;
  return nullptr;
}

// Alloc steps 2 to 5: a pooled or large block, no callback and no clearing.
void* AllocLocked(size_t size) {
  MutexLock lock(AllocLock());
  if (g_mem.poolsEnabled) {
    InitPoolsOnce();
    if (CBucketBase* pool = PoolFor(size)) {
      t_Requesting = size;
      return pool->Alloc(false);
    }
  }
  if (size >= kLargestLarge) return nullptr;
  auto* h = static_cast<LargeHeader*>(malloc(size + kHeader));
  if (!h) return nullptr;
  h->zero = 0;
  h->size = static_cast<uint32_t>(size);
  h->guard1 = kGuard1;
  h->guard2 = kGuard2;
  g_mem.largeBytes += static_cast<int64_t>(size);
  g_mem.largeCount += 1;
  void* user = reinterpret_cast<uint8_t*>(h) + kHeader;
  if (!g_mem.large) g_mem.large = new std::unordered_set<const void*>();
  g_mem.large->insert(user);
  return user;
}

LargeHeader* HeaderOf(const void* user) {
  return reinterpret_cast<LargeHeader*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(user)) - kHeader);
}

bool IsLargeLocked(const void* p) { return g_mem.large && g_mem.large->count(p); }

// The main thread's list of pool `index` is empty: a batch from the pool, in the pool's
// own order. False when the pools went off meanwhile.
bool RefillMain(int index, size_t size) {
  MutexLock lock(AllocLock());
  DrainRetired();
  if (!g_mem.poolsEnabled) return false;
  InitPoolsOnce();
  t_Requesting = size;
  MainCache& c = g_mem.mainCache[index];
  int32_t n = 0;
  c.head = g_Pools[index]->TakeChain(MainBatch(index), &n);
  c.count.store(n, std::memory_order_relaxed);
  return true;
}

// The main thread's list of pool `index` grew past twice its batch: everything after
// the newest batch goes back to the pool (the newest stay, so a freed block is the next
// one handed out, as from the pool itself).
void FlushMain(int index) {
  MainCache& c = g_mem.mainCache[index];
  const int32_t keep = MainBatch(index);
  void* last = c.head;
  for (int32_t i = 1; i < keep; ++i) last = *static_cast<void**>(last);
  void* rest = *static_cast<void**>(last);
  *static_cast<void**>(last) = nullptr;
  const int32_t given = c.count.load(std::memory_order_relaxed) - keep;
  c.count.store(keep, std::memory_order_relaxed);
  MutexLock lock(AllocLock());
  DrainRetired();
  g_Pools[index]->GiveChain(rest, given);
}

struct StaticInit {
  StaticInit() {
    // Static initialisers run on the thread that runs main.
    t_MainThread = true;
    std::set_new_handler(&OutOfMemoryHandler);
    MemoryManager::Init();
  }
} g_StaticInit;

}  // namespace

// ---- pools ----------------------------------------------------------------------------

uint8_t* CBucketBase::FirstElement(void* block) const {
  uintptr_t first = (reinterpret_cast<uintptr_t>(block) + 8 + elementSize_) & ~(uintptr_t)(elementSize_ - 1);
  return reinterpret_cast<uint8_t*>(first);
}

uint8_t* CBucketBase::ElementsEnd(void* block) const {
  return FirstElement(block) + ElementsPerBlock() * elementSize_;
}

void CBucketBase::Reset() {
  blocks_ = nullptr;
  freeList_ = nullptr;
  freshBegin_ = freshEnd_ = nullptr;
  used_ = 0;
  free_ = 0;
}

void CBucketBase::Verify() {
  for (void* e = freeList_; e; e = *static_cast<void**>(e)) {
    bool inside = false;
    for (void* b = blocks_; b && !inside; b = *static_cast<void**>(b)) {
      auto* p = static_cast<uint8_t*>(e);
      inside = p >= FirstElement(b) && p < ElementsEnd(b);
    }
    if (!inside) {
      fprintf(stderr, "Memory pool of %zu-byte elements: free element %p lies outside its blocks\n",
              elementSize_, e);
      abort();
    }
  }
}

bool CBucketBase::Free(void* element) {
  if (!element) return false;
  if (!registered_) {
    bool mine = false;
    auto* p = static_cast<uint8_t*>(element);
    for (void* b = blocks_; b && !mine; b = *static_cast<void**>(b)) {
      mine = p >= FirstElement(b) && p < ElementsEnd(b);
    }
    if (!mine) return false;
  }
  *static_cast<void**>(element) = freeList_;
  freeList_ = element;
  free_ += 1;
  used_ -= 1;
  return true;
}

void* CBucketBase::CarveFresh() {
  freshEnd_ -= elementSize_;
  memset(freshEnd_, 0x78, elementSize_);
  return freshEnd_;
}

void* CBucketBase::Alloc(bool clear) {
  void* e;
  if (freeList_) {
    e = freeList_;
    freeList_ = *static_cast<void**>(e);
  } else {
    if (freshEnd_ == freshBegin_) AllocBlock();
    e = CarveFresh();
  }
  free_ -= 1;
  used_ += 1;
  if (clear) memset(e, 0, elementSize_);
  return e;
}

void* CBucketBase::TakeChain(int32_t most, int32_t* taken) {
  if (!freeList_ && freshEnd_ == freshBegin_) AllocBlock();
  void* head = freeList_;
  void* last = head;
  int32_t n = 0;
  if (head) {
    n = 1;
    while (n < most && *static_cast<void**>(last)) {
      last = *static_cast<void**>(last);
      ++n;
    }
    freeList_ = *static_cast<void**>(last);
    *static_cast<void**>(last) = nullptr;
  }
  // The untouched elements follow the free list, as if they were on it.
  while (n < most && freshEnd_ != freshBegin_) {
    void* e = CarveFresh();
    *static_cast<void**>(e) = nullptr;
    if (last) *static_cast<void**>(last) = e; else head = e;
    last = e;
    ++n;
  }
  free_ -= n;
  used_ += n;
  *taken = n;
  return head;
}

void CBucketBase::GiveChain(void* head, int32_t count) {
  if (!head) return;
  void* last = head;
  while (*static_cast<void**>(last)) last = *static_cast<void**>(last);
  *static_cast<void**>(last) = freeList_;
  freeList_ = head;
  free_ += count;
  used_ -= count;
}

void CBucketBase::ReleaseBlocks() {
  if (registered_) return;
  for (void* b = blocks_; b;) {
    void* older = *static_cast<void**>(b);
    ::operator delete(b);
    b = older;
  }
  Reset();
}

void CBucketBase::AllocBlock() {
  size_t bytes = blockBytes_ + elementSize_ + 8;
  t_Requesting = bytes;
  auto* block = static_cast<void**>(::operator new(bytes));
  // Elements get the fill pattern as they are first handed out (CarveFresh), not here.
  // What is left untouched of the previous block goes on the free list first, as before.
  while (freshEnd_ != freshBegin_) {
    void* e = CarveFresh();
    *static_cast<void**>(e) = freeList_;
    freeList_ = e;
  }
  block[0] = blocks_;
  blocks_ = block;
  if (registered_) {
    uintptr_t first = reinterpret_cast<uintptr_t>(block);
    BlockTable_Insert(first, first + bytes - 1, PoolIndexOf(this));
    block[1] = this;
  } else {
    MemoryManager::OnPoolBlock(blockBytes_, elementSize_);
  }
  // Handed out from the top, so the highest element of the newest block goes out first.
  freshBegin_ = FirstElement(block);
  freshEnd_ = ElementsEnd(block);
  free_ += int32_t(ElementsPerBlock());
}

// ---- the manager ----------------------------------------------------------------------

namespace MemoryManager {

void Init() {
  MutexLock lock(AllocLock());
  g_mem.poolsEnabled = true;
  g_mem.mainPoolsReady.store(g_mem.poolsInitialised, std::memory_order_relaxed);
}

void SetPoolsEnabled(bool enabled) {
  MutexLock lock(AllocLock());
  g_mem.poolsEnabled = enabled;
  g_mem.mainPoolsReady.store(enabled && g_mem.poolsInitialised, std::memory_order_relaxed);
}

void* Alloc(size_t size, const char* file, int line, bool clear) {
  if (size == 0) return nullptr;
  if (t_MainThread && g_mem.mainPoolsReady.load(std::memory_order_relaxed)) {
    const int index = PoolIndexFor(size);
    if (index >= 0) {
      MainCache& c = g_mem.mainCache[index];
      if (c.head || RefillMain(index, size)) {
        void* e = c.head;
        c.head = *static_cast<void**>(e);
        c.count.store(c.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        if (clear) memset(e, 0, size);
        return e;
      }
    }
  }
  void* p = AllocLocked(size);
  if (!p) {
    char text[1024];
    snprintf(text, sizeof text, "Memory allocation failed: Attempting to allocate %llu bytes\n",
             static_cast<unsigned long long>(size));
    g_ShellHooks.allocationFailed(text);
    return nullptr;
  }
  if (clear) memset(p, 0, size);
  return p;
}

void* AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear) {
  if (size == 0) return nullptr;
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
  if (size > SIZE_MAX - alignment) return nullptr;
  void* block = AllocLocked(size + alignment - 1);
  if (!block) return nullptr;
  uintptr_t b = reinterpret_cast<uintptr_t>(block);
  uintptr_t a = (b + alignment - 1) & ~(uintptr_t)(alignment - 1);
  auto* aligned = reinterpret_cast<uint8_t*>(a);
  if (clear) memset(aligned, 0, size);
  if (a != b) {
    MutexLock lock(AllocLock());
    // The marker words stay for anyone inspecting memory; ownership itself is tracked.
    // A pooled holding block is aligned to its own size, so it never gets here.
    auto* words = reinterpret_cast<uint32_t*>(aligned);
    words[-2] = kAlignMarker;
    words[-1] = static_cast<uint32_t>(a - b) | 0x80000000u;
    if (!g_mem.aligned) g_mem.aligned = new std::unordered_map<const void*, void*>();
    (*g_mem.aligned)[aligned] = block;
  }
  return aligned;
}

void Free(void* block) {
  if (!block) return;
  bool searched = false;
  if (t_MainThread) {
    const int index = BlockTable_Find(block);
    searched = true;
    if (index >= 0) {
      MainCache& c = g_mem.mainCache[index];
      *static_cast<void**>(block) = c.head;
      c.head = block;
      const int32_t n = c.count.load(std::memory_order_relaxed) + 1;
      c.count.store(n, std::memory_order_relaxed);
      if (n > 2 * MainBatch(index)) FlushMain(index);
      return;
    }
  }
  MutexLock lock(AllocLock());
  // (The main thread's search above found no pool; the block it holds cannot have
  // joined one since.)
  if (!searched) {
    if (CBucketBase* owner = BlockTable_Owner(block)) {
      if (owner->Free(block)) return;
    }
  }
  void* user = block;
  if (!IsLargeLocked(user) && g_mem.aligned) {
    auto it = g_mem.aligned->find(block);
    if (it != g_mem.aligned->end()) {
      user = it->second;
      g_mem.aligned->erase(it);
    }
  }
  if (IsLargeLocked(user)) {
    LargeHeader* h = HeaderOf(user);
    g_mem.largeBytes -= h->size;
    g_mem.largeCount -= 1;
    g_mem.large->erase(user);
    free(h);
    return;
  }
  // Not made by the manager: the C runtime's to release.
  free(user);
}

void* Realloc(void* block, size_t size, const char* file, int line) {
  if (!block) return Alloc(size, file, line, true);
  size_t capacity = 0;
  {
    MutexLock lock(AllocLock());
    if (CBucketBase* owner = BlockTable_Owner(block)) {
      capacity = owner->ElementSize();
    } else if (IsLargeLocked(block)) {
      capacity = HeaderOf(block)->size;
    } else if (g_mem.aligned && g_mem.aligned->count(block)) {
      // No caller reallocates an aligned block; what remains of the holding block is its room.
      void* holder = g_mem.aligned->at(block);
      size_t whole = IsLargeLocked(holder) ? HeaderOf(holder)->size : 0;
      size_t offset = static_cast<uint8_t*>(block) - static_cast<uint8_t*>(holder);
      capacity = whole > offset ? whole - offset : 0;
    } else {
      DebugConsole->Output("Why are we reallocing a block that we didn't alloc?!\n");
      return nullptr;
    }
  }
  if (size <= capacity) return block;
  void* fresh = Alloc(size, file, line, true);
  if (!fresh) return nullptr;
  // A pooled block has room past the request; later reallocs within it hand that room
  // out unchanged, so it is zeroed now like the rest.
  size_t freshCapacity = size;
  {
    MutexLock lock(AllocLock());
    if (CBucketBase* owner = BlockTable_Owner(fresh)) freshCapacity = owner->ElementSize();
  }
  memset(static_cast<uint8_t*>(fresh) + capacity, 0, freshCapacity - capacity);
  memcpy(fresh, block, capacity);
  Free(block);
  return fresh;
}

bool IsAllocated(const void* block) {
  if (!block) return false;
  MutexLock lock(AllocLock());
  if (IsLargeLocked(block)) return true;
  if (g_mem.aligned) {
    auto it = g_mem.aligned->find(block);
    if (it != g_mem.aligned->end()) return IsLargeLocked(it->second);
  }
  return false;
}

void DumpMemory() {
  int64_t total;
  {
    MutexLock lock(AllocLock());
    total = g_mem.largeBytes;
  }
  DebugConsole->Output("Total memory used = %ld(0x%08lx) bytes\n", static_cast<long>(total),
                       static_cast<unsigned long>(total));
}

int64_t LargeBytes() {
  MutexLock lock(AllocLock());
  return g_mem.largeBytes;
}

int32_t LargeCount() {
  MutexLock lock(AllocLock());
  return g_mem.largeCount;
}

int64_t PooledCount() {
  MutexLock lock(AllocLock());
  int64_t n = 0;
  for (int i = 0; i < 8; ++i) n += g_Pools[i]->UsedCount() - g_mem.mainCache[i].count.load(std::memory_order_relaxed);
  return n;
}

void SetHeadless(bool headless) { g_mem.headless = headless; }

void LogEvent(const char* fmt, ...) {}
void OnMainLoopEnter() {}
void OnFrameBegin() {}
void OnPoolBlock(size_t blockBytes, size_t elementSize) {}
void OnExit() {}

void CreateMutex() {
  if (!g_mem.refLock) g_mem.refLock = new Mutex("MemoryManagerMutex");
}

void Lock() {
  CreateMutex();
  g_mem.refLock->Lock();
}

void Unlock() {
  if (g_mem.refLock) g_mem.refLock->Unlock();
}

}  // namespace MemoryManager

// ---- StringBuilder --------------------------------------------------------------------

void StringBuilder::Grow(int32_t need) {
  int64_t base = capacity ? capacity : need;
  int64_t cap = base * 3 / 2;
  if (cap < static_cast<int64_t>(length) + need) cap = (static_cast<int64_t>(length) + need) * 3 / 2;
  if (cap > INT32_MAX) cap = INT32_MAX;
  auto* grown = static_cast<char*>(malloc(static_cast<size_t>(cap)));
  if (!grown) {
    t_Requesting = static_cast<size_t>(cap);
    OutOfMemoryHandler();
  }
  if (text) {
    memcpy(grown, text, static_cast<size_t>(capacity));
    free(text);
  }
  text = grown;
  capacity = static_cast<int32_t>(cap);
  // Room made ahead of the first append is still an empty text, not whatever malloc left.
  if (capacity > length) text[length] = 0;
}

void StringBuilder::Append(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n < 0 || static_cast<int64_t>(length) + n + 1 > INT32_MAX) {
    va_end(args);
    return;
  }
  int32_t need = n + 1;  // with the terminating zero
  if (capacity - length - 1 < need) Grow(need);
  vsnprintf(text + length, static_cast<size_t>(capacity - length), fmt, args);
  va_end(args);
  length += n;
}

