// Conversions, equality and comparison, UTF-16 views and time values, each as a table of
// the cases where the runtime's rules differ from the obvious.
#include <cmath>
#include <string>

#include "core/string_builder.h"
#include "scriptobj/js_text.h"
#include "scriptobj_fixture.h"

namespace {

// Checks the runtime's conversion, comparison, text and date helpers by calling them on hand-built
// values and matching results row by row. Most helpers write into an output RValue, and those that
// can refuse also return a status such as JS_DONE or JS_CANNOT. The object tests call
// JS_InitBuiltins before making any object, then attach lambdas as methods; these report back
// through global counters, since a lambda without captures cannot reach a test's locals.
class ConvertTest : public ScriptObjTest {
protected:
  // The value holds a string, so the caller releases it with RValue_Free once the comparison is
  // done.
  static RValue Str(const char* s) {
    RValue v;
    RValue_MakeString(&v, s);
    return v;
  }
  static RValue Num(double d) {
    RValue v;
    RValue_MakeReal(&v, d);
    return v;
  }
};

TEST_F(ConvertTest, ToNumberOfTexts) {
  const double nan = std::nan("");
  // Hex texts keep their low 32 bits and read them as signed: 0xFFFFFFFF gives -1 and 0x100000000
  // gives 0. The last text starts with U+3000, which is trimmed like a blank; its literal is split
  // because \x80 followed directly by 7 would be read as one longer hex escape.
  struct Case {
    const char* text;
    double expected;
  } cases[] = {{"  12  ", 12},        {"", 0},           {" \t\n", 0},     {"12px", nan},      {"0x1A", 26},
               {"0X1a", 26},         {"0x", nan},       {"0xg", nan},     {"Infinity", INFINITY},
               {"+Infinity", INFINITY}, {"-Infinity", -INFINITY}, {"infinity", nan}, {"-5", -5},
               {"+.5", 0.5},         {"1X2", nan},      {"0xFFFFFFFF", -1}, {"0x100000000", 0},
               {"\xe3\x80\x80" "7", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const double d = JS_StringToNumber(c.text);
    // NaN compares unequal even to itself, so rows expecting it need isnan instead of EXPECT_EQ.
    if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(d));
    else EXPECT_EQ(d, c.expected);
  }
}

TEST_F(ConvertTest, ToNumberAndToStringOfKinds) {
  RValue out = Num(0);
  RValue u, n, t, i;
  RValue_MakeUndefined(&u);
  RValue_MakeNull(&n);
  RValue_MakeBool(&t, true);
  RValue_MakeInt32(&i, 7);
  JS_ToNumber(&out, &u);
  EXPECT_TRUE(std::isnan(out.real));
  JS_ToNumber(&out, &n);
  EXPECT_EQ(out.real, 0);
  JS_ToNumber(&out, &t);
  EXPECT_EQ(out.real, 1);
  // Negative zero loses its sign, and exponents carry no plus sign but are padded to two digits,
  // as in 1e-06. The switch to exponent form for small numbers falls between 0.0001 and 0.000001.
  struct Case {
    RValue value;
    const char* text;
  } cases[] = {{Num(0.1 + 0.2), "0.30000000000000004"}, {Num(-0.0), "0"}, {i, "7"}, {n, "null"},
               {u, "undefined"}, {t, "true"}, {Num(1e21), "1e21"}, {Num(123456), "123456"},
               {Num(0.0001), "0.0001"}, {Num(0.000001), "1e-06"}, {Num(1e-7), "1e-07"}, {Num(-2.5), "-2.5"}, {Num(std::nan("")), "NaN"},
               {Num(-INFINITY), "-Infinity"}};
  for (Case& c : cases) {
    RValue s;
    RValue_MakeUndefined(&s);
    JS_ToString(&s, &c.value);
    EXPECT_EQ(Text(s), c.text);
    RValue_Free(&s);
  }
}

int g_valueOfCalls = 0;

TEST_F(ConvertTest, ObjectsConvertThroughTheirMethodsInHintOrder) {
  JS_InitBuiltins();
  VXObjectBase* o = JS_NewPlainObject();
  // A text conversion asks toString first. This one answers with an object, which is no primitive,
  // so the conversion goes on to valueOf, whose 3 becomes "3".
  o->AddMemberObject("toString", JS_NewBuiltinFunction([](RValue& r, CInstance*, CInstance*, int, RValue*) {
                                                         // Releases what the result already holds before
                                                         // JS_NewObject overwrites it.
                                                         RValue_Free(&r);
                                                         JS_NewObject(&r);  // not primitive
                                                       }, 0), PROP_ALL);
  o->AddMemberObject("valueOf", JS_NewBuiltinFunction([](RValue& r, CInstance*, CInstance*, int, RValue*) {
                                                        ++g_valueOfCalls;
                                                        RValue_SetReal(&r, 3);
                                                      }, 0), PROP_ALL);
  RValue v, s;
  RValue_MakeObjectRef(&v, o);
  RValue_MakeUndefined(&s);
  ASSERT_EQ(JS_ToString(&s, &v), JS_DONE);
  EXPECT_EQ(Text(s), "3");
  EXPECT_EQ(g_valueOfCalls, 1);
  VXObjectBase* bare = JS_NewPlainObject();
  // Without a prototype there is no inherited toString or valueOf to call, so the conversion has
  // to end in JS_CANNOT.
  bare->prototype = nullptr;
  RValue b;
  RValue_MakeObjectRef(&b, bare);
  EXPECT_EQ(F_JS_ToPrimitive(&s, &b, -1), JS_CANNOT);
  RValue_Free(&s);
  RValue boolean, wrapper;
  RValue_MakeBool(&boolean, true);
  RValue_MakeUndefined(&wrapper);
  ASSERT_EQ(F_JS_ToObject(&wrapper, &boolean), JS_DONE);
  RValue prim;
  // The wrapper keeps the original value with its kind, so a boxed true is still a bool here and
  // not the number 1.
  JS_GetProperty(wrapper.obj, &prim, "[[PrimitiveValue]]");
  EXPECT_EQ(prim.Kind(), VALUE_BOOL);
  RValue nul;
  RValue_MakeNull(&nul);
  EXPECT_EQ(F_JS_ToObject(&wrapper, &nul), JS_CANNOT);
}

// An object's text form is its toString's result, and one conversion prints an object
// once: a toString that prints its own object again (an array holding itself, a struct
// printing its members) appends nothing the second time instead of recursing without end.
int g_toStringCalls = 0;

TEST_F(ConvertTest, AnObjectWhoseTextFormPrintsItselfIsPrintedOnce) {
  JS_InitBuiltins();
  VXObjectBase* o = JS_NewPlainObject();
  o->AddMemberObject("toString", JS_NewBuiltinFunction([](RValue& r, CInstance* self, CInstance*, int, RValue*) {
                                                         ++g_toStringCalls;
                                                         RValue me;
                                                         // The callback receives its object typed as a
                                                         // CInstance, so it is cast back before being wrapped
                                                         // as a value.
                                                         RValue_MakeObjectRef(&me, reinterpret_cast<VXObjectBase*>(self));
                                                         StringBuilder sb{};
                                                         StringBuilder_Append(&sb, "<");
                                                         // The nested conversion of the same object adds
                                                         // nothing, which leaves just the two brackets: "<>".
                                                         RValue_ToString(&sb, &me);
                                                         StringBuilder_Append(&sb, ">");
                                                         RValue_Free(&r);
                                                         RValue_MakeString(&r, sb.text);
                                                         StringBuilder_Free(&sb);
                                                       }, 0), PROP_ALL);
  RValue v;
  RValue_MakeObjectRef(&v, o);
  StringBuilder sb{};
  g_toStringCalls = 0;
  RValue_ToString(&sb, &v);
  EXPECT_EQ(std::string(sb.text ? sb.text : ""), "<>");
  EXPECT_EQ(g_toStringCalls, 1);
  // A later conversion prints it again.
  StringBuilder_Free(&sb);
  // The builder is reused after its free, so it must start empty again; leftover text would give
  // "<><>".
  RValue_ToString(&sb, &v);
  EXPECT_EQ(std::string(sb.text ? sb.text : ""), "<>");
  EXPECT_EQ(g_toStringCalls, 2);
  StringBuilder_Free(&sb);
}

TEST_F(ConvertTest, IntegerConversionsWrapTheLow32Bits) {
  // Fractions are cut towards zero before wrapping: -1.9 becomes -1, which as unsigned is
  // 4294967295. NaN becomes 0.
  struct Case {
    double in;
    double int32;
    double uint32;
  } cases[] = {{2147483648.0, -2147483648.0, 2147483648.0}, {4294967296.0, 0, 0}, {-1.9, -1, 4294967295.0},
               {std::nan(""), 0, 0}, {-1, -1, 4294967295.0}, {-1.5, -1, 4294967295.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // Starting from 99, which no row expects, exposes a conversion that leaves its output
    // untouched.
    RValue in = Num(c.in), out = Num(99);
    JS_ToInt32(&out, &in);
    EXPECT_EQ(out.real, c.int32);
    JS_ToUint32(&out, &in);
    EXPECT_EQ(out.real, c.uint32);
  }
}

TEST_F(ConvertTest, EqualityAndComparison) {
  RValue one = Num(1), nan = Num(std::nan("")), zero = Num(0), negZero = Num(-0.0);
  RValue sOne = Str("1"), t, n, u, i32;
  RValue_MakeBool(&t, true);
  RValue_MakeNull(&n);
  RValue_MakeUndefined(&u);
  RValue_MakeInt32(&i32, 1);
  // Strict and loose equality disagree in both directions: a real 1 and an int32 1 are strictly
  // equal but not loosely, while 1 and "1" are the reverse.
  struct Case {
    RValue* x;
    RValue* y;
    bool strict;
    bool loose;
  } cases[] = {{&nan, &nan, false, false}, {&zero, &negZero, true, true}, {&one, &sOne, false, true},
               {&sOne, &one, false, true}, {&t, &one, true, true},       {&one, &t, true, true},
               {&n, &u, false, true},      {&n, &zero, false, false},    {&one, &i32, true, false},
               {&i32, &one, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(JS_StrictEquals(c.x, c.y), c.strict);
    RValue r;
    RValue_MakeBool(&r, false);
    ASSERT_EQ(JS_Equals(&r, c.x, c.y), JS_DONE);
    EXPECT_EQ(r.real != 0, c.loose);
  }
  struct Less {
    RValue x, y;
    int expected;  // 1 less, 0 not, -1 undefined
  } less[] = {{Str("ab"), Str("abc"), 1}, {Str("abc"), Str("abc"), 0}, {Str(""), Str("a"), 1},
              {Str("b"), Str("a"), 0},    {Num(1), nan, -1},             {Num(-INFINITY), Num(5), 1}};
  for (Less& c : less) {
    RValue r;
    // 7 is no valid answer, so a comparison that writes nothing fails the row.
    RValue_MakeReal(&r, 7);
    JS_Compare(&r, &c.x, &c.y, true);
    // An undefined result, which a NaN operand produces, is mapped to -1 to fit the table.
    EXPECT_EQ(r.Kind() == VALUE_UNDEFINED ? -1 : int(r.real), c.expected);
    RValue_Free(&c.x);
    RValue_Free(&c.y);
  }
  RValue_Free(&sOne);
}

TEST_F(ConvertTest, Utf16ViewsCountCodeUnits) {
  // Seven bytes but four units: one each for the letters and a surrogate pair, D83D DE00, for the
  // emoji.
  const char* text = "a\xc3\xa9\xf0\x9f\x98\x80";  // a, e-acute, an emoji
  C_UTF16String s(text);
  EXPECT_EQ(s.length, 4);
  EXPECT_EQ(JS_Utf8UnitAt(text, 2, nullptr), 0xD83D);
  EXPECT_EQ(JS_Utf8UnitAt(text, 3, nullptr), 0xDE00);
  EXPECT_EQ(JS_Utf8UnitAt(text, 4, nullptr), 0);
  EXPECT_EQ(C_UTF16String("\xd0\x9f\xd1\x80\xd0\xb8").length, 3);
  C_UTF16String empty("");
  // An empty needle is found even from a start past the end, at the length, 4.
  EXPECT_EQ(C_UTF16String("abcd").IndexOf(empty, 10), 4);
  C_UTF16String needle("bc");
  EXPECT_EQ(C_UTF16String("abc").IndexOf(needle, 0), 1);
  EXPECT_EQ(C_UTF16String("abc").IndexOf(needle, 2), -1);
  RValue out;
  RValue_MakeUndefined(&out);
  // Covers units 1 to 3, so the two surrogates must join back into one four-byte sequence.
  s.ToUTF8(&out, 1, 3);
  EXPECT_EQ(Text(out), "\xc3\xa9\xf0\x9f\x98\x80");
  RValue_Free(&out);
  EXPECT_TRUE(JS_IsSpace(0x3000));
  EXPECT_TRUE(JS_IsSpace(0xFEFF));
  EXPECT_FALSE(JS_IsSpace(0x85));
  EXPECT_EQ(JS_DigitValue('Z', 36), 35);
  EXPECT_EQ(JS_DigitValue('a', 10), -1);
}

TEST_F(ConvertTest, TimeValues) {
  const double day = 86400000.0;
  EXPECT_EQ(YearFromTime(0), 1970);
  EXPECT_EQ(YearFromTime(-1), 1969);
  // Months count from 0, so this is 1 March 2000: day 10957 for 1 January, plus 31 and 29.
  EXPECT_EQ(MakeDay(2000, 2, 1), 11017);
  EXPECT_EQ(YearFromTime(MakeDate(11017, 0)), 2000);
  // Month -1 borrows from the year before, making it December 1999.
  EXPECT_EQ(MakeDay(1999, 11, 1), MakeDay(2000, -1, 1));
  EXPECT_EQ(MakeDay(2001, -1, 1), MakeDay(2000, 11, 1));
  // The last millisecond of a leap day, where an off-by-one would already show 1 March.
  const double lastOfFeb29 = MakeDate(MakeDay(2000, 1, 29), day - 1);
  EXPECT_EQ(DateFromTime(lastOfFeb29), 29);
  EXPECT_EQ(MonthFromTime(lastOfFeb29), 1);
  // Fractions round down here, not towards zero as in JS_ToInt32.
  EXPECT_EQ(TimeClip(-1.5), -2);
  EXPECT_TRUE(std::isnan(TimeClip(8.64e15 + 1)));
  EXPECT_TRUE(std::isnan(MakeTime(1, INFINITY, 0, 0)));
}

}  // namespace
