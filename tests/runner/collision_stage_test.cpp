// The Collision stage: pairs found through the tree or the collision-pair list get their
// events both ways once per stage, the solid rule puts instances back, and the tree keeps
// only the instances that can collide.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "collision_fixture.h"
#include "scene/rtree.h"

namespace collisiontest {
namespace {

using V = std::vector<std::string>;

std::string Id(const CInstance* i) { return " #" + std::to_string(i->id); }

int Count(const V& log, const std::string& line) { return static_cast<int>(std::count(log.begin(), log.end(), line)); }

class CollisionStageTest : public CollisionGameTest {
protected:
  // o_a (index 0) and o_b (index 1), each with a Collision event against the other.
  void LoadPair(bool aSolid = false, int32_t bSprite = 0) {
    g_sprites[0] = Box(10, 10);
    datafile::ObjectRecord a = Obj("o_a", 0, aSolid);
    a.events.push_back({EVENT_COLLISION, 1, game.Code("a_hits_b")});
    datafile::ObjectRecord b = Obj("o_b", bSprite);
    b.events.push_back({EVENT_COLLISION, 0, game.Code("b_hits_a")});
    ASSERT_EQ(0, game.Object(a));
    ASSERT_EQ(1, game.Object(b));
    ASSERT_EQ("", Load(game));
  }
  eventtest::Game game;
};

class CollisionStageModes : public CollisionStageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CollisionStageModes, OverlappingPairGetsBothEventsOncePerStage) {
  g_CollisionMode.tree = GetParam();
  LoadPair();
  CInstance* a = Make(0, 0, 0);
  CInstance* b = Make(1, 5, 5);
  CInstance* far = Make(1, 200, 200);
  Take();
  for (int stage = 1; stage <= 3; ++stage) {
    HandleCollision();
    const V log = Take();
    EXPECT_EQ(1, Count(log, "o_a.Collision1" + Id(a))) << stage;
    EXPECT_EQ(1, Count(log, "o_b.Collision0" + Id(b))) << stage;
    EXPECT_EQ(2u, log.size()) << stage;  // nothing for the far instance
  }
  (void)far;
}

TEST_P(CollisionStageModes, SolidInstanceEndsTheFrameAtItsPreviousPosition) {
  g_CollisionMode.tree = GetParam();
  LoadPair(/*aSolid=*/true);
  CInstance* wall = Make(0, 0, 0);
  CInstance* mover = Make(1, 20, 0);
  mover->SetHSpeed(-15);  // fast enough to pass through the wall from inside it
  Take();
  DoAFrame();
  EXPECT_EQ(20.0f, mover->x);  // moved into the wall, put back, stepped again, put back
  EXPECT_EQ(0.0f, wall->x);
  const V log = Take();
  EXPECT_EQ(1, Count(log, "o_b.Collision0" + Id(mover)));
  mover->SetHSpeed(5);  // moving away: no collision, free to go
  DoAFrame();
  EXPECT_EQ(25.0f, mover->x);
  EXPECT_TRUE(Take().empty());
}

// Without the collision tree the stage walks the pair list, which is then built whatever
// the header's feature bits say.
TEST_F(CollisionStageTest, PairListIsBuiltWithoutTheTreeWhateverTheFeatureBits) {
  g_CollisionMode.tree = false;
  game.writer.gen8().featureFlags = 0;
  LoadPair();
  CInstance* a = Make(0, 0, 0);
  CInstance* b = Make(1, 5, 5);
  Take();
  HandleCollision();
  const V log = Take();
  EXPECT_EQ(1, Count(log, "o_a.Collision1" + Id(a)));
  EXPECT_EQ(1, Count(log, "o_b.Collision0" + Id(b)));
}

INSTANTIATE_TEST_SUITE_P(TreeAndPairList, CollisionStageModes, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Tree" : "PairList"; });

int32_t g_spawnObject = -1;
void SpawnOnHit(CInstance* self, CInstance* other) {
  eventtest::LogHandler(self, other);
  Room_AddInstance(self->x, self->y, g_spawnObject);
}

TEST_F(CollisionStageTest, InstanceMadeInACollisionEventWaitsForTheNextStage) {
  g_CollisionMode.tree = false;
  g_sprites[0] = Box(10, 10);
  datafile::ObjectRecord a = Obj("o_a", 0);
  a.events.push_back({EVENT_COLLISION, 1, game.Code("a_spawns", SpawnOnHit)});
  datafile::ObjectRecord b = Obj("o_b", 0);
  b.events.push_back({EVENT_COLLISION, 0, game.Code("b_hits_a")});
  game.Object(a);
  g_spawnObject = game.Object(b);
  ASSERT_EQ("", Load(game));
  CInstance* first = Make(0, 0, 0);
  Make(1, 0, 0);
  Take();
  HandleCollision();
  const V log = Take();
  EXPECT_EQ(1, Count(log, "o_a.Collision1" + Id(first)));  // the spawned one is not met
  EXPECT_EQ(2u, log.size());
  HandleCollision();
  EXPECT_EQ(2, Count(Take(), "o_a.Collision1" + Id(first)));  // now both o_b instances
}

bool CollectAll(CInstance* i, void* c) {
  static_cast<std::set<CInstance*>*>(c)->insert(i);
  return true;
}

std::set<CInstance*> InTree() {
  std::set<CInstance*> found;
  if (RTree* t = Collision_Tree()) t->Search({-100000, -100000, 100000, 100000}, CollectAll, &found);
  return found;
}

TEST_F(CollisionStageTest, InstanceWithoutSpriteIsNeverInTheTree) {
  LoadPair(false, /*bSprite=*/-1);
  CInstance* a = Make(0, 0, 0);
  CInstance* b = Make(1, 5, 5);
  Take();
  HandleCollision();
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ((std::set<CInstance*>{a}), InTree());
  EXPECT_TRUE(a->instanceFlags & INSTANCE_IN_TREE);
  EXPECT_FALSE(b->instanceFlags & INSTANCE_IN_TREE);
  EXPECT_EQ(1, Collision_PrepareQuery(1));  // marks o_b, still leaves b out
  EXPECT_EQ((std::set<CInstance*>{a}), InTree());
}

TEST_F(CollisionStageTest, TreeFollowsMovesAndForgetsDestroyedInstances) {
  LoadPair();
  CInstance* a = Make(0, 0, 0);
  CInstance* b = Make(1, 100, 100);
  HandleCollision();
  ASSERT_EQ((std::set<CInstance*>{a, b}), InTree());
  a->SetPosition(300, 300);
  Collision_FlushChanged();
  std::set<CInstance*> near;
  Collision_Tree()->Search({295, 295, 305, 305}, CollectAll, &near);
  EXPECT_EQ((std::set<CInstance*>{a}), near);
  b->instanceFlags |= INSTANCE_DESTROYED;
  Room_RemoveDestroyed();
  EXPECT_EQ((std::set<CInstance*>{a}), InTree());
  HandleCollision();  // the deleted instance left both lists: nothing dangles
}

TEST_F(CollisionStageTest, PrepareQueryAnswers) {
  g_sprites[0] = Box(10, 10);
  game.Object(Obj("o_plain", 0));   // 0: no collision events, has instances
  game.Object(Obj("o_empty", 0));   // 1: no instances
  ASSERT_EQ("", Load(game));
  CInstance* p = Make(0, 0, 0);
  EXPECT_EQ(2, Collision_PrepareQuery(p->id));
  EXPECT_EQ(-1, Collision_PrepareQuery(57));  // no such object
  EXPECT_EQ(-1, Collision_PrepareQuery(1));
  EXPECT_FALSE(p->instanceFlags & INSTANCE_IN_TREE);
  EXPECT_EQ(1, Collision_PrepareQuery(0));
  EXPECT_TRUE(p->instanceFlags & INSTANCE_IN_TREE);
  EXPECT_TRUE(Object_Find(0)->flags & OBJECT_TREE_MARK);
  EXPECT_EQ(1, Collision_PrepareQuery(-3));
  EXPECT_TRUE(Collision_AllInTree());
  g_CollisionMode.tree = false;
  EXPECT_EQ(2, Collision_PrepareQuery(0));
}

}  // namespace
}  // namespace collisiontest
