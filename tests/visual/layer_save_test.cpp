// Layers restored from a saved game's layer state: fields, fresh element ids, restored
// sprite elements starting at frame 0, and counts checked against the bytes there.
#include <gtest/gtest.h>

#include "files/buffer.h"
#include "layer_fixture.h"

namespace layertest {
namespace {

// Writes a layer state the way the room state writer lays it out.
class StateWriter {
public:
  // These writers go through Put, so each number passes as a double, which holds any 32-bit
  // integer or float exactly.
  void S32(int32_t v) { Put(buffer_s32, v); }
  void F32(float v) { Put(buffer_f32, v); }
  void U32(uint32_t v) { Put(buffer_u32, v); }
  void Text(const char* t) { buffer.WriteString(t); }
  void Header(int32_t id, const char* name, int32_t depth) {
    S32(id);
    Text(name);
    S32(depth);
    F32(1.5f);  // x
    F32(2.5f);  // y
    F32(0);
    F32(0);
    S32(1);     // visible
    S32(0);     // automatic
    S32(-1);
    S32(-1);
    S32(-1);
  }
  void Tile(int32_t sprite) {
    S32(1); S32(sprite); F32(4); F32(5); S32(16); S32(16); F32(1); F32(1); F32(0); U32(0xFFFFFF); F32(1); S32(0); S32(0);
  }
  // Writing leaves the position at the end, so it goes back to byte 0 before a read. The pointer
  // is to the writer's own member, so the writer has to outlive the read.
  IBuffer* Rewound() {
    buffer.Seek(buffer_seek_start, 0);
    return &buffer;
  }
  IBuffer buffer;

private:
  void Put(int type, double v) {
    RValue r;
    RValue_MakeReal(&r, v);
    buffer.Write(type, &r);
  }
};

TEST_F(LayerTest, ASavedLayerComesBackWithFreshElementIds) {
  CRoom* room = Room();
  StateWriter w;
  w.Header(40, "Saved", 7);
  w.S32(0);  // backgrounds
  w.S32(0);  // tilemaps
  w.S32(1);  // sprites
  // Of this row, 9 must come back as the sprite, 45 as the angle and 0.25 as the alpha, while the
  // image index must be 0.
  w.S32(9); w.F32(0.5f); w.S32(1); w.F32(2); w.F32(3); w.F32(45); w.U32(0xFF00FF); w.F32(0.25f); w.F32(10); w.F32(20);
  w.S32(2);  // tiles
  w.Tile(3);
  w.Tile(4);
  ASSERT_TRUE(Layer_ReadSaveState(room, w.Rewound()));

  CLayer* l = Layer_FindById(room, 40);
  ASSERT_NE(nullptr, l);
  EXPECT_STREQ("Saved", l->name);
  EXPECT_EQ(7, l->depth);
  EXPECT_EQ(1.5f, l->x);
  // One sprite and two tiles, from three separate sections of the state, end up in the same
  // element list.
  ASSERT_EQ(3, l->elements.count);
  std::vector<int32_t> ids = ElementIds(l);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  const CLayerSpriteElement* s = nullptr;
  for (CLayerElementBase* e = l->elements.first; e; e = e->next)
    if (e->type == LAYER_ELEMENT_SPRITE) s = static_cast<CLayerSpriteElement*>(e);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(9, s->sprite);
  EXPECT_EQ(0.0f, s->imageIndex);
  EXPECT_EQ(45.0f, s->angle);
  EXPECT_EQ(0.25f, s->alpha);
  EXPECT_TRUE(s->bound);  // the room being restored is the current one
}

TEST_F(LayerTest, SavedCountsAndTilemapSizesAreBoundedByTheBytesThere) {
  struct Case {
    const char* what;
    int32_t tilemaps, width, height;
  } cases[] = {
      {"tilemap count", 1000000, 1, 1},
      {"negative tilemap count", -1, 1, 1},
      {"tilemap size", 1, 100000, 100000},
      {"negative tilemap width", 1, -4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRoom* room = Room();
    StateWriter w;
    w.Header(41, "Broken", 0);
    w.S32(0);
    w.S32(c.tilemaps);
    // One map with one cell and a mask is written, whatever the case claims. A million maps run
    // past the end, and 100000 x 100000 is 10^10 cells, which does not even fit in 32 bits, so a
    // wrapped product must not pass for a small size.
    w.S32(2); w.Text("map"); w.F32(0); w.F32(0); w.S32(c.width); w.S32(c.height); w.F32(0);
    w.U32(1); w.U32(0x7FFFFFFF);
    w.S32(0);
    w.S32(0);
    EXPECT_FALSE(Layer_ReadSaveState(room, w.Rewound()));
    // A failed read must not leave the half-read layer in the room.
    EXPECT_EQ(nullptr, Layer_FindById(room, 41));
  }
}

TEST_F(LayerTest, ASavedTilemapOwnsItsCells) {
  CRoom* room = Room();
  StateWriter w;
  w.Header(42, "Map", 0);
  w.S32(0);
  w.S32(1);
  // A 2 x 2 map is followed by exactly four cells and then its mask. A reader that took one cell
  // too few or too many would get the mask wrong below.
  w.S32(2); w.Text("map"); w.F32(8); w.F32(16); w.S32(2); w.S32(2); w.F32(1);
  for (uint32_t k = 1; k <= 4; ++k) w.U32(k);
  w.U32(0x0FFFFFFF);
  w.S32(0);
  w.S32(0);
  ASSERT_TRUE(Layer_ReadSaveState(room, w.Rewound()));
  auto* t = static_cast<CLayerTilemapElement*>(Layer_FindById(room, 42)->elements.first);
  ASSERT_EQ(LAYER_ELEMENT_TILEMAP, t->type);
  EXPECT_TRUE(t->ownsData);
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), std::vector<uint32_t>(t->data, t->data + 4));
  EXPECT_EQ(0x0FFFFFFFu, t->mask);
  EXPECT_STREQ("map", t->name);
}

}  // namespace
}  // namespace layertest
