// The path rows: paths made and edited by game code measure as the path code measures
// them, and the table's rows report missing paths.
#include "support/resource_fixture.h"
#include "scene/path.h"

namespace {

using restest::Num;

// Starts from a loaded game to which the fixture adds no paths. Each test makes its own with
// path_add and keeps the returned index, while index 9 stands for a path that does not exist.
class ResourcePaths : public restest::ResourceTest {
protected:
  void SetUp() override {
    ResourceTest::SetUp();
    LoadGame();
  }
};

TEST_F(ResourcePaths, PointsAddedByGameCodeMeasureAsThePathCodeMeasures) {
  const double index = CallReal("path_add");
  EXPECT_EQ(CallText("path_get_name", {Num(index)}), "__newpath" + std::to_string(int(index)));
  const float points[3][3] = {{0, 0, 100}, {30, 0, 50}, {30, 40, 100}};
  // Gets the same points and settings through CPath directly, so the builtins are compared with
  // the path code's own results rather than with copied figures.
  CPath reference;
  for (const auto& p : points) {
    Call("path_add_point", {Num(index), Num(p[0]), Num(p[1]), Num(p[2])});
    reference.AddPoint(p[0], p[1], p[2]);
  }
  Call("path_set_closed", {Num(index), Num(0)});
  reference.SetClosed(false);
  EXPECT_EQ(CallReal("path_get_number", {Num(index)}), 3);
  EXPECT_EQ(CallReal("path_get_length", {Num(index)}), double(reference.GetLength()));
  // Open path: 30 right plus 40 down is 70. If it were closed, the way back would add 50.
  EXPECT_EQ(CallReal("path_get_length", {Num(index)}), 70.0);
  // Both segments run between speeds 100 and 50, averaging 75, so the whole takes 70 / 0.75, about
  // 93.3, and half of it about 46.7. The product is formed in float before widening, because the
  // comparison is exact.
  EXPECT_EQ(CallReal("path_get_time", {Num(index), Num(0.5)}), double(0.5f * reference.GetTime()));
  // Half of 70 is 35 pixels, 5 past the corner, so x is already 30.
  EXPECT_EQ(CallReal("path_get_x", {Num(index), Num(0.5)}), double(reference.GetX(0.5f)));
  EXPECT_EQ(CallReal("path_get_point_speed", {Num(index), Num(1)}), 50);
  EXPECT_EQ(CallReal("path_get_point_speed", {Num(index), Num(7)}), 1);  // no such point

  // Closed, smooth: still the path code's own figure.
  Call("path_set_closed", {Num(index), Num(1)});
  Call("path_set_kind", {Num(index), Num(1)});
  // 12 is above the limit and is stored as 8. The reference gets the same 12 and clamps it too,
  // which keeps the lengths equal.
  Call("path_set_precision", {Num(index), Num(12)});
  reference.SetClosed(true);
  reference.SetKind(1);
  reference.SetPrecision(12);
  EXPECT_EQ(CallReal("path_get_precision", {Num(index)}), 8);
  EXPECT_EQ(CallReal("path_get_length", {Num(index)}), double(reference.GetLength()));

  // A kind other than 0 or 1 falls back to 0, straight, instead of leaving the smooth kind set
  // before.
  Call("path_set_kind", {Num(index), Num(2)});
  EXPECT_EQ(CallReal("path_get_kind", {Num(index)}), 0);
}

TEST_F(ResourcePaths, EditsTransformAboutTheCentre) {
  const double index = CallReal("path_add");
  Call("path_add_point", {Num(index), Num(0), Num(0), Num(100)});
  Call("path_add_point", {Num(index), Num(10), Num(0), Num(100)});
  Call("path_rotate", {Num(index), Num(90)});
  // The centre is (5, 0). A quarter turn counter-clockwise with y pointing down takes (0, 0) to
  // (5, 5) and (10, 0) to (5, -5); the tolerance absorbs rounding in the rotation.
  EXPECT_NEAR(CallReal("path_get_point_x", {Num(index), Num(0)}), 5, 1e-4);
  EXPECT_NEAR(CallReal("path_get_point_y", {Num(index), Num(0)}), 5, 1e-4);
  EXPECT_NEAR(CallReal("path_get_point_y", {Num(index), Num(1)}), -5, 1e-4);
  Call("path_insert_point", {Num(index), Num(2), Num(1), Num(2), Num(100)});  // n = count appends
  Call("path_insert_point", {Num(index), Num(9), Num(1), Num(2), Num(100)});  // past it: nothing
  EXPECT_EQ(CallReal("path_get_number", {Num(index)}), 3);
}

TEST_F(ResourcePaths, TheTableRowsReportMissingPaths) {
  const double a = CallReal("path_add");
  Call("path_add_point", {Num(a), Num(1), Num(2), Num(100)});
  EXPECT_EQ(CallReal("path_get_closed", {Num(9)}), 0);
  EXPECT_EQ(CallReal("path_get_kind", {Num(9)}), -1);

  // The builtin answers 0 for a missing source, where Path_Duplicate itself answers -1, so the
  // message is checked as well.
  EXPECT_EQ(CallReal("path_duplicate", {Num(9)}), 0);
  EXPECT_EQ(errors.Last(), "Trying to duplicate non-existing path.");
  const double b = CallReal("path_duplicate", {Num(a)});
  EXPECT_EQ(CallReal("path_get_number", {Num(b)}), 1);

  errors.Clear();
  // The path to extend comes first and the one to copy from second. Each has its own message when
  // missing, and a failed append leaves the count at 1.
  Call("path_append", {Num(a), Num(9)});
  EXPECT_EQ(errors.Last(), "Appending a non-existing path.");
  EXPECT_EQ(CallReal("path_get_number", {Num(a)}), 1);
  Call("path_append", {Num(9), Num(a)});
  EXPECT_EQ(errors.Last(), "Appending to non-existing path.");
  Call("path_append", {Num(a), Num(b)});
  EXPECT_EQ(CallReal("path_get_number", {Num(a)}), 2);

  // Assigning a path to itself: the table's message, then the builtin's.
  errors.Clear();
  Call("path_assign", {Num(a), Num(a)});
  // Last sees the later of the two messages, the builtin's.
  EXPECT_EQ(errors.Last(), "Error assigning a path.");
  EXPECT_EQ(CallReal("path_get_number", {Num(a)}), 2);

  EXPECT_EQ(CallReal("path_delete", {Num(b)}), 1);
  // The slot is already empty, so a repeated delete answers 0 and reports it.
  EXPECT_EQ(CallReal("path_delete", {Num(b)}), 0);
  EXPECT_EQ(errors.Last(), "Trying to delete non-existing path.");
  EXPECT_EQ(CallReal("path_exists", {Num(b)}), 0);
}

}  // namespace
