/*
 * Checks how two script values order against each other, how text turns into numbers, and how the
 * global container tolerance is set. Many cases are table rows of two operands, a tolerance and an
 * expected result for RValue_Compare, where 0 means equal, -1 before, and 1 after or not
 * comparable. Operands that own storage are released by Pair or by hand. Tests that change
 * DsPrecision put it back, since later tests read the same global.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "data/compare.h"
#include "data/math_core.h"
#include "data/string_convert.h"

namespace {

using namespace mathtest;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Owns the two operands of one comparison.
struct Pair {
  // Takes over whatever the operands hold: callers hand in fresh values and must not free them, as
  // the destructor does that.
  Pair(RValue x, RValue y) : a(x), b(y) {}
  ~Pair() {
    RValue_Free(&a);
    RValue_Free(&b);
  }
  int Compare(double epsilon, bool report = false) const { return RValue_Compare(&a, &b, epsilon, report); }
  // Needed because swapping the operands does not always flip the sign: an incomparable pair can
  // give 1 both ways.
  int Reversed(double epsilon, bool report = false) const { return RValue_Compare(&b, &a, epsilon, report); }
  RValue a, b;
};

class ValueCompare : public BuiltinTest {};

TEST_F(ValueCompare, RealsUseTheEpsilonAndOrderNaNAfter) {
  // 0.1 + 0.2 is about 5.6e-17 above 0.3, so it is equal under the default tolerance and 1 with
  // none. Infinity minus infinity is NaN, so equal infinities cannot be settled by the difference
  // alone. NaN gives 1 even with a tolerance of 1.
  struct Case { double a, b, epsilon; int expected; } cases[] = {
      {0.1 + 0.2, 0.3, kDsPrecisionDefault, 0},
      {0.1 + 0.2, 0.3, 0.0, 1},
      {1.0, 1.000009, kMathEpsilonDefault, 0},
      {1.0, 1.001, kMathEpsilonDefault, -1},
      {kNaN, kNaN, 1.0, 1},
      {kNaN, 0, 1.0, 1},
      {0, kNaN, 1.0, 1},
      {kInf, kInf, 0.0, 0},
      {-kInf, -kInf, 0.0, 0},
      {-kInf, kInf, 0.0, -1},
      {kInf, -kInf, 0.0, 1},
  };
  for (const Case& c : cases) {
    Pair p(Real(c.a), Real(c.b));
    EXPECT_EQ(p.Compare(c.epsilon), c.expected) << c.a << " vs " << c.b;
  }
  Pair boolReal(Bool(true), Real(1.000000001));
  EXPECT_EQ(boolReal.Compare(kDsPrecisionDefault), 0);
}

TEST_F(ValueCompare, IntegerKindsCompareTheirTrueDifference) {
  // 16777217 has no exact float form and rounds to 16777216, so the first row is equal without any
  // tolerance. INT32_MIN - 1 would wrap to a positive number in 32 bits and turn -1 into 1. 1e30
  // does not fit in int64, hence the ordering by sign.
  struct Case { RValue a, b; double epsilon; int expected; const char* what; } cases[] = {
      {Int32((1 << 24) + 1), Real(1 << 24), 0.0, 0, "int32 vs real in single precision"},
      {Real(5.5), Int64(5), 0.0, 0, "real truncated against int64, no epsilon"},
      {Real(-5.5), Int64(-5), 1.0, 0, "truncation is toward zero"},
      {Int64(5), Real(5.9), 0.0, 0, "int64 against truncated real"},
      {Int32(3), Int32(4), 0.0, -1, "int32 pair"},
      {Int32(INT32_MIN), Int32(1), 0.0, -1, "no 32-bit wrap"},
      {Int64(INT64_MIN), Int64(1), 0.0, -1, "no 64-bit wrap"},
      {Int32(7), Int64(7), 0.0, 0, "int32 widened to int64"},
      {Bool(true), Int32(1), 0.0, 0, "bool truncated to int32"},
      {Int32(0), Bool(true), 0.0, -1, "int32 against bool"},
      {Real(1e30), Int64(INT64_MAX), 0.0, 1, "a real beyond int64 orders by its sign"},
      {Real(-1e30), Int64(INT64_MIN), 0.0, -1, "and below it"},
      {Real(kNaN), Int64(0), 0.0, 1, "NaN cannot be compared"},
      {Int64(0), Real(kNaN), 0.0, 1, "either side"},
  };
  for (Case& c : cases) {
    EXPECT_EQ(RValue_Compare(&c.a, &c.b, c.epsilon, false), c.expected) << c.what;
    RValue_Free(&c.a);
    RValue_Free(&c.b);
  }
}

TEST_F(ValueCompare, StringsCompareBytesUnsigned) {
  // The two-byte text starts with 0xC3, 195 unsigned, so it follows z at 122; read as signed char
  // it would be -61 and come first. A prefix comes before the longer text.
  struct Case { const char* a; const char* b; int expected; } cases[] = {
      {"abc", "abc", 0}, {"abc", "abd", -1}, {"b", "abc", 1}, {"ab", "abc", -1},
      {"\xC3\xA9", "z", 1}, {"", "a", -1},
  };
  for (const Case& c : cases) {
    Pair p(Text(c.a), Text(c.b));
    EXPECT_EQ(p.Compare(0.0), c.expected) << c.a << " vs " << c.b;
  }
}

TEST_F(ValueCompare, AStringWithoutTextEqualsEmptyAndOrdersAfterText) {
  RValue none;
  none.bits = 0;
  none.flags = 0;
  none.kind = VALUE_STRING;  // a string value whose record is missing
  RValue empty = Text("");
  RValue word = Text("x");
  EXPECT_EQ(RValue_Compare(&none, &none, 0, false), 0);
  EXPECT_EQ(RValue_Compare(&none, &empty, 0, false), 0);
  EXPECT_EQ(RValue_Compare(&empty, &none, 0, false), 0);
  // A present but empty text comes before "a" with -1, while a missing one gives 1 against "x" in
  // both directions, so the sign does not flip with the operands.
  EXPECT_EQ(RValue_Compare(&none, &word, 0, false), 1);
  EXPECT_EQ(RValue_Compare(&word, &none, 0, false), 1);
  RValue_Free(&empty);
  RValue_Free(&word);
}

TEST_F(ValueCompare, MixedStringPairsConvertTheTextExactly) {
  // Two reals this close would be equal under 0.001, but with a text operand the tolerance is not
  // used. "0.7" becomes true for a bool comparison, so false against it gives 0 - 1 = -1.
  struct Case { RValue a, b; double epsilon; int expected; const char* what; } cases[] = {
      {Text("3"), Real(3.0000001), 0.001, -1, "no epsilon for text against number"},
      {Real(3), Text("3.0"), 0.0, 0, "number against text"},
      {Text("inf"), Real(kInf), 0.0, 0, "equal infinities"},
      {Text("12"), Int32(12), 0.0, 0, "text against int32"},
      {Int32(13), Text("12"), 0.0, 1, "int32 against text"},
      {Text("12"), Int64(13), 0.0, -1, "text against int64"},
      {Text("TRUE"), Bool(true), 0.0, 0, "text against bool"},
      {Bool(false), Text("0.7"), 0.0, -1, "bool against a numeric text"},
      {Text("abc"), Real(1), 0.0, 1, "unconvertible text orders after"},
      {Real(1), Text("abc"), 0.0, 1, "on either side"},
      {Text("abc"), Int32(1), 0.0, 1, "for every kind"},
      {Text("maybe"), Bool(true), 0.0, 1, "bool texts too"},
  };
  for (Case& c : cases) {
    EXPECT_EQ(RValue_Compare(&c.a, &c.b, c.epsilon, false), c.expected) << c.what;
    RValue_Free(&c.a);
    RValue_Free(&c.b);
  }
  EXPECT_EQ(FatalCount(), 0);
}

TEST_F(ValueCompare, ReportFlagRaisesTheConversionError) {
  Pair p(Text("abc"), Real(1));
  EXPECT_EQ(p.Compare(0.0, true), 1);
  EXPECT_EQ(FatalCount(), 1);
  EXPECT_NE(LastError().find("unable to convert string \"abc\" to float"), std::string::npos) << LastError();
  Error_ResetState();  // a shown fatal error silences later ones until reset
  Pair q(Int64(1), Text("xyz"));
  q.Compare(0.0, true);
  EXPECT_NE(LastError().find("unable to convert string \"xyz\" to int64"), std::string::npos);
  Error_ResetState();
  Pair r(Text("nope"), Bool(true));
  r.Compare(0.0, true);
  EXPECT_NE(LastError().find("unable to convert string \"nope\" to bool"), std::string::npos);
  // The count runs from SetUp and survives Error_ResetState, so three reporting comparisons add up
  // to 3.
  EXPECT_EQ(FatalCount(), 3);
}

TEST_F(ValueCompare, ReferenceKindsAndTheRest) {
  Pair undef(Undefined(), Undefined());
  EXPECT_EQ(undef.Compare(0), 0);
  Pair undefZero(Undefined(), Real(0));
  EXPECT_EQ(undefZero.Compare(0), 1);
  EXPECT_EQ(undefZero.Reversed(0), -1);  // a real first orders before anything else
  Pair nulls{RValue(), RValue()};
  RValue_MakeNull(&nulls.a);
  RValue_MakeNull(&nulls.b);
  EXPECT_EQ(nulls.Compare(0), 1);
  Pair textArray{Text("a"), RValue()};
  RValue_MakeArray(&textArray.b);
  EXPECT_EQ(textArray.Compare(0), 1);
  EXPECT_EQ(textArray.Reversed(0), 1);

  RValue arr;
  RValue_MakeArray(&arr);
  RValue* e = RValue_ElementPtrForWrite(&arr, 0);
  RValue_MakeReal(e, 1);
  RValue same;
  // The copy refers to the same array, which is what makes the pair equal; each of the two still
  // needs its own free.
  RValue_Copy(&same, &arr);
  RValue other;
  RValue_MakeArray(&other);
  RValue_MakeReal(RValue_ElementPtrForWrite(&other, 0), 1);
  EXPECT_EQ(RValue_Compare(&arr, &same, 0, false), 0);
  EXPECT_EQ(RValue_Compare(&arr, &other, 0, false), 1);  // contents are never compared
  RValue_Free(&arr);
  RValue_Free(&same);
  RValue_Free(&other);

  static int cells[2];
  Pair ptrs{RValue(), RValue()};
  RValue_MakePtr(&ptrs.a, &cells[0]);
  RValue_MakePtr(&ptrs.b, &cells[1]);
  EXPECT_EQ(ptrs.Compare(0), 1);  // lower address orders after
  EXPECT_EQ(ptrs.Reversed(0), -1);
}

TEST_F(ValueCompare, ContainerMarksInTheKindWordAreIgnored) {
  Pair p(Real(2), Real(2));
  // The marks share a word with the kind, so they must be masked off before the kind chooses a
  // comparison.
  p.a.kind |= RVALUE_MARK_DS_LIST;
  p.b.kind |= RVALUE_MARK_DS_MAP;
  EXPECT_EQ(p.Compare(0), 0);
}

TEST(DsGridSortCompare, SortsPointersByDescendingAddressAndHonoursDirection) {
  static int cells[4];
  std::vector<RValue> values(4);
  // i * 3 % 4 gives 0, 3, 2, 1, so each cell appears once and the input is not yet in the expected
  // order 3, 2, 1, 0.
  for (int i = 0; i < 4; ++i) RValue_MakePtr(&values[i], &cells[(i * 3) % 4]);
  std::stable_sort(values.begin(), values.end(), [](const RValue& a, const RValue& b) {
    return DsGrid_SortCompare(&a, &b, 1) < 0;
  });
  for (int i = 0; i < 4; ++i) EXPECT_EQ(values[i].ptr, &cells[3 - i]);
  RValue one = Real(1), two = Real(2);
  EXPECT_EQ(DsGrid_SortCompare(&one, &two, 1), -1);
  EXPECT_EQ(DsGrid_SortCompare(&one, &two, -1), 1);
}

TEST(DsPrecision, StoresTheMagnitude) {
  const double saved = DsPrecision;
  EXPECT_EQ(DsPrecision, kDsPrecisionDefault);
  DsSetPrecision(-0.5);
  EXPECT_EQ(DsPrecision, 0.5);
  DsSetPrecision(1e9);
  EXPECT_EQ(DsPrecision, 1e9);
  DsSetPrecisionAsGiven(saved);
}

// A NaN tolerance is refused: with it no two numbers would compare equal, so a key put in
// a map could never be found again.
TEST(DsPrecision, ANaNToleranceIsRefusedAndEqualNumbersStayEqual) {
  const double saved = DsPrecision;
  // A value other than the default, so that keeping the old tolerance can be told from falling
  // back to the default.
  DsSetPrecision(0.25);
  DsSetPrecision(std::nan(""));
  EXPECT_EQ(DsPrecision, 0.25);
  RValue a = Real(3), b = Real(3);
  EXPECT_EQ(RValue_Compare(&a, &b, DsPrecision, false), 0);
  DsSetPrecisionAsGiven(saved);
}

TEST(TextConversions, ParseLikeTheCRuntimeInTheCLocale) {
  struct Case { const char* text; bool ok; double value; } cases[] = {
      {"12.5abc", true, 12.5}, {"  7", true, 7}, {"1e3", true, 1000}, {"-0.25", true, -0.25},
      {"abc", false, 0},       {"", false, 0},   {".", false, 0},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of what is expected, so a conversion that never wrote the flag would
    // be caught in both the good and the bad rows.
    bool failed = !c.ok;
    EXPECT_EQ(String_ToReal(c.text, false, &failed), c.value) << c.text;
    EXPECT_EQ(failed, !c.ok) << c.text;
  }
  bool failed = true;
  // 2^53 + 1 has no exact double, so the text must be read as an integer and not by way of a real.
  EXPECT_EQ(String_ToInt64("9007199254740993", false, &failed), 9007199254740993LL);
  EXPECT_FALSE(failed);
  EXPECT_EQ(String_ToInt64("12.9", false, &failed), 12);
  EXPECT_EQ(String_ToInt64("x1", false, &failed), 0);
  EXPECT_TRUE(failed);
  // Numeric text is true only above 0.5, so 0.5 itself is false. The words true and false match in
  // mixed letter case, but a trailing letter makes the text unconvertible.
  EXPECT_TRUE(String_ToBool("0.6", false, &failed));
  EXPECT_FALSE(String_ToBool("0.5", false, &failed));
  EXPECT_TRUE(String_ToBool("True", false, &failed));
  EXPECT_FALSE(String_ToBool("fALSE", false, &failed));
  EXPECT_FALSE(failed);
  EXPECT_FALSE(String_ToBool("truex", false, &failed));
  EXPECT_TRUE(failed);
}

}  // namespace
