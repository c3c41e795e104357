// Layers of version-2 rooms: read from the ROOM chunk into the stored rooms, copied into
// the live room at room start and bound to its instances, and drawn back to front.
#include <gtest/gtest.h>

#include <cstdlib>

#include "datafile/chunk_room.h"
#include "gamedata/code_run.h"
#include "gamedata/code_table.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device.h"
#include "gfx/gr_fixture.h"
#include "gfx/gr_frame.h"
#include "shell/main_window.h"
#include "layer_fixture.h"
#include "platform/gpu.h"
#include "platform/window.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "scene/game_save.h"
#include "scene/instance_commands.h"
#include "shell/frame_stages.h"

namespace layertest {
namespace {

using datafile::RoomLayerRecord;
using eventtest::Game;
using Ids = std::vector<int32_t>;

// Takes layer records through their whole life: written into a ROOM chunk, loaded into stored
// rooms, copied into the live room, carried over room switches and a saved game, and finally
// drawn. LoadRooms fills the stored rooms that Room_Find answers; GameStartInner then makes the
// live one that Room_Current answers, and RoomSwitch moves between rooms. The fixture forces
// layers on, so tests that start the game first set the override to -1 and let the room data
// decide. The small builders make records with only the fields a test cares about, and the drawing
// tests add a window and a device.
RoomLayerRecord InstancesLayer(const char* name, int32_t id, int32_t depth, std::vector<int32_t> instances) {
  RoomLayerRecord l;
  l.name = name;
  l.id = id;
  l.kind = datafile::kLayerInstances;
  l.depth = depth;
  l.instances = std::move(instances);
  return l;
}

// One 32-bit word carries both values: the top byte becomes the element's alpha and the low 24
// bits its blend.
RoomLayerRecord BackgroundLayer(const char* name, int32_t id, int32_t depth, uint32_t colour) {
  RoomLayerRecord l;
  l.name = name;
  l.id = id;
  l.kind = datafile::kLayerBackground;
  l.depth = depth;
  l.background.colour = colour;
  return l;
}

// The layer list starts empty and tests push onto it; those that begin with RoomWith instead set
// roomVersion to 2 themselves.
datafile::RoomRecord V2Room(const char* name) {
  datafile::RoomRecord r;
  r.name = name;
  r.roomVersion = 2;
  return r;
}

TEST_F(LayerTest, StoredRoomsReadTheirLayerRecords) {
  Game g;
  datafile::RoomRecord r = V2Room("rm");
  r.layers.push_back(BackgroundLayer("Background", 3, 100, 0x80FF0000u));
  r.layers.push_back(InstancesLayer("Instances", 10, 0, {100001, 100002}));
  RoomLayerRecord assets;
  assets.name = "Assets";
  assets.id = 7;
  assets.kind = datafile::kLayerAssets;
  assets.depth = 50;
  assets.tiles = {{.x = 1, .sprite = 4}, {.x = 2, .sprite = 4}};
  assets.sprites = {{.name = "s1", .sprite = 5}, {.name = "s2", .sprite = 5}};
  r.layers.push_back(assets);
  // No depth is set, so this layer ties with Instances at 0 and file order puts it second.
  RoomLayerRecord map;
  map.id = 8;
  map.kind = datafile::kLayerTilemap;
  map.tileset = 2;
  map.tilemapWidth = 3;
  map.tilemapHeight = 2;
  map.tileData = {1, 2, 3, 4, 5, 6};
  r.layers.push_back(map);
  datafile::AddRoom(g.writer, r);
  ASSERT_EQ("", LoadRooms(g));

  // The stored room can be inspected without starting the game.
  CRoom* stored = Room_Find(0);
  EXPECT_EQ((Ids{10, 8, 7, 3}), LayerIds(stored));  // by depth: 0, 0, 50, 100
  // The greatest id counts, not the last one read, which is 8. Layers made at run time are
  // numbered after it.
  EXPECT_EQ(10, Layer_MaxRoomLayerId);

  CLayer* bg = Layer_FindByName(stored, "background");
  ASSERT_NE(nullptr, bg);
  ASSERT_EQ(1, bg->elements.count);
  auto* b = static_cast<CLayerBackgroundElement*>(bg->elements.first);
  // 0x80FF0000 splits into blend 0xFF0000 and alpha 0x80, which is 128 of 255.
  EXPECT_EQ(0xFF0000u, b->data->blend);
  EXPECT_FLOAT_EQ(128.0f / 255.0f, b->data->alpha);
  EXPECT_EQ(1.0f, b->data->xscale);

  // Every stored element went first: the file's order reversed, sprites before tiles.
  CLayer* a = Layer_FindById(stored, 7);
  std::vector<uint32_t> kinds;
  std::vector<float> xs;
  for (CLayerElementBase* e = a->elements.first; e; e = e->next) {
    kinds.push_back(e->type);
    xs.push_back(e->type == LAYER_ELEMENT_TILE ? static_cast<CLayerTileElement*>(e)->x : 0.0f);
  }
  // 4 is the sprite element type and 7 the tile type, so the stored list runs s2, s1, then the
  // tiles with x 2 and 1.
  EXPECT_EQ((std::vector<uint32_t>{4, 4, 7, 7}), kinds);
  EXPECT_STREQ("s2", a->elements.first->name);
  // Index 2 is the first tile in the list, which was the second in the file.
  EXPECT_EQ(2.0f, xs[2]);

  auto* t = static_cast<CLayerTilemapElement*>(Layer_FindById(stored, 8)->elements.first);
  ASSERT_EQ(LAYER_ELEMENT_TILEMAP, t->type);
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5, 6}), std::vector<uint32_t>(t->data, t->data + 6));
}

TEST_F(LayerTest, RoomStartCopiesLayersInFileOrderAndBindsInstances) {
  Game g;
  const int o = g.Object("o_a", {});
  datafile::RoomRecord r = RoomWith("rm", {{o, 100001}, {o, 100002}, {o, 100003}});
  r.roomVersion = 2;
  // 100003 is left out on purpose, to show what happens to an instance that no layer names.
  r.layers.push_back(InstancesLayer("Instances", 1, 0, {100001, 100002}));
  RoomLayerRecord assets;
  assets.name = "Assets";
  assets.id = 2;
  assets.kind = datafile::kLayerAssets;
  assets.tiles = {{.x = 1, .sprite = 4}, {.x = 2, .sprite = 4}};
  assets.sprites = {{.name = "s1", .sprite = 5}, {.name = "s2", .sprite = 5}};
  r.layers.push_back(assets);
  datafile::AddRoom(g.writer, r);
  ASSERT_EQ("", LoadRooms(g));
  Layer_SetInUseOverride(-1);  // the game data says version 2
  GameStartInner();
  CRoom* live = Room_Current();
  ASSERT_NE(nullptr, live);

  CLayer* inst = Layer_FindById(live, 1);
  ASSERT_NE(nullptr, inst);
  std::vector<int32_t> held;
  for (CLayerElementBase* e = inst->elements.first; e; e = e->next) {
    auto* ie = static_cast<CLayerInstanceElement*>(e);
    // At room start the element's stored id is resolved to the instance itself; both the flag and
    // the pointer must be set.
    EXPECT_TRUE(ie->bound);
    ASSERT_NE(nullptr, ie->instance);
    held.push_back(ie->instanceId);
  }
  EXPECT_EQ((Ids{100001, 100002}), held);
  EXPECT_EQ(1, Instance_Find(100001)->layer);
  // Named by no layer: the automatic layer of its depth.
  CInstance* loose = Instance_Find(100003);
  ASSERT_NE(nullptr, loose);
  CLayer* automatic = Layer_FindById(live, loose->layer);
  ASSERT_NE(nullptr, automatic);
  EXPECT_TRUE(automatic->automatic);

  std::vector<std::string> order;
  for (CLayerElementBase* e = Layer_FindById(live, 2)->elements.first; e; e = e->next)
    order.push_back(e->type == LAYER_ELEMENT_TILE ? "T" + std::to_string(int(static_cast<CLayerTileElement*>(e)->x))
                                                  : std::string(e->name ? e->name : "?"));
  // The stored list holds s2, s1, T2, T1; the live copy turns it round, which brings back the
  // file's order with tiles before sprites.
  EXPECT_EQ((std::vector<std::string>{"T1", "T2", "s1", "s2"}), order);
}

TEST_F(LayerTest, RoomsWithoutLayerListsLeaveThePoolsUntouched) {
  Game g;
  datafile::AddRoom(g.writer, V2Room("v2_empty"));  // an empty layer list
  datafile::RoomRecord v1;
  v1.name = "v1";
  datafile::AddRoom(g.writer, v1);
  ASSERT_EQ("", LoadRooms(g));
  // LayerIds gives an empty list both for a room with no layer record and for one whose record
  // holds no layers, so either outcome passes.
  EXPECT_TRUE(LayerIds(Room_Find(0)).empty());
  EXPECT_TRUE(LayerIds(Room_Find(1)).empty());
}

// Counts and sizes in the layer records are checked against the bytes really there.
TEST_F(LayerTest, LayerRecordsThatLeaveTheFileAreRefused) {
  // Each value upsets the size sum differently. 0x40000000 ids of four bytes make 2^32, which is 0
  // in 32 bits; 0x10000 columns in one row claim 262144 bytes where one cell is stored; 0xFFFFFFFF
  // is -1 when read as signed.
  struct Case {
    const char* what;
    uint32_t at;       // offset inside the layer record
    uint32_t value;
  } cases[] = {
      {"instance count", 0x24, 0x40000000u},
      {"tilemap width", 0x28, 0x10000u},
      {"negative tilemap height", 0x2C, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game g;
    datafile::RoomRecord r = V2Room("rm");
    // What an offset means depends on the layer's kind: 0x24 is the count of an instance layer,
    // while 0x28 and 0x2C are a tilemap's width and height. The record therefore has to match the
    // case.
    RoomLayerRecord l = c.at == 0x24 ? InstancesLayer("i", 1, 0, {1}) : RoomLayerRecord{};
    if (c.at != 0x24) {
      l.kind = datafile::kLayerTilemap;
      l.tilemapWidth = 1;
      l.tilemapHeight = 1;
      l.tileData = {9};
    }
    r.layers.push_back(l);
    datafile::AddRoom(g.writer, r);
    // The file is built correct and patched afterwards, so the one changed field is the only thing
    // that can cause a refusal.
    std::vector<uint8_t> bytes = g.writer.build();
    // Find the layer record through the room record's list offset (offset 88).
    DataImage image{bytes.data(), static_cast<uint32_t>(bytes.size())};
    uint32_t roomChunk = 0;
    // Chunks start behind the 8-byte file header, each a 4-byte tag and a 4-byte size before its
    // data. A chunk at 8 with 100 bytes of data puts the next one at 116.
    for (uint32_t p = 8; p + 8 <= bytes.size();) {
      uint32_t tag = 0, size = 0;
      image.U32(p, &tag);
      image.U32(p + 4, &size);
      if (tag == ChunkTag("ROOM")) roomChunk = p + 8;
      p += 8 + size;
    }
    ASSERT_NE(0u, roomChunk);
    uint32_t record = 0, list = 0, layer = 0;
    // The chunk and the layer list both open with a count followed by offsets from the start of
    // the file, so adding 4 reaches the first entry.
    image.U32(roomChunk + 4, &record);
    image.U32(record + 88, &list);
    image.U32(list + 4, &layer);
    std::memcpy(bytes.data() + layer + c.at, &c.value, 4);
    g_CodeRun.nativeCode = true;
    g_CodeRun.gameCodeTable = g.Table();
    Rooms_RegisterChunkLoaders();
    std::string error;
    // Loading the image still succeeds; the refusal has to come from the second pass, where the
    // layer records are checked.
    ASSERT_TRUE(GameData_LoadImage(bytes, "", &error)) << error;
    EXPECT_FALSE(GameData_SecondPass());
    // Each case loads a whole game, so rooms and layers are cleared before the next one.
    Reset();
    Layer_Shutdown();
  }
}

TEST_F(LayerTest, PersistentInstancesCarryTheirLayerNameAndKeptRoomsRebind) {
  Game g;
  datafile::ObjectRecord keeper;
  keeper.name = "o_keeper";
  keeper.persistent = true;
  const int k = g.Object(keeper);
  const int o = g.Object("o_plain", {});
  datafile::RoomRecord first = RoomWith("rm0", {{k, 100001}, {o, 100002}});
  first.roomVersion = 2;
  first.persistent = true;
  first.layers.push_back(InstancesLayer("Actors", 1, 0, {100001, 100002}));
  datafile::RoomRecord second = V2Room("rm1");
  // Id and depth differ from the first room's Actors layer (5 against 1, 30 against 0), so only
  // the name can link the two.
  second.layers.push_back(InstancesLayer("Actors", 5, 30, {}));
  datafile::AddRoom(g.writer, first);
  datafile::AddRoom(g.writer, second);
  ASSERT_EQ("", LoadRooms(g));
  Layer_SetInUseOverride(-1);
  GameStartInner();

  RoomSwitch(1);
  CInstance* carried = Instance_Find(100001);
  ASSERT_NE(nullptr, carried);
  EXPECT_EQ(5, carried->layer);  // the layer of the same name in the new room
  // The carried instance takes the depth of the layer it joins, giving up the 0 it had in the
  // first room.
  EXPECT_EQ(30.0f, carried->depth);
  EXPECT_EQ(1, Layer_FindById(Room_Current(), 5)->elements.count);

  // Back in the kept room: its own instance returns to the layer it was on.
  RoomSwitch(0);
  CInstance* stayed = Instance_Find(100002);
  ASSERT_NE(nullptr, stayed);
  EXPECT_EQ(1, stayed->layer);
  EXPECT_NE(0u, stayed->instanceFlags & INSTANCE_ON_LAYER);
  // The persistent instance travels back as well and finds the first room's Actors layer by name
  // again.
  EXPECT_EQ(1, Instance_Find(100001)->layer);
}

// A kept room that a saved game brings back while another room is current gets its layers
// bound again when it is entered: its instances on their layers, its other elements live.
TEST_F(LayerTest, AKeptRoomOfASavedGameRebindsItsLayersWhenEntered) {
  Game g;
  const int o = g.Object("o_plain", {});
  datafile::RoomRecord kept = RoomWith("rm_kept", {{o, 100002}});
  kept.roomVersion = 2;
  kept.persistent = true;
  kept.layers.push_back(InstancesLayer("Actors", 1, 0, {100002}));
  RoomLayerRecord assets;
  assets.name = "Assets";
  assets.id = 2;
  assets.kind = datafile::kLayerAssets;
  assets.depth = 10;
  assets.sprites = {{.name = "s1", .sprite = 0}};
  kept.layers.push_back(assets);
  datafile::RoomRecord other = RoomWith("rm_other", {{o, 100003}});
  other.roomVersion = 2;
  other.layers.push_back(InstancesLayer("Stage", 5, 0, {100003}));
  datafile::AddRoom(g.writer, kept);
  datafile::AddRoom(g.writer, other);
  ASSERT_EQ("", LoadRooms(g));
  Layer_SetInUseOverride(-1);
  GameStartInner();
  // The kept room has to be left before saving, so that the save holds it as a room that is not
  // current.
  RoomSwitch(1);

  Buffer_Standard saved(1024, buffer_grow, 1);
  GameSave_Write(&saved);
  // GameLoad_Queue takes a buffer index, so the saved bytes are copied from the local buffer into
  // one in the buffer table.
  const int index = Buffer_Create(saved.usedSize, buffer_grow, 1);
  Buffer_Lookup(index)->WriteBytes(saved.data, 1, saved.usedSize);
  ASSERT_TRUE(GameLoad_Queue(index));
  ASSERT_TRUE(GameLoad_Perform());
  Buffer_FreeSlot(index);
  // The load returns to the room that was current when saving, so the kept room is entered only by
  // the switch below.
  ASSERT_EQ(1, Room_CurrentIndex());

  RoomSwitch(0);
  CRoom* live = Room_Current();
  CInstance* stayed = Instance_Find(100002);
  ASSERT_NE(nullptr, stayed);
  EXPECT_EQ(1, stayed->layer);
  EXPECT_NE(0u, stayed->instanceFlags & INSTANCE_ON_LAYER);
  CLayer* actors = Layer_FindById(live, 1);
  ASSERT_NE(nullptr, actors);
  // Counts the elements holding this very instance: 0 would mean the binding was lost, 2 that
  // entering the room added a second element.
  int onLayer = 0;
  for (CLayerElementBase* e = actors->elements.first; e; e = e->next) {
    EXPECT_TRUE(e->bound) << "element " << e->id;
    if (e->type == LAYER_ELEMENT_INSTANCE && static_cast<CLayerInstanceElement*>(e)->instance == stayed) ++onLayer;
  }
  EXPECT_EQ(1, onLayer);
  CLayer* assetLayer = Layer_FindById(live, 2);
  ASSERT_NE(nullptr, assetLayer);
  ASSERT_EQ(1, assetLayer->elements.count);
  EXPECT_TRUE(assetLayer->elements.first->bound);
  GameLoad_FreePending();
}

// ---- drawing ------------------------------------------------------------------------------------------
constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u;

// The object's Draw event: a blue square at (10, 10)..(20, 20).
void DrawSquare(CInstance*, CInstance*) {
  // Six vertices of 16 bytes, three floats and a colour, form two triangles that share the
  // diagonal from (10, 10) to (20, 20).
  auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLELIST, nullptr, 16, 6));
  v[0] = {10, 10, 0, kBlue};
  v[1] = {20, 10, 0, kBlue};
  v[2] = {20, 20, 0, kBlue};
  v[3] = {10, 10, 0, kBlue};
  v[4] = {20, 20, 0, kBlue};
  v[5] = {10, 20, 0, kBlue};
}

// Adds a 64 by 48 window and device with one open frame. They come up after the layer state and go
// down before it, so no drawing resource outlives what the base fixture set up.
class LayerDrawTest : public LayerTest {
protected:
  void SetUp() override {
    LayerTest::SetUp();
    ASSERT_TRUE(OpenTestWindow());
    ASSERT_TRUE(GR_D3D_Init(g_MainWindow.handle, 64, 48, 0));
    ASSERT_TRUE(Start_Frame());
    // Reached only when every step above succeeded, since a failed ASSERT leaves SetUp at once;
    // TearDown relies on this to know there is a frame to end.
    device_ = true;
  }
  void TearDown() override {
    if (device_) {
      GR_D3D_EndFrame();
      GR_D3D_Final();
      Window_Destroy();
      win::Shutdown();
    }
    LayerTest::TearDown();
  }
  // Pixel values mean something only on a real device, so the tests guard them with this; the
  // order of the walk is checked either way.
  bool Real() const { return GR_D3D_Device && GR_D3D_Device->IsReal(); }
  uint32_t Draw(int x, int y) {
    // Clearing to opaque black removes the previous drawing, so the pixel read back comes from
    // this call to Layer_DrawRoom alone.
    GR_Clear(0xFF000000u, 1.0f, 0, 7);
    const int32_t rect[4] = {0, 0, 64, 48};
    Layer_DrawRoom(rect);
    return GR_GetPixelExt(x, y);
  }
  std::vector<int32_t> Walk() {
    int32_t pairs[64];
    const int32_t n = Layer_LastDrawWalk(pairs, 64);
    std::vector<int32_t> layers;
    // The result counts pairs, not numbers, and the layer id is the first of each pair, at 0, 2, 4
    // and so on.
    for (int32_t k = 0; k < n; ++k) layers.push_back(pairs[2 * k]);
    return layers;
  }
  bool device_ = false;
};

TEST_F(LayerDrawTest, LayersDrawBackToFrontAndMovingAnInstanceChangesItsPlace) {
  Game g;
  datafile::ObjectRecord box;
  box.name = "o_box";
  box.events.push_back({EVENT_DRAW, 0, g.Code("o_box_Draw", DrawSquare)});
  const int o = g.Object(box);
  datafile::RoomRecord r = RoomWith("rm", {{o, 100001}});
  r.roomVersion = 2;
  r.layers.push_back(InstancesLayer("Instances", 1, 0, {100001}));
  // Opaque red, the same word as kRed: red sits in the lowest byte and alpha in the highest.
  r.layers.push_back(BackgroundLayer("Background", 2, 100, 0xFF0000FFu));
  datafile::AddRoom(g.writer, r);
  ASSERT_EQ("", LoadRooms(g));
  Layer_SetInUseOverride(-1);
  GameStartInner();
  ASSERT_NE(nullptr, Room_Current());

  // (15, 15) lies inside the square and (40, 40) outside it, so between them they show the
  // instance and the bare background.
  const uint32_t inside = Draw(15, 15);
  EXPECT_EQ((Ids{2, 1}), Walk());  // the background (depth 100) first, then the instance
  if (Real()) {
    EXPECT_EQ(kBlue, inside);
    EXPECT_EQ(kRed, GR_GetPixelExt(40, 40));
  }

  // On a layer below the background the square is drawn first and then covered.
  const double deep = CallNum("layer_create", {Num(200), Str("Deep")});
  Call("layer_add_instance", {Num(deep), Num(100001)});
  EXPECT_EQ(deep, Instance_Find(100001)->layer);
  const uint32_t covered = Draw(15, 15);
  // Layer 1 has lost its only instance and no longer appears in the walk.
  EXPECT_EQ((Ids{int32_t(deep), 2}), Walk());
  if (Real()) {
    EXPECT_EQ(kRed, covered);
  }

  // An invisible layer draws nothing: the square shows again on black.
  Call("layer_set_visible", {Str("background"), Num(0)});
  const uint32_t shown = Draw(15, 15);
  if (Real()) {
    EXPECT_EQ(kBlue, shown);
    EXPECT_EQ(0xFF000000u, GR_GetPixelExt(40, 40));
  }
}

// Two instance layers share a depth: the instance goes onto the layer named, by id and by
// name, not onto whichever of them placement by depth finds first.
TEST_F(LayerTest, InstanceCreateLayerPutsTheInstanceOnTheNamedLayer) {
  Game g;
  const int o = g.Object("o_a", {});
  datafile::RoomRecord r = RoomWith("rm", {});
  r.roomVersion = 2;
  r.layers.push_back(InstancesLayer("Front", 1, 100, {}));
  r.layers.push_back(InstancesLayer("Back", 2, 100, {}));
  datafile::AddRoom(g.writer, r);
  ASSERT_EQ("", LoadRooms(g));
  Layer_SetInUseOverride(-1);
  GameStartInner();
  ASSERT_NE(nullptr, Room_Current());

  // Both layers are at depth 100, so placement by depth would choose the same one each time;
  // asking for 2 and then 1 would expose that in one of the passes.
  for (int32_t layer : {2, 1}) {
    CInstance* byId = Command_InstanceCreateLayerId(5, 6, layer, o);
    ASSERT_NE(nullptr, byId);
    EXPECT_EQ(layer, byId->layer);
    // The call is given no depth; the instance takes it from the layer.
    EXPECT_EQ(100.0f, byId->depth);
  }
  CInstance* byName = Command_InstanceCreateLayerName(5, 6, "Back", o);
  ASSERT_NE(nullptr, byName);
  EXPECT_EQ(2, byName->layer);
  // No layer has id 99, so nothing is created and the answer is null.
  EXPECT_EQ(nullptr, Command_InstanceCreateLayerId(5, 6, 99, o));
}

}  // namespace
}  // namespace layertest
