// Cameras: following, matrices and the 2D rectangle recovered from them, the manager's
// slots, and the camera block of the save file.
#include <gtest/gtest.h>

#include <vector>

#include "core/instance.h"
#include "core/rvalue.h"
#include "files/buffer.h"
#include "scene/camera.h"
#include "gfx/gr_frame.h"

namespace {

class CameraTest : public ::testing::Test {
protected:
  void SetUp() override { g_CM.FreeAll(); }
  void TearDown() override {
    for (CInstance* i : made_) {
      Instance_Unregister(i);
      delete i;
    }
    g_CM.FreeAll();
    g_CM.slots.assign(1, nullptr);
    g_CM.firstFreeSearch = 0;
  }
  CInstance* Make(int32_t id, float x, float y) {
    auto* i = new CInstance(x, y, id, -1, false);
    Instance_Register(i);
    made_.push_back(i);
    return i;
  }
  static CCamera Follower(float width, float border, float speed, int32_t target) {
    CCamera c;
    c.width = width;
    c.height = 100;
    c.borderX = border;
    c.borderY = 0;
    c.speedX = speed;
    c.speedY = -1;
    c.target = target;
    return c;
  }
  std::vector<CInstance*> made_;
};

TEST_F(CameraTest, FollowingKeepsTheBordersAndTheSpeed) {
  Make(100001, 500, 0);
  struct Case { float width, border, speed, expectX; };
  const Case cases[] = {
      {100, 32, -1, 432},   // pushed right until the instance is a border inside the edge
      {100, 32, 10, 10},    // at most the speed per update
      {100, 60, -1, 450},   // borders that overlap: centred on the instance
  };
  for (const Case& c : cases) {
    CCamera cam = Follower(c.width, c.border, c.speed, 100001);
    cam.Update();
    EXPECT_EQ(c.expectX, cam.x) << c.width << " " << c.border << " " << c.speed;
    EXPECT_FALSE(cam.NeedsRebuild());
    // The matrices were built around the new position.
    EXPECT_FLOAT_EQ(-(c.expectX + c.width / 2), cam.view.m[12]);
  }
}

TEST_F(CameraTest, FollowTargetsThatDoNotMoveTheCamera) {
  CInstance* off = Make(100002, 500, 0);
  off->instanceFlags |= INSTANCE_DEACTIVATED;
  Make(100000, 300, 0);
  CCamera deactivated = Follower(100, 32, -1, 100002);
  deactivated.Update();
  EXPECT_EQ(0, deactivated.x);
  CCamera objectIndex = Follower(100, 32, -1, 99999);   // an object index, not an instance id
  objectIndex.Update();
  EXPECT_EQ(0, objectIndex.x);
  CCamera id = Follower(100, 32, -1, 100000);           // the first instance id
  id.Update();
  EXPECT_EQ(232, id.x);
}

TEST_F(CameraTest, ApplyRecoversTheViewRectangle) {
  CCamera c;
  c.x = 100; c.y = 50; c.width = 320; c.height = 240; c.angle = 90;
  c.MarkForRebuild();
  EXPECT_TRUE(c.Is2D());
  c.Apply();
  EXPECT_FALSE(c.NeedsRebuild());
  const float* v = g_GRFrame.view2D;
  EXPECT_NEAR(100, v[0], 0.01);
  EXPECT_NEAR(50, v[1], 0.01);
  EXPECT_NEAR(320, v[2], 0.01);
  EXPECT_NEAR(240, v[3], 0.01);
  EXPECT_NEAR(90, v[4], 0.01);
  c.angle = 30;
  c.MarkForRebuild();
  c.Apply();
  EXPECT_NEAR(30, v[4], 0.01);

  // A perspective camera stays one when rebuilt after a size change.
  Matrix p;
  Matrix_BuildPerspective(&p, 1, -0.75f, 1, 32000);
  c.SetProjMatrix(p);
  EXPECT_FALSE(c.Is2D());
  c.width = 640;
  c.Rebuild();
  EXPECT_NE(0.0f, c.projection.m[11]);
  EXPECT_FALSE(c.Is2D());
}

TEST_F(CameraTest, ManagerSlots) {
  EXPECT_EQ(1, g_CM.Capacity());
  EXPECT_EQ(0, g_CM.CreateCamera()->id);
  EXPECT_EQ(1, g_CM.CreateCamera()->id);   // full: doubles to 2
  EXPECT_EQ(2, g_CM.Capacity());
  EXPECT_EQ(2, g_CM.CreateCamera()->id);
  EXPECT_EQ(4, g_CM.Capacity());
  g_CM.SetActiveCamera(1);
  ASSERT_NE(nullptr, g_CM.GetActiveCamera());
  g_CM.DestroyCamera(1);
  EXPECT_EQ(nullptr, g_CM.GetActiveCamera());
  EXPECT_EQ(nullptr, g_CM.GetCamera(1));
  EXPECT_EQ(-1, g_CM.FindIndex(-1));
  EXPECT_EQ(1, g_CM.CreateCamera()->id);   // the first free slot again

  g_CM.GetCamera(2)->target = 7;
  CCamera* clone = g_CM.CloneCamera(2);
  ASSERT_NE(nullptr, clone);
  EXPECT_EQ(3, clone->id);
  EXPECT_EQ(7, clone->target);
  EXPECT_TRUE(clone->roomCopy);
  EXPECT_EQ(nullptr, g_CM.CloneCamera(40));

  auto* added = new CCamera;
  g_CM.AddCamera(added, 20);   // beyond twice the capacity: id + 16
  EXPECT_EQ(36, g_CM.Capacity());
  EXPECT_EQ(added, g_CM.GetCamera(20));
}

int32_t ReadS32(IBuffer& b) {
  RValue v;
  RValue_MakeUndefined(&v);
  b.Read(buffer_s32, &v);
  return RValue_ToInt32(&v);
}

TEST_F(CameraTest, SaveBlockRoundTrips) {
  g_CM.slots.assign(4, nullptr);
  CCamera* a = new CCamera;
  a->x = 12; a->width = 300; a->target = 100005; a->endScript = 3;
  a->MarkForRebuild();
  g_CM.AddCamera(a, 0);
  CCamera* b = new CCamera;
  b->angle = 45;
  b->Rebuild();
  g_CM.AddCamera(b, 2);

  const float bView0 = b->view.m[0];
  IBuffer buffer(64, buffer_grow, 1);
  g_CM.Save(&buffer);
  buffer.Seek(buffer_seek_start, 0);
  EXPECT_EQ(4, ReadS32(buffer));
  EXPECT_EQ(1, ReadS32(buffer));
  EXPECT_EQ(0, ReadS32(buffer));                  // the first camera's id
  buffer.Seek(buffer_seek_relative, 4 * (96 + 9 + 4 + 2));
  EXPECT_EQ(0, ReadS32(buffer));                  // slot 1 is empty
  EXPECT_EQ(1, ReadS32(buffer));
  EXPECT_EQ(2, ReadS32(buffer));

  g_CM.FreeAll();
  buffer.Seek(buffer_seek_start, 0);
  ASSERT_TRUE(g_CM.Load(&buffer));
  CCamera* la = g_CM.GetCamera(0);
  CCamera* lb = g_CM.GetCamera(2);
  ASSERT_NE(nullptr, la);
  ASSERT_NE(nullptr, lb);
  EXPECT_EQ(nullptr, g_CM.GetCamera(1));
  EXPECT_EQ(12, la->x);
  EXPECT_EQ(100005, la->target);
  EXPECT_EQ(3, la->endScript);
  EXPECT_TRUE(la->NeedsRebuild());
  EXPECT_EQ(45, lb->angle);
  EXPECT_EQ(bView0, lb->view.m[0]);
  EXPECT_FALSE(lb->roomCopy);

  // A block cut short fails without making anything up.
  IBuffer cut(8, buffer_grow, 1);
  RValue v;
  RValue_MakeReal(&v, 1000000);
  cut.Write(buffer_s32, &v);
  RValue_MakeReal(&v, 1);
  cut.Write(buffer_s32, &v);
  cut.Seek(buffer_seek_start, 0);
  EXPECT_FALSE(g_CM.Load(&cut));
  EXPECT_LE(g_CM.Capacity(), 4);
}

}  // namespace
