// The rigging of our skeletal runtime: weighted mesh vertices follow a blend of their
// bones, draw-order keys reorder the slots, and the constraints (IK of one and two bones,
// transform, path) move bones from the pose; the JSON naming any of these is checked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "skeleton/skeleton_kit.h"

namespace {

using namespace skel;

std::unique_ptr<SkeletonData> Read(const std::string& json, std::string* error = nullptr) {
  const char* atlasText = "page.png\nsize: 64,32\nbox\n  xy: 0, 0\n  size: 16, 16\n";
  std::string atlasError, readError;
  static std::unique_ptr<Atlas> atlas = Atlas::Parse(atlasText, std::strlen(atlasText), "", AtlasHooks{}, &atlasError);
  auto data = ReadSkeletonJson(json.c_str(), atlas.get(), &readError);
  if (error) *error = readError;
  else EXPECT_TRUE(data) << readError;
  return data;
}

// Root at the origin, "arm" 10 along x, "hand" 10 further along the arm (length 10).
const char* kBones = R"("bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10},
    {"name": "hand", "parent": "arm", "x": 10, "length": 10}, {"name": "goal", "parent": "root", "x": 15, "y": 5}])";

TEST(SkeletonRig, AWeightedVertexBlendsTheWorldPlacesOfItsBones) {
  // One vertex 5 above each of two bones, half and half; one on the hand alone.
  const std::string json = std::string("{") + kBones + R"(,
    "slots": [{"name": "skin", "bone": "root", "attachment": "m"}],
    "skins": {"default": {"skin": {"m": {"type": "mesh", "path": "box", "uvs": [0, 0, 1, 0, 1, 1],
      "triangles": [0, 1, 2],
      "vertices": [2, 1, 0, 5, 0.5, 2, 0, 5, 0.5,  1, 2, 1, 0, 1,  1, 0, 0, 0, 1]}}}},
    "animations": {"bend": {"bones": {"hand": {"rotate": [{"time": 0, "angle": 90}]}}}}})";
  auto data = Read(json);
  ASSERT_TRUE(data);
  Skeleton s(data.get());
  s.UpdateWorldTransform();
  std::vector<float> w;
  const Attachment* mesh = s.slots[0].attachment;
  ASSERT_TRUE(mesh);
  EXPECT_EQ(3, mesh->vertexCount);
  mesh->WorldVertices(s.bones, 0, w);
  ASSERT_EQ(6u, w.size());
  EXPECT_NEAR(5, w[0], 1e-4);  // (0, 5) on the arm and (10, 5) on the hand, halved
  EXPECT_NEAR(5, w[1], 1e-4);
  EXPECT_NEAR(11, w[2], 1e-4);
  // The hand turned a quarter: its half of the first vertex moves from (10, 5) to (5, 0).
  ApplyAnimation(data->animations[0], s, -1, 0, false, 1, nullptr);
  s.UpdateWorldTransform();
  mesh->WorldVertices(s.bones, 0, w);
  EXPECT_NEAR((0 + 5) / 2.0f, w[0], 1e-4);
  EXPECT_NEAR((5 + 0) / 2.0f, w[1], 1e-4);
  EXPECT_NEAR(10, w[2], 1e-4);
  EXPECT_NEAR(1, w[3], 1e-4);
}

TEST(SkeletonRig, DrawOrderKeysMoveSlotsAndAKeyWithoutOffsetsRestoresTheSetup) {
  const std::string json = std::string("{") + kBones + R"(,
    "slots": [{"name": "a", "bone": "root"}, {"name": "b", "bone": "root"}, {"name": "c", "bone": "root"}],
    "animations": {"shuffle": {"drawOrder": [
      {"time": 0, "offsets": [{"slot": "a", "offset": 2}]},
      {"time": 1, "offsets": [{"slot": "c", "offset": -2}]},
      {"time": 2}]}}})";
  auto data = Read(json);
  ASSERT_TRUE(data);
  Skeleton s(data.get());
  const std::vector<std::pair<float, std::vector<int>>> cases = {
      {0.0f, {1, 2, 0}}, {0.5f, {1, 2, 0}}, {1.0f, {2, 0, 1}}, {1.5f, {2, 0, 1}}, {2.0f, {0, 1, 2}}};
  for (const auto& [time, order] : cases) {
    ApplyAnimation(data->animations[0], s, -1, time, false, 1, nullptr);
    EXPECT_EQ(order, s.drawOrder) << time;
  }
  // A faint mix (the outgoing side of a crossfade) leaves the order alone.
  ApplyAnimation(data->animations[0], s, -1, 0.0f, false, 0.25f, nullptr);
  EXPECT_EQ((std::vector<int>{0, 1, 2}), s.drawOrder);
}

TEST(SkeletonRig, OneBoneIkAimsAtTheTargetAndItsMixKeysEaseIt) {
  const std::string json = std::string("{") + kBones + R"(,
    "ik": [{"name": "reach", "bones": ["arm"], "target": "goal"}],
    "animations": {"loose": {"ik": {"reach": [{"time": 0, "mix": 0}, {"time": 1, "mix": 1}]}}}})";
  auto data = Read(json);
  ASSERT_TRUE(data);
  for (bool yDown : {false, true}) {
    g_Skeleton.yDown = yDown;
    Skeleton s(data.get());
    s.UpdateWorldTransform();
    const Bone& arm = s.bones[1];
    const Bone& goal = s.bones[3];
    EXPECT_NEAR(std::atan2(goal.worldY, goal.worldX) * 180 / 3.14159265f, arm.WorldRotationX(), 1e-3) << yDown;
    // The bone's pose is untouched: the turn lives in the applied transform.
    EXPECT_FLOAT_EQ(0, arm.rotation);
    ApplyAnimation(data->animations[0], s, -1, 0, false, 1, nullptr);
    s.UpdateWorldTransform();
    EXPECT_NEAR(0, s.bones[1].WorldRotationX(), 1e-4) << yDown;
    ApplyAnimation(data->animations[0], s, -1, 0.5f, false, 1, nullptr);
    s.UpdateWorldTransform();
    EXPECT_NEAR(std::atan2(goal.worldY, goal.worldX) * 90 / 3.14159265f, s.bones[1].WorldRotationX(), 0.5) << yDown;
  }
  g_Skeleton.yDown = false;
}

TEST(SkeletonRig, TwoBoneIkPutsTheTipOnTheTargetBendingTheWayItIsTold) {
  for (bool positive : {true, false})
    for (bool yDown : {false, true}) {
      const std::string json = std::string("{") + kBones + R"(,
        "ik": [{"name": "reach", "bones": ["arm", "hand"], "target": "goal", "bendPositive": )" +
                               (positive ? "true" : "false") + "}]}";
      auto data = Read(json);
      ASSERT_TRUE(data);
      g_Skeleton.yDown = yDown;
      Skeleton s(data.get());
      s.UpdateWorldTransform();
      const Bone& hand = s.bones[2];
      const Bone& goal = s.bones[3];
      const float tipX = hand.worldX + hand.a * 10, tipY = hand.worldY + hand.c * 10;
      EXPECT_NEAR(goal.worldX, tipX, 1e-3) << positive << yDown;
      EXPECT_NEAR(goal.worldY, tipY, 1e-3) << positive << yDown;
      // Bending counter-clockwise in skeleton space puts the elbow (the hand's start)
      // right of root -> goal; a mirrored world swaps the sides.
      const float side = goal.worldX * hand.worldY - goal.worldY * hand.worldX;
      EXPECT_EQ(positive == yDown, side > 0) << positive << yDown;
    }
  g_Skeleton.yDown = false;
  // Out of reach: the chain points straight at the target.
  const std::string far = std::string("{") +
                          R"("bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10},
    {"name": "hand", "parent": "arm", "x": 10, "length": 10}, {"name": "goal", "parent": "root", "x": 0, "y": 50}],
    "ik": [{"name": "reach", "bones": ["arm", "hand"], "target": "goal"}]})";
  auto data = Read(far);
  ASSERT_TRUE(data);
  Skeleton s(data.get());
  s.UpdateWorldTransform();
  EXPECT_NEAR(90, s.bones[1].WorldRotationX(), 1e-3);
  EXPECT_NEAR(90, s.bones[2].WorldRotationX(), 1e-3);
}

TEST(SkeletonRig, TransformAndPathConstraintsPlaceBonesFromTheirTargets) {
  const std::string json = std::string("{") + kBones + R"(,
    "slots": [{"name": "rail", "bone": "root", "attachment": "rail"}],
    "skins": {"default": {"rail": {"rail": {"type": "path", "vertexCount": 6,
      "vertices": [-10, 0, 0, 0, 10, 0,  90, 0, 100, 0, 110, 0]}}}},
    "transform": [{"name": "follow", "order": 1, "bones": ["hand"], "target": "goal", "rotation": 90,
                   "translateMix": 0.5}],
    "path": [{"name": "ride", "order": 0, "bones": ["arm"], "target": "rail", "position": 0.25}]})";
  auto data = Read(json);
  ASSERT_TRUE(data);
  Skeleton s(data.get());
  s.UpdateWorldTransform();
  // The path runs (0, 0) -> (100, 0): the arm sits a quarter along it, along its direction,
  // and carries the hand to (35, 0).
  EXPECT_NEAR(25, s.bones[1].worldX, 0.05);
  EXPECT_NEAR(0, s.bones[1].worldY, 0.05);
  EXPECT_NEAR(0, s.bones[1].WorldRotationX(), 1e-3);
  // Then the hand turns to the goal's rotation + 90 and moves halfway to it (15, 5).
  const Bone& hand = s.bones[2];
  EXPECT_NEAR(90, hand.WorldRotationX(), 1e-3);
  EXPECT_NEAR(25, hand.worldX, 0.05);
  EXPECT_NEAR(2.5, hand.worldY, 0.05);
  EXPECT_NEAR(1, hand.WorldScaleX(), 1e-4);
}

TEST(SkeletonRig, RiggingThatDoesNotAddUpIsRefusedWithItsReason) {
  const std::string slotAndMesh = std::string("{") + kBones + R"(, "slots": [{"name": "s", "bone": "root"}],
      "skins": {"default": {"s": {"m": {"type": "mesh", "path": "box", "uvs": [0, 0, 1, 0, 1, 1],
      "triangles": [0, 1, 2], "vertices": )";
  const std::string threeSlots = std::string("{") + kBones +
                                 R"(, "slots": [{"name": "a", "bone": "root"}, {"name": "b", "bone": "root"}],
      "animations": {"x": {"drawOrder": [{"time": 0, "offsets": )";
  struct Case {
    std::string json;
    const char* reason;
  };
  const Case cases[] = {
      {slotAndMesh + "[1, 9, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1]}}}}}", "names no bone"},
      {slotAndMesh + "[1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0]}}}}}", "end early"},
      {slotAndMesh + "[0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1]}}}}}", "bad bone count"},
      {slotAndMesh + "[1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 7]}}}}}", "left over"},
      {slotAndMesh + "[1.5, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1]}}}}}", "bad bone count"},
      {threeSlots + R"([{"slot": "a", "offset": 5}]}]}}})", "offset out of range"},
      {threeSlots + R"([{"slot": "b", "offset": -1}, {"slot": "a", "offset": 1}]}]}}})", "out of slot order"},
      {threeSlots + R"([{"slot": "zz", "offset": 1}]}]}}})", "slot not found"},
      {std::string("{") + kBones + R"(, "ik": [{"name": "i", "bones": ["arm", "goal"], "target": "hand"}]})",
       "not the first one's child"},
      {std::string("{") + kBones + R"(, "ik": [{"name": "i", "bones": ["arm"], "target": "arm"}]})",
       "targets its own bone"},
      {std::string("{") + kBones + R"(, "ik": [{"name": "i", "bones": ["nope"], "target": "arm"}]})",
       "constraint bone not found"},
      {std::string("{") + kBones + R"(, "transform": [{"name": "t", "bones": ["arm"], "target": "nope"}]})",
       "target not found"},
      {std::string("{") + kBones + R"(, "path": [{"name": "p", "bones": ["arm"], "target": "nope"}]})",
       "target slot not found"},
      {std::string("{") + kBones + R"(, "animations": {"x": {"ik": {"nope": [{"time": 0}]}}}})",
       "IK constraint not found"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Read(c.json, &error)) << c.json;
    EXPECT_NE(std::string::npos, error.find(c.reason)) << c.reason << " vs " << error;
  }
}

}  // namespace
