// Line splitting, wrapping, "#" line breaks and the measurements.
#include <gtest/gtest.h>

#include <memory>

#include "font_test_support.h"

using fonttest::FixedFont;
using fonttest::Lines;
using Strings = std::vector<std::string>;

namespace {

// Switches "#" breaks off for each test and sets the mode to -1 afterwards, as it outlives the
// fixture. The glyphs are 7 wide, so a line's width is its character count times 7.
class TextLayoutTest : public ::testing::Test {
protected:
  void SetUp() override { GR_Text_SetHashNewlines(0); }
  void TearDown() override { GR_Text_SetHashNewlines(-1); }

  Strings Split(const char* text, int width) {
    TStringList list;
    GR_Text_SplitLines(text, width, list, font.get());
    return Lines(list);
  }

  std::unique_ptr<CFontTW> font{FixedFont(7)};
};

struct SplitCase {
  const char* text;
  Strings lines;
};

TEST_F(TextLayoutTest, LineBreaksWithoutWidthPairCrAndLf) {
  // A CR and an LF in either order make one break, the same character twice makes two, and a break
  // at the end adds no empty line. The odd row is "A\r\n\nB": after a pair the extra LF gives no
  // empty line, while a second full pair does.
  const SplitCase cases[] = {
      {"A\r\nB", {"A", "B"}},      {"A\n\rB", {"A", "B"}},        {"A\nB", {"A", "B"}},
      {"A\rB", {"A", "B"}},        {"A\n\nB", {"A", "", "B"}},   {"A\r\rB", {"A", "", "B"}},
      {"A\r\n\nB", {"A", "B"}},    {"A\n", {"A"}},                {"", {}},
      {"\nA", {"", "A"}},          {"A\r\n\r\nB", {"A", "", "B"}},    {"plain", {"plain"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(c.lines, Split(c.text, -1));
  }
  TStringList list;
  GR_Text_SplitLines(nullptr, -1, list, font.get());
  EXPECT_EQ(0, list.Count());
}

TEST_F(TextLayoutTest, WrappingCutsAtSpacesAndKeepsLeadingOnes) {
  // "Hello" is 35 wide, the whole text 91: every width in between cuts after "Hello",
  // drops the space at the cut and keeps the other two.
  for (int width : {35, 40, 62, 90}) {
    SCOPED_TRACE(width);
    EXPECT_EQ((Strings{"Hello", "  world"}), Split("Hello   world", width));
  }
  // 13 characters * 7 = 91: a line exactly as wide as the limit still fits.
  EXPECT_EQ((Strings{"Hello   world"}), Split("Hello   world", 91));
}

TEST_F(TextLayoutTest, WrappingEdgeCases) {
  // Several widths are exact fits: "aa bb" is 5 * 7 = 35 and "bbbb" is 4 * 7 = 28. At 6 a single
  // 7-wide glyph is too much, and the result is no lines at all rather than a line that overflows.
  const struct {
    const char* text;
    int width;
    Strings lines;
  } cases[] = {
      {"A\r\nB", 100, {"A\r", "B"}},            // CR is an ordinary character here
      {"A\n\nB", 100, {"A", "", "B"}},
      {"Ab", 6, {}},                              // not even the first character fits
      {"Wonderful day", 20, {"Wonderful", "day"}},  // a word wider than the width stays whole
      {"aa bb cc", 35, {"aa bb", "cc"}},
      {"aa bbbb", 28, {"aa", "bbbb"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)) + " at " + std::to_string(c.width));
    EXPECT_EQ(c.lines, Split(c.text, c.width));
  }
}

TEST_F(TextLayoutTest, HashBreaksLinesOnlyInLegacyGames) {
  // With the mode on, a backslash before "#" prevents the break and is itself removed. With it
  // off, both characters are plain text, so the backslash stays.
  GR_Text_SetHashNewlines(1);
  EXPECT_EQ((Strings{"a", "b"}), Split("a#b", -1));
  EXPECT_EQ((Strings{"a#b"}), Split("a\\#b", -1));
  GR_Text_SetHashNewlines(0);
  EXPECT_EQ((Strings{"a#b"}), Split("a#b", -1));
  EXPECT_EQ((Strings{"a\\#b"}), Split("a\\#b", -1));
}

TEST_F(TextLayoutTest, TextWidthTruncatesAfterEveryGlyph) {
  // Each glyph advances 7 * 1.5 = 10.5, and the running sum loses its fraction before the next is
  // added: 10.5 to 10, 20.5 to 20, 30.5 to 30.
  std::unique_ptr<CFontTW> wide(FixedFont(7, 1.5f));
  const uint32_t three[] = {'a', 'b', 'c', 0};
  EXPECT_EQ(30, wide->TextWidth(three));  // 10, 20, 30, not 31
  EXPECT_EQ(0, wide->TextWidth(nullptr));
  const uint32_t empty[] = {0};
  EXPECT_EQ(0, wide->TextWidth(empty));
}

TEST(TextUtf32, LengthCountsToTheTerminator) {
  // 0x25AF counts as one, since the length is in 32-bit elements and not in encoded bytes; the
  // terminator is left out.
  const uint32_t text[] = {0x25AF, 'a', 0};
  EXPECT_EQ(2, UTF32_Length(text));
  EXPECT_EQ(0, UTF32_Length(nullptr));
}

}  // namespace
