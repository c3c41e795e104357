// The ds_*_write / ds_*_read text form, through the builtins.
#include <gtest/gtest.h>

#include <string>

#include "data/ds.h"
#include "data/ds_text.h"
#include "data/ds_types.h"
#include "file_builtins_fixture.h"
#include "core/stream.h"

namespace {

using filestest::Call;
using filestest::FileBuiltins;
using filestest::Val;

using DsText = FileBuiltins;

std::string Write(const char* builtin, int32_t index) {
  Val i(static_cast<double>(index));
  RValue r = Call(builtin, {&i});
  std::string s = RValue_GetCString(&r) ? RValue_GetCString(&r) : "<none>";
  RValue_Free(&r);
  return s;
}

// A negative legacy value means the flag is left out, so the builtin gets two arguments instead of
// three. The read's own result is dropped; tests judge success by looking at the structure
// afterwards.
void Read(const char* builtin, int32_t index, const std::string& text, double legacy = -1) {
  Val i(static_cast<double>(index)), t(text.c_str()), l(legacy);
  RValue r = legacy < 0 ? Call(builtin, {&i, &t}) : Call(builtin, {&i, &t, &l});
  RValue_Free(&r);
}

// A record built by hand: the hex of what the calls write.
struct Record {
  CStream s;
  // Returning the record lets calls chain on a temporary, which lives until the end of the full
  // expression; Hex() hands back its own copy.
  Record& I32(int32_t v) { s.WriteInt32(v); return *this; }
  Record& I64(int64_t v) { s.WriteInt64(v); return *this; }
  Record& Real(double v) { s.WriteDouble(v); return *this; }
  Record& Text(const char* t) { s.WriteString(t); return *this; }
  std::string Hex() {
    char* text = nullptr;
    // The stream allocates the text, so it is copied into the string and then freed here.
    s.ToHexString(&text);
    std::string out = text ? text : "";
    String_Free(text);
    return out;
  }
};

CDS_List* List(int32_t i) { return DsList_Get(i); }

TEST_F(DsText, ListRecordsAsGamesStoreThem) {
  int32_t l = DsList_Create();
  EXPECT_EQ(Write("ds_list_write", l), "2E01000000000000");
  RValue one;
  RValue_MakeReal(&one, 1.0);
  List(l)->Add(&one);
  EXPECT_EQ(Write("ds_list_write", l), "2E0100000100000000000000000000000000F03F");
  int32_t s = DsList_Create();
  RValue ab;
  RValue_MakeString(&ab, "ab");
  List(s)->Add(&ab);
  RValue_Free(&ab);
  EXPECT_EQ(Write("ds_list_write", s), "2E0100000100000001000000020000006162");
}

TEST_F(DsText, ListRoundTripOfEveryKind) {
  int32_t l = DsList_Create();
  RValue v;
  RValue_MakeString(&v, "text");
  // The local string is released right after adding, yet the list is written later, so the list
  // has to keep its own hold on it.
  List(l)->Add(&v);
  RValue_Free(&v);
  RValue_MakeInt32(&v, -7);
  List(l)->Add(&v);
  RValue_MakeInt64(&v, 1ll << 40);
  List(l)->Add(&v);
  RValue_MakeBool(&v, true);
  List(l)->Add(&v);
  RValue_MakeUndefined(&v);
  List(l)->Add(&v);
  RValue arr;
  RValue_MakeUndefined(&arr);
  RValue x;
  RValue_MakeReal(&x, 3.0);
  // Row 1, column 2 in an empty array makes two rows, which is why rowCount is expected to be 2
  // after the round trip.
  RValue_SetIndexed(&arr, &x, ArrayIndex(1, 2));
  List(l)->Add(&arr);
  RValue_Free(&arr);
  // Besides checking values one by one, the test writes the copy again at the end; equal text also
  // covers kinds and order.
  std::string text = Write("ds_list_write", l);
  int32_t back = DsList_Create();
  Read("ds_list_read", back, text);
  CDS_List* b = List(back);
  ASSERT_EQ(b->Size(), 6);
  EXPECT_STREQ(RValue_GetCString(b->Get(0)), "text");
  EXPECT_EQ(b->Get(1)->Kind(), VALUE_INT32);
  EXPECT_EQ(b->Get(1)->v32, -7);
  EXPECT_EQ(b->Get(2)->v64, 1ll << 40);
  EXPECT_EQ(b->Get(3)->Kind(), VALUE_BOOL);
  EXPECT_EQ(b->Get(4)->Kind(), VALUE_UNDEFINED);
  ASSERT_EQ(b->Get(5)->Kind(), VALUE_ARRAY);
  EXPECT_EQ(b->Get(5)->arr->rowCount, 2);
  EXPECT_EQ(b->Get(5)->arr->rows[1].items[2].real, 3.0);
  EXPECT_EQ(Write("ds_list_write", back), text);
}

TEST_F(DsText, OldVersionsAndTheLegacyFlag) {
  // 301 reads a kind-7 value without its payload; 302 reads its four bytes.
  int32_t l = DsList_Create();
  // The record claims two values: kind 7 alone, then kind 0 with 5.0. Reading four payload bytes
  // for version 301 would swallow the second kind and shift all that follows.
  Read("ds_list_read", l, Record().I32(301).I32(2).I32(7).I32(0).Real(5).Hex());
  ASSERT_EQ(List(l)->Size(), 2);
  EXPECT_EQ(List(l)->Get(0)->Kind(), VALUE_INT32);
  EXPECT_EQ(List(l)->Get(0)->v32, 0);
  EXPECT_EQ(List(l)->Get(1)->real, 5.0);  // the four zero bytes were the next kind
  // A successful read replaces the contents: the two earlier values are gone and index 0 holds the
  // new 9.
  Read("ds_list_read", l, Record().I32(302).I32(1).I32(7).I32(9).Hex());
  EXPECT_EQ(List(l)->Get(0)->v32, 9);
  // The legacy flag: each value is a real, then a text, and reads as the text.
  Read("ds_list_read", l, Record().I32(302).I32(1).I32(0).Real(2.5).Text("two").Hex(), 1);
  ASSERT_EQ(List(l)->Size(), 1);
  EXPECT_STREQ(RValue_GetCString(List(l)->Get(0)), "two");
  // A wrong version leaves the list as it was.
  Read("ds_list_read", l, Record().I32(999).I32(0).Hex());
  EXPECT_EQ(List(l)->Size(), 1);
}

// Malformed records must neither allocate by a claimed count nor let text forge ownership or an
// address. Some leave the list empty; others keep a value with the dangerous part dropped.
TEST_F(DsText, HostileRecordsAreRefusedOrHarmless) {
  int32_t l = DsList_Create();
  int32_t victim = DsList_Create();
  struct Case {
    std::string text;
    int32_t size;  // the list's size afterwards
  } cases[] = {
      {Record().I32(302).I32(0x7FFFFFFF).I32(0).Hex(), 0},  // a count far beyond the text
      {Record().I32(302).I32(-1).Hex(), 0},
      // a value claiming to be a nested list (bit 30) must not take ownership
      {Record().I32(302).I32(1).I32(int32_t(0x40000000u)).Real(victim).Hex(), 1},
      {Record().I32(302).I32(1).I32(3).I64(0x1234).Hex(), 1},  // an address
      {Record().I32(302).I32(1).I32(2).I32(0x10000000).Hex(), 0},  // rows beyond the text
      {"2E010000", 0},  // cut short after the version
  };
  for (const Case& c : cases) {
    // Emptying first makes the expected size depend on this record alone. It also releases the
    // previous case's value, which would destroy the other list had the forged mark been kept.
    DsList_Clear(l);
    Read("ds_list_read", l, c.text);
    ASSERT_EQ(List(l)->Size(), c.size) << c.text;
    for (int32_t i = 0; i < c.size; ++i) {
      // Tests the raw kind field, because the ownership marks are bits beside the basic kind that
      // Kind() is compared with.
      EXPECT_EQ(List(l)->Get(i)->kind & (RVALUE_MARK_DS_LIST | RVALUE_MARK_DS_MAP), 0u) << c.text;
      if (List(l)->Get(i)->Kind() == VALUE_PTR) {
        EXPECT_EQ(List(l)->Get(i)->ptr, nullptr);
      }
    }
  }
  DsList_Clear(l);
  EXPECT_TRUE(Ds_Exists(victim, DS_TYPE_LIST));  // clearing did not destroy it
  // Arrays nested beyond any real record stop the read instead of the stack.
  Record deep;
  deep.I32(302).I32(1);
  // Each level is three integers: kind 2 for an array, one row, one item, and that item is the
  // next array. The final check allows zero or one value, since what matters is that the read
  // returns.
  for (int i = 0; i < 100000; ++i) deep.I32(2).I32(1).I32(1);
  Read("ds_list_read", l, deep.Hex());
  EXPECT_LE(List(l)->Size(), 1);
}

// An older form of entries split by commas, with flags, key and value split by colons. Reals are
// hex with the high digits first: 3FF0000000000000 is 1.0 and 4000000000000000 is 2.0.
TEST_F(DsText, LegacyMapText) {
  int32_t m = int32_t(DsMap_Create());
  Read("ds_map_read", m, "0:3FF0000000000000:4000000000000000");
  CDS_Map* map = DsMap_Get(m);
  ASSERT_EQ(map->Size(), 1);
  RValue key;
  RValue_MakeReal(&key, 1.0);
  ASSERT_NE(map->Find(&key), nullptr);
  EXPECT_EQ(map->Find(&key)->value.real, 2.0);
  // A string key (bit 0) and a string value (bit 1), two entries.
  Read("ds_map_read", m, "3:6162:7879,0:4000:3FF0");
  // Two, not three: the entry with key 1.0 from the first read was cleared before these were
  // added.
  EXPECT_EQ(map->Size(), 2);
  RValue ab;
  RValue_MakeString(&ab, "ab");
  ASSERT_NE(map->Find(&ab), nullptr);
  EXPECT_STREQ(RValue_GetCString(&map->Find(&ab)->value), "xy");
  RValue_Free(&ab);
  Read("ds_map_read", m, "x");  // too short: the map is only emptied
  EXPECT_EQ(map->Size(), 0);
  DsMap_Destroy(m);
}

// The second write must equal the first text, so reading has to preserve the order in which
// entries are written out.
TEST_F(DsText, MapRoundTripKeepsFirstOfRepeatedKeys) {
  int32_t m = int32_t(DsMap_Create());
  DsMap_AddString(m, "name", "Ada");
  DsMap_AddReal(m, "level", 3);
  std::string text = Write("ds_map_write", m);
  int32_t back = int32_t(DsMap_Create());
  Read("ds_map_read", back, text);
  EXPECT_EQ(Write("ds_map_write", back), text);
  Record dup;
  // Version 402, two entries, both with the string key "k" and real values 1 and 2. The second is
  // dropped rather than overwriting the first, so the value stays 1.0.
  dup.I32(402).I32(2).I32(1).Text("k").I32(0).Real(1).I32(1).Text("k").I32(0).Real(2);
  Read("ds_map_read", back, dup.Hex());
  ASSERT_EQ(DsMap_Get(back)->Size(), 1);
  EXPECT_EQ(DsMap_Get(back)->First()->value.real, 1.0);
  DsMap_Destroy(m);
  DsMap_Destroy(back);
}

TEST_F(DsText, GridStackQueuePriorityRoundTrips) {
  Val w(2.0), h(3.0);
  RValue g = Call("ds_grid_create", {&w, &h});
  int32_t grid = int32_t(g.real);
  RValue v;
  RValue_MakeString(&v, "c");
  DsGrid_Set(grid, 1, 2, &v);
  RValue_Free(&v);
  std::string gt = Write("ds_grid_write", grid);
  // 24 hex digits are three integers: version 602, width 2, height 3.
  EXPECT_EQ(gt.substr(0, 24), "5A0200000200000003000000");
  // Column by column: cell (1, 2) is the last value.
  EXPECT_EQ(gt.substr(gt.size() - 18), "010000000100000063");
  // Made 3 by 3 on purpose: the equal text below shows that reading takes the size from the
  // record.
  RValue g2 = Call("ds_grid_create", {&h, &h});
  Read("ds_grid_read", int32_t(g2.real), gt);
  EXPECT_EQ(Write("ds_grid_write", int32_t(g2.real)), gt);

  RValue st = Call("ds_stack_create", {});
  for (double d : {1.0, 2.0, 3.0}) {
    Val x(d);
    RValue r = Call("ds_stack_push", {&st, &x});
    RValue_Free(&r);
  }
  std::string stText = Write("ds_stack_write", int32_t(st.real));
  RValue st2 = Call("ds_stack_create", {});
  Read("ds_stack_read", int32_t(st2.real), stText);
  RValue top = Call("ds_stack_top", {&st2});
  // The last value pushed is still on top, so the stack's order survived the trip.
  EXPECT_EQ(top.real, 3.0);

  RValue q = Call("ds_queue_create", {});
  for (double d : {1.0, 2.0, 3.0}) {
    Val x(d);
    RValue r = Call("ds_queue_enqueue", {&q, &x});
    RValue_Free(&r);
  }
  // Taking one value out before writing moves the head off the first slot, so the record must
  // carry positions and not just values.
  RValue gone = Call("ds_queue_dequeue", {&q});
  EXPECT_EQ(gone.real, 1.0);
  std::string qt = Write("ds_queue_write", int32_t(q.real));
  RValue q2 = Call("ds_queue_create", {});
  Read("ds_queue_read", int32_t(q2.real), qt);
  EXPECT_EQ(Write("ds_queue_write", int32_t(q2.real)), qt);  // head, tail and stale slots kept
  RValue head = Call("ds_queue_head", {&q2});
  EXPECT_EQ(head.real, 2.0);
  // Head after tail is refused and changes nothing.
  Read("ds_queue_read", int32_t(q2.real), Record().I32(202).I32(1).I32(2).I32(2).I32(0).Real(0).I32(0).Real(0).Hex());
  // Still the text from before the refused read, so the check has to come before any change to the
  // queue.
  EXPECT_EQ(Write("ds_queue_write", int32_t(q2.real)), qt);

  RValue p = Call("ds_priority_create", {});
  Val a("a"), pa(5.0), b("b"), pb(1.0);
  Call("ds_priority_add", {&p, &a, &pa});
  Call("ds_priority_add", {&p, &b, &pb});
  std::string pt = Write("ds_priority_write", int32_t(p.real));
  RValue p2 = Call("ds_priority_create", {});
  Read("ds_priority_read", int32_t(p2.real), pt);
  // "a" has priority 5 and "b" 1, so finding "a" shows that priorities stayed paired with their
  // values.
  RValue max = Call("ds_priority_find_max", {&p2});
  EXPECT_STREQ(RValue_GetCString(&max), "a");
  RValue_Free(&max);
  EXPECT_EQ(Write("ds_priority_write", int32_t(p2.real)), pt);
}

// A height of 0 means no cells follow, however large the width, so the record is complete as it
// stands. The size must be kept and written back unchanged, without allocating by width alone.
TEST_F(DsText, WideGridWithoutCellsIsAcceptedAsIs) {
  Val w(1.0);
  RValue g = Call("ds_grid_create", {&w, &w});
  int32_t grid = int32_t(g.real);
  std::string text = Record().I32(602).I32(0x7FFFFFFF).I32(0).Hex();
  Read("ds_grid_read", grid, text);
  EXPECT_EQ(Write("ds_grid_write", grid), text);
}

TEST_F(DsText, BadIndexIsReported) {
  // Cleared first so that the message found below can come from this call alone.
  ClearLastError();
  EXPECT_EQ(Write("ds_list_write", 9999), "<none>");
  EXPECT_NE(LastError().find("Data structure with index does not exist."), std::string::npos);
}

}  // namespace
