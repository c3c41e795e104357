// The string item table: handles are checked, reused once released, and a stopped run can
// release exactly the handles it made.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../core/error_capture.h"
#include "core/rvalue.h"
#include "datafile/assembler.h"
#include "vm/vm_internal.h"
#include "vm/vm_string_items.h"

namespace {

// A record with one extra reference held by the test, so its count can be read after the
// handles let go of theirs.
struct Watched {
  RefString* s = RefString_InitCopy("watched");
  ~Watched() { RefString_Release(s); }
  uint32_t NewHandle() {
    RefString_AddRef(s);
    return VMStr_New(s);
  }
};

}  // namespace

TEST(VMStringItems, AHandleNoLiveItemAnswersIsRefused) {
  Watched w;
  const uint32_t released = w.NewHandle();
  VMStr_Release(released);
  const uint32_t kept = w.NewHandle();  // takes the released slot back
  EXPECT_EQ(kept, released) << "a released slot is the next one handed out";
  const uint32_t stale = w.NewHandle();
  VMStr_Release(stale);
  struct Case {
    const char* what;
    uint32_t handle;
  } cases[] = {
      {"a handle released and not yet reused", stale},
      {"a handle past every slot the table has", 0x7ffffff0u},
      {"the largest handle", 0xffffffffu},
  };
  for (const Case& c : cases) {
    ErrorCapture errors;
    EXPECT_EQ(VMStr_Get(c.handle), nullptr) << c.what;
    EXPECT_EQ(VMStr_Take(c.handle), nullptr) << c.what;
    EXPECT_EQ(errors.reports.size(), 2u) << c.what;
    if (!errors.reports.empty()) {
      EXPECT_NE(errors.reports[0].find("bad string item"), std::string::npos) << c.what;
    }
  }
  EXPECT_EQ(w.s->refCount, 2) << "refused handles release nothing";
  {
    ErrorCapture errors;
    EXPECT_EQ(VMStr_Get(0), nullptr) << "handle 0 is the null string, no error";
    EXPECT_TRUE(errors.None());
  }
  EXPECT_EQ(VMStr_Get(kept), w.s);
  VMStr_Release(kept);
  EXPECT_EQ(w.s->refCount, 1);
}

TEST(VMStringItems, ManyLiveHandlesKeepTheirRecordsWhileTheTableGrows) {
  const int32_t before = VMStr_LiveCount();
  std::vector<RefString*> records;
  std::vector<uint32_t> handles;
  for (int i = 0; i < 5000; ++i) {
    records.push_back(RefString_InitCopy(std::to_string(i).c_str()));
    RefString_AddRef(records.back());
    handles.push_back(VMStr_New(records.back()));
  }
  EXPECT_EQ(VMStr_LiveCount(), before + 5000);
  for (size_t i = 0; i < handles.size(); ++i) {
    ASSERT_EQ(VMStr_Get(handles[i]), records[i]) << i;
    if (i % 2) VMStr_Release(handles[i]);  // every other one goes back to the free list
  }
  for (size_t i = 0; i < handles.size(); i += 2) {
    EXPECT_EQ(VMStr_Take(handles[i]), records[i]) << i;
    RefString_Release(records[i]);
  }
  EXPECT_EQ(VMStr_LiveCount(), before);
  for (RefString* s : records) {
    EXPECT_EQ(s->refCount, 1);
    RefString_Release(s);
  }
}

// What a stopped run does at its end: handles made since its start go, older ones stay,
// including one made after the serial into a slot an older handle had freed.
TEST(VMStringItems, ReleaseSinceFreesOnlyHandlesMadeAfterTheSerial) {
  Watched older, newer;
  const uint32_t kept = older.NewHandle();
  const uint32_t freedEarly = older.NewHandle();
  VMStr_Release(freedEarly);
  const uint64_t serial = VMStr_Serial();
  const uint32_t reusedSlot = newer.NewHandle();
  EXPECT_EQ(reusedSlot, freedEarly);
  const uint32_t fresh = newer.NewHandle();
  const uint32_t dup = VMStr_Dup(kept);  // a new handle of an older record
  const uint32_t borrowed = VMStrings_NewBorrowed(newer.s);  // a constant's item: no reference
  VMStr_ReleaseSince(serial);
  EXPECT_EQ(newer.s->refCount, 1) << "both newer handles released, the borrowing one dropping nothing";
  EXPECT_EQ(older.s->refCount, 2) << "the duplicate made after the serial released, the older handle kept";
  EXPECT_EQ(VMStr_Get(kept), older.s);
  {
    ErrorCapture errors;
    EXPECT_EQ(VMStr_Get(fresh), nullptr);
    EXPECT_EQ(VMStr_Get(dup), nullptr);
    EXPECT_EQ(VMStr_Get(borrowed), nullptr);
    EXPECT_EQ(errors.reports.size(), 3u);
  }
  VMStr_Release(kept);
}

// A damaged stack holding one handle twice: add.s.s refuses it and stops instead of
// freeing the item (and dropping its reference) twice; the run's end frees it once.
TEST(VMStringItems, JoiningAHandleFoundTwiceStopsWithoutFreeingItTwice) {
  datafile::Assembler a;
  a.strings = [](const std::string&) { return 0; };
  a.functions = [](const std::string&) { return -1; };
  std::vector<uint8_t> code;
  std::string error;
  ASSERT_TRUE(a.Assemble("add.s.s", &code, &error)) << error;
  uint32_t word;
  std::memcpy(&word, code.data(), 4);
  const VMHandler addSS = VM_TypedArithHandler(word);
  ASSERT_NE(addSS, nullptr);

  Watched w;
  const int32_t live = VMStr_LiveCount();
  const uint64_t serial = VMStr_Serial();
  const uint32_t h = w.NewHandle();
  uint8_t stack[8];
  StoreI(stack, static_cast<int32_t>(h));
  StoreI(stack + 4, static_cast<int32_t>(h));
  VMExec vm;
  VMExec* const saved = g_VM.current;
  g_VM.current = &vm;
  {
    ErrorCapture errors;
    addSS(word, stack, nullptr, &vm);
    EXPECT_TRUE(errors.One("bad string item"));
  }
  g_VM.current = saved;
  EXPECT_TRUE(vm.stopped);
  VMStr_ReleaseSince(serial);  // what the stopped run's end does
  EXPECT_EQ(w.s->refCount, 1) << "the item's one reference was dropped once";
  EXPECT_EQ(VMStr_LiveCount(), live);
}
