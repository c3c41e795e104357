// Instance collision geometry: the bounding box from the sprite, and the point, rectangle,
// ellipse, line and instance tests with their inclusive edges and oriented boxes.
#include <gtest/gtest.h>

#include <memory>

#include "collision_fixture.h"

namespace collisiontest {
namespace {

class CollisionGeometryTest : public CollisionGameTest {
protected:
  // A free instance (no object, no room) showing sprite `sprite` at (x, y).
  CInstance* Free(float x, float y, int32_t sprite) {
    owned_.push_back(std::make_unique<CInstance>(x, y, 100001 + static_cast<int32_t>(owned_.size()), -1, false));
    CInstance* i = owned_.back().get();
    i->SetSpriteIndex(sprite);
    return i;
  }
  void TearDown() override {
    owned_.clear();
    CollisionGameTest::TearDown();
  }
  std::vector<std::unique_ptr<CInstance>> owned_;
};

std::vector<int32_t> BoxOf(CInstance* i) {
  Compute_BoundingBox(i, false);
  return {i->bbox[0], i->bbox[1], i->bbox[2], i->bbox[3]};
}

TEST_F(CollisionGeometryTest, BoxFollowsSpriteOriginScaleAndAngle) {
  g_sprites[0] = Box(16, 16, 8, 8);
  CInstance* i = Free(100, 100, 0);
  EXPECT_EQ((std::vector<int32_t>{92, 92, 107, 107}), BoxOf(i));
  i->SetImageAngle(90);  // a square turned a quarter covers the same pixels
  EXPECT_EQ((std::vector<int32_t>{92, 92, 107, 107}), BoxOf(i));
  i->SetImageAngle(0);
  i->SetImageXScale(-2);  // mirrored and doubled: the box swaps its sides
  EXPECT_EQ((std::vector<int32_t>{84, 92, 115, 107}), BoxOf(i));
}

TEST_F(CollisionGeometryTest, NoSpriteGivesPointBoxAndFailsEveryTest) {
  CInstance* i = Free(10.7f, 20.2f, 5);  // sprite 5 does not exist
  EXPECT_EQ((std::vector<int32_t>{10, 20, 10, 20}), BoxOf(i));
  EXPECT_FALSE(i->CollisionPoint(10.7f, 20.2f, false));
  EXPECT_FALSE(i->CollisionRectangle(0, 0, 100, 100, false));
}

TEST_F(CollisionGeometryTest, SpriteWithoutFramesCollidesWithNothing) {
  g_sprites[0] = Box(16, 16);
  g_sprites[0].frames = 0;
  CInstance* i = Free(0, 0, 0);
  EXPECT_FALSE(i->CollisionPoint(5, 5, false));
}

TEST_F(CollisionGeometryTest, PointTestIsInclusiveOnLeftAndExclusivePastRight) {
  g_sprites[0] = Box(10, 10);
  CInstance* i = Free(10, 10, 0);  // box 10..19
  struct Case {
    float x;
    bool inside;
  } cases[] = {{19.9f, true}, {20.0f, false}, {9.99f, false}, {10.0f, true}};
  for (const Case& c : cases) EXPECT_EQ(c.inside, i->CollisionPoint(c.x, 15, false)) << c.x;
}

TEST_F(CollisionGeometryTest, DestroyedInstanceCollidesWithNothing) {
  g_sprites[0] = Box(10, 10);
  CInstance* i = Free(0, 0, 0);
  i->instanceFlags |= INSTANCE_DESTROYED;
  EXPECT_FALSE(i->CollisionPoint(5, 5, false));
  EXPECT_FALSE(i->CollisionLine(-5, 5, 50, 5, false));
}

TEST_F(CollisionGeometryTest, RectangleLineAndEllipseAgainstBox) {
  g_sprites[0] = Box(10, 10);
  CInstance* i = Free(10, 10, 0);  // 10..19 both ways
  EXPECT_TRUE(i->CollisionRectangle(0, 0, 10, 10, false));    // shares the corner pixel
  EXPECT_FALSE(i->CollisionRectangle(20, 20, 30, 30, false));  // starts one past the box
  EXPECT_TRUE(i->CollisionRectangle(30, 30, 15, 15, false));   // corners in any order
  EXPECT_TRUE(i->CollisionLine(0, 15, 40, 15, false));
  EXPECT_FALSE(i->CollisionLine(0, 0, 40, 5, false));          // passes above
  EXPECT_FALSE(i->CollisionLine(0, 9, 9, 30, false));          // ends left of the box
  EXPECT_TRUE(i->CollisionEllipse(0, 0, 20, 20, false));  // centre inside the box
  // The circle in 0..11 reaches the box's rows and columns but its curve passes inside
  // the corner (10, 10).
  EXPECT_FALSE(i->CollisionEllipse(0, 0, 11, 11, false));
  EXPECT_TRUE(i->CollisionEllipse(0, 0, 13, 13, false));
  EXPECT_TRUE(i->CollisionEllipse(0, 0, 30, 30, false));
}

TEST_F(CollisionGeometryTest, ThinEllipseIsTheRectangleTest) {
  g_sprites[0] = Box(10, 10);
  CInstance* i = Free(10, 10, 0);
  // x1 and x2 round to the same column: the rectangle test answers.
  for (float y2 : {5.0f, 9.0f, 12.0f, 40.0f})
    EXPECT_EQ(i->CollisionRectangle(15.2f, 0, 14.8f, y2, false), i->CollisionEllipse(15.2f, 0, 14.8f, y2, false))
        << y2;
}

TEST_F(CollisionGeometryTest, RotatedBoxesMissTheEmptyCornersOfTheirBox) {
  CollisionSprite s = Box(40, 40, 20, 20);
  s.rotatedBoxes = true;
  g_sprites[0] = s;
  CInstance* i = Free(100, 100, 0);
  i->SetImageAngle(45);  // a diamond; its axis-aligned box is about 72..128
  BoxOf(i);
  EXPECT_LT(i->bbox[0], 75);
  EXPECT_TRUE(i->CollisionPoint(100, 100, false));
  EXPECT_FALSE(i->CollisionPoint(i->bbox[0] + 2.0f, i->bbox[1] + 2.0f, false));  // corner of the box
  EXPECT_FALSE(i->CollisionRectangle(72, 72, 78, 78, false));
  EXPECT_TRUE(i->CollisionRectangle(90, 90, 110, 110, false));
  EXPECT_FALSE(i->CollisionLine(70, 80, 80, 70, false));
  EXPECT_TRUE(i->CollisionLine(70, 100, 130, 100, false));
  // Without the rotated-box flag the same corner counts as a hit.
  g_sprites[0].rotatedBoxes = false;
  EXPECT_TRUE(i->CollisionPoint(i->bbox[0] + 2.0f, i->bbox[1] + 2.0f, false));
}

TEST_F(CollisionGeometryTest, InstancePairs) {
  g_sprites[0] = Box(10, 10);
  CInstance* a = Free(0, 0, 0);     // 0..9
  CInstance* b = Free(9, 0, 0);     // 9..18: shares column 9
  CInstance* c = Free(10, 0, 0);    // 10..19: touches without sharing a pixel
  EXPECT_FALSE(Collision_Instance(a, a, false));
  EXPECT_TRUE(Collision_Instance(a, b, false));
  EXPECT_TRUE(Collision_Instance(b, a, true));
  EXPECT_FALSE(Collision_Instance(a, c, false));
  b->instanceFlags |= INSTANCE_DESTROYED;
  EXPECT_FALSE(Collision_Instance(a, b, false));
}

TEST_F(CollisionGeometryTest, RotatedInstancesSeparateByTheirOrientedBoxes) {
  CollisionSprite s = Box(40, 40, 20, 20);
  s.rotatedBoxes = true;
  g_sprites[0] = s;
  CInstance* a = Free(100, 100, 0);
  CInstance* b = Free(145, 145, 0);
  a->SetImageAngle(45);
  b->SetImageAngle(45);
  // Their boxes overlap around (120, 120), the diamonds do not.
  EXPECT_FALSE(Collision_Instance(a, b, false));
  b->SetPosition(130, 100);
  EXPECT_TRUE(Collision_Instance(a, b, false));
}

TEST_F(CollisionGeometryTest, TreeModeTruncatesUnlessRoundingIsOn) {
  g_sprites[0] = Box(10, 10);
  CInstance* i = Free(10.6f, 0, 0);
  g_CollisionMode = {true, false};
  EXPECT_EQ(10, BoxOf(i)[0]);
  g_CollisionMode = {true, true};
  EXPECT_EQ(11, BoxOf(i)[0]);
  g_CollisionMode = {false, false};
  EXPECT_EQ(11, BoxOf(i)[0]);
}

}  // namespace
}  // namespace collisiontest
