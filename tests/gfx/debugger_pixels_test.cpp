// The debugger's surface read from the "Debugger Thread": while the main thread is held in
// a modal dialog it hands the device's context over, the thread takes it for the read and
// gives it back, and the main thread draws on afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "gfx/bitmap.h"
#include "gfx/surface.h"
#include "gr_fixture.h"
#include "net/debug_internal.h"

namespace {

class DebuggerPixels : public GrDeviceTest {
protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    Surface_ResetAll();
  }
  void TearDown() override {
    Surface_ResetAll();
    GrDeviceTest::TearDown();
  }
};

uint32_t Word(const DebugWriter& w, size_t at) {
  uint32_t v;
  std::memcpy(&v, w.bytes.data() + at, 4);
  return v;
}

TEST_F(DebuggerPixels, TheDebuggerThreadReadsASurfaceWithTheContextTheMainThreadGaveUp) {
  if (!Real()) GTEST_SKIP() << "no drawing device";
  const int32_t id = Surface_Create(4, 4, -1);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(Surface_PushTarget(0, id));
  GR_Clear(0xFF3060C0u, 1, 0, 1);
  ASSERT_EQ(1, Surface_PopTarget());
  TBitmap* expected = Surface_GrabBitmap(id, 0, 0, 4, 4);
  ASSERT_NE(expected, nullptr);

  Debug_HandGraphicsToServiceThread(true);
  DebugWriter w;
  std::thread service([&] {
    Debug_MarkServiceThread();
    const uint32_t body[3] = {1, static_cast<uint32_t>(id), 0};
    DebugReader r(reinterpret_cast<const uint8_t*>(body), sizeof body);
    Debug_ReadSurfaces(w, r);
  });
  service.join();
  Debug_HandGraphicsToServiceThread(false);

  ASSERT_GE(w.Size(), 24u);
  EXPECT_EQ(Word(w, 0), 1u);
  EXPECT_NE(static_cast<int32_t>(Word(w, 4)), -1);  // a texture id, not "unreadable"
  EXPECT_EQ(static_cast<int32_t>(Word(w, 8)), id);
  EXPECT_EQ(Word(w, 12), 4u);
  EXPECT_EQ(Word(w, 16), 4u);
  ASSERT_EQ(Word(w, 20), 64u);
  ASSERT_EQ(w.Size(), 24u + 64u);
  EXPECT_EQ(std::memcmp(w.bytes.data() + 24, expected->Pixels(), 16), 0);
  delete expected;

  // The main thread has its context back: it draws and reads as before.
  ASSERT_TRUE(Surface_PushTarget(0, id));
  GR_Clear(0xFF000000u, 1, 0, 1);
  ASSERT_EQ(1, Surface_PopTarget());
  TBitmap* after = Surface_GrabBitmap(id, 0, 0, 1, 1);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(std::memcmp(after->Pixels(), w.bytes.data() + 24, 4), 0);
  delete after;
}

}  // namespace
