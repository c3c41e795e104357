// Keys that ease along Bezier curves, and bones that take only part of their parent's
// world transform: both checked against poses worked out by hand for a two-bone rig.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "skeleton/skeleton_kit.h"

namespace {

using namespace skel;

constexpr float kPi = 3.14159265358979f;

std::unique_ptr<SkeletonData> Read(const std::string& json, std::string* error = nullptr) {
  std::string readError;
  auto data = ReadSkeletonJson(json.c_str(), nullptr, &readError);
  if (error) *error = readError;
  else EXPECT_TRUE(data) << readError;
  return data;
}

// ---- curves --------------------------------------------------------------------------------
// The arm turns from 0 to 100 degrees and slides from 0 to 100 over one second; the hand
// sits 10 along it. The curves' samples fall on the times asked, so the amounts are
// the curves' own: with control points (1/3, 0) and (2/3, 0) a curve's time runs evenly
// with its parameter u and its amount is u cubed; with (0.5, 0) and (0.5, 1) (either way
// of writing it) u = 0.2 comes at time 1.5 u (1 - u) + u^3 = 0.248 with the amount
// 3 (1 - u) u^2 + u^3 = 0.104.
std::string CurveRig(const std::string& rotateCurve, const std::string& translateCurve) {
  return R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10},
      {"name": "hand", "parent": "arm", "x": 10}],
    "animations": {"swing": {"bones": {"arm": {
      "rotate": [{"time": 0, "angle": 0, )" + rotateCurve + R"(}, {"time": 1, "angle": 100}],
      "translate": [{"time": 0, "x": 0, "y": 0, )" + translateCurve + R"(}, {"time": 1, "x": 100, "y": 50}]}}}}})";
}

TEST(SkeletonCurves, BezierKeysEaseTheBonesAlongTheirCurves) {
  const std::string cubic = R"("curve": [0.333333333, 0, 0.666666667, 0])";
  for (const std::string& sCurve : {std::string(R"("curve": [0.5, 0, 0.5, 1])"),
                                    std::string(R"("curve": 0.5, "c3": 0.5, "c4": 1)")}) {
    auto data = Read(CurveRig(cubic, sCurve));
    ASSERT_TRUE(data);
    Skeleton s(data.get());
    struct Case {
      float time, turn, slide;  // the arm's rotation and the amount of its slide
    } cases[] = {{0.2f, 100 * 0.008f, -1}, {0.5f, 100 * 0.125f, 0.5f}, {0.248f, -1, 0.104f}, {1.0f, 100, 1}};
    for (const Case& c : cases) {
      s.SetBonesToSetupPose();
      ApplyAnimation(data->animations[0], s, -1, c.time, false, 1, nullptr);
      s.UpdateWorldTransform();
      const Bone& arm = s.bones[1];
      const Bone& hand = s.bones[2];
      if (c.turn >= 0) {
        EXPECT_NEAR(c.turn, arm.rotation, 1e-3) << c.time;
        const float r = c.turn * kPi / 180;
        EXPECT_NEAR(arm.worldX + 10 * std::cos(r), hand.worldX, 1e-3) << c.time;
        EXPECT_NEAR(arm.worldY + 10 * std::sin(r), hand.worldY, 1e-3) << c.time;
      }
      if (c.slide >= 0) {
        EXPECT_NEAR(100 * c.slide, arm.worldX, 1e-3) << c.time;
        EXPECT_NEAR(50 * c.slide, arm.worldY, 1e-3) << c.time;
      }
    }
  }
}

TEST(SkeletonCurves, SteppedAndLinearKeysStayAndCurvesThatAreNotCurvesAreRefused) {
  auto data = Read(CurveRig(R"("curve": "stepped")", R"("curve": "linear")"));
  ASSERT_TRUE(data);
  Skeleton s(data.get());
  ApplyAnimation(data->animations[0], s, -1, 0.75f, false, 1, nullptr);
  EXPECT_NEAR(0, s.bones[1].rotation, 1e-4);
  EXPECT_NEAR(75, s.bones[1].x, 1e-3);
  for (const char* bad : {R"("curve": [0.5, 0, 0.5])", R"("curve": "bouncy")", R"("curve": [0.5, 0, "a", 1])",
                          R"("curve": true)"}) {
    std::string error;
    EXPECT_FALSE(Read(CurveRig(bad, ""), &error)) << bad;
    EXPECT_NE(std::string::npos, error.find("curve")) << bad << ": " << error;
  }
}

// ---- inherit modes -------------------------------------------------------------------------
// The arm is turned a quarter and scaled by 2 (in y by -2 when mirrored); the hand sits 10
// along it, turned 30 degrees, taking from the arm what its mode says. Its place always
// follows the arm: (0, 20).
std::string InheritRig(const std::string& mode, bool mirrored) {
  return R"({"bones": [{"name": "root"},
      {"name": "arm", "parent": "root", "rotation": 90, "scaleX": 2, "scaleY": )" +
         std::string(mirrored ? "-2" : "2") + R"(},
      {"name": "hand", "parent": "arm", "x": 10, "rotation": 30, "transform": ")" + mode + R"("}]})";
}

TEST(SkeletonInherit, EachModeKeepsWhatItSaysOfTheParent) {
  const float c = std::cos(30 * kPi / 180), s = std::sin(30 * kPi / 180);
  struct Case {
    const char* mode;
    bool mirrored;
    float a, b, c, d;  // the hand's world axes, worked out by hand
  } cases[] = {
      // Everything: the arm's quarter turn and scale 2 on top of the hand's 30 degrees.
      {"normal", false, -2 * s, -2 * c, 2 * c, -2 * s},
      {"normal", true, 2 * s, 2 * c, 2 * c, -2 * s},
      // Nothing: the hand's own 30 degrees.
      {"onlyTranslation", false, c, -s, s, c},
      {"onlyTranslation", true, c, -s, s, c},
      // The scale without the turn (and without the mirror): 2 x 30 degrees.
      {"noRotationOrReflection", false, 2 * c, -2 * s, 2 * s, 2 * c},
      {"noRotationOrReflection", true, 2 * c, -2 * s, 2 * s, 2 * c},
      // The turn without the scale: 120 degrees; mirrored, the arm's mirror is kept...
      {"noScale", false, -s, -c, c, -s},
      {"noScale", true, s, c, c, -s},
      // ...or dropped: the x axis where the mirrored arm puts it (60 degrees), y at right angles.
      {"noScaleOrReflection", false, -s, -c, c, -s},
      {"noScaleOrReflection", true, s, -c, c, s},
  };
  for (const Case& k : cases) {
    auto data = Read(InheritRig(k.mode, k.mirrored));
    ASSERT_TRUE(data) << k.mode;
    Skeleton sk(data.get());
    for (bool yDown : {false, true}) {
      g_Skeleton.yDown = yDown;
      sk.UpdateWorldTransform();
      // The y-down switch mirrors the whole pose, whatever the mode.
      const float m = yDown ? -1.0f : 1.0f;
      const Bone& hand = sk.bones[2];
      const std::string what = std::string(k.mode) + (k.mirrored ? " mirrored" : "") + (yDown ? " y-down" : "");
      EXPECT_NEAR(0, hand.worldX, 1e-4) << what;
      EXPECT_NEAR(20 * m, hand.worldY, 1e-4) << what;
      EXPECT_NEAR(k.a, hand.a, 1e-5) << what;
      EXPECT_NEAR(k.b, hand.b, 1e-5) << what;
      EXPECT_NEAR(k.c * m, hand.c, 1e-5) << what;
      EXPECT_NEAR(k.d * m, hand.d, 1e-5) << what;
      // What the constraints read back as the hand's rotation is its own.
      EXPECT_NEAR(30, AppliedRotation(sk, 2), 1e-3) << what;
    }
    g_Skeleton.yDown = false;
  }
}

TEST(SkeletonInherit, AModeThatDoesNotExistIsRefused) {
  std::string error;
  EXPECT_FALSE(Read(InheritRig("noWobble", false), &error));
  EXPECT_NE(std::string::npos, error.find("noWobble")) << error;
}

// One-bone IK on a hand that keeps only its parent's scale aims it at the target all the
// same: the constraint turns it in the axes its mode leaves it.
TEST(SkeletonInherit, IkAimsABoneThatKeepsOnlyPartOfItsParent) {
  for (const char* mode : {"onlyTranslation", "noRotationOrReflection", "noScale"}) {
    auto data = Read(R"({"bones": [{"name": "root"},
        {"name": "arm", "parent": "root", "rotation": 90, "scaleX": 2, "scaleY": 2},
        {"name": "hand", "parent": "arm", "x": 10, "length": 5, "transform": ")" +
                     std::string(mode) + R"("},
        {"name": "goal", "parent": "root", "x": -10, "y": 30}],
      "ik": [{"name": "aim", "bones": ["hand"], "target": "goal"}]})");
    ASSERT_TRUE(data) << mode;
    Skeleton sk(data.get());
    sk.UpdateWorldTransform();
    const Bone& hand = sk.bones[2];
    // From (0, 20) to (-10, 30): 135 degrees.
    EXPECT_NEAR(135, hand.WorldRotationX(), 1e-2) << mode;
  }
}

}  // namespace
