// The input piece of a saved game: the marker 852, the virtual-key pool size and each entry.
#include "files/buffer.h"
#include "input_fixture.h"

namespace input_test {
namespace {

// Checks IO_SaveState and IO_LoadState on the virtual-key pool, first by a round trip and then
// with buffers written by hand. PutInt writes those one number at a time, its type argument
// setting the width. Each buffer is rewound before a load, because writing leaves the position at
// its end.
void PutInt(IBuffer& b, int type, int32_t v) {
  RValue r;
  RValue_MakeReal(&r, v);
  b.Write(type, &r);
}

class SaveStateTest : public InputTest {};

TEST_F(SaveStateTest, ThePoolRoundTripsAndSlotsStayTheirPositions) {
  VirtualKeyEntry* pool = IO_VirtualKeys();
  ASSERT_NE(pool, nullptr);
  ASSERT_EQ(IO_VirtualKeyCount(), IO_VIRTUAL_KEY_POOL);
  EXPECT_EQ(pool[7].slot, 7);
  pool[3] = VirtualKeyEntry{3, 3, 10, 20, 60, 45, 50, 25, 1, 2, 65, 0};
  pool[127] = VirtualKeyEntry{1, 127, -5, -6, 5, 6, 10, 12, 0, 0, 0, 3};
  IBuffer saved;
  IO_SaveState(&saved);
  // Each slot takes two 16-bit and ten 32-bit values, 44 bytes, which makes 5,640 in all.
  EXPECT_EQ(saved.usedSize, 4 + 4 + 128 * (2 + 2 + 40));

  IO_End();
  IO_Init();
  // The restart has emptied the pool, so what is read after the load can only come from the
  // buffer.
  ASSERT_EQ(IO_VirtualKeys()[3].flags, 0);
  saved.Seek(buffer_seek_start, 0);
  ASSERT_TRUE(IO_LoadState(&saved));
  pool = IO_VirtualKeys();
  EXPECT_EQ(pool[3].flags, 3);
  EXPECT_EQ(pool[3].right, 60);
  EXPECT_EQ(pool[3].key, 65);
  EXPECT_EQ(pool[127].left, -5);
  EXPECT_EQ(pool[127].button, 3);
  EXPECT_EQ(pool[127].slot, 127);
}

TEST_F(SaveStateTest, ALoadFailsWithoutTheMarkerAndOnAPieceCutShort) {
  IBuffer wrong;
  PutInt(wrong, buffer_s32, 851);
  wrong.Seek(buffer_seek_start, 0);
  EXPECT_FALSE(IO_LoadState(&wrong));

  IBuffer cut;
  PutInt(cut, buffer_s32, IO_SAVE_MARKER);
  // The count promises two entries, but the data ends after the first field of the first.
  PutInt(cut, buffer_s32, 2);
  PutInt(cut, buffer_s16, 1);
  cut.Seek(buffer_seek_start, 0);
  EXPECT_FALSE(IO_LoadState(&cut));

  IBuffer negative;
  PutInt(negative, buffer_s32, IO_SAVE_MARKER);
  PutInt(negative, buffer_s32, -1);
  negative.Seek(buffer_seek_start, 0);
  EXPECT_FALSE(IO_LoadState(&negative));
}

TEST_F(SaveStateTest, ABiggerPoolLoadsItsFirstEntriesAndReadsPastTheRest) {
  IBuffer b;
  PutInt(b, buffer_s32, IO_SAVE_MARKER);
  // Two entries more than the pool holds: their 88 bytes must still be read, or 4242 wouldn't come
  // next.
  PutInt(b, buffer_s32, 130);
  for (int i = 0; i < 130; ++i) {
    PutInt(b, buffer_s16, 1);
    PutInt(b, buffer_s16, i);
    for (int f = 0; f < 10; ++f) PutInt(b, buffer_s32, i);
  }
  PutInt(b, buffer_s32, 4242);  // what a later piece would read
  b.Seek(buffer_seek_start, 0);
  ASSERT_TRUE(IO_LoadState(&b));
  EXPECT_EQ(IO_VirtualKeys()[127].left, 127);
  RValue next;
  RValue_MakeUndefined(&next);
  b.Read(buffer_s32, &next);
  EXPECT_EQ(RValue_ToReal(&next), 4242);
}

}  // namespace
}  // namespace input_test
