// Poses against hand-worked values: bone shear and its timeline; the constraint timelines
// (transform mixes, path position, spacing and mixes, IK softness and switches); the path
// constraint's tangent, chain and chain-scale modes with spacing by bone length; IK that
// stretches and compresses one bone, softens and stretches two, and bends a two-bone
// chain whose parent is scaled unevenly. Each skeleton is a small JSON text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "skeleton/skeleton_kit.h"

namespace {

using namespace skel;

constexpr float kRadDeg = 180.0f / 3.14159265f;

std::unique_ptr<SkeletonData> Read(const std::string& json, std::string* error = nullptr) {
  const char* atlasText = "page.png\nsize: 64,32\nbox\n  xy: 0, 0\n  size: 16, 16\n";
  std::string atlasError, readError;
  static std::unique_ptr<Atlas> atlas = Atlas::Parse(atlasText, std::strlen(atlasText), "", AtlasHooks{}, &atlasError);
  auto data = ReadSkeletonJson(json.c_str(), atlas.get(), &readError);
  if (error) *error = readError;
  else EXPECT_TRUE(data) << readError;
  return data;
}

// Degrees a and b name the same direction (within `tolerance`).
::testing::AssertionResult SameAngle(float a, float b, float tolerance = 1e-3f) {
  const float d = std::remainder(a - b, 360.0f);
  if (std::fabs(d) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " and " << b << " differ by " << d << " degrees";
}

void Pose(const SkeletonData& data, Skeleton& s, float time) {
  ApplyAnimation(data.animations[0], s, -1, time, false, 1, nullptr);
  s.UpdateWorldTransform();
}

// ---- shear ----------------------------------------------------------------------------------------------
// "b" turns 30 degrees, shears its x axis 10 more and its y axis 20 more, scaled (2, 3):
// its x axis points at 40 degrees, 2 long, its y axis at 30 + 90 + 20 = 140, 3 long.
TEST(SkeletonShear, AShearedBoneTurnsItsAxesApartAndItsTimelineKeysTheShear) {
  auto data = Read(R"({"bones": [{"name": "root"},
      {"name": "b", "parent": "root", "x": 5, "rotation": 30, "shearX": 10, "shearY": 20, "scaleX": 2, "scaleY": 3}],
    "animations": {"lean": {"bones": {"b": {"shear": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 20, "y": -10}]}}}}})");
  ASSERT_TRUE(data);
  Skeleton s(data.get());
  s.UpdateWorldTransform();
  const Bone& b = s.bones[1];
  const float r40 = 40 / kRadDeg, r140 = 140 / kRadDeg;
  EXPECT_NEAR(2 * std::cos(r40), b.a, 1e-5);
  EXPECT_NEAR(2 * std::sin(r40), b.c, 1e-5);
  EXPECT_NEAR(3 * std::cos(r140), b.b, 1e-5);
  EXPECT_NEAR(3 * std::sin(r140), b.d, 1e-5);
  EXPECT_FLOAT_EQ(5, b.worldX);
  // Half way through the key the shear is the setup's plus half the key: (20, 15).
  Pose(*data, s, 0.5f);
  EXPECT_FLOAT_EQ(20, b.shearX);
  EXPECT_FLOAT_EQ(15, b.shearY);
  EXPECT_TRUE(SameAngle(50, b.WorldRotationX()));
  EXPECT_TRUE(SameAngle(135, b.WorldRotationY()));
  EXPECT_NEAR(2, b.WorldScaleX(), 1e-5);
  EXPECT_NEAR(3, b.WorldScaleY(), 1e-5);
  // The setup pose takes the shear back.
  s.SetBonesToSetupPose();
  s.UpdateWorldTransform();
  EXPECT_TRUE(SameAngle(140, b.WorldRotationY()));
}

// ---- constraint timelines --------------------------------------------------------------------------------
// "goal" points up (90) with its y axis sheared 30 further (axes 120 apart). "follow"
// turns "arm" to it; its keys ease the rotate mix and the shear mix from 0 to 1.
TEST(SkeletonConstraintTimelines, TransformMixesAreKeyedAndTheShearMixOpensTheAxes) {
  auto data = Read(R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root"},
      {"name": "goal", "parent": "root", "x": 20, "rotation": 90, "shearY": 30}],
    "transform": [{"name": "follow", "bones": ["arm"], "target": "goal", "translateMix": 0, "scaleMix": 0,
                   "shearMix": 0}],
    "animations": {"ease": {"transform": {"follow": [
      {"time": 0, "rotateMix": 0, "translateMix": 0, "scaleMix": 0, "shearMix": 0},
      {"time": 1, "rotateMix": 1, "translateMix": 0, "scaleMix": 0, "shearMix": 1}]}}}})");
  ASSERT_TRUE(data);
  Skeleton s(data.get());
  s.UpdateWorldTransform();
  const Bone& arm = s.bones[1];
  // The setup values: turned fully, axes left square.
  EXPECT_TRUE(SameAngle(90, arm.WorldRotationX()));
  EXPECT_TRUE(SameAngle(180, arm.WorldRotationY()));
  struct Case {
    float time, rotateMix, x, y;
  };
  const Case cases[] = {{0, 0, 0, 90}, {0.5f, 0.5f, 45, 150}, {1, 1, 90, 210}};
  for (const Case& c : cases) {
    Pose(*data, s, c.time);
    EXPECT_FLOAT_EQ(c.rotateMix, s.transforms[0].rotateMix) << c.time;
    EXPECT_TRUE(SameAngle(c.x, arm.WorldRotationX())) << c.time;
    EXPECT_TRUE(SameAngle(c.y, arm.WorldRotationY())) << c.time;
    EXPECT_FLOAT_EQ(0, arm.worldX) << c.time;
  }
}

// The straight path (0, 0) -> (100, 0). "arm" and "hand" (10 along it) ride it with fixed
// position and spacing; the keys move the position 0 -> 60, the spacing 10 -> 30 and the
// translate mix 1 -> 0.
const char* kRail = R"("slots": [{"name": "rail", "bone": "root", "attachment": "rail"}],
    "skins": {"default": {"rail": {"rail": {"type": "path", "vertexCount": 6,
      "vertices": [-10, 0, 0, 0, 10, 0,  90, 0, 100, 0, 110, 0]}}}})";

TEST(SkeletonConstraintTimelines, PathPositionSpacingAndMixesAreKeyed) {
  auto data = Read(std::string(R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10},
      {"name": "hand", "parent": "arm", "x": 10, "length": 10}],)") + kRail + R"(,
    "path": [{"name": "ride", "bones": ["arm", "hand"], "target": "rail", "positionMode": "fixed",
              "spacingMode": "fixed", "spacing": 10}],
    "animations": {"slide": {"paths": {"ride": {
      "position": [{"time": 0, "position": 0}, {"time": 1, "position": 60}],
      "spacing": [{"time": 0, "spacing": 10}, {"time": 1, "spacing": 30}],
      "mix": [{"time": 0, "rotateMix": 1, "translateMix": 1}, {"time": 1, "rotateMix": 1, "translateMix": 0}]}}}}})");
  ASSERT_TRUE(data);
  Skeleton s(data.get());
  // At 0.5: position 30, spacing 20, translate mix 0.5. The arm goes half way from 0 to
  // 30; the hand, carried to 15 + 10, half way on to 30 + 20.
  Pose(*data, s, 0.5f);
  EXPECT_FLOAT_EQ(30, s.paths[0].position);
  EXPECT_FLOAT_EQ(20, s.paths[0].spacing);
  EXPECT_FLOAT_EQ(0.5f, s.paths[0].translateMix);
  EXPECT_NEAR(15, s.bones[1].worldX, 1e-3);
  EXPECT_NEAR(37.5, s.bones[2].worldX, 1e-3);
  // At 1 the translate mix is 0: the bones stay where their parents put them.
  Pose(*data, s, 1);
  EXPECT_NEAR(0, s.bones[1].worldX, 1e-4);
  EXPECT_NEAR(10, s.bones[2].worldX, 1e-4);
}

// ---- path modes -----------------------------------------------------------------------------------------
// An L: (0, 0) -> (100, 0) -> (100, 100), 200 long. Three bones of length 60 in a chain
// start 70 along it and are spaced by their length: at (70, 0), (100, 30), (100, 90),
// the chain's end clamped to (100, 100).
TEST(SkeletonPathModes, TangentChainAndChainScaleTurnAndStretchTheBones) {
  struct Case {
    const char* mode;
    float rotation[3];
    float scale[3];
  };
  const Case cases[] = {
      {"tangent", {0, 90, 90}, {1, 1, 1}},
      {"chain", {45, 90, 90}, {1, 1, 1}},
      // Each bone reaches the next one's place: 42.43 / 60, 60 / 60, 10 / 60.
      {"chainScale", {45, 90, 90}, {std::sqrt(1800.0f) / 60, 1, 10.0f / 60}},
  };
  for (const Case& c : cases) {
    auto data = Read(std::string(R"({"bones": [{"name": "root"}, {"name": "b1", "parent": "root", "length": 60},
        {"name": "b2", "parent": "b1", "x": 60, "length": 60}, {"name": "b3", "parent": "b2", "x": 60, "length": 60}],
      "slots": [{"name": "rail", "bone": "root", "attachment": "rail"}],
      "skins": {"default": {"rail": {"rail": {"type": "path", "vertexCount": 9,
        "vertices": [-10, 0, 0, 0, 10, 0,  90, 0, 100, 0, 100, 10,  100, 90, 100, 100, 100, 110]}}}},
      "path": [{"name": "ride", "bones": ["b1", "b2", "b3"], "target": "rail", "positionMode": "fixed",
                "position": 70, "spacingMode": "length", "rotateMode": ")") +
                     c.mode + R"("}]})");
    ASSERT_TRUE(data) << c.mode;
    Skeleton s(data.get());
    s.UpdateWorldTransform();
    const float places[3][2] = {{70, 0}, {100, 30}, {100, 90}};
    for (int k = 0; k < 3; ++k) {
      const Bone& b = s.bones[size_t(k + 1)];
      EXPECT_NEAR(places[k][0], b.worldX, 0.01) << c.mode << " bone " << k;
      EXPECT_NEAR(places[k][1], b.worldY, 0.01) << c.mode << " bone " << k;
      EXPECT_TRUE(SameAngle(c.rotation[k], b.WorldRotationX(), 0.01f)) << c.mode << " bone " << k;
      EXPECT_NEAR(c.scale[k], b.WorldScaleX(), 1e-3) << c.mode << " bone " << k;
    }
  }
}

// ---- IK ---------------------------------------------------------------------------------------------------
// "arm" (10 long, at the origin) reaches for "goal".
TEST(SkeletonIk, OneBoneStretchesOrCompressesToReachItsTarget) {
  struct Case {
    const char* options;
    float goalX, goalY;
    float rotation, scaleX, scaleY;
  };
  const Case cases[] = {
      {R"("stretch": true)", 15, 0, 0, 1.5f, 1},
      {R"("stretch": true, "uniform": true)", 15, 0, 0, 1.5f, 1.5f},
      {R"("stretch": true)", 0, 5, 90, 1, 1},  // nearer: stretching leaves it
      {R"("compress": true)", 0, 5, 90, 0.5f, 1},
      {R"("compress": true)", 15, 0, 0, 1, 1},  // farther: compressing leaves it
      {R"("stretch": true, "mix": 0.5)", 15, 0, 0, 1.25f, 1},
      {R"("stretch": true, "mix": 0.5)", 0, 15, 45, 1.25f, 1},
      {R"("mix": 1)", 15, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    auto data = Read(R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10},
        {"name": "goal", "parent": "root", "x": )" + std::to_string(c.goalX) + R"(, "y": )" +
                     std::to_string(c.goalY) + R"(}],
      "ik": [{"name": "reach", "bones": ["arm"], "target": "goal", )" + c.options + "}]}");
    ASSERT_TRUE(data) << c.options;
    Skeleton s(data.get());
    s.UpdateWorldTransform();
    const Bone& arm = s.bones[1];
    EXPECT_TRUE(SameAngle(c.rotation, arm.WorldRotationX())) << c.options << " " << c.goalX << "," << c.goalY;
    EXPECT_NEAR(c.scaleX, arm.WorldScaleX(), 1e-5) << c.options << " " << c.goalX << "," << c.goalY;
    EXPECT_NEAR(c.scaleY, arm.WorldScaleY(), 1e-5) << c.options << " " << c.goalX << "," << c.goalY;
  }
}

// Where the tip of a bone (its length along its x axis) lies in the world.
void Tip(const Bone& b, float* x, float* y) {
  *x = b.worldX + b.a * b.data->length;
  *y = b.worldY + b.c * b.data->length;
}

// "arm" and "hand", 10 each, reach 20 together; "goal" lies `d` along x. Softness s
// eases the last stretch: from 20 - s the tip falls behind by (d - (20 - s))^2 / 4s and
// stops at full reach from 20 + s on; stretch lengthens the arm past that, the tip
// staying s behind the target.
TEST(SkeletonIk, TwoBonesSoftenTheirLastReachAndStretchBeyondIt) {
  struct Case {
    float softness;
    bool stretch;
    float d;
    float tip, armScale;
  };
  const Case cases[] = {
      {0, true, 30, 30, 1.5f},
      {0, false, 30, 20, 1},
      {4, false, 12, 12, 1},
      {4, false, 18, 17.75f, 1},
      {4, false, 22, 19.75f, 1},
      {4, false, 25, 20, 1},
      {4, true, 22, 19.75f, 1},
      {4, true, 30, 26, 1.3f},
  };
  for (const Case& c : cases) {
    const std::string json = R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10},
        {"name": "hand", "parent": "arm", "x": 10, "length": 10},
        {"name": "goal", "parent": "root", "x": )" + std::to_string(c.d) + R"(}],
      "ik": [{"name": "reach", "bones": ["arm", "hand"], "target": "goal", "softness": )" +
                             std::to_string(c.softness) + R"(, "stretch": )" + (c.stretch ? "true" : "false") +
                             "}]}";
    auto data = Read(json);
    ASSERT_TRUE(data);
    Skeleton s(data.get());
    s.UpdateWorldTransform();
    float x, y;
    Tip(s.bones[2], &x, &y);
    EXPECT_NEAR(c.tip, x, 1e-3) << c.softness << " " << c.stretch << " " << c.d;
    EXPECT_NEAR(0, y, 1e-3) << c.softness << " " << c.stretch << " " << c.d;
    EXPECT_NEAR(c.armScale, s.bones[1].WorldScaleX(), 1e-4) << c.softness << " " << c.stretch << " " << c.d;
  }
}

TEST(SkeletonIk, SoftnessAndTheSwitchesAreKeyed) {
  auto data = Read(R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10},
      {"name": "hand", "parent": "arm", "x": 10, "length": 10}, {"name": "goal", "parent": "root", "x": 30}],
    "ik": [{"name": "reach", "bones": ["arm", "hand"], "target": "goal"}],
    "animations": {"loosen": {"ik": {"reach": [
      {"time": 0, "mix": 1, "softness": 0, "bendPositive": true},
      {"time": 1, "mix": 1, "softness": 8, "bendPositive": false, "stretch": true}]}}}})");
  ASSERT_TRUE(data);
  Skeleton s(data.get());
  Pose(*data, s, 0.5f);
  EXPECT_FLOAT_EQ(4, s.ik[0].softness);
  EXPECT_EQ(1, s.ik[0].bend);  // switches hold until their key
  EXPECT_FALSE(s.ik[0].stretch);
  float x, y;
  Tip(s.bones[2], &x, &y);
  EXPECT_NEAR(20, x, 1e-3);  // out of reach, not stretching
  Pose(*data, s, 1);
  EXPECT_EQ(-1, s.ik[0].bend);
  EXPECT_TRUE(s.ik[0].stretch);
  Tip(s.bones[2], &x, &y);
  EXPECT_NEAR(30 - 8, x, 1e-3);  // stretched, softness 8 behind
}

// "arm" is twice as tall as it is long (scaleY 2): bending "hand" a quarter turn puts its
// tip at (10, 20) on the arm, sqrt(500) away. With "goal" that far along x, the arm turns
// by -atan2(20, 10) and the hand by +90 (or mirrored for the other bend). Assuming an
// even scale would find the goal out of reach (20) and point straight at it.
TEST(SkeletonIk, TwoBonesBendWhereAnUnevenlyScaledParentPutsTheTip) {
  const float reach = std::sqrt(500.0f), turn = std::atan2(20.0f, 10.0f) * kRadDeg;
  for (bool positive : {true, false})
    for (bool yDown : {false, true}) {
      auto data = Read(R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10, "scaleY": 2},
          {"name": "hand", "parent": "arm", "x": 10, "length": 10},
          {"name": "goal", "parent": "root", "x": )" + std::to_string(reach) + R"(}],
        "ik": [{"name": "reach", "bones": ["arm", "hand"], "target": "goal", "bendPositive": )" +
                       (positive ? "true" : "false") + "}]}");
      ASSERT_TRUE(data);
      g_Skeleton.yDown = yDown;
      Skeleton s(data.get());
      s.UpdateWorldTransform();
      const float sign = positive ? 1.0f : -1.0f;
      EXPECT_NEAR(-turn * sign, s.bones[1].arotation, 1e-3) << positive << yDown;
      EXPECT_NEAR(90 * sign, s.bones[2].arotation, 1e-3) << positive << yDown;
      float x, y;
      Tip(s.bones[2], &x, &y);
      EXPECT_NEAR(s.bones[3].worldX, x, 1e-3) << positive << yDown;
      EXPECT_NEAR(s.bones[3].worldY, y, 1e-3) << positive << yDown;
    }
  g_Skeleton.yDown = false;
}

// Uneven scale and shear together, targets all over the chain's reach: the tip lands on
// each one, bending the way it is told.
TEST(SkeletonIk, TwoBonesUnderAShearedUnevenParentReachEveryTargetWithinReach) {
  for (bool positive : {true, false})
    for (const auto& goal : std::vector<std::pair<float, float>>{{12, 9}, {-5, 14}, {3, -8}, {16, 2}}) {
      auto data = Read(R"({"bones": [{"name": "root"},
          {"name": "arm", "parent": "root", "length": 10, "scaleX": 1.5, "scaleY": 0.5, "shearY": 20},
          {"name": "hand", "parent": "arm", "x": 8, "y": 3, "length": 9},
          {"name": "goal", "parent": "root", "x": )" + std::to_string(goal.first) + R"(, "y": )" +
                       std::to_string(goal.second) + R"(}],
        "ik": [{"name": "reach", "bones": ["arm", "hand"], "target": "goal", "bendPositive": )" +
                       (positive ? "true" : "false") + "}]}");
      ASSERT_TRUE(data);
      Skeleton s(data.get());
      s.UpdateWorldTransform();
      float x, y;
      Tip(s.bones[2], &x, &y);
      EXPECT_NEAR(goal.first, x, 1e-2) << goal.first << "," << goal.second << " " << positive;
      EXPECT_NEAR(goal.second, y, 1e-2) << goal.first << "," << goal.second << " " << positive;
      // The bend's side: the turn from the arm's segment (root to hand) to the hand's.
      const Bone& hand = s.bones[2];
      const float side = hand.worldX * (y - hand.worldY) - hand.worldY * (x - hand.worldX);
      EXPECT_EQ(positive, side > 0) << goal.first << "," << goal.second;
    }
}

// The rotation a bone's world transform has in its parent's frame: a constraint's turn,
// not the pose's own value. "arm" shears its x axis 5 degrees past its rotation, under a
// root twice as wide as tall: aimed up (90) it has turned to 85; copying the goal's x
// axis (30 in the root's frame) it has turned to 25.
TEST(SkeletonAppliedRotation, IsWhatTheConstraintsTurnedTheBoneTo) {
  struct Case {
    const char* constraint;
    float applied;
  };
  const Case cases[] = {
      {"", 20},  // no constraint: the pose's rotation
      {R"("ik": [{"name": "aim", "bones": ["arm"], "target": "goal"}])", 85},
      {R"("transform": [{"name": "copy", "bones": ["arm"], "target": "goal", "translateMix": 0}])", 25},
  };
  for (const Case& c : cases)
    for (bool yDown : {false, true}) {
      g_Skeleton.yDown = yDown;
      auto data = Read(std::string(R"({"bones": [{"name": "root", "scaleX": 2}, {"name": "arm", "parent": "root",
          "rotation": 20, "shearX": 5}, {"name": "goal", "parent": "root", "y": 10, "rotation": 30}])") +
                       (*c.constraint ? std::string(", ") + c.constraint : std::string()) + "}");
      ASSERT_TRUE(data);
      Skeleton s(data.get());
      s.UpdateWorldTransform();
      EXPECT_FLOAT_EQ(20, s.bones[1].rotation) << c.constraint;
      EXPECT_NEAR(c.applied, AppliedRotation(s, 1), 1e-3) << c.constraint << " " << yDown;
    }
  g_Skeleton.yDown = false;
}

TEST(SkeletonConstraintJson, ModesAndSoftnessThatDoNotExistAreRefused) {
  const std::string bones = R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10},
      {"name": "goal", "parent": "root", "x": 10}],)";
  const std::string path = std::string(",") + kRail + R"(, "path": [{"name": "p", "bones": ["arm"], "target": "rail", )";
  struct Case {
    std::string json;
    const char* reason;
  };
  const Case cases[] = {
      {bones + R"("ik": [{"name": "i", "bones": ["arm"], "target": "goal", "softness": -1}]})", "softness"},
      {bones.substr(0, bones.size() - 1) + path + R"("rotateMode": "spin"}]})", "rotate mode"},
      {bones.substr(0, bones.size() - 1) + path + R"("spacingMode": "even"}]})", "spacing mode"},
      {bones.substr(0, bones.size() - 1) + path + R"("positionMode": "far"}]})", "position mode"},
      {bones + R"("animations": {"x": {"transform": {"nope": [{"time": 0}]}}}})", "transform constraint not found"},
      {bones + R"("animations": {"x": {"paths": {"nope": {"mix": [{"time": 0}]}}}}})", "path constraint not found"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Read(c.json, &error)) << c.json;
    EXPECT_NE(std::string::npos, error.find(c.reason)) << c.reason << " vs " << error;
  }
}

TEST(SkeletonAtlasRepeat, APageSaysWhichAxesRepeatAndItsAttachmentsCarryThem) {
  struct Case {
    const char* value;
    bool x, y;
  };
  const Case cases[] = {{"none", false, false}, {"x", true, false}, {"y", false, true}, {"xy", true, true}};
  for (const Case& c : cases) {
    const std::string text = std::string("page.png\nsize: 64,32\nrepeat: ") + c.value + "\nbox\n  xy: 0, 0\n  size: 16, 16\n";
    std::string error;
    auto atlas = Atlas::Parse(text.c_str(), text.size(), "", AtlasHooks{}, &error);
    ASSERT_TRUE(atlas) << error;
    EXPECT_EQ(c.x, atlas->pages[0].repeatX) << c.value;
    EXPECT_EQ(c.y, atlas->pages[0].repeatY) << c.value;
    auto data = ReadSkeletonJson(R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "box"}],
        "skins": {"default": {"s": {"box": {"width": 16, "height": 16}}}}})",
                                 atlas.get(), &error);
    ASSERT_TRUE(data) << error;
    const Attachment* a = data->defaultSkin->Find(0, "box");
    ASSERT_TRUE(a);
    EXPECT_EQ(c.x, a->repeatX) << c.value;
    EXPECT_EQ(c.y, a->repeatY) << c.value;
  }
  const std::string bad = "page.png\nsize: 64,32\nrepeat: diagonal\n";
  std::string error;
  EXPECT_FALSE(Atlas::Parse(bad.c_str(), bad.size(), "", AtlasHooks{}, &error));
  EXPECT_NE(std::string::npos, error.find("repeat")) << error;
}

}  // namespace
