// Arithmetic operators on values: result kinds, wrapping, string rules and error texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/error_capture.h"
#include "core/rvalue.h"
#include "core/rvalue_ops.h"
#include "core/value_makers.h"

namespace {

using coretest::Bool;
using coretest::I32;
using coretest::I64;
using coretest::Num;
using coretest::Str;
using coretest::Text;

// "kind:text" of a value, e.g. "7:3" for the int32 3.
std::string Show(const RValue& v) { return std::to_string(v.Kind()) + ":" + Text(v); }

using CompoundOp = RValue* (*)(RValue*, const RValue*);

}  // namespace

// The result goes into left, and its kind follows the operands: int32 with int32 wraps within
// int32, int64 with int32 gives int64, and a double on the right turns an int32 into a number. A
// bool on the left stays a bool. A count of 0 or -1 repeats a string to empty text.
TEST(RValueOps, CompoundResultsByOperandKinds) {
  struct Case {
    const char* name;
    CompoundOp op;
    RValue left, right;
    // 7 / 2 in int32 is cut to "7:3", but an int32 divisor of 0 gives the number inf without a
    // report. The lowest int32 divided by -1 stays itself, where plain C++ division would
    // overflow.
    const char* want;  // kind:text
  } cases[] = {
      {"num+num", RValue_AddAssign, Num(1.5), Num(2), "0:3.50"},
      {"int32+int32 wraps", RValue_AddAssign, I32(2147483647), I32(1), "7:-2147483648"},
      {"int32+num", RValue_AddAssign, I32(2), Num(0.5), "0:2.50"},
      {"int64+int32", RValue_AddAssign, I64(1LL << 40), I32(1), "10:1099511627777"},
      {"num+string number", RValue_AddAssign, Num(1), Str("2"), "0:3"},
      {"string+string", RValue_AddAssign, Str("a"), Str("b"), "1:ab"},
      {"bool+num keeps bool", RValue_AddAssign, Bool(true), Num(1), "13:1"},
      {"string-num", RValue_SubAssign, Str("10"), Num(4), "0:6"},
      {"int32-int32", RValue_SubAssign, I32(-2147483647 - 1), I32(1), "7:2147483647"},
      {"int32-num", RValue_SubAssign, I32(3), Num(1), "0:2"},
      {"num*string repeats", RValue_MulAssign, Num(3), Str("ab"), "1:ababab"},
      {"0*string", RValue_MulAssign, Num(0), Str("ab"), "1:"},
      {"-1*string", RValue_MulAssign, I32(-1), Str("ab"), "1:"},
      {"int32*int64", RValue_MulAssign, I32(3), I64(5), "10:15"},
      {"int32*int32 wraps", RValue_MulAssign, I32(65536), I32(65536), "7:0"},
      {"int32*num", RValue_MulAssign, I32(3), Num(0.5), "0:1.50"},
      {"int32/int32", RValue_DivAssign, I32(7), I32(2), "7:3"},
      {"num/int32", RValue_DivAssign, Num(7), I32(2), "0:3.50"},
      {"num/0", RValue_DivAssign, Num(5), Num(0), "0:inf"},
      {"int32/int32 0", RValue_DivAssign, I32(5), I32(0), "0:inf"},
      {"int min/-1", RValue_DivAssign, I32(-2147483647 - 1), I32(-1), "7:-2147483648"},
      {"string/num", RValue_DivAssign, Str("9"), Num(2), "0:4.50"},
      {"int32%int32", RValue_ModAssign, I32(-7), I32(2), "7:-1"},
      {"num%num", RValue_ModAssign, Num(-7.5), Num(2), "0:-1.50"},
      {"int64%int32", RValue_ModAssign, I64(10), I32(4), "10:2"},
      {"int32%num", RValue_ModAssign, I32(7), Num(2.5), "0:2"},
      {"string%num", RValue_ModAssign, Str("7"), Num(4), "0:3"},
  };
  for (Case& c : cases) {
    ErrorCapture errors;
    c.op(&c.left, &c.right);
    EXPECT_EQ(Show(c.left), c.want) << c.name;
    EXPECT_TRUE(errors.None()) << c.name << ": " << (errors.None() ? "" : errors.reports[0]);
    // The operator may have turned a number into a string or a string into a number, so left is
    // released by what it holds now.
    RValue_Free(&c.left);
    RValue_Free(&c.right);
  }
}

// What left holds after an error depends on the case: an integer mod 0 keeps its value, a double
// mod 0 becomes NaN, and "abc" - 4 goes on with 0 for the text and ends as -4. A string is
// repeated only with the count on the left, so "ab" * 3 is refused.
TEST(RValueOps, ErrorsAndWhatTheyLeave) {
  struct Case {
    const char* name;
    CompoundOp op;
    RValue left, right;
    const char* message;
    const char* left_after;  // kind:text
  } cases[] = {
      {"string*num", RValue_MulAssign, Str("ab"), Num(3),
       "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)", "1:ab"},
      {"num%0", RValue_ModAssign, Num(5), Num(0), "unable to mod by 0", "0:NaN"},
      {"int32%int32 0", RValue_ModAssign, I32(5), I32(0), "unable to mod by 0", "7:5"},
      {"int64%int64 0", RValue_ModAssign, I64(5), I64(0), "unable to mod by 0", "10:5"},
      {"string+num", RValue_AddAssign, Str("a"), Num(1), "unable to add a number to string", "1:a"},
      {"string-string", RValue_SubAssign, Str("abc"), Num(4),
       "unable to convert string \"abc\" to number", "0:-4"},
      {"num%ptr", RValue_ModAssign, Num(1), RValue{}, "invalid type for %=", "0:1"},
      {"array+num", RValue_AddAssign, RValue{}, Num(1), "invalid type for +=", nullptr},
  };
  // Rows 6 and 7 are completed by position, so a row added before them shifts these indexes. The
  // array is made in place because its record keeps the address of its maker as the owner.
  cases[6].right.kind = VALUE_PTR;
  RValue_MakeArray(&cases[7].left);
  for (Case& c : cases) {
    ErrorCapture errors;
    c.op(&c.left, &c.right);
    EXPECT_TRUE(errors.One(c.message)) << c.name;
    if (c.left_after) {
      EXPECT_EQ(Show(c.left), c.left_after) << c.name;
    }
    RValue_Free(&c.left);
    RValue_Free(&c.right);
  }
}

TEST(RValueOps, UndefinedOperandFailsBeforeTheTypeError) {
  ErrorCapture errors;
  RValue u, one = Num(1);
  RValue_AddAssign(&u, &one);
  // The order matters: first the report StringBuilder_AppendValue makes for undefined, then the
  // type error, whose lhs text is empty. The size is asserted because both entries are read below.
  ASSERT_EQ(errors.reports.size(), 2u);
  EXPECT_NE(errors.reports[0].find("unable to add undefined to a string"), std::string::npos);
  EXPECT_NE(errors.reports[1].find("invalid type for += lhs= (type=5), rhs=1 (type=0)"), std::string::npos);
  EXPECT_EQ(u.Kind(), VALUE_UNDEFINED);
}

// RValue_AddInt keeps an int32, while the Sub, Mul and Mod forms with an int on the right give a
// number, although int32 -= int32 stays int32. So 10 - 1 shows as "0:9" here.
TEST(RValueOps, ScalarRightForms) {
  ErrorCapture errors;
  RValue v = I32(2147483647);
  RValue_AddAssignInt(&v, 1);
  EXPECT_EQ(Show(v), "7:-2147483648");
  RValue r;
  RValue i = I32(10);
  RValue_AddInt(&r, &i, 1);  // stays an integer
  EXPECT_EQ(Show(r), "7:11");
  RValue_SubInt(&r, &i, 1);  // the int32 right becomes a number first
  EXPECT_EQ(Show(r), "0:9");
  RValue_MulInt(&r, &i, 2);
  EXPECT_EQ(Show(r), "0:20");
  RValue_ModInt(&r, &i, 3);
  EXPECT_EQ(Show(r), "0:1");
  RValue_AddReal(&r, &i, 0.5);
  EXPECT_EQ(Show(r), "0:10.50");
  // In these two forms the plain operand is the left one: 1 - 10 = -9, then 1.0 / 10 = 0.1.
  RValue_IntSub(&r, 1, &i);
  EXPECT_EQ(Show(r), "0:-9");
  RValue_RealDiv(&r, 1.0, &i);
  EXPECT_EQ(Show(r), "0:0.10");
  RValue s = Str("x");
  RValue_AddAssignString(&s, "y");
  EXPECT_EQ(Show(s), "1:xy");
  RValue n = Num(1);
  RValue_AddAssignString(&n, "2");
  EXPECT_EQ(Show(n), "0:3");
  // Checked before the next call, which reports on purpose.
  EXPECT_TRUE(errors.None());
  RValue_AddAssignReal(&s, 1.0);
  EXPECT_TRUE(errors.One("unable to add a number to string"));
  RValue_Free(&s);
  RValue_Free(&r);
}

TEST(RValueOps, BinaryFormsLeaveOperandsAndMayAliasTheResult) {
  ErrorCapture errors;
  RValue a = Str("ab"), b = Str("cd");
  // The left text must be read before its record is let go, since the result replaces it.
  RValue_Add(&a, &a, &b);  // result aliases the left operand
  EXPECT_EQ(Show(a), "1:abcd");
  EXPECT_EQ(Show(b), "1:cd");
  RValue three = Num(3), r;
  RValue_Mul(&r, &three, &b);
  EXPECT_EQ(Show(r), "1:cdcdcd");
  EXPECT_EQ(Show(three), "0:3");
  RValue_IntMul(&r, 2, &b);
  EXPECT_EQ(Show(r), "1:cdcd");
  EXPECT_TRUE(errors.None());
  RValue_Free(&a);
  RValue_Free(&b);
  RValue_Free(&r);
}

TEST(RValueOps, ArithmeticKeepsSlotFlags) {
  RValue v = I32(1);
  v.flags = RVALUE_FLAG_SLOT_ALL;
  RValue half = Num(0.5);
  // 1 + 0.5 changes the kind from int32 to number; the flags must survive that rewrite.
  RValue_AddAssign(&v, &half);  // becomes a number
  EXPECT_EQ(v.Kind(), VALUE_NUMBER);
  EXPECT_EQ(v.flags, RVALUE_FLAG_SLOT_ALL);
}

// A join whose result would pass the longest text: a script error and the empty text, the
// texts themselves never read (the record below claims more than it holds). Every join of
// two texts (+, +=, the interpreter's own add) makes its record in this one place.
TEST(RValueOps, AJoinPastTheLongestTextIsAnErrorNotAnAllocation) {
  char small[4] = "abc";
  RefString huge;
  huge.text = small;
  huge.refCount = 1000;  // never released by the values below
  // Half the limit plus one, so that two of them just pass it: a limit of 10 would give 6 + 6 =
  // 12.
  huge.length = int32_t(kTextMaxBytes / 2 + 1);
  {
    ErrorCapture errors;
    RefString* joined = RefString_Concat(&huge, &huge);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->length, 0);
    EXPECT_STREQ(joined->text, "");
    EXPECT_TRUE(errors.One("string concatenation : result longer than 1 GB"));
    // Even after the error the caller gets a reference of its own and has to release it.
    RefString_Release(joined);
  }
  RValue text, result;
  RValue_MakeUnset(&result);
  // Built by hand, this value adds no reference to huge, which lives on the stack, so unlike
  // result it is not passed to RValue_Free.
  text.bits = 0;
  text.flags = 0;
  text.kind = VALUE_STRING;
  text.str = &huge;
  ErrorCapture errors;
  RValue_Add(&result, &text, &text);
  EXPECT_EQ(Text(result), "");
  EXPECT_TRUE(errors.One("result longer than 1 GB"));
  RValue_Free(&result);
}
