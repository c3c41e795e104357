// Sprite and tile layer elements: their defaults, the values a missing element answers,
// the unsigned blend words, the two forms of layer_tile_exists, the quoted count texts,
// and sprite elements animating without wrapping while their sprite does not exist.
#include <gtest/gtest.h>

#include <cstring>

#include "layer_fixture.h"

namespace layertest {
namespace {

TEST_F(LayerTest, SpriteElementsStartAtTheirDefaultsAndMissingOnesAnswerTheirOwnValues) {
  Room();
  const double layer = CallNum("layer_create", {Num(0), Str("Things")});
  const double s = CallNum("layer_sprite_create", {Str("things"), Num(10), Num(20), Num(-1)});
  ASSERT_GE(s, 0);
  EXPECT_EQ(1, CallNum("layer_sprite_exists", {Num(layer), Num(s)}));
  struct Case {
    const char* getter;
    double element, value;
  } cases[] = {
      {"layer_sprite_get_index", s, 0},       {"layer_sprite_get_speed", s, 1},
      {"layer_sprite_get_xscale", s, 1},      {"layer_sprite_get_angle", s, 0},
      {"layer_sprite_get_blend", s, 4294967295.0}, {"layer_sprite_get_alpha", s, 1},
      {"layer_sprite_get_x", s, 10},          {"layer_sprite_get_sprite", s, -1},
      {"layer_sprite_get_xscale", s + 99, 1}, {"layer_sprite_get_index", s + 99, -1},
      {"layer_sprite_get_x", s + 99, 0},      {"layer_sprite_get_speed", s + 99, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, CallNum(c.getter, {Num(c.element)})) << c.getter << " " << c.element;
  Call("layer_sprite_blend", {Num(s), Num(-1)});
  EXPECT_EQ(4294967295.0, CallNum("layer_sprite_get_blend", {Num(s)}));
  // With no sprite the index moves a frame a step and never wraps.
  auto* e = static_cast<CLayerSpriteElement*>(Layer_FindElement(Room(), int32_t(s)));
  ASSERT_NE(nullptr, e);
  e->speedType = 1;
  for (int k = 0; k < 10; ++k) Layer_UpdateRoom(Room());
  EXPECT_EQ(10, CallNum("layer_sprite_get_index", {Num(s)}));
  // A tile's getters treat the sprite element as missing.
  EXPECT_EQ(-1, CallNum("layer_tile_get_sprite", {Num(s)}));
  Call("layer_sprite_destroy", {Num(s)});
  EXPECT_EQ(0, CallNum("layer_sprite_exists", {Num(layer), Num(s)}));
}

TEST_F(LayerTest, TileElementsKeepTheirRegionBlendAndVisibility) {
  Room();
  const double layer = CallNum("layer_create", {Num(0), Str("Tiles")});
  const double t = CallNum("layer_tile_create", {Num(layer), Num(1), Num(2), Num(3), Num(4), Num(5), Num(6), Num(7)});
  ASSERT_GE(t, 0);
  EXPECT_EQ((std::vector<double>{4, 5, 6, 7}), TakeRow(Call("layer_tile_get_region", {Num(t)})));
  EXPECT_EQ(1, CallNum("layer_tile_get_visible", {Num(t)}));
  EXPECT_EQ(4294967295.0, CallNum("layer_tile_get_blend", {Num(t)}));
  Call("layer_tile_visible", {Num(t), Num(0.25)});
  EXPECT_EQ(1, CallNum("layer_tile_get_visible", {Num(t)}));
  Call("layer_tile_visible", {Num(t), Num(0)});
  EXPECT_EQ(0, CallNum("layer_tile_get_visible", {Num(t)}));
  Call("layer_tile_blend", {Num(t), Num(4294967295.0)});
  EXPECT_EQ(4294967295.0, CallNum("layer_tile_get_blend", {Num(t)}));
  // Missing: the getters' own values.
  EXPECT_EQ(1, CallNum("layer_tile_get_xscale", {Num(t + 50)}));
  EXPECT_EQ(-1, CallNum("layer_tile_get_sprite", {Num(t + 50)}));
  EXPECT_EQ(0, CallNum("layer_tile_get_alpha", {Num(t + 50)}));
  // layer_tile_exists: one argument, any kind; two, a tile of that layer.
  const double s = CallNum("layer_sprite_create", {Num(layer), Num(0), Num(0), Num(0)});
  EXPECT_EQ(1, CallNum("layer_tile_exists", {Num(s)}));
  EXPECT_EQ(0, CallNum("layer_tile_exists", {Num(layer), Num(s)}));
  EXPECT_EQ(1, CallNum("layer_tile_exists", {Num(layer), Num(t)}));
  Error_ResetState();
  EXPECT_EQ(-1, CallNum("layer_tile_x", {Num(t)}));
  EXPECT_NE(nullptr, std::strstr(Error_LastText(), "\"layer_tile_x\"() - wrong number of arguments")) << Error_LastText();
  EXPECT_EQ(1, CallNum("layer_tile_get_x", {Num(t)}));
}

}  // namespace
}  // namespace layertest
