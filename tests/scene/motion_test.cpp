// Instance motion: the direction/speed and hspeed/vspeed pairs kept in step, friction and
// gravity, the motion stage, and following a path with its end actions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "collision_fixture.h"
#include "scene/path.h"

namespace collisiontest {
namespace {

class MotionTest : public CollisionGameTest {
protected:
  void SetUp() override {
    CollisionGameTest::SetUp();
    Paths_Free();
  }
  void TearDown() override {
    owned_.clear();
    Paths_Free();
    CollisionGameTest::TearDown();
  }
  CInstance* Free(float x = 0, float y = 0) {
    owned_.push_back(std::make_unique<CInstance>(x, y, 100001 + static_cast<int32_t>(owned_.size()), -1, false));
    return owned_.back().get();
  }
  // A straight open path from (0, 0) to (len, 0) with point speeds 100.
  static int32_t Line(float len) {
    const int32_t p = Path_Add();
    Path_Find(p)->SetClosed(false);
    Path_Find(p)->AddPoint(0, 0, 100);
    Path_Find(p)->AddPoint(len, 0, 100);
    return p;
  }
  std::vector<std::unique_ptr<CInstance>> owned_;
  eventtest::Game game;
};

TEST_F(MotionTest, VelocityPairsStayInStep) {
  struct Case {
    float h, v;
    float direction, speed;
  } cases[] = {
      {0, 3, 270, 3},
      {3, -3, 45, 4.2426405f},
      {0, -2, 90, 2},
      {0, 0, 0, 0},
      {-4, 0, 180, 4},
  };
  for (const Case& c : cases) {
    CInstance* i = Free();
    i->hspeed = c.h;
    i->vspeed = c.v;
    i->UpdateDirectionSpeed();
    EXPECT_FLOAT_EQ(c.direction, i->direction) << c.h << "," << c.v;
    EXPECT_FLOAT_EQ(c.speed, i->speed) << c.h << "," << c.v;
  }
}

TEST_F(MotionTest, DirectionAndSpeedGiveSnappedComponents) {
  CInstance* i = Free();
  i->SetDirection(90);
  i->SetSpeed(5);
  EXPECT_EQ(0.0f, i->hspeed);  // exactly, not -2e-7
  EXPECT_EQ(-5.0f, i->vspeed);
  i->SetDirection(450);
  EXPECT_EQ(90.0f, i->direction);
  i->SetDirection(-90);
  EXPECT_EQ(-90.0f, i->direction);
  EXPECT_EQ(5.0f, i->vspeed);
  i->AddMotion(0, 5);  // down 5 plus right 5
  EXPECT_FLOAT_EQ(315.0f, i->direction);
}

TEST_F(MotionTest, FrictionStopsWithoutReversingAndGravityAccelerates) {
  CInstance* i = Free();
  i->SetSpeed(1);
  i->friction = 3;
  i->ApplyFrictionAndGravity();
  EXPECT_EQ(0.0f, i->speed);
  EXPECT_EQ(0.0f, i->hspeed);
  i->friction = 0;
  i->gravity = 0.5f;  // gravity_direction 270: down
  i->ApplyFrictionAndGravity();
  i->ApplyFrictionAndGravity();
  EXPECT_FLOAT_EQ(1.0f, i->vspeed);
  EXPECT_FLOAT_EQ(270.0f, i->direction);
}

TEST_F(MotionTest, MotionStageMovesBySpeedAndDirection) {
  game.Object(Obj("o_mover", -1));
  ASSERT_EQ("", Load(game));
  CInstance* i = Make(0, 50, 50);
  i->SetSpeed(2);
  i->SetDirection(90);
  HandleInstanceMovement(false);
  EXPECT_EQ(50.0f, i->x);
  EXPECT_EQ(48.0f, i->y);  // up is -y
  HandleInstanceMovement(false);
  EXPECT_EQ(46.0f, i->y);
}

TEST_F(MotionTest, PathStepsByPointSpeedAndReversesAtTheEnd) {
  const int32_t p = Line(100);
  CInstance* i = Free(7, 7);
  i->StartPath(p, 10, 1, 0, false, 3);
  EXPECT_EQ(0.0f, i->x);  // absolute: moved onto the path's start
  EXPECT_FALSE(i->AdvancePath());
  EXPECT_FLOAT_EQ(0.1f, i->pathTimeline->pathPosition);
  EXPECT_FLOAT_EQ(10.0f, i->x);
  EXPECT_EQ(0.0f, i->speed);  // the path moves the instance, not its speed
  for (int k = 0; k < 8; ++k) EXPECT_FALSE(i->AdvancePath()) << k;
  EXPECT_TRUE(i->AdvancePath());  // reaches the far end
  EXPECT_EQ(1.0f, i->pathTimeline->pathPosition);
  EXPECT_EQ(-10.0f, i->pathTimeline->pathSpeed);
  EXPECT_FALSE(i->AdvancePath());
  EXPECT_FLOAT_EQ(90.0f, i->x);
  EXPECT_FLOAT_EQ(180.0f, i->direction);  // keeps the path's direction of motion
}

TEST_F(MotionTest, EndActions) {
  struct Case {
    int32_t action;
    int32_t indexAfter;
    float positionAfter;
    float xAfter;
  } cases[] = {
      {0, -1, 1.0f, 100.0f},   // stop at the end
      {1, 0, 0.0f, 0.0f},      // restart from the start
      {2, 0, 0.0f, 100.0f},    // continue: the path is carried to where it ended
      {7, -1, 1.0f, 100.0f},   // unknown: stopped
  };
  for (const Case& c : cases) {
    const int32_t p = Line(100);
    CInstance* i = Free();
    i->StartPath(p, 50, 1, 0, true, c.action);
    EXPECT_FALSE(i->AdvancePath());
    EXPECT_TRUE(i->AdvancePath()) << c.action;
    EXPECT_EQ(c.indexAfter < 0 ? -1 : p, i->pathTimeline->pathIndex) << c.action;
    EXPECT_FLOAT_EQ(c.positionAfter, i->pathTimeline->pathPosition) << c.action;
    EXPECT_FLOAT_EQ(c.xAfter, i->x) << c.action;
  }
}

TEST_F(MotionTest, OrientationAndScaleTurnTheRelativePath) {
  const int32_t p = Line(100);
  CInstance* i = Free(10, 10);
  i->StartPath(p, 100, 2, 90, true, 0);  // twice as long, pointing up
  i->AdvancePath();
  EXPECT_NEAR(10.0f, i->x, 1e-4);
  EXPECT_NEAR(-90.0f, i->y, 1e-4);  // half of 200 pixels up
}

TEST_F(MotionTest, PathsThatCannotStartStopAndScaleZeroStaysPut) {
  const int32_t p = Line(100);
  CInstance* i = Free(5, 5);
  i->StartPath(p, 10, -1, 0, true, 0);
  EXPECT_EQ(-1, i->pathTimeline->pathIndex);
  i->StartPath(Path_Add(), 10, 1, 0, true, 0);  // an empty path has no length
  EXPECT_EQ(-1, i->pathTimeline->pathIndex);
  i->StartPath(p, 10, 1, 0, true, 0);
  i->SetPathScale(0);
  EXPECT_FALSE(i->AdvancePath());
  EXPECT_EQ(5.0f, i->x);
  EXPECT_EQ(5.0f, i->y);
}

TEST_F(MotionTest, PathPositionWritesAreClamped) {
  CInstance* i = Free();
  i->SetPathPosition(1.5f);
  EXPECT_EQ(1.0f, i->pathTimeline->pathPosition);
  i->SetPathPositionPrevious(-2.0f);
  EXPECT_EQ(0.0f, i->pathTimeline->pathPositionPrevious);
  i->SetPathPosition(NAN);
  EXPECT_TRUE(std::isnan(i->pathTimeline->pathPosition));
}

}  // namespace
}  // namespace collisiontest
