#include "core/memory.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "core/console.h"
#include "core/core_services.h"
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

bool g_PoolsEnabled = false;
bool g_PoolsInitialised = false;
bool g_Headless = false;
int64_t g_LargeBytes = 0;
int32_t g_LargeCount = 0;
Mutex* g_AllocLock = nullptr;
Mutex* g_RefLock = nullptr;

// Block table: {first, last} byte addresses of every registered pool block, kept as
// one ascending sequence of words so a single binary search finds an owner.
uintptr_t* g_BlockTable = nullptr;
size_t g_BlockCount = 0;     // pairs
size_t g_BlockCapacity = 0;  // pairs

// Which addresses are live large allocations, and which aligned addresses sit inside
// which holding allocation. Ownership is decided here rather than by peeking at the
// bytes in front of an address: a foreign block's neighbourhood is not ours to read,
// and a chance match of the guard words would free the wrong address.
std::unordered_set<const void*>* g_Large = nullptr;
std::unordered_map<const void*, void*>* g_Aligned = nullptr;

// The size of the request that was being served when the heap ran dry.
thread_local size_t t_Requesting = 0;

Mutex& AllocLock() {
  if (!g_AllocLock) g_AllocLock = new Mutex("MemoryManagerMutex");
  return *g_AllocLock;
}

void OutOfMemoryHandler() {
  if (!g_Headless) {
    Dialog_MessageBox("Out of Memory!", "Fatal Memory Error", DialogButtons::OK, true);
  }
  printf("Out of Memory allocating %zu bytes\n", t_Requesting);
  fflush(stdout);
  std::_Exit(-1);
}

void BlockTable_Insert(uintptr_t first, uintptr_t last) {
  if (g_BlockCount + 1 >= g_BlockCapacity) {
    size_t cap = g_BlockCapacity ? g_BlockCapacity * 3 / 2 : 16;
    auto* grown = static_cast<uintptr_t*>(realloc(g_BlockTable, cap * 2 * sizeof(uintptr_t)));
    if (!grown) {
      t_Requesting = cap * 2 * sizeof(uintptr_t);
      OutOfMemoryHandler();
    }
    g_BlockTable = grown;
    g_BlockCapacity = cap;
  }
  // After every entry whose first address is smaller or equal.
  size_t i = 0;
  while (i < g_BlockCount && g_BlockTable[i * 2] <= first) ++i;
  memmove(&g_BlockTable[(i + 1) * 2], &g_BlockTable[i * 2], (g_BlockCount - i) * 2 * sizeof(uintptr_t));
  g_BlockTable[i * 2] = first;
  g_BlockTable[i * 2 + 1] = last;
  ++g_BlockCount;
}

// The registered pool whose block holds the address, or null.
CBucketBase* BlockTable_Owner(const void* p) {
  if (!g_BlockCount) return nullptr;
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  uintptr_t* end = g_BlockTable + g_BlockCount * 2;
  uintptr_t* w = std::lower_bound(g_BlockTable, end, a);
  if (w == end || ((w - g_BlockTable) & 1) == 0) return nullptr;
  auto* block = reinterpret_cast<void**>(w[-1]);
  return static_cast<CBucketBase*>(block[1]);
}

void InitPoolsOnce() {
  if (g_PoolsInitialised) return;
  if (!g_BlockTable) {
    g_BlockTable = static_cast<uintptr_t*>(malloc(16 * 2 * sizeof(uintptr_t)));
    if (!g_BlockTable) {
      t_Requesting = 16 * 2 * sizeof(uintptr_t);
      OutOfMemoryHandler();
    }
    g_BlockCapacity = 16;
  }
  g_BlockCount = 0;
  for (CBucketBase* pool : g_Pools) pool->Reset();
  g_PoolsInitialised = true;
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
  if (g_PoolsEnabled) {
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
  g_LargeBytes += static_cast<int64_t>(size);
  g_LargeCount += 1;
  void* user = reinterpret_cast<uint8_t*>(h) + kHeader;
  if (!g_Large) g_Large = new std::unordered_set<const void*>();
  g_Large->insert(user);
  return user;
}

LargeHeader* HeaderOf(const void* user) {
  return reinterpret_cast<LargeHeader*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(user)) - kHeader);
}

bool IsLargeLocked(const void* p) { return g_Large && g_Large->count(p); }

struct StaticInit {
  StaticInit() {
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

void* CBucketBase::Alloc(bool clear) {
  if (!freeList_) AllocBlock();
  void* e = freeList_;
  freeList_ = *static_cast<void**>(e);
  free_ -= 1;
  used_ += 1;
  if (clear) memset(e, 0, elementSize_);
  return e;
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
  memset(reinterpret_cast<uint8_t*>(block) + 2 * sizeof(void*), 0x78, bytes - 2 * sizeof(void*));
  block[0] = blocks_;
  blocks_ = block;
  if (registered_) {
    uintptr_t first = reinterpret_cast<uintptr_t>(block);
    BlockTable_Insert(first, first + bytes - 1);
    block[1] = this;
  } else {
    MemoryManager::OnPoolBlock(blockBytes_, elementSize_);
  }
  // Pushed in ascending order, so the highest element of the newest block goes out first.
  for (uint8_t* e = FirstElement(block); e < ElementsEnd(block); e += elementSize_) {
    *reinterpret_cast<void**>(e) = freeList_;
    freeList_ = e;
    free_ += 1;
  }
}

// ---- the manager ----------------------------------------------------------------------

namespace MemoryManager {

void Init() {
  g_PoolsEnabled = true;
  AllocLock();
}

void SetPoolsEnabled(bool enabled) {
  MutexLock lock(AllocLock());
  g_PoolsEnabled = enabled;
}

void* Alloc(size_t size, const char* file, int line, bool clear) {
  if (size == 0) return nullptr;
  void* p = AllocLocked(size);
  if (!p) {
    char text[1024];
    snprintf(text, sizeof text, "Memory allocation failed: Attempting to allocate %llu bytes\n",
             static_cast<unsigned long long>(size));
    Core_GetServices().shell.allocationFailed(text);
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
    if (!g_Aligned) g_Aligned = new std::unordered_map<const void*, void*>();
    (*g_Aligned)[aligned] = block;
  }
  return aligned;
}

void Free(void* block) {
  if (!block) return;
  MutexLock lock(AllocLock());
  if (CBucketBase* owner = BlockTable_Owner(block)) {
    if (owner->Free(block)) return;
  }
  void* user = block;
  if (!IsLargeLocked(user) && g_Aligned) {
    auto it = g_Aligned->find(block);
    if (it != g_Aligned->end()) {
      user = it->second;
      g_Aligned->erase(it);
    }
  }
  if (IsLargeLocked(user)) {
    LargeHeader* h = HeaderOf(user);
    g_LargeBytes -= h->size;
    g_LargeCount -= 1;
    g_Large->erase(user);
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
    } else if (g_Aligned && g_Aligned->count(block)) {
      // No caller reallocates an aligned block; what remains of the holding block is its room.
      void* holder = g_Aligned->at(block);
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
  if (g_Aligned) {
    auto it = g_Aligned->find(block);
    if (it != g_Aligned->end()) return IsLargeLocked(it->second);
  }
  return false;
}

void DumpMemory() {
  int64_t total;
  {
    MutexLock lock(AllocLock());
    total = g_LargeBytes;
  }
  DebugConsole->Output("Total memory used = %ld(0x%08lx) bytes\n", static_cast<long>(total),
                       static_cast<unsigned long>(total));
}

int64_t LargeBytes() {
  MutexLock lock(AllocLock());
  return g_LargeBytes;
}

int32_t LargeCount() {
  MutexLock lock(AllocLock());
  return g_LargeCount;
}

void SetHeadless(bool headless) { g_Headless = headless; }

void LogEvent(const char* fmt, ...) {}
void OnMainLoopEnter() {}
void OnFrameBegin() {}
void OnPoolBlock(size_t blockBytes, size_t elementSize) {}
void OnExit() {}

void CreateMutex() {
  if (!g_RefLock) g_RefLock = new Mutex("MemoryManagerMutex");
}

void Lock() {
  CreateMutex();
  g_RefLock->Lock();
}

void Unlock() {
  if (g_RefLock) g_RefLock->Unlock();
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

