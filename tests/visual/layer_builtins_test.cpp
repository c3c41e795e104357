// The layer builtins: ids and names of new layers, the forced draw depth, argument-count
// errors, the id arrays, element queries and the background element builtins.
#include <gtest/gtest.h>

#include <cstring>

#include "layer_fixture.h"

namespace layertest {
namespace {

// Runs the layer builtins by name, as a game would, and compares what they return with the room's
// state, which the tests set up and inspect directly through the Layer_ functions. Tests that work
// on layers call Room() first, and layers made in that room are then found by id or by name. The
// forced depth and the target room are settings that outlast a call, so the tests that change them
// switch them off again at the end. Strings and arrays come back as RValues that have to be freed
// after the check.
TEST_F(LayerTest, LayerCreateWithoutNameFollowsTheGreatestRoomLayerId) {
  Room();
  Layer_MaxRoomLayerId = 10;
  EXPECT_EQ(11, CallNum("layer_create", {Num(100)}));
  RValue name = Call("layer_get_name", {Num(11)});
  ASSERT_EQ(VALUE_STRING, name.Kind());
  // The default name ends in the id written in hexadecimal: 11 gives b.
  EXPECT_STREQ("_layer_b", RValue_GetCString(&name));
  RValue_Free(&name);
  EXPECT_EQ(12, CallNum("layer_create", {Num(100), Str("Named")}));
  // Layer names are matched without regard to case: both "named" and "NAMED" find "Named".
  EXPECT_EQ(12, CallNum("layer_get_id", {Str("named")}));
  EXPECT_EQ(1, CallNum("layer_exists", {Str("NAMED")}));
  EXPECT_EQ(1, CallNum("layer_exists", {Num(12)}));
  EXPECT_EQ(0, CallNum("layer_exists", {Num(-1)}));
  EXPECT_EQ(100, CallNum("layer_get_depth", {Num(12)}));
}

TEST_F(LayerTest, ForcedDrawDepthIsClampedTo16000) {
  struct Case {
    // Both limits are tried, and 123 shows that a depth inside them is stored unchanged.
    double given, stored;
  } cases[] = {{20000, 16000}, {-20000, -16000}, {123, 123}};
  for (const Case& c : cases) {
    Call("layer_force_draw_depth", {Num(1), Num(c.given)});
    EXPECT_EQ(1, CallNum("layer_is_draw_depth_forced"));
    EXPECT_EQ(c.stored, CallNum("layer_get_forced_depth")) << c.given;
  }
  // Turns the forcing off again, so the setting does not reach tests that run later.
  Call("layer_force_draw_depth", {Num(0), Num(0)});
  EXPECT_EQ(0, CallNum("layer_is_draw_depth_forced"));
}

TEST_F(LayerTest, WrongArgumentCountsReportTheirOwnTexts) {
  Room();
  struct Case {
    const char* builtin;
    int argc;
    const char* text;
    // The value returned on an error differs by builtin: layer_exists answers 0, the others here
    // -1.
    double result;
  } cases[] = {
      {"layer_get_all", 1, "layer_get_all() - doesn't take any arguments", -1},
      {"layer_exists", 2, "layer_exists() - wrong number of arguments", 0},
      {"layer_depth", 1, "layer_depth() - wrong number of parameters", -1},
      {"layer_get_name", 0, "layer_get_name() - takes a layer name or ID", -1},
      {"layer_background_get_alpha", 2, "layer_background_get_alpha() - wrong number of arguments", -1},
  };
  for (const Case& c : cases) {
    // Clears the last error, so a text left by the previous case cannot satisfy this one.
    Error_ResetState();
    RValue r = c.argc == 0 ? Call(c.builtin) : c.argc == 1 ? Call(c.builtin, {Num(1)}) : Call(c.builtin, {Num(1), Num(2)});
    // Looks for the text inside the message, so anything reported around it does not matter.
    EXPECT_NE(nullptr, std::strstr(Error_LastText(), c.text)) << c.builtin << ": " << Error_LastText();
    EXPECT_EQ(c.result, r.real) << c.builtin;
    RValue_Free(&r);
  }
}

TEST_F(LayerTest, IdArraysLeaveAutomaticLayersOut) {
  CRoom* room = Room();
  // With no layer at that depth the result is an array holding a single -1, not an empty array.
  EXPECT_EQ((std::vector<double>{-1}), TakeRow(Call("layer_get_id_at_depth", {Num(0)})));
  CLayer* a = Layer_Create(room, 0, "a");
  // Made between a and b at the same depth, so it would show up in the middle of both arrays if it
  // were not left out.
  Layer_CreateAutomatic(room, 0);
  CLayer* b = Layer_Create(room, 0, "b");
  CLayer* c = Layer_Create(room, 5, "c");
  RValue at = Call("layer_get_id_at_depth", {Num(0)});
  EXPECT_EQ((std::vector<double>{double(a->id), double(b->id)}), Row(at));
  RValue_Free(&at);
  RValue all = Call("layer_get_all");
  // The order is by ascending depth, and layers of equal depth keep the order in which they were
  // created: a and b at 0, then c at 5.
  EXPECT_EQ((std::vector<double>{double(a->id), double(b->id), double(c->id)}), Row(all));
  RValue_Free(&all);
}

TEST_F(LayerTest, ElementQueriesAndMoves) {
  CRoom* room = Room();
  CLayer* from = Layer_Create(room, 0, "from");
  CLayer* to = Layer_Create(room, 10, "to");
  const int32_t sprite = Layer_AddElement(room, from, Layer_NewElement(LAYER_ELEMENT_SPRITE), false);
  EXPECT_EQ(LAYER_ELEMENT_SPRITE, CallNum("layer_get_element_type", {Num(sprite)}));
  // The element exists but is a sprite, so there is no instance to return and the answer is -4.
  EXPECT_EQ(-4, CallNum("layer_instance_get_instance", {Num(sprite)}));
  EXPECT_EQ(from->id, CallNum("layer_get_element_layer", {Num(sprite)}));
  Call("layer_element_move", {Num(sprite), Num(999)});  // no such layer: stays
  EXPECT_EQ(from->id, CallNum("layer_get_element_layer", {Num(sprite)}));
  Call("layer_element_move", {Num(sprite), Num(to->id)});
  EXPECT_EQ(to->id, CallNum("layer_get_element_layer", {Num(sprite)}));
  RValue elements = Call("layer_get_all_elements", {Str("to")});
  // The layer was empty before the move, so the moved element is the only one listed, under the id
  // it had before.
  EXPECT_EQ((std::vector<double>{double(sprite)}), Row(elements));
  RValue_Free(&elements);
}

TEST_F(LayerTest, LayerDepthMovesTheLayerAndItsInstances) {
  CRoom* room = Room();
  CLayer* l = Layer_Create(room, 0, "l");
  CLayer* other = Layer_Create(room, 50, "other");
  std::vector<CInstance*> on;
  for (int k = 0; k < 3; ++k) {
    on.push_back(Instance(100001 + k));
    // The instances go onto l while it is at depth 0, so the 70 checked below can only come from
    // layer_depth.
    Layer_AddInstanceToLayer(room, l, on.back());
  }
  Call("layer_depth", {Num(l->id), Num(70)});
  // Going from 0 to 70 takes l past the layer at 50, so it must also change places in the room's
  // list, which is kept in ascending depth.
  EXPECT_EQ((std::vector<int32_t>{other->id, l->id}), LayerIds(room));
  for (CInstance* i : on) EXPECT_EQ(70.0f, i->depth);
  // The depth change the runner applies later finds nothing to move.
  for (CInstance* i : on) Layer_InstanceDepthChanged(room, i);
  // All three instances are still on l, and none was added a second time or taken off.
  EXPECT_EQ(3, l->elements.count);
}

TEST_F(LayerTest, HasInstanceByIdAndByAncestorObject) {
  CRoom* room = Room();
  CLayer* l = Layer_Create(room, 0, "l");
  CLayer* other = Layer_Create(room, 0, "other");
  CInstance* i = Instance(100001);
  Layer_AddInstanceToLayer(room, l, i);
  EXPECT_EQ(1, CallNum("layer_has_instance", {Num(l->id), Num(100001)}));
  // A miss is -1 rather than 0, so the result cannot be used as a plain truth value in C++. It is
  // the same for an instance that is on another layer and for an id that no instance has.
  EXPECT_EQ(-1, CallNum("layer_has_instance", {Num(other->id), Num(100001)}));
  EXPECT_EQ(-1, CallNum("layer_has_instance", {Num(l->id), Num(100777)}));
}

TEST_F(LayerTest, BackgroundElementSettingsDefaultsAndMisses) {
  CRoom* room = Room();
  CLayer* l = Layer_Create(room, 0, "Sky");
  // "sky" finds the layer named "Sky", and 3 is the sprite that is read back below.
  const double bg = CallNum("layer_background_create", {Str("sky"), Num(3)});
  ASSERT_GE(bg, 0);
  EXPECT_EQ(-1, CallNum("layer_background_get_blend", {Num(bg)}));  // 0xFFFFFFFF read signed
  EXPECT_EQ(3, CallNum("layer_background_get_sprite", {Num(bg)}));
  EXPECT_EQ(1, CallNum("layer_background_exists", {Num(l->id), Num(bg)}));
  // Made at run time, it has no name: the layer's own background is not this one.
  EXPECT_EQ(-1, CallNum("layer_background_get_id", {Num(l->id)}));
  Call("layer_background_index", {Num(bg), Num(2.5)});
  Call("layer_background_htiled", {Num(bg), Num(1)});
  // The image index keeps its fraction.
  EXPECT_EQ(2.5, CallNum("layer_background_get_index", {Num(bg)}));
  EXPECT_EQ(1, CallNum("layer_background_get_htiled", {Num(bg)}));

  // What the getters return when no element has the id. Visible and xscale give 1, which looks
  // like an ordinary setting, and blend gives 0 although a new background has -1. A caller has to
  // use layer_background_exists to detect a missing element.
  struct Default {
    const char* getter;
    double value;
  } defaults[] = {{"layer_background_get_visible", 1}, {"layer_background_get_index", -1},
                  {"layer_background_get_xscale", 1},  {"layer_background_get_sprite", -1},
                  {"layer_background_get_alpha", 0},   {"layer_background_get_blend", 0}};
  for (const Default& d : defaults) EXPECT_EQ(d.value, CallNum(d.getter, {Num(424242)})) << d.getter;

  const int32_t sprite = Layer_AddElement(room, l, Layer_NewElement(LAYER_ELEMENT_SPRITE), false);
  // The id is on the layer, but it belongs to a sprite, so it does not count as a background.
  EXPECT_EQ(0, CallNum("layer_background_exists", {Num(l->id), Num(sprite)}));
  Call("layer_background_destroy", {Num(sprite)});  // any kind goes
  EXPECT_EQ(nullptr, Layer_FindElement(room, sprite));
}

TEST_F(LayerTest, ActivateAndDeactivateLayerStopAtTheFirstInstanceAlreadyThere) {
  CRoom* room = Room();
  CLayer* l = Layer_Create(room, 0, "l");
  CInstance* c = Instance(100003);
  // The flag must be set before the instance is added, because it decides the place in the list:
  // deactivated instances go to the end, active ones to the front.
  c->instanceFlags |= INSTANCE_DEACTIVATED;
  CInstance* b = Instance(100002);
  CInstance* a = Instance(100001);
  Layer_AddInstanceToLayer(room, l, c);  // deactivated: at the end
  Layer_AddInstanceToLayer(room, l, b);
  Layer_AddInstanceToLayer(room, l, a);  // list: a, b, c
  // Starts at the front, where the active instances are: a and b are deactivated, and c already
  // was.
  Call("instance_deactivate_layer", {Str("l")});
  EXPECT_TRUE(a->instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_TRUE(b->instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_TRUE(c->instanceFlags & INSTANCE_DEACTIVATED);
  // From the end: c comes back, then the walk meets b, active again, and stops there.
  b->instanceFlags &= ~INSTANCE_DEACTIVATED;
  Call("instance_activate_layer", {Num(l->id)});
  EXPECT_FALSE(c->instanceFlags & INSTANCE_DEACTIVATED);
  // a lies before b in the list, so the walk from the end stopped without reaching it.
  EXPECT_TRUE(a->instanceFlags & INSTANCE_DEACTIVATED);
}

TEST_F(LayerTest, TargetRoomFallsBackToTheCurrentRoomForAnUnknownIndex) {
  CRoom* room = Room();
  CLayer* l = Layer_Create(room, 0, "here");
  Call("layer_set_target_room", {Num(4242)});
  // The index is stored as given, even though no such room exists; the fallback happens when a
  // layer is looked up.
  EXPECT_EQ(4242, CallNum("layer_get_target_room"));
  EXPECT_EQ(l->id, CallNum("layer_get_id", {Str("here")}));
  Call("layer_reset_target_room");
  // -1 means that no target room is set.
  EXPECT_EQ(-1, CallNum("layer_get_target_room"));
}

}  // namespace
}  // namespace layertest
