// ds_grid: cells, regions, disks, grid regions (onto itself too), aggregates, searches,
// sort, shuffle, resize and the accessors with checks on and off.
#include <cmath>
#include <functional>

#include "core/random.h"
#include "data/ds_types.h"
#include "ds_fixture.h"

namespace dstest {
namespace {

// Short forms of the grid builtins. The base fixture destroys all containers first, so a test's
// first grid has index 0, as the expected messages assume.
class DsGridTest : public DsTest {
protected:
  double NewGrid(int w, int h) { return Num("ds_grid_create", {Real(w), Real(h)}); }
  // A cell that holds no number comes back as NaN, which equals nothing, so a numeric check on a
  // text cell fails.
  double Get(double g, int x, int y) { return Num("ds_grid_get", {Real(g), Real(x), Real(y)}); }
  // The value is released once the call returns, so hand in a fresh one for each cell.
  void Set(double g, int x, int y, RValue v) { Run("ds_grid_set", {Real(g), Real(x), Real(y), v}); }
  std::vector<double> Row(double g, int y) {
    std::vector<double> row;
    const int w = int(Num("ds_grid_width", {Real(g)}));
    for (int x = 0; x < w; ++x) row.push_back(Get(g, x, y));
    return row;
  }
  // The cells holding 1 after a set on a grid of zeros.
  std::vector<std::pair<int, int>> Ones(double g) {
    // Goes column by column, so the lists it is compared with must be sorted by x and then y.
    std::vector<std::pair<int, int>> cells;
    const int w = int(Num("ds_grid_width", {Real(g)})), h = int(Num("ds_grid_height", {Real(g)}));
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y)
        if (Get(g, x, y) == 1.0) cells.push_back({x, y});
    return cells;
  }
  std::string CapturedBy(const std::function<void()>& fn) {
    // The grid warnings tested here go to standard output. gtest allows one capture at a time, so
    // these calls must not be nested.
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(DsGridTest, DiskCoversCellsWithinTheRadius) {
  // A cell belongs when its distance from the centre is at most the radius: around (2, 2) with
  // radius 1, (1, 2) is in and (1, 1) at 1.41 is out. Around (2.5, 2.5) the nearest cells are 0.71
  // away, beyond 0.5. No ordered comparison with NaN holds, so that disk is empty.
  struct Case {
    double xm, ym, r;
    std::vector<std::pair<int, int>> cells;
  } cases[] = {
      {2, 2, 1, {{1, 2}, {2, 1}, {2, 2}, {2, 3}, {3, 2}}},
      {2, 2, 0, {{2, 2}}},
      {2.5, 2.5, 0.5, {}},
      {0, 0, 1, {{0, 0}, {0, 1}, {1, 0}}},  // clipped at the edge
      {2, 2, std::nan(""), {}},
  };
  for (const Case& c : cases) {
    const double g = NewGrid(5, 5);
    Run("ds_grid_set_disk", {Real(g), Real(c.xm), Real(c.ym), Real(c.r), Real(1)});
    EXPECT_EQ(Ones(g), c.cells) << c.xm << "," << c.ym << " r " << c.r;
    Run("ds_grid_destroy", {Real(g)});
  }
}

TEST_F(DsGridTest, RegionsTakeCornersInAnyOrderAndClip) {
  const double g = NewGrid(8, 8);
  Run("ds_grid_add_region", {Real(g), Real(5), Real(5), Real(2), Real(2), Real(1)});
  EXPECT_EQ(Ones(g).size(), 16u);
  EXPECT_EQ(Num("ds_grid_get_sum", {Real(g), Real(-10), Real(-10), Real(100), Real(100)}), 16.0);
  Run("ds_grid_multiply_region", {Real(g), Real(0), Real(0), Real(2), Real(2), Real(5)});
  EXPECT_EQ(Get(g, 2, 2), 5.0);
  Run("ds_grid_set_region", {Real(g), Real(20), Real(20), Real(30), Real(30), Real(9)});  // outside: nothing
  // Clamping the outside rectangle to the edge would have put 9 in (7, 7); the maximum of 5 shows
  // that it was dropped.
  EXPECT_EQ(Num("ds_grid_get_max", {Real(g), Real(0), Real(0), Real(7), Real(7)}), 5.0);
}

TEST_F(DsGridTest, GridRegionOntoItselfReadsBeforeWriting) {
  const double g = NewGrid(5, 1);
  for (int x = 0; x < 5; ++x) Set(g, x, 0, Real(x + 1));
  // Copying cells 0..3 one to the right in ascending order would read cells already overwritten
  // and leave 1, 1, 1, 1, 1.
  Run("ds_grid_set_grid_region", {Real(g), Real(g), Real(0), Real(0), Real(3), Real(0), Real(1), Real(0)});
  EXPECT_EQ(Row(g, 0), (std::vector<double>{1, 1, 2, 3, 4}));
  // The shift to the left has the opposite hazard: a descending loop would spread the last 4 over
  // the whole row.
  Run("ds_grid_set_grid_region", {Real(g), Real(g), Real(1), Real(0), Real(4), Real(0), Real(0), Real(0)});
  EXPECT_EQ(Row(g, 0), (std::vector<double>{1, 2, 3, 4, 4}));
}

TEST_F(DsGridTest, GridRegionClipsSourceAndDestination) {
  const double src = NewGrid(4, 1);
  for (int x = 0; x < 4; ++x) Set(src, x, 0, Real(10 + x));
  // The source row is 10, 11, 12, 13. Of -2..1 only 0..1 exists, and it starts at xpos 0. With
  // xpos -2, 10 and 11 fall off the left and 12 lands on 0. Adding a positive offset to xpos
  // 2147483647 would overflow an int.
  struct Case {
    int x1, x2, xpos;
    std::vector<double> row;
  } cases[] = {
      {-2, 1, 0, {10, 11, 0}},     // the clipped rectangle's corner lands on xpos
      {0, 3, -2, {12, 13, 0}},     // a negative offset cuts the source
      {0, 3, 1, {0, 10, 11}},      // cut at the destination's edge
      {0, 3, 2147483647, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const double dst = NewGrid(3, 1);
    Run("ds_grid_set_grid_region",
        {Real(dst), Real(src), Real(c.x1), Real(0), Real(c.x2), Real(0), Real(c.xpos), Real(0)});
    EXPECT_EQ(Row(dst, 0), c.row) << c.x1 << ".." << c.x2 << " at " << c.xpos;
    Run("ds_grid_destroy", {Real(dst)});
  }
  const double dst = NewGrid(3, 1);
  Run("ds_grid_add_grid_region", {Real(dst), Real(src), Real(0), Real(0), Real(3), Real(0), Real(0), Real(0)});
  Run("ds_grid_multiply_grid_region", {Real(dst), Real(src), Real(0), Real(0), Real(3), Real(0), Real(0), Real(0)});
  EXPECT_EQ(Row(dst, 0), (std::vector<double>{100, 121, 144}));
}

TEST_F(DsGridTest, AddConcatenatesTextsAndMultiplyLeavesThem) {
  const double g = NewGrid(4, 1);
  Set(g, 0, 0, Text("a"));
  Set(g, 1, 0, Text("a"));
  Set(g, 2, 0, Real(5));
  // Two texts join to "ab". When the kinds differ, the new value replaces the cell: "a" plus 5 is
  // 5, and 5 plus "b" is "b".
  Run("ds_grid_add", {Real(g), Real(0), Real(0), Text("b")});
  Run("ds_grid_add", {Real(g), Real(1), Real(0), Real(5)});
  Run("ds_grid_add", {Real(g), Real(2), Real(0), Text("b")});
  Run("ds_grid_multiply", {Real(g), Real(0), Real(0), Real(3)});
  Run("ds_grid_add", {Real(g), Real(3), Real(0), Int32(2)});
  Run("ds_grid_multiply", {Real(g), Real(3), Real(0), Bool(true)});
  EXPECT_EQ(Str("ds_grid_get", {Real(g), Real(0), Real(0)}), "ab");
  EXPECT_EQ(Get(g, 1, 0), 5.0);
  EXPECT_EQ(Str("ds_grid_get", {Real(g), Real(2), Real(0)}), "b");
  EXPECT_EQ(Get(g, 3, 0), 2.0);
  // No cap on the joined text.
  const std::string longText(1500, 'x');
  Set(g, 0, 0, Text(longText.c_str()));
  Run("ds_grid_add", {Real(g), Real(0), Real(0), Text("!")});
  EXPECT_EQ(Str("ds_grid_get", {Real(g), Real(0), Real(0)}).size(), 1501u);
  const std::string out = CapturedBy([&] { Run("ds_grid_add", {Real(g), Real(4), Real(0), Real(1)}); });
  EXPECT_NE(out.find("Grid 0, index out of bounds writing [4,0] - size is [4,1]"), std::string::npos) << out;
}

TEST_F(DsGridTest, AggregatesSkipOrConvertByKind) {
  const double g = NewGrid(3, 1);
  Set(g, 0, 0, Real(2));
  Set(g, 1, 0, Text("4"));
  Set(g, 2, 0, Bool(true));
  // (2 + 4 + 0) / 3 = 2: the text is converted, while the bool adds nothing but still counts as a
  // cell.
  EXPECT_EQ(Num("ds_grid_get_mean", {Real(g), Real(0), Real(0), Real(2), Real(0)}), 2.0);
  // The disk covers the same three cells but sums only the number, so unlike the region form it
  // does not convert text.
  EXPECT_EQ(Num("ds_grid_get_disk_sum", {Real(g), Real(1), Real(0), Real(1)}), 2.0);
  EXPECT_EQ(Num("ds_grid_get_sum", {Real(g), Real(0), Real(0), Real(1), Real(0)}), 6.0);
  EXPECT_EQ(Num("ds_grid_get_mean", {Real(g), Real(5), Real(5), Real(6), Real(6)}), 0.0);
}

TEST_F(DsGridTest, MaxKeepsTheFirstExtremeAndWarnsOnMixedKinds) {
  const double g = NewGrid(1, 3);
  Set(g, 0, 0, Real(3));
  Set(g, 0, 1, Real(7));
  // Above 7 by less than the comparison tolerance, so it counts as equal and the earlier 7 is
  // kept.
  Set(g, 0, 2, Real(7 + 1e-9));
  EXPECT_EQ(Num("ds_grid_get_max", {Real(g), Real(0), Real(0), Real(0), Real(2)}), 7.0);
  EXPECT_EQ(Num("ds_grid_get_disk_min", {Real(g), Real(0), Real(1), Real(5)}), 3.0);
  RValue untouched = Call("ds_grid_get_max", {Real(g), Real(4), Real(4), Real(5), Real(5)});
  EXPECT_EQ(untouched.Kind(), uint32_t(VALUE_UNDEFINED));

  const double m = NewGrid(2, 1);
  // A number and a text do not replace one another, so the first cell visited wins: 1 here, and
  // "x" when the two are swapped below.
  Set(m, 0, 0, Real(1));
  Set(m, 1, 0, Text("x"));
  double max = 0;
  std::string out = CapturedBy([&] { max = Num("ds_grid_get_max", {Real(m), Real(0), Real(0), Real(1), Real(0)}); });
  EXPECT_EQ(max, 1.0);
  EXPECT_NE(out.find("Warning:: ds_grid_get_max called on grid with mix of strings and numerical values"),
            std::string::npos);
  Set(m, 0, 0, Text("x"));
  Set(m, 1, 0, Real(1));
  EXPECT_EQ(Str("ds_grid_get_max", {Real(m), Real(0), Real(0), Real(1), Real(0)}), "x");
  DsGrid_RegisterAccessors(false);
  out = CapturedBy([&] { Run("ds_grid_get_max", {Real(m), Real(0), Real(0), Real(1), Real(0)}); });
  EXPECT_EQ(out, "");
}

TEST_F(DsGridTest, SearchesReportTheFirstMatchColumnByColumn) {
  const double g = NewGrid(6, 6);
  // Row by row, (3, 0) would be found first; column by column, x = 2 comes before x = 3 and (2, 5)
  // wins.
  Set(g, 3, 0, Text("v"));
  Set(g, 2, 5, Text("v"));
  const auto rect = [&](const char* name) {
    return Num(name, {Real(g), Real(0), Real(0), Real(5), Real(5), Text("v")});
  };
  EXPECT_EQ(rect("ds_grid_value_exists"), 1.0);
  EXPECT_EQ(rect("ds_grid_value_x"), 2.0);
  EXPECT_EQ(rect("ds_grid_value_y"), 5.0);
  EXPECT_EQ(Num("ds_grid_value_disk_x", {Real(g), Real(3), Real(0), Real(1), Text("v")}), 3.0);
  // No match gives -1 for a coordinate, since 0 is a valid one.
  EXPECT_EQ(Num("ds_grid_value_disk_y", {Real(g), Real(0), Real(0), Real(1), Text("v")}), -1.0);
  EXPECT_EQ(Num("ds_grid_value_disk_exists", {Real(g), Real(0), Real(0), Real(1), Text("v")}), 0.0);
}

TEST_F(DsGridTest, SortMovesWholeRowsAndSurvivesAnyComparison) {
  const double g = NewGrid(2, 4);
  const double keys[] = {3, 1, 4, 2};
  for (int y = 0; y < 4; ++y) {
    Set(g, 0, y, Real(keys[y]));
    // Column 1 repeats each key times ten as text, so a sort that moved only the key column would
    // break the pairing.
    Set(g, 1, y, Text(std::to_string(int(keys[y]) * 10).c_str()));
  }
  Run("ds_grid_sort", {Real(g), Real(2), Bool(true)});  // column == width: nothing
  EXPECT_EQ(Get(g, 0, 0), 3.0);
  Run("ds_grid_sort", {Real(g), Real(0), Bool(true)});
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(Get(g, 0, y), y + 1.0);
    EXPECT_EQ(Str("ds_grid_get", {Real(g), Real(1), Real(y)}), std::to_string((y + 1) * 10));
  }
  Run("ds_grid_sort", {Real(g), Real(0), Bool(false)});
  EXPECT_EQ(Row(g, 0)[0], 4.0);
  EXPECT_EQ(Row(g, 3)[0], 1.0);

  // A third of the rows are text, a third NaN and a third numbers. Text against a number, or NaN
  // against a number, compares as 1 both ways, which is no valid ordering for std::sort. What is
  // checked is that the contents survive, not their order.
  const double mixed = NewGrid(1, 300);
  for (int y = 0; y < 300; ++y) {
    if (y % 3 == 0) Set(mixed, 0, y, Text("nope"));
    else if (y % 3 == 1) Set(mixed, 0, y, Real(std::nan("")));
    else Set(mixed, 0, y, Real(y % 7));
  }
  Run("ds_grid_sort", {Real(mixed), Real(0), Bool(true)});
  EXPECT_EQ(Num("ds_grid_value_exists", {Real(mixed), Real(0), Real(0), Real(0), Real(299), Text("nope")}), 1.0);
  EXPECT_EQ(FatalCount(), 0);
}

TEST_F(DsGridTest, ShuffleDrawsFourNumbersPerAttempt) {
  for (int size : {1, 2}) {
    const double g = NewGrid(size, size);
    // The draws are counted by replay: with the same seed, the next number after the shuffle must
    // match the one after 4 * 8 * size * size manual draws, 32 for one cell and 128 for four.
    Random_SetSeed(3);
    Run("ds_grid_shuffle", {Real(g)});
    const uint32_t after = Random_Next();
    Random_SetSeed(3);
    for (int i = 0; i < 4 * 8 * size * size; ++i) Random_Next();
    EXPECT_EQ(Random_Next(), after) << size;
  }
}

TEST_F(DsGridTest, ResizeKeepsTheOverlap) {
  const double g = NewGrid(3, 3);
  // x * 10 + y + 1 differs for each cell and is never 0, so kept cells cannot be confused with the
  // zeros of new ones: (1, 2) holds 13.
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) Set(g, x, y, Real(x * 10 + y + 1));
  Run("ds_grid_resize", {Real(g), Real(2), Real(4)});
  EXPECT_EQ(Row(g, 0), (std::vector<double>{1, 11}));
  EXPECT_EQ(Row(g, 2), (std::vector<double>{3, 13}));
  EXPECT_EQ(Row(g, 3), (std::vector<double>{0, 0}));
  Run("ds_grid_resize", {Real(g), Real(-1), Real(5)});
  EXPECT_EQ(Num("ds_grid_width", {Real(g)}), 0.0);
}

TEST_F(DsGridTest, CopyClearAndSetPrePost) {
  const double a = NewGrid(2, 2);
  Run("ds_grid_clear", {Real(a), Text("z")});
  const double b = NewGrid(5, 5);
  Run("ds_grid_copy", {Real(b), Real(a)});
  // Copying a grid onto itself must not release its cells first, or the text would be gone before
  // it is read.
  Run("ds_grid_copy", {Real(a), Real(a)});
  EXPECT_EQ(Num("ds_grid_width", {Real(b)}), 2.0);
  EXPECT_EQ(Str("ds_grid_get", {Real(b), Real(1), Real(1)}), "z");
  EXPECT_EQ(Str("ds_grid_get", {Real(a), Real(1), Real(1)}), "z");
  EXPECT_EQ(Str("ds_grid_set_post", {Real(a), Real(0), Real(0), Real(4)}), "z");
  EXPECT_EQ(Num("ds_grid_set_pre", {Real(a), Real(0), Real(0), Real(6)}), 6.0);
  EXPECT_TRUE(IsUndefined("ds_grid_set_post", {Real(a), Real(2), Real(0), Real(4)}));
}

TEST_F(DsGridTest, AccessorsReportWithChecksAndStayInBoundsWithout) {
  const int32_t g = DsGrid_Create(2, 2);
  RValue v = Real(5);
  RValue out;
  std::string text = CapturedBy([&] {
    DsGrid_Set(g, -1, 0, &v);
    DsGrid_Get(&out, g, -1, 0);
  });
  EXPECT_NE(text.find("Grid 0, index out of bounds writing [-1,0] - size is [2,2]"), std::string::npos) << text;
  EXPECT_NE(text.find("Grid 0, index out of bounds reading [-1,0] - size is [2,2]"), std::string::npos) << text;
  EXPECT_EQ(out.Kind(), uint32_t(VALUE_UNDEFINED));
  DsGrid_Get(&out, 9, 0, 0);
  EXPECT_TRUE(ReportedMissing());
  Error_ResetState();

  DsGrid_RegisterAccessors(false);
  text = CapturedBy([&] {
    DsGrid_Set(g, 1, 1, &v);
    DsGrid_Set(g, 5, 5, &v);   // outside the block: dropped
    // Without checks only the offset x + y * width counts: -1 + 1 * 2 = 1 lies in the block of 4
    // and is cell (1, 0), while 5 + 5 * 2 = 15 does not.
    DsGrid_Set(g, -1, 1, &v);  // inside the block: lands on (1, 0)
    DsGrid_Set(9, 0, 0, &v);   // no grid: dropped
    Run("ds_grid_set", {Real(g), Real(0), Real(7), Real(1)});
    DsGrid_Get(&out, g, 100, 100);
  });
  EXPECT_EQ(text, "");
  EXPECT_FALSE(ErrorShown());
  EXPECT_EQ(out.Kind(), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(DsGrid_Get(&out, g, 1, 1)->real, 5.0);
  EXPECT_EQ(Num("ds_grid_get", {Real(g), Real(1), Real(0)}), 5.0);
  EXPECT_TRUE(IsUndefined("ds_grid_get", {Real(g), Real(0), Real(9)}));
  DsGrid_RegisterAccessors(true);
}

TEST_F(DsGridTest, WidthOfADestroyedGridIsZeroWithTheError) {
  const double g = NewGrid(3, 2);
  Run("ds_grid_destroy", {Real(g)});
  // The call still returns a number, so code that reads only the width sees an empty grid.
  EXPECT_EQ(Num("ds_grid_width", {Real(g)}), 0.0);
  EXPECT_TRUE(ReportedMissing());
}

}  // namespace
}  // namespace dstest
