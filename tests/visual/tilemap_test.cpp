// Tilemap elements and tile data words: the word builtins keep every bit they do not
// own, cells hold words exactly as given while the masks apply to the index checks, the
// cell under a pixel follows single-precision reciprocals, and a tilemap of no cells is
// refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "datafile/chunk_bgnd.h"
#include "layer_fixture.h"
#include "visual/background.h"

namespace layertest {
namespace {

// A number or a bool result as a number.
double Value(const char* builtin, std::initializer_list<RValue> args) {
  RValue r = Call(builtin, args);
  const double d = r.Kind() == VALUE_NUMBER || r.Kind() == VALUE_BOOL ? r.real : -99999;
  RValue_Free(&r);
  return d;
}

class TilemapTest : public LayerTest {
protected:
  void SetUp() override {
    LayerTest::SetUp();
    Tilemap_GlobalMask = 0x7FFFFFFFu;
  }
  void TearDown() override {
    Tilemap_GlobalMask = 0x7FFFFFFFu;
    Background_Shutdown();
    LayerTest::TearDown();
  }
  // Tilesets 0 (tiles 16 x 16, 4 of them) and 1 (tiles 41 x 41), loaded with a room.
  void LoadTilesets() {
    eventtest::Game g;
    datafile::BackgroundRecord b;
    b.name = "ts_16";
    b.tileWidth = b.tileHeight = 16;
    b.columns = 2;
    b.framesPerTile = 1;
    b.tileCount = 4;
    b.frameLength = 1000000;
    b.frameIds = {0, 1, 2, 3};
    datafile::AddBackground(g.writer, b);
    b.name = "ts_41";
    b.tileWidth = b.tileHeight = 41;
    datafile::AddBackground(g.writer, b);
    Background_RegisterChunkLoader();
    ASSERT_EQ("", LoadRooms(g));
    ASSERT_NE(nullptr, Background_Get(1));
  }
  // A tilemap on a new layer at offset (layerX, 0); answers its element id.
  double Tilemap(int tileset, int w, int h, double layerX = 0) {
    Room();
    const double layer = CallNum("layer_create", {Num(0)});
    Call("layer_x", {Num(layer), Num(layerX)});
    return CallNum("layer_tilemap_create", {Num(layer), Num(0), Num(0), Num(tileset), Num(w), Num(h)});
  }
};

TEST_F(TilemapTest, TileWordBuiltinsKeepTheBitsTheyDoNotOwn) {
  struct Case {
    const char* builtin;
    double word, value;
    int argc;
    double result;
  } cases[] = {
      {"tile_set_index", 0, 524289, 2, 524289},
      {"tile_get_index", 524289, 0, 1, 1},
      {"tile_set_index", double(0x10000000 | 5), 7, 2, double(0x10000000 | 7)},
      {"tile_set_mirror", 0, 0.5, 2, 0},
      {"tile_set_mirror", 0, 0.51, 2, double(0x10000000)},
      {"tile_set_flip", 0, 1, 2, double(0x20000000)},
      {"tile_set_rotate", double(0x40000003), 0, 2, 3},
      {"tile_set_empty", -1, 0, 1, double(int32_t(0xFFF80000u))},
      {"tile_get_empty", double(0x10000000), 0, 1, 1},
      {"tile_get_empty", 1, 0, 1, 0},
      {"tile_get_mirror", double(0x10000000), 0, 1, 1},
      {"tile_get_flip", double(0x20000000), 0, 1, 1},
      {"tile_get_rotate", double(0x40000000), 0, 1, 1},
  };
  for (const Case& c : cases) {
    const double got = c.argc == 2 ? CallNum(c.builtin, {Num(c.word), Num(c.value)}) : CallNum(c.builtin, {Num(c.word)});
    EXPECT_EQ(c.result, got) << c.builtin << " " << c.word << " " << c.value;
  }
  EXPECT_EQ(-1, CallNum("tile_get_index", {}));
  EXPECT_NE(nullptr, std::strstr(Error_LastText(), "tilemap_tile_get_index() - wrong number of arguments")) << Error_LastText();
}

TEST_F(TilemapTest, CellsUnderAPixelUseSinglePrecisionReciprocals) {
  LoadTilesets();
  const double wide = Tilemap(1, 3, 3), narrow = Tilemap(0, 3, 3, 100);
  EXPECT_EQ(0, CallNum("tilemap_get_cell_x_at_pixel", {Num(wide), Num(41), Num(0)}));
  EXPECT_EQ(1, CallNum("tilemap_get_cell_x_at_pixel", {Num(wide), Num(42), Num(0)}));
  EXPECT_EQ(-1, CallNum("tilemap_get_cell_x_at_pixel", {Num(wide), Num(-0.5), Num(0)}));
  EXPECT_EQ(1, CallNum("tilemap_get_cell_x_at_pixel", {Num(narrow), Num(116), Num(0)}));
  EXPECT_EQ(2, CallNum("tilemap_get_cell_y_at_pixel", {Num(narrow), Num(100), Num(47)}));
  Call("tilemap_set", {Num(narrow), Num(3), Num(0), Num(0)});
  EXPECT_EQ(3, CallNum("tilemap_get_at_pixel", {Num(narrow), Num(100), Num(0)}));
  EXPECT_EQ(-1, CallNum("tilemap_get_at_pixel", {Num(narrow), Num(148), Num(0)}));
  EXPECT_EQ(1, Value("tilemap_set_at_pixel", {Num(narrow), Num(2), Num(147), Num(47)}));
  EXPECT_EQ(2, CallNum("tilemap_get", {Num(narrow), Num(2), Num(2)}));
  EXPECT_EQ(0, Value("tilemap_set_at_pixel", {Num(narrow), Num(4), Num(147), Num(47)}));
  // draw_tilemap ignores the layer offset; the tilemap's own place does not move.
  EXPECT_EQ(0, CallNum("tilemap_get_x", {Num(narrow)}));
}

TEST_F(TilemapTest, CellsHoldWordsAsGivenWhileTheMasksDecideTheIndexCheck) {
  LoadTilesets();
  const double t = Tilemap(0, 2, 2);
  EXPECT_EQ(0, Value("tilemap_set", {Num(t), Num(4), Num(0), Num(0)}));  // index = tile count
  EXPECT_EQ(0, Value("tilemap_set", {Num(t), Num(1), Num(2), Num(0)}));  // outside
  // Bit 31 with index 1, given as a negative integer: stored and read back unsigned.
  EXPECT_EQ(1, Value("tilemap_set", {Num(t), Num(double(int32_t(0x80000001u))), Num(1), Num(0)}));
  EXPECT_EQ(double(0x80000001u), CallNum("tilemap_get", {Num(t), Num(1), Num(0)}));
  // A mask without index bits lets every index through and the word is stored whole.
  Call("tilemap_set_mask", {Num(t), Num(double(0xFFF80000u))});
  EXPECT_EQ(double(0xFFF80000u), CallNum("tilemap_get_mask", {Num(t)}));
  EXPECT_EQ(1, Value("tilemap_set", {Num(t), Num(99), Num(0), Num(1)}));
  EXPECT_EQ(99, CallNum("tilemap_get", {Num(t), Num(0), Num(1)}));
  // A tileset that does not exist: stored without the check.
  Call("tilemap_tileset", {Num(t), Num(40)});
  Call("tilemap_set_mask", {Num(t), Num(double(0x7FFFFFFFu))});
  EXPECT_EQ(1, Value("tilemap_set", {Num(t), Num(1000), Num(1), Num(1)}));
  // The global mask: -1 reads back unsigned; 0 changes no cell.
  Call("tilemap_set_global_mask", {Num(-1)});
  EXPECT_EQ(4294967295.0, CallNum("tilemap_get_global_mask"));
  Call("tilemap_set_global_mask", {Num(0)});
  EXPECT_EQ(1000, CallNum("tilemap_get", {Num(t), Num(1), Num(1)}));
  Call("tilemap_clear", {Num(t), Num(7)});
  EXPECT_EQ(7, CallNum("tilemap_get", {Num(t), Num(1), Num(1)}));
}

TEST_F(TilemapTest, CreationResizeAndDestructionFollowTheirLayer) {
  Room();
  const double automatic = CallNum("layer_create", {Num(0)});
  // No cells: refused, nothing added.
  EXPECT_EQ(-1, CallNum("layer_tilemap_create", {Num(automatic), Num(0), Num(0), Num(0), Num(0), Num(3)}));
  EXPECT_EQ(-1, CallNum("layer_tilemap_create", {Num(automatic), Num(0), Num(0), Num(0), Num(3), Num(-2)}));
  const double t = CallNum("layer_tilemap_create", {Num(automatic), Num(5), Num(6), Num(0), Num(3), Num(2)});
  ASSERT_GE(t, 0);
  EXPECT_EQ(1, CallNum("layer_tilemap_exists", {Num(automatic), Num(t)}));
  EXPECT_EQ(3, CallNum("tilemap_get_width", {Num(t)}));
  Call("tilemap_set_width", {Num(t), Num(0)});
  EXPECT_EQ(1, CallNum("tilemap_get_width", {Num(t)}));
  EXPECT_EQ(-1, CallNum("tilemap_set_width", {Num(t)}));
  EXPECT_NE(nullptr, std::strstr(Error_LastText(), "tilemap_set_width() - wrong number of arguments")) << Error_LastText();
  EXPECT_EQ(-1, CallNum("tilemap_get_mask", {Num(t + 100)}));
  // The only element of a named layer goes; the layer stays. An automatic layer goes with it.
  Call("layer_tilemap_destroy", {Num(t)});
  EXPECT_EQ(0, CallNum("layer_tilemap_exists", {Num(automatic), Num(t)}));
  EXPECT_EQ(1, CallNum("layer_exists", {Num(automatic)}));
  CLayer* l = Layer_FindById(Room(), int32_t(automatic));
  ASSERT_NE(nullptr, l);
  l->automatic = true;
  const double u = CallNum("layer_tilemap_create", {Num(automatic), Num(0), Num(0), Num(0), Num(1), Num(1)});
  Call("layer_tilemap_destroy", {Num(u)});
  EXPECT_EQ(0, CallNum("layer_exists", {Num(automatic)}));
}

}  // namespace
}  // namespace layertest
