#include <gtest/gtest.h>

#include <string>

#include "data/ds.h"
#include "data/ds_types.h"
#include "file_builtins_fixture.h"
#include "files/json.h"

namespace {

using filestest::Call;
using filestest::FileBuiltins;
using filestest::Val;

using Json = FileBuiltins;

std::string Encode(int32_t map) {
  Val m(static_cast<double>(map));
  RValue r = Call("json_encode", {&m});
  std::string s = RValue_GetCString(&r) ? RValue_GetCString(&r) : "<not a string>";
  RValue_Free(&r);
  return s;
}

int32_t Decode(RValue* v) {
  RValue r = Call("json_decode", {v});
  int32_t index = int32_t(r.real);
  RValue_Free(&r);
  return index;
}

// The value under a string key, or null.
const RValue* Member(int32_t map, const char* key) {
  CDS_Map* m = DsMap_Get(map);
  if (!m) return nullptr;
  RValue k;
  RValue_MakeString(&k, key);
  CDS_MapEntry* e = m->Find(&k);
  RValue_Free(&k);
  return e ? &e->value : nullptr;
}

int32_t NewMap() { return int32_t(DsMap_Create()); }

TEST_F(Json, EncodeEmptyAndSimpleMaps) {
  int32_t empty = NewMap();
  EXPECT_EQ(Encode(empty), "{ }");
  int32_t one = NewMap();
  DsMap_AddReal(one, "a", 1.0);
  EXPECT_EQ(Encode(one), "{ \"a\": 1.000000 }");
  DsMap_Destroy(empty);
  DsMap_Destroy(one);
}

TEST_F(Json, EncodeValueKindsAndEscapes) {
  int32_t m = NewMap();
  DsMap_AddString(m, "s", "q\"/\\\n\x01");
  EXPECT_EQ(Encode(m), "{ \"s\": \"q\\\"\\/\\\\\\n\\u0001\" }");
  DsMap_Destroy(m);
  // Only the quote, backslash, slash, backspace, tab, LF and CR have a letter escape: a
  // form feed is written as the other control characters are, in names as in values.
  int32_t c = NewMap();
  DsMap_AddString(c, "k\f", "\b\t\r\f\x1f\\f");
  EXPECT_EQ(Encode(c), "{ \"k\\u000c\": \"\\b\\t\\r\\u000c\\u001f\\\\f\" }");
  DsMap_Destroy(c);
  int32_t n = NewMap();
  RValue k, i, b;
  RValue_MakeString(&k, "i");
  RValue_MakeInt32(&i, 7);
  DsMap_Get(n)->Add(&k, &i);
  RValue_SetString(&k, "b");
  RValue_MakeBool(&b, true);
  DsMap_Get(n)->Add(&k, &b);
  RValue_Free(&k);
  EXPECT_NE(Encode(n).find("\"i\": 7"), std::string::npos);
  EXPECT_EQ(Encode(n).find("\"i\": 7."), std::string::npos);
  EXPECT_NE(Encode(n).find("\"b\": true"), std::string::npos);
  DsMap_Destroy(n);
  EXPECT_EQ(Encode(987654), "");  // no such map
}

TEST_F(Json, NestedListFollowsTheMarkOnly) {
  int32_t list = DsList_Create();
  DsList_AddInt64(list, 3);
  int32_t m = NewMap();
  DsMap_AddList(m, "l", list);
  EXPECT_EQ(Encode(m), "{ \"l\": [ 3 ] }");
  int32_t plain = NewMap();
  DsMap_AddReal(plain, "l", list);
  EXPECT_EQ(Encode(plain), "{ \"l\": " + std::to_string(list) + ".000000 }");
  DsMap_Destroy(plain);
  DsMap_Destroy(m);
}

TEST_F(Json, CycleOfMarksIsCutNotFollowedForever) {
  int32_t a = NewMap();
  CDS_Map* map = DsMap_Get(a);
  RValue key, self;
  RValue_MakeString(&key, "me");
  RValue_MakeReal(&self, a);
  self.kind |= RVALUE_MARK_DS_MAP;
  map->Add(&key, &self);
  RValue_Free(&key);
  EXPECT_EQ(Encode(a), "{ \"me\": null }");
  // Leave the cycle for the data structures' own clean-up: unmark it first.
  RValue k2;
  RValue_MakeString(&k2, "me");
  map->Delete(&k2);
  RValue_Free(&k2);
  DsMap_Destroy(a);
}

TEST_F(Json, DecodeArrayTextGivesDefaultList) {
  Val text("[1,2]");
  int32_t m = Decode(&text);
  ASSERT_GE(m, 0);
  const RValue* d = Member(m, "default");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->kind & RVALUE_MARK_DS_LIST);
  CDS_List* l = DsList_Get(int32_t(d->real));
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->Size(), 2);
  EXPECT_EQ(l->Get(0)->real, 1.0);
  EXPECT_EQ(l->Get(1)->real, 2.0);
  DsMap_Destroy(m);
}

// Text that is no object and no array is the string of "default", read as the inside of
// a JSON string; text that fails that way too (or an array that fails) gives -1, which is
// how a game tells a damaged file from a good one.
TEST_F(Json, DecodeFallbacks) {
  struct Case {
    const char* text;
    const char* want;  // null: json_decode gives -1
  } cases[] = {
      {"hello", "hello"},
      {"\xEF\xBB\xBFhi", "hi"},
      {"{not json}", "{not json}"},
      {"a\\nb\\t\\u00e9\\\"", "a\nb\t\xc3\xa9\""},  // escapes as JSON reads them
      {"{\"a\":}", nullptr},
      {"{\"a\":1} x", nullptr},
      {"say \"hi\"", nullptr},
      {"[abc]", nullptr},
      {"[1] , \"b\": [2]", nullptr},  // never pasted into a template: adds no member "b"
      {"ends in \\", nullptr},
  };
  for (const Case& c : cases) {
    Val text(c.text);
    int32_t m = Decode(&text);
    if (!c.want) {
      EXPECT_EQ(m, -1) << c.text;
      if (m >= 0) DsMap_Destroy(m);
      continue;
    }
    ASSERT_GE(m, 0) << c.text;
    const RValue* d = Member(m, "default");
    ASSERT_NE(d, nullptr) << c.text;
    ASSERT_EQ(d->Kind(), VALUE_STRING) << c.text;
    EXPECT_STREQ(RValue_GetCString(d), c.want);
    EXPECT_EQ(DsMap_Get(m)->Size(), 1) << c.text;
    DsMap_Destroy(m);
  }
  Val five(5.0);
  int32_t m = Decode(&five);
  EXPECT_STREQ(RValue_GetCString(Member(m, "default")), "5.00");
  DsMap_Destroy(m);
}

// Text from '{' to '}' is read as json-c's tokener reads it: the first complete object,
// with whatever follows it left unread.
TEST_F(Json, DecodeTakesTheFirstCompleteObject) {
  struct Case {
    const char* text;
    const char* a;  // the member "a"; null: the map has no members
  } cases[] = {
      {"{}}", nullptr},
      {"{\"a\":\"b\"}#{}", "b"},
      {"{\"a\":\"x\"} trailing }", "x"},
      {" {\"a\":\"y\"}\n{\"a\":\"z\"} ", "y"},
  };
  for (const Case& c : cases) {
    Val text(c.text);
    int32_t m = Decode(&text);
    ASSERT_GE(m, 0) << c.text;
    EXPECT_EQ(Member(m, "default"), nullptr) << c.text;
    if (c.a) {
      ASSERT_NE(Member(m, "a"), nullptr) << c.text;
      EXPECT_STREQ(RValue_GetCString(Member(m, "a")), c.a) << c.text;
      EXPECT_EQ(DsMap_Get(m)->Size(), 1) << c.text;
    } else {
      EXPECT_EQ(DsMap_Get(m)->Size(), 0) << c.text;
    }
    DsMap_Destroy(m);
  }
  int32_t m = JSON_DecodeToMap("{\"k\": 1}\n\x01 and more", -1);
  ASSERT_GE(m, 0);
  EXPECT_EQ(Member(m, "k")->real, 1.0);
  DsMap_Destroy(m);
}

TEST_F(Json, DecodeObjectsNullsAndNesting) {
  Val text(R"( {"n": null, "t": true, "i": 12, "o": {"x": [null, {"y": "z"}]}} )");
  int32_t m = Decode(&text);
  ASSERT_GE(m, 0);
  EXPECT_EQ(Member(m, "n"), nullptr);
  EXPECT_EQ(Member(m, "t")->real, 1.0);
  EXPECT_EQ(Member(m, "i")->real, 12.0);
  const RValue* o = Member(m, "o");
  ASSERT_TRUE(o && (o->kind & RVALUE_MARK_DS_MAP));
  const RValue* x = Member(int32_t(o->real), "x");
  ASSERT_TRUE(x && (x->kind & RVALUE_MARK_DS_LIST));
  CDS_List* l = DsList_Get(int32_t(x->real));
  ASSERT_EQ(l->Size(), 2);
  EXPECT_EQ(l->Get(0)->Kind(), VALUE_UNDEFINED);
  EXPECT_TRUE(l->Get(1)->kind & RVALUE_MARK_DS_MAP);
  EXPECT_STREQ(RValue_GetCString(Member(int32_t(l->Get(1)->real), "y")), "z");
  // Encoding the decoded tree gives the same structure back.
  int32_t again = JSON_DecodeToMap(Encode(m).c_str(), -1);
  ASSERT_GE(again, 0);
  EXPECT_EQ(Encode(again), Encode(m));
  DsMap_Destroy(again);
  DsMap_Destroy(m);
}

TEST_F(Json, DecodedTreeIsOwnedByItsRoot) {
  int32_t lists = DsList_CountLive(), maps = DsMap_CountLive();
  int32_t m = JSON_DecodeToMap(R"({"a": [[1], {"b": [2]}], "c": {"d": {}}})", -1);
  ASSERT_GE(m, 0);
  EXPECT_EQ(DsList_CountLive(), lists + 3);
  EXPECT_EQ(DsMap_CountLive(), maps + 4);
  DsMap_Destroy(m);
  EXPECT_EQ(DsList_CountLive(), lists);
  EXPECT_EQ(DsMap_CountLive(), maps);
}

TEST_F(Json, DecodeIntoAnExistingMapKeepsItsKeys) {
  int32_t m = NewMap();
  DsMap_AddString(m, "a", "old");
  EXPECT_EQ(JSON_DecodeToMap(R"({"a": "new", "b": [1]})", m), -1);
  EXPECT_STREQ(RValue_GetCString(Member(m, "a")), "old");
  EXPECT_TRUE(Member(m, "b")->kind & RVALUE_MARK_DS_LIST);
  EXPECT_EQ(JSON_DecodeToMap("not json", -1), -1);
  DsMap_Destroy(m);
}

}  // namespace
