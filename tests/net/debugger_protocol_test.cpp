// The debugger protocol's encodings: page headers, values, counted strings, request reads
// past the end, and the value handles the debugger may send back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/instance.h"
#include "core/profiler.h"
#include "core/rvalue.h"
#include "core/variables.h"
#include "data/ds.h"
#include "data/ds_internal.h"
#include "data/ds_types.h"
#include "files/buffer_table.h"
#include "net/debug_internal.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"
#include "support/core_contracts.h"
#include "vm/vm_debug.h"
#include "vm/vm_internal.h"
#include "vm/vm_services.h"

namespace {

uint32_t U32At(const DebugWriter& w, size_t at) {
  uint32_t v;
  std::memcpy(&v, w.bytes.data() + at, 4);
  return v;
}

TEST(DebuggerProtocol, PageHeaderCountsAPageOfFiftyFromTheStart) {
  struct Case {
    int32_t total, start, count, correctedStart;
  } cases[] = {
      {60, -1, 0, 0},     // a negative start asks for all of a small container only
      {40, -1, 40, 0},
      {60, 20, 40, 20},
      {200, 100, 50, 100},
      {120, 100, 20, 100},
      {10, 30, -20, 30},  // past the end: a negative count, no elements
  };
  for (const Case& c : cases) {
    DebugWriter w;
    int32_t start = c.start;
    EXPECT_EQ(Debug_WritePageHeader(w, c.total, &start), c.count) << c.total << " " << c.start;
    EXPECT_EQ(start, c.correctedStart);
    ASSERT_EQ(w.Size(), 8u);
    EXPECT_EQ(U32At(w, 0), static_cast<uint32_t>(c.total));
    EXPECT_EQ(U32At(w, 4), static_cast<uint32_t>(c.count));
  }
}

TEST(DebuggerProtocol, ValuesCarryTheirKindWordAndPayload) {
  RValue nullText;
  RValue_MakeUnset(&nullText);
  nullText.kind = VALUE_STRING;  // a string value without text
  nullText.str = nullptr;
  RValue minusOne, yes, small, unset, text;
  RValue_MakeInt64(&minusOne, -1);
  RValue_MakeBool(&yes, true);
  RValue_MakeInt32(&small, -7);
  RValue_MakeUnset(&unset);
  RValue_MakeString(&text, "hi");

  struct Case {
    const char* name;
    const RValue* value;
    std::string bytes;
  } cases[] = {
      {"null text", &nullText, std::string("\x01\0\0\0\x07\0\0\0<null>\0", 15)},
      {"int64 -1", &minusOne, std::string("\x0a\0\0\0", 4) + std::string(8, '\xff')},
      {"bool true", &yes, std::string("\x0d\0\0\0\0\0\0\0\0\0\xf0\x3f", 12)},
      {"int32", &small, std::string("\x07\0\0\0\xf9\xff\xff\xff", 8)},
      {"unset", &unset, std::string("\xff\xff\xff\0", 4)},
      {"text", &text, std::string("\x01\0\0\0\x03\0\0\0hi\0", 11)},
  };
  for (const Case& c : cases) {
    DebugWriter w;
    Debug_WriteValue(w, *c.value);
    EXPECT_EQ(std::string(w.bytes.begin(), w.bytes.end()), c.bytes) << c.name;
  }
  RValue_Free(&text);
}

TEST(DebuggerProtocol, RequestReadsPastTheEndGiveZeroAndMarkTheRequestShort) {
  const uint8_t bytes[] = {5, 0, 0, 0, 9, 0, 0, 0, 'a', 'b', 'c'};
  DebugReader r(bytes, sizeof bytes);
  EXPECT_EQ(r.U32(), 5u);
  EXPECT_FALSE(r.Short());
  // A counted string claiming 9 bytes where 3 remain is cut to what is there.
  EXPECT_EQ(r.Text(), "abc");
  EXPECT_TRUE(r.Short());
  EXPECT_EQ(r.U64(), 0u);
  EXPECT_EQ(r.Left(), 0u);
}

TEST(DebuggerProtocol, ValueHandlesNameOnlyWhatWasHandedOutAndKeepItAlive) {
  RValue array;
  RValue_MakeArray(&array);
  RValue one;
  RValue_MakeReal(&one, 1.0);
  RefArray_SetElement(&array, &one, 0);
  const uint64_t handle = DebugHandle_Value(array);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(DebugHandle_Value(array), handle);  // the same array keeps its handle
  RefArray* held = array.arr;
  RValue_Free(&array);  // the game lets go; the handle table still holds a reference
  const RValue* found = DebugHandle_Find(handle);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->arr, held);
  EXPECT_EQ(found->arr->rows[0].items[0].real, 1.0);

  EXPECT_EQ(DebugHandle_Find(handle + 1), nullptr);
  EXPECT_EQ(DebugHandle_Find(0x00007fff12345678ull), nullptr);
  RValue number;
  RValue_MakeReal(&number, 3.0);
  EXPECT_EQ(DebugHandle_Value(number), 0u);  // numbers are no handles

  DebugHandle_Clear();
  EXPECT_EQ(DebugHandle_Find(handle), nullptr);

  VMBuffer* block = nullptr;
  int32_t offset = 0;
  EXPECT_FALSE(DebugHandle_ResolveCode(handle, &block, &offset));  // a value handle is no code
  EXPECT_FALSE(DebugHandle_ResolveCode(0x00007fff12345678ull, &block, &offset));
}

}  // namespace

// ---- container and buffer reads through the read commands ---------------------------------
namespace {

struct Body {
  std::vector<uint8_t> b;
  Body& U32(uint32_t v) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + 4);
    return *this;
  }
  Body& F64(double v) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + 8);
    return *this;
  }
};

// Runs one read command on the body; the reply's words (values as {kind, payload} words).
DebugWriter Read(uint32_t command, const Body& body) {
  DebugWriter w;
  DebugReader r(body.b.data(), static_cast<int>(body.b.size()));
  Debug_ReadCommand(command, w, r);
  return w;
}

double NumberAt(const DebugWriter& w, size_t at) {
  EXPECT_EQ(U32At(w, at), static_cast<uint32_t>(VALUE_NUMBER));
  double d;
  std::memcpy(&d, w.bytes.data() + at + 4, 8);
  return d;
}

}  // namespace

TEST(DebuggerProtocol, ListPagesAndWritesStayInsideTheList) {
  const int32_t id = DsList_Create();
  CDS_List* list = DsList_Get(id);
  for (int i = 0; i < 120; ++i) {
    RValue v;
    RValue_MakeReal(&v, i);
    list->Add(&v);
  }
  // {kind, id, first} -> {kind, id, first, total, count, values}
  DebugWriter page = Read(13, Body().U32(1).U32(0).U32(static_cast<uint32_t>(id)).U32(100));
  EXPECT_EQ(U32At(page, 16), 120u);
  ASSERT_EQ(U32At(page, 20), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(NumberAt(page, 24 + 12 * size_t(i)), 100.0 + i);
  EXPECT_EQ(U32At(Read(13, Body().U32(1).U32(0).U32(static_cast<uint32_t>(id)).U32(0xffffffffu)), 20), 0u);
  // No such list: absent, and no runtime error for the game.
  Error_ResetState();
  EXPECT_EQ(U32At(Read(13, Body().U32(1).U32(0).U32(9999).U32(0)), 16), 0xffffffffu);
  EXPECT_EQ(U32At(Read(17, Body().U32(0).U32(9999).U32(0).U32(0).U32(0).F64(1.0)), 0), 0u);
  EXPECT_STREQ(Error_LastText(), "");

  struct Case {
    int32_t position;
    uint32_t answer;
  } writes[] = {{3, 1}, {119, 1}, {120, 0}, {-1, 0}};
  for (const Case& c : writes) {
    DebugWriter w = Read(17, Body().U32(0).U32(static_cast<uint32_t>(id)).U32(static_cast<uint32_t>(c.position)).U32(0).U32(0).F64(42.0));
    EXPECT_EQ(U32At(w, 0), c.answer) << c.position;
  }
  EXPECT_EQ(list->Get(3)->real, 42.0);
  EXPECT_EQ(list->Size(), 120);
}

// Stacks page from the top, queues from the head (wherever the head has moved to),
// priority queues in storage order with each priority; a write replaces one element.
TEST(DebuggerProtocol, StackQueueAndPriorityPagesWalkTheirOwnOrder) {
  CDS_Stack* s = new CDS_Stack();
  const int32_t stack = g_DsStacks.Insert(s);
  CDS_Queue* q = new CDS_Queue();
  const int32_t queue = g_DsQueues.Insert(q);
  CDS_Priority* p = new CDS_Priority();
  const int32_t priority = g_DsPriorities.Insert(p);
  RValue v, prio;
  for (int i = 0; i < 120; ++i) {
    RValue_MakeReal(&v, i);
    s->Push(&v);
    q->Enqueue(&v);
    RValue_MakeReal(&prio, 1000 - i);
    p->Add(&v, &prio);
  }
  q->Dequeue();  // the head moves on: the queue holds 1 .. 119
  struct Case {
    uint32_t kind;
    int32_t id, first;
    uint32_t total, count;
    double firstValue, step;
  } cases[] = {
      {2, stack, 0, 120, 50, 119, -1}, {2, stack, 100, 120, 20, 19, -1}, {2, stack, -1, 120, 0, 0, 0},
      {3, queue, 0, 119, 50, 1, 1},    {3, queue, 110, 119, 9, 111, 1},
      {4, priority, 70, 120, 50, 70, 1},
  };
  for (const Case& c : cases) {
    DebugWriter w = Read(13, Body().U32(1).U32(c.kind).U32(static_cast<uint32_t>(c.id)).U32(static_cast<uint32_t>(c.first)));
    EXPECT_EQ(U32At(w, 16), c.total) << c.kind << " from " << c.first;
    ASSERT_EQ(U32At(w, 20), c.count) << c.kind << " from " << c.first;
    const size_t each = c.kind == 4 ? 20 : 12;
    ASSERT_EQ(w.Size(), 24 + each * c.count);
    for (uint32_t k = 0; k < c.count; ++k) {
      const size_t at = 24 + each * k;
      EXPECT_EQ(NumberAt(w, at), c.firstValue + c.step * k) << c.kind << " element " << k;
      if (c.kind == 4) {
        double priorityOf;
        std::memcpy(&priorityOf, w.bytes.data() + at + 12, 8);
        EXPECT_EQ(priorityOf, 1000 - (c.firstValue + k));
      }
    }
  }
  // Missing containers: absent.
  for (uint32_t kind : {2u, 3u, 4u})
    EXPECT_EQ(U32At(Read(13, Body().U32(1).U32(kind).U32(9999).U32(0)), 16), 0xffffffffu) << kind;

  struct Write {
    uint32_t kind;
    int32_t id, position;
    uint32_t answer;
  } writes[] = {{2, stack, 0, 1}, {2, stack, 120, 0}, {3, queue, 118, 1}, {3, queue, 119, 0},
                {4, priority, 5, 1}, {4, priority, -1, 0}, {2, 9999, 0, 0}};
  for (const Write& c : writes) {
    DebugWriter w = Read(17, Body().U32(c.kind).U32(static_cast<uint32_t>(c.id)).U32(static_cast<uint32_t>(c.position)).U32(0).U32(0).F64(-5.0));
    EXPECT_EQ(U32At(w, 0), c.answer) << c.kind << " at " << c.position;
  }
  EXPECT_EQ(s->Top()->real, -5.0);  // position 0 of a stack is its top
  EXPECT_EQ(q->Tail()->real, -5.0);
  EXPECT_EQ(p->ValueAt(5)->real, -5.0);
  EXPECT_EQ(s->Size(), 120);
  EXPECT_EQ(q->Size(), 119);
  EXPECT_EQ(p->Size(), 120);
  EXPECT_EQ(p->FindPriority(p->ValueAt(5))->real, 995.0);  // its priority stayed
}

TEST(DebuggerProtocol, GridPagesSendWholeColumnsOfSmallGridsOnly) {
  struct Case {
    int32_t width, height, first;
    uint32_t columns;
  } cases[] = {{10, 10, -1, 10}, {30, 20, -1, 0}, {30, 20, 4, 1}, {30, 20, 30, 0}};
  for (const Case& c : cases) {
    const int32_t id = DsGrid_Create(c.width, c.height);
    DebugWriter w = Read(13, Body().U32(1).U32(5).U32(static_cast<uint32_t>(id)).U32(static_cast<uint32_t>(c.first)));
    EXPECT_EQ(U32At(w, 16), static_cast<uint32_t>(c.width));
    EXPECT_EQ(U32At(w, 20), static_cast<uint32_t>(c.height));
    EXPECT_EQ(U32At(w, 24), c.columns) << c.width << "x" << c.height << " from " << c.first;
    EXPECT_EQ(w.Size(), 28 + size_t(c.columns) * size_t(c.height) * 12);
  }
}

TEST(DebuggerProtocol, BufferPagesAreKilobytesCutAtTheEnd) {
  struct Case {
    int size;
    uint32_t page, offset, bytes;
  } cases[] = {{3000, 5, 2048, 952}, {3000, 1, 1024, 1024}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    const int id = Buffer_Create(c.size, 0, 1);
    DebugWriter w = Read(16, Body().U32(1).U32(static_cast<uint32_t>(id)).U32(c.page));
    EXPECT_EQ(U32At(w, 8), static_cast<uint32_t>(c.size));
    EXPECT_EQ(U32At(w, 24), c.offset) << c.size << " page " << c.page;
    EXPECT_EQ(U32At(w, 28), c.bytes);
    EXPECT_EQ(w.Size(), 32 + size_t(c.bytes));
    Buffer_FreeSlot(id);
  }
  EXPECT_EQ(U32At(Read(16, Body().U32(1).U32(77777).U32(0)), 8), 0xffffffffu);
}

TEST(DebuggerProtocol, EntryCountsAreCutToWhatTheRequestHolds) {
  // A count with nothing behind it asks for nothing; one with a single id gets one answer.
  DebugWriter none = Read(7, Body().U32(0xffffffffu));
  EXPECT_EQ(none.Size(), 4u);
  EXPECT_EQ(U32At(none, 0), 0u);
  DebugWriter one = Read(7, Body().U32(1000).U32(5));
  ASSERT_EQ(one.Size(), 12u);
  EXPECT_EQ(U32At(one, 0), 1u);
  EXPECT_EQ(U32At(one, 4), 5u);
  EXPECT_EQ(U32At(one, 8), 0u);  // no instance 5
  EXPECT_EQ(U32At(Read(16, Body().U32(0x7fffffffu)), 0), 0u);
}

// ---- script objects, the paused run, pause and run ---------------------------------------------
namespace {

// The script-object runtime with the collector on, as a game with script objects has it.
class DebuggerObjects : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = CoreContracts::Live();
    Code_Variable_Free();
    Code_Variable_Init(0, 4);
    ScriptObjects_Install();
    GC_SetForcedOn(true);
    GC_SetMultithreaded(false);
  }
  void TearDown() override {
    DebugHandle_Clear();
    DebugLink().paused = false;
    GC_FreeAll();
    GC_Shutdown();
    GC_SetForcedOn(false);
    GC_SetMultithreaded(true);
    saved_.Install();
    Code_Variable_Free();
  }
  static VXObjectBase* Struct() {
    VXObjectBase* o = JS_NewPlainObject();
    o->AddMemberReal("hp", 12, PROP_ALL);
    o->AddMemberString("name", "bat", PROP_ALL);
    return o;
  }
  static RValue ObjectValue(VXObjectBase* o) {
    RValue v;
    v.bits = 0;
    v.obj = o;
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    return v;
  }
  CoreContracts saved_;
};

struct Reply {
  const DebugWriter& w;
  size_t at = 0;
  uint32_t U32() {
    const uint32_t v = U32At(w, at);
    at += 4;
    return v;
  }
  uint64_t U64() {
    uint64_t v;
    std::memcpy(&v, w.bytes.data() + at, 8);
    at += 8;
    return v;
  }
  double F64() {
    double v;
    std::memcpy(&v, w.bytes.data() + at, 8);
    at += 8;
    return v;
  }
  std::string Text() {
    const uint32_t n = U32();
    std::string t(reinterpret_cast<const char*>(w.bytes.data() + at), n ? n - 1 : 0);
    at += n;
    return t;
  }
};

}  // namespace

TEST_F(DebuggerObjects, AnObjectReadGivesEachPropertyByNameWithItsValue) {
  VXObjectBase* o = Struct();
  const uint64_t handle = DebugHandle_Value(ObjectValue(o));
  ASSERT_NE(handle, 0u);
  Body body;
  body.U32(2);
  body.b.resize(body.b.size() + 16, 0);
  std::memcpy(body.b.data() + 4, &handle, 8);  // the struct, then a null handle
  DebugWriter w = Read(8, body);
  Reply r{w};
  EXPECT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.U64(), handle);
  EXPECT_EQ(r.U32(), 1u);  // present
  ASSERT_EQ(r.U32(), 2u);  // two properties
  EXPECT_EQ(r.Text(), "hp");
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_NUMBER));
  EXPECT_EQ(r.F64(), 12.0);
  EXPECT_EQ(r.Text(), "name");
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_STRING));
  EXPECT_EQ(r.Text(), "bat");
  EXPECT_EQ(r.U64(), 0u);  // the null handle: absent
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.at, w.Size());
}

// The paused run's self and other (a struct a method runs on) go as object values whose
// handles the object read takes; its locals go by the ids the game-structure packet names.
TEST_F(DebuggerObjects, ThePausedRunSendsItsSelfAsAnObjectAndItsLocalsByTheirIds) {
  VXObjectBase* self = Struct();
  VXObjectBase* locals = Locals_Create(3);
  RValue_MakeReal(&locals->slots[1], 7.0);
  alignas(16) uint8_t page[64] = {};
  VMExec vm;
  vm.page = page;
  vm.self = Instance_SelfOf(self);
  vm.other = Instance_SelfOf(self);
  vm.locals = locals;
  VMExec* saved = g_VM.current;
  g_VM.current = &vm;
  DebugLink().paused = true;
  DebugWriter w = Read(11, Body().U32(16));
  g_VM.current = saved;
  vm.page = nullptr;
  Reply r{w};
  EXPECT_EQ(r.U32(), 1u);  // paused
  r.U32();
  r.U64();  // memory
  r.U64();  // code handle (no unit)
  r.U32();  // position
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(r.U32(), static_cast<uint32_t>(VALUE_OBJECT));
    const uint64_t handle = r.U64();
    const RValue* found = DebugHandle_Find(handle);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->obj, self);
  }
  ASSERT_EQ(r.U32(), 1u);  // one set local
  EXPECT_EQ(static_cast<int32_t>(r.U32()), kDebugLocalVariableBase + 1);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_NUMBER));
  EXPECT_EQ(r.F64(), 7.0);
  VXObjectBase::Free(locals, false);
}

namespace {
int g_WindowRaised = 0;
}

// Pause and run forget where a pending step started but keep its kind; both switch the
// profiler, and running again raises the window.
TEST(DebuggerCommands, PauseAndRunKeepAPendingStepAndSwitchTheProfiler) {
  const VMServices saved = VM_GetServices();
  VMServices v = saved;
  v.windowToFront = [] { ++g_WindowRaised; };
  VM_SetServices(v);
  Profiler_Init("", 0, false);
  Profiler_SetEnabled(true);
  auto command = [](uint32_t c) {
    const uint32_t words[4] = {kDebugPacketMagic, 44, 16, c};
    ProcessDebugPacket(nullptr, reinterpret_cast<const uint8_t*>(words), 16);
  };
  g_WindowRaised = 0;
  VM_RequestStep(kVMStepOver);
  command(3);  // pause
  EXPECT_TRUE(DebugLink().paused);
  EXPECT_EQ(VM_StepKind(), kVMStepOver);
  Profiler_BeginFrame();
  EXPECT_FALSE(g_Profiler.active);
  command(4);  // run
  EXPECT_FALSE(DebugLink().paused);
  EXPECT_EQ(VM_StepKind(), kVMStepOver);
  EXPECT_EQ(g_WindowRaised, 1);
  Profiler_BeginFrame();
  EXPECT_TRUE(g_Profiler.active);
  Profiler_EndFrame();
  VM_CancelStep();
  Profiler_SetEnabled(false);
  Profiler_Free();
  VM_SetServices(saved);
}
