// The motion planners against solid walls in a live room: the linear and potential steps,
// their simulated paths leaving the instance where it was, and the grid's cells from
// instances and its shortest paths.
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "scene/motion_planning.h"
#include "scene/path.h"

namespace commandtest {
namespace {

using collisiontest::Box;
using collisiontest::g_sprites;

class MotionPlanningTest : public CommandTest {
protected:
  // o_ball (0: 10 x 10), o_wall (1: solid 10 x 10).
  void SetUp() override {
    CommandTest::SetUp();
    g_sprites[0] = Box(10, 10);
    ASSERT_EQ(0, game.Object(Obj("o_ball", 0)));
    ASSERT_EQ(1, game.Object(Obj("o_wall", 0, /*solid=*/true)));
    ASSERT_EQ("", LoadAndEnter());
    Motion_SetPotentialSettings(30, 10, 3, true);
  }
  void TearDown() override {
    MotionGrid_FreeAll();
    CommandTest::TearDown();
  }
  CPath path;
};

TEST_F(MotionPlanningTest, LinearStepMovesTowardsTheGoalAndStopsAtAWall) {
  CInstance* ball = New(0, 0, 0);
  New(1, 30, 0);
  EXPECT_FALSE(Motion_LinearStep(ball, 100, 0, 8, -3, false));
  EXPECT_EQ(8.0f, ball->x);
  EXPECT_EQ(0.0f, ball->direction);
  ball->SetPosition(16, 0);
  // The next step (to 24) would overlap the wall at 30: it stays.
  EXPECT_FALSE(Motion_LinearStep(ball, 100, 0, 8, -3, false));
  EXPECT_EQ(16.0f, ball->x);
  // A goal within one step that is blocked counts as reached, without moving.
  EXPECT_TRUE(Motion_LinearStep(ball, 22, 0, 8, -3, false));
  EXPECT_EQ(16.0f, ball->x);
}

TEST_F(MotionPlanningTest, PathsAreSimulatedAndTheInstanceStaysPut) {
  CInstance* ball = New(0, 0, 0);
  EXPECT_TRUE(Motion_LinearPath(ball, &path, 40, 0, 10, -3, false));
  EXPECT_EQ(0.0f, ball->x);
  EXPECT_EQ(5, path.Count());  // 0, 10, 20, 30 before each step, then the goal
  EXPECT_EQ(40.0f, path.GetLength());
  New(1, 25, -20);
  New(1, 25, -10);
  New(1, 25, 0);
  New(1, 25, 10);
  EXPECT_FALSE(Motion_LinearPath(ball, &path, 60, 0, 5, -3, false));
  const bool around = Motion_PotentialPath(ball, &path, 60, 0, 5, 4, -3, false);
  EXPECT_EQ(0.0f, ball->x);
  EXPECT_EQ(0.0f, ball->y);
  EXPECT_EQ(0.0f, ball->direction);
  if (around) {
    EXPECT_EQ(60.0f, path.GetPoint(path.Count() - 1).x);
  }
  EXPECT_LE(path.GetLength(), 60.0f * 4);
}

TEST_F(MotionPlanningTest, PotentialStepBlockedAllRoundTurnsOnTheSpot) {
  CInstance* ball = New(0, 20, 20);
  // Walls on every side within the look-ahead.
  for (auto [x, y] : {std::pair{30, 20}, {10, 20}, {20, 30}, {20, 10}, {30, 30}, {10, 10}, {30, 10}, {10, 30}})
    New(1, float(x), float(y));
  EXPECT_FALSE(Motion_PotentialStep(ball, 100, 20, 5, -3, false));
  EXPECT_EQ(20.0f, ball->x);
  EXPECT_EQ(30.0f, ball->direction);
}

TEST_F(MotionPlanningTest, GridCellsFromInstancesAndRectangles) {
  const int32_t g = MotionGrid_Create(0, 0, 8, 8, 10, 10);
  New(1, 25, 25);  // box 25..34 covers cells 2..3 both ways
  MotionGrid_AddInstances(g, 1, nullptr, nullptr, false);
  const struct {
    int c, r, value;
  } cells[] = {{2, 2, -1}, {3, 3, -1}, {2, 3, -1}, {1, 2, 0}, {4, 4, 0}, {8, 0, -1}, {-1, 0, -1}};
  for (const auto& k : cells) EXPECT_EQ(k.value, MotionGrid_GetCell(g, k.c, k.r)) << k.c << "," << k.r;
  MotionGrid_SetRectangle(g, 79, 79, 61, 61, true);
  EXPECT_EQ(-1, MotionGrid_GetCell(g, 6, 6));
  EXPECT_EQ(-1, MotionGrid_GetCell(g, 7, 7));
  MotionGrid_SetAll(g, false);
  EXPECT_EQ(0, MotionGrid_GetCell(g, 2, 2));
  EXPECT_EQ(-1, MotionGrid_GetCell(g + 1, 0, 0));
  MotionGrid_Destroy(g);
  EXPECT_EQ(0, MotionGrid_Count());
  EXPECT_EQ(g, MotionGrid_Create(0, 0, 1, 1, 1, 1));  // the slot is reused
}

TEST_F(MotionPlanningTest, GridPathEdgeCases) {
  const int32_t g = MotionGrid_Create(0, 0, 4, 4, 10, 10);
  MotionGrid_SetCell(g, 3, 3, true);
  path.AddPoint(1, 1, 100);
  // The goal cell blocked, or outside: no path and the path untouched.
  EXPECT_FALSE(MotionGrid_FindPath(g, &path, 5, 5, 35, 35, false));
  EXPECT_FALSE(MotionGrid_FindPath(g, &path, 5, 5, 45, 5, false));
  EXPECT_EQ(1, path.Count());
  // Inside one cell: just the start and the goal.
  EXPECT_TRUE(MotionGrid_FindPath(g, &path, 2, 2, 7, 7, true));
  EXPECT_EQ(2, path.Count());
  EXPECT_EQ(2.0f, path.GetPoint(0).x);
  EXPECT_EQ(7.0f, path.GetPoint(1).x);
  // The search leaves no distances behind.
  EXPECT_TRUE(MotionGrid_FindPath(g, &path, 5, 5, 25, 35, true));
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_EQ(c == 3 && r == 3 ? -1 : 0, MotionGrid_GetCell(g, c, r));
}

}  // namespace
}  // namespace commandtest
