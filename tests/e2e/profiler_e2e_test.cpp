// The profiler in the plain runner: "-profiledump" <file> <interval> writes, at the end of
// the run, the frame count and every section of the call tree with its calls per frame.
#include <sstream>
#include <string>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_sprt.h"
#include "datafile/texture_packer.h"

namespace {

using bytecode_e2e::BytecodeGame;
using namespace bytecode_e2e::text;

// The calls-per-frame column of the dump's line for `name`; "" when it has none.
std::string CallsPerFrame(const std::string& dump, const std::string& name) {
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, name.size() + 1, name + " ") != 0) continue;
    return line.substr(line.find_last_of(' ') + 1);
  }
  return "";
}

TEST(ProfilerE2E, DumpAfterAHundredFramesListsTheFrameStagesOncePerFrame) {
  BytecodeGame g;
  g.w.setVariableCounts(0, 1, 0);
  g.w.addVariable("frames", -1, 0);
  datafile::ObjectRecord o;
  o.name = "o_clock";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_clock_Create_0", I(0) + "    pop.v.v self.0\n")});
  o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_clock_Step_0", Drop(CallWith("sqrt", {I(4)})))});
  // The game ends from the draw stage, after every other stage of its last frame ran.
  o.events.push_back({datafile::kEvDraw, 0, g.Code("gml_Object_o_clock_Draw_0", EndAfterFrames(100, 0))});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  const std::string dumpFile = g.File("profile.txt");
  g.args = {"-profiledump", dumpFile, "0"};
  const e2e::RunResult r = g.Run(60000);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  const std::string dump = testsupport::ReadFile(dumpFile);
  ASSERT_FALSE(dump.empty()) << r.output;
  EXPECT_NE(std::string::npos, dump.find("Frame Count:                   100")) << dump;
  for (const char* stage : {"[DoAStep]", "[HandleAlarm]", "[HandleInstanceMovement]", "[HandleCollision]",
                            "[HandleOther]", "[ParticleSystem_UpdateAll]", "[DrawRoom]", "[Start_Frame]",
                            "[End_Frame]", "[RoomSpeedSync]", "gml_Object_o_clock_Step_0", "sqrt"})
    EXPECT_EQ("1.000", CallsPerFrame(dump, stage)) << stage << "\n" << dump;
  // Three step stages a frame, each one section of the tree.
  EXPECT_EQ("3.000", CallsPerFrame(dump, "[HandleStep]")) << dump;
}

// A room with a physics world: the world's step and the networking stage are sections of
// their own, once a frame each, beside the stages they run in.
TEST(ProfilerE2E, ThePhysicsStepAndTheNetworkingStageAreSectionsOfTheDump) {
  BytecodeGame g;
  g.w.setVariableCounts(0, 1, 0);
  g.w.addVariable("frames", -1, 0);
  datafile::ObjectRecord o;
  o.name = "o_body";
  o.usesPhysics = true;
  o.shape = 1;
  o.density = 0.5f;
  o.points = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_body_Create_0", I(0) + "    pop.v.v self.0\n")});
  o.events.push_back({datafile::kEvDraw, 0, g.Code("gml_Object_o_body_Draw_0", EndAfterFrames(50, 0))});
  datafile::RoomRecord room;
  room.name = "rm_physics";
  room.physics = true;
  room.gravityY = 10.0f;
  room.pixelsToMetres = 0.1f;
  room.instances.push_back({.x = 100, .y = 100, .object = datafile::AddObject(g.w, o), .id = 100001});
  datafile::AddRoom(g.w, room);
  const std::string dumpFile = g.File("profile.txt");
  g.args = {"-profiledump", dumpFile, "0"};
  const e2e::RunResult r = g.Run(60000);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  const std::string dump = testsupport::ReadFile(dumpFile);
  ASSERT_FALSE(dump.empty()) << r.output;
  EXPECT_NE(std::string::npos, dump.find("Frame Count:                   50")) << dump;
  for (const char* section : {"[PhysicsWorldUpdate]", "[Network_Poll]", "[HandleInstanceMovement]"})
    EXPECT_EQ("1.000", CallsPerFrame(dump, section)) << section << "\n" << dump;
}

// Two instances of precise sprites on the same spot, one drawn by the room (unscaled: the
// plain sprite draw), the other drawing its sprite itself, scaled (the general one): the
// precise test, the room's draw pass and both sprite draws are sections of the dump, once a
// frame each.
TEST(ProfilerE2E, PreciseCollisionsTheRoomsDrawPassAndSpriteDrawsAreSectionsOfTheDump) {
  BytecodeGame g;
  std::vector<uint32_t> frame(64, 0);
  for (int k = 0; k < 8; ++k) frame[size_t(k) * 9] = 0xFF0000FFu;  // the diagonal
  datafile::TexturePacker packer;
  const int image = packer.add(8, 8, frame.data());
  const std::vector<int> entries = packer.addTo(g.w);
  datafile::SpriteRecord s = datafile::BitmapSpriteRecord("spr_diagonal", 8, 8, {frame.data()});
  s.frames = {entries[size_t(image)]};
  const int sprite = datafile::AddSprite(g.w, s);
  g.w.setVariableCounts(0, 1, 0);
  g.w.addVariable("frames", -1, 0);
  datafile::ObjectRecord drawn, drawing;
  drawn.name = "o_drawn";
  drawn.spriteWord = uint32_t(sprite);
  drawn.depth = 10;  // drawn before o_drawing, which ends the run from its draw event
  drawn.events.push_back({datafile::kEvCollision, 1, g.Code("gml_Object_o_drawn_Collision_1", Drop(I(0)))});
  drawing.name = "o_drawing";
  drawing.spriteWord = uint32_t(sprite);
  drawing.events.push_back(
      {datafile::kEvCreate, 0, g.Code("gml_Object_o_drawing_Create_0", I(0) + "    pop.v.v self.0\n")});
  drawing.events.push_back({datafile::kEvDraw, 0,
                            g.Code("gml_Object_o_drawing_Draw_0",
                                   Drop(CallWith("draw_sprite_ext", {I(sprite), I(0), I(20), I(20), I(2), I(2),
                                                                     I(0), I(0xFFFFFF), I(1)})) +
                                       EndAfterFrames(40, 0))});
  datafile::RoomRecord room;
  room.name = "rm_sprites";
  room.instances.push_back({.x = 16, .y = 16, .object = datafile::AddObject(g.w, drawn), .id = 100001});
  room.instances.push_back({.x = 16, .y = 16, .object = datafile::AddObject(g.w, drawing), .id = 100002});
  datafile::AddRoom(g.w, room);
  const std::string dumpFile = g.File("profile.txt");
  g.args = {"-profiledump", dumpFile, "0"};
  const e2e::RunResult r = g.Run(60000);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  const std::string dump = testsupport::ReadFile(dumpFile);
  ASSERT_FALSE(dump.empty()) << r.output;
  EXPECT_NE(std::string::npos, dump.find("Frame Count:                   40")) << dump;
  for (const char* section : {"[PreciseCollision]", "[DrawTheRoom]", "[SpriteDraw]", "[SpriteDrawSimple]"})
    EXPECT_EQ("1.000", CallsPerFrame(dump, section)) << section << "\n" << dump;
}

}  // namespace
