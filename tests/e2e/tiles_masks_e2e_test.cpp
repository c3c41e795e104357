// Collision masks and tilemaps as a game meets them, from bytecode in the plain runner,
// headless on the real device: precise masks decide Collision events where the boxes
// already overlap; tile data words, tilemap cells under a pixel and the global mask
// answer; a rotated tile draws rotated into a surface that is read back; instances placed
// on layers take their layer's depth for the draw events outside the layer pass.
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "datafile/chunk_bgnd.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_sprt.h"
#include "datafile/texture_packer.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;

using namespace bytecode_e2e::text;

constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u, kClear = 0;

// The diagonal of an 8 x 8 frame: its box is the whole frame, its mask eight pixels.
std::vector<uint32_t> Diagonal() {
  std::vector<uint32_t> f(64, kClear);
  for (int k = 0; k < 8; ++k) f[size_t(k) * 8 + size_t(k)] = kRed;
  return f;
}

TEST(TilesMasksE2E, PreciseMasksKeepOverlappingBoxesApartUntilTheShapesTouch) {
  BytecodeGame g;
  const std::vector<uint32_t> frame = Diagonal();
  datafile::TexturePacker packer;
  const int image = packer.add(8, 8, frame.data());
  const std::vector<int> entries = packer.addTo(g.w);
  datafile::SpriteRecord s = datafile::BitmapSpriteRecord("spr_diagonal", 8, 8, {frame.data()});
  s.frames = {entries[size_t(image)]};
  const int sprite = datafile::AddSprite(g.w, s);
  ASSERT_EQ(0, s.bboxLeft);
  ASSERT_EQ(7, s.bboxRight);

  // Objects 0/1: a pair whose boxes overlap while their diagonals run side by side;
  // objects 2/3: a pair whose diagonals cross; object 4 moves onto object 0's diagonal
  // one pixel a step and says when it meets it.
  auto object = [&](const std::string& name) {
    datafile::ObjectRecord o;
    o.name = name;
    o.spriteWord = sprite;
    return o;
  };
  datafile::ObjectRecord apartA = object("o_apart_a"), apartB = object("o_apart_b");
  datafile::ObjectRecord touchA = object("o_touch_a"), touchB = object("o_touch_b"), mover = object("o_mover");
  apartA.events.push_back({datafile::kEvCollision, 1, g.Code("gml_Object_o_apart_a_Collision_1",
                                                             Show(S("apart pair collided")))});
  touchA.events.push_back({datafile::kEvCollision, 3, g.Code("gml_Object_o_touch_a_Collision_3",
                                                             Show(S("touching pair collided")))});
  // The mover goes down one pixel a step (self slot 0 counts the steps).
  mover.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_mover_Create_0",
                                                         Store(I(0), 0) + Drop(CallWith("motion_set", {I(270), I(1)})))});
  mover.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_mover_Step_0", R"(
    push.v self.0
    push.i.i 1
    add.i.v
    pop.v.v self.0
)")});
  mover.events.push_back({datafile::kEvCollision, 1, g.Code("gml_Object_o_mover_Collision_1",
                                                            Show(S("mover met at")) + Show(Self(0)))});
  mover.events.push_back({datafile::kEvStep, 2, g.Code("gml_Object_o_mover_Step_2", R"(
    push.v self.0
    push.i.i 14
    set.i.v ge
    bf done
)" + Drop(CallWith("game_end", {I(0)})) + R"(
done:
)")});
  datafile::AddObject(g.w, apartA);
  datafile::AddObject(g.w, apartB);
  datafile::AddObject(g.w, touchA);
  datafile::AddObject(g.w, touchB);
  const int moverObject = datafile::AddObject(g.w, mover);
  g.w.setVariableCounts(0, 1, 0);
  g.w.addVariable("steps", -1, 0);

  datafile::RoomRecord r;
  r.name = "rm_masks";
  // Boxes overlap over (104..107, 100..103); the diagonals never share a pixel.
  r.instances.push_back({.x = 100, .y = 100, .object = 0, .id = 100001});
  r.instances.push_back({.x = 104, .y = 96, .object = 1, .id = 100002});
  // The diagonals cross at (304..307, 304..307).
  r.instances.push_back({.x = 300, .y = 300, .object = 2, .id = 100003});
  r.instances.push_back({.x = 304, .y = 304, .object = 3, .id = 100004});
  // The mover's diagonal (204 + k, y + k) lies on that of the o_apart_b at (200, 200)
  // only at y = 204: its box overlaps from y = 193 on, twelve pixels earlier.
  r.instances.push_back({.x = 204, .y = 192, .object = moverObject, .id = 100005});
  r.instances.push_back({.x = 200, .y = 200, .object = 1, .id = 100006});
  datafile::AddRoom(g.w, r);

  const e2e::RunResult run = g.Run();
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_FALSE(run.Contains("apart pair collided")) << run.output;
  EXPECT_TRUE(run.Contains("touching pair collided")) << run.output;
  // Twelve steps down: one meeting, no earlier one.
  EXPECT_TRUE(LinesInOrder(run.output, {"mover met at", "12"})) << run.output;
  EXPECT_EQ(run.output.find("mover met at"), run.output.rfind("mover met at")) << run.output;
  EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
}

// A 8 x 4 tileset image: tile 0 (never drawn) green on the left, tile 1 on the right with
// its left column red and the rest blue.
std::vector<uint32_t> TilesetImage() {
  std::vector<uint32_t> f(32, 0xFF00FF00u);
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) f[size_t(y) * 8 + size_t(x)] = x == 4 ? kRed : kBlue;
  return f;
}

TEST(TilesMasksE2E, TileWordsCellsMasksAndRotatedTilesAnswerAsAGameSeesThem) {
  BytecodeGame g;
  const std::vector<uint32_t> image = TilesetImage();
  datafile::TexturePacker packer;
  const int at = packer.add(8, 4, image.data());
  const std::vector<int> entries = packer.addTo(g.w);
  datafile::BackgroundRecord set;
  set.name = "ts_pattern";
  set.tpagEntry = entries[size_t(at)];
  set.tileWidth = set.tileHeight = 4;
  set.columns = 2;
  set.framesPerTile = 1;
  set.tileCount = 2;
  set.frameLength = 1000000;
  set.frameIds = {0, 1};
  datafile::AddBackground(g.w, set);
  datafile::BackgroundRecord wide = set;
  wide.name = "ts_wide";
  wide.tileWidth = wide.tileHeight = 41;
  wide.columns = 1;
  datafile::AddBackground(g.w, wide);

  // Self slots: 0 layer, 1 tilemap of 41-pixel tiles, 2 surface, 3 tilemap of the pattern.
  std::string t;
  t += Show(CallWith("tile_set_index", {I(0), I(524289)}));
  t += Show(CallWith("tile_get_index", {I(524289)}));
  t += Store(CallWith("layer_create", {I(0), S("Tiles")}), 0);
  t += Store(CallWith("layer_tilemap_create", {Self(0), I(0), I(0), I(1), I(3), I(3)}), 1);
  t += Show(CallWith("tilemap_get_cell_x_at_pixel", {Self(1), I(41), I(0)}));
  t += Show(CallWith("tilemap_get_cell_x_at_pixel", {Self(1), I(42), I(0)}));
  t += Drop(CallWith("tilemap_set_global_mask", {I(-1)}));
  t += Show(Call("tilemap_get_global_mask", 0));
  // Refused: no cells.
  t += Show(CallWith("layer_tilemap_create", {Self(0), I(0), I(0), I(0), I(0), I(2)}));
  // A surface: the pattern tile as it is at (10, 10), turned at (2, 2), and a tilemap
  // whose cell (1, 0) holds the turned tile drawn at (0, 8), so that cell lies at (4, 8).
  t += Store(CallWith("layer_tilemap_create", {Self(0), I(0), I(0), I(0), I(2), I(1)}), 3);
  t += Show(CallWith("tilemap_set", {Self(3), CallWith("tile_set_rotate", {I(1), I(1)}), I(1), I(0)}));
  t += Store(CallWith("surface_create", {I(16), I(16)}), 2);
  t += Drop(CallWith("surface_set_target", {Self(2)}));
  t += Drop(CallWith("draw_clear_alpha", {I(0), I(1)}));
  t += Drop(CallWith("draw_tile", {I(0), I(1), I(0), I(10), I(10)}));
  t += Drop(CallWith("draw_tile", {I(0), CallWith("tile_set_rotate", {I(1), I(1)}), I(0), I(2), I(2)}));
  t += Drop(CallWith("draw_tilemap", {Self(3), I(0), I(8)}));
  t += Drop(Call("surface_reset_target", 0));
  for (auto [x, y] : std::vector<std::pair<int, int>>{{10, 13}, {13, 10}, {5, 2}, {2, 5}, {7, 8}, {4, 11}})
    t += Show(CallWith("surface_getpixel", {Self(2), I(x), I(y)}));
  t += Drop(CallWith("game_end", {I(0)}));

  g.w.setVariableCounts(0, 4, 0);
  for (int slot = 0; slot < 4; ++slot) g.w.addVariable("v" + std::to_string(slot), -1, slot);
  datafile::ObjectRecord o;
  o.name = "o_tiles";
  o.events.push_back({datafile::kEvDraw, 0, g.Code("gml_Object_o_tiles_Draw_0", t)});
  const int object = datafile::AddObject(g.w, o);
  datafile::RoomRecord r;
  r.name = "rm_tiles";
  r.roomVersion = 2;
  datafile::RoomLayerRecord instances;
  instances.name = "Instances";
  instances.id = 1;
  instances.kind = datafile::kLayerInstances;
  instances.instances = {100001};
  r.layers.push_back(instances);
  r.instances.push_back({.x = 0, .y = 0, .object = object, .id = 100001});
  datafile::AddRoom(g.w, r);

  const e2e::RunResult run = g.Run();
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_TRUE(LinesInOrder(run.output, {"524289", "1", "0", "1", "4294967295", "-1", "1",
                                        // the plain tile: red left column, blue right
                                        "255", "16711680",
                                        // turned a quarter clockwise: the red column is the top row
                                        "255", "16711680",
                                        // the turned tile of the tilemap's cell (1, 0)
                                        "255", "16711680"}))
      << run.output;
  EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
}

}  // namespace

namespace {

// A version-1 room: a red tile at depth 50 between a blue square at depth 100 (drawn
// first, so the tile covers it) and a green square at depth 0 (drawn over the tile). The
// front instance reads the pixels back after its own square, and asks the tile builtins.
TEST(TilesMasksE2E, ALegacyRoomDrawsItsTilesBetweenItsInstancesByDepth) {
  BytecodeGame g;
  g.w.gen8().major = 1;
  const std::vector<uint32_t> red(64, kRed);
  datafile::TexturePacker packer;
  const int at = packer.add(8, 8, red.data());
  const std::vector<int> entries = packer.addTo(g.w);
  datafile::BackgroundRecord b;
  b.name = "bg_red";
  b.tpagEntry = entries[size_t(at)];
  datafile::AddBackground(g.w, b);

  auto square = [&](const std::string& name, int colour, int x1, int y1, int x2, int y2, const std::string& more) {
    std::string t = Drop(CallWith("draw_set_colour", {I(colour)}));
    t += Drop(CallWith("draw_rectangle", {I(x1), I(y1), I(x2), I(y2), I(0)}));
    return g.Code("gml_Object_" + name + "_Draw_0", t + more);
  };
  // The frame reaches the screen once it is over: the probe reads on the second frame.
  std::string probe = R"(
    push.v self.1
    push.i.i 1
    add.i.v
    pop.v.v self.1
    push.v self.1
    push.i.i 2
    set.i.v lt
    bt done
)";
  for (auto [x, y] : std::vector<std::pair<int, int>>{{10, 10}, {2, 2}, {6, 6}})
    probe += Show(CallWith("draw_getpixel", {I(x), I(y)}));
  probe += Store(CallWith("tile_add", {I(0), I(0), I(0), I(4), I(4), I(100), I(100), I(7)}), 0);
  probe += Show(CallWith("tile_exists", {Self(0)}));
  probe += Show(CallWith("tile_get_blend", {Self(0)}));
  probe += Show(CallWith("array_get", {CallWith("tile_get_ids_at_depth", {I(12345)}), I(0)}));
  probe += Show(CallWith("tile_get_count", {}));
  probe += Show(CallWith("tile_exists", {CallWith("tile_layer_find", {I(7), I(101), I(101)})}));
  probe += Drop(CallWith("game_end", {I(0)})) + "done:\n";
  g.w.setVariableCounts(0, 2, 0);
  g.w.addVariable("added", -1, 0);
  g.w.addVariable("frames", -1, 1);
  datafile::ObjectRecord back, front;
  back.name = "o_back";
  back.depth = 100;
  back.events.push_back({datafile::kEvDraw, 0, square("o_back", 0xFF0000, 0, 0, 12, 12, "")});
  front.name = "o_front";
  front.depth = 0;
  front.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_front_Create_0", Store(I(0), 1))});
  front.events.push_back({datafile::kEvDraw, 0, square("o_front", 0x00FF00, 4, 4, 8, 8, probe)});
  const int backObject = datafile::AddObject(g.w, back), frontObject = datafile::AddObject(g.w, front);
  datafile::RoomRecord r;
  r.name = "rm_legacy";
  r.instances.push_back({.x = 0, .y = 0, .object = frontObject, .id = 100001});
  r.instances.push_back({.x = 0, .y = 0, .object = backObject, .id = 100002});
  datafile::RoomTileRecord tile;
  tile.background = 0;
  tile.width = tile.height = 8;
  tile.depth = 50;
  tile.id = 10000001;
  r.tiles.push_back(tile);
  datafile::AddRoom(g.w, r);

  const e2e::RunResult run = g.Run();
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_TRUE(LinesInOrder(run.output, {// blue only, the tile over the blue, green over the tile
                                        "16711680", "255", "65280",
                                        // the added tile: there, white, no tile at that depth, two tiles
                                        "1", "16777215", "0", "2", "1"}))
      << run.output;
  EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
}

// The room's instances on three layers, placed nearest first (as a game places its
// furniture objects last): the Draw Begin and Draw End passes reach them deepest layer
// first. A game that switches blending off on its deepest layer and back on on the next
// one (as Glimmerfold's shader objects do) then draws the near layer's Draw End blended.
TEST(TilesMasksE2E, DrawEndReachesRoomInstancesByTheirLayersDepth) {
  BytecodeGame g;
  struct Placed {
    const char* name;
    int depth;
    std::string drawEnd;
  };
  const Placed placed[] = {
      {"near", 0, Show(S("near")) + Show(Call("gpu_get_blendenable", 0))},
      {"deep", 100, Show(S("deep")) + Drop(CallWith("gpu_set_blendenable", {I(0)}))},
      {"middle", 50, Show(S("middle")) + Drop(CallWith("gpu_set_blendenable", {I(1)}))},
  };
  datafile::RoomRecord r;
  r.name = "rm_layers";
  r.roomVersion = 2;
  int id = 100001, layerId = 1;
  for (const Placed& p : placed) {
    datafile::ObjectRecord o;
    o.name = std::string("o_") + p.name;
    std::string drawEnd = p.drawEnd;
    if (std::string(p.name) == "near") {
      drawEnd += EndAfterFrames(2, 0);
      o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_near_Create_0", Store(I(0), 0))});
    }
    o.events.push_back({datafile::kEvDraw, 73, g.Code("gml_Object_o_" + std::string(p.name) + "_Draw_73", drawEnd)});
    const int object = datafile::AddObject(g.w, o);
    datafile::RoomLayerRecord layer;
    layer.name = p.name;
    layer.id = layerId++;
    layer.kind = datafile::kLayerInstances;
    layer.depth = p.depth;
    layer.instances = {id};
    r.layers.push_back(layer);
    r.instances.push_back({.x = 0, .y = 0, .object = object, .id = id++});
  }
  g.w.setVariableCounts(0, 1, 0);
  g.w.addVariable("frames", -1, 0);
  datafile::AddRoom(g.w, r);

  const e2e::RunResult run = g.Run();
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_TRUE(LinesInOrder(run.output, {"deep", "middle", "near", "1", "deep", "middle", "near", "1"})) << run.output;
  EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
}

}  // namespace
