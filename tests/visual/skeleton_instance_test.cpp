// An instance's skeleton state: frame numbers become track time at the game's rate (a
// forward wrap advances, a big jump loses the direction, setting a frame wraps it), a
// repeated pose applies nothing, and the collision tests answer from the pose's polygons
// (a rectangle wholly inside one does not count). The sprite comes from a one-page body.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/run_state.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "datafile/chunk_sprt.h"
#include "skeleton/skeleton_kit.h"
#include "visual/skeleton_sprite.h"

namespace {

const char* kJson = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root"}],
  "slots": [{"name": "hit", "bone": "arm", "attachment": "hit"}],
  "skins": {"default": {"hit": {"hit": {"type": "boundingbox", "vertexCount": 4,
                                         "vertices": [0, 0, 40, 0, 40, 40, 0, 40]}}}},
  "events": {"e": {}},
  "animations": {"walk": {"bones": {"arm": {"translate": [{"time": 0, "x": 0}, {"time": 1, "x": 30}]}},
                          "events": [{"time": 0.5, "name": "e"}]}}
})";
const char* kAtlas = "page.png\nsize: 4,4\n";

class SkeletonInstanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_GameClock.SetFPS(30);
    const std::string json = datafile::ScrambleSkeletonText(kJson), atlas = datafile::ScrambleSkeletonText(kAtlas);
    bytes_ = json + atlas;
    sprite_ = std::make_unique<CSkeletonSprite>(reinterpret_cast<const uint8_t*>(bytes_.data()),
                                                uint32_t(bytes_.size()), uint32_t(json.size()),
                                                uint32_t(atlas.size()), 0u, 4u, 4u);
    ASSERT_TRUE(sprite_->IsValid()) << sprite_->lastError;
    state_ = std::make_unique<CSkeletonInstance>(sprite_.get());
  }
  void TearDown() override {
    state_.reset();
    sprite_.reset();
    g_GameClock.SetFPS(0);
  }
  float TrackTime() const { return state_->state->GetCurrent(0)->trackTime; }
  void Pose(float frame) { state_->Pose(frame, 100, 100, 1, 1, 0, nullptr, nullptr); }

  std::string bytes_;
  std::unique_ptr<CSkeletonSprite> sprite_;
  std::unique_ptr<CSkeletonInstance> state_;
};

TEST_F(SkeletonInstanceTest, FramesBecomeTrackTimeAtTheGamesRate) {
  EXPECT_FLOAT_EQ(30.0f, state_->GetAnimationFrames(nullptr, 0));
  struct Case {
    float from, to;
    float advance;  // frames of track time
    int direction;
  };
  const Case cases[] = {
      {0, 5, 5, 1},     // forward
      {5, 3, 28, -1},   // a step back after playing forward reads as a wrap forward
      {28, 29, 1, 1},   // forward
      {29, 1, 2, 0},    // across the loop's end while playing forward: 2 frames on, not 28 back
      {1, 20, 19, 0},   // a jump of half the length or more has no direction
      {20, 18, -2, -1}, // backward without a direction before
  };
  for (const Case& c : cases) {
    Pose(c.from);
    const float before = TrackTime();
    Pose(c.to);
    EXPECT_NEAR(c.advance / 30.0f, TrackTime() - before, 1e-4) << c.from << " -> " << c.to;
    EXPECT_EQ(c.direction, state_->direction) << c.from << " -> " << c.to;
  }
  state_->SetAnimationFrame(0, 45);
  EXPECT_NEAR(0.5f, TrackTime(), 1e-5);
  EXPECT_NEAR(15.0f, state_->GetTrackFrame(0), 1e-3);
  EXPECT_TRUE(state_->poseDirty);
}

TEST_F(SkeletonInstanceTest, ARepeatedPoseAppliesNothing) {
  Pose(10);
  // Move the bone by hand: a pose with the same arguments leaves it, a dirty one does not.
  state_->skeleton->bones[1].x = 999;
  Pose(10);
  EXPECT_FLOAT_EQ(999.0f, state_->skeleton->bones[1].x);
  state_->poseDirty = true;
  Pose(10);
  EXPECT_NEAR(10.0f, state_->skeleton->bones[1].x, 1e-3);
}

TEST_F(SkeletonInstanceTest, CollisionsAnswerFromThePosedPolygons) {
  // At frame 0 the box covers x 100 .. 140, y 60 .. 100 (mirrored up from the origin).
  struct Case {
    const char* what;
    bool (*test)(CSkeletonInstance&);
    bool hit;
  };
  const Case cases[] = {
      {"point inside", [](CSkeletonInstance& s) { return s.CollisionPoint(0, 100, 100, 1, 1, 0, 120, 80); }, true},
      {"point outside", [](CSkeletonInstance& s) { return s.CollisionPoint(0, 100, 100, 1, 1, 0, 120, 120); }, false},
      {"line across", [](CSkeletonInstance& s) { return s.CollisionLine(0, 100, 100, 1, 1, 0, 90, 80, 150, 80); }, true},
      {"rectangle over an edge",
       [](CSkeletonInstance& s) { return s.CollisionRectangle(0, 100, 100, 1, 1, 0, 130, 70, 150, 90); }, true},
      {"rectangle wholly inside",
       [](CSkeletonInstance& s) { return s.CollisionRectangle(0, 100, 100, 1, 1, 0, 110, 70, 130, 90); }, false},
      {"ellipse overlapping",
       [](CSkeletonInstance& s) { return s.CollisionEllipse(0, 100, 100, 1, 1, 0, 130, 70, 160, 90); }, true},
      {"ellipse apart",
       [](CSkeletonInstance& s) { return s.CollisionEllipse(0, 100, 100, 1, 1, 0, 150, 70, 170, 90); }, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.hit, c.test(*state_)) << c.what;
  int32_t box[4];
  ASSERT_TRUE(state_->GetBoundingBox(0, 100, 100, 1, 1, 0, box));
  EXPECT_EQ(100, box[0]);
  EXPECT_EQ(60, box[1]);
  EXPECT_EQ(140, box[2]);
  EXPECT_EQ(100, box[3]);
  // Another skeleton's polygon crossing this one's edges collides; one far away does not.
  CSkeletonInstance other(sprite_.get());
  EXPECT_TRUE(state_->CollisionSkeleton(0, 100, 100, 1, 1, 0, &other, 0, 120, 90, 1, 1, 0));
  EXPECT_FALSE(state_->CollisionSkeleton(0, 100, 100, 1, 1, 0, &other, 0, 300, 300, 1, 1, 0));
}

// skeleton_bone_state_get's map: the pose's angle, and the applied angle the IK
// constraint turned the bone to (the goal straight above it).
TEST(SkeletonBoneState, TheAppliedAngleIsTheTurnTheConstraintsGaveTheBone) {
  const std::string json = datafile::ScrambleSkeletonText(R"({"bones": [{"name": "root"},
      {"name": "arm", "parent": "root", "length": 10}, {"name": "goal", "parent": "root", "y": 10}],
    "ik": [{"name": "aim", "bones": ["arm"], "target": "goal"}]})");
  const std::string atlas = datafile::ScrambleSkeletonText(kAtlas), bytes = json + atlas;
  CSkeletonSprite sprite(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), uint32_t(json.size()),
                         uint32_t(atlas.size()), 0u, 4u, 4u);
  ASSERT_TRUE(sprite.IsValid()) << sprite.lastError;
  CSkeletonInstance state(&sprite);
  state.Pose(0, 100, 100, 1, 1, 0, nullptr, nullptr);
  const int32_t map = int32_t(DsMap_Create());
  ASSERT_TRUE(state.GetBoneState("arm", map));
  auto value = [&](const char* key) {
    RValue k;
    RValue_MakeString(&k, key);
    const CDS_MapEntry* e = DsMap_Get(map)->Find(&k);
    RValue_Free(&k);
    return e ? e->value.real : -9999.0;
  };
  EXPECT_DOUBLE_EQ(0, value("angle"));
  EXPECT_NEAR(90, value("appliedAngle"), 1e-3);
}

}  // namespace
