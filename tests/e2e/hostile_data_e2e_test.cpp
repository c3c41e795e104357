// Hostile files beside a game and hostile values in its data file, met by the plain runner
// headless: huge (sparse) files that must be refused unread or copied without being held,
// arrays nested far deeper than any game nests them, and tileset sizes forged to the edge
// of 32 bits. Each run must go on and end normally.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "core/rvalue.h"
#include "datafile/chunk_bgnd.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "datafile/texture_packer.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;

using namespace bytecode_e2e::text;

constexpr off_t kHuge = off_t(64) << 30;

// A sparse file of kHuge bytes: it takes no room on the disk.
void MakeHuge(const std::string& path) {
  testsupport::WriteFile(path, "");
  ASSERT_EQ(truncate(path.c_str(), kHuge), 0) << path;
}

// The one object's Create event runs `code`, then ends the game with exit code 0.
e2e::RunResult RunCreate(BytecodeGame& g, const std::string& code, int slots, const std::string& dataHome = "") {
  g.w.setVariableCounts(0, slots, 0);
  for (int slot = 0; slot < slots; ++slot) g.w.addVariable("v" + std::to_string(slot), -1, slot);
  datafile::ObjectRecord o;
  o.name = "o_probe";
  o.events.push_back(
      {datafile::kEvCreate, 0, g.Code("gml_Object_o_probe_Create_0", code + Drop(CallWith("game_end", {I(0)})))});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  return g.Run(60000, dataHome);
}

void ExpectCleanEnd(const e2e::RunResult& run) {
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(run.signal, 0) << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(run.Contains("Out of Memory")) << run.output;
}

TEST(HostileDataE2E, HugeFilesBesideTheGameAreRefusedUnreadAndACopyStreams) {
  BytecodeGame g;
  MakeHuge(g.File("options.ini"));
  MakeHuge(g.File("game.vxdebug"));
  // The game's own copy of its save before the player deletes it, from the game's folder.
  MakeHuge(g.File("save.ini"));
  testsupport::TempDir home;
  const e2e::RunResult run =
      RunCreate(g,
                Show(CallWith("file_copy", {S("save.ini"), S("deletedSave.ini")})) +
                    Show(CallWith("file_exists", {S("deletedSave.ini")})),
                1, home.path());
  ExpectCleanEnd(run);
  EXPECT_TRUE(run.Contains("options.ini not read")) << run.output;
  EXPECT_TRUE(run.Contains("game.vxdebug not read")) << run.output;
  EXPECT_TRUE(LinesInOrder(run.output, {"0", "1"})) << run.output;
  // The copy is whole, and as sparse as the file it came from.
  std::string copy;
  for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
    if (e.path().filename() == "deletedSave.ini") copy = e.path().string();
  ASSERT_FALSE(copy.empty());
  struct stat st;
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, kHuge);
  EXPECT_LT(int64_t(st.st_blocks) * 512, int64_t(1) << 20);
}

TEST(HostileDataE2E, AHugeIconBesideTheProgramIsRefusedUnread) {
  BytecodeGame g;
  // The runner under a name of its own, in a folder where its icon can be planted.
  const std::string exe = g.File("runner");
  if (link(e2e::RunnerExe(), exe.c_str()) != 0) GTEST_SKIP() << "the runner cannot be linked into a temporary folder";
  MakeHuge(exe + ".png");
  g.exe = exe;
  const e2e::RunResult run = RunCreate(g, Show(S("running")), 1);
  ExpectCleanEnd(run);
  EXPECT_TRUE(run.Contains("Unable to load icon")) << run.output;
  EXPECT_TRUE(run.Contains("running")) << run.output;
}

// Bytecode that makes self.0 a chain `depth` arrays deep (a = array_create(1, a), from 0),
// counting in self.1; `label` names its loop.
std::string Chain(int depth, const std::string& label) {
  return Store(I(0), 0) + Store(I(0), 1) + label + ":\n" + Store(CallWith("array_create", {I(1), Self(0)}), 0) +
         "    push.v self.1\n    push.i.i 1\n    add.i.v\n    pop.v.v self.1\n    push.v self.1\n    push.i " +
         std::to_string(depth) + "\n    set.i.v lt\n    bt " + label + "\n";
}

TEST(HostileDataE2E, ArraysNestedFarTooDeepAreFreedAndWrittenAsText) {
  BytecodeGame g;
  std::string code = Chain(200000, "deep") + Store(I(0), 0) + Show(S("dropped"));
  code += Chain(20000, "text") + Show(CallWith("string", {Self(0)})) + Show(Self(0)) + Store(I(0), 0);
  const e2e::RunResult run = RunCreate(g, code, 2);
  ExpectCleanEnd(run);
  EXPECT_TRUE(run.Contains("dropped")) << run.output.substr(0, 4000);
  // Written as the nested form down to the bound, then cut with the marker, both times.
  const std::string cut = "{ " + std::string(kTextArrayCutMarker) + " }";
  const size_t first = run.output.find(cut);
  ASSERT_NE(first, std::string::npos) << run.output.substr(0, 4000);
  EXPECT_NE(run.output.find(cut, first + 1), std::string::npos) << run.output.substr(0, 4000);
  std::string opening;
  for (int k = 0; k < kTextArrayDepthLimit; ++k) opening += "{ { ";
  EXPECT_NE(run.output.find(opening + cut), std::string::npos) << run.output.substr(0, 4000);
}

// A collected game holding such a chain while the collector walks what its instances hold.
TEST(HostileDataE2E, TheCollectorWalksAnArrayChainFarTooDeepWithoutNesting) {
  BytecodeGame g;
  g.w.gen8().infoFlags |= 0x8000;  // the garbage collector on
  g.w.setVariableCounts(0, 3, 0);
  for (int slot = 0; slot < 3; ++slot) g.w.addVariable("v" + std::to_string(slot), -1, slot);
  // Each step drops 2,000 structs, so the frame's collection has work, and the third ends.
  std::string step = R"(
    push.i.i 0
    conv.i.v
    pop.v.v local.0
garbage:
    push.v local.0
    push.i.i 2000
    set.i.v lt
    bf garbage_done
)" + Drop(CallWith("@@NewObject@@", {S("x"), I(1)})) + R"(    push.v local.0
    push.i.i 1
    add.i.v
    pop.v.v local.0
    b garbage
garbage_done:
)";
  step += Show(S("stepped")) + Store(Self(2) + "    push.i.i 1\n    add.i.v\n", 2) + Self(2) +
          "    push.i.i 3\n    set.i.v ge\n    bf done\n" + Drop(CallWith("game_end", {I(0)})) + "done:\n";
  datafile::ObjectRecord o;
  o.name = "o_holder";
  o.events.push_back(
      {datafile::kEvCreate, 0, g.Code("gml_Object_o_holder_Create_0", Store(I(0), 2) + Chain(200000, "deep"))});
  o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_holder_Step_0", step, 2)});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  const e2e::RunResult run = g.Run(60000);
  ExpectCleanEnd(run);
  EXPECT_TRUE(LinesInOrder(run.output, {"stepped", "stepped", "stepped"})) << run.output.substr(0, 4000);
}

TEST(HostileDataE2E, TileSizesForgedToTheEdgeOf32BitsAreClampedAtLoad) {
  BytecodeGame g;
  const std::vector<uint32_t> image(32, 0xFF0000FFu);
  datafile::TexturePacker packer;
  const int at = packer.add(8, 4, image.data());
  const std::vector<int> entries = packer.addTo(g.w);
  datafile::BackgroundRecord set;
  set.name = "ts_forged";
  set.tpagEntry = entries[size_t(at)];
  set.tileWidth = set.tileHeight = 0x80000000u;
  set.borderX = set.borderY = 0xffffffffu;
  set.columns = 1;
  set.framesPerTile = 1;
  set.tileCount = 2;
  set.frameLength = 1000000;
  set.frameIds = {0, 1};
  datafile::AddBackground(g.w, set);

  // Self slots: 0 layer, 1 a 3 x 3 tilemap of the forged tiles with a tile in every cell,
  // 2 the Draw events so far, 3 a wide map.
  std::string made = Store(CallWith("layer_create", {I(0), S("Tiles")}), 0) + Store(I(0), 2);
  made += Store(CallWith("layer_tilemap_create", {Self(0), I(0), I(0), I(0), I(3), I(3)}), 1);
  for (int cell = 0; cell < 9; ++cell)
    made += Drop(CallWith("tilemap_set", {Self(1), I(1), I(cell % 3), I(cell / 3)}));
  // 3: a map 40,000 cells wide, whose width in pixels passes 32 bits even clamped.
  made += Store(CallWith("layer_tilemap_create", {Self(0), I(0), I(0), I(0), I(40000), I(1)}), 3);
  // The map is drawn with the room once before it is asked.
  std::string t = Store(Self(2) + "    push.i.i 1\n    add.i.v\n", 2) + Self(2) +
                  "    push.i.i 2\n    set.i.v lt\n    bt wait\n";
  t += Show(CallWith("tilemap_get_tile_width", {Self(1)}));
  t += Show(CallWith("tilemap_get_cell_x_at_pixel", {Self(1), I(100), I(0)}));
  t += Show(CallWith("tilemap_get_cell_y_at_pixel", {Self(1), I(0), I(70000)}));
  t += Show(CallWith("tilemap_get_cell_x_at_pixel", {Self(1), I(-1), I(0)}));
  t += Show(CallWith("tilemap_get_cell_x_at_pixel", {Self(3), I(2000000000), I(0)}));
  t += Drop(CallWith("game_end", {I(0)})) + "wait:\n";
  g.w.setVariableCounts(0, 4, 0);
  g.w.addVariable("layer", -1, 0);
  g.w.addVariable("map", -1, 1);
  g.w.addVariable("draws", -1, 2);
  g.w.addVariable("wide", -1, 3);
  datafile::ObjectRecord o;
  o.name = "o_tiles";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_tiles_Create_0", made)});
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
  ExpectCleanEnd(run);
  EXPECT_TRUE(LinesInOrder(run.output, {"65536", "0", "1", "-1", "30517"})) << run.output;
  EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
}

}  // namespace
