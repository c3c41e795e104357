// One whole game through the plain runner: a texture page and a sprite from the writer,
// a mover whose Step event (bytecode) walks it right into a wall, and the Collision event
// that reports the meeting and ends the game. Sprites, collision boxes, rooms, events,
// the interpreter and start-up all have to agree for the line to appear when it should.
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "core/variables.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_sprt.h"
#include "datafile/texture_packer.h"
#include "shell/builtin_variables.h"

namespace {

using bytecode_e2e::text::EndAfterFrames;
using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;

// The builtin variable row of `x`, as the runner numbers its rows.
int RowOfX() {
  Variable_BuiltIn_Init();
  return Variable_BuiltIn_Find("x");
}

// An 8 x 8 opaque sprite, origin top left: an instance's box is x .. x + 7.
int BoxSprite(BytecodeGame& g) {
  const std::vector<uint32_t> pixels(64, 0xFF00FF00u);
  datafile::TexturePacker packer;
  const int image = packer.add(8, 8, pixels.data());
  const std::vector<int> entries = packer.addTo(g.w);
  datafile::SpriteRecord s = datafile::BitmapSpriteRecord("spr_box", 8, 8, {pixels.data()});
  s.frames.push_back(entries[size_t(image)]);
  return datafile::AddSprite(g.w, s);
}

TEST(EngineE2E, AMoverWalksIntoAWallAndItsCollisionEventEndsTheGame) {
  const int x = RowOfX();
  ASSERT_GE(x, 0);
  const std::string self_x = "self.#" + std::to_string(x);
  BytecodeGame g;
  const int sprite = BoxSprite(g);

  datafile::ObjectRecord wall;
  wall.name = "o_wall";
  wall.spriteWord = uint32_t(sprite);
  const int wallIndex = datafile::AddObject(g.w, wall);

  datafile::ObjectRecord mover;
  mover.name = "o_mover";
  mover.spriteWord = uint32_t(sprite);
  mover.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_mover_Step_0", R"(
    push.v )" + self_x + R"(
    push.i.i 4
    add.i.v
    pop.v.v )" + self_x + R"(
)")});
  mover.events.push_back({datafile::kEvCollision, wallIndex, g.Code("gml_Object_o_mover_Collision_1", R"(
    push.s "hit at"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    push.v )" + self_x + R"(
    call.i show_debug_message 1
    popz.v
    push.i.i 0
    conv.i.v
    call.i game_end 1
    popz.v
)")});
  const int moverIndex = datafile::AddObject(g.w, mover);

  datafile::RoomRecord room;
  room.name = "rm_main";
  room.instances.push_back({.x = 0, .y = 10, .object = moverIndex, .id = 100001});
  room.instances.push_back({.x = 40, .y = 14, .object = wallIndex, .id = 100002});
  g.w.gen8().lastInstanceId = 100002;
  datafile::AddRoom(g.w, room);

  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  // Boxes 0..7 and 40..47 first overlap after nine steps of 4 (x = 36, box 36..43): the
  // collision stage runs after the Step stage of the same frame.
  EXPECT_TRUE(LinesInOrder(r.output, {"hit at", "36"})) << r.output;
  EXPECT_EQ(r.output.find("hit at"), r.output.rfind("hit at")) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
  // Both instances drew their sprite from the file's texture page every frame.
  EXPECT_FALSE(r.Contains("Error attempting to draw sprite")) << r.output;
}

// The audio system's status arrives once, as the System Event (Other 75) of the first
// frame's async stage, with its map as async_load.
TEST(EngineE2E, TheAudioSystemStatusArrivesAsTheFirstAsyncEvent) {
  Variable_BuiltIn_Init();
  const int asyncLoad = Variable_BuiltIn_Find("async_load");
  ASSERT_GE(asyncLoad, 0);
  const std::string readField = "    push.v self.#" + std::to_string(asyncLoad) + R"(
    call.i ds_map_find_value 2
    call.i show_debug_message 1
    popz.v
)";
  BytecodeGame g;
  datafile::ObjectRecord listener;
  listener.name = "o_listener";
  listener.events.push_back({datafile::kEvOther, 75, g.Code("gml_Object_o_listener_Other_75", R"(
    push.s "event_type"
    conv.s.v
)" + readField + R"(
    push.s "status"
    conv.s.v
)" + readField + R"(
    push.i.i 0
    conv.i.v
    call.i game_end 1
    popz.v
)")});
  // Should the event never come, the run ends after a few frames with exit code 3.
  listener.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_listener_Create_0", R"(
    push.i.i 0
    conv.i.v
    pop.v.v self.0
)")});
  listener.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_listener_Step_0", EndAfterFrames(30))});
  g.w.setVariableCounts(0, 1, 0);
  g.w.addVariable("frames", -1, 0);
  const int index = datafile::AddObject(g.w, listener);
  g.AddRoomWith(index);

  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"audio_system_status", "available"})) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

}  // namespace
