// The physics world on its own: the frame step's sub-steps, gravity waking bodies, the
// 32-bit collision filter, contacts merged per fixture pair, fixture definitions, joint
// values and the particle groups.
#include <gtest/gtest.h>

#include <cmath>

#include "core/builtins.h"
#include "core/error.h"
#include "core/instance.h"
#include "physics/physics.h"
#include "physics/physics_internal.h"
#include "physics/physics_particles.h"

namespace {

// A world of scale 0.1 and the given update speed, with helpers to add bodies that carry
// no instance.
class WorldTest : public ::testing::Test {
protected:
  void TearDown() override { Physics_FreeAll(); }

  static b2Body* AddBox(CPhysicsWorld& w, b2BodyType type, float x, float y, float hw, float hh,
                        uint32_t category = 1, uint32_t mask = 0xffffffffu) {
    b2BodyDef bd;
    bd.type = type;
    bd.position.Set(x, y);
    b2Body* b = w.world->CreateBody(&bd);
    b2PolygonShape box;
    box.SetAsBox(hw, hh);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.density = type == b2_dynamicBody ? 1.0f : 0.0f;
    fd.userData.pointer = Physics_PackFilter(category, mask);
    b->CreateFixture(&fd);
    return b;
  }
};

// ---- the frame step ---------------------------------------------------------------------
struct StepCase {
  int32_t updateSpeed, rate;
  bool paused;
  float seconds;  // simulated time the frame adds up to
};

class StepTest : public WorldTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, AFrameStepsWholeSubStepsAndAShortenedLastOne) {
  const StepCase c = GetParam();
  CPhysicsWorld w(0.1f, c.updateSpeed);
  w.paused = c.paused;
  b2Body* ball = AddBox(w, b2_dynamicBody, 0, 0, 1, 1);
  w.Update(c.rate, false);
  // Gravity 10 downwards, no damping: the velocity tells the time stepped.
  EXPECT_NEAR(10.0f * c.seconds, ball->GetLinearVelocity().y, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Rates, StepTest,
                         ::testing::Values(StepCase{60, 60, false, 1.0f / 60}, StepCase{60, 30, false, 2.0f / 60},
                                           StepCase{60, 50, false, 1.2f / 60}, StepCase{30, 60, false, 0.5f / 30},
                                           StepCase{0, 30, false, 0.0f}, StepCase{60, 0, false, 0.0f},
                                           StepCase{60, -5, false, 0.0f}, StepCase{60, 30, true, 0.0f}));

TEST_F(WorldTest, ForcesActOnEverySubStepOfTheFrameAndAreClearedAfterIt) {
  CPhysicsWorld w(0.1f, 60);
  w.SetGravity(0, 0);
  b2Body* b = AddBox(w, b2_dynamicBody, 0, 0, 0.5f, 0.5f);  // mass 1
  b->ApplyForceToCenter(b2Vec2(6, 0), true);
  w.Update(30, false);  // two sub-steps of 1/60 s
  EXPECT_NEAR(6.0f * 2.0f / 60.0f, b->GetLinearVelocity().x, 1e-4f);
  w.Update(30, false);
  EXPECT_NEAR(6.0f * 2.0f / 60.0f, b->GetLinearVelocity().x, 1e-4f);
}

TEST_F(WorldTest, GravityWakesSleepingDynamicBodiesUnlessItIsZero) {
  CPhysicsWorld w(0.1f, 60);
  b2Body* b = AddBox(w, b2_dynamicBody, 0, 0, 1, 1);
  b->SetAwake(false);
  w.SetGravity(0, 0);
  EXPECT_FALSE(b->IsAwake());
  w.SetGravity(0, 0.1f);
  EXPECT_TRUE(b->IsAwake());
}

// ---- the 32-bit collision filter ----------------------------------------------------------------
struct FilterCase {
  uint32_t categoryA, maskA, categoryB, maskB;
  int16_t groupA, groupB;
  bool touch;
};

class FilterTest : public WorldTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTest, OverlappingBodiesTouchOnlyWhenEachAcceptsTheOther) {
  const FilterCase c = GetParam();
  CPhysicsWorld w(0.1f, 60);
  w.SetGravity(0, 0);
  b2Body* a = AddBox(w, b2_dynamicBody, 0, 0, 1, 1, c.categoryA, c.maskA);
  b2Body* b = AddBox(w, b2_dynamicBody, 0.5f, 0, 1, 1, c.categoryB, c.maskB);
  Physics_SetFixtureFilter(a->GetFixtureList(), c.categoryA, c.maskA, c.groupA);
  Physics_SetFixtureFilter(b->GetFixtureList(), c.categoryB, c.maskB, c.groupB);
  w.world->Step(1.0f / 60, 10, 10);
  bool touching = false;
  for (b2Contact* k = w.world->GetContactList(); k; k = k->GetNext()) touching = touching || k->IsTouching();
  EXPECT_EQ(c.touch, touching);
}

INSTANTIATE_TEST_SUITE_P(
    Categories, FilterTest,
    ::testing::Values(
        // Bits beyond Box2D's own 16: bit 20 and bit 31 are categories like any other.
        FilterCase{1u << 20, 1u << 31, 1u << 31, 1u << 20, 0, 0, true},
        // Bit 20 set on one side only: A wants B, B does not want A.
        FilterCase{1u << 20, 1u << 21, 1u << 21, 0, 0, 0, false},
        FilterCase{1u << 20, 1u << 21, 1u << 21, 1u << 4, 0, 0, false},
        // Category 0 and mask 0 (an object without Collision events) touch nothing...
        FilterCase{0, 0, 1, 0xffffffffu, 0, 0, false},
        // ...unless a shared positive group says so; a shared negative group never touches.
        FilterCase{0, 0, 0, 0, 3, 3, true}, FilterCase{1, 1, 1, 1, -2, -2, false}));

// ---- contacts --------------------------------------------------------------------------------
TEST_F(WorldTest, AFixturePairCollectsOneEntryWithAManifoldPerSubStep) {
  CPhysicsWorld w(0.1f, 120);
  w.world->SetAllowSleeping(false);  // a sleeping body's contacts are not solved
  AddBox(w, b2_staticBody, 0, 2, 5, 1);
  b2Body* box = AddBox(w, b2_dynamicBody, 0, 0.5f, 0.5f, 0.5f);
  for (int k = 0; k < 60; ++k) w.Update(60, false);  // settled on the floor
  w.world->Step(1.0f / 120, 10, 10);
  w.world->Step(1.0f / 120, 10, 10);
  ASSERT_EQ(1u, w.Contacts().size());
  EXPECT_EQ(2, w.Contacts()[0].count);
  EXPECT_NEAR(0.5f, box->GetPosition().y, 0.02f);
  // The entry names the pair either way round; a forgotten fixture leaves its side empty.
  w.ForgetFixture(box->GetFixtureList());
  const ContactEntry& e = w.Contacts()[0];
  EXPECT_TRUE(e.a == nullptr || e.b == nullptr);
  w.DispatchContacts();
  EXPECT_TRUE(w.Contacts().empty());
}

// ---- bodies written back into their instances -------------------------------------------
// A body carrying an instance (object index -1: no object, so no events), as the bench's.
struct BodyInstance {
  BodyInstance(CPhysicsWorld& w, b2BodyType type, float x, float y) : instance(x * 10.0f, y * 10.0f, 100001, -1, false) {
    b2BodyDef bd;
    bd.type = type;
    bd.position.Set(x, y);
    bd.userData.pointer = reinterpret_cast<uintptr_t>(&instance);
    b2Body* b = w.world->CreateBody(&bd);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.density = type == b2_dynamicBody ? 1.0f : 0.0f;
    fd.userData.pointer = Physics_PackFilter(1, 0xffffffffu);
    instance.physicsObject = new CPhysicsObject(b, &w, 0, 0.0f, 0.0f);
    instance.physicsObject->AddFixture(b->CreateFixture(&fd));
    body = b;
  }
  // The body goes with its instance: the world, destroyed later, must not find a body
  // whose instance is gone.
  ~BodyInstance() {
    delete instance.physicsObject;
    instance.physicsObject = nullptr;
  }
  CInstance instance;
  b2Body* body = nullptr;
};

TEST_F(WorldTest, OnlyInstancesWhoseBodyMovedOrTurnedAreWrittenAndMarked) {
  CPhysicsWorld w(0.1f, 60);
  BodyInstance floor(w, b2_staticBody, 0, 3);
  BodyInstance resting(w, b2_dynamicBody, 0, 2);
  BodyInstance falling(w, b2_dynamicBody, 8, -20);
  for (int k = 0; k < 30; ++k) w.Update(60, false);
  // The resting box and the floor are where their bodies are; the falling one still falls.
  for (BodyInstance* b : {&floor, &resting, &falling}) b->instance.instanceFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
  resting.body->SetAwake(false);
  const float fallingY = falling.instance.y;
  w.Update(60, false);
  EXPECT_EQ(0u, floor.instance.instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_EQ(0u, resting.instance.instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_NE(0u, falling.instance.instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_GT(falling.instance.y, fallingY);
  // A position something else gave the instance is put back to the body's.
  resting.instance.x += 5;
  w.Update(60, false);
  EXPECT_FLOAT_EQ(resting.body->GetPosition().x * 10.0f, resting.instance.x);
  EXPECT_NE(0u, resting.instance.instanceFlags & INSTANCE_BBOX_DIRTY);
  // A turned body turns its instance.
  resting.instance.instanceFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
  resting.body->SetTransform(resting.body->GetPosition(), 0.5f);
  w.Update(60, false);
  EXPECT_FLOAT_EQ(0.5f * -180.0f / 3.14159265f, resting.instance.imageAngle);
  EXPECT_NE(0u, resting.instance.instanceFlags & INSTANCE_BBOX_DIRTY);
}

TEST_F(WorldTest, ATouchingPairOfInstancesWithoutCollisionEventsIsNotRecorded) {
  CPhysicsWorld w(0.1f, 60);
  BodyInstance floor(w, b2_staticBody, 0, 3);
  BodyInstance box(w, b2_dynamicBody, 0, 2);
  w.world->Step(1.0f / 60, 10, 10);
  bool touching = false;
  for (b2Contact* k = w.world->GetContactList(); k; k = k->GetNext()) touching = touching || k->IsTouching();
  ASSERT_TRUE(touching);
  EXPECT_TRUE(w.Contacts().empty());
}

TEST_F(WorldTest, AnEntryKeepsAtMostEightManifolds) {
  ContactEntry e;
  b2Manifold m{};
  b2WorldManifold wm{};
  for (int k = 0; k < 10; ++k) e.AddManifold(m, wm);
  EXPECT_EQ(kMaxContactManifolds, e.count);
}

// ---- fixture definitions --------------------------------------------------------------------
TEST_F(WorldTest, FixtureIdsCountUpAndAreNeverReused) {
  CPhysicsFixture* first = PhysicsFixture_Create();
  EXPECT_EQ(1, first->id);
  EXPECT_TRUE(PhysicsFixture_Delete(1));
  EXPECT_FALSE(PhysicsFixture_Delete(1));
  EXPECT_EQ(2, PhysicsFixture_Create()->id);
  EXPECT_EQ(nullptr, PhysicsFixture_Find(1));
}

TEST_F(WorldTest, PolygonPointsMustTurnClockwiseOnScreen) {
  QuietErrorScope quiet;
  CPhysicsFixture* f = PhysicsFixture_Create();
  f->SetPolygonShape();
  const float square[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (const auto& p : square) EXPECT_TRUE(f->AddPoint(p[0], p[1]));
  // Again from none, the other way round: the third point already fails.
  f->SetPolygonShape();
  EXPECT_TRUE(f->points.empty());
  EXPECT_TRUE(f->AddPoint(0, 10));
  EXPECT_TRUE(f->AddPoint(10, 10));
  EXPECT_FALSE(f->AddPoint(10, 0));
}

TEST_F(WorldTest, PolygonsTakeEightPointsAndChainsGrowPastThem) {
  QuietErrorScope quiet;
  CPhysicsFixture* f = PhysicsFixture_Create();
  f->SetPolygonShape();
  for (int k = 0; k < 8; ++k) {
    const float a = -static_cast<float>(k) * 2.0f * 3.1415927f / 8.0f;
    EXPECT_TRUE(f->AddPoint(std::cos(a), -std::sin(a))) << k;
  }
  EXPECT_FALSE(f->AddPoint(0.5f, 0.5f));
  f->SetChainShape(false);
  std::vector<int32_t> capacities;
  for (int k = 0; k < 20; ++k) {
    EXPECT_TRUE(f->AddPoint(static_cast<float>(k), 0));
    capacities.push_back(f->pointCapacity);
  }
  EXPECT_EQ(8, capacities[7]);
  EXPECT_EQ(12, capacities[8]);
  EXPECT_EQ(18, capacities[12]);
  EXPECT_EQ(27, capacities[18]);
  // Circles, boxes and edges take no points.
  for (auto set : {+[](CPhysicsFixture* d) { d->SetCircleShape(1); }, +[](CPhysicsFixture* d) { d->SetBoxShape(1, 1); },
                   +[](CPhysicsFixture* d) { d->SetEdgeShape(0, 0, 1, 0); }}) {
    set(f);
    EXPECT_FALSE(f->AddPoint(1, 1));
  }
}

TEST_F(WorldTest, OnlyPolygonsBox2DCanBuildPassTheCheck) {
  const b2Vec2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const b2Vec2 line[3] = {{0, 0}, {1, 1}, {2, 2}};
  const b2Vec2 welded[3] = {{0, 0}, {0.001f, 0}, {0, 0.001f}};
  b2Vec2 nine[9];
  for (int k = 0; k < 9; ++k) nine[k].Set(std::cos(k * 0.7f), std::sin(k * 0.7f));
  EXPECT_TRUE(Physics_PolygonUsable(square, 4));
  EXPECT_FALSE(Physics_PolygonUsable(square, 2));
  EXPECT_FALSE(Physics_PolygonUsable(line, 3));
  EXPECT_FALSE(Physics_PolygonUsable(welded, 3));
  EXPECT_FALSE(Physics_PolygonUsable(nine, 9));
}

// ---- joints ----------------------------------------------------------------------------------
TEST_F(WorldTest, JointValuesReadAndWriteInPixelsAndDegrees) {
  CPhysicsWorld w(0.1f, 60);
  b2Body* a = AddBox(w, b2_staticBody, 0, 0, 0.5f, 0.5f);
  b2Body* b = AddBox(w, b2_dynamicBody, 10, 0, 0.5f, 0.5f);

  b2RevoluteJointDef r;
  r.Initialize(a, b, b2Vec2(5, 0));
  r.lowerAngle = -45.0f * 3.1415927f / 180.0f;
  r.upperAngle = 45.0f * 3.1415927f / 180.0f;
  r.enableLimit = true;
  CPhysicsJoint* revolute = PhysicsJoint_Create(&w, r, JointKind::Revolute);
  EXPECT_EQ(1, revolute->id);
  EXPECT_NEAR(-45.0f, revolute->GetValue(19), 1e-4f);
  EXPECT_NEAR(45.0f, revolute->GetValue(20), 1e-4f);
  EXPECT_EQ(1.0f, revolute->GetValue(21));
  EXPECT_NEAR(50.0f, revolute->GetValue(0), 1e-3f);  // anchor A x in pixels
  revolute->SetValue(19, 60.0f);                      // would cross the upper limit: refused
  EXPECT_NEAR(-45.0f, revolute->GetValue(19), 1e-4f);

  b2DistanceJointDef d;
  d.Initialize(a, b, b2Vec2(0, 0), b2Vec2(10, 0));  // 100 pixels apart
  CPhysicsJoint* distance = PhysicsJoint_Create(&w, d, JointKind::Distance);
  EXPECT_EQ(2, distance->id);
  EXPECT_NEAR(100.0f, distance->GetValue(15), 1e-3f);
  distance->SetValue(15, 50.0f);  // metres
  EXPECT_NEAR(500.0f, distance->GetValue(15), 1e-2f);
  distance->SetValue(18, 4.0f);
  distance->SetValue(17, 0.5f);
  EXPECT_EQ(4.0f, distance->GetValue(18));
  EXPECT_EQ(0.5f, distance->GetValue(17));
  EXPECT_GT(static_cast<b2DistanceJoint*>(distance->joint)->GetStiffness(), 0.0f);

  b2WeldJointDef weld;
  weld.Initialize(a, b, b2Vec2(5, 0));
  CPhysicsJoint* welded = PhysicsJoint_Create(&w, weld, JointKind::Weld);
  EXPECT_EQ(0.0f, welded->GetValue(9));  // no motor torque on a weld

  EXPECT_TRUE(w.DeleteJoint(2));
  EXPECT_EQ(nullptr, PhysicsJoint_Find(2));
  EXPECT_FALSE(w.DeleteJoint(2));
  // A destroyed body takes its joints out of the registry.
  PhysicsJoint_DeleteBodyJoints(&w, b);
  EXPECT_EQ(nullptr, PhysicsJoint_Find(1));
  EXPECT_EQ(nullptr, PhysicsJoint_Find(3));
}

// ---- particles --------------------------------------------------------------------------------
TEST_F(WorldTest, ParticleGroupsStayContiguousThroughRemovalAndJoining) {
  CPhysicsWorld w(0.1f, 60);
  PhysicsParticles& p = *w.particles;
  p.radius = 0.5f;
  PhysicsParticleGroup settings;
  PhysicsParticleDef particle;
  b2PolygonShape box;
  box.SetAsBox(2, 2);
  settings.position.Set(0, 0);
  PhysicsParticleGroup* a = p.CreateGroup(settings, particle, box, 0);
  settings.position.Set(20, 0);
  PhysicsParticleGroup* b = p.CreateGroup(settings, particle, box, 0);
  ASSERT_TRUE(a && b);
  const int32_t inA = p.GroupCount(a), inB = p.GroupCount(b);
  EXPECT_GT(inA, 4);
  EXPECT_GT(inB, 4);
  EXPECT_EQ(inA, p.GroupFirst(b));
  // Removing a's first particle closes the gap: b now starts one earlier.
  p.Destroy(0);
  EXPECT_EQ(inA - 1, p.GroupFirst(b));
  p.JoinGroups(b, a);
  EXPECT_FALSE(p.GroupAlive(a));
  const int32_t all = inA + inB - 1;
  EXPECT_EQ(all, p.GroupCount(b));
  EXPECT_EQ(0, p.GroupFirst(b));
  // A group whose particles are all gone is gone too.
  b2CircleShape everything;
  everything.m_radius = 100;
  b2Transform at;
  at.SetIdentity();
  EXPECT_EQ(all, p.DestroyInShape(everything, at));
  EXPECT_FALSE(p.GroupAlive(b));
}

TEST_F(WorldTest, ParticlesRestInsideAContainer) {
  CPhysicsWorld w(0.1f, 60);
  // A closed static box of four edges: floor at y = 10, walls at x = -5 and 5, lid at y = 0.
  b2BodyDef bd;
  b2Body* cup = w.world->CreateBody(&bd);
  b2EdgeShape edge;
  b2FixtureDef fd;
  fd.shape = &edge;
  for (const auto& e : {std::pair{b2Vec2(-5, 0), b2Vec2(-5, 10)}, std::pair{b2Vec2(-5, 10), b2Vec2(5, 10)},
                        std::pair{b2Vec2(5, 10), b2Vec2(5, 0)}, std::pair{b2Vec2(5, 0), b2Vec2(-5, 0)}}) {
    edge.SetTwoSided(e.first, e.second);
    cup->CreateFixture(&fd);
  }
  PhysicsParticles& p = *w.particles;
  p.radius = 0.25f;
  for (int k = 0; k < 200; ++k) {
    PhysicsParticleDef d;
    d.position.Set(-4.0f + static_cast<float>(k % 16) * 0.5f, 9.0f - static_cast<float>(k / 16) * 0.5f);
    d.velocity.Set(k % 2 ? 20.0f : -20.0f, 30.0f);  // thrown hard at the walls and floor
    p.Create(d);
  }
  for (int frame = 0; frame < 240; ++frame) w.Update(60, false);
  ASSERT_EQ(200, p.Count());
  for (int32_t i = 0; i < p.Count(); ++i) {
    EXPECT_GT(p.position[i].x, -5.0f) << i;
    EXPECT_LT(p.position[i].x, 5.0f) << i;
    EXPECT_LT(p.position[i].y, 10.0f) << i;
    EXPECT_GT(p.position[i].y, 0.0f) << i;
  }
}

// ---- the builtin rows ---------------------------------------------------------------------
// A row's registered count is what script function values report as their length: the
// particle-data rows name every argument they read.
TEST(PhysicsRows, TheParticleDataRowsCountEveryArgumentTheyRead) {
  Function_Free();
  InitPhysicsFunctions();
  const struct {
    const char* name;
    int32_t count;
  } rows[] = {{"physics_particle_get_data", 2}, {"physics_particle_get_data_particle", 3},
              {"physics_particle_group_get_data", 3}};
  for (const auto& r : rows) {
    int32_t id = -1, count = -2;
    ASSERT_TRUE(Function_Find(r.name, &id)) << r.name;
    Function_GetRow(id, nullptr, nullptr, &count);
    EXPECT_EQ(count, r.count) << r.name;
  }
  Function_Free();
}

}  // namespace

