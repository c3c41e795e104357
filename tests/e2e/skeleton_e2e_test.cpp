// Skeleton sprites as a game meets them, from bytecode in the plain runner, headless on
// the real device: a two-bone skeleton written into the data file animates (a bone turned
// by its timeline moves its attachment's pixels, read back at two frames), its animation
// event reaches the instance with the event's name, its bounding box follows the pose in
// collisions, and the skeleton builtins answer from the instance's state; a rigged
// skeleton (a weighted mesh, a draw-order key, an IK constraint) draws where its rig puts
// it.
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "core/variables.h"
#include "shell/builtin_variables.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_sprt.h"
#include "gfx/image.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
using namespace bytecode_e2e::text;

// "arm" turns about the root from 0 to 90 degrees over one second; its slot shows a 20 x 20
// red square 40 pixels along it and its bounding box covers the same square. An event
// "hit" sits half way.
const char* kJson = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 50}],
  "slots": [{"name": "box", "bone": "arm", "attachment": "box"},
            {"name": "hitbox", "bone": "arm", "attachment": "hitbox"}],
  "skins": {"default": {
    "box": {"box": {"x": 40, "width": 20, "height": 20}},
    "hitbox": {"hitbox": {"type": "boundingbox", "vertexCount": 4, "vertices": [30, -10, 50, -10, 50, 10, 30, 10]}}
  }},
  "events": {"hit": {"int": 7, "string": "ouch"}},
  "animations": {
    "swing": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}},
              "events": [{"time": 0.5, "name": "hit"}]},
    "rest": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": 0}]}}}
  }
})";

const char* kAtlas =
    "page.png\n"
    "size: 4,4\n"
    "format: RGBA8888\n"
    "filter: Nearest,Nearest\n"
    "repeat: none\n"
    "box\n"
    "  rotate: false\n"
    "  xy: 0, 0\n"
    "  size: 4, 4\n"
    "  orig: 4, 4\n"
    "  offset: 0, 0\n"
    "  index: -1\n";

constexpr int kRed = 0x0000FF;

int Row(const char* name) {
  Variable_BuiltIn_Init();
  return Variable_BuiltIn_Find(name);
}
std::string Builtin(const char* name) { return "    push.v self.#" + std::to_string(Row(name)) + "\n"; }
std::string SetBuiltin(const std::string& value, const char* name) {
  return value + "    pop.v.v self.#" + std::to_string(Row(name)) + "\n";
}

int AddSkeletonSprite(BytecodeGame& g, uint32_t version = 2) {
  const std::vector<uint32_t> red(16, 0xFF0000FFu);
  datafile::SpriteRecord s = datafile::SkeletonSpriteRecord("spr_arm", kJson, kAtlas, {{{4, 4}, red.data()}});
  s.skeletonVersion = version;
  return datafile::AddSprite(g.w, s);
}

// One object showing the skeleton sprite, its instance at (100, 100); events by number.
void AddGame(BytecodeGame& g, int sprite, const std::vector<std::pair<std::pair<int, int>, std::string>>& events) {
  g.w.setVariableCounts(0, 2, 0);
  for (int slot = 0; slot < 2; ++slot) g.w.addVariable("v" + std::to_string(slot), -1, slot);
  datafile::ObjectRecord o;
  o.name = "o_arm";
  o.spriteWord = uint32_t(sprite);
  int n = 0;
  for (const auto& [event, code] : events)
    o.events.push_back({event.first, event.second, g.Code("gml_Object_o_arm_" + std::to_string(n++), code)});
  const int object = datafile::AddObject(g.w, o);
  datafile::RoomRecord room;
  room.name = "rm_main";
  room.instances.push_back({.x = 100, .y = 100, .object = object, .id = 100001});
  datafile::AddRoom(g.w, room);
}

// Draws self at `frame` into the surface in self.0 and shows the pixels at the points.
std::string DrawAt(int frame, const std::vector<std::pair<int, int>>& points) {
  std::string t;
  t += SetBuiltin(I(frame), "image_index");
  t += Drop(CallWith("surface_set_target", {Self(0)}));
  t += Drop(CallWith("draw_clear_alpha", {I(0), I(1)}));
  t += Drop(Call("draw_self", 0));
  t += Drop(Call("surface_reset_target", 0));
  for (auto [x, y] : points) t += Show(CallWith("surface_getpixel", {Self(0), I(x), I(y)}));
  return t;
}

void ExpectCleanRun(const e2e::RunResult& run) {
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
  EXPECT_FALSE(run.Contains("Spine Error")) << run.output;
}

// At frame 0 the square lies at (140, 100); half way (frame 15 of 30, 45 degrees
// counter-clockwise on screen) at about (128, 72). The event fires once, between them.
// The collision box follows the pose: the instance is under (128, 72) at frame 15 only.
std::string AnimateCases() {
  std::string t;
  t += Store(CallWith("surface_create", {I(200), I(200)}), 0);
  t += Show(S("frame0"));
  t += DrawAt(0, {{140, 100}, {128, 72}});
  t += Show(CallWith("collision_point", {I(140), I(100), I(0), I(1), I(0)}));
  t += Show(S("frame15"));
  t += DrawAt(15, {{140, 100}, {128, 72}});
  t += Show(CallWith("collision_point", {I(128), I(72), I(0), I(1), I(0)}));
  t += Show(CallWith("collision_point", {I(140), I(100), I(0), I(1), I(0)}));
  t += Drop(CallWith("game_end", {I(0)}));
  return t;
}

// Event 59: the event's name, integer and string from event_data.
std::string OnEvent() {
  std::string t;
  t += Show(S("event"));
  for (const char* key : {"name", "integer", "string"})
    t += Show(CallWith("ds_map_find_value", {Builtin("event_data"), S(key)}));
  return t;
}

void RunAnimate(uint32_t version) {
  BytecodeGame g;
  const int sprite = AddSkeletonSprite(g, version);
  AddGame(g, sprite,
          {{{datafile::kEvCreate, 0}, SetBuiltin(I(0), "image_speed")},
           {{datafile::kEvOther, 59}, OnEvent()},
           {{datafile::kEvDraw, 0}, AnimateCases()}});
  const e2e::RunResult run = g.Run();
  ExpectCleanRun(run);
  const std::string red = std::to_string(kRed), black = "0";
  EXPECT_TRUE(LinesInOrder(run.output, {"frame0", red, black, "100001", "frame15", "event", "hit", "7", "ouch", black,
                                        red, "100001", "-4"}))
      << run.output;
  // The event fires once: frame 0 lies before it.
  EXPECT_EQ(run.output.find("event\n"), run.output.rfind("event\n")) << run.output;
}

TEST(SkeletonE2E, ABoneTurnedByItsTimelineMovesItsAttachmentRaisesItsEventAndCarriesItsBox) { RunAnimate(2); }
TEST(SkeletonE2E, ABodyOfTheOnePageFormAnimatesTheSame) { RunAnimate(1); }

// A mesh on the root slot whose four corners all follow "arm" (turning 0 to 90 degrees
// over the second) by their weights; two squares on the root, red under blue, whose
// order a key at a quarter second swaps; "reach" aims at "goal" (moving from above it to
// its upper right) through an IK constraint and carries a white square 15 along it.
const char* kRigJson = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 50},
            {"name": "reach", "parent": "root", "y": 40, "length": 20},
            {"name": "goal", "parent": "root", "y": 80}],
  "slots": [{"name": "skin", "bone": "root", "color": "00ff00ff", "attachment": "quad"},
            {"name": "under", "bone": "root", "color": "ff0000ff", "attachment": "square"},
            {"name": "over", "bone": "root", "color": "0000ffff", "attachment": "square"},
            {"name": "hand", "bone": "reach", "attachment": "small"}],
  "ik": [{"name": "aim", "bones": ["reach"], "target": "goal"}],
  "skins": {"default": {
    "skin": {"quad": {"type": "mesh", "path": "box", "uvs": [0, 0, 1, 0, 1, 1, 0, 1], "triangles": [0, 1, 2, 2, 3, 0],
                      "vertices": [1, 1, 30, -10, 1,  1, 1, 50, -10, 1,  1, 1, 50, 10, 1,  1, 1, 30, 10, 1]}},
    "under": {"square": {"path": "box", "x": -40, "width": 20, "height": 20}},
    "over": {"square": {"path": "box", "x": -40, "width": 20, "height": 20}},
    "hand": {"small": {"path": "box", "x": 15, "width": 10, "height": 10}}
  }},
  "animations": {
    "go": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]},
                     "goal": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 40, "y": -40}]}},
           "drawOrder": [{"time": 0.25, "offsets": [{"slot": "under", "offset": 1}]}]}
  }
})";

// Frame 0: the mesh at (140, 100), blue on top at (60, 100), the white square straight
// above "reach" at (100, 45). Frame 15 (half way): the mesh turned 45 degrees to about
// (128, 72), red on top, the goal up and right so the square sits near (110, 49).
TEST(SkeletonE2E, ARiggedSkeletonDrawsItsWeightedMeshDrawOrderAndIkWhereTheRigPutsThem) {
  BytecodeGame g;
  const std::vector<uint32_t> page(16, 0xFFFFFFFFu);
  datafile::SpriteRecord sprite = datafile::SkeletonSpriteRecord("spr_rig", kRigJson, kAtlas, {{{4, 4}, page.data()}});
  const int index = datafile::AddSprite(g.w, sprite);
  const std::vector<std::pair<int, int>> points = {{140, 100}, {128, 72}, {60, 100}, {100, 45}, {110, 49}};
  std::string cases = Store(CallWith("surface_create", {I(200), I(200)}), 0);
  cases += Show(S("frame0")) + DrawAt(0, points);
  cases += Show(S("frame15")) + DrawAt(15, points);
  cases += Drop(CallWith("game_end", {I(0)}));
  AddGame(g, index, {{{datafile::kEvCreate, 0}, SetBuiltin(I(0), "image_speed")}, {{datafile::kEvDraw, 0}, cases}});
  const e2e::RunResult run = g.Run();
  ExpectCleanRun(run);
  // Each frame's five pixels in a row.
  auto lines = [](std::vector<int> values) {
    std::string t;
    for (int v : values) t += std::to_string(v) + "\n";
    return t;
  };
  const int green = 0x00FF00, blue = 0xFF0000, white = 0xFFFFFF;
  EXPECT_TRUE(run.Contains("frame0\n" + lines({green, 0, blue, white, 0}))) << run.output;
  EXPECT_TRUE(run.Contains("frame15\n" + lines({0, green, kRed, 0, white}))) << run.output;
}

// A clipping attachment shaped like an L (a 40 x 40 square without its top-right
// quarter, in skeleton space) clips the white square drawn after it: the notch stays
// clear, the three other quarters are white, and nothing reaches past the square.
const char* kClipJson = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "clip", "bone": "root", "attachment": "l"},
            {"name": "paint", "bone": "root", "attachment": "square"}],
  "skins": {"default": {
    "clip": {"l": {"type": "clipping", "end": "paint", "vertexCount": 6,
                   "vertices": [-20, -20, 20, -20, 20, 0, 0, 0, 0, 20, -20, 20]}},
    "paint": {"square": {"path": "box", "width": 40, "height": 40}}
  }},
  "animations": {"still": {}}
})";

TEST(SkeletonE2E, AConcaveClippingAttachmentKeepsItsNotchClear) {
  BytecodeGame g;
  const std::vector<uint32_t> page(16, 0xFFFFFFFFu);
  const int index = datafile::AddSprite(
      g.w, datafile::SkeletonSpriteRecord("spr_clip", kClipJson, kAtlas, {{{4, 4}, page.data()}}));
  // The instance at (100, 100): the notch is 100 .. 120 by 80 .. 100 on screen.
  std::string cases = Store(CallWith("surface_create", {I(200), I(200)}), 0);
  cases += Show(S("clipped")) + DrawAt(0, {{110, 90}, {90, 90}, {90, 110}, {110, 110}, {125, 100}});
  cases += Drop(CallWith("game_end", {I(0)}));
  AddGame(g, index, {{{datafile::kEvCreate, 0}, SetBuiltin(I(0), "image_speed")}, {{datafile::kEvDraw, 0}, cases}});
  const e2e::RunResult run = g.Run();
  ExpectCleanRun(run);
  const std::string white = std::to_string(0xFFFFFF);
  EXPECT_TRUE(run.Contains("clipped\n0\n" + white + "\n" + white + "\n" + white + "\n0\n")) << run.output;
}

// An instance whose pose changes while it stays put (image_speed 0; at step 3 its Draw
// event sets a new animation before drawing itself): the new pose's box reaches the
// collision tree at once, so a search over all instances later in the same frame (the
// probe, without a sprite, drawn after it) finds it where its arm now points (up, the
// box about 90 .. 110 by 50 .. 70), not where it started (130 .. 150 by 90 .. 110).
TEST(SkeletonE2E, AnInstanceWhosePoseChangesInPlaceIsFoundWhereItsPoseIs) {
  BytecodeGame g;
  std::string json = kJson;
  const std::string up =
      R"("up": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 90}, {"time": 1, "angle": 90}]}}},)";
  json.insert(json.find("\"rest\""), up);
  const std::vector<uint32_t> red(16, 0xFF0000FFu);
  const int sprite =
      datafile::AddSprite(g.w, datafile::SkeletonSpriteRecord("spr_arm", json, kAtlas, {{{4, 4}, red.data()}}));
  g.w.setVariableCounts(0, 2, 0);
  for (int slot = 0; slot < 2; ++slot) g.w.addVariable("v" + std::to_string(slot), -1, slot);
  // Counts draws in self.0; runs `code` on draw `n`, before the label `name`.
  auto onDraw = [](int n, const std::string& name, const std::string& code) {
    return "    push.v self.0\n    push.i.i " + std::to_string(n) + "\n    set.i.v eq\n    bf " + name + "\n" + code +
           name + ":\n";
  };
  const std::string count = "    push.v self.0\n    push.i.i 1\n    add.i.v\n    pop.v.v self.0\n";
  datafile::ObjectRecord arm;
  arm.name = "o_arm";
  arm.spriteWord = uint32_t(sprite);
  arm.depth = 10;
  arm.events.push_back({datafile::kEvCreate, 0,
                        g.Code("gml_Object_o_arm_Create_0", Store(I(0), 0) + SetBuiltin(I(0), "image_speed"))});
  const std::string setUp = Drop(CallWith("skeleton_animation_set", {S("up")}));
  const std::string armDraw = count + onDraw(3, "set", setUp) + Drop(Call("draw_self", 0));
  arm.events.push_back({datafile::kEvDraw, 0, g.Code("gml_Object_o_arm_Draw_0", armDraw)});
  const int armObject = datafile::AddObject(g.w, arm);
  // Boxes, not polygons (a rectangle wholly inside a polygon does not touch it). The
  // first search puts every instance in the tree.
  auto search = [](int x, int y) {
    return Show(CallWith("collision_rectangle", {I(x - 2), I(y - 2), I(x + 2), I(y + 2), I(-3), I(0), I(0)}));
  };
  std::string probe = count + onDraw(2, "first", Show(S("start")) + search(145, 105));
  probe += onDraw(3, "then",
                  Show(S("search")) + search(100, 60) + search(145, 105) + Drop(CallWith("game_end", {I(0)})));
  datafile::ObjectRecord o;
  o.name = "o_probe";
  o.depth = -10;
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_probe_Create_0", Store(I(0), 0))});
  o.events.push_back({datafile::kEvDraw, 0, g.Code("gml_Object_o_probe_Draw_0", probe)});
  const int probeObject = datafile::AddObject(g.w, o);
  datafile::RoomRecord room;
  room.name = "rm_main";
  room.instances.push_back({.x = 100, .y = 100, .object = armObject, .id = 100001});
  room.instances.push_back({.x = 0, .y = 0, .object = probeObject, .id = 100002});
  datafile::AddRoom(g.w, room);
  const e2e::RunResult run = g.Run();
  ExpectCleanRun(run);
  EXPECT_TRUE(run.Contains("start\n100001\n")) << run.output;
  EXPECT_TRUE(run.Contains("search\n100001\n-4\n")) << run.output;
}

// A bone that stretches to its IK target, a sheared bone and a transform constraint keyed
// by its timeline, drawn by the instance at (100, 100) (screen y down):
// - "arm" (20 long) reaches for "goal" 40 away and stretches to twice its length: its red
//   square (10 x 10 at 15 along) becomes 20 x 10 at 30 along, covering 120 .. 140;
// - "lean" shears its y axis 45 degrees toward x: the green square 30 up its y axis sits
//   at (21.2, 21.2), on screen about (121, 79);
// - "follower" (at (0, -40), screen (100, 140)) moves toward "mark" (-40, -40) by the
//   translate mix its keys take from 0 to 1 over the second: half way at frame 15.
const char* kPoseJson = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 20},
            {"name": "goal", "parent": "root", "x": 40}, {"name": "lean", "parent": "root", "shearY": -45},
            {"name": "follower", "parent": "root", "y": -40}, {"name": "mark", "parent": "root", "x": -40, "y": -40}],
  "slots": [{"name": "box", "bone": "arm", "color": "ff0000ff", "attachment": "square"},
            {"name": "tilt", "bone": "lean", "color": "00ff00ff", "attachment": "small"},
            {"name": "ride", "bone": "follower", "color": "0000ffff", "attachment": "small"}],
  "ik": [{"name": "reach", "bones": ["arm"], "target": "goal", "stretch": true}],
  "transform": [{"name": "follow", "bones": ["follower"], "target": "mark", "rotateMix": 0, "translateMix": 0,
                 "scaleMix": 0, "shearMix": 0}],
  "skins": {"default": {
    "box": {"square": {"path": "box", "x": 15, "width": 10, "height": 10}},
    "tilt": {"small": {"path": "box", "y": 30, "width": 6, "height": 6}},
    "ride": {"small": {"path": "box", "width": 6, "height": 6}}
  }},
  "animations": {"go": {"transform": {"follow": [
    {"time": 0, "rotateMix": 0, "translateMix": 0, "scaleMix": 0, "shearMix": 0},
    {"time": 1, "rotateMix": 0, "translateMix": 1, "scaleMix": 0, "shearMix": 0}]}}}
})";

TEST(SkeletonE2E, StretchShearAndAKeyedTransformMixDrawWhereTheyPutTheirAttachments) {
  BytecodeGame g;
  const std::vector<uint32_t> page(16, 0xFFFFFFFFu);
  const int index = datafile::AddSprite(
      g.w, datafile::SkeletonSpriteRecord("spr_pose", kPoseJson, kAtlas, {{{4, 4}, page.data()}}));
  const std::vector<std::pair<int, int>> points = {{135, 100}, {123, 100}, {112, 100}, {121, 79},
                                                   {100, 70}, {100, 140}, {80, 140}};
  std::string cases = Store(CallWith("surface_create", {I(200), I(200)}), 0);
  cases += Show(S("frame0")) + DrawAt(0, points);
  cases += Show(S("frame15")) + DrawAt(15, points);
  cases += Drop(CallWith("game_end", {I(0)}));
  AddGame(g, index, {{{datafile::kEvCreate, 0}, SetBuiltin(I(0), "image_speed")}, {{datafile::kEvDraw, 0}, cases}});
  const e2e::RunResult run = g.Run();
  ExpectCleanRun(run);
  auto lines = [](std::vector<int> values) {
    std::string t;
    for (int v : values) t += std::to_string(v) + "\n";
    return t;
  };
  const int green = 0x00FF00, blue = 0xFF0000;
  EXPECT_TRUE(run.Contains("frame0\n" + lines({kRed, kRed, 0, green, 0, blue, 0}))) << run.output;
  EXPECT_TRUE(run.Contains("frame15\n" + lines({kRed, kRed, 0, green, 0, 0, blue}))) << run.output;
}

// A skeleton read from files beside the game: its page is a 3 x 1 PNG (red | green |
// blue) and its one region the whole page, shown 30 wide. The page texture has the
// image's own size, so each third of the square shows its pixel (a page padded to a
// power of two would squeeze the image into three quarters of the coordinates).
TEST(SkeletonE2E, APageFromAFileOfAnySizeShowsEachPixelWhereItsRegionSays) {
  BytecodeGame g;
  g.AddFile("strip.json", R"({"bones": [{"name": "root"}],
    "slots": [{"name": "s", "bone": "root", "attachment": "strip"}],
    "skins": {"default": {"s": {"strip": {"x": 0.5, "width": 30, "height": 10}}}},
    "animations": {"still": {}}})");
  g.AddFile("strip.atlas", "strip.png\nsize: 3,1\nrepeat: none\nstrip\n  xy: 0, 0\n  size: 3, 1\n");
  const uint32_t pixels[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
  std::vector<uint8_t> png;
  ASSERT_TRUE(PNG_Encode(pixels, 3, 1, png));
  g.AddFile("strip.png", std::string(png.begin(), png.end()));
  g.w.setVariableCounts(0, 2, 0);
  for (int slot = 0; slot < 2; ++slot) g.w.addVariable("v" + std::to_string(slot), -1, slot);
  std::string t = Store(CallWith("sprite_add", {S("strip.json"), I(1), I(0), I(0), I(0), I(0)}), 1);
  t += Store(CallWith("surface_create", {I(200), I(200)}), 0);
  t += Drop(CallWith("surface_set_target", {Self(0)}));
  t += Drop(CallWith("draw_clear_alpha", {I(0), I(1)}));
  t += Drop(CallWith("draw_sprite", {Self(1), I(0), I(100), I(100)}));
  t += Drop(Call("surface_reset_target", 0));
  t += Show(S("strip"));
  for (int x : {90, 100, 110}) t += Show(CallWith("surface_getpixel", {Self(0), I(x), I(100)}));
  t += Drop(CallWith("game_end", {I(0)}));
  datafile::ObjectRecord o;
  o.name = "o_reader";
  o.events.push_back({datafile::kEvDraw, 0, g.Code("gml_Object_o_reader_Draw_0", t)});
  const int object = datafile::AddObject(g.w, o);
  g.AddRoomWith(object);
  const e2e::RunResult run = g.Run();
  ExpectCleanRun(run);
  EXPECT_TRUE(run.Contains("strip\n" + std::to_string(kRed) + "\n" + std::to_string(0x00FF00) + "\n" +
                           std::to_string(0xFF0000) + "\n"))
      << run.output;
}

// Two meshes whose coordinates run to 2 across a 2 x 1 page (red | blue): on the page
// that repeats, the image shows twice (red, blue, red, blue); on the page that does not,
// the coordinates past its edge stay on its last pixel (red, blue, blue, blue).
TEST(SkeletonE2E, APageThatRepeatsWrapsAMeshsCoordinatesAndOneThatDoesNotStopsAtItsEdge) {
  const char* json = R"({
    "bones": [{"name": "root"}, {"name": "low", "parent": "root", "y": -30}],
    "slots": [{"name": "wrap", "bone": "root", "attachment": "w"}, {"name": "edge", "bone": "low", "attachment": "e"}],
    "skins": {"default": {
      "wrap": {"w": {"type": "mesh", "path": "w", "uvs": [0, 1, 2, 1, 2, 0, 0, 0], "triangles": [0, 1, 2, 2, 3, 0],
                     "vertices": [-19.5, -5, 20.5, -5, 20.5, 5, -19.5, 5]}},
      "edge": {"e": {"type": "mesh", "path": "e", "uvs": [0, 1, 2, 1, 2, 0, 0, 0], "triangles": [0, 1, 2, 2, 3, 0],
                     "vertices": [-19.5, -5, 20.5, -5, 20.5, 5, -19.5, 5]}}
    }},
    "animations": {"still": {}}
  })";
  const char* atlas =
      "wrap.png\nsize: 2,1\nrepeat: xy\nw\n  xy: 0, 0\n  size: 2, 1\n\n"
      "edge.png\nsize: 2,1\nrepeat: none\ne\n  xy: 0, 0\n  size: 2, 1\n";
  BytecodeGame g;
  const uint32_t pixels[2] = {0xFF0000FFu, 0xFFFF0000u};
  const int index = datafile::AddSprite(
      g.w, datafile::SkeletonSpriteRecord("spr_tiles", json, atlas, {{{2, 1}, pixels}, {{2, 1}, pixels}}));
  // Each texel is 10 pixels wide; the middles of the four lie at 85, 95, 105, 115.
  std::vector<std::pair<int, int>> points;
  for (int y : {100, 130})
    for (int x : {85, 95, 105, 115}) points.push_back({x, y});
  std::string cases = Store(CallWith("surface_create", {I(200), I(200)}), 0);
  cases += Show(S("tiles")) + DrawAt(0, points);
  cases += Drop(CallWith("game_end", {I(0)}));
  AddGame(g, index, {{{datafile::kEvCreate, 0}, SetBuiltin(I(0), "image_speed")}, {{datafile::kEvDraw, 0}, cases}});
  const e2e::RunResult run = g.Run();
  ExpectCleanRun(run);
  const std::string r = std::to_string(kRed), b = std::to_string(0xFF0000);
  EXPECT_TRUE(run.Contains("tiles\n" + r + "\n" + b + "\n" + r + "\n" + b + "\n" + r + "\n" + b + "\n" + b + "\n" + b +
                           "\n"))
      << run.output;
}

// The builtins read the instance's state: animation names and lengths, switching, the
// bounding polygon of the pose, lists of the sprite's names, and a sprite that is not a
// skeleton refused with its message. Self slot 1 holds a list.
std::string BuiltinCases(int sprite) {
  std::string t;
  t += Show(Call("skeleton_animation_get", 0));
  t += Show(CallWith("skeleton_animation_get_frames", {S("rest")}));
  t += Show(CallWith("skeleton_animation_get_duration", {S("nothing")}));
  t += Show(CallWith("skeleton_animation_set", {S("rest")}));
  t += Show(Call("skeleton_animation_get", 0));
  t += Show(Call("skeleton_get_num_bounds", 0));
  t += Show(CallWith("skeleton_get_bounds", {I(0)}));
  t += Show(CallWith("skeleton_get_bounds", {I(99)}));
  t += Show(CallWith("skeleton_slot_colour_get", {S("nothing")}));
  t += Show(CallWith("skeleton_attachment_get", {S("box")}));
  t += Show(CallWith("skeleton_attachment_set", {S("box"), I(-1)}));
  t += Show(CallWith("skeleton_attachment_get", {S("box")}));
  t += Store(Call("ds_list_create", 0), 1);
  t += Drop(CallWith("skeleton_animation_list", {I(sprite), Self(1)}));
  t += Show(CallWith("ds_list_size", {Self(1)}));
  t += Show(CallWith("ds_list_find_value", {Self(1), I(1)}));
  t += Drop(CallWith("skeleton_bone_list", {I(sprite), I(-1)}));
  t += Drop(CallWith("skeleton_animation_list", {I(sprite + 1), Self(1)}));
  t += Drop(CallWith("game_end", {I(0)}));
  return t;
}

TEST(SkeletonE2E, TheSkeletonBuiltinsAnswerFromTheInstancesState) {
  BytecodeGame g;
  const int sprite = AddSkeletonSprite(g);
  const std::vector<uint32_t> pixels(4, 0xFFFFFFFFu);
  datafile::AddSprite(g.w, datafile::BitmapSpriteRecord("spr_plain", 2, 2, {pixels.data()}));
  AddGame(g, sprite, {{{datafile::kEvCreate, 0}, BuiltinCases(sprite)}});
  const e2e::RunResult run = g.Run();
  ASSERT_TRUE(run.started) << run.output;
  // The game runs at 60 frames a second: "rest" lasts 120. The instance at (100, 100) was
  // posed when it was placed: its box polygon lies 30 .. 50 right of it, mirrored upward.
  EXPECT_TRUE(LinesInOrder(run.output, {"swing", "120", "0", "1", "rest", "1",
                                        "{ { 4,hitbox,130,110,150,110,150,90,130,90 },  }", "{ { 0, },  }"}))
      << run.output;
  EXPECT_TRUE(run.Contains("WARNING: Could not find animation \"nothing\"")) << run.output;
  // An unknown slot's colour; the attachment shown, then removed by a sprite index that
  // names no sprite; the sprite's two animation names.
  EXPECT_TRUE(LinesInOrder(run.output, {"4294967295", "box", "1", "", "2", "rest"})) << run.output;
  EXPECT_TRUE(run.Contains("Data structure with index does not exist.")) << run.output;
  EXPECT_TRUE(run.Contains("skeleton_animation_list: Sprite is not a Skeleton")) << run.output;
}

}  // namespace
