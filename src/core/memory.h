// The engine's allocator. Every engine allocation names its source file and line;
// small requests (up to 512 bytes, and exactly 16384) come from fixed-size pools,
// the rest from the C heap behind a 32-byte header with guard words. Every thread may
// allocate and free; the main thread's small blocks take no lock (it keeps its own free
// lists of pool elements), everything else runs under the allocator lock.
//
// Use the macros: VX_ALLOC(n), VX_ALLOC_CLEAR(n), VX_REALLOC(p, n), VX_FREE(p).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/string_builder.h"

// A pool of fixed-size elements cut from large blocks. The logic lives in the .cpp;
// `CBucket<Element, Block, Registered>` only fixes the three numbers.
class CBucketBase {
public:
  constexpr CBucketBase(size_t elementSize, size_t blockBytes, bool registered)
      : elementSize_(elementSize), blockBytes_(blockBytes), registered_(registered) {}
  virtual ~CBucketBase() = default;
  CBucketBase(const CBucketBase&) = delete;
  CBucketBase& operator=(const CBucketBase&) = delete;

  // Forgets every block and free element; the blocks themselves are kept alive
  // (pool memory is never returned while the process runs).
  virtual void Reset();
  // Stops the program when a free element lies outside the pool's own blocks.
  virtual void Verify();
  virtual size_t ElementSize() const { return elementSize_; }
  // Registered pools trust the caller (the manager found the owner by address);
  // unregistered ones first check the element is theirs and answer false if not.
  virtual bool Free(void* element);

  void* Alloc(bool clear);
  void AllocBlock();
  // Up to `most` free elements (at least one: a block is added when none is free) as a
  // chain linked through their first words, in the order Alloc would hand them out.
  void* TakeChain(int32_t most, int32_t* taken);
  // Puts a chain of `count` elements of this pool back on its free list.
  void GiveChain(void* head, int32_t count);
  // Gives every block of an unregistered pool back to the heap and empties it; for a
  // pool nobody holds elements of any more. Registered pools keep theirs for life.
  void ReleaseBlocks();

  size_t BlockBytes() const { return blockBytes_; }
  size_t ElementsPerBlock() const { return blockBytes_ / elementSize_ - 1; }
  int32_t UsedCount() const { return used_; }
  int32_t FreeCount() const { return free_; }
  // The element area of a block: where its first element starts and one past its last.
  uint8_t* FirstElement(void* block) const;
  uint8_t* ElementsEnd(void* block) const;

private:
  size_t elementSize_;
  size_t blockBytes_;
  bool registered_;
  void* blocks_ = nullptr;    // newest block; each block's first word links the older one
  void* freeList_ = nullptr;  // each free element's first word links the next
  // The newest block's elements never handed out yet, [FirstElement, freshEnd_), cut
  // from the top down after freeList_ runs dry: a block's pages stay untouched (and out
  // of the resident set) until its elements are really needed.
  uint8_t* freshBegin_ = nullptr;
  uint8_t* freshEnd_ = nullptr;
  // The highest untouched element, filled and taken off the untouched range.
  void* CarveFresh();
  int32_t used_ = 0;
  int32_t free_ = 0;
};

template <size_t kElementSize, size_t kBlockBytes, bool kRegistered>
class CBucket : public CBucketBase {
  static_assert(kElementSize >= sizeof(void*) && (kElementSize & (kElementSize - 1)) == 0,
                "pool elements are powers of two that hold a link");
public:
  constexpr CBucket() : CBucketBase(kElementSize, kBlockBytes, kRegistered) {}
};

// The two pools used directly, without the manager's lock; their users serialise.
using ValueCellPool = CBucket<16, 1048576, false>;   // variable-map value cells
using StackPagePool = CBucket<32768, 1048576, false>; // bytecode interpreter stack pages

namespace MemoryManager {

// Turns the pools on and creates the allocator lock; also run by a static initialiser.
void Init();
// The runner's start-up sets the pools again; a test turns them off to see the
// large-allocation path. Blocks keep whatever kind they were made as.
void SetPoolsEnabled(bool enabled);

void* Alloc(size_t size, const char* file, int line, bool clear);
void* AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear);
void Free(void* block);
void* Realloc(void* block, size_t size, const char* file, int line);
template <class T>
inline T* ReallocPtr(T*& var, size_t size, const char* file, int line) {
  var = static_cast<T*>(Realloc(var, size, file, line));
  return var;
}
// True for a live large allocation of the manager (directly or behind an aligned
// marker); false for null, pooled blocks and memory the manager did not make.
bool IsAllocated(const void* block);

// "Total memory used = ..." with the large-allocation total, on the debug console.
void DumpMemory();
int64_t LargeBytes();
int32_t LargeCount();
// Pooled blocks handed out and not yet freed. Exact while no other thread allocates.
int64_t PooledCount();

// The "-headless" option: the out-of-memory handler then prints without a dialog.
void SetHeadless(bool headless);

// Tracking hooks: no effect unless a tracking log is open, and nothing opens one.
void LogEvent(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void OnMainLoopEnter();
void OnFrameBegin();
void OnPoolBlock(size_t blockBytes, size_t elementSize);
void OnExit();

// The reference-count lock of strings and arrays. Always taken before the allocator
// lock; the allocator never takes it.
void CreateMutex();
void Lock();
void Unlock();

}  // namespace MemoryManager

#define VX_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, false)
#define VX_ALLOC_CLEAR(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define VX_REALLOC(block, size) MemoryManager::Realloc((block), (size), __FILE__, __LINE__)
#define VX_FREE(block) MemoryManager::Free(block)

