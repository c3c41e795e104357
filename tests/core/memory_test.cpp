#include "core/memory.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/core_contracts.h"

namespace {

bool AllBytes(const void* p, size_t n, uint8_t value) {
  auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) {
    if (b[i] != value) return false;
  }
  return true;
}

struct SizeClassCase {
  size_t request;
  size_t pool;  // element size of the serving pool; 0 for a large allocation
};

class MemorySizeClass : public ::testing::TestWithParam<SizeClassCase> {};

TEST_P(MemorySizeClass, RequestIsServedByItsPoolOrTheHeap) {
  const SizeClassCase c = GetParam();
  int64_t bytesBefore = MemoryManager::LargeBytes();
  int32_t countBefore = MemoryManager::LargeCount();
  void* p = VX_ALLOC(c.request);
  ASSERT_NE(p, nullptr);
  if (c.pool) {
    EXPECT_FALSE(MemoryManager::IsAllocated(p));
    EXPECT_EQ(MemoryManager::LargeCount(), countBefore);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.pool, 0u) << "pooled elements align to their size";
    // The block is good for its pool's whole element, and no more.
    EXPECT_EQ(VX_REALLOC(p, c.pool), p);
  } else {
    EXPECT_TRUE(MemoryManager::IsAllocated(p));
    EXPECT_EQ(MemoryManager::LargeCount(), countBefore + 1);
    EXPECT_EQ(MemoryManager::LargeBytes(), bytesBefore + static_cast<int64_t>(c.request));
  }
  memset(p, 0xAB, c.request);  // the whole request is usable
  if (c.pool) {
    void* moved = VX_REALLOC(p, c.pool + 1);
    EXPECT_NE(moved, p);
    p = moved;
  }
  VX_FREE(p);
  EXPECT_EQ(MemoryManager::LargeCount(), countBefore);
  EXPECT_EQ(MemoryManager::LargeBytes(), bytesBefore);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MemorySizeClass,
                         ::testing::Values(SizeClassCase{1, 8}, SizeClassCase{8, 8}, SizeClassCase{9, 16},
                                           SizeClassCase{100, 128}, SizeClassCase{512, 512},
                                           SizeClassCase{513, 0}, SizeClassCase{16383, 0},
                                           SizeClassCase{16384, 16384}, SizeClassCase{16385, 0}));

TEST(MemoryManager, ZeroBytesIsNull) { EXPECT_EQ(VX_ALLOC(0), nullptr); }

TEST(MemoryManager, PoolHandsFreedElementsBackOut) {
  std::vector<void*> blocks;
  for (int i = 0; i < 1000; ++i) blocks.push_back(VX_ALLOC(24));
  void* last = blocks.back();
  VX_FREE(last);
  // The free list is last in, first out.
  EXPECT_EQ(VX_ALLOC(24), last);
  for (void* p : blocks) VX_FREE(p);
}

TEST(MemoryManager, ClearedAllocationIsZero) {
  for (size_t n : {16u, 300u, 5000u}) {
    void* dirty = VX_ALLOC(n);
    memset(dirty, 0xEE, n);
    VX_FREE(dirty);
    void* p = VX_ALLOC_CLEAR(n);
    EXPECT_TRUE(AllBytes(p, n, 0)) << n;
    VX_FREE(p);
  }
}

TEST(MemoryManager, BlockMadeBeforePoolsAreOnIsFreedAsLarge) {
  int32_t countBefore = MemoryManager::LargeCount();
  int64_t bytesBefore = MemoryManager::LargeBytes();
  MemoryManager::SetPoolsEnabled(false);
  void* p = VX_ALLOC(16);
  MemoryManager::SetPoolsEnabled(true);
  EXPECT_TRUE(MemoryManager::IsAllocated(p));
  EXPECT_EQ(MemoryManager::LargeCount(), countBefore + 1);
  VX_FREE(p);
  EXPECT_EQ(MemoryManager::LargeCount(), countBefore);
  EXPECT_EQ(MemoryManager::LargeBytes(), bytesBefore);
}

TEST(MemoryManager, ReallocWithinCapacityKeepsTheBlock) {
  auto* p = static_cast<uint8_t*>(VX_ALLOC(20));
  EXPECT_EQ(VX_REALLOC(p, 30), p);
  EXPECT_EQ(VX_REALLOC(p, 0), p);
  VX_FREE(p);
}

TEST(MemoryManager, ReallocBeyondCapacityCopiesAndZeroesTheRest) {
  auto* p = static_cast<uint8_t*>(VX_ALLOC(20));
  for (int i = 0; i < 32; ++i) p[i] = static_cast<uint8_t>(i + 1);
  auto* q = static_cast<uint8_t*>(VX_REALLOC(p, 33));
  ASSERT_NE(q, p);
  EXPECT_EQ(VX_REALLOC(q, 64), q) << "now a 64-byte pool block";
  for (int i = 0; i < 32; ++i) EXPECT_EQ(q[i], i + 1);
  EXPECT_TRUE(AllBytes(q + 32, 32, 0));
  VX_FREE(q);
}

TEST(MemoryManager, ReallocOfLargeBlockGrows) {
  auto* p = static_cast<uint8_t*>(VX_ALLOC(1000));
  memset(p, 7, 1000);
  auto* q = static_cast<uint8_t*>(VX_REALLOC(p, 3000));
  EXPECT_TRUE(AllBytes(q, 1000, 7));
  EXPECT_TRUE(AllBytes(q + 1000, 2000, 0));
  VX_FREE(q);
}

TEST(MemoryManager, ReallocOfNullGivesZeroedBlock) {
  void* p = VX_REALLOC(nullptr, 40);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllBytes(p, 40, 0));
  VX_FREE(p);
}

TEST(MemoryManager, ReallocOfForeignBlockIsRefused) {
  void* foreign = malloc(64);
  testing::internal::CaptureStdout();
  EXPECT_EQ(VX_REALLOC(foreign, 200), nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Why are we reallocing a block that we didn't alloc?!"), std::string::npos);
  free(foreign);
}

TEST(MemoryManager, AlignedBlockIsOwnedAndFreedThroughItsHolder) {
  int32_t countBefore = MemoryManager::LargeCount();
  void* p = MemoryManager::AllocAligned(800, 128, __FILE__, __LINE__, true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
  EXPECT_TRUE(AllBytes(p, 800, 0));
  EXPECT_TRUE(MemoryManager::IsAllocated(p));
  VX_FREE(p);
  EXPECT_EQ(MemoryManager::LargeCount(), countBefore);
  EXPECT_FALSE(MemoryManager::IsAllocated(p));
}

TEST(MemoryManager, IsAllocatedOnlyForTheManagersLargeBlocks) {
  void* pooled = VX_ALLOC(40);
  void* foreign = malloc(2000);
  EXPECT_FALSE(MemoryManager::IsAllocated(pooled));
  EXPECT_FALSE(MemoryManager::IsAllocated(foreign));
  EXPECT_FALSE(MemoryManager::IsAllocated(nullptr));
  VX_FREE(pooled);
  // Memory the manager did not make goes back to the C runtime untouched.
  int32_t countBefore = MemoryManager::LargeCount();
  VX_FREE(foreign);
  EXPECT_EQ(MemoryManager::LargeCount(), countBefore);
}

TEST(MemoryManager, ImpossibleSizeReachesTheCallback) {
  static std::string seen;
  const CoreContracts saved = CoreContracts::Live();
  CoreContracts s = saved;
  s.shell.allocationFailed = [](const char* text) { seen = text; };
  s.Install();
  EXPECT_EQ(VX_ALLOC(size_t{0xFFFFFFDF}), nullptr);
  saved.Install();
  EXPECT_EQ(seen, "Memory allocation failed: Attempting to allocate 4294967263 bytes\n");
}

TEST(MemoryManager, DumpMemoryReportsTheLargeTotal) {
  testing::internal::CaptureStdout();
  MemoryManager::DumpMemory();
  void* p = VX_ALLOC(1000);
  VX_FREE(p);
  MemoryManager::DumpMemory();
  std::string out = testing::internal::GetCapturedStdout();
  size_t first = out.find("Total memory used = ");
  ASSERT_NE(first, std::string::npos);
  size_t eol = out.find('\n', first);
  std::string line = out.substr(first, eol - first + 1);
  EXPECT_EQ(out.substr(eol + 1), line) << "a freed block leaves the total where it was";
}

TEST(MemoryManager, ThreadsShareThePoolsSafely) {
  int32_t countBefore = MemoryManager::LargeCount();
  auto work = [] {
    std::vector<void*> mine;
    for (int i = 0; i < 2000; ++i) {
      size_t n = (i * 37) % 700 + 1;
      void* p = VX_ALLOC(n);
      memset(p, i & 0xff, n);
      mine.push_back(p);
      if (i % 3 == 0) {
        VX_FREE(mine.front());
        mine.erase(mine.begin());
      }
    }
    for (void* p : mine) VX_FREE(p);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work);
  for (auto& t : threads) t.join();
  EXPECT_EQ(MemoryManager::LargeCount(), countBefore);
}

// A block stamped with its owner's mark in every word; a block handed out twice, or a
// free list that lost a link, shows as a broken stamp.
void Stamp(void* p, size_t n, uint64_t mark) {
  auto* w = static_cast<uint64_t*>(p);
  for (size_t i = 0; i < n / 8; ++i) w[i] = mark;
}
bool HasStamp(const void* p, size_t n, uint64_t mark) {
  auto* w = static_cast<const uint64_t*>(p);
  for (size_t i = 0; i < n / 8; ++i)
    if (w[i] != mark) return false;
  return true;
}

// Sizes of every pool and of the heap path, well past the main thread's batches.
TEST(MemoryManager, FiguresFollowEveryBlockThroughTheMainThreadsLists) {
  struct Case {
    size_t size;
    int blocks;
    bool pooled;
  };
  const Case cases[] = {{8, 300, true}, {100, 1000, true}, {512, 200, true}, {16384, 40, true}, {2000, 50, false}};
  for (const Case& c : cases) {
    const int64_t pooledBefore = MemoryManager::PooledCount();
    const int32_t largeBefore = MemoryManager::LargeCount();
    const int64_t bytesBefore = MemoryManager::LargeBytes();
    std::vector<void*> blocks;
    for (int i = 0; i < c.blocks; ++i) {
      blocks.push_back(VX_ALLOC(c.size));
      Stamp(blocks.back(), c.size, static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull);
    }
    EXPECT_EQ(MemoryManager::PooledCount(), pooledBefore + (c.pooled ? c.blocks : 0)) << c.size;
    EXPECT_EQ(MemoryManager::LargeCount(), largeBefore + (c.pooled ? 0 : c.blocks)) << c.size;
    // Every other block first, then the rest: the lists fill past a batch and give back.
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = pass; i < c.blocks; i += 2) {
        EXPECT_TRUE(HasStamp(blocks[i], c.size, static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull)) << c.size;
        VX_FREE(blocks[i]);
      }
    }
    EXPECT_EQ(MemoryManager::PooledCount(), pooledBefore) << c.size;
    EXPECT_EQ(MemoryManager::LargeCount(), largeBefore) << c.size;
    EXPECT_EQ(MemoryManager::LargeBytes(), bytesBefore) << c.size;
  }
}

// The main thread and three others allocate and free at the same time, and blocks change
// hands both ways: made on a worker and freed on the main thread, made on the main thread
// and freed on a worker. No block is handed out twice, and the figures come back.
TEST(MemoryManager, MainAndOtherThreadsAllocateTogether) {
  const int64_t pooledBefore = MemoryManager::PooledCount();
  const int32_t largeBefore = MemoryManager::LargeCount();
  const int64_t bytesBefore = MemoryManager::LargeBytes();
  constexpr int kWorkers = 3, kRounds = 20000;
  struct Handed {
    void* block;
    size_t size;
    uint64_t mark;
  };
  std::mutex lock;
  std::vector<Handed> toMain, toWorkers;
  std::atomic<int> broken{0};
  std::atomic<int> running{kWorkers};
  auto sizeOf = [](int i) { return static_cast<size_t>((i * 37) % 700 + 8); };  // pooled and large
  auto check = [&broken](const Handed& h) {
    if (!HasStamp(h.block, h.size, h.mark)) broken.fetch_add(1);
    VX_FREE(h.block);
  };
  // One round of one side: a new stamped block, handed to the other side every `handEvery`
  // rounds or kept (past `keep` blocks the oldest is freed), and every `takeEvery` rounds
  // what the other side handed over is freed here.
  struct Side {
    std::vector<Handed>* outbox;
    std::vector<Handed>* inbox;
    int handEvery, takeEvery;
    size_t keep;
    uint64_t markBase;
    std::vector<Handed> mine;
  };
  auto round = [&](Side& side, int i, size_t n) {
    Handed h{VX_ALLOC(n), n, side.markBase | static_cast<uint64_t>(i)};
    Stamp(h.block, n, h.mark);
    if (i % side.handEvery == 0) {
      std::lock_guard<std::mutex> g(lock);
      side.outbox->push_back(h);
    } else {
      side.mine.push_back(h);
    }
    if (side.mine.size() > side.keep) {
      check(side.mine.front());
      side.mine.erase(side.mine.begin());
    }
    if (i % side.takeEvery == 0) {
      std::vector<Handed> taken;
      {
        std::lock_guard<std::mutex> g(lock);
        taken.swap(*side.inbox);
      }
      for (const Handed& x : taken) check(x);
    }
  };
  auto worker = [&](int t) {
    Side side{&toMain, &toWorkers, 4, 16, 50, static_cast<uint64_t>(t + 1) << 32, {}};
    for (int i = 0; i < kRounds; ++i) round(side, i, sizeOf(i + t));
    for (const Handed& x : side.mine) check(x);
    running.fetch_sub(1);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kWorkers; ++t) threads.emplace_back(worker, t);
  Side main{&toWorkers, &toMain, 3, 1, 80, 0xABCD000000000000ull, {}};
  for (int i = 0; running.load() > 0 || i < kRounds; ++i) round(main, i, sizeOf(i));
  for (auto& t : threads) t.join();
  for (const Handed& x : main.mine) check(x);
  for (const Handed& x : toMain) check(x);
  for (const Handed& x : toWorkers) check(x);
  EXPECT_EQ(broken.load(), 0) << "blocks whose contents another user changed";
  EXPECT_EQ(MemoryManager::PooledCount(), pooledBefore);
  EXPECT_EQ(MemoryManager::LargeCount(), largeBefore);
  EXPECT_EQ(MemoryManager::LargeBytes(), bytesBefore);
}

// ---- the pool itself -----------------------------------------------------------------------

TEST(MemoryBucket, NewBlockHandsOutItsHighestElementFirst) {
  CBucket<8, 131072, false> pool;
  auto* first = static_cast<uint8_t*>(pool.Alloc(false));
  auto* second = static_cast<uint8_t*>(pool.Alloc(false));
  EXPECT_EQ(second, first - 8);
  EXPECT_EQ(pool.UsedCount(), 2);
  EXPECT_EQ(pool.FreeCount(), 16383 - 2);
  pool.Verify();
  pool.ReleaseBlocks();
}

TEST(MemoryBucket, BlockHoldsItsElementCountThenGrows) {
  CBucket<32768, 1048576, false> pool;
  std::vector<void*> pages;
  for (int i = 0; i < 31; ++i) pages.push_back(pool.Alloc(false));
  EXPECT_EQ(pool.FreeCount(), 0);
  for (void* p : pages) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32768, 0u);
  pages.push_back(pool.Alloc(true));
  EXPECT_EQ(pool.FreeCount(), 30);
  EXPECT_TRUE(AllBytes(pages.back(), 32768, 0));
  for (void* p : pages) EXPECT_TRUE(pool.Free(p));
  EXPECT_EQ(pool.UsedCount(), 0);
  pool.Verify();
  pool.ReleaseBlocks();
  EXPECT_EQ(pool.FreeCount(), 0);
}

// A chain taken from the pool is exactly what the same number of Alloc calls would give,
// whether it starts on freed elements and runs into the block's untouched ones or not.
struct ChainCase {
  int allocated;  // handed out first
  int freed;      // of those, given back (the newest first)
  int most;       // the chain asked for
  int expected;   // elements in it
};
class MemoryBucketChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(MemoryBucketChain, ChainMatchesSuccessiveAllocs) {
  const ChainCase c = GetParam();
  using Pool = CBucket<4096, 65536, false>;  // 15 elements a block
  Pool chained, single;
  auto history = [&](Pool& pool) {
    std::vector<uint8_t*> held;
    for (int i = 0; i < c.allocated; ++i) held.push_back(static_cast<uint8_t*>(pool.Alloc(false)));
    for (int i = 0; i < c.freed; ++i) {
      EXPECT_TRUE(pool.Free(held.back()));
      held.pop_back();
    }
    return held;
  };
  std::vector<uint8_t*> heldC = history(chained), heldS = history(single);
  int32_t taken = 0;
  void* head = chained.TakeChain(c.most, &taken);
  ASSERT_EQ(taken, c.expected);
  EXPECT_EQ(chained.UsedCount(), c.allocated - c.freed + taken);
  std::vector<uint8_t*> fromChain;
  for (void* e = head; e; e = *static_cast<void**>(e)) fromChain.push_back(static_cast<uint8_t*>(e));
  ASSERT_EQ(int(fromChain.size()), taken);
  // Both pools' blocks lie at different addresses: compare offsets from a common element
  // (the first one handed out, while everything stays within one block).
  std::vector<uint8_t*> fromAllocs;
  for (int i = 0; i < taken; ++i) fromAllocs.push_back(static_cast<uint8_t*>(single.Alloc(false)));
  EXPECT_EQ(chained.FreeCount(), single.FreeCount());
  const bool oneBlock = c.allocated < 15;
  uint8_t* baseC = oneBlock && !heldC.empty() ? heldC.front() : fromChain.front();
  uint8_t* baseS = oneBlock && !heldS.empty() ? heldS.front() : fromAllocs.front();
  for (int i = 0; i < taken; ++i) EXPECT_EQ(fromChain[i] - baseC, fromAllocs[i] - baseS) << i;
  // Nothing handed out twice: the next Alloc gives an element outside the chain.
  auto* next = static_cast<uint8_t*>(chained.Alloc(false));
  for (uint8_t* e : fromChain) EXPECT_NE(e, next);
  for (uint8_t* e : heldC) EXPECT_NE(e, next);
  chained.GiveChain(head, taken);
  chained.Verify();
  chained.ReleaseBlocks();
  single.ReleaseBlocks();
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryBucketChain,
                         ::testing::Values(ChainCase{0, 0, 4, 4},     // a new block, untouched
                                           ChainCase{5, 3, 2, 2},     // freed elements only
                                           ChainCase{5, 3, 6, 6},     // freed, then untouched
                                           ChainCase{10, 2, 64, 7},   // the rest of the block
                                           ChainCase{15, 0, 3, 3},    // full block: a new one
                                           ChainCase{15, 1, 4, 1}));  // one freed, nothing untouched

// A pool's block costs memory only as its elements are used: the pages of elements never
// handed out are not written, so they stay out of the resident set.
TEST(MemoryBucket, UntouchedElementsStayOffResidentPages) {
  // A fixed threshold, so the block is a fresh mapping rather than reused heap memory. An
  // allocator that takes no threshold (a sanitizer's) maps a block this large afresh anyway.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  CBucket<32768, 1048576, false> pool;
  auto* top = static_cast<uint8_t*>(pool.Alloc(false));
  const long pageSize = sysconf(_SC_PAGESIZE);
  int resident = 0;
  // The lowest element shares its first page with the block's start, which the pool's link
  // and an allocator's own fill may write: the others' first pages are the ones to ask.
  for (size_t i = 1; i + 1 < pool.ElementsPerBlock(); ++i) {
    uint8_t* e = top - i * 32768;
    unsigned char inCore = 0;
    ASSERT_EQ(mincore(e, size_t(pageSize), &inCore), 0);
    resident += inCore & 1;
  }
  EXPECT_EQ(resident, 0) << "pages of elements never handed out were written";
  EXPECT_TRUE(AllBytes(top + sizeof(void*), 32768 - sizeof(void*), 0x78));
  pool.ReleaseBlocks();
}

TEST(MemoryBucket, UnregisteredPoolRefusesForeignElements) {
  CBucket<16, 1048576, false> pool;
  void* mine = pool.Alloc(false);
  uint8_t outside[64];
  EXPECT_FALSE(pool.Free(outside));
  EXPECT_EQ(pool.UsedCount(), 1);
  EXPECT_TRUE(pool.Free(mine));
  pool.ReleaseBlocks();
}

TEST(MemoryBucket, FreshElementsCarryTheFillPattern) {
  CBucket<64, 524288, false> pool;
  auto* p = static_cast<uint8_t*>(pool.Alloc(false));
  // The first word is the free-list link; the rest still holds the block's fill.
  EXPECT_TRUE(AllBytes(p + sizeof(void*), 64 - sizeof(void*), 0x78));
  pool.ReleaseBlocks();
}

void VerifyDamagedPool() {
  CBucket<16, 1048576, false> pool;
  auto* e = static_cast<void**>(pool.Alloc(false));
  pool.Free(e);
  static uint8_t stray[16];
  *e = stray;  // the link now leads out of the pool
  pool.Verify();
}

TEST(MemoryBucketDeathTest, VerifyStopsOnADamagedFreeList) {
  EXPECT_DEATH(VerifyDamagedPool(), "outside its blocks");
}

// ---- StringBuilder ---------------------------------------------------------------------------

TEST(StringBuilder, AppendGrowsAndKeepsTheText) {
  StringBuilder sb;
  std::string expect;
  for (int i = 0; i < 500; ++i) {
    sb.Append("%d,", i);
    expect += std::to_string(i) + ",";
  }
  EXPECT_EQ(std::string(sb.c_str()), expect);
  EXPECT_EQ(sb.length, static_cast<int32_t>(expect.size()));
  EXPECT_GT(sb.capacity, sb.length);
  StringBuilder_Free(&sb);
  EXPECT_EQ(sb.text, nullptr);
  EXPECT_EQ(sb.capacity, 0);
  EXPECT_EQ(sb.length, 0);
}

TEST(StringBuilder, GrowFollowsTheThreeHalvesRule) {
  StringBuilder sb;
  sb.Grow(10);
  EXPECT_EQ(sb.capacity, 15);
  sb.length = 14;
  sb.Grow(100);  // 22 is below 14 + 100, so (14 + 100) * 3 / 2
  EXPECT_EQ(sb.capacity, 171);
  StringBuilder_Free(&sb);
}

// Callers reserve room and then append nothing for an empty value (the draw builtins turn
// any value into text that way): the text must read as empty, not as leftover heap bytes.
TEST(StringBuilder, RoomReservedAheadOfAnyAppendReadsAsEmpty) {
  for (int32_t need : {2, 16, 1024, 65536}) {
    // Leave a block of the size the builder will ask for full of text, so that a builder
    // that reuses it without writing its first byte shows that text.
    const size_t size = size_t(need) * 3 / 2;
    char* dirty = static_cast<char*>(std::malloc(size));
    std::memset(dirty, 'x', size);
    std::free(dirty);
    StringBuilder sb;
    sb.Grow(need);
    EXPECT_STREQ(sb.c_str(), "") << need;
    StringBuilder_Free(&sb);
  }
}

}  // namespace
