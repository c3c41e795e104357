// Our skeletal runtime on its own: JSON that does not add up is refused with its reason,
// bones pose through their parents, timelines and tracks move them (events once per
// crossing, loops included), mixes blend, and bounding polygons answer points and
// segments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "skeleton/skeleton_kit.h"

namespace {

using namespace skel;

// Drives the skeletal runtime from small fixtures held in the code: one atlas with a single
// region, and a two-bone skeleton in JSON that Load reads against that atlas. The pose and
// animation tests build a Skeleton from the loaded data, move it, and compare bone values with
// numbers worked out by hand. The bounds and clipping tests skip the JSON and fill in their
// polygons directly. g_Skeleton.yDown is global, so the test that flips it has to put it back.
const char* kAtlas = "page.png\nsize: 64,32\nbox\n  xy: 16, 0\n  size: 16, 16\n";

std::unique_ptr<Atlas> MakeAtlas() {
  std::string error;
  auto a = Atlas::Parse(kAtlas, std::strlen(kAtlas), "", AtlasHooks{}, &error);
  EXPECT_TRUE(a) << error;
  return a;
}

const char* kTwoBones = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 10, "rotation": 90}],
  "slots": [{"name": "hit", "bone": "arm", "attachment": "hit"}, {"name": "box", "bone": "arm", "attachment": "box"}],
  "skins": [{"name": "default", "attachments": {
    "hit": {"hit": {"type": "boundingbox", "vertexCount": 4, "vertices": [0, 0, 10, 0, 10, 10, 0, 10]}},
    "box": {"box": {"width": 16, "height": 16}}}}],
  "events": {"tick": {}},
  "animations": {
    "turn": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": -90}]}},
             "events": [{"time": 0, "name": "tick"}, {"time": 0.5, "name": "tick"}]},
    "slide": {"bones": {"arm": {"translate": [{"time": 0, "x": 0}, {"time": 1, "x": 20}]}}}
  }
})";

// The data is read with a plain pointer to the atlas, so the two travel together. Members are
// destroyed in reverse order, which lets the data go before the atlas.
struct Loaded {
  std::unique_ptr<Atlas> atlas;
  std::unique_ptr<SkeletonData> data;
};

Loaded Load(const char* json) {
  Loaded l;
  l.atlas = MakeAtlas();
  std::string error;
  l.data = ReadSkeletonJson(json, l.atlas.get(), &error);
  EXPECT_TRUE(l.data) << error;
  return l;
}

TEST(SkeletonJson, RefusesTextThatDoesNotAddUpWithItsReason) {
  const auto atlas = MakeAtlas();
  struct Case {
    const char* json;
    const char* reason;
  };
  // Each text breaks one rule. The mesh has three vertices, so index 3 is one past the last. The
  // polygon claims 5 vertices, which need 10 numbers, and gives 4 numbers.
  const Case cases[] = {
      {"[1, 2]", "not an object"},
      {R"({"bones": []})", "no bones"},
      {R"({"bones": [{"name": "a"}, {"name": "b", "parent": "zz"}]})", "parent bone not found"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "q"}]})", "slot bone not found"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"default": {"s": {"m": {"type": "mesh", "uvs": [0,0,1,0,1,1], "vertices": [0,0,1,0,1,1],
                                              "triangles": [0, 1, 3], "path": "box"}}}}})",
       "triangle index out of range"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"default": {"s": {"b": {"type": "boundingbox", "vertexCount": 5, "vertices": [0,0,1,0]}}}}})",
       "vertex count does not match"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"default": {"s": {"r": {"path": "missing"}}}}})",
       "region not found in atlas"},
      {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [{"time": 1}, {"time": 0}]}}}}})",
       "out of order"},
      {R"({"bones": [{"name": "a"}], "animations": {"x": {"events": [{"time": 0, "name": "nope"}]}}})",
       "event not found"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": "zz"}]})", "bad colour"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a reason left by the case before cannot satisfy the search below.
    std::string error;
    EXPECT_FALSE(ReadSkeletonJson(c.json, atlas.get(), &error)) << c.json;
    EXPECT_NE(std::string::npos, error.find(c.reason)) << error << " for " << c.json;
  }
}

TEST(SkeletonAtlas, ReadsPagesAndRegionsAndRefusesBadValues) {
  const auto atlas = MakeAtlas();
  ASSERT_EQ(1u, atlas->pages.size());
  EXPECT_EQ(64, atlas->pages[0].width);
  const AtlasRegion* r = atlas->FindRegion("box");
  ASSERT_TRUE(r);
  // The region covers x 16 to 32 of a 64 wide page and y 0 to 16 of a 32 high one: 16/64 = 0.25,
  // 32/64 = 0.5 and 16/32 = 0.5.
  EXPECT_FLOAT_EQ(0.25f, r->u);
  EXPECT_FLOAT_EQ(0.5f, r->u2);
  EXPECT_FLOAT_EQ(0.5f, r->v2);
  std::string error;
  // An "xy" with one number instead of two; the error has to name the key.
  const char* bad = "page.png\nsize: 64,32\nbox\n  xy: 16\n";
  EXPECT_FALSE(Atlas::Parse(bad, std::strlen(bad), "", AtlasHooks{}, &error));
  EXPECT_NE(std::string::npos, error.find("xy"));
}

TEST(SkeletonPose, BonesTakeTheirParentsTransformAndYDownMirrorsTheWorld) {
  Loaded l = Load(kTwoBones);
  Skeleton s(l.data.get());
  s.x = 100;
  s.y = 50;
  for (bool yDown : {false, true}) {
    // Set before the world transform is computed, since that is where the mirroring shows up. The
    // arm's origin stays at (100 + 10, 50) both ways because its local y is 0.
    g_Skeleton.yDown = yDown;
    s.UpdateWorldTransform();
    const Bone& arm = s.bones[1];
    EXPECT_FLOAT_EQ(110, arm.worldX);
    EXPECT_FLOAT_EQ(50, arm.worldY);
    // The arm's local x axis points up in skeleton space: down the screen's y when mirrored.
    const float dir = yDown ? -1.0f : 1.0f;
    EXPECT_NEAR(0, arm.a, 1e-6);
    EXPECT_NEAR(dir, arm.c, 1e-6);
    std::vector<float> w;
    // The 1 is the arm's bone index. w holds x, y pairs: w[0] is the x of corner (0, 0), at the
    // arm's origin, and w[3] the y of corner (10, 0), which lies 10 along the arm, at 60 or,
    // mirrored, at 40.
    s.slots[0].attachment->WorldVertices(s.bones, 1, w);
    EXPECT_NEAR(110, w[0], 1e-4);
    EXPECT_NEAR(50 + 10 * dir, w[3], 1e-4);
  }
  g_Skeleton.yDown = false;
}

TEST(SkeletonAnimation, TracksMoveBonesAndFireEventsOncePerCrossing) {
  Loaded l = Load(kTwoBones);
  Skeleton s(l.data.get());
  AnimationStateData sd(l.data.get());
  AnimationState state(&sd);
  // Static so that the listener can reach it with an empty capture list; cleared because it
  // outlives one run of the test.
  static std::vector<std::string> fired;
  fired.clear();
  state.listener = [](AnimationState*, int, int type, const Event* e) {
    if (type == EVENT_EVENT) fired.push_back(e->data->name + "@" + std::to_string(e->time));
  };
  state.SetAnimation(0, l.data->FindAnimation("turn"), true);
  struct Step {
    float delta;
    float rotation;  // the arm's after applying
    size_t events;   // fired so far
  };
  // Rotation is 90 - 90 * time within the loop. The 0.6 step goes from 0.5 to 1.1, which is 0.1 in
  // the second loop: 81 degrees, and the key at 0 fires again. The 1.0 step reaches 2.1 and
  // crosses the keys at 0.5 and 0, two more events. The step back to 1.6 gives 90 - 54 = 36 and
  // fires nothing.
  const Step steps[] = {{0.0f, 90.0f, 1}, {0.25f, 67.5f, 1}, {0.25f, 45.0f, 2}, {0.6f, 81.0f, 3},
                        {1.0f, 81.0f, 5}, {-0.5f, 36.0f, 5}};
  for (const Step& st : steps) {
    state.Update(st.delta);
    state.Apply(s);
    EXPECT_NEAR(st.rotation, s.bones[1].rotation, 1e-3) << st.delta;
    EXPECT_EQ(st.events, fired.size()) << st.delta;
  }
}

TEST(SkeletonAnimation, AMixBlendsFromTheOldAnimationOverItsDuration) {
  Loaded l = Load(kTwoBones);
  Skeleton s(l.data.get());
  AnimationStateData sd(l.data.get());
  // The mix belongs to this ordered pair, from "slide" to "turn", and has to be set before the
  // switch below.
  sd.SetMix(l.data->FindAnimation("slide"), l.data->FindAnimation("turn"), 0.5f);
  AnimationState state(&sd);
  state.SetAnimation(0, l.data->FindAnimation("slide"), true);
  state.Update(0.5f);
  state.Apply(s);
  EXPECT_NEAR(20.0f, s.bones[1].x, 1e-4);
  state.SetAnimation(0, l.data->FindAnimation("turn"), true);
  state.Update(0.25f);
  state.Apply(s);
  // Half way into the mix: the rotation moved half way from setup (90) to the key (67.5).
  EXPECT_NEAR(78.75f, s.bones[1].rotation, 1e-3);
  state.Update(0.5f);
  state.Apply(s);
  // 0.75 has passed since the switch, more than the 0.5 mix, so the old animation is gone and
  // "turn" counts in full: 90 - 67.5 = 22.5.
  EXPECT_FALSE(state.GetCurrent(0)->mixingFrom);
  EXPECT_NEAR(22.5f, s.bones[1].rotation, 1e-3);
}

TEST(SkeletonBounds, PolygonsAnswerPointsAndSegmentsButNotRectanglesInside) {
  SkeletonBounds b;
  b.polygons.push_back({0, 0, 10, 0, 10, 10, 0, 10});
  struct Case {
    float x1, y1, x2, y2;
    bool crosses;
  };
  // What counts is crossing an edge. The second segment lies wholly inside and touches none; the
  // third stays at x = -1 or less, left of the square.
  const Case segments[] = {{-5, 5, 5, 5, true}, {2, 2, 8, 8, false}, {-5, -5, -1, 20, false}, {5, -5, 5, 15, true}};
  for (const Case& c : segments) EXPECT_EQ(c.crosses, b.IntersectsSegment(c.x1, c.y1, c.x2, c.y2)) << c.x1 << "," << c.y1;
  EXPECT_TRUE(b.ContainsPoint(5, 5));
  EXPECT_FALSE(b.ContainsPoint(11, 5));
}

TEST(SkeletonClipping, TrianglesAreCutToTheClippingPolygon) {
  SkeletonClipping clip;
  Attachment polygon;
  polygon.type = AttachmentType::Clipping;
  polygon.vertices = {0, 0, 10, 0, 10, 10, 0, 10};
  const std::vector<Bone> bones(1);
  Slot slot;
  clip.Start(slot, polygon, bones);
  ASSERT_TRUE(clip.Active());
  const float vertices[] = {-10, 5, 20, 5, 5, 20};
  const float uvs[] = {0, 0, 1, 0, 0.5f, 1};
  const uint16_t triangles[] = {0, 1, 2};
  clip.Clip(vertices, uvs, triangles, 1);
  // At least one triangle's worth, three x, y pairs. The triangle covers the whole upper half of
  // the square, so an empty result would be wrong.
  ASSERT_GE(clip.outVertices.size(), 6u);
  for (size_t i = 0; i < clip.outVertices.size(); ++i) {
    EXPECT_GE(clip.outVertices[i], -1e-4f);
    EXPECT_LE(clip.outVertices[i], 10 + 1e-4f);
  }
  EXPECT_EQ(0u, clip.outTriangles.size() % 3);
}

// The area the clipped triangles cover.
float ClippedArea(const SkeletonClipping& clip) {
  float area = 0;
  const auto& v = clip.outVertices;
  for (size_t t = 0; t + 2 < clip.outTriangles.size(); t += 3) {
    const size_t a = clip.outTriangles[t], b = clip.outTriangles[t + 1], c = clip.outTriangles[t + 2];
    // Half the cross product of two edges; the absolute value makes winding irrelevant.
    // Overlapping pieces would be counted twice and raise the sum.
    area += std::fabs((v[2 * b] - v[2 * a]) * (v[2 * c + 1] - v[2 * a + 1]) -
                      (v[2 * b + 1] - v[2 * a + 1]) * (v[2 * c] - v[2 * a])) / 2;
  }
  return area;
}

TEST(SkeletonClipping, AConcavePolygonClipsToItsOwnShapeNotItsHull) {
  // An L: the 10 x 10 square without its top-right 5 x 5 quarter (area 75), either winding.
  const std::vector<float> l = {0, 0, 10, 0, 10, 5, 5, 5, 5, 10, 0, 10};
  std::vector<float> reversed;
  // Walks back a pair at a time, keeping x before y: the first pair copied is (0, 10), the last
  // (0, 0).
  for (size_t i = l.size(); i >= 2; i -= 2) reversed.insert(reversed.end(), {l[i - 2], l[i - 1]});
  for (const auto& outline : {l, reversed}) {
    SkeletonClipping clip;
    Attachment polygon;
    polygon.type = AttachmentType::Clipping;
    polygon.vertices = outline;
    const std::vector<Bone> bones(1);
    clip.Start(Slot{}, polygon, bones);
    ASSERT_TRUE(clip.Active());
    // Two triangles covering -5 .. 15 square: all of the L comes through, none of the notch.
    const float vertices[] = {-5, -5, 15, -5, 15, 15, -5, 15};
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    const uint16_t triangles[] = {0, 1, 2, 2, 3, 0};
    clip.Clip(vertices, uvs, triangles, 2);
    // Clipping to the hull would give 87.5, the square less a corner triangle of 5 * 5 / 2. The
    // loop below also finds vertices inside the notch, while those on its border at 5 pass.
    EXPECT_NEAR(75, ClippedArea(clip), 1e-3);
    for (size_t i = 0; i + 1 < clip.outVertices.size(); i += 2)
      EXPECT_FALSE(clip.outVertices[i] > 5 + 1e-4f && clip.outVertices[i + 1] > 5 + 1e-4f)
          << clip.outVertices[i] << "," << clip.outVertices[i + 1];
  }
}

}  // namespace
