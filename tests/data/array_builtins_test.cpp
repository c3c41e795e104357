// Array builtins, type tests and conversions: shared-record writes, index messages,
// equality within the math epsilon, creation and copying, whole-kind-word tests.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/array_builtins.h"
#include "misc_families.h"

using namespace mathtest;

namespace {

// The temporary values hold plain numbers, which own nothing, so they need no release after the
// array is built. The caller frees the returned array.
RValue Array(std::vector<double> items) {
  std::vector<RValue> values;
  for (double d : items) values.push_back(Real(d));
  RValue a;
  RValue_MakeUndefined(&a);
  Array_NewFromValues(&a, int(values.size()), values.data());
  return a;
}

// A second reference to the same record, as a builtin argument (Call releases it).
RValue Ref(const RValue& a) {
  RValue r;
  RValue_Copy(&r, &a);
  return r;
}

// Gives an empty list for a value that is not an array, a null record or a row past the end, so an
// empty result alone does not prove that the row exists.
std::vector<double> Items(const RValue& a, int32_t row = 0) {
  std::vector<double> out;
  if (a.Kind() != VALUE_ARRAY || !a.arr || row >= a.arr->rowCount) return out;
  const RefArrayRow& r = a.arr->rows[row];
  for (int32_t i = 0; i < r.length; ++i) out.push_back(RValue_ToReal(&r.items[i]));
  return out;
}

class ArrayBuiltins : public misctest::MiscTest {};

TEST_F(ArrayBuiltins, SetWritesIntoTheSharedRecordAndGrows) {
  RValue a = Array({1, 2, 3});
  RValue b = Ref(a);  // another variable holding the same array
  // Writing index 5 of a three-element array grows it to six, and the skipped elements 3 and 4
  // become numbers.
  Call("array_set", {Ref(a), Real(5), Text("x")});
  EXPECT_EQ(FatalCount(), 0);
  // The write went into the record itself, not a copy, so both variables still point to the same
  // one and b sees the change.
  ASSERT_EQ(b.arr, a.arr);
  ASSERT_EQ(a.arr->rows[0].length, 6);
  for (int i : {3, 4}) EXPECT_EQ(a.arr->rows[0].items[i].kind, VALUE_NUMBER) << i;
  EXPECT_STREQ(RValue_GetCString(&a.arr->rows[0].items[5]), "x");
  RValue_Free(&b);
  RValue_Free(&a);
}

TEST_F(ArrayBuiltins, NegativeIndexReportsRowColumnAndExtent) {
  RValue a = Array({1, 2, 3});
  Call("array_set", {Ref(a), Real(-1), Real(9)});
  EXPECT_EQ(FatalCount(), 1);
  // The first pair is the row and column asked for, the second the number of rows and the length
  // of that row: one row of three elements here.
  EXPECT_NE(LastError().find("array_set :: variable Index [0,-1] out of range [1,3]"), std::string::npos)
      << LastError();
  // The rejected write must leave the array as it was.
  EXPECT_EQ(Items(a), (std::vector<double>{1, 2, 3}));
  RValue_Free(&a);
}

TEST_F(ArrayBuiltins, EachBuiltinNamesItselfInItsMessages) {
  struct Case {
    const char* name;
    // For the set builtins the last number is the value to store, not an index: {3, 3, 0} stores 0
    // at row 3, column 3.
    std::vector<double> indices;  // after the array argument
    // The 2D builtins are registered with a capital D but report themselves with a small one.
    // Where the row does not exist, the length is given as -1, as in [1,-1].
    const char* message;
  } cases[] = {
      {"array_get", {7}, "array_get :: Index [0,7] out of range [1,2]"},
      {"array_set_pre", {-2, 0}, "array_set_pre :: variable Index [0,-2] out of range [1,2]"},
      {"array_set_post", {4, 0}, "array_set_post :: variable Index [0,4] out of range [1,2]"},
      {"array_get_2D", {1, 0}, "array_get_2d :: variable Index [1,0] out of range [1,-1]"},
      {"array_set_2D_pre", {0, -1, 0}, "array_set_2d_pre :: variable Index [0,-1] out of range [1,2]"},
      {"array_set_2D_post", {3, 3, 0}, "array_set_2d_post :: variable Index [3,3] out of range [1,-1]"},
  };
  for (const Case& c : cases) {
    // Run by hand to clear the fatal count and the error state, so that each case can expect
    // exactly one error of its own.
    SetUp();
    RValue a = Array({1, 2});
    // Call releases its arguments, so the array goes in as a second reference and the test still
    // owns `a`.
    std::vector<RValue> args{Ref(a)};
    for (double d : c.indices) args.push_back(Real(d));
    RValue r = Call(c.name, args);
    RValue_Free(&r);
    EXPECT_EQ(FatalCount(), 1) << c.name;
    EXPECT_NE(LastError().find(c.message), std::string::npos) << c.name << ": " << LastError();
    RValue_Free(&a);
  }
}

TEST_F(ArrayBuiltins, ArgumentChecksPickTheirMessage) {
  struct Case {
    const char* name;
    bool array;  // argument 0 is an array
    // Counts argument 0 as well. Each case breaks a single rule, either the count or the type of
    // argument 0, so the expected message does not depend on which check runs first.
    int argc;
    // The pre and post forms answer under the plain name here: array_set_pre complains as
    // array_set.
    const char* message;
  } cases[] = {
      {"array_get", false, 2, "array_get :: argument 0 is not an array"},
      {"array_set", false, 3, "array_set :: argument 0 is not an array"},
      {"array_set", true, 2, "array_set :: takes 3 arguments"},
      {"array_set_pre", true, 4, "array_set :: takes 3 arguments"},
      {"array_get_2D", true, 2, "array_get_2D :: takes 3 arguments"},
      {"array_get_2D", false, 3, "array_get_2D :: argument 0 is not an array"},
      {"array_set_2D", true, 3, "array_set_2d :: takes 4 arguments"},
      {"array_set_2D_post", false, 4, "array_set_2d :: argument 0 is not an array"},
      {"array_equals", true, 1, "array_equals :: takes 2 arguments"},
      {"array_copy", true, 4, "array_copy :: takes 5 arguments"},
  };
  for (const Case& c : cases) {
    SetUp();
    std::vector<RValue> args;
    args.push_back(c.array ? Array({1}) : Real(4));
    for (int i = 1; i < c.argc; ++i) args.push_back(Real(0));
    RValue r = Call(c.name, args);
    RValue_Free(&r);
    EXPECT_EQ(FatalCount(), 1) << c.name;
    EXPECT_NE(LastError().find(c.message), std::string::npos) << c.name << ": " << LastError();
  }
}

TEST_F(ArrayBuiltins, ReadsAndPreAndPostResults) {
  RValue a = Array({10, 20, 30});
  EXPECT_EQ(CallReal("array_get", {Ref(a), Real(1.9)}), 20.0);  // truncated index
  // The pre form returns the value just stored, 11, while the post form below returns the one it
  // replaced, 30.
  EXPECT_EQ(CallReal("array_set_pre", {Ref(a), Real(0), Real(11)}), 11.0);
  EXPECT_EQ(CallReal("array_set_post", {Ref(a), Real(2), Real(33)}), 30.0);
  EXPECT_EQ(Items(a), (std::vector<double>{11, 20, 33}));

  // Row 1 does not exist yet. Writing its column 2 creates the row, and columns 0 and 1 before it
  // read as 0.
  Call("array_set_2D", {Ref(a), Real(1), Real(2), Real(7)});
  ASSERT_EQ(a.arr->rowCount, 2);
  EXPECT_EQ(Items(a, 1), (std::vector<double>{0, 0, 7}));
  EXPECT_EQ(CallReal("array_get_2D", {Ref(a), Real(1), Real(2)}), 7.0);  // flat index 32002
  // The same element through a flat index: row 1 times 32000 plus column 2 is 32002.
  EXPECT_EQ(CallReal("array_get", {Ref(a), Real(32002)}), 7.0);
  EXPECT_EQ(CallReal("array_set_2D_post", {Ref(a), Real(1), Real(2), Real(8)}), 7.0);
  EXPECT_EQ(CallReal("array_set_2D_pre", {Ref(a), Real(1), Real(0), Real(9)}), 9.0);
  EXPECT_EQ(Items(a, 1), (std::vector<double>{9, 0, 8}));
  EXPECT_EQ(FatalCount(), 0);
  RValue_Free(&a);
}

TEST_F(ArrayBuiltins, LengthsAndHeight) {
  RValue a = Array({1, 2, 3});
  // Row 2 is the third row, so the height becomes 3. Row 1 is created empty between the two, and
  // column 4 gives row 2 a length of 5.
  Call("array_set_2D", {Ref(a), Real(2), Real(4), Real(1)});
  EXPECT_EQ(CallReal("array_length_1d", {Ref(a)}), 3.0);
  EXPECT_EQ(CallReal("array_length", {Ref(a)}), 3.0);
  EXPECT_EQ(CallReal("array_length_2d", {Ref(a), Real(1)}), 0.0);
  EXPECT_EQ(CallReal("array_length_2d", {Ref(a), Real(2)}), 5.0);
  // A row outside the array has length 0 and raises no error, unlike reading an element there.
  EXPECT_EQ(CallReal("array_length_2d", {Ref(a), Real(-1)}), 0.0);
  EXPECT_EQ(CallReal("array_length_2d", {Ref(a), Real(3)}), 0.0);
  EXPECT_EQ(CallReal("array_height_2d", {Ref(a)}), 3.0);
  EXPECT_EQ(CallReal("array_height_2d", {Ref(a), Real(0)}), 0.0);  // only with one argument
  // Values that are not arrays also have length 0, without an error.
  EXPECT_EQ(CallReal("array_length_1d", {Real(5)}), 0.0);
  EXPECT_EQ(CallReal("array_length_1d", {Text("abc")}), 0.0);
  EXPECT_EQ(FatalCount(), 0);
  RValue_Free(&a);
}

TEST_F(ArrayBuiltins, EqualsComparesElementsWithinTheEpsilon) {
  struct Case {
    std::vector<double> a, b;
    bool equal;
  } cases[] = {
      {{1, 2}, {1, 2.000001}, true},
      {{1, 2}, {1, 2.001}, false},
      {{1, 2}, {1, 2, 3}, false},
      {{}, {}, true},
  };
  // A difference of 0.000001 counts as equal and 0.001 does not; different lengths are unequal
  // whatever the shared elements hold.
  for (const Case& c : cases) {
    RValue r = Call("array_equals", {Array(c.a), Array(c.b)});
    EXPECT_EQ(r.kind, VALUE_BOOL);
    EXPECT_EQ(r.real != 0.0, c.equal) << c.a.size() << " vs " << c.b.size();
  }
  // Rows are compared row by row.
  RValue a = Array({1});
  RValue b = Array({1});
  Call("array_set_2D", {Ref(a), Real(1), Real(0), Real(5)});
  Call("array_set_2D", {Ref(b), Real(1), Real(0), Real(6)});
  RValue r = Call("array_equals", {Ref(a), Ref(b)});
  EXPECT_EQ(r.kind, VALUE_BOOL);
  EXPECT_EQ(r.real, 0.0);
  // The write goes through a reference into b's own record, so b now matches a in both rows.
  Call("array_set_2D", {Ref(b), Real(1), Real(0), Real(5)});
  // Overwriting r without a release is fine because a bool result owns nothing.
  r = Call("array_equals", {Ref(a), Ref(b)});
  EXPECT_EQ(r.real, 1.0);
  EXPECT_EQ(FatalCount(), 0);
  Call("array_equals", {Ref(a), Real(1)});
  EXPECT_NE(LastError().find("array_equals :: argument 1 is not an array"), std::string::npos);
  RValue_Free(&a);
  RValue_Free(&b);
}

TEST_F(ArrayBuiltins, CreateFillsWithZeroOrCopies) {
  RValue a = Call("array_create", {Real(3)});
  // Without a fill argument the elements are 0.
  EXPECT_EQ(Items(a), (std::vector<double>{0, 0, 0}));
  RValue_Free(&a);

  RValue b = Call("array_create", {Real(3), Text("s")});
  ASSERT_EQ(b.arr->rows[0].length, 3);
  RefString* shared = b.arr->rows[0].items[0].str;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b.arr->rows[0].items[i].str, shared);  // copies share the text
  RValue_Free(&b);

  // A size of zero or below still gives a real array, just an empty one, so its length can be
  // asked for without an error.
  for (double size : {0.0, -1.0}) {
    RValue e = Call("array_create", {Real(size), Real(4)});
    ASSERT_EQ(e.Kind(), VALUE_ARRAY);
    EXPECT_EQ(CallReal("array_length_1d", {Ref(e)}), 0.0);
    RValue_Free(&e);
  }
}

TEST_F(ArrayBuiltins, CopyTakesOnlyExistingSourceElements) {
  RValue src = Array({1, 2, 3});
  RValue dest = Array({9, 9});
  // Ten elements are asked for from index 1, but the source has only 2 and 3 there. They land at 1
  // and 2, which grows the destination from two elements to three.
  Call("array_copy", {Ref(dest), Real(1), Ref(src), Real(1), Real(10)});
  EXPECT_EQ(Items(dest), (std::vector<double>{9, 2, 3}));
  Call("array_copy", {Ref(dest), Real(0), Ref(src), Real(0), Real(0)});
  EXPECT_EQ(Items(dest), (std::vector<double>{9, 2, 3}));
  // Within one array the copy runs from the last element down, so a forward overlap
  // reads every source element before it is overwritten.
  Call("array_copy", {Ref(src), Real(1), Ref(src), Real(0), Real(3)});
  // From {1, 2, 3} moved up by one: 3 goes to index 3, 2 to index 2, then 1 to index 1. Going
  // upwards instead would spread the first 1 over everything.
  EXPECT_EQ(Items(src), (std::vector<double>{1, 1, 2, 3}));
  // Huge lengths and negative source indices cost nothing beyond the source.
  Call("array_copy", {Ref(dest), Real(0), Ref(src), Real(-2000000000), Real(2147483647)});
  // Nothing is copied from the negative start, and the destination neither grows nor changes.
  EXPECT_EQ(Items(dest), (std::vector<double>{9, 2, 3}));
  EXPECT_EQ(FatalCount(), 0);
  // Comes after the check for zero fatal errors because this call raises one: argument 2 is the
  // source array.
  Call("array_copy", {Ref(dest), Real(0), Real(3), Real(0), Real(1)});
  EXPECT_NE(LastError().find("array_copy :: argument 2 is not an array"), std::string::npos);
  RValue_Free(&src);
  RValue_Free(&dest);
}

TEST_F(ArrayBuiltins, ArrayLiteralHookHoldsItsArguments) {
  // Each element keeps the kind of its argument, so numbers and text can share one array.
  RValue r = Call("@@NewTWLArray@@", {Real(4), Text("six"), Real(8)});
  ASSERT_EQ(r.Kind(), VALUE_ARRAY);
  ASSERT_EQ(r.arr->rows[0].length, 3);
  EXPECT_EQ(r.arr->rows[0].items[0].real, 4.0);
  EXPECT_STREQ(RValue_GetCString(&r.arr->rows[0].items[1]), "six");
  RValue_Free(&r);
  RValue e = Call("@@NewTWLArray@@", {});
  ASSERT_EQ(e.Kind(), VALUE_ARRAY);
  // Without arguments there is a record but no row at all, not a single empty row.
  EXPECT_EQ(e.arr->rowCount, 0);
  RValue_Free(&e);
}

// ---- type tests and conversions ------------------------------------------------------------
TEST_F(ArrayBuiltins, KindTestsLookAtTheWholeKindWord) {
  struct Case {
    const char* test;
    RValue value;
  } cases[] = {
      {"is_real", Real(1)},           {"is_string", Text("a")}, {"is_int32", Int32(1)},
      {"is_int64", Int64(1)},         {"is_bool", Bool(true)},  {"is_undefined", Undefined()},
  };
  for (Case& c : cases) {
    // Each call releases its argument, so it gets its own copy; c.value stays with the test until
    // the end of the loop.
    RValue plain;
    RValue_Copy(&plain, &c.value);
    EXPECT_EQ(CallReal(c.test, {plain}), 1.0) << c.test;
    // A container's mark in the top byte: no longer that kind for the is_* tests...
    RValue marked;
    RValue_Copy(&marked, &c.value);
    // The low part of the kind is unchanged, so only a test that compares the whole word answers 0
    // here.
    marked.kind |= RVALUE_MARK_DS_LIST;
    EXPECT_EQ(CallReal(c.test, {marked}), 0.0) << c.test;
    // ...while typeof still names it.
    RValue again;
    RValue_Copy(&again, &c.value);
    again.kind |= RVALUE_MARK_DS_LIST;
    // Despite its name this is now an unmarked copy, put in the variable whose earlier value the
    // call released. It gives typeof the plain kind to compare with.
    RValue_Copy(&marked, &c.value);
    EXPECT_EQ(CallText("typeof", {again}), CallText("typeof", {marked})) << c.test;
    RValue_Free(&c.value);
  }
  RValue arr = Array({1});
  EXPECT_EQ(CallReal("is_array", {Ref(arr)}), 1.0);
  EXPECT_EQ(CallReal("is_real", {Ref(arr)}), 0.0);
  RValue_Free(&arr);
  RValue marked = Real(2.5);
  marked.kind |= RVALUE_MARK_DS_MAP;
  // The conversion looks past the mark and still reads the number.
  EXPECT_EQ(CallReal("real", {marked}), 2.5);
}

TEST_F(ArrayBuiltins, TypeofNamesEveryKind) {
  EXPECT_EQ(CallText("typeof", {Real(1)}), "number");
  EXPECT_EQ(CallText("typeof", {Text("")}), "string");
  EXPECT_EQ(CallText("typeof", {Array({})}), "array");
  EXPECT_EQ(CallText("typeof", {Int64(1)}), "int64");
  EXPECT_EQ(CallText("typeof", {Bool(false)}), "bool");
  EXPECT_EQ(CallText("typeof", {Undefined()}), "undefined");
  RValue odd = Real(0);
  // A number that stands for none of the kinds above, to reach the fallback name.
  odd.kind = 77;
  EXPECT_EQ(CallText("typeof", {odd}), "unknown");
}

TEST_F(ArrayBuiltins, NanAndInfinityReadQuietly) {
  // Text that is not a number answers 0 instead of raising a conversion error.
  EXPECT_EQ(CallReal("is_nan", {Text("abc")}), 0.0);
  EXPECT_EQ(CallReal("is_nan", {Array({1})}), 0.0);
  EXPECT_EQ(CallReal("is_nan", {Real(NAN)}), 1.0);
  EXPECT_EQ(CallReal("is_infinity", {Real(-INFINITY)}), 1.0);
  // Very large but still finite, as a double reaches about 1.8e308.
  EXPECT_EQ(CallReal("is_infinity", {Real(1e308)}), 0.0);
  EXPECT_EQ(FatalCount(), 0);
  EXPECT_FALSE(ErrorShown());
  // g_Error is shared state, so a flag left raised here would carry over into the calls that
  // follow.
  EXPECT_FALSE(g_Error.quiet);
  EXPECT_FALSE(g_Error.errorFlag);
}

TEST_F(ArrayBuiltins, ConversionsGiveTheirKinds) {
  // Any trace of the 0.7 is gone: the bool holds exactly 1.0.
  RValue b = Call("bool", {Real(0.7)});
  EXPECT_EQ(b.kind, VALUE_BOOL);
  EXPECT_EQ(b.real, 1.0);
  RValue i = Call("int64", {Real(-3.9)});
  EXPECT_EQ(i.kind, VALUE_INT64);
  // The fraction is cut towards zero; rounding down would give -4.
  EXPECT_EQ(i.v64, -3);
  RValue p = Call("ptr", {Text("ff")});
  EXPECT_EQ(p.kind, VALUE_PTR);
  // The text is read as hexadecimal without a prefix, so "ff" is 255.
  EXPECT_EQ(reinterpret_cast<intptr_t>(p.ptr), 0xff);
  EXPECT_EQ(CallReal("real", {Text("12.5")}), 12.5);
  EXPECT_EQ(CallReal("real", {Bool(true)}), 1.0);
  EXPECT_EQ(FatalCount(), 0);
  // An array has no number to give, so this conversion is fatal; it runs after the check that the
  // others raised nothing.
  Call("real", {Array({1})});
  EXPECT_EQ(FatalCount(), 1);
}

}  // namespace
