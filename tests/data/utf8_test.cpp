#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/rvalue.h"
#include "data/string_ops.h"
#include "data/utf8.h"

namespace {

TEST(Utf8ReadChar, DecodesEachSequenceLengthAndAdvancesPastIt) {
  struct Case { const char* bytes; int code; int advance; } cases[] = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"", 0, 1},  // the terminator reads as 0 and is stepped over
  };
  for (const Case& c : cases) {
    const char* p = c.bytes;
    EXPECT_EQ(Utf8_ReadChar(&p), c.code) << c.code;
    EXPECT_EQ(p - c.bytes, c.advance) << c.code;
  }
}

TEST(Utf8ReadChar, CutSequenceStopsOnTheTerminator) {
  const char text[] = "a\xE2\x82";  // a euro sign missing its last byte
  const char* p = text + 1;
  EXPECT_EQ(Utf8_ReadChar(&p), 0xFFFD);
  EXPECT_EQ(p, text + 3);
  EXPECT_EQ(*p, 0);
  EXPECT_EQ(Utf8_Length(text), 2);
  EXPECT_EQ(Utf8_Skip(text, 10), text + 3);
  EXPECT_EQ(Utf8_CompareN(text, "a\xE2\x82\xAC", 5), 0xFFFD - 0x20AC);
}

TEST(Utf8WriteChar, EncodesByRangeAndDropsBitsAbove21) {
  struct Case { unsigned code; const char* bytes; } cases[] = {
      {0x41, "A"},
      {0xE9, "\xC3\xA9"},
      {0x20AC, "\xE2\x82\xAC"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x200041, "\xF0\x80\x81\x81"},  // bit 21 is lost
  };
  for (const Case& c : cases) {
    char buf[8] = {};
    char* p = buf;
    Utf8_WriteChar(&p, c.code);
    EXPECT_EQ(std::string(buf, p), c.bytes) << c.code;
    EXPECT_EQ(p - buf, Utf8_CharSize(c.code));
  }
}

TEST(Utf8Length, CountsCodePointsByLeadByte) {
  EXPECT_EQ(Utf8_Length(""), 0);
  EXPECT_EQ(Utf8_Length("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 3);
  // No validation: the lead byte alone decides, so a stray continuation byte 0xA0 leads
  // a three-byte step and 0x85 a two-byte one.
  EXPECT_EQ(Utf8_Length("\xA0xyz"), 2);
  EXPECT_EQ(Utf8_Length("\x85xy"), 2);
}

TEST(Utf8CompareN, StopsAtCountDifferenceOrEnd) {
  struct Case { const char* a; const char* b; int n; int expected; } cases[] = {
      {"abc", "ab", 2, 0},
      {"abc", "ab", 3, 'c'},
      {"ab", "ab", 10, 0},
      {"ab", "abc", 3, -'c'},
      {"abd", "abc", 3, 1},
      {"x", "y", 0, 0},
      {"\xC3\xA9", "e", 1, 0xE9 - 'e'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf8_CompareN(c.a, c.b, c.n), c.expected) << c.a << " / " << c.b << " / " << c.n;
}

TEST(Utf8CompareNoCase, FoldsAsciiAndAnswersRawDifference) {
  EXPECT_EQ(Utf8_CompareNoCase("Hello", "hELLO"), 0);
  EXPECT_EQ(Utf8_CompareNoCase("ab", "aC"), 98 - 67);
  EXPECT_EQ(Utf8_CompareNoCase("ab", "abc"), -'c');
  // Code points above 255 are compared without calling the C library on them.
  EXPECT_EQ(Utf8_CompareNoCase("\xE2\x82\xAC", "\xE2\x82\xAC"), 0);
}

TEST(Utf8Find, FindsByCodePointPositions) {
  const char* hay = "h\xC3\xA9llo";
  EXPECT_EQ(Utf8_Find(hay, "llo"), hay + 3);
  EXPECT_EQ(Utf8_Find(hay, "\xC3\xA9"), hay + 1);
  EXPECT_EQ(Utf8_Find(hay, ""), hay);
  EXPECT_EQ(Utf8_Find(hay, "hello"), nullptr);
  EXPECT_EQ(Utf8_Find("ab", "abc"), nullptr);
  EXPECT_EQ(Utf8_Find("", ""), nullptr);
  EXPECT_EQ(Utf8_Find("", "a"), nullptr);
}

// ASCII text takes the byte search; text with any other byte keeps comparing code
// points, so a sequence that decodes to an ASCII letter still matches it.
TEST(Utf8Find, AsciiAndDecodedSearchesAgree) {
  struct Case { std::string hay, needle; long at; };
  const std::string longText = std::string(5000, 'a') + "needle" + std::string(3000, 'b');
  const Case cases[] = {
      {longText, "needle", 5000},
      {longText, "needles", -1},
      {longText, "ab", -1},
      {"abcabc", "cab", 2},
      {"abc", "abcd", -1},
      {"x\xC1\x81y", "Ay", 1},        // an overlong 'A' in the text
      {"xAy", "\xC1\x81", 1},           // and in the pattern
      {"\xC3\xA9t\xC3\xA9", "t\xC3\xA9", 2},
      {std::string(62, 'a') + "needle", "needle", 62},           // across the first window's end
      {std::string(100, 'a') + "\xC1\x81" + "b", "Ab", 100},   // ASCII first, then decoded
  };
  for (const Case& c : cases) {
    const char* hit = Utf8_Find(c.hay.c_str(), c.needle.c_str());
    EXPECT_EQ(hit ? long(hit - c.hay.c_str()) : -1L, c.at) << c.needle;
  }
}

TEST(Utf8FindLastOf, ScansBackFromTheTerminator) {
  const char* path = "dir\\sub/name\\file.txt";
  EXPECT_EQ(Utf8_FindLastOf(path, '/', '\\'), path + 12);
  EXPECT_EQ(Utf8_FindLastOf(path, '.', '.'), path + 17);
  EXPECT_EQ(Utf8_FindLastOf("abc", 'x', 'y'), nullptr);
  const char* t = "abc";
  EXPECT_EQ(Utf8_FindLastOf(t, 0, 'x'), t + 3);  // the terminator is tested first
  const char* u = "a\xC3\xA9/";
  EXPECT_EQ(Utf8_FindLastOf(u, 'a', 'a'), u);
}

TEST(StringBuilderReserve, GrowsByHalfAgainOrToTheNeed) {
  StringBuilder sb;
  char* at = StringBuilder_Reserve(&sb, 10);
  EXPECT_EQ(sb.capacity, 15);
  std::memcpy(at, "abcdefghijklmn", 14);
  sb.length = 14;
  StringBuilder_Reserve(&sb, 1);
  EXPECT_EQ(sb.capacity, 22);
  EXPECT_EQ(std::string(sb.text, 14), "abcdefghijklmn");  // kept across the move
  StringBuilder_Reserve(&sb, 100);
  EXPECT_EQ(sb.capacity, (100 + 14) * 3 / 2);
  StringBuilder_Free(&sb);

  StringBuilder one;
  StringBuilder_Reserve(&one, 1);
  EXPECT_GE(one.capacity, 2);  // the byte and its terminator
  StringBuilder_Free(&one);
}

}  // namespace
