/*
 * Checks how load_csv turns text into a ds_grid: quoting, the three kinds of line end, rows of
 * unequal length and refused input. A test writes a file into the game folder, Load runs the
 * builtin and returns the grid's index, GridOf finds the grid and Cell gives its cells as text.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/ds.h"
#include "data/ds_types.h"
#include "file_builtins_fixture.h"

namespace {

using filestest::Call;
using filestest::FileBuiltins;
using filestest::Val;
using testsupport::WriteFile;

using Csv = FileBuiltins;

// Gives null for -1 and any other index outside the table, so a failed load stops at the test's
// ASSERT_NE.
CDS_Grid* GridOf(int32_t index) {
  int32_t count = 0;
  CDS_Grid** table = DsGrid_GetTable(&count);
  return index >= 0 && index < count ? table[index] : nullptr;
}

// A number is shown in angle brackets, which keeps an untouched cell, "<0.000000>", apart from an
// empty field, "".
std::string Cell(CDS_Grid* g, int x, int y) {
  const RValue* v = g->Cell(x, y);
  if (v->Kind() != VALUE_STRING) return "<" + std::to_string(v->real) + ">";
  return RValue_GetCString(v);
}

int32_t Load(const char* name) {
  Val n(name);
  RValue r = Call("load_csv", {&n});
  int32_t index = int32_t(r.real);
  RValue_Free(&r);
  return index;
}

TEST_F(Csv, FieldsQuotesAndLineEnds) {
  // Four lines, ended by CR LF, a lone CR, a lone LF and the end of the file. A doubled quote
  // inside quotes stands for one quote.
  WriteFile(game + "/t.csv", "a,\"b,c\",d\r\n\"say \"\"hi\"\"\",,x\rlast,\"q\"\"\",z\nshort");
  int32_t index = Load("t.csv");
  CDS_Grid* g = GridOf(index);
  ASSERT_NE(g, nullptr);
  // The widest line sets the width.
  EXPECT_EQ(g->Width(), 3);
  EXPECT_EQ(g->Height(), 4);
  EXPECT_EQ(Cell(g, 0, 0), "a");
  EXPECT_EQ(Cell(g, 1, 0), "b,c");
  EXPECT_EQ(Cell(g, 2, 0), "d");
  EXPECT_EQ(Cell(g, 0, 1), "say \"hi\"");
  EXPECT_EQ(Cell(g, 1, 1), "");
  EXPECT_EQ(Cell(g, 0, 2), "last");
  EXPECT_EQ(Cell(g, 1, 2), "q\"");
  EXPECT_EQ(Cell(g, 0, 3), "short");
  EXPECT_EQ(Cell(g, 1, 3), "<0.000000>");  // a short line leaves its other cells alone
}

// Grid sizes by line ends: a break ends its line, so a trailing one adds no row, while an
// empty line between two breaks is a row of one empty field.
TEST_F(Csv, LineEndsMakeTheRows) {
  const struct {
    const char* text;
    int width, height;
    const char* lastRowFirstCell;
  } cases[] = {
      {"a,b\r\nc,d", 2, 2, "c"},
      {"a,b\r\nc,d\r\n", 2, 2, "c"},
      {"a,b\nc,d\n", 2, 2, "c"},
      {"a,b\rc,d\r", 2, 2, "c"},
      {"a\n\nb", 1, 3, "b"},
      {"a\r\rb", 1, 3, "b"},
      {"a\n\n", 1, 2, ""},
      {"x,\"1,2\",y\n", 3, 1, "x"},
      {"\n", 1, 1, ""},
  };
  for (const auto& c : cases) {
    WriteFile(game + "/lines.csv", c.text);
    CDS_Grid* g = GridOf(Load("lines.csv"));
    ASSERT_NE(g, nullptr) << c.text;
    EXPECT_EQ(c.width, g->Width()) << c.text;
    EXPECT_EQ(c.height, g->Height()) << c.text;
    EXPECT_EQ(c.lastRowFirstCell, Cell(g, 0, c.height - 1)) << c.text;
  }
}

TEST_F(Csv, MissingFileAndWrongArgument) {
  EXPECT_EQ(Load("none.csv"), -1);
  Val number(3.0);
  // Drops the missing file's report, so the text found below belongs to the wrong argument.
  ClearLastError();
  RValue r = Call("load_csv", {&number});
  EXPECT_EQ(r.real, -1.0);
  EXPECT_NE(LastError().find("load_csv - parameter should be a filename"), std::string::npos);
}

}  // namespace
