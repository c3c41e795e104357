/*
 * Checks the string builtins by calling them by name with lists of values and comparing the
 * returned text or number with the expected one. Most cases sit in tables that one loop runs
 * through CallText or CallReal. Positions count from 1 and in UTF-8 code points, except in the
 * byte builtins. Errors are recorded rather than ending the run, so tests read them back through
 * ErrorShown, LastError and FatalCount, and call Error_ResetState where each case needs its own
 * message. Tests of the C++ functions below the builtins run without the fixture.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "builtin_call.h"
#include "core/rvalue_ops.h"
#include "data/string_ops.h"

namespace {

using namespace mathtest;

// "é" (2 bytes), "€" (3 bytes), "😀" (4 bytes)
#define E_ACUTE "\xC3\xA9"
// These are macros so that they can be joined with neighbouring literals. Escapes are converted
// before literals are joined, so a following letter such as "c" or "a" can't be taken as one more
// hex digit.
#define EURO "\xE2\x82\xAC"
#define GRIN "\xF0\x9F\x98\x80"

class StringBuiltins : public BuiltinTest {};

// One call and the text it must return. The loop moves args out, so a case can be run only once.
struct TextCase {
  const char* name;
  std::vector<RValue> args;
  std::string expected;
};

// Positions outside the text are not errors, but each builtin treats them in its own way:
// string_copy and string_char_at read position 0 as 1, string_delete leaves the text alone, and
// string_insert puts the new part at the nearer end.
TEST_F(StringBuiltins, TextResults) {
  // string_replace_all goes left to right without overlap and does not search what it inserted, so
  // "aaa" with "aa" to "b" gives "ba". The width of string_format covers only the whole part: 4
  // and 2 give 4 + 1 + 2 = 7 characters, and a longer number is not cut. ansi_char keeps the low
  // byte, so 0x1E9 becomes 0xE9, and 256 becomes 0, which is an empty text.
  std::vector<TextCase> cases = {
      {"string_copy", {Text("abcdef"), Real(0), Real(2)}, "ab"},
      {"string_copy", {Text("abc"), Real(2), Real(100)}, "bc"},
      {"string_copy", {Text("abc"), Real(10), Real(1)}, ""},
      {"string_copy", {Text("abc"), Real(2), Real(-1)}, ""},
      {"string_copy", {Text("h" E_ACUTE "llo"), Real(2), Real(3)}, E_ACUTE "ll"},
      {"string_copy", {Text("abc"), Real(2.9), Real(1.9)}, "b"},  // reals truncate
      {"string_char_at", {Text("abc"), Real(0)}, "a"},
      {"string_char_at", {Text("abc"), Real(1)}, "a"},
      {"string_char_at", {Text("abc"), Real(4)}, ""},
      {"string_char_at", {Text(E_ACUTE EURO GRIN), Real(3)}, GRIN},
      {"string_delete", {Text("abcdef"), Real(2), Real(3)}, "aef"},
      {"string_delete", {Text("abc"), Real(0), Real(1)}, "abc"},
      {"string_delete", {Text("abc"), Real(4), Real(1)}, "abc"},
      {"string_delete", {Text("abc"), Real(2), Real(100)}, "a"},
      {"string_delete", {Text("abc"), Real(2), Real(0)}, "abc"},
      {"string_delete", {Text("a" E_ACUTE EURO "b"), Real(2), Real(2)}, "ab"},
      {"string_insert", {Text("X"), Text("abc"), Real(0)}, "Xabc"},
      {"string_insert", {Text("X"), Text("abc"), Real(99)}, "abcX"},
      {"string_insert", {Text("X"), Text(E_ACUTE "a"), Real(2)}, E_ACUTE "Xa"},
      {"string_replace", {Text("abcabc"), Text("b"), Text("X")}, "aXcabc"},
      {"string_replace_all", {Text("abcabc"), Text("b"), Text("X")}, "aXcaXc"},
      {"string_replace_all", {Text("aaa"), Text("aa"), Text("b")}, "ba"},
      {"string_replace_all", {Text("abc"), Text("b"), Text("bb")}, "abbc"},
      {"string_replace_all", {Text("abc"), Text(""), Text("x")}, "abc"},
      {"string_replace_all", {Text(""), Text("a"), Text("x")}, ""},
      {"string_replace_all", {Text("abab"), Text("ab"), Text("")}, ""},
      {"string_replace_all", {Text(E_ACUTE "x" E_ACUTE), Text(E_ACUTE), Text("e")}, "exe"},
      {"string_repeat", {Text("ab"), Real(3)}, "ababab"},
      {"string_repeat", {Text("ab"), Real(0)}, ""},
      {"string_repeat", {Text("ab"), Real(-2)}, ""},
      {"string_letters", {Text("a1-B2" E_ACUTE "z")}, "aBz"},
      {"string_digits", {Text("a1-B2" E_ACUTE "9")}, "129"},
      {"string_lettersdigits", {Text("a1-B2" E_ACUTE)}, "a1B2"},
      {"string_hash_to_newline", {Text("a#b")}, "a\r\nb"},
      {"string_hash_to_newline", {Text("a\\#b")}, "a\\#b"},
      {"string_hash_to_newline", {Text("##")}, "\r\n\r\n"},
      {"string_hash_to_newline", {Real(5)}, "5"},
      {"string_format", {Real(3.14159), Real(4), Real(2)}, "   3.14"},
      {"string_format", {Real(12345.678), Real(2), Real(1)}, "12345.7"},
      {"string_format", {Real(5), Real(0), Real(0)}, "5"},
      {"string_format", {Real(2.5), Real(-3), Real(-1)}, "2"},  // negatives count as 0; ties to even
      {"string_format", {Text("as is"), Real(10), Real(3)}, "as is"},
      {"chr", {Real(65)}, "A"},
      {"chr", {Real(0x20AC)}, EURO},
      {"chr", {Real(0x1F600)}, GRIN},
      {"chr", {Real(-1)}, "\x7F"},
      {"chr", {Real(0)}, ""},
      {"ansi_char", {Real(0x1E9)}, "\xE9"},
      {"ansi_char", {Real(256)}, ""},
      {"string", {Real(123)}, "123"},
      {"string", {Real(2.5)}, "2.50"},
      {"string", {Text("t")}, "t"},
      {"string", {Undefined()}, "undefined"},
      {"string_lower", {Text("MiXeD 1")}, "mixed 1"},
      {"string_upper", {Text("MiXeD " GRIN)}, "MIXED " GRIN},
  };
  for (TextCase& c : cases) EXPECT_EQ(CallText(c.name, std::move(c.args)), c.expected) << c.name;
  // None of the odd arguments above may raise an error, not even a negative count or a position
  // past the end.
  EXPECT_FALSE(ErrorShown()) << LastError();
}

struct NumberCase {
  const char* name;
  std::vector<RValue> args;
  double expected;
};

TEST_F(StringBuiltins, NumberResultsCountCodePoints) {
  // Past the end string_ord_at gives -1, while string_byte_at falls back to the last byte.
  // string_count lets hits overlap, so "aa" is found three times in "aaaa", unlike
  // string_replace_all. An empty search text counts once per character, yet string_pos reports it
  // as not found with 0.
  std::vector<NumberCase> cases = {
      {"string_length", {Text(E_ACUTE EURO GRIN)}, 3},
      {"string_length", {Real(123)}, 3},
      {"string_length", {Text("")}, 0},
      {"string_byte_length", {Text(E_ACUTE EURO GRIN)}, 9},
      {"string_pos", {Text("b"), Text(E_ACUTE "b")}, 2},
      {"string_pos", {Text("cd"), Text("abcdcd")}, 3},
      {"string_pos", {Text(""), Text("abc")}, 0},
      {"string_pos", {Text("a"), Text("")}, 0},
      {"string_pos", {Text("x"), Text("abc")}, 0},
      {"string_ord_at", {Text(E_ACUTE EURO), Real(2)}, 0x20AC},
      {"string_ord_at", {Text("abc"), Real(4)}, -1},
      {"string_ord_at", {Text("abc"), Real(-3)}, 'a'},
      {"string_byte_at", {Text("abc"), Real(99)}, 'c'},
      {"string_byte_at", {Text(E_ACUTE), Real(1)}, 195},
      {"string_byte_at", {Text(E_ACUTE), Real(2)}, 169},
      {"string_byte_at", {Text(""), Real(1)}, 0},
      {"string_count", {Text("aa"), Text("aaaa")}, 3},
      {"string_count", {Text(""), Text("abc")}, 3},
      {"string_count", {Text("a"), Text("")}, 0},
      {"string_count", {Text(E_ACUTE), Text(E_ACUTE "x" E_ACUTE)}, 2},
      {"ord", {Text(EURO "x")}, 0x20AC},
      {"ord", {Text("")}, 0},
  };
  for (NumberCase& c : cases) EXPECT_EQ(CallReal(c.name, std::move(c.args)), c.expected) << c.name;
  EXPECT_FALSE(ErrorShown()) << LastError();
}

TEST_F(StringBuiltins, SetByteAtReplacesOneByteOrReports) {
  // Only the low byte of the value is stored: 0x141 becomes 0x41, the letter A.
  EXPECT_EQ(CallText("string_set_byte_at", {Text("abc"), Real(2), Real(0x141)}), "aAc");
  EXPECT_EQ(CallText("string_set_byte_at", {Text("abc"), Real(2), Real(0)}), "a");  // ends the text
  EXPECT_FALSE(ErrorShown());
  // These are the first positions outside "abc" on either side. The text comes back unchanged, and
  // the error is shown without counting as fatal.
  for (double index : {0.0, 4.0}) {
    Error_ResetState();
    EXPECT_EQ(CallText("string_set_byte_at", {Text("abc"), Real(index), Real(65)}), "abc");
    EXPECT_NE(LastError().find("string_set_byte_at : index beyond end of string"), std::string::npos);
  }
  EXPECT_EQ(FatalCount(), 0);
}

TEST_F(StringBuiltins, FormatHasNoLengthLimit) {
  const std::string big = CallText("string_format", {Real(1e300), Real(0), Real(0)});
  // 1e300 has 301 digits before the point. The wide result below has 400 places for the whole
  // part, the point and two decimals, so 403.
  EXPECT_EQ(big.size(), 301u);
  EXPECT_EQ(big.substr(0, 4), "1000");
  const std::string wide = CallText("string_format", {Real(1), Real(400), Real(2)});
  EXPECT_EQ(wide.size(), 403u);
  EXPECT_EQ(wide.substr(wide.size() - 4), "1.00");
}

// A result past the string cap is a runtime error with an empty result; the process
// never asks for the memory.
TEST_F(StringBuiltins, ResultsPastTheSizeCapAreRuntimeErrors) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* error;
  };
  // The first product, 2 * 2147483647, does not fit a signed 32-bit length, so a size worked out
  // in that type would wrap and slip under the cap. The replace case would need 40,000 * 30,000 =
  // 1.2 billion bytes.
  std::vector<Case> cases = {
      {"string_repeat", {Text("ab"), Real(2147483647)}, "string_repeat : result longer than 1 GB"},
      {"string_repeat", {Text("abcdefgh"), Real(1e9)}, "string_repeat : result longer than 1 GB"},
      {"string_format", {Real(1), Real(2147483647), Real(2)}, "string_format : result longer than 1 GB"},
      // 40,000 hits of 30,000 bytes each: refused before the result is built.
      {"string_replace_all", {Text(std::string(40000, 'a').c_str()), Text("a"), Text(std::string(30000, 'b').c_str())},
       "string_replace_all : result longer than 1 GB"},
  };
  int fatals = FatalCount();
  for (Case& c : cases) {
    // Clears the last message so that the search below can't match the one from the case before.
    // The fatal count is not cleared, which is why the expected number keeps rising.
    Error_ResetState();
    EXPECT_EQ(CallText(c.name, c.args), "") << c.name;
    EXPECT_EQ(FatalCount(), ++fatals) << c.name;
    EXPECT_NE(LastError().find(c.error), std::string::npos) << LastError();
  }
  EXPECT_EQ(CallText("string_repeat", {Text("ab"), Real(3)}), "ababab");
  // The cap applies to the length of the result, not to the count: an empty text repeated any
  // number of times stays empty and raises nothing.
  EXPECT_EQ(CallText("string_repeat", {Text(""), Real(2147483647)}), "");
  EXPECT_EQ(FatalCount(), fatals);
}

TEST_F(StringBuiltins, WrongKindsAndMissingArgumentsAreFatalErrors) {
  EXPECT_EQ(CallReal("string_length", {Undefined()}), 0);
  EXPECT_EQ(FatalCount(), 1);
  EXPECT_NE(LastError().find("string_length argument 1 incorrect type (undefined) expecting a String (VXGS)"),
            std::string::npos)
      << LastError();
  EXPECT_EQ(CallText("string_copy", {Text("abc")}), "");  // index and count missing
  // Each missing argument reports its own fatal error, so the two here bring the count from 1 to
  // 3.
  EXPECT_EQ(FatalCount(), 3);
}

TEST_F(StringBuiltins, ResultsAreNewStringsAndArgumentsStayUnchanged) {
  RValue text = Text("abc");
  RValue index = Real(1);
  RValue count = Real(1);
  // The call goes through the function table directly, so the test still holds the argument values
  // afterwards and can compare them with the result.
  RValue* args[] = {&text, &index, &count};
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("string_delete", &id));
  RValue result;
  Function_CallBuiltin(nullptr, nullptr, result, 3, id, args);
  EXPECT_STREQ(RValue_GetCString(&result), "bc");
  EXPECT_STREQ(RValue_GetCString(&text), "abc");
  EXPECT_NE(result.str, text.str);
  RValue_Free(&result);
  RValue_Free(&text);
}

// Case mapping follows the user's locale on the calling thread only; a fresh thread
// reads the environment for it.
TEST(StringCase, FollowsTheUserLocaleOfTheThread) {
  // Probes only whether the locale exists; without it the expected letters could not be produced,
  // so the test is skipped.
  locale_t probe = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (!probe) GTEST_SKIP() << "no C.UTF-8 locale on this machine";
  freelocale(probe);
  const char* saved = std::getenv("LC_ALL");
  // The text is copied because setenv may invalidate the pointer from getenv. After that, saved
  // serves only to tell an unset variable from an empty one.
  const std::string savedValue = saved ? saved : "";
  setenv("LC_ALL", "C.UTF-8", 1);
  std::string lower, upper;
  std::thread worker([&] {
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // escape before it.
    lower = String_Lower("\xC3\x80" "B");  // "ÀB"
    upper = String_Upper("\xC3\xA0" "b");  // "àb"
  });
  // The join must come before the variable is restored, since the worker reads the environment
  // while it runs, and before lower and upper are read here.
  worker.join();
  if (saved) setenv("LC_ALL", savedValue.c_str(), 1); else unsetenv("LC_ALL");
  EXPECT_EQ(lower, "\xC3\xA0" "b");
  EXPECT_EQ(upper, "\xC3\x80" "B");
  // Code points outside the basic plane pass unchanged.
  EXPECT_EQ(String_Upper(GRIN "q"), GRIN "Q");
}

// The index is one less than what string_pos gives, and "not found" is -1 instead of 0, also for
// an empty search text or one longer than the text searched.
TEST(StringOps, FindGivesZeroBasedCodePointIndex) {
  EXPECT_EQ(String_Find("c", "a" E_ACUTE "c"), 2);
  EXPECT_EQ(String_Find("", "abc"), -1);
  EXPECT_EQ(String_Find("abcd", "abc"), -1);
}

TEST(StringOps, ValueToCStringIsAnOwnedCopy) {
  RValue v = Real(42);
  // The caller owns the returned buffer and must release it with String_Free. The value itself is
  // a number and needs no release.
  char* text = RValue_ToCString(&v);
  EXPECT_STREQ(text, "42");
  String_Free(text);
}

}  // namespace

namespace {

// Messages and legacy text of older games: "#" breaks the line, "\#" is a literal "#".
TEST(LegacyLineBreaks, HashesBreakLinesAndEscapedHashesStay) {
  // A backslash protects only the "#" right after it, so "\##" gives a literal "#" and then a
  // break. This differs from string_hash_to_newline, which writes "\r\n" and leaves "\#" as it
  // stands, backslash included.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a#b", "a\nb"}, {"a\\#b", "a#b"}, {"##", "\n\n"}, {"\\##", "#\n"}, {"plain", "plain"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, String_LegacyLineBreaks(c.in)) << c.in;
}

}  // namespace

namespace {
// Gives a call its own copy to use up, so the caller can read the same text many times and still
// free its own value at the end.
RValue Share(const RValue& v) {
  RValue c;
  RValue_Copy(&c, &v);
  return c;
}
}  // namespace

// A text of plain ASCII is read by byte; one with other characters, a zero byte or whose
// record a join changed in place is read by character, as before.
TEST_F(StringBuiltins, CharacterReadsAgreeOnPlainAndOtherTexts) {
  RValue plain = Text("glimmer");
  // The text has seven letters, so -1 and 0 test the clamp to the first one, and 8 and 9 test
  // reads past the end.
  for (int i = -1; i <= 9; ++i) {
    const std::string expected = i < 1 ? "g" : i <= 7 ? std::string(1, "glimmer"[i - 1]) : "";
    EXPECT_EQ(CallText("string_char_at", {Share(plain), Real(i)}), expected) << i;
    EXPECT_EQ(CallReal("string_ord_at", {Share(plain), Real(i)}), i < 1 ? 'g' : i <= 7 ? "glimmer"[i - 1] : -1) << i;
  }
  EXPECT_EQ(CallReal("string_length", {Share(plain)}), 7);

  // A text read as plain, then joined with a two-byte character (into its own record where
  // the build reuses records): now read by character.
  RValue acute = Text(E_ACUTE);
  RValue small = Text("ab");
  // These reads must come before the join: they let the text be treated as plain first, so that an
  // outdated result would show up afterwards.
  EXPECT_EQ(CallReal("string_length", {Share(small)}), 2);
  EXPECT_EQ(CallText("string_char_at", {Share(small), Real(2)}), "b");
  // The target is also the left operand. The text becomes three characters in four bytes, and
  // reading it by byte would give 0xC3 at position 3 instead of 0xE9.
  RValue_JoinStrings(&small, &small, &acute);
  EXPECT_EQ(CallText("string_char_at", {Share(small), Real(3)}), E_ACUTE);
  EXPECT_EQ(CallReal("string_ord_at", {Share(small), Real(3)}), 0xE9);
  EXPECT_EQ(CallReal("string_length", {Share(small)}), 3);

  // A zero byte ends the text as the builtins read it.
  RValue zero;
  // The length is passed explicitly because a C string would stop at the zero byte. The record
  // holds three bytes, but the builtins see one character, so position 3 is past the end.
  RValue_MakeStringN(&zero, "a\0b", 3);
  EXPECT_EQ(CallReal("string_length", {Share(zero)}), 1);
  EXPECT_EQ(CallText("string_char_at", {Share(zero), Real(3)}), "");
  EXPECT_EQ(CallReal("string_ord_at", {Share(zero), Real(3)}), -1);

  for (RValue* v : {&plain, &acute, &small, &zero}) RValue_Free(v);
  EXPECT_FALSE(ErrorShown()) << LastError();
}
