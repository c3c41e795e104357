// The layer data model: layer order by depth, depth changes and merging, lookups, element
// order within a layer, destruction and tilemap resizing.
#include <gtest/gtest.h>

#include "layer_fixture.h"

namespace layertest {
namespace {

using Ids = std::vector<int32_t>;

// Drives the layer calls directly on one bare room and reads its lists back. Room() makes that
// room on first use and the fixture owns it, so layers and elements a test adds go with it. Order
// is checked by comparing the ids from LayerIds and ElementIds, which follow the linked lists from
// first to last. Instance() only enters an instance in the id table, so its place on a layer comes
// from the call under test. Ids are copied out before calls that may free a layer or element,
// because the pointers are no use afterwards.
TEST_F(LayerTest, LayersOfEqualDepthListInInsertionOrderAfterShallowerOnes) {
  CRoom* room = Room();
  CLayer* a = Layer_Create(room, 100, "a");
  CLayer* b = Layer_Create(room, 0, "b");
  CLayer* c = Layer_Create(room, 100, "c");
  EXPECT_EQ((Ids{b->id, a->id, c->id}), LayerIds(room));
}

TEST_F(LayerTest, SetDepthGoesFirstAmongSmallerDepthAndLastAmongGreater) {
  CRoom* room = Room();
  CLayer* d0 = Layer_Create(room, 0, "d0");
  CLayer* d100 = Layer_Create(room, 100, "d100");
  CLayer* d200 = Layer_Create(room, 200, "d200");
  // Coming down from 200, the layer lands ahead of d100, whereas one newly created at 100 would
  // land behind it.
  Layer_SetDepth(room, d200, 100, false);
  EXPECT_EQ((Ids{d0->id, d200->id, d100->id}), LayerIds(room));
  // Coming up from 0, the layer lands behind both others at 100: the side it comes from settles
  // the tie.
  Layer_SetDepth(room, d0, 100, false);
  EXPECT_EQ((Ids{d200->id, d100->id, d0->id}), LayerIds(room));
}

TEST_F(LayerTest, AutomaticLayersMergeOnlyWhenAsked) {
  for (bool merge : {true, false}) {
    SCOPED_TRACE(merge);
    CRoom* room = Room();
    CLayer* a = Layer_CreateAutomatic(room, 10);
    CLayer* b = Layer_CreateAutomatic(room, 20);
    // The fixture keeps instances registered until TearDown, so each pass needs ids of its own:
    // 100011 and 100012 when merging, 100001 and 100002 when not.
    CInstance* ia = Instance(100001 + 10 * merge);
    CInstance* ib = Instance(100002 + 10 * merge);
    Layer_AddInstanceToLayer(room, b, ib);
    Layer_AddInstanceToLayer(room, a, ia);
    const int32_t aId = a->id;
    // Depth 20 already has the automatic layer b. Merging appends a's element behind b's own and
    // removes a; without it two layers share the depth.
    Layer_SetDepth(room, a, 20, merge);
    if (merge) {
      EXPECT_EQ(nullptr, Layer_FindById(room, aId));
      EXPECT_EQ((Ids{b->id}), LayerIds(room));
      ASSERT_EQ(2, b->elements.count);
      EXPECT_EQ(ib->id, static_cast<CLayerInstanceElement*>(b->elements.first)->instanceId);
      EXPECT_EQ(ia->id, static_cast<CLayerInstanceElement*>(b->elements.last)->instanceId);
      EXPECT_EQ(b->id, ia->layer);
      // The element's back pointer has to follow the merge as well as the instance's layer id, or
      // it would point at the removed layer.
      EXPECT_EQ(b, b->elements.last->layer);
    } else {
      EXPECT_EQ(2u, LayerIds(room).size());
      EXPECT_EQ(aId, ia->layer);
    }
    // Room() only builds a room when room_ is null, and TearDown deletes whatever room_ holds, so
    // the pointer must be cleared with the delete.
    delete room_;
    room_ = nullptr;
  }
}

TEST_F(LayerTest, LookupsByNameIgnoreCaseAndByDepthHonourAutomaticOnly) {
  CRoom* room = Room();
  CLayer* named = Layer_Create(room, 5, "Background");
  // This unnamed layer is what a lookup by an empty or null name could wrongly match.
  Layer_Create(room, 5, nullptr);
  CLayer* deeper = Layer_CreateAutomatic(room, 6);
  EXPECT_EQ(named, Layer_FindByName(room, "background"));
  EXPECT_EQ(nullptr, Layer_FindByName(room, ""));
  EXPECT_EQ(nullptr, Layer_FindByName(room, nullptr));
  EXPECT_EQ(named, Layer_FindAtDepth(room, 5, false));
  // Two layers sit at depth 5 but neither is automatic, so the restricted search finds nothing.
  EXPECT_EQ(nullptr, Layer_FindAtDepth(room, 5, true));
  EXPECT_EQ(deeper, Layer_FindAtDepth(room, 6, true));
}

TEST_F(LayerTest, NewIdsFollowTheGreatestRoomLayerIdAndElementIdsNeverRepeat) {
  // Must be set before the first layer is made: new layers count on from it, giving 58 and then
  // 59.
  Layer_MaxRoomLayerId = 57;
  CRoom* room = Room();
  EXPECT_EQ(58, Layer_Create(room, 0, nullptr)->id);
  EXPECT_EQ(59, Layer_CreateAutomatic(room, 0)->id);
  const int32_t first = Layer_AddElement(room, Layer_FindById(room, 58), Layer_NewElement(LAYER_ELEMENT_SPRITE), false);
  // Deleting the room frees its elements but must not restart element numbering, so the next
  // room's element still gets a greater id.
  delete room_;
  room_ = nullptr;
  const int32_t second = Layer_AddElement(Room(), Layer_Create(Room(), 0, nullptr),
                                          Layer_NewElement(LAYER_ELEMENT_SPRITE), false);
  EXPECT_GT(second, first);
}

TEST_F(LayerTest, OtherElementsGoAfterActiveInstancesAndDeactivatedOnesGroupLast) {
  CRoom* room = Room();
  CLayer* l = Layer_Create(room, 0, "l");
  CInstance* a = Instance(100001);
  CInstance* off = Instance(100002);
  Layer_AddInstanceToLayer(room, l, a);
  const int32_t ea = l->elements.first->id;
  // A new sprite element goes directly behind the active instances, so the later s2 ends up ahead
  // of s1.
  const int32_t s1 = Layer_AddElement(room, l, Layer_NewElement(LAYER_ELEMENT_SPRITE), false);
  const int32_t s2 = Layer_AddElement(room, l, Layer_NewElement(LAYER_ELEMENT_SPRITE), false);
  EXPECT_EQ((Ids{ea, s2, s1}), ElementIds(l));

  off->instanceFlags |= INSTANCE_DEACTIVATED;
  Layer_AddInstanceToLayer(room, l, off);
  const int32_t eo = l->elements.last->id;
  EXPECT_EQ((Ids{ea, s2, s1, eo}), ElementIds(l));
  // Deactivating the first instance moves its element after every other.
  a->instanceFlags |= INSTANCE_DEACTIVATED;
  // Changing the flag moves nothing by itself; this call reads it and relinks the element.
  Layer_UpdateInstanceActivation(room, a);
  EXPECT_EQ((Ids{s2, s1, eo, ea}), ElementIds(l));
  a->instanceFlags &= ~INSTANCE_DEACTIVATED;
  // Reactivation puts the element back at the front, while the one still deactivated stays last.
  Layer_UpdateInstanceActivation(room, a);
  EXPECT_EQ((Ids{ea, s2, s1, eo}), ElementIds(l));
}

TEST_F(LayerTest, EmptiedAutomaticLayerGoesOnlyWhenDestroyedById) {
  CRoom* room = Room();
  CLayer* target = Layer_Create(room, 0, "target");
  CLayer* a = Layer_CreateAutomatic(room, 3);
  const int32_t aId = a->id;
  const int32_t moved = Layer_AddElement(room, a, Layer_NewElement(LAYER_ELEMENT_SPRITE), false);
  // Moving the only element out leaves the automatic layer standing, empty.
  Layer_MoveElement(room, Layer_FindElement(room, moved), target);
  EXPECT_NE(nullptr, Layer_FindById(room, aId));
  EXPECT_EQ(target->id, Layer_FindElement(room, moved)->layer->id);

  const int32_t gone = Layer_AddElement(room, a, Layer_NewElement(LAYER_ELEMENT_SPRITE), false);
  Layer_DestroyElementById(room, gone, true, false);
  EXPECT_EQ(nullptr, Layer_FindById(room, aId));
  EXPECT_EQ(nullptr, Layer_FindElement(room, gone));
}

TEST_F(LayerTest, ManyElementsStayFindableAcrossMapGrowth) {
  CRoom* room = Room();
  CLayer* l = Layer_Create(room, 0, "l");
  std::vector<int32_t> ids;
  for (int k = 0; k < 300; ++k) ids.push_back(Layer_AddElement(room, l, Layer_NewElement(LAYER_ELEMENT_TILE), false));
  for (int32_t id : ids) ASSERT_NE(nullptr, Layer_FindElement(room, id)) << id;
  // Removing every second id leaves each survivor next to a removed one, so a removal that lost
  // other entries would show.
  for (size_t k = 0; k < ids.size(); k += 2) Layer_DestroyElementById(room, ids[k], false, false);
  for (size_t k = 0; k < ids.size(); ++k) EXPECT_EQ(k % 2 == 1, Layer_FindElement(room, ids[k]) != nullptr) << k;
}

TEST_F(LayerTest, ResizeTilemapKeepsTheCommonCellsAndNeverGoesBelowOneCell) {
  auto* t = static_cast<CLayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
  Layer_ResizeTilemap(t, 4, 3);
  // Each cell encodes its place: row 1, column 0 holds 11 and row 2, column 1 holds 22.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) t->data[y * 4 + x] = uint32_t(10 * y + x + 1);
  // The row length changes from 4 to 2, so cells must be copied row by row; a flat copy would
  // begin 1, 2, 3, 4. The two added rows are zero.
  Layer_ResizeTilemap(t, 2, 5);
  ASSERT_EQ(2, t->width);
  ASSERT_EQ(5, t->height);
  const std::vector<uint32_t> want = {1, 2, 11, 12, 21, 22, 0, 0, 0, 0};
  EXPECT_EQ(want, std::vector<uint32_t>(t->data, t->data + 10));
  // Zero is raised to one in both directions, and the cell at the origin keeps its value 1.
  Layer_ResizeTilemap(t, 0, 0);
  EXPECT_EQ(1, t->width);
  EXPECT_EQ(1, t->height);
  EXPECT_EQ(1u, t->data[0]);
  CRoom* room = Room();
  Layer_AddElement(room, Layer_Create(room, 0, nullptr), t, false);  // the room frees it
}

TEST_F(LayerTest, DestroyingALayerDestroysItsInstancesOnce) {
  CRoom* room = Room();
  CLayer* l = Layer_Create(room, 0, "doomed");
  CInstance* i = Instance(100001);
  Layer_AddInstanceToLayer(room, l, i);
  Layer_AddElement(room, l, Layer_NewElement(LAYER_ELEMENT_BACKGROUND), false);
  const int32_t id = l->id;
  Layer_Destroy(room, id);
  EXPECT_EQ(nullptr, Layer_FindById(room, id));
  // The instance can still be read here because the fixture holds it and deletes it in TearDown;
  // destroying the layer only changes its flags.
  EXPECT_EQ(0u, i->instanceFlags & INSTANCE_ON_LAYER);
  EXPECT_NE(0u, i->instanceFlags & INSTANCE_DESTROYED);
  Layer_Destroy(room, id);  // gone: nothing
}

TEST_F(LayerTest, InstancesGoToTheAutomaticLayerOfTheirTruncatedDepthAndFollowDepthChanges) {
  CRoom* room = Room();
  // 10.7 is cut to 10 for the layer, and the instance's own depth is rewritten to match.
  CInstance* i = Instance(100001, 10.7f);
  Layer_AddInstance(room, i);
  CLayer* l = Layer_FindById(room, i->layer);
  ASSERT_NE(nullptr, l);
  EXPECT_TRUE(l->automatic);
  EXPECT_EQ(10, l->depth);
  EXPECT_EQ(10.0f, i->depth);
  Layer_AddInstance(room, i);  // already on a layer: nothing
  EXPECT_EQ(1, l->elements.count);

  // Close by and alone: the whole layer moves.
  const int32_t id = l->id;
  i->depth = 25;
  Layer_InstanceDepthChanged(room, i);
  EXPECT_EQ(id, i->layer);
  EXPECT_EQ(25, l->depth);
  // Far away: the instance moves to the layer of its depth, the emptied one goes.
  i->depth = 80;
  // The instance is alone on its layer both times, so distance decides: the step of 15 from 10 to
  // 25 kept the layer, the step of 55 from 25 to 80 does not.
  Layer_InstanceDepthChanged(room, i);
  EXPECT_EQ(nullptr, Layer_FindById(room, id));
  ASSERT_NE(nullptr, Layer_FindById(room, i->layer));
  EXPECT_EQ(80, Layer_FindById(room, i->layer)->depth);
}

TEST_F(LayerTest, AnElementHoldingAnotherInstanceOfTheSameIdIsNotTakenOver) {
  CRoom* room = Room();
  CLayer* l = Layer_Create(room, 0, "l");
  CInstance* i = Instance(100001);
  Layer_AddInstanceToLayer(room, l, i);
  // A second instance record with the same id (a copy not yet registered) is refused.
  CInstance twin(0, 0, 100001, -1, false);
  // The twin lives on the stack, so an element that took it over would be left with a dangling
  // pointer once the test body ends.
  Layer_AddInstanceToLayer(room, l, &twin);
  EXPECT_EQ(1, l->elements.count);
  EXPECT_EQ(0u, twin.instanceFlags & INSTANCE_ON_LAYER);
}

}  // namespace
}  // namespace layertest
