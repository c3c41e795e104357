// Physics as a game meets it, from bytecode in the plain runner, headless: rooms with a
// world whose instances get bodies from their objects' physics settings, Collision events
// from contacts, a revolute joint, particles poured into a cup, and the debug drawing read
// back from a surface.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_sprt.h"

namespace {

using bytecode_e2e::BytecodeGame;
using namespace bytecode_e2e::text;

std::string Var(int id, const std::string& name) { return CallWith("variable_instance_get", {I(id), S(name)}); }
// Prints a label line, then the value on the next line.
std::string Labelled(const std::string& label, const std::string& pushText) { return Show(S(label)) + Show(pushText); }

// The numbers printed after each line that reads `label`, in order.
std::vector<double> ValuesAfter(const std::string& output, const std::string& label) {
  std::vector<double> out;
  std::istringstream in(output);
  std::string line;
  bool next = false;
  while (std::getline(in, line)) {
    if (next) {
      try {
        out.push_back(std::stod(line));
      } catch (...) {
      }
      next = false;
    } else {
      next = line == label;
    }
  }
  return out;
}

void ExpectCleanRun(const e2e::RunResult& run) {
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
}

// Counts steps in self.0 and, on step `frames`, runs `then` and ends the game.
std::string AtFrame(int frames, const std::string& then) {
  return "    push.v self.0\n    push.i.i 1\n    add.i.v\n    pop.v.v self.0\n    push.v self.0\n    push.i.i " +
         std::to_string(frames) + "\n    set.i.v eq\n    bf skip" + std::to_string(frames) + "\n" + then +
         "    push.i.i 0\n    conv.i.v\n    call.i game_end 1\n    popz.v\nskip" + std::to_string(frames) + ":\n";
}

// A game whose room has a world (scale 0.1 metres a pixel, gravity 10 downwards, 30 frames a
// second), `slots` instance variables, and one 32 x 32 sprite for the physics objects.
struct PhysicsGame {
  explicit PhysicsGame(int slots) {
    g.w.setVariableCounts(0, slots, 0);
    for (int slot = 0; slot < slots; ++slot) g.w.addVariable("v" + std::to_string(slot), -1, slot);
    datafile::SpriteRecord sprite;
    sprite.name = "spr_block";
    sprite.width = sprite.height = 32;
    sprite.frames = {-1};
    datafile::AddSprite(g.w, sprite);
    room.name = "rm_physics";
    room.physics = true;
    room.gravityX = 0.0f;
    room.gravityY = 10.0f;
    room.pixelsToMetres = 0.1f;
  }
  // An object with physics on: density 0 makes its bodies static.
  int Object(const std::string& name, float density, std::vector<std::pair<float, float>> points,
             std::vector<datafile::ObjectEvent> events = {}) {
    datafile::ObjectRecord o;
    o.name = name;
    o.spriteWord = 0;
    o.usesPhysics = !points.empty();
    o.shape = 1;
    o.density = density;
    o.restitution = 0.0f;
    o.points = std::move(points);
    o.events = std::move(events);
    return datafile::AddObject(g.w, o);
  }
  // A Create event that starts the step counter (self.0) of AtFrame at 0.
  datafile::ObjectEvent StartCounter(const std::string& object) {
    return {datafile::kEvCreate, 0, g.Code("gml_Object_" + object + "_Create", Store(I(0), 0))};
  }
  void Place(int object, int x, int y, int id) { room.instances.push_back({.x = x, .y = y, .object = object, .id = id}); }
  e2e::RunResult Run() {
    datafile::AddRoom(g.w, room);
    return g.Run();
  }
  BytecodeGame g;
  datafile::RoomRecord room;
};

std::vector<std::pair<float, float>> Box(float left, float top, float right, float bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

TEST(PhysicsE2E, ABoxDroppedOnAStaticFloorComesToRestOnItWithOneCollisionAtFirstContact) {
  PhysicsGame p(2);
  // The floor is object 0 (its top edge at y = 400); the box (32 x 32, centred on its
  // instance) falls from y = 300 and reports each Collision with the frame it came in.
  const int floor = p.Object("o_floor", 0.0f, Box(0, 0, 640, 32));
  const int hit = p.g.Code("gml_Object_o_box_Collision", Labelled("hit", Self(0)));
  const int step = p.g.Code("gml_Object_o_box_Step",
                            AtFrame(150, Labelled("y", Var(100002, "y")) + Labelled("floor y", Var(100001, "y")) +
                                             Labelled("speed", Var(100002, "phy_speed")) +
                                             Labelled("sleeping", Var(100002, "phy_sleeping"))));
  const int box = p.Object("o_box", 0.5f, Box(-16, -16, 16, 16),
                           {p.StartCounter("o_box"), {datafile::kEvCollision, floor, hit}, {datafile::kEvStep, 0, step}});
  p.Place(floor, 0, 400, 100001);
  p.Place(box, 320, 300, 100002);
  const e2e::RunResult run = p.Run();
  ExpectCleanRun(run);

  const std::vector<double> hits = ValuesAfter(run.output, "hit");
  ASSERT_FALSE(hits.empty()) << run.output;
  // It fell for a while, then touched: one event at that frame, not one per sub-step.
  EXPECT_GT(hits.front(), 20) << run.output;
  EXPECT_EQ(1, std::count(hits.begin(), hits.end(), hits.front())) << run.output;
  const std::vector<double> y = ValuesAfter(run.output, "y");
  ASSERT_EQ(1u, y.size()) << run.output;
  EXPECT_NEAR(400.0 - 16.0, y[0], 1.0) << run.output;
  const std::vector<double> floorY = ValuesAfter(run.output, "floor y");
  ASSERT_EQ(1u, floorY.size());
  EXPECT_NEAR(400.0, floorY[0], 0.001) << run.output;
  const std::vector<double> speed = ValuesAfter(run.output, "speed");
  ASSERT_EQ(1u, speed.size());
  EXPECT_NEAR(0.0, speed[0], 0.01) << run.output;
}

TEST(PhysicsE2E, ObjectsWithoutCollisionEventsPassThroughEachOther) {
  // No Collision event joins the two objects: both get category 0 and mask 0.
  PhysicsGame p(2);
  const int floor = p.Object("o_floor", 0.0f, Box(0, 0, 640, 32));
  const int step = p.g.Code("gml_Object_o_box_Step", AtFrame(120, Labelled("y", Var(100002, "y"))));
  const int box = p.Object("o_box", 0.5f, Box(-16, -16, 16, 16), {p.StartCounter("o_box"), {datafile::kEvStep, 0, step}});
  p.Place(floor, 0, 400, 100001);
  p.Place(box, 320, 300, 100002);
  const e2e::RunResult run = p.Run();
  ExpectCleanRun(run);
  const std::vector<double> y = ValuesAfter(run.output, "y");
  ASSERT_EQ(1u, y.size()) << run.output;
  EXPECT_GT(y[0], 432.0) << run.output;  // below the floor's bottom edge
}

TEST(PhysicsE2E, ARevoluteJointKeepsTwoBodiesAtTheirAnchor) {
  // A static pivot at (320, 100) and an arm whose centre starts 80 pixels to its right,
  // pinned at the pivot: the arm swings down and stays 80 pixels from the anchor.
  PhysicsGame p(2);
  const int pivot = p.Object("o_pivot", 0.0f, Box(-8, -8, 8, 8));
  std::string first = "    push.v self.0\n    push.i.i 0\n    set.i.v eq\n    bf made\n";
  first += Store(CallWith("physics_joint_revolute_create", {I(100001), I(-1), I(320), I(100), I(0), I(0), I(0),
                                                            I(0), I(0), I(0), I(0)}),
                 1);
  first += Labelled("joint", Self(1));
  first += "made:\n";
  std::string report;
  for (int value = 0; value < 4; ++value)
    report += Labelled("anchor " + std::to_string(value), CallWith("physics_joint_get_value", {Self(1), I(value)}));
  report += Labelled("x", Var(100002, "x")) + Labelled("y", Var(100002, "y"));
  const int step = p.g.Code("gml_Object_o_arm_Step", first + AtFrame(90, report));
  const int arm = p.Object("o_arm", 1.0f, Box(-10, -4, 10, 4), {p.StartCounter("o_arm"), {datafile::kEvStep, 0, step}});
  p.Place(pivot, 320, 100, 100001);
  p.Place(arm, 400, 100, 100002);
  const e2e::RunResult run = p.Run();
  ExpectCleanRun(run);

  EXPECT_EQ(std::vector<double>{1.0}, ValuesAfter(run.output, "joint")) << run.output;
  std::vector<double> anchor;
  for (int value = 0; value < 4; ++value) {
    const std::vector<double> v = ValuesAfter(run.output, "anchor " + std::to_string(value));
    ASSERT_EQ(1u, v.size()) << run.output;
    anchor.push_back(v[0]);
  }
  EXPECT_NEAR(320.0, anchor[0], 0.01);
  EXPECT_NEAR(100.0, anchor[1], 0.01);
  EXPECT_NEAR(anchor[0], anchor[2], 0.5) << run.output;
  EXPECT_NEAR(anchor[1], anchor[3], 0.5) << run.output;
  const double x = ValuesAfter(run.output, "x").at(0), y = ValuesAfter(run.output, "y").at(0);
  EXPECT_NEAR(80.0, std::hypot(x - 320.0, y - 100.0), 1.0) << run.output;
  EXPECT_GT(y, 120.0) << run.output;  // it swung down
}

TEST(PhysicsE2E, ParticlesPouredIntoACupStayInsideIt) {
  // A static cup of three edges around (200..400, 200..400), bound by script; five
  // particles (radius 2) a frame for 20 frames are thrown in from just below its rim. Once they settle,
  // deleting everything inside the cup's interior leaves none: none got out.
  PhysicsGame p(3);
  std::string create = Store(I(0), 0);
  create += Drop(CallWith("physics_particle_set_radius", {I(2)}));
  create += Store(Call("physics_fixture_create", 0), 1);
  const int walls[3][4] = {{200, 200, 200, 400}, {200, 400, 400, 400}, {400, 400, 400, 200}};
  for (const auto& wall : walls) {
    create += Drop(CallWith("physics_fixture_set_edge_shape", {Self(1), I(wall[0]), I(wall[1]), I(wall[2]), I(wall[3])}));
    create += Drop(CallWith("physics_fixture_bind", {Self(1), I(-1)}));
  }
  std::string pour = "    push.v self.0\n    push.i.i 20\n    set.i.v lt\n    bf poured\n";
  for (int k = 0; k < 5; ++k)
    pour += Drop(CallWith("physics_particle_create", {I(0), I(240 + 30 * k), I(220), I(0), I(300), I(0xff), I(1), I(0)}));
  pour += "poured:\n";
  std::string report = Labelled("count", Call("physics_particle_count", 0));
  report += Drop(CallWith("physics_particle_delete_region_box", {I(300), I(300), I(100), I(100)}));
  report += Labelled("left", Call("physics_particle_count", 0));
  const int createCode = p.g.Code("gml_Object_o_cup_Create", create);
  const int step = p.g.Code("gml_Object_o_cup_Step", pour + AtFrame(150, report));
  const int cup = p.Object("o_cup", 0.0f, {}, {{datafile::kEvCreate, 0, createCode}, {datafile::kEvStep, 0, step}});
  p.Place(cup, 0, 0, 100001);
  const e2e::RunResult run = p.Run();
  ExpectCleanRun(run);
  EXPECT_EQ(std::vector<double>{100.0}, ValuesAfter(run.output, "count")) << run.output;
  EXPECT_EQ(std::vector<double>{0.0}, ValuesAfter(run.output, "left")) << run.output;
}

TEST(PhysicsE2E, DebugDrawingReadsBackTheShapesAndTheInstanceOutline) {
  // A static 64 x 64 block at (100, 100). Into a black surface: the world's debug drawing
  // fills the block with Box2D's static-body colour; the instance's own outline, in white,
  // lies on its edges and leaves its middle alone.
  PhysicsGame p(2);
  std::string draw;
  draw += Store(CallWith("surface_create", {I(256), I(256)}), 1);
  draw += Drop(CallWith("surface_set_target", {Self(1)}));
  draw += Drop(CallWith("draw_clear_alpha", {I(0), I(1)}));
  draw += Drop(CallWith("physics_world_draw_debug", {I(1)}));
  draw += Drop(Call("surface_reset_target", 0));
  draw += Labelled("world inside", CallWith("surface_getpixel", {Self(1), I(132), I(132)}));
  draw += Labelled("world outside", CallWith("surface_getpixel", {Self(1), I(40), I(40)}));
  draw += Drop(CallWith("surface_set_target", {Self(1)}));
  draw += Drop(CallWith("draw_clear_alpha", {I(0), I(1)}));
  draw += Drop(CallWith("draw_set_colour", {I(0xffffff)}));
  draw += Drop(Call("physics_draw_debug", 0));
  draw += Drop(Call("surface_reset_target", 0));
  draw += Labelled("outline edge", CallWith("surface_getpixel", {Self(1), I(132), I(100)}));
  draw += Labelled("outline middle", CallWith("surface_getpixel", {Self(1), I(132), I(132)}));
  draw += Drop(CallWith("game_end", {I(0)}));
  const int drawCode = p.g.Code("gml_Object_o_block_Draw", draw);
  const int block = p.Object("o_block", 0.0f, Box(0, 0, 64, 64), {{datafile::kEvDraw, 0, drawCode}});
  p.Place(block, 100, 100, 100001);
  const e2e::RunResult run = p.Run();
  ExpectCleanRun(run);
  const double staticColour = 128 | 230 << 8 | 128 << 16;  // Box2D's (0.5, 0.9, 0.5)
  EXPECT_EQ(std::vector<double>{staticColour}, ValuesAfter(run.output, "world inside")) << run.output;
  EXPECT_EQ(std::vector<double>{0.0}, ValuesAfter(run.output, "world outside")) << run.output;
  EXPECT_EQ(std::vector<double>{double(0xffffff)}, ValuesAfter(run.output, "outline edge")) << run.output;
  EXPECT_EQ(std::vector<double>{0.0}, ValuesAfter(run.output, "outline middle")) << run.output;
}

TEST(PhysicsE2E, ParticleDataGoesIntoABufferFieldByFieldLeavingItsPositionAlone) {
  // One red particle at half alpha, category 7, at (100, 50) pixels (scale 0.1), exported
  // with every field: u32 flags, f32 x, f32 y, f32 vx, f32 vy, u32 colour, s32 category.
  PhysicsGame p(2);
  p.room.gravityY = 0.0f;
  std::string t;
  t += Drop(CallWith("physics_particle_create",
                     {I(0), I(100), I(50), I(0), I(0), I(0xff), "    push.d 0.5\n    conv.d.v\n", I(7)}));
  t += Store(CallWith("buffer_create", {I(64), I(0), I(1)}), 1);
  t += Labelled("result", CallWith("physics_particle_get_data", {Self(1), I(31)}));
  t += Labelled("tell", CallWith("buffer_tell", {Self(1)}));
  const std::pair<int, int> fields[] = {{0, 5}, {4, 8}, {8, 8}, {12, 8}, {20, 5}, {24, 6}};
  for (const auto& [offset, type] : fields)
    t += Labelled("at " + std::to_string(offset), CallWith("buffer_peek", {Self(1), I(offset), I(type)}));
  t += Drop(CallWith("game_end", {I(0)}));
  const int create = p.g.Code("gml_Object_o_tap_Create", t);
  p.Place(p.Object("o_tap", 0.0f, {}, {{datafile::kEvCreate, 0, create}}), 0, 0, 100001);
  const e2e::RunResult run = p.Run();
  ExpectCleanRun(run);
  const struct {
    std::string label;
    double value;
  } kWanted[] = {{"result", -1},     {"tell", 0},       {"at 0", 0},
                 {"at 4", 100},      {"at 8", 50},      {"at 12", 0},
                 {"at 20", double(0x7fff0000u)}, {"at 24", 7}};
  for (const auto& w : kWanted) {
    const std::vector<double> v = ValuesAfter(run.output, w.label);
    ASSERT_EQ(1u, v.size()) << w.label << "\n" << run.output;
    EXPECT_NEAR(w.value, v[0], 0.001) << w.label;
  }
}

TEST(PhysicsE2E, InstancePhysicsVariablesReadAndSteerTheBody) {
  // A game before version 2 (rates are the room speed, 30) with gravity off: a 32 x 32 box
  // of density 0.5 steered through its phy_ variables, and a plain instance beside it.
  PhysicsGame p(2);
  p.g.w.gen8().major = 1;
  p.room.gravityY = 0.0f;
  auto set = [](const std::string& name, const std::string& value) {
    return Drop(CallWith("variable_instance_set", {I(100001), S(name), value}));
  };
  std::string t;
  t += set("phy_linear_velocity_x", I(20));
  t += Labelled("velocity x", Var(100001, "phy_linear_velocity_x"));
  t += Labelled("speed x", Var(100001, "phy_speed_x"));  // 20 pixels a second over 30 frames
  t += set("phy_rotation", I(90));
  t += Labelled("rotation", Var(100001, "phy_rotation"));
  t += set("phy_active", "    push.d 0.5\n    conv.d.v\n");  // not above 0.5: off
  t += Labelled("active off", Var(100001, "phy_active"));
  t += set("phy_active", "    push.d 0.51\n    conv.d.v\n");
  t += Labelled("active on", Var(100001, "phy_active"));
  t += set("phy_position_x", I(123));
  t += Labelled("position x", Var(100001, "phy_position_x"));
  t += Labelled("mass", Var(100001, "phy_mass"));
  t += Labelled("dynamic", Var(100001, "phy_dynamic"));
  t += Labelled("plain", Var(100002, "phy_rotation"));
  const int step = p.g.Code("gml_Object_o_ball_Step", AtFrame(1, t));
  const int ball = p.Object("o_ball", 0.5f, Box(-16, -16, 16, 16), {p.StartCounter("o_ball"), {datafile::kEvStep, 0, step}});
  const int plain = p.Object("o_plain", 0.0f, {});
  p.Place(ball, 320, 240, 100001);
  p.Place(plain, 100, 100, 100002);
  const e2e::RunResult run = p.Run();
  ExpectCleanRun(run);
  const struct {
    const char* label;
    double value;
  } kWanted[] = {{"velocity x", 20.0}, {"speed x", 20.0 / 30.0}, {"rotation", 90.0}, {"active off", 0.0},
                 {"active on", 1.0},   {"position x", 123.0},    {"mass", 5.12},     {"dynamic", 1.0}};
  for (const auto& w : kWanted) {
    const std::vector<double> v = ValuesAfter(run.output, w.label);
    ASSERT_EQ(1u, v.size()) << w.label << "\n" << run.output;
    EXPECT_NEAR(w.value, v[0], 0.01) << w.label;
  }
  EXPECT_TRUE(run.Contains("plain\nundefined\n")) << run.output;
}

// An input that Box2D would stop the process on (here mass properties whose inertia about
// the centre of mass is not positive) is mended before it reaches the library; the check
// is raised as a runtime error only in debug mode ("Debug" in options.ini beside the game
// here; "-debug" sets the same switch, but only in a run that has not found its game yet,
// and this build's folder holds the game's own data file).
TEST(PhysicsE2E, ACheckStandingInForABox2DAssertionReportsOnlyInDebugMode) {
  for (bool debug : {false, true}) {
    PhysicsGame p(1);
    // Mass 1 with its centre 10 pixels (1 metre) off the origin: an inertia of 1 about the
    // origin leaves none about the centre.
    const int step = p.g.Code("gml_Object_o_box_Step",
                              AtFrame(1, Drop(CallWith("physics_mass_properties", {I(1), I(10), I(0), I(1)})) +
                                             Show(S("stepped"))));
    const int box = p.Object("o_box", 0.5f, Box(-16, -16, 16, 16), {p.StartCounter("o_box"), {datafile::kEvStep, 0, step}});
    p.Place(box, 320, 240, 100001);
    if (debug) p.g.AddFile("options.ini", "[DEFAULT]\nDebug=1\n");
    const e2e::RunResult r = p.Run();
    ASSERT_TRUE(r.started) << r.output;
    EXPECT_EQ(0, r.exitCode) << r.output;
    EXPECT_TRUE(r.Contains("stepped")) << r.output;
    // The report: the condition and the library's empty file text after a space.
    EXPECT_EQ(debug, r.Contains("\nm_I > 0.0f \n")) << debug << "\n" << r.output;
    EXPECT_EQ(debug, r.Contains("ERROR!!!")) << debug << "\n" << r.output;
  }
}

}  // namespace
