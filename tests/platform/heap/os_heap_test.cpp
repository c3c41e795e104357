// The start-up heap tuning, checked on the C library's own heap. This program is built
// without the sanitizers in every build (tests/CMakeLists.txt): AddressSanitizer replaces
// the heap it tunes, so only a plain program can see the tuning take hold.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>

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

}  // namespace
