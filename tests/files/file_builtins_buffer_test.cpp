// The buffer builtins, the buffer table and the asynchronous save/load groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ds.h"
#include "data/ds_types.h"
#include "file_builtins_fixture.h"
#include "files/buffer.h"
#include "files/buffer_table.h"

namespace {

using filestest::Call;
using filestest::FileBuiltins;
using filestest::Val;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Any kind that RValue_ToReal can convert counts as a number here, whereas the fixture's own Num
// takes VALUE_NUMBER alone. Undefined and text give -999, a value no test expects, so a wrong kind
// fails the comparison. The result is converted before it is freed.
double Num(const char* name, std::initializer_list<RValue*> args) {
  RValue r = Call(name, args);
  double d = r.Kind() == VALUE_UNDEFINED || r.Kind() == VALUE_STRING ? -999 : RValue_ToReal(&r);
  RValue_Free(&r);
  return d;
}

// One finished save or load as the sink saw it. The map is a ds_map index that the test must
// destroy, which TearDown does.
struct Delivered {
  int event;
  int32_t map;
};
// Global because the event sink is a plain function without a context pointer. SetUp empties it,
// so indices count from the test's own first event.
std::vector<Delivered> g_delivered;
void Capture(int event, int32_t map) { g_delivered.push_back({event, map}); }

// The buffer table and the save/load queue are global, so both are emptied before and after each
// test. That is why tests may expect the first buffer at index 0.
class BufferFamily : public FileBuiltins {
protected:
  void SetUp() override {
    FileBuiltins::SetUp();
    Buffer_FreeAll();
    AsyncSaveLoad_Reset();
    AsyncSaveLoad_SetEventSink(Capture);
    g_delivered.clear();
  }
  void TearDown() override {
    // Capture kept just the map indices, so the maps are still alive for the test's checks and are
    // destroyed here.
    for (const Delivered& d : g_delivered) DsMap_Destroy(d.map);
    AsyncSaveLoad_Reset();
    AsyncSaveLoad_SetEventSink(nullptr);
    Buffer_FreeAll();
    FileBuiltins::TearDown();
  }
  // Returns the new index, or -1 when the arguments are refused. The defaults give a growing
  // buffer with alignment 1.
  double Create(int size, int type = buffer_grow, int alignment = 1) {
    Val s(static_cast<double>(size)), t(static_cast<double>(type)), a(static_cast<double>(alignment));
    return Num("buffer_create", {&s, &t, &a});
  }
  // The number under a key of a delivered map.
  static double MapNumber(int32_t map, const char* key) {
    // The key has to be a string RValue for the lookup and is freed straight after it. A missing
    // key gives -999, so it cannot pass for a status or error of 0. The map must be live, which
    // holds for delivered maps until TearDown.
    RValue k;
    RValue_MakeString(&k, key);
    CDS_MapEntry* e = DsMap_Get(map)->Find(&k);
    RValue_Free(&k);
    return e ? e->value.real : -999;
  }
};

// The lowest free slot is handed out first: after deleting 1 from 0, 1, 2 the next buffer is 1
// again. The loop then fills slots 3 to 31, and the 33rd live buffer takes index 32 by doubling
// the table from 32 to 64 slots.
TEST_F(BufferFamily, TableReusesSlotsAndGrowsByDoubling) {
  EXPECT_EQ(Create(4), 0);
  EXPECT_EQ(Create(4), 1);
  EXPECT_EQ(Create(4), 2);
  Val one(1.0);
  Call("buffer_delete", {&one});
  EXPECT_EQ(Create(4), 1);
  for (int i = 3; i < 32; ++i) ASSERT_EQ(Create(1), i);
  EXPECT_EQ(Buffer_SlotCount(), 32);
  EXPECT_EQ(Create(1), 32);
  EXPECT_EQ(Buffer_SlotCount(), 64);
  EXPECT_EQ(Buffer_CountLive(), 33);
}

TEST_F(BufferFamily, CreateChecksItsArguments) {
  EXPECT_EQ(Create(0), 0);  // size 0 is valid
  EXPECT_EQ(Fatals(), 0);
  // Each row is refused by one bad argument: a negative size, alignment 0 or 1025, an unknown type
  // 9, or a size above kBufferMaxSize.
  struct Case {
    int size, type, alignment;
  } cases[] = {{-1, 1, 1}, {4, 1, 0}, {4, 1, 1025}, {4, 9, 1},
               // past the size cap: an error, never an allocation (or an overflowed sum)
               {2147483647, 1, 1}, {kBufferMaxSize + 1, 0, 1024}};
  for (const Case& c : cases) {
    // Counted anew for each row, so every refusal must report exactly one error, not none and not
    // two.
    int before = Fatals();
    EXPECT_EQ(Create(c.size, c.type, c.alignment), -1);
    EXPECT_EQ(Fatals(), before + 1) << c.size << " " << c.type << " " << c.alignment;
  }
}

TEST_F(BufferFamily, ResizePastTheCapIsAnErrorAndKeepsTheBuffer) {
  const int index = Create(16, buffer_grow, 1);
  ASSERT_GE(index, 0);
  Val b(static_cast<double>(index)), huge(2147483647.0);
  const int before = Fatals();
  Call("buffer_resize", {&b, &huge});
  EXPECT_EQ(Fatals(), before + 1);
  // The refused resize must leave the size at 16.
  EXPECT_EQ(Buffer_Lookup(index)->size, 16);
}

TEST_F(BufferFamily, DeadIndicesAndKinds) {
  Val dead(5.0), minus(-1.0);
  // Deleting an index that holds no buffer, negative or unused, is silently ignored.
  Call("buffer_delete", {&minus});
  Call("buffer_delete", {&dead});
  EXPECT_EQ(Fatals(), 0);
  EXPECT_EQ(Num("buffer_get_size", {&dead}), -1);
  EXPECT_EQ(Fatals(), 1);  // "Illegal Buffer Index"
  EXPECT_EQ(Num("buffer_get_type", {&dead}), -1);
  EXPECT_EQ(Fatals(), 1);  // no message for the quiet getters
  double b = Create(4, buffer_fixed);
  // buffer_exists also takes a number written as text: "0" names the buffer just created, while
  // "abc" is no number and gives 0.
  Val text(std::to_string(int(b)).c_str()), word("abc");
  EXPECT_EQ(Num("buffer_exists", {&text}), 1);
  EXPECT_EQ(Num("buffer_exists", {&word}), 0);
  Val index(b);
  EXPECT_EQ(Num("buffer_get_type", {&index}), buffer_fixed);
}

TEST_F(BufferFamily, ReadPastTheEndAndPeek) {
  // A fixed buffer of 2 bytes cannot grow, so one u16 fills it completely.
  Val b(Create(2, buffer_fixed)), u16(static_cast<double>(buffer_u16)), u32(static_cast<double>(buffer_u32)), v(0x1234);
  EXPECT_EQ(Num("buffer_write", {&b, &u16, &v}), 0);
  Val zero(0.0), start(0.0);
  Call("buffer_seek", {&b, &start, &zero});
  EXPECT_EQ(Num("buffer_read", {&b, &u16}), 0x1234);
  int before = Fatals();
  // The first read moved the position to 2, the end, so this one gives 0 and reports an error.
  EXPECT_EQ(Num("buffer_read", {&b, &u16}), 0);
  EXPECT_EQ(Fatals(), before + 1);
  // Four bytes from offset 1 would need bytes 1 to 4 of a 2-byte buffer. Peek answers undefined,
  // where read gave 0.
  Val far(1.0);
  RValue r = Call("buffer_peek", {&b, &far, &u32});
  EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
}

// The buffer starts at 1 byte and grows to hold 100 bytes counting 0 to 4 over and over.
// Decompressing must return exactly those 100 bytes in a new fixed buffer.
TEST_F(BufferFamily, CompressRoundTripAndEmpty) {
  Val b(Create(1)), u8(static_cast<double>(buffer_u8));
  for (int i = 0; i < 100; ++i) {
    Val v(static_cast<double>(i % 5));
    Call("buffer_write", {&b, &u8, &v});
  }
  Val off(0.0), all(100.0);
  Val packed(Num("buffer_compress", {&b, &off, &all}));
  ASSERT_GE(packed.v.real, 0);
  Val unpacked(Num("buffer_decompress", {&packed}));
  ASSERT_GE(unpacked.v.real, 0);
  IBuffer* u = Buffer_Lookup(int(unpacked.v.real));
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->type, buffer_fixed);
  ASSERT_EQ(u->size, 100);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(u->data[i], i % 5);
  Val empty(Create(0));
  // Offset and size are both 0 here: with nothing to compress the result is -1, not an empty
  // buffer.
  EXPECT_EQ(Num("buffer_compress", {&empty, &off, &off}), -1);
}

TEST_F(BufferFamily, CopyChecksBothEnds) {
  Val a(Create(4, buffer_fixed)), b(Create(4, buffer_fixed)), dead(40.0), zero(0.0), four(4.0);
  int before = Fatals();
  // Three refusals, one error each: a buffer copied onto itself, a source that does not exist and
  // a destination that does not exist.
  Call("buffer_copy", {&a, &zero, &four, &a, &zero});
  Call("buffer_copy", {&dead, &zero, &four, &b, &zero});
  Call("buffer_copy", {&a, &zero, &four, &dead, &zero});
  EXPECT_EQ(Fatals(), before + 3);
  EXPECT_EQ(Num("buffer_copy", {&a, &zero, &four, &b, &zero}), 0);
}

TEST_F(BufferFamily, SaveAndLoadFiles) {
  Val b(Create(1)), text(static_cast<double>(buffer_text)), hi("hello"), name("b/save.bin");
  Call("buffer_write", {&b, &text, &hi});
  Call("buffer_save", {&b, &name});
  // The missing folder b is created by the save, and the text is stored without a terminating
  // zero, which makes 5 bytes.
  EXPECT_EQ(ReadFile(save + "/b/save.bin"), "hello");
  Val loaded(Num("buffer_load", {&name}));
  ASSERT_GE(loaded.v.real, 0);
  EXPECT_EQ(Buffer_Lookup(int(loaded.v.real))->usedSize, 5);
  Val missing("missing.bin");
  EXPECT_EQ(Num("buffer_load", {&missing}), -1);
}

TEST_F(BufferFamily, GroupSaveWritesIntoTheGroupFolder) {
  Val b(Create(8, buffer_fixed)), u8(static_cast<double>(buffer_u8));
  for (int i = 0; i < 8; ++i) {
    Val v(static_cast<double>('a' + i));
    Call("buffer_write", {&b, &u8, &v});
  }
  Val group("slot1"), f1("one.dat"), f2("two.dat"), zero(0.0), two(2.0), four(4.0), big(100.0);
  Call("buffer_async_group_begin", {&group});
  // Inside an open group a save has no id of its own and returns -1; the id comes from
  // buffer_async_group_end. Offset 0 with 4 bytes takes "abcd" out of "abcdefgh".
  EXPECT_EQ(Num("buffer_save_async", {&b, &f1, &zero, &four}), -1);
  EXPECT_EQ(Num("buffer_save_async", {&b, &f2, &two, &big}), -1);  // cut to the buffer
  // Later changes are not saved: the bytes were taken when asked.
  Val z(static_cast<double>('Z'));
  Val start(0.0);
  // Overwrites the first byte after both requests; the files checked below must still hold the old
  // 'a'.
  Call("buffer_poke", {&b, &zero, &u8, &z});
  double id = Num("buffer_async_group_end", {});
  EXPECT_GE(id, 0);
  EXPECT_FALSE(os::FileExists(save + "/slot1/one.dat"));  // only in the async stage
  AsyncSaveLoad_RunPending();
  EXPECT_EQ(ReadFile(save + "/slot1/one.dat"), "abcd");
  EXPECT_EQ(ReadFile(save + "/slot1/two.dat"), "cdefgh");
  // Two files but one event: a group is reported as a whole, under the id that its end returned.
  ASSERT_EQ(g_delivered.size(), 1u);
  EXPECT_EQ(g_delivered[0].event, 72);
  EXPECT_EQ(MapNumber(g_delivered[0].map, "id"), id);
  EXPECT_EQ(MapNumber(g_delivered[0].map, "status"), 1);
  EXPECT_EQ(MapNumber(g_delivered[0].map, "error"), 0);
  EXPECT_EQ(Fatals(), 0);
}

TEST_F(BufferFamily, LoadAsyncMissingFileFailsAndReleasesTheBuffer) {
  // A size of -1 asks for the whole file.
  Val b(Create(4)), name("none.dat"), zero(0.0), all(-1.0);
  double id = Num("buffer_load_async", {&b, &name, &zero, &all});
  EXPECT_GE(id, 0);
  IBuffer* buf = Buffer_Lookup(int(b.v.real));
  // A pending load holds its target buffer, so the delete below is refused with an error and buf
  // stays valid for the later checks.
  EXPECT_EQ(buf->inUseCount, 1);
  int before = Fatals();
  Call("buffer_delete", {&b});  // in use
  EXPECT_EQ(Fatals(), before + 1);
  AsyncSaveLoad_RunPending();
  // The hold is dropped even though the load failed; otherwise the buffer could never be deleted.
  EXPECT_EQ(buf->inUseCount, 0);
  ASSERT_EQ(g_delivered.size(), 1u);
  EXPECT_EQ(MapNumber(g_delivered[0].map, "status"), 0);
}

// With no group open, a load looks in the folder "default" of the save area first and then for the
// bare name, here found in the bundle. Both buffers start at size 0 and are enlarged to fit.
TEST_F(BufferFamily, LoadAsyncFindsGroupFileThenBareName) {
  os::MakeDirs(save + "/default");
  WriteFile(save + "/default/a.dat", "group");
  WriteFile(game + "/b.dat", "bundle");
  Val b(Create(0)), c(Create(0)), a("a.dat"), bn("b.dat"), zero(0.0), all(-1.0);
  Call("buffer_load_async", {&b, &a, &zero, &all});
  Call("buffer_load_async", {&c, &bn, &zero, &all});
  AsyncSaveLoad_RunPending();
  IBuffer* x = Buffer_Lookup(int(b.v.real));
  IBuffer* y = Buffer_Lookup(int(c.v.real));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(x->data), 5), "group");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(y->data), 6), "bundle");
  // Outside a group each load is a request of its own, so two calls deliver two events.
  ASSERT_EQ(g_delivered.size(), 2u);
  EXPECT_EQ(MapNumber(g_delivered[1].map, "status"), 1);
}

TEST_F(BufferFamily, GroupMisuse) {
  Val bad("a b"), slash("a/b"), good("g"), b(Create(4)), f("f"), zero(0.0), four(4.0);
  int before = Fatals();
  // A group name may hold neither a blank nor a slash.
  Call("buffer_async_group_begin", {&bad});
  Call("buffer_async_group_begin", {&slash});
  Call("buffer_async_group_end", {});  // none open
  EXPECT_EQ(Fatals(), before + 3);
  Call("buffer_async_group_begin", {&good});
  Call("buffer_async_group_begin", {&good});  // one at a time
  EXPECT_EQ(Fatals(), before + 4);
  // The first request settles whether the group saves or loads, so the load after it is refused.
  Call("buffer_save_async", {&b, &f, &zero, &four});
  Call("buffer_load_async", {&b, &f, &zero, &four});  // mixing
  EXPECT_EQ(Fatals(), before + 5);
  // The refused load must not leave a hold on the buffer.
  EXPECT_EQ(Buffer_Lookup(int(b.v.real))->inUseCount, 0);
  // The group survived the refused load and still has its save, so ending it gives an id. It is
  // never run here.
  EXPECT_GE(Num("buffer_async_group_end", {}), 0);
  Call("buffer_async_group_begin", {&good});
  EXPECT_EQ(Num("buffer_async_group_end", {}), -1);  // nothing in it
  EXPECT_EQ(Fatals(), before + 6);
}

TEST_F(BufferFamily, GroupOptions) {
  // The expected result is what the builtin returns with no group open: 1 for the first three
  // options, 0 for the others.
  struct Case {
    const char* option;
    double result;
  } cases[] = {{"subtitle", 1}, {"slottitle", 1}, {"showdialog", 1}, {"savepadindex", 0}, {"accountindex", 0}, {"nonsense", 0}};
  for (const Case& c : cases) {
    Val o(c.option), v("1");
    EXPECT_EQ(Num("buffer_async_group_option", {&o, &v}), c.result) << c.option;
  }
  Val temp("temprloc"), where((outside + "/").c_str());
  EXPECT_EQ(Num("buffer_async_group_option", {&temp, &where}), 0);
  // Passing a folder as an option must not add it to the places where saving is allowed.
  EXPECT_FALSE(AllowList_MatchPrefix(ALLOW_SAVE, (outside + "/x").c_str()));
}

}  // namespace
