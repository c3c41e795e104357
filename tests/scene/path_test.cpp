// Paths: the computed polyline (straight and smooth), length and time, positions along
// the path, the editing operations, the table and the PATH chunk.
#include <gtest/gtest.h>

#include <cstring>

#include "collision_fixture.h"
#include "datafile/chunk_path.h"
#include "scene/path.h"

namespace collisiontest {
namespace {

CPath Square(bool closed, int32_t kind = 0) {
  CPath p;
  p.SetClosed(closed);
  p.SetKind(kind);
  p.AddPoint(0, 0, 100);
  p.AddPoint(100, 0, 100);
  p.AddPoint(100, 100, 100);
  p.AddPoint(0, 100, 100);
  return p;
}

TEST(PathTest, ClosedStraightSquare) {
  CPath p = Square(true);
  EXPECT_EQ(400.0f, p.GetLength());
  EXPECT_EQ(5, p.ComputedCount());
  EXPECT_EQ(400.0f, p.GetTime());
  const PathPoint mid = p.GetPosition(0.375f);  // 150 pixels: halfway down the right side
  EXPECT_FLOAT_EQ(100.0f, mid.x);
  EXPECT_FLOAT_EQ(50.0f, mid.y);
  const PathPoint end = p.GetPosition(1.0f);
  EXPECT_EQ(0.0f, end.x);
  EXPECT_EQ(0.0f, end.y);
  EXPECT_EQ(300.0f, Square(false).GetLength());
}

TEST(PathTest, PositionInterpolatesAllThreeComponentsAndClamps) {
  CPath p;
  p.SetClosed(false);
  p.AddPoint(0, 0, 100);
  p.AddPoint(100, 0, 50);
  const PathPoint half = p.GetPosition(0.5f);
  EXPECT_FLOAT_EQ(50.0f, half.x);
  EXPECT_FLOAT_EQ(75.0f, half.speed);
  EXPECT_FLOAT_EQ(100.0f, p.GetPosition(7.0f).x);
  EXPECT_FLOAT_EQ(0.0f, p.GetPosition(-1.0f).x);
}

TEST(PathTest, TimeWeighsDistanceBySpeed) {
  CPath p;
  p.SetClosed(false);
  p.AddPoint(0, 0, 100);
  p.AddPoint(150, 0, 50);
  EXPECT_FLOAT_EQ(200.0f, p.GetTime());  // 150 / 0.75
}

TEST(PathTest, SmoothPaths) {
  CPath open;
  open.SetClosed(false);
  open.SetKind(1);
  open.SetPrecision(0);
  open.AddPoint(0, 0, 100);
  open.AddPoint(100, 0, 100);
  open.AddPoint(100, 100, 100);
  ASSERT_EQ(2, open.ComputedCount());  // just the two ends
  EXPECT_EQ(100.0f, open.Computed(1).x);
  EXPECT_EQ(100.0f, open.Computed(1).y);

  // With precision the corner is rounded: longer than the chord, shorter than the corner.
  open.SetPrecision(4);
  EXPECT_GT(open.ComputedCount(), 3);
  EXPECT_GT(open.GetLength(), 141.5f);
  EXPECT_LT(open.GetLength(), 200.0f);

  CPath closed = Square(true, 1);
  ASSERT_GT(closed.ComputedCount(), 2);
  const PathComputedPoint& first = closed.Computed(0);
  const PathComputedPoint& last = closed.Computed(closed.ComputedCount() - 1);
  EXPECT_EQ(first.x, last.x);  // a closed smooth path ends where it began
  EXPECT_EQ(first.y, last.y);
  EXPECT_LT(closed.GetLength(), 400.0f);
}

TEST(PathTest, SettersClampAndPointLookupsDefault) {
  CPath p;
  p.SetPrecision(12);
  EXPECT_EQ(8, p.Precision());
  p.SetPrecision(-3);
  EXPECT_EQ(0, p.Precision());
  p.SetKind(2);
  EXPECT_EQ(0, p.Kind());
  p.SetKind(1);
  EXPECT_EQ(1, p.Kind());
  EXPECT_EQ(1.0f, p.GetPoint(-1).speed);
  EXPECT_EQ(100.0f, p.GetPosition(0.5f).speed);  // empty path
  EXPECT_EQ(0.0f, p.GetLength());
}

TEST(PathTest, EditingOperations) {
  CPath p;
  p.SetClosed(false);
  EXPECT_EQ(0, p.AddPoint(0, 0, 100));
  EXPECT_EQ(1, p.AddPoint(10, 0, 100));
  p.InsertPoint(1, 5, 5, 100);
  p.InsertPoint(9, 1, 1, 1);  // outside: nothing
  EXPECT_EQ(3, p.Count());
  EXPECT_EQ(5.0f, p.GetPoint(1).x);
  p.ChangePoint(1, 5, 0, 100);
  EXPECT_FLOAT_EQ(10.0f, p.GetLength());
  p.DeletePoint(1);
  p.DeletePoint(5);
  EXPECT_EQ(2, p.Count());
  p.Shift(10, 20);
  EXPECT_EQ(10.0f, p.GetPoint(0).x);
  EXPECT_EQ(20.0f, p.GetPoint(0).y);
  p.Mirror();  // about x = 15
  EXPECT_EQ(20.0f, p.GetPoint(0).x);
  p.Reverse();
  EXPECT_EQ(20.0f, p.GetPoint(1).x);
  p.Rescale(2, 1);
  EXPECT_FLOAT_EQ(20.0f, p.GetLength());
  p.Rotate(90);  // about its centre (15, 20): now vertical
  EXPECT_NEAR(p.GetPoint(0).x, p.GetPoint(1).x, 1e-4);
  EXPECT_FLOAT_EQ(20.0f, p.GetLength());
  p.Append(&p);
  EXPECT_EQ(4, p.Count());
  p.ClearPoints();
  EXPECT_EQ(0, p.ComputedCount());
}

class PathTableTest : public CollisionGameTest {
protected:
  void SetUp() override {
    CollisionGameTest::SetUp();
    Paths_Free();
  }
  void TearDown() override {
    Paths_Free();
    CollisionGameTest::TearDown();
  }
  std::string LoadWithPaths(eventtest::Game& g) {
    Paths_RegisterChunkLoader();
    return Load(g);
  }
};

TEST_F(PathTableTest, ChunkFillsTheTableWithEmptySlotsKept) {
  eventtest::Game g;
  datafile::PathRecord square;
  square.name = "pth_square";
  square.points = {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}};
  datafile::AddPath(g.writer, square);
  datafile::AddEmptyPathSlot(g.writer);
  datafile::PathRecord smooth;
  smooth.name = "pth_smooth";
  smooth.kind = 1;
  smooth.closed = false;
  smooth.precision = 1000;  // far beyond what the builtins allow
  smooth.points = {{0, 0, 100}, {1e6f, 0, 100}, {1e6f, 1e6f, 100}};
  datafile::AddPath(g.writer, smooth);
  ASSERT_EQ("", LoadWithPaths(g));
  EXPECT_EQ(3, Path_Count());
  EXPECT_EQ(2, Path_CountExisting());
  ASSERT_TRUE(Path_Exists(0));
  EXPECT_EQ(400.0f, Path_Find(0)->GetLength());
  EXPECT_FALSE(Path_Exists(1));
  EXPECT_STREQ("<undefined>", Path_Name(1));
  EXPECT_STREQ("pth_smooth", Path_Name(2));
  EXPECT_EQ(8, Path_Find(2)->Precision());
  EXPECT_EQ(2, Path_FindByName("pth_smooth"));
  EXPECT_EQ(-1, Path_FindByName("pth_missing"));
}

// The reader on a hand-made image: one record at offset 8 whose point count is checked
// against the bytes really there.
TEST_F(PathTableTest, PointCountIsCheckedAgainstTheChunk) {
  struct Case {
    uint32_t points;      // what the record claims
    uint32_t pointBytes;  // what follows it
    bool loads;
  } cases[] = {{2, 24, true}, {3, 24, false}, {1000000, 24, false}, {0xffffffffu, 0, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(8 + 20 + c.pointBytes, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    put(0, 1);                  // one slot
    put(4, 8);                  // its record
    put(8 + 8, 1);              // closed
    put(8 + 12, 4);             // precision
    put(8 + 16, c.points);
    DataImage image{bytes.data(), static_cast<uint32_t>(bytes.size())};
    Chunk chunk{ChunkTag("PATH"), 0, image.size};
    EXPECT_EQ(c.loads, Path_LoadChunk(image, chunk)) << c.points;
    EXPECT_EQ(c.loads ? 1 : 0, Path_Count()) << c.points;
  }
}

TEST_F(PathTableTest, RunTimeResources) {
  const int32_t a = Path_Add();
  EXPECT_STREQ("__newpath0", Path_Name(a));
  Path_Find(a)->AddPoint(0, 0, 100);
  Path_Find(a)->AddPoint(50, 0, 100);
  const int32_t b = Path_Duplicate(a);
  EXPECT_STREQ("__newpath1", Path_Name(b));
  EXPECT_EQ(100.0f, Path_Find(b)->GetLength());  // closed: there and back
  EXPECT_EQ(-1, Path_Duplicate(99));
  EXPECT_FALSE(Path_Assign(a, a));  // reported, nothing changes
  EXPECT_EQ(2, Path_Find(a)->Count());
  Path_Delete(a);
  EXPECT_FALSE(Path_Exists(a));
  EXPECT_TRUE(Path_Assign(a, b));  // an empty target slot gets a new path
  EXPECT_EQ(2, Path_Find(a)->Count());
  EXPECT_FALSE(Path_Assign(7, b));
}

}  // namespace
}  // namespace collisiontest
