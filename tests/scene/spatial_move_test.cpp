// Movement commands that probe positions: contact and outside steps, bouncing, snapping,
// wrapping and random placement.
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "core/random.h"

namespace commandtest {
namespace {

using collisiontest::Box;
using collisiontest::g_sprites;

// Runs each test twice, with the collision tree on and off, since both ways of finding instances
// must give the same positions. SetUp loads four objects and enters a room; a test then places
// instances with New(object, x, y), calls one movement command and reads the position or motion
// back. The object indices are asserted during set-up because the tests pass them as plain
// numbers.
class SpatialMoveTest : public CommandTest, public ::testing::WithParamInterface<bool> {
protected:
  // o_ball (0: 10 x 10), o_wall (1: solid 10 x 10), o_ghost (2: 10 x 10, not solid),
  // o_dot (3: no sprite).
  void SetUp() override {
    CommandTest::SetUp();
    g_CollisionMode.tree = GetParam();
    g_sprites[0] = Box(10, 10);
    ASSERT_EQ(0, game.Object(Obj("o_ball", 0)));
    ASSERT_EQ(1, game.Object(Obj("o_wall", 0, /*solid=*/true)));
    ASSERT_EQ(2, game.Object(Obj("o_ghost", 0)));
    ASSERT_EQ(3, game.Object(Obj("o_dot", -1)));
    ASSERT_EQ("", LoadAndEnter());
  }
};

// With a maximum of 0 the ball keeps stepping right until the next pixel would overlap: at x = 41
// its box would be 41..50 and hit the wall's first column. From x = 45 it already overlaps, so it
// may not move, not even away from the wall.
TEST_P(SpatialMoveTest, ContactStepsUpToTheWallAndNotFromInsideIt) {
  CInstance* ball = New(0, 0, 0);
  New(1, 50, 0);
  Command_MoveContact(ball, 0, 0, false);
  EXPECT_EQ(40.0f, ball->x);  // its box 40..49 touches the wall's 50..59 without overlap
  EXPECT_EQ(0.0f, ball->y);
  ball->SetPosition(45, 0);
  Command_MoveContact(ball, 180, 0, false);
  EXPECT_EQ(45.0f, ball->x);  // blocked where it stands: it stays
}

TEST_P(SpatialMoveTest, ContactWithoutObstacleTakesAtMostAThousandSteps) {
  CInstance* ball = New(0, 0, 0);
  Command_MoveContact(ball, 270, 0, true);  // down: y grows
  EXPECT_EQ(1000.0f, ball->y);
  // The tie goes to the even number; rounding up would take 3 steps and end at 997.
  Command_MoveContact(ball, 90, 2.5f, true);  // 2.5 rounds to 2 steps
  EXPECT_EQ(998.0f, ball->y);
}

// The last argument decides what blocks. With true the ghost at 30 stops the ball at 20 (box
// 20..29); with false it is ignored and the full 100 steps are taken.
TEST_P(SpatialMoveTest, ContactAllStopsAtAnyInstanceButSolidOnlyAtSolidOnes) {
  CInstance* ball = New(0, 0, 0);
  New(2, 30, 0);
  Command_MoveContact(ball, 0, 100, true);
  EXPECT_EQ(20.0f, ball->x);
  ball->SetPosition(0, 0);
  Command_MoveContact(ball, 0, 100, false);
  EXPECT_EQ(100.0f, ball->x);
}

// The first call steps right until the box 60..69 clears the wall's 50..59. The second is limited
// to 3 steps and ends at 55, still overlapping: the limit wins over getting free.
TEST_P(SpatialMoveTest, OutsideStepsUntilFree) {
  CInstance* ball = New(0, 52, 0);
  New(1, 50, 0);
  Command_MoveOutside(ball, 0, 0, false);
  EXPECT_EQ(60.0f, ball->x);
  ball->SetPosition(52, 0);
  Command_MoveOutside(ball, 0, 3, false);
  EXPECT_EQ(55.0f, ball->x);
}

// The box 38..47 moved by 4 becomes 42..51 and meets the wall at 50, so hspeed flips. The test for
// vspeed moves down by 2 and meets nothing, so it keeps its sign.
TEST_P(SpatialMoveTest, BounceReversesTheBlockedComponents) {
  CInstance* ball = New(0, 38, 0);
  New(1, 50, 0);
  ball->SetHSpeed(4);
  ball->SetVSpeed(2);
  Command_Bounce(ball, false, false);  // the step right is blocked, the step down free
  EXPECT_EQ(-4.0f, ball->hspeed);
  EXPECT_EQ(2.0f, ball->vspeed);
  ball->SetPosition(0, 200);
  Command_Bounce(ball, false, false);  // free all round: nothing changes
  EXPECT_EQ(-4.0f, ball->hspeed);
}

TEST_P(SpatialMoveTest, AngularBounceOnAFreePathChangesNothing) {
  CInstance* ball = New(0, 0, 100);
  ball->SetDirection(33);
  ball->SetSpeed(5);
  Command_Bounce(ball, true, false);
  EXPECT_FLOAT_EQ(33.0f, ball->direction);
  EXPECT_FLOAT_EQ(5.0f, ball->speed);
}

TEST_P(SpatialMoveTest, AngularBounceOffAWallTurnsTheMotionBack) {
  // A wall column right of the ball: moving right it comes back to the left.
  CInstance* ball = New(0, 38, 100);
  // Walls stacked from y = 0 to 200 make a flat face well above and below the ball, so the angles
  // probed around its path meet the same surface.
  for (int y = 0; y <= 200; y += 10) New(1, 50, static_cast<float>(y));
  ball->SetDirection(0);
  ball->SetSpeed(5);
  Command_Bounce(ball, true, false);
  // Any direction between 90 and 270 points left; the exact angle is left open.
  EXPECT_GT(ball->direction, 90.0f);
  EXPECT_LT(ball->direction, 270.0f);
}

TEST_P(SpatialMoveTest, SnapRoundsToTheGridTiesToEven) {
  CInstance* ball = New(3, 15, 25);
  Command_MoveSnap(ball, 10, 10);
  EXPECT_EQ(20.0f, ball->x);  // 1.5 -> 2
  EXPECT_EQ(20.0f, ball->y);  // 2.5 -> 2
  ball->SetPosition(7, 7);
  // A grid size of 0 leaves that axis alone. On the other, 7 / 4 = 1.75 rounds to 2, which gives
  // 8.
  Command_MoveSnap(ball, 0, 4);
  EXPECT_EQ(7.0f, ball->x);
  EXPECT_EQ(8.0f, ball->y);
}

// The room is 640 by 480, so -1 becomes 639 and 481 becomes 1. A margin widens the wrap distance
// on both sides: 700 - (640 + 2 * 10) = 40.
TEST_P(SpatialMoveTest, WrapWithAMarginMovesAcrossTheRoom) {
  CInstance* dot = New(3, -1, 481);
  Command_MoveWrapMargin(dot, true, true, 0);
  EXPECT_EQ(639.0f, dot->x);
  EXPECT_EQ(1.0f, dot->y);
  dot->SetPosition(-5, 10);
  Command_MoveWrapMargin(dot, true, false, 10);
  EXPECT_EQ(-5.0f, dot->x);  // within the margin
  dot->SetPosition(700, 10);
  Command_MoveWrapMargin(dot, true, false, 10);
  EXPECT_EQ(40.0f, dot->x);
}

// The dot has no sprite and so no size to clear: at -3 and moving left it is already out, and -3 +
// 640 = 637.
TEST_P(SpatialMoveTest, ActionWrapUsesTheSpriteSizeAndTheMotion) {
  CInstance* dot = New(3, -3, 0);
  dot->SetHSpeed(-2);
  Command_Wrap(dot, true, false);
  EXPECT_EQ(637.0f, dot->x);
  Command_Wrap(dot, true, false);  // inside the room: stays
  EXPECT_EQ(637.0f, dot->x);
}

TEST_P(SpatialMoveTest, RandomPlacementLandsOnAFreeSnappedPlaceInsideTheRoom) {
  room().width = 100;
  room().height = 60;
  // A fixed seed makes the twenty placements the same on every run.
  Random_SetSeed(7);
  CInstance* ball = New(0, 0, 0);
  for (int k = 0; k < 20; ++k) {
    Command_MoveRandom(ball, 8, 0);
      EXPECT_EQ(0, static_cast<int>(ball->x) % 8);
    EXPECT_GE(ball->x, 0.0f);
    // The box is 10 pixels wide, so its last column is x + 9. The y position has no grid check
    // because its snap is 0.
    EXPECT_LE(ball->x + 9, 100.0f);
    EXPECT_LE(ball->y + 9, 60.0f);
  }
}

TEST_P(SpatialMoveTest, RandomPlacementWithoutFreeSpaceStaysAfterItsTries) {
  room().width = 30;
  room().height = 30;
  CInstance* ball = New(0, 3, 4);
  // Twenty-five walls cover -10 to 39 on both axes, more than the whole 30 by 30 room, so every
  // candidate place is blocked.
  for (int y = -10; y < 40; y += 10)
    for (int x = -10; x < 40; x += 10) New(1, static_cast<float>(x), static_cast<float>(y));
  Command_MoveRandom(ball, 0, 0);
  EXPECT_EQ(3.0f, ball->x);
  EXPECT_EQ(4.0f, ball->y);
}

TEST_P(SpatialMoveTest, RandomPlacementWithAnEmptyRangeDoesNotMove) {
  room().width = 9;  // the ball's box spans x to x + 9: no room to move across
  CInstance* ball = New(0, 0, 0);
  Command_MoveRandom(ball, 0, 0);
  EXPECT_EQ(0.0f, ball->x);
  // The height would leave room to move, but an empty range on one axis cancels the move on both.
  EXPECT_EQ(0.0f, ball->y);
}

// The target is 50 away (30, -40), so speed 5 scales it by a tenth to 3 and -4; negative y is up.
TEST_P(SpatialMoveTest, TowardsPointAimsAndKeepsTheGivenSpeed) {
  CInstance* dot = New(3, 0, 0);
  Command_MoveTowardsPoint(dot, 30, -40, 5);
  EXPECT_NEAR(3.0f, dot->hspeed, 1e-4);
  EXPECT_NEAR(-4.0f, dot->vspeed, 1e-4);
  EXPECT_NEAR(5.0f, dot->speed, 1e-4);
}

// Bool() supplies false and true, shown as Lists and Tree in the test names.
INSTANTIATE_TEST_SUITE_P(TreeAndLists, SpatialMoveTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tree" : "Lists"; });

}  // namespace
}  // namespace commandtest
