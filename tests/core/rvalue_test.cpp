// Script values: release, copy and assignment; shared strings; copy-on-write arrays;
// element access and its errors; the save-buffer record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/error_capture.h"
#include "core/rvalue.h"
#include "core/rvalue_ops.h"
#include "core/value_makers.h"

namespace {

using coretest::Text;

// Makes v an array holding the numbers given, in row 0. (An out-parameter: the owner of
// an array is the address of the value that made it, so array values are never returned
// by value.)
void MakeList(RValue* v, std::initializer_list<double> items) {
  RValue_MakeArray(v);
  int32_t i = 0;
  for (double d : items) RValue_SetReal(RValue_ElementPtrForWrite(v, i++), d);
}

double At(RValue& v, int32_t index) {
  RValue* e = RValue_ElementPtr(&v, index);
  return e ? e->real : -12345.0;
}

struct Tracked : RValueOwned {
  explicit Tracked(int* deletes) : deletes(deletes) {}
  ~Tracked() override { ++*deletes; }
  int* deletes;
};

}  // namespace

TEST(RValueLayout, SixteenBytesPayloadFlagsKind) {
  EXPECT_EQ(sizeof(RValue), 16u);
  RValue v;
  EXPECT_EQ(v.Kind(), VALUE_UNDEFINED);  // a fresh value is safe to release
  v.kind = VALUE_INT32 | RVALUE_MARK_DS_MAP;
  EXPECT_EQ(v.Kind(), VALUE_INT32);      // container marks are not part of the kind
}

TEST(RValueString, CopiesShareTheRecordAndTheLastReleaseFreesIt) {
  RValue a, b, c;
  RValue_MakeString(&a, "glimmer");
  RefString* rec = a.str;
  RValue_Copy(&b, &a);
  RValue_Copy(&c, &b);
  EXPECT_EQ(b.str, rec);
  EXPECT_EQ(rec->refCount, 3);
  EXPECT_EQ(rec->length, 7);
  RValue_Free(&b);
  EXPECT_EQ(b.str, nullptr);           // a released string payload is null
  EXPECT_EQ(b.Kind(), VALUE_STRING);   // kind stays as it was
  EXPECT_EQ(rec->refCount, 2);
  RValue_Free(&a);
  EXPECT_STREQ(RValue_GetCString(&c), "glimmer");
  RValue_Free(&c);
}

TEST(RValueString, ConcatJoinsByTheRecordsLengths) {
  RefString* a = RefString_InitCopy("glimmer");
  RefString* b = RefString_InitCopy("fold");
  RefString* ab = RefString_Concat(a, b);
  EXPECT_STREQ(ab->text, "glimmerfold");
  EXPECT_EQ(ab->length, 11);
  EXPECT_EQ(ab->refCount, 1);
  RefString* left = RefString_Concat(a, nullptr);
  RefString* none = RefString_Concat(nullptr, nullptr);
  EXPECT_STREQ(left->text, "glimmer");
  EXPECT_STREQ(none->text, "");
  EXPECT_EQ(none->length, 0);
  for (RefString* s : {a, b, ab, left, none}) RefString_Release(s);
}

// Every split of texts up to 20 bytes (short copies take their own path), texts with
// zero bytes inside (joined by their lengths, not cut at the zero), and the value form.
TEST(RValueString, ConcatOfEveryShortLengthAndOfEmbeddedZeros) {
  const std::string source = "abcdefghijklmnopqrstuvwxyz";
  for (size_t la = 0; la <= 20; ++la) {
    for (size_t lb = 0; lb <= 20; ++lb) {
      RefString* a = RefString_InitCopyN(source.data(), la);
      RefString* b = RefString_InitCopyN(source.data() + 3, lb);
      RefString* ab = RefString_Concat(a, b);
      const std::string want = source.substr(0, la) + source.substr(3, lb);
      ASSERT_EQ(size_t(ab->length), want.size()) << la << "+" << lb;
      ASSERT_EQ(std::string(ab->text, size_t(ab->length)), want) << la << "+" << lb;
      ASSERT_EQ(ab->text[ab->length], 0) << la << "+" << lb;
      for (RefString* s : {a, b, ab}) RefString_Release(s);
    }
  }
  RefString* zeros = RefString_InitCopyN("a\0b", 3);
  RefString* twice = RefString_Concat(zeros, zeros);
  EXPECT_EQ(twice->length, 6);
  EXPECT_EQ(std::memcmp(twice->text, "a\0ba\0b", 7), 0);
  RValue x, y, r;
  RValue_MakeStringN(&x, "a\0b", 3);
  RValue_MakeStringN(&y, "c", 1);
  RValue_MakeUndefined(&r);
  RValue_Add(&r, &x, &y);
  ASSERT_EQ(r.Kind(), VALUE_STRING);
  EXPECT_EQ(std::string(r.str->text, size_t(r.str->length)), std::string("a\0bc", 4));
  RValue_Add(&r, &r, &x);  // the result is also the left side
  EXPECT_EQ(std::string(r.str->text, size_t(r.str->length)), std::string("a\0bca\0b", 7));
  for (RValue* v : {&x, &y, &r}) RValue_Free(v);
  for (RefString* s : {zeros, twice}) RefString_Release(s);
}

// Joins into a result that may reuse its own record: a record another value shares never
// changes, and the result may be either side.
TEST(RValueString, JoiningIntoAResultKeepsEverySharerAndSideIntact) {
  RValue r, keep, x, y, longText;
  RValue_MakeUndefined(&r);
  RValue_MakeUndefined(&keep);
  RValue_MakeString(&x, "x");
  RValue_MakeString(&y, "yy");
  RValue_MakeString(&longText, "a text longer than the blocks a short record lives in, by far");
  struct Step {
    const char* what;
    RValue* a;  // null: the result itself
    RValue* b;
    bool keepFirst;  // keep := r before the join
    const char* want;
  } steps[] = {
      {"into an undefined result", &x, &y, false, "xyy"},
      {"over a result another value shares", &y, &x, true, "yyx"},
      {"appending to the result", nullptr, &x, false, "yyxx"},
      {"the result on the right", &y, nullptr, false, "yyyyxx"},
      {"the result on both sides", nullptr, nullptr, false, "yyyyxxyyyyxx"},
      {"growing past its block", nullptr, &longText, false,
       "yyyyxxyyyyxxa text longer than the blocks a short record lives in, by far"},
      {"shrinking back", &x, &x, false, "xx"},
  };
  for (const Step& st : steps) {
    if (st.keepFirst) RValue_Assign(&keep, &r);
    RValue_JoinStrings(&r, st.a ? st.a : &r, st.b ? st.b : &r);
    EXPECT_STREQ(RValue_GetCString(&r), st.want) << st.what;
    EXPECT_EQ(r.str->length, int32_t(std::strlen(st.want))) << st.what;
  }
  EXPECT_STREQ(RValue_GetCString(&keep), "xyy") << "the shared record was not rewritten";
  EXPECT_STREQ(RValue_GetCString(&x), "x");
  EXPECT_STREQ(RValue_GetCString(&y), "yy");
  for (RValue* v : {&r, &keep, &x, &y, &longText}) RValue_Free(v);
}

// One-byte texts share one record each; a join into a value holding one never rewrites
// the shared text.
TEST(RValueString, OneByteTextsShareARecordThatJoinsNeverRewrite) {
  RValue a, b, c, tail;
  RValue_MakeUndefined(&a);
  RValue_MakeUndefined(&b);
  RValue_MakeUndefined(&c);
  RValue_MakeString(&tail, "rst");
  RValue_SetStringN(&a, "q", 1);
  RValue_SetStringN(&b, "qz", 1);
  EXPECT_EQ(a.str, b.str) << "one record for the text q";
  RValue_JoinStrings(&a, &a, &tail);
  EXPECT_STREQ(RValue_GetCString(&a), "qrst");
  EXPECT_STREQ(RValue_GetCString(&b), "q");
  RValue_SetStringN(&c, "q", 1);
  EXPECT_STREQ(RValue_GetCString(&c), "q");
  EXPECT_EQ(c.str->length, 1);
  for (RValue* v : {&a, &b, &c, &tail}) RValue_Free(v);
}

// Records of many sizes made and released in turn (their blocks are reused) keep their
// own texts, also when the last reference goes on another thread than the one that
// made them.
TEST(RValueString, RecordsOfEverySizeKeepTheirTextsWhileBlocksAreReused) {
  const size_t lengths[] = {0, 1, 7, 8, 9, 31, 39, 40, 41, 71, 72, 73, 103, 104, 105, 200, 1000};
  auto textOf = [](size_t length, int round) { return std::string(length, char('a' + (round + length) % 26)); };
  std::vector<RefString*> live;
  for (int round = 0; round < 4; ++round) {
    for (size_t length : lengths) live.push_back(RefString_InitCopy(textOf(length, round).c_str()));
    // Release every other record of this round, then make this round's texts again.
    for (size_t i = live.size() - std::size(lengths); i < live.size(); i += 2) {
      RefString_Release(live[i]);
      live[i] = RefString_InitCopy(textOf(lengths[i % std::size(lengths)], round).c_str());
    }
  }
  for (size_t i = 0; i < live.size(); ++i) {
    const size_t length = lengths[i % std::size(lengths)];
    ASSERT_EQ(size_t(live[i]->length), length) << i;
    ASSERT_EQ(std::string(live[i]->text), textOf(length, int(i / std::size(lengths)))) << i;
  }
  std::thread other([&live] {
    for (RefString* s : live) RefString_Release(s);
    RefString* own = RefString_InitCopy("made and dropped here");
    RefString_Release(own);
  });
  other.join();
  RefString* after = RefString_InitCopy("after");
  EXPECT_STREQ(after->text, "after");
  RefString_Release(after);
}

TEST(RValueString, NullRecordGivesNullTextAndReleasesNothing) {
  RValue v;
  v.kind = VALUE_STRING;
  v.str = nullptr;
  EXPECT_EQ(RValue_GetCString(&v), nullptr);
  RValue_Free(&v);
  RValue n;
  RValue_MakeReal(&n, 1);
  EXPECT_EQ(RValue_GetCString(&n), nullptr);
}

TEST(RValueString, SetStringFromItsOwnTextIsSafe) {
  RValue v;
  RValue_MakeString(&v, "self");
  RValue_SetString(&v, RValue_GetCString(&v));
  EXPECT_STREQ(RValue_GetCString(&v), "self");
  RValue_Free(&v);
}

TEST(RValueString, SetRefStringAddsAReferenceWithoutCopying) {
  RefString* s = RefString_InitCopy("shared");
  RValue v;
  RValue_SetRefString(&v, s);
  EXPECT_EQ(v.str, s);
  EXPECT_EQ(s->refCount, 2);
  RValue_Free(&v);
  EXPECT_EQ(s->refCount, 1);
  EXPECT_EQ(RefString_Unref(s), nullptr);
}

TEST(RValueAssign, SelfAssignmentKeepsTheValue) {
  RValue a;
  RValue_MakeString(&a, "x");
  RValue_Assign(&a, &a);
  EXPECT_STREQ(RValue_GetCString(&a), "x");
  EXPECT_EQ(a.str->refCount, 1);
  RValue_Free(&a);
}

TEST(RValueAssign, SameArrayRecordStaysCountedOncePerHolder) {
  RValue a;
  MakeList(&a, {1, 2});
  RValue b;
  RValue_Copy(&b, &a);
  RefArray* rec = a.arr;
  RValue_Assign(&b, &a);
  EXPECT_EQ(b.arr, rec);
  EXPECT_EQ(rec->refCount, 2);
  RValue_Free(&a);
  EXPECT_EQ(rec->refCount, 1);
  EXPECT_EQ(At(b, 1), 2.0);
  RValue_Free(&b);
}

TEST(RValueAssign, FromAnElementOfTheDestinationsOwnArray) {
  // a = a[0], where a[0] is the only holder of a string and of a nested array.
  RValue a;
  RValue_MakeArray(&a);
  RValue_SetString(RValue_ElementPtrForWrite(&a, 0), "inner");
  RValue_Assign(&a, RValue_ElementPtr(&a, 0));
  EXPECT_STREQ(RValue_GetCString(&a), "inner");
  RValue_Free(&a);

  RValue b;
  RValue_MakeArray(&b);
  RValue inner;
  MakeList(&inner, {7, 8});
  RValue_SetIndexed(&b, &inner, 0);
  RValue_Free(&inner);
  RValue_Assign(&b, RValue_ElementPtr(&b, 0));
  ASSERT_EQ(b.Kind(), VALUE_ARRAY);
  EXPECT_EQ(At(b, 1), 8.0);
  EXPECT_EQ(b.arr->refCount, 1);
  RValue_Free(&b);
}

TEST(RValuePtr, OwnedPointeeIsDeletedOnceAndBorrowedOneNever) {
  int deletes = 0;
  {
    RValue v, copy;
    RValue_MakeOwnedPtr(&v, new Tracked(&deletes));
    RValue_Copy(&copy, &v);  // a copy borrows
    RValue_Free(&copy);
    EXPECT_EQ(deletes, 0);
    RValue_Free(&v);
    EXPECT_EQ(deletes, 1);
  }
  Tracked plain(&deletes);
  RValue p;
  RValue_MakePtr(&p, &plain);
  RValue_Free(&p);
  EXPECT_EQ(deletes, 1);
}

// ---- copy-on-write ----------------------------------------------------------------------

TEST(RValueArray, WriteThroughTheOwnerIsSeenBySharers) {
  RValue a;
  MakeList(&a, {1, 2, 3});
  RValue b;
  RValue_Copy(&b, &a);  // owner stays a
  RValue five;
  RValue_MakeReal(&five, 5);
  RValue_SetIndexed(&a, &five, 0);
  EXPECT_EQ(a.arr, b.arr);
  EXPECT_EQ(At(b, 0), 5.0);
  RValue_Free(&a);
  RValue_Free(&b);
}

TEST(RValueArray, WriteThroughANonOwnerCopiesFirst) {
  RValue a;
  MakeList(&a, {1, 2, 3});
  RValue b;
  RValue_Copy(&b, &a);
  RValue nine;
  RValue_MakeReal(&nine, 9);
  RValue_SetIndexed(&b, &nine, 0);
  EXPECT_NE(a.arr, b.arr);
  EXPECT_EQ(At(a, 0), 1.0);
  EXPECT_EQ(At(b, 0), 9.0);
  EXPECT_EQ(At(b, 2), 3.0);
  EXPECT_EQ(a.arr->refCount, 1);
  EXPECT_EQ(b.arr->owner, &b);
  // The ElementPtrForWrite path copies the same way.
  RValue c;
  RValue_Copy(&c, &a);
  RValue_SetReal(RValue_ElementPtrForWrite(&c, 1), 4);
  EXPECT_EQ(At(a, 1), 2.0);
  EXPECT_EQ(At(c, 1), 4.0);
  RValue_Free(&a);
  RValue_Free(&b);
  RValue_Free(&c);
}

TEST(RValueArray, SoleHolderNeverCopies) {
  RValue a;
  MakeList(&a, {1});
  RValue b;
  RValue_Copy(&b, &a);
  RValue_Free(&a);  // owner gone: b holds it alone, without owning it
  RefArray* rec = b.arr;
  EXPECT_EQ(rec->owner, nullptr);
  RValue_SetReal(RValue_ElementPtrForWrite(&b, 0), 2);
  EXPECT_EQ(b.arr, rec);
  EXPECT_EQ(At(b, 0), 2.0);
  RValue_Free(&b);
}

TEST(RValueArray, CopyFromAnOwnerlessRecordMakesTheSourceTheOwner) {
  RValue a;
  MakeList(&a, {1});
  RValue b, c;
  RValue_Copy(&b, &a);
  RValue_Free(&a);
  RValue_Copy(&c, &b);
  EXPECT_EQ(b.arr->owner, &b);
  RValue_Free(&b);
  RValue_Free(&c);
}

TEST(RValueArray, StoringAnArrayIntoItselfKeepsOneRecord) {
  RValue a;
  MakeList(&a, {1});
  RefArray* rec = a.arr;
  RValue_SetIndexed(&a, &a, 1);
  EXPECT_EQ(a.arr, rec);
  EXPECT_EQ(Text(a), "{ { 1,{ undefined } },  }");
  // Break the cycle so the record can go.
  RValue zero;
  RValue_MakeReal(&zero, 0);
  RValue_SetIndexed(&a, &zero, 1);
  EXPECT_EQ(rec->refCount, 1);
  RValue_Free(&a);
}

TEST(RValueArray, StoringAnElementOfTheSameArrayWhileItGrows) {
  RValue a;
  RValue_MakeArray(&a);
  RValue_SetString(RValue_ElementPtrForWrite(&a, 0), "first");
  RValue_SetIndexed(&a, RValue_ElementPtr(&a, 0), 5000);  // growth moves the source
  RValue_SetIndexed(&a, RValue_ElementPtr(&a, 0), 0);     // storing over itself
  EXPECT_STREQ(RValue_GetCString(RValue_ElementPtr(&a, 5000)), "first");
  EXPECT_STREQ(RValue_GetCString(RValue_ElementPtr(&a, 0)), "first");
  RValue_Free(&a);
}

// Stores into the first row of an owned array (the interpreter's a[i] = x) count every
// reference they make and drop; the record is gone once the last holder lets go.
TEST(RValueArray, StoresIntoTheFirstRowCountReferences) {
  RValue text, number, a, inner;
  RValue_MakeString(&text, "kept");
  RValue_MakeReal(&number, 3);
  RValue_MakeArray(&a);
  RValue_MakeArray(&inner);
  RefString* s = text.str;
  struct Step {
    const char* what;
    RValue* source;
    int32_t index;
    int32_t textCount;  // references of the text record afterwards
    int32_t length;     // row 0's length afterwards
  } steps[] = {
      {"appending the text", &text, 0, 2, 1},
      {"appending it again, past a gap", &text, 4, 3, 5},
      {"a number over the first copy", &number, 0, 2, 5},
      {"an array over the second copy", &inner, 4, 1, 5},
      {"the text into the gap", &text, 2, 2, 5},
  };
  for (const Step& st : steps) {
    RValue_SetIndexed(&a, st.source, st.index);
    EXPECT_EQ(s->refCount, st.textCount) << st.what;
    EXPECT_EQ(a.arr->rows[0].length, st.length) << st.what;
  }
  EXPECT_EQ(RValue_ElementPtr(&a, 0)->real, 3.0);
  EXPECT_EQ(RValue_ElementPtr(&a, 1)->Kind(), VALUE_NUMBER);
  EXPECT_EQ(RValue_ElementPtr(&a, 4)->arr, inner.arr);
  EXPECT_EQ(inner.arr->refCount, 2);
  RValue_Free(&a);
  EXPECT_EQ(s->refCount, 1);
  EXPECT_EQ(inner.arr->refCount, 1);
  RValue_Free(&inner);
  RValue_Free(&text);
}

TEST(RValueArray, WritingGrowsRowsAndColumnsWithZeros) {
  RValue v;
  RValue_MakeUndefined(&v);
  RValue_SetReal(RValue_ElementPtrForWrite(&v, 5), 1);
  ASSERT_EQ(v.Kind(), VALUE_ARRAY);
  EXPECT_EQ(v.arr->rowCount, 1);
  ASSERT_EQ(v.arr->rows[0].length, 6);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(v.arr->rows[0].items[i].Kind(), VALUE_NUMBER);
    EXPECT_EQ(v.arr->rows[0].items[i].real, 0.0);
  }
  RValue_Free(&v);

  RValue w;
  RValue_MakeString(&w, "replaced");  // a non-array becomes one
  RValue_SetReal(RValue_ElementPtrForWrite(&w, ArrayIndex(2, 3)), 1);
  EXPECT_EQ(w.arr->rowCount, 3);
  EXPECT_EQ(w.arr->rows[0].length, 0);
  EXPECT_EQ(w.arr->rows[1].length, 0);
  EXPECT_EQ(w.arr->rows[2].length, 4);
  RValue_Free(&w);
}

// Appending one element at a time keeps room ahead (no copy per element); elements past
// the length read as zero whether the row grew into fresh room or into kept room, and a
// copy of a grown row holds exactly its elements.
TEST(RValueArray, AppendingKeepsRoomAndNewElementsAreZero) {
  RValue a;
  RValue_MakeArray(&a);
  for (int i = 0; i < 1000; ++i) RValue_SetReal(RValue_ElementPtrForWrite(&a, i), i);
  const RefArrayRow& row = a.arr->rows[0];
  ASSERT_EQ(row.length, 1000);
  EXPECT_GE(row.capacity, row.length);
  EXPECT_LT(row.capacity, 2000);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(row.items[i].real, i);
  RValue_SetReal(RValue_ElementPtrForWrite(&a, 1003), 7);  // skips three: zeros
  for (int i = 1000; i < 1003; ++i) {
    EXPECT_EQ(a.arr->rows[0].items[i].Kind(), VALUE_NUMBER);
    EXPECT_EQ(a.arr->rows[0].items[i].real, 0.0);
  }
  RValue b;
  RValue_Copy(&b, &a);
  RValue x;
  RValue_MakeReal(&x, -1);
  RValue_SetIndexed(&b, &x, 1004);  // b does not own the record: it copies, then grows
  EXPECT_EQ(b.arr->rows[0].length, 1005);
  EXPECT_EQ(a.arr->rows[0].length, 1004);
  EXPECT_EQ(b.arr->rows[0].items[999].real, 999.0);
  RValue_Free(&b);
  RValue_Free(&a);
}

TEST(RValueArray, NegativeColumnStoresNothingAndFillsTheIndexError) {
  RValue a;
  MakeList(&a, {1, 2});
  RValue x;
  RValue_MakeReal(&x, 3);
  g_AccessError.index.set = false;
  RValue_SetIndexed(&a, &x, -1);  // row 0, column -1
  EXPECT_TRUE(g_AccessError.index.set);
  EXPECT_EQ(g_AccessError.index.row, 0);
  EXPECT_EQ(g_AccessError.index.column, -1);
  EXPECT_EQ(g_AccessError.index.rowLength, 2);
  EXPECT_EQ(a.arr->rows[0].length, 2);
  EXPECT_EQ(RValue_ElementPtrForWrite(&a, -1), nullptr);
  RValue_Free(&a);
}

TEST(RValueArray, ReadOutOfRangeGivesZeroAndTheIndexError) {
  RValue a;
  MakeList(&a, {1, 2, 3});
  RValue r;
  RValue_MakeString(&r, "old");
  g_AccessError.index.set = false;
  EXPECT_FALSE(RValue_GetIndexed(&r, &a, 3));
  EXPECT_EQ(r.Kind(), VALUE_NUMBER);
  EXPECT_EQ(r.real, 0.0);
  EXPECT_TRUE(g_AccessError.index.set);
  EXPECT_EQ(g_AccessError.index.row, 0);
  EXPECT_EQ(g_AccessError.index.column, 3);
  EXPECT_EQ(g_AccessError.index.rowCount, 1);
  EXPECT_EQ(g_AccessError.index.rowLength, 3);
  EXPECT_FALSE(RValue_GetIndexed(&r, &a, ArrayIndex(4, 0)));
  EXPECT_EQ(g_AccessError.index.rowLength, -1);
  EXPECT_TRUE(RValue_GetIndexed(&r, &a, 2));
  EXPECT_EQ(r.real, 3.0);
  EXPECT_TRUE(RValue_GetIndexed(&r, &a, ARRAY_INDEX_NONE));
  EXPECT_EQ(r.arr, a.arr);
  RValue_Free(&r);
  RValue_Free(&a);
}

TEST(RValueArray, ReadingAnElementIntoItsOwnArrayValue) {
  RValue a;
  RValue_MakeArray(&a);
  RValue_SetString(RValue_ElementPtrForWrite(&a, 0), "only");
  EXPECT_TRUE(RValue_GetIndexed(&a, &a, 0));  // a = a[0]
  EXPECT_STREQ(RValue_GetCString(&a), "only");
  RValue_Free(&a);
}

TEST(RValueArray, IndexErrorsAreFatal) {
  struct Case {
    int32_t index;
    bool array;
    const char* message;
  } cases[] = {
      {0, false, "trying to index variable that is not an array"},
      {ArrayIndex(1, 0), true, "first index out of bounds request 1 maximum size is 1"},
      {-1, true, "second index out of bounds request 0,-1 maximum size is 2"},
      {2, true, "second index out of bounds request 0,2 maximum size is 2"},
  };
  for (const Case& c : cases) {
    ErrorCapture errors;
    RValue v;
    if (c.array) MakeList(&v, {1, 2});
    RValue* e = RValue_Index(&v, c.index);
    EXPECT_TRUE(errors.One(c.message)) << c.index;
    EXPECT_EQ(errors.exitCodes, std::vector<int>{1});
    if (c.array) {
      EXPECT_EQ(e, nullptr);
    }
    RValue_Free(&v);
  }
  ErrorCapture errors;
  RValue unset;
  RValue_MakeUnset(&unset);
  EXPECT_EQ(RValue_ElementPtr(&unset, 0), nullptr);
  EXPECT_TRUE(errors.One("ARRAY argument is unset"));
  RValue n, r;
  RValue_MakeReal(&n, 4);
  errors.Clear();
  EXPECT_TRUE(RValue_GetIndexed(&r, &n, 1));
  EXPECT_TRUE(errors.One("trying to index a variable which is not an array"));
}

TEST(RValueArray, ReleasingTheLastHolderReleasesNestedValues) {
  RValue inner;
  RValue_MakeString(&inner, "nested");
  RefString* s = inner.str;
  RValue mid;
  RValue_MakeArray(&mid);
  RValue_SetIndexed(&mid, &inner, 0);
  RValue outer;
  RValue_MakeArray(&outer);
  RValue_SetIndexed(&outer, &mid, ArrayIndex(1, 1));
  RValue_Free(&mid);
  EXPECT_EQ(s->refCount, 2);
  RValue holder;
  RValue_Copy(&holder, &outer);
  RValue_Free(&outer);  // not the last: only a decrement
  EXPECT_EQ(s->refCount, 2);
  RValue_Free(&holder);
  EXPECT_EQ(s->refCount, 1);  // only `inner` still holds the text
  RValue_Free(&inner);
}

// ---- save-buffer record -----------------------------------------------------------------

namespace {

// A byte buffer with the item encoding a save buffer uses (little-endian, strings
// zero-terminated, a null string as a single 0xff byte).
class ByteBuffer : public IValueBuffer {
public:
  std::vector<uint8_t> bytes;
  size_t at = 0;
  std::string lastString;

  void WriteInt32(int32_t v) override { Put(&v, 4); }
  void WriteReal(double v) override { Put(&v, 8); }
  void WriteInt64(int64_t v) override { Put(&v, 8); }
  void WriteString(const char* text) override {
    if (!text) {
      bytes.push_back(0xff);
      return;
    }
    Put(text, std::strlen(text) + 1);
  }
  bool ReadInt32(int32_t* v) override { return Get(v, 4); }
  bool ReadReal(double* v) override { return Get(v, 8); }
  bool ReadInt64(int64_t* v) override { return Get(v, 8); }
  bool ReadString(const char** text) override {
    if (at < bytes.size() && bytes[at] == 0xff) {
      ++at;
      *text = nullptr;
      return true;
    }
    const void* z = at < bytes.size() ? std::memchr(&bytes[at], 0, bytes.size() - at) : nullptr;
    if (!z) return false;
    lastString.assign(reinterpret_cast<const char*>(&bytes[at]));
    at += lastString.size() + 1;
    *text = lastString.c_str();
    return true;
  }
  size_t BytesLeft() const override { return bytes.size() - at; }

private:
  void Put(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  bool Get(void* p, size_t n) {
    if (bytes.size() - at < n) return false;
    std::memcpy(p, &bytes[at], n);
    at += n;
    return true;
  }
};

}  // namespace

TEST(RValueSerialise, RoundTripKeepsEveryStoredKind) {
  RValue v;
  RValue_MakeArray(&v);
  RValue_SetReal(RValue_ElementPtrForWrite(&v, 0), 2.5);
  RValue_SetBool(RValue_ElementPtrForWrite(&v, 1), true);
  RValue_SetString(RValue_ElementPtrForWrite(&v, 2), "text");
  RValue_SetInt32(RValue_ElementPtrForWrite(&v, 3), -7);
  RValue_SetInt64(RValue_ElementPtrForWrite(&v, 4), INT64_C(1) << 40);
  RValue_SetPtr(RValue_ElementPtrForWrite(&v, 5), &v);
  RValue_SetNull(RValue_ElementPtrForWrite(&v, 6));
  RValue nested;
  MakeList(&nested, {4, 5});
  RValue_SetIndexed(&v, &nested, ArrayIndex(1, 0));
  RValue_Free(&nested);

  ByteBuffer buf;
  RValue_Serialise(&v, &buf);
  RValue back;
  ASSERT_TRUE(RValue_DeSerialise(&back, &buf));
  EXPECT_EQ(buf.BytesLeft(), 0u);
  ASSERT_EQ(back.Kind(), VALUE_ARRAY);
  EXPECT_EQ(back.arr->owner, &back);
  RValue* e = back.arr->rows[0].items;
  EXPECT_EQ(e[0].real, 2.5);
  EXPECT_EQ(e[1].Kind(), VALUE_BOOL);
  EXPECT_STREQ(RValue_GetCString(&e[2]), "text");
  EXPECT_EQ(e[3].Kind(), VALUE_INT32);
  EXPECT_EQ(e[3].v32, -7);
  EXPECT_EQ(e[4].v64, INT64_C(1) << 40);
  EXPECT_EQ(e[5].Kind(), VALUE_PTR);
  EXPECT_EQ(e[5].ptr, nullptr);  // an address from another run reads back as null
  EXPECT_EQ(e[6].Kind(), VALUE_NULL);
  EXPECT_EQ(back.arr->rows[1].items[0].arr->rows[0].items[1].real, 5.0);
  RValue_Free(&back);
  RValue_Free(&v);
}

TEST(RValueSerialise, CutOrLyingRecordsFailWithoutOverreading) {
  RValue v;
  MakeList(&v, {1, 2, 3});
  ByteBuffer full;
  RValue_Serialise(&v, &full);
  RValue_Free(&v);
  for (size_t cut = 0; cut < full.bytes.size(); ++cut) {
    ByteBuffer part;
    part.bytes.assign(full.bytes.begin(), full.bytes.begin() + long(cut));
    RValue back;
    EXPECT_FALSE(RValue_DeSerialise(&back, &part)) << cut;
    RValue_Free(&back);
  }
  // A row count far beyond the bytes there is refused before anything is allocated.
  ByteBuffer lie;
  lie.WriteInt32(VALUE_ARRAY);
  lie.WriteInt32(0x7fffffff);
  RValue back;
  EXPECT_FALSE(RValue_DeSerialise(&back, &lie));
  RValue_Free(&back);
}

TEST(RValueSerialise, ARecordCannotForgeMarksOrPayloadlessKinds) {
  struct Case { uint32_t kindWord; uint32_t kind; } cases[] = {
      {VALUE_NUMBER | RVALUE_MARK_DS_LIST, VALUE_NUMBER},  // container mark dropped
      {VALUE_OBJECT, VALUE_UNDEFINED},                      // no payload: undefined
      {VALUE_ITERATOR, VALUE_UNDEFINED},
      {VALUE_NULL, VALUE_NULL},
      {VALUE_UNSET, VALUE_UNSET},
  };
  for (const Case& c : cases) {
    ByteBuffer buf;
    buf.WriteInt32(int32_t(c.kindWord));
    if ((c.kindWord & RVALUE_KIND_MASK) == VALUE_NUMBER) buf.WriteReal(2.0);
    RValue back;
    ASSERT_TRUE(RValue_DeSerialise(&back, &buf)) << std::hex << c.kindWord;
    EXPECT_EQ(back.kind, c.kind) << std::hex << c.kindWord;
    RValue_Free(&back);
  }
}

TEST(RValueSerialise, AnArrayHoldingItselfIsWrittenOnce) {
  RValue a;
  MakeList(&a, {1});
  RValue_SetIndexed(&a, &a, 1);
  ByteBuffer buf;
  RValue_Serialise(&a, &buf);
  RValue back;
  ASSERT_TRUE(RValue_DeSerialise(&back, &buf));
  EXPECT_EQ(RValue_ArrayLength(&back), 2);
  EXPECT_EQ(back.arr->rows[0].items[1].arr->rowCount, 0);
  RValue zero;
  RValue_MakeReal(&zero, 0);
  RValue_SetIndexed(&a, &zero, 1);
  RValue_Free(&a);
  RValue_Free(&back);
}
