// The start-up heap tuning and handing freed memory back, checked on the C library's own
// heap. This program is built without the sanitizers in every build (tests/CMakeLists.txt):
// AddressSanitizer replaces the heap it tunes, so only a plain program can see it take hold.
#include <gtest/gtest.h>

#include <malloc.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os.h"
#include "platform/sanitizer.h"

namespace {

static_assert(!RUNNER_ADDRESS_SANITIZER, "this program must be built without AddressSanitizer");

// After the start-up tuning a frame's worth of vertices (several megabytes) is taken from
// the heap, not mapped anew, and freeing it leaves the space in the heap for the next frame.
TEST(OsHeap, LargeBlocksStayInTheHeapAfterTuning) {
  os::TuneHeap();
  constexpr size_t kBytes = 8 * 1024 * 1024;
  const size_t mappedBefore = mallinfo2().hblks;
  auto* block = static_cast<volatile char*>(std::malloc(kBytes));
  ASSERT_NE(block, nullptr);
  block[0] = 1;
  block[kBytes - 1] = 1;
  EXPECT_EQ(mallinfo2().hblks, mappedBefore);  // not a mapping of its own
  std::free(const_cast<char*>(block));
  EXPECT_GE(mallinfo2().keepcost, kBytes);  // kept at the top of the heap, not trimmed
}

// Resident bytes of this process, from /proc/self/statm.
long ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return n == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// `count` blocks of `size` bytes, each written so that it is resident; null where the heap
// gave none.
std::vector<char*> ResidentBlocks(size_t size, size_t count) {
  std::vector<char*> blocks;
  for (size_t i = 0; i < count; ++i) {
    char* b = static_cast<char*>(std::malloc(size));
    if (b) std::memset(b, 0x5A, size);
    blocks.push_back(b);
  }
  return blocks;
}

// The tuned heap keeps what is freed; after a large release (flushed texture pages) the
// free pages go back on request. All blocks but the last are freed: it and a small block
// after it pin the heap's top, so only an explicit hand-back can shrink the resident set.
TEST(OsHeap, FreedBlocksGoBackToTheSystemWhenAsked) {
  os::TuneHeap();
  constexpr size_t kBlock = 512 * 1024, kCount = 96;  // 48 MB
  const std::vector<char*> blocks = ResidentBlocks(kBlock, kCount);
  ASSERT_EQ(std::count(blocks.begin(), blocks.end(), nullptr), 0);
  char* pin = static_cast<char*>(std::malloc(64));
  for (size_t i = 0; i + 1 < kCount; ++i) std::free(blocks[i]);
  const long kept = ResidentBytes();
  EXPECT_TRUE(os::ReturnFreeHeapToSystem());
  const long returned = ResidentBytes();
  ASSERT_GT(kept, 0);
  EXPECT_GT(kept - returned, 32L * 1024 * 1024) << kept << " then " << returned;
  std::free(blocks.back());
  std::free(pin);
}

// Looked at now and then, the heap hands back what was freed since it last did once that
// has grown by the amount asked, and not again until more is freed.
TEST(OsHeap, FreedBlocksGoBackOnceTheyAddUpToTheAmountAsked) {
  os::TuneHeap();
  constexpr uint64_t kNever = UINT64_MAX;
  constexpr size_t kBlock = 512 * 1024, kCount = 96;  // 48 MB
  EXPECT_FALSE(os::ReturnFreeHeapWhenGrown(kNever));
  const std::vector<char*> blocks = ResidentBlocks(kBlock, kCount);
  ASSERT_EQ(std::count(blocks.begin(), blocks.end(), nullptr), 0);
  char* pin = static_cast<char*>(std::malloc(64));
  EXPECT_FALSE(os::ReturnFreeHeapWhenGrown(kNever));  // the least free space: all in use
  // A few blocks are less than asked for: they stay.
  for (size_t i = 0; i < 4; ++i) std::free(blocks[i]);
  EXPECT_FALSE(os::ReturnFreeHeapWhenGrown(32u << 20));
  for (size_t i = 4; i + 1 < kCount; ++i) std::free(blocks[i]);
  const long kept = ResidentBytes();
  EXPECT_TRUE(os::ReturnFreeHeapWhenGrown(32u << 20));
  const long returned = ResidentBytes();
  ASSERT_GT(kept, 0);
  EXPECT_GT(kept - returned, 32L * 1024 * 1024) << kept << " then " << returned;
  // Nothing freed since: nothing to do, even for a megabyte.
  EXPECT_FALSE(os::ReturnFreeHeapWhenGrown(1u << 20));
  std::free(blocks.back());
  std::free(pin);
}

}  // namespace
