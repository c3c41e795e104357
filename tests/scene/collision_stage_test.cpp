// The Collision stage: pairs found through the tree or the collision-pair list get their
// events both ways once per stage, the solid rule puts instances back, and the tree keeps
// only the instances that can collide.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "collision_fixture.h"
#include "scene/current_room.h"
#include "scene/instance_commands.h"
#include "scene/rtree.h"
#include "scene/var_internal.h"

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

// ---- the position builtins ----------------------------------------------------------------------------------
// x and y as scripts write them: a new coordinate moves the box, and the stage right after
// meets the instance where it now is; the same coordinate leaves everything as it was,
// except on an instance with a skeleton, whose box follows its animation and is made again.
struct PositionCase {
  const char* name;
  bool writesY;       // else x
  const char* text;   // the value as a text, else `number`
  double number;
  bool skeleton;
  float x, y;         // where o_b's instance is then
  bool boxDirty;      // its box waits to be made again
  bool meets;         // the stage after finds it on o_a's instance
};

class PositionSetterTest : public CollisionStageTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionSetterTest, MovesTheBoxOnlyWhenTheCoordinateChanges) {
  const PositionCase& c = GetParam();
  LoadPair();
  CInstance* a = Make(0, 0, 0);
  CInstance* b = Make(1, 50, 0);
  HandleCollision();
  ASSERT_TRUE(Take().empty());
  ASSERT_FALSE(b->instanceFlags & INSTANCE_BBOX_DIRTY);
  RValue v;
  if (c.text) RValue_MakeString(&v, c.text); else RValue_MakeReal(&v, c.number);
  if (c.skeleton) b->skeleton = b;  // stands for a state: only its presence is asked here
  EXPECT_TRUE(c.writesY ? SV_Y(b, ARRAY_INDEX_NONE, &v) : SV_X(b, ARRAY_INDEX_NONE, &v));
  RValue_Free(&v);
  const bool dirty = (b->instanceFlags & INSTANCE_BBOX_DIRTY) != 0;
  b->skeleton = nullptr;
  EXPECT_EQ(c.x, b->x);
  EXPECT_EQ(c.y, b->y);
  EXPECT_EQ(c.boxDirty, dirty);
  HandleCollision();
  EXPECT_EQ(c.meets ? 1 : 0, Count(Take(), "o_a.Collision1" + Id(a)));
  EXPECT_EQ(static_cast<int32_t>(c.x), b->bbox[0]);  // the box is where the instance is
  EXPECT_EQ(static_cast<int32_t>(c.y), b->bbox[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, PositionSetterTest,
    ::testing::Values(PositionCase{"NewX", false, nullptr, 5, false, 5, 0, true, true},
                      PositionCase{"NewXAsText", false, "4", 0, false, 4, 0, true, true},
                      PositionCase{"NewY", true, nullptr, 30, false, 50, 30, true, false},
                      PositionCase{"SameX", false, nullptr, 50, false, 50, 0, false, false},
                      PositionCase{"SameXAsText", false, "50", 0, false, 50, 0, false, false},
                      PositionCase{"SameY", true, nullptr, -0.0, false, 50, 0, false, false},
                      PositionCase{"SameXWithSkeleton", false, nullptr, 50, true, 50, 0, true, false},
                      PositionCase{"SameYWithSkeleton", true, nullptr, 0, true, 50, 0, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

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


// ---- the pair list with and without the sweep -------------------------------------------------------
// The sweep must give the very events, in the very order, with the very outcomes of the walk
// that tests every pair, whatever the events do to the instances while the stage runs.
enum class HitAction { Log, PushOther, MoveSelf, DestroyOther, DestroySelf, Spawn, ChangeOther, Deactivate, Mix };

HitAction g_action = HitAction::Log;
int64_t g_baseId = 0;
int g_hits = 0;

std::string Rel(const CInstance* i) { return std::to_string(int64_t(i->id) - g_baseId); }

void Hit(CInstance* self, CInstance* other) {
  ++g_hits;
  const char* owner = Object_Name(g_Event.object);
  eventtest::g_log.push_back(std::string(owner ? owner : "?") + " " + Rel(self) + "@" + std::to_string(int(self->x)) +
                             "," + std::to_string(int(self->y)) + " meets " + Rel(other) + "@" +
                             std::to_string(int(other->x)) + "," + std::to_string(int(other->y)));
  HitAction action = g_action;
  if (action == HitAction::Mix) action = HitAction(1 + (g_hits * 7 + int(self->id - g_baseId) * 3) % 7);
  switch (action) {
    case HitAction::Log: break;
    case HitAction::PushOther: other->SetPosition(other->x + 23, other->y + 7); break;
    case HitAction::MoveSelf: self->SetPosition(self->x - 31, self->y + 13); break;
    case HitAction::DestroyOther: if (g_hits % 3 == 0) Instance_Destroy(other); break;
    case HitAction::DestroySelf: if (g_hits % 4 == 0) Instance_Destroy(self); break;
    case HitAction::Spawn: if (g_hits % 4 == 0 && g_hits < 300) Command_InstanceCreate(self->x + 5, self->y, other->objectIndex); break;
    case HitAction::ChangeOther: if (g_hits % 3 == 0) Command_InstanceChange(other, g_hits % 2 ? 2 : 0, false); break;
    case HitAction::Deactivate:
      if (g_hits % 5 == 0) Instance_DeactivateTarget(self, other, other->id);
      if (g_hits % 7 == 0) Instance_ActivateAll();
      break;
    case HitAction::Mix: break;
  }
}

struct SweepCase {
  const char* name;
  HitAction action;
  bool solid;
};

class CollisionSweepTest : public CollisionStageTest, public ::testing::WithParamInterface<SweepCase> {
protected:
  // The log of four frames and the instances left, all instance ids relative to the first.
  V Run(bool sweep) {
    Reset();
    Collision_ResetTree();
    eventtest::g_log.clear();
    g_CollisionMode.tree = false;
    Collision_SetSweep(sweep);
    g_action = GetParam().action;
    g_hits = 0;
    eventtest::Game g;
    g_sprites[0] = Box(12, 12);
    g_sprites[1] = Box(300, 6);   // a few very wide boxes
    datafile::ObjectRecord a = Obj("o_a", 0, GetParam().solid);
    a.events.push_back({EVENT_COLLISION, 1, g.Code("a_hits_b", Hit)});
    a.events.push_back({EVENT_COLLISION, 0, g.Code("a_hits_a", Hit)});
    datafile::ObjectRecord b = Obj("o_b", 0);
    b.events.push_back({EVENT_COLLISION, 0, g.Code("b_hits_a", Hit)});
    datafile::ObjectRecord c = Obj("o_c", 0);
    c.events.push_back({EVENT_COLLISION, 1, g.Code("c_hits_b", Hit)});
    EXPECT_EQ(0, g.Object(a));
    EXPECT_EQ(1, g.Object(b));
    EXPECT_EQ(2, g.Object(c));
    EXPECT_EQ("", Load(g));
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
      seed = seed * 1103515245u + 12345u;
      return int((seed >> 8) % uint32_t(range));
    };
    for (int k = 0; k < 150; ++k) {
      CInstance* i = Make(k % 3 == 2 ? 1 : k % 3, float(next(260)), float(next(260)));
      if (k == 0) g_baseId = i->id;
      if (k % 40 == 1) i->spriteIndex = 1, i->instanceFlags |= INSTANCE_BBOX_DIRTY;
      i->SetHSpeed(float(next(9) - 4));
      i->SetVSpeed(float(next(9) - 4));
    }
    for (int frame = 0; frame < 4; ++frame) {
      eventtest::g_log.push_back("frame " + std::to_string(frame));
      DoAFrame();
    }
    for (CInstance* i = Room_ActiveList()->head; i; i = i->next)
      eventtest::g_log.push_back("left " + Rel(i) + " " + std::to_string(i->objectIndex) + " " +
                                 std::to_string(i->x) + "," + std::to_string(i->y));
    Collision_SetSweep(true);
    return Take();
  }
};

TEST_P(CollisionSweepTest, SameEventsInTheSameOrderAsTheWalkOfEveryPair) {
  const V walked = Run(false);
  const V swept = Run(true);
  EXPECT_GT(g_hits, 20);   // the case really collides
  for (size_t k = 0; k < std::min(walked.size(), swept.size()); ++k) ASSERT_EQ(walked[k], swept[k]) << "line " << k;
  EXPECT_EQ(walked.size(), swept.size());
}

INSTANTIATE_TEST_SUITE_P(
    Actions, CollisionSweepTest,
    ::testing::Values(SweepCase{"LogOnly", HitAction::Log, false}, SweepCase{"PushOther", HitAction::PushOther, false},
                      SweepCase{"MoveSelf", HitAction::MoveSelf, false},
                      SweepCase{"DestroyOther", HitAction::DestroyOther, false},
                      SweepCase{"DestroySelf", HitAction::DestroySelf, false},
                      SweepCase{"Spawn", HitAction::Spawn, false},
                      SweepCase{"ChangeOther", HitAction::ChangeOther, false},
                      SweepCase{"Deactivate", HitAction::Deactivate, false},
                      SweepCase{"Solid", HitAction::Log, true}, SweepCase{"MixSolid", HitAction::Mix, true},
                      SweepCase{"Mix", HitAction::Mix, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace collisiontest
