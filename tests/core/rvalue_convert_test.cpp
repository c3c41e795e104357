// Value conversions, their error texts, the text form and the temporary string area.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/error_capture.h"
#include "core/rvalue.h"
#include "core/value_makers.h"

namespace {

using coretest::Num;
using coretest::Str;
using coretest::Text;

// Sets the kind word alone and leaves the payload as the default constructor made it, so it suits
// checks that depend on the kind and not on contents.
RValue Kind(uint32_t k) {
  RValue v;
  v.kind = k;
  return v;
}

}  // namespace

// Numbers are true only above 0.5, which is why int32 -1 gives false. Text may be a number or a
// bool word in either case: "12abc" counts as 12 and passes the same threshold.
TEST(RValueToBool, ByKind) {
  struct Case {
    RValue v;
    bool want;
  } cases[] = {
      {Num(0.5), false},        {Num(0.5000001), true}, {Str("0.7"), true}, {Str("TRUE"), true},
      {Str("false"), false},    {Str("12abc"), true},   {Kind(VALUE_UNDEFINED), false},
  };
  ErrorCapture errors;
  for (Case& c : cases) {
    EXPECT_EQ(RValue_ToBool(&c.v), c.want) << Text(c.v);
    RValue_Free(&c.v);
  }
  RValue i;
  RValue_MakeInt32(&i, -1);
  EXPECT_FALSE(RValue_ToBool(&i));
  RValue b;
  RValue_MakeBool(&b, true);
  EXPECT_TRUE(RValue_ToBool(&b));
  EXPECT_TRUE(errors.None());
}

// Doubles are cut toward zero, so -2.9 gives -2. One that int32 can't hold, such as 3e9 or NaN,
// gives INT32_MIN. Text is read up to its first unusable character.
TEST(RValueToInt32, TruncatesAndParses) {
  ErrorCapture errors;
  struct Case {
    RValue v;
    int32_t want;
  } cases[] = {
      {Num(2.9), 2},          {Num(-2.9), -2},        {Num(3e9), INT32_MIN}, {Num(NAN), INT32_MIN},
      {Str("12abc"), 12},     {Str("  -7"), -7},
  };
  for (Case& c : cases) {
    EXPECT_EQ(RValue_ToInt32(&c.v), c.want) << Text(c.v);
    RValue_Free(&c.v);
  }
  // The value is 2^32 + 1. An int64 too wide for int32 wraps, unlike the double 3e9 above.
  RValue i64;
  RValue_MakeInt64(&i64, 4294967297LL);
  EXPECT_EQ(RValue_ToInt32(&i64), 1);  // low 32 bits
  EXPECT_EQ(RValue_ToInt64(&i64), 4294967297LL);
  EXPECT_TRUE(errors.None());
}

TEST(RValueConversions, ErrorsNameTheKindAndReturnTheFallback) {
  struct Case {
    RValue v;
    const char* boolMsg;
    const char* int32Msg;
    const char* realMsg;
    // A null here skips the pointer check altogether, while a null boolMsg still demands that no
    // report is made.
    const char* ptrMsg;
  } cases[] = {
      {Str(" false"), "unable to convert string \" false\" to bool", "unable to convert string \" false\" to integer",
       "unable to convert string \" false\" to number", nullptr},
      {Kind(VALUE_UNSET), "bool argument is unset", "I32 argument is unset", "REAL argument is unset",
       "PTR argument is unset"},
      {Kind(VALUE_NULL), "bool argument incorrect type 12", "I32 argument incorrect type 12",
       "REAL argument incorrect type 12", "PTR argument incorrect type 12"},
      {Kind(VALUE_UNDEFINED), nullptr, "I32 argument is undefined", "REAL argument is undefined",
       "PTR argument is undefined"},
  };
  for (Case& c : cases) {
    {
      // Each conversion gets its own capture, so One never counts the reports of the conversion
      // before.
      ErrorCapture errors;
      EXPECT_FALSE(RValue_ToBool(&c.v));
      if (c.boolMsg) {
        EXPECT_TRUE(errors.One(c.boolMsg));
      } else {
        EXPECT_TRUE(errors.None());
      }
    }
    {
      ErrorCapture errors;
      EXPECT_EQ(RValue_ToInt32(&c.v), 0);
      EXPECT_TRUE(errors.One(c.int32Msg));
    }
    {
      ErrorCapture errors;
      EXPECT_EQ(RValue_ToReal(&c.v), 0.0);
      EXPECT_TRUE(errors.One(c.realMsg));
    }
    if (c.ptrMsg) {
      ErrorCapture errors;
      EXPECT_EQ(RValue_ToPointer(&c.v), 0);
      EXPECT_TRUE(errors.One(c.ptrMsg));
    }
    RValue_Free(&c.v);
  }
  RValue arr;
  RValue_MakeArray(&arr);
  ErrorCapture errors;
  RValue_ToInt64(&arr);
  EXPECT_TRUE(errors.One("INT64 argument is array"));
  RValue_Free(&arr);
}

// The 0x prefix is optional: "ff" gives 15 * 16 + 15 = 255. Text that isn't hex gives 0 without a
// report.
TEST(RValueToPointer, ParsesHexText) {
  ErrorCapture errors;
  RValue ff = Str("ff"), hex = Str("0x10"), zz = Str("zz");
  EXPECT_EQ(RValue_ToPointer(&ff), 255);
  EXPECT_EQ(RValue_ToPointer(&hex), 16);
  EXPECT_EQ(RValue_ToPointer(&zz), 0);
  EXPECT_TRUE(errors.None());
  RValue_Free(&ff);
  RValue_Free(&hex);
  RValue_Free(&zz);
}

// The position in the list is the kind number, so a new kind needs its name at that place and a
// higher loop bound.
TEST(RValueKindName, NamesEveryKind) {
  const char* names[] = {"number", "string", "array", "ptr",   "vec3", "undefined", "object",  "int32",
                         "vec4",   "vec44",  "int64", "accessor", "null", "bool",   "iterator"};
  for (uint32_t k = 0; k < 15; ++k) {
    RValue v = Kind(k);
    EXPECT_STREQ(RValue_KindName(&v), names[k]);
  }
  RValue unset = Kind(VALUE_UNSET), odd = Kind(99);
  EXPECT_STREQ(RValue_KindName(&unset), "unknown");
  EXPECT_STREQ(RValue_KindName(&odd), "unknown");
}

// A whole number that fits int64 prints without decimals, any other finite one with two. So 1e20
// gets ".00" while -2^63 just fits. The double nearest to -1.005 is slightly smaller in magnitude
// and rounds to -1.00.
TEST(RValueText, Numbers) {
  struct Case {
    double d;
    const char* want;
  } cases[] = {
      {3, "3"},        {2.5, "2.50"},   {0.1, "0.10"},  {-0.0, "0"},     {-1.005, "-1.00"},
      {1e20, "100000000000000000000.00"}, {NAN, "NaN"}, {-9223372036854775808.0, "-9223372036854775808"},
      {1e15 + 0.5, "1000000000000000.50"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(Num(c.d)), c.want) << c.d;
}

TEST(RValueText, OtherKinds) {
  RValue i, l, b, f, u, n, s;
  RValue_MakeInt32(&i, -12);
  RValue_MakeInt64(&l, INT64_MIN);
  RValue_MakeBool(&b, true);
  RValue_MakeBool(&f, false);
  RValue_MakeUndefined(&u);
  RValue_MakeObjectRef(&n, nullptr);
  RValue_MakeString(&s, "plain");
  EXPECT_EQ(Text(i), "-12");
  EXPECT_EQ(Text(l), "-9223372036854775808");
  EXPECT_EQ(Text(b), "1");
  EXPECT_EQ(Text(f), "0");
  EXPECT_EQ(Text(u), "undefined");
  EXPECT_EQ(Text(n), "null");
  EXPECT_EQ(Text(s), "plain");
  EXPECT_EQ(Text(Kind(VALUE_VEC3)), "");
  RValue_Free(&s);
  ErrorCapture errors;
  EXPECT_EQ(Text(Kind(VALUE_UNSET)), "");
  EXPECT_TRUE(errors.One("STRING argument is unset"));
}

TEST(RValueText, ArraysNestAndCyclesStop) {
  RValue a;
  RValue_MakeArray(&a);
  for (int i = 0; i < 3; ++i) RValue_SetReal(RValue_ElementPtrForWrite(&a, i), i + 1);
  EXPECT_EQ(Text(a), "{ { 1,2,3 },  }");
  RValue_SetString(RValue_ElementPtrForWrite(&a, ArrayIndex(1, 0)), "x");
  EXPECT_EQ(Text(a), "{ { 1,2,3 }, { x },  }");
  // Replaces the 2 with a reference to a's own record; the text form shows { undefined } where it
  // meets that record again.
  RValue_SetIndexed(&a, &a, 1);  // holds itself
  EXPECT_EQ(Text(a), "{ { 1,{ undefined },3 }, { x },  }");
  EXPECT_EQ(Text(a), "{ { 1,{ undefined },3 }, { x },  }");  // stamps work across calls
  // Overwriting the element drops the self-reference; otherwise the count would never reach zero
  // and the record would stay alive.
  RValue zero;
  RValue_MakeReal(&zero, 0);
  RValue_SetIndexed(&a, &zero, 1);
  RValue_Free(&a);
}

TEST(StringBuilder, AppendValueRefusesUndefined) {
  StringBuilder sb;
  RValue n = Num(4);
  StringBuilder_AppendValue(&sb, &n);
  ErrorCapture errors;
  RValue u;
  // A default-made value is undefined; refusing it must leave the builder's text unchanged.
  StringBuilder_AppendValue(&sb, &u);
  EXPECT_TRUE(errors.One("unable to add undefined to a string"));
  EXPECT_STREQ(StringBuilder_Text(&sb), "4");
  for (int i = 0; i < 100; ++i) StringBuilder_Append(&sb, "0123456789");
  // One character for the "4" plus 100 * 10 appended; strlen also checks the terminator after
  // growth.
  EXPECT_EQ(sb.length, 1001);
  EXPECT_EQ(std::strlen(sb.text), 1001u);
  StringBuilder_Free(&sb);
}

// The parsers take the usable start of the text: "-3e2" is -300 as a real, but the integer parser
// stops at the e and gives -3. Leading spaces and tabs are skipped, a newline is not.
TEST(StringParsers, Table) {
  struct Case {
    const char* text;
    bool realOk;
    double real;
    bool intOk;
    int64_t i;
  } cases[] = {
      {"12abc", true, 12, true, 12}, {"\t 2.5", true, 2.5, true, 2}, {"abc", false, 0, false, 0},
      {"", false, 0, false, 0},      {"\n5", false, 0, false, 0},    {"-3e2", true, -300, true, -3},
  };
  for (const Case& c : cases) {
    double d = 0;
    int64_t i = 0;
    EXPECT_EQ(String_ParseReal(c.text, &d), c.realOk) << c.text;
    if (c.realOk) {
      EXPECT_EQ(d, c.real);
    }
    EXPECT_EQ(String_ParseInt64(c.text, &i), c.intOk) << c.text;
    if (c.intOk) {
      EXPECT_EQ(i, c.i);
    }
  }
  int32_t i32;
  // Too large a value still counts as parsed and is clamped.
  ASSERT_TRUE(String_ParseInt32("99999999999", &i32));
  EXPECT_EQ(i32, INT32_MAX);
  bool b;
  // The bool parser skips no leading space, which fits the error RValue_ToBool gives for " false".
  EXPECT_FALSE(String_ParseBool(" false", &b));
  ASSERT_TRUE(String_ParseBool("FaLsE", &b));
  EXPECT_FALSE(b);
}

// Apart from spaces around it the whole text must be a number, so "12abc" is NaN here but 12 in
// String_ParseReal. Empty text is 0, and "inf" is refused although C's strtod takes it.
TEST(StringToNumberJS, EcmaScriptRules) {
  struct Case {
    const char* text;
    double want;  // NaN expected when isnan
  } cases[] = {
      {"12", 12},   {"  12  ", 12}, {"", 0},      {"0x1F", 31},    {"1e3", 1000}, {".5", 0.5},
      {"5.", 5},    {"12abc", NAN}, {"1 2", NAN}, {"Infinity", INFINITY},        {"inf", NAN},
  };
  for (const Case& c : cases) {
    double d = String_ToNumberJS(c.text);
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(d)) << c.text;
    } else {
      EXPECT_EQ(d, c.want) << c.text;
    }
  }
}

TEST(TempString, EarlierTextsSurviveGrowthUntilReset) {
  TempString_Reset();
  const char* a = TempString_Copy("first");
  const char* b = TempString_Copy("second");
  char* big = TempString_Alloc(1 << 20);  // forces the area to grow
  // Filling the whole block would damage the two earlier texts if it overlapped them.
  std::memset(big, 'z', 1 << 20);
  EXPECT_STREQ(a, "first");
  EXPECT_STREQ(b, "second");
  // From here on a and b must not be read.
  TempString_Reset();
  const char* c = TempString_Copy("after");
  EXPECT_STREQ(c, "after");
}

// The call returns the address after the item it consumed: codes 1 and 4 take four bytes, codes 9
// and 7 take none.
TEST(VMTypedToRValue, ItemsByTypeCode) {
  uint8_t item[16] = {};
  RValue v;
  float f = 1.5f;
  std::memcpy(item, &f, 4);
  EXPECT_EQ(VM_TypedToRValue(&v, 1, item), item + 4);
  EXPECT_EQ(v.Kind(), VALUE_NUMBER);
  EXPECT_EQ(v.real, 1.5);
  int32_t i = 7;
  std::memcpy(item, &i, 4);
  EXPECT_EQ(VM_TypedToRValue(&v, 4, item), item + 4);
  EXPECT_EQ(v.Kind(), VALUE_BOOL);
  // The bool keeps the stored number as it is, 7 and not 1.
  EXPECT_EQ(v.real, 7.0);
  EXPECT_EQ(VM_TypedToRValue(&v, 9, item), item);
  EXPECT_EQ(v.Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(VM_TypedToRValue(&v, 7, item), item);
  EXPECT_EQ(v.Kind(), VALUE_UNDEFINED);  // unchanged
}
