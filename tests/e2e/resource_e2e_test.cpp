// The resource builtins the game calls, through the plain runner: a bytecode Create event
// looks up a sprite by name, asks about an object's ancestry, names an object and a room,
// measures a sprite and flushes a texture group the game does not have.
#include <string>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_sprt.h"
#include "datafile/texture_packer.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;

// Calls `call` (whose arguments the text before it pushed) and shows its result.
std::string Show(const std::string& pushes, const std::string& call) {
  return pushes + "    call.i " + call + "\n    call.i show_debug_message 1\n    popz.v\n";
}
std::string Text(const std::string& t) { return "    push.s \"" + t + "\"\n    conv.s.v\n"; }
std::string Int(int v) { return "    push.i.i " + std::to_string(v) + "\n    conv.i.v\n"; }

TEST(ResourceE2E, TheGamesResourceQueriesAnswerThroughTheRunner) {
  BytecodeGame g;
  const std::vector<uint32_t> pixels(8 * 6, 0xFF0000FFu);
  datafile::TexturePacker packer;
  const int image = packer.add(8, 6, pixels.data());
  const std::vector<int> entries = packer.addTo(g.w);
  datafile::SpriteRecord sprite = datafile::BitmapSpriteRecord("spr_x", 8, 6, {pixels.data()});
  sprite.frames.push_back(entries[size_t(image)]);
  const int spr = datafile::AddSprite(g.w, sprite);

  datafile::ObjectRecord parent;
  parent.name = "o_parent";
  const int parentIndex = datafile::AddObject(g.w, parent);
  datafile::ObjectRecord child;
  child.name = "o_child";
  child.parent = parentIndex;
  const int childIndex = parentIndex + 1;
  const std::string create =
      Show(Text("spr_x"), "asset_get_index 1") + Show(Text("spr_x"), "asset_get_type 1") +
      Show(Text("no_such_asset"), "asset_get_index 1") +
      Show(Int(parentIndex) + Int(childIndex), "object_is_ancestor 2") +
      Show(Int(childIndex) + Int(parentIndex), "object_is_ancestor 2") + Show(Int(childIndex), "object_get_name 1") +
      Show(Int(0), "room_get_name 1") + Show(Int(spr), "sprite_get_width 1") +
      Show(Text("IntroAnimations"), "texture_flush 1") + Int(0) + "    call.i game_end 1\n    popz.v\n";
  child.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_child_Create_0", create)});
  ASSERT_EQ(datafile::AddObject(g.w, child), childIndex);

  datafile::RoomRecord room;
  room.name = "rm_start";
  room.instances.push_back({.x = 0, .y = 0, .object = childIndex, .id = 100001});
  g.w.gen8().lastInstanceId = 100001;
  datafile::AddRoom(g.w, room);

  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"0", "1", "-1", "1", "0", "o_child", "rm_start", "8",
                                      "texture_flush(): Texture group IntroAnimations not found", "-1"}))
      << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

}  // namespace
