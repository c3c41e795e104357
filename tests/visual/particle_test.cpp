// Particle types, systems and emitters without a device: creation from a type, the exact
// step (gravity, alpha and colour over life, spawning), emitter regions, depth queries,
// the built-in effects' settings, the family's registration, and systems bound to room
// layers across rooms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/random.h"
#include "core/run_state.h"
#include "layer_fixture.h"
#include "scene/particle.h"
#include "scene/pending.h"

namespace {

using layertest::LayerTest;

// A fresh particle world with layers off (the legacy draw) unless a test turns them on.
class ParticleTest : public LayerTest {
protected:
  // The base fixture goes first, then the override and the clearing, so that each test starts
  // without particles or pending work. The fixed seed makes the tests on ranges and chances draw
  // the same numbers on each run.
  void SetUp() override {
    LayerTest::SetUp();
    Layer_SetInUseOverride(0);
    Particle_ClearAll();
    Pending_Clear();
    Random_SetSeed(12345);
  }
  void TearDown() override {
    Particle_ClearAll();
    Pending_Clear();
    LayerTest::TearDown();
  }

  // A system and a type whose every particle lives `life` steps.
  void Make(int32_t life = 100) {
    // The -1 asks for no particular layer, and true makes the system one that outlives its room.
    // Equal life limits leave nothing to chance, so a test can count steps to a death.
    system_ = ParticleSystem_Create(-1, true);
    type_ = ParticleType_Create();
    ParticleType_Life(type_, life, life);
  }
  // This refers into the system's own list, where steps add and remove particles, so call it again
  // after stepping instead of keeping the reference.
  const CParticle& First() { return ParticleSystem_Get(system_)->particles.at(0); }
  // Updates this one system directly, without a frame loop, so n is the exact number of steps its
  // particles age.
  void Steps(int n) {
    for (int k = 0; k < n; ++k) ParticleSystem_Update(system_);
  }

  int32_t system_ = -1, type_ = -1;
};

TEST_F(ParticleTest, GravityTurnsTheHeadingAndSetsTheSpeedFromTheSummedVelocity) {
  Make();
  ParticleType_Speed(type_, 2, 2, 0, 0);
  ParticleType_Direction(type_, 0, 0, 0, 0);
  ParticleType_Gravity(type_, 1, 270);
  // The particle heads right at 2 and gravity adds 1 towards 270 degrees, which is down. The sum
  // is 2 right and 1 down: a heading of 360 - 26.565 = 333.435 degrees and a speed of sqrt(4 + 1).
  // Since y grows downwards, (10, 10) becomes (12, 11) in the same step, so gravity counts before
  // the move.
  ParticleSystem_CreateParticles(system_, 10, 10, type_, 1);
  Steps(1);
  const CParticle& p = First();
  EXPECT_NEAR(333.43, p.direction, 0.005);
  EXPECT_NEAR(std::sqrt(5.0), p.speed, 1e-5);
  // Moved by the summed velocity: two right, one down.
  EXPECT_NEAR(12.0, p.x, 1e-4);
  EXPECT_NEAR(11.0, p.y, 1e-4);
  EXPECT_FLOAT_EQ(10.0f, p.xprevious);
  EXPECT_EQ(1, p.age);
}

TEST_F(ParticleTest, AlphaFollowsItsThreeStopsOverTheLife) {
  Make(100);
  // Two values are stored as three stops, with the middle one their mean: (1 + 0) / 2 = 0.5. The
  // fade then runs in two halves, from stop 1 to 2 and from 2 to 3.
  ParticleType_Alpha2(type_, 1, 0);
  const CParticleType* t = ParticleType_Get(type_);
  EXPECT_FLOAT_EQ(1.0f, t->alpha1);
  EXPECT_FLOAT_EQ(0.5f, t->alpha2);
  EXPECT_FLOAT_EQ(0.0f, t->alpha3);
  ParticleSystem_CreateParticles(system_, 0, 0, type_, 1);
  EXPECT_FLOAT_EQ(1.0f, First().alpha);
  const struct {
    int age;
    float alpha;
  } kCases[] = {{25, 0.75f}, {50, 0.5f}, {75, 0.25f}, {99, 0.01f}};
  int age = 0;
  for (const auto& c : kCases) {
    // The ages in the table are totals, so each pass steps just the difference: 25, 25, 25, then
    // 24. At age 25 the alpha is halfway from 1 to 0.5, which is 0.75; at 99 it is 0.5 x (1 -
    // 49/50) = 0.01.
    Steps(c.age - age);
    age = c.age;
    EXPECT_NEAR(c.alpha, First().alpha, 1e-5) << "age " << c.age;
  }
  // This is step 100, where the age reaches the life, so 99 was the last age at which the particle
  // could be seen.
  Steps(1);
  EXPECT_EQ(0, ParticleSystem_ParticleCount(system_)) << "a particle dies at the end of its life";
}

TEST_F(ParticleTest, ThreeColoursPassThroughTheMiddleOneAtHalfLife) {
  Make(100);
  ParticleType_Colour3(type_, 0x0000FF, 0x00FF00, 0xFF0000);
  ParticleSystem_CreateParticles(system_, 0, 0, type_, 1);
  EXPECT_EQ(0x0000FFu, First().colour);
  Steps(50);
  EXPECT_EQ(0x00FF00u, First().colour);
  // At age 99 the blend is 49/50 of the way from the middle colour to the last, so the high byte
  // is about 0.98 x 255 = 249 (0xF9), just short of full. The low byte is 0 in both of those
  // colours and has to be exactly 0.
  Steps(49);
  EXPECT_GE((First().colour >> 16) & 0xFF, 0xF8u) << std::hex << First().colour;
  EXPECT_LE(First().colour & 0xFF, 0u);
}

TEST_F(ParticleTest, CreationDrawsEachValueFromItsRangeAndAnEmptyRangeGivesItsMinimum) {
  Make();
  // The maximum lies below the minimum, so the range is empty and each particle gets 100. The size
  // range of 2 to 2 is empty in the same way, while the speed is drawn from 1 up to but not
  // including 3.
  ParticleType_Life(type_, 100, 50);
  ParticleType_Speed(type_, 1, 3, 0, 0);
  ParticleType_Size(type_, 2, 2, 0, 0);
  ParticleSystem_CreateParticlesColour(system_, 5, 6, type_, 0x123456, 50);
  for (const CParticle& p : ParticleSystem_Get(system_)->particles) {
    EXPECT_EQ(100, p.life);
    EXPECT_GE(p.speed, 1.0f);
    EXPECT_LT(p.speed, 3.0f);
    EXPECT_FLOAT_EQ(2.0f, p.size);
    EXPECT_EQ(0x123456u, p.colour);
    EXPECT_FLOAT_EQ(5.0f, p.x);
  }
  // A missing system or type makes nothing.
  ParticleSystem_CreateParticles(system_, 0, 0, type_ + 1, 5);
  // After the fixture's clearing there is one system and one type, so the index after each belongs
  // to nothing. The count must still be the 50 made above.
  ParticleSystem_CreateParticles(system_ + 1, 0, 0, type_, 5);
  EXPECT_EQ(50, ParticleSystem_ParticleCount(system_));
}

TEST_F(ParticleTest, StepSpawningMakesItsNumberOrItsChanceAndRefusesTheParticlesOwnType) {
  Make(1000);
  const int32_t child = ParticleType_Create();
  ParticleType_Life(child, 1000, 1000);
  // A positive number is an exact count per parent and step. The child type has no step spawning
  // of its own, so three steps add 3 x 2 to the one parent, and lives of 1000 keep deaths out of
  // the count.
  ParticleType_Step(type_, 2, child);
  ParticleSystem_CreateParticles(system_, 0, 0, type_, 1);
  Steps(3);
  EXPECT_EQ(1 + 3 * 2, ParticleSystem_ParticleCount(system_));

  // A chance of 1 in 4: about a quarter of 400 parents spawn each step.
  ParticleSystem_ClearParticles(system_);
  // A negative number is a chance, one in its absolute value. 400 parents should give about 100
  // children with a standard deviation near 8.7, so the limits of 60 and 140 leave more than four
  // deviations on either side.
  ParticleType_Step(type_, -4, child);
  ParticleSystem_CreateParticles(system_, 0, 0, type_, 400);
  Steps(1);
  const int spawned = ParticleSystem_ParticleCount(system_) - 400;
  EXPECT_GT(spawned, 60);
  EXPECT_LT(spawned, 140);

  // A type that spawns itself is refused (an error each time, nothing made).
  ParticleSystem_ClearParticles(system_);
  ParticleType_Step(type_, 1, type_);
  ParticleSystem_CreateParticles(system_, 0, 0, type_, 1);
  Steps(2);
  EXPECT_EQ(1, ParticleSystem_ParticleCount(system_));
}

TEST_F(ParticleTest, TypesThatSpawnEachOtherDoubleEachStepInsteadOfLoopingForEver) {
  Make(1000);
  const int32_t other = ParticleType_Create();
  ParticleType_Life(other, 1000, 1000);
  ParticleType_Step(type_, 1, other);
  ParticleType_Step(other, 1, type_);
  ParticleSystem_CreateParticles(system_, 0, 0, type_, 1);
  // Particles made during a step wait for the next one before they spawn, so each step doubles
  // what was there at its start: 1, 2, 4, 8, 16. If new ones spawned in the step that made them,
  // the two types would feed each other without end.
  for (int expected : {2, 4, 8, 16}) {
    Steps(1);
    EXPECT_EQ(expected, ParticleSystem_ParticleCount(system_));
  }
}

TEST_F(ParticleTest, DeathSpawnsTheDeathTypeWhereTheParticleDied) {
  Make(2);
  const int32_t spark = ParticleType_Create();
  ParticleType_Life(spark, 10, 10);
  ParticleType_Death(type_, 3, spark);
  ParticleSystem_CreateParticles(system_, 7, 8, type_, 1);
  // The parent dies on the second step and is gone from the count, leaving its three sparks. It
  // was given no speed, so it died at the x where it was made.
  Steps(2);
  ASSERT_EQ(3, ParticleSystem_ParticleCount(system_));
  for (const CParticle& p : ParticleSystem_Get(system_)->particles) {
    EXPECT_EQ(spark, p.type);
    EXPECT_FLOAT_EQ(7.0f, p.x);
  }
}

TEST_F(ParticleTest, BurstsFillTheirRegionShapeWithExactlyTheirNumber) {
  Make();
  const int32_t e = ParticleEmitter_Create(system_);
  ASSERT_EQ(0, e);
  struct Case {
    int32_t shape, distribution;
  };
  // Each case reshapes the same emitter. The checks below tell the shapes apart: 1 is an ellipse,
  // 2 a diamond, 3 the diagonal from corner to corner, and 0 has just the rectangle's bounds to
  // keep.
  for (const Case c : {Case{1, 0}, Case{1, 1}, Case{1, 2}, Case{2, 0}, Case{3, 2}, Case{0, 1}}) {
    ParticleSystem_ClearParticles(system_);
    ParticleEmitter_Region(system_, e, 100, 200, 50, 150, c.shape, c.distribution);
    ParticleEmitter_Burst(system_, e, type_, 10);
    const auto& ps = ParticleSystem_Get(system_)->particles;
    ASSERT_EQ(10u, ps.size()) << "shape " << c.shape;
    for (const CParticle& p : ps) {
      // Maps the region, 100 to 200 across and 50 to 150 down, onto 0 to 1, with du and dv
      // measured from its centre. The ellipse then has radius 0.5: a particle at (150, 50) gives
      // du = 0 and dv = -0.5, so 0.25, right on the edge. The extra 0.0001 in the limits is for
      // float rounding.
      const float u = (p.x - 100) / 100, v = (p.y - 50) / 100;
      EXPECT_TRUE(u >= 0 && u <= 1 && v >= 0 && v <= 1) << p.x << "," << p.y;
      const float du = u - 0.5f, dv = v - 0.5f;
      if (c.shape == 1) {
        EXPECT_LE(du * du + dv * dv, 0.2501f);
      } else if (c.shape == 2) {
        EXPECT_LE(std::fabs(du) + std::fabs(dv), 0.5001f);
      } else if (c.shape == 3) {
        EXPECT_NEAR(u, v, 1e-5);
      }
    }
  }
  // A negative number is one particle by chance.
  for (int k = 0; k < 20; ++k) {
    ParticleSystem_ClearParticles(system_);
    ParticleEmitter_Burst(system_, e, type_, -3);
    EXPECT_LE(ParticleSystem_ParticleCount(system_), 1);
  }
  // A dead emitter bursts nothing and its slot is taken by the next one.
  ParticleSystem_ClearParticles(system_);
  ParticleEmitter_Destroy(system_, e);
  ParticleEmitter_Burst(system_, e, type_, 5);
  EXPECT_EQ(0, ParticleSystem_ParticleCount(system_));
  EXPECT_FALSE(ParticleEmitter_Exists(system_, e));
  EXPECT_EQ(e, ParticleEmitter_Create(system_));
}

TEST_F(ParticleTest, StreamsBurstEveryStep) {
  Make(1000);
  const int32_t e = ParticleEmitter_Create(system_);
  ParticleEmitter_Region(system_, e, 0, 10, 0, 10, 0, 0);
  ParticleEmitter_Stream(system_, e, type_, 4);
  Steps(3);
  EXPECT_EQ(12, ParticleSystem_ParticleCount(system_));
  // Clearing the emitter ends its stream but leaves the particles already made, which live long
  // enough for the count to stay at 12.
  ParticleEmitter_Clear(system_, e);
  Steps(1);
  EXPECT_EQ(12, ParticleSystem_ParticleCount(system_));
}

TEST_F(ParticleTest, DepthQueriesWalkTheAutomaticallyDrawnSystemsDownwards) {
  const int32_t a = ParticleSystem_Create(-1, true), b = ParticleSystem_Create(-1, true);
  const int32_t c = ParticleSystem_Create(-1, true), hidden = ParticleSystem_Create(-1, true);
  ParticleSystem_SetDepth(a, 5);
  ParticleSystem_SetDepth(b, -3);
  ParticleSystem_SetDepth(c, -10);
  ParticleSystem_SetDepth(hidden, 50);
  ParticleSystem_SetAutomaticDraw(hidden, false);
  EXPECT_FLOAT_EQ(5.0f, ParticleSystem_GetMaxDepth());
  // The answer is the greatest depth strictly below the one given, so passing each answer back in
  // walks the systems from back to front. From 0 that is -3, then -10, and -1e9 means nothing lies
  // further down. The system at 50 is left out because it does not draw automatically.
  EXPECT_FLOAT_EQ(-3.0f, ParticleSystem_GetNextDepth(0));
  EXPECT_FLOAT_EQ(-10.0f, ParticleSystem_GetNextDepth(-3));
  EXPECT_FLOAT_EQ(-1e9f, ParticleSystem_GetNextDepth(-10));
  ParticleSystem_Destroy(a);
  EXPECT_FLOAT_EQ(-3.0f, ParticleSystem_GetMaxDepth());
  EXPECT_EQ(a, ParticleSystem_Create(-1, true)) << "a freed slot is taken first";
}

TEST_F(ParticleTest, TheSpeedFactorFollowsTheTargetAndTheMeasuredRate) {
  Layer_SetInUseOverride(1);
  const struct {
    double target;
    int32_t measured;
    float factor;
  } kCases[] = {{60, 60, 0.5f}, {60, 40, 0.75f}, {30, 60, 1.0f}, {60, 25, 1.0f}, {60, 55, 0.5f}};
  // The factor is 0.5 at a full 60 and grows as the measured rate drops: at 40 it is 30 / 40 =
  // 0.75. At 25 that quotient would be 1.2, but the factor stops at 1. A rate of 55 is near enough
  // to the target to count as 60.
  for (const auto& c : kCases) {
    g_GameClock.SetFPS(c.target);
    g_FrameTiming.fps = c.measured;
    EXPECT_FLOAT_EQ(c.factor, Effect_SpeedFactor()) << c.target << " / " << c.measured;
  }
  // A small explosion at 60 / 60: twice as slow, lasting twice as long.
  g_GameClock.SetFPS(60);
  g_FrameTiming.fps = 60;
  Effect_Create(true, 0, 320, 240, 0, 0xFFFFFF);
  // The fixture removed all types, so the ones this first effect makes start at index 0.
  const CParticleType* first = ParticleType_Get(0);
  ASSERT_NE(nullptr, first);
  EXPECT_FLOAT_EQ(1.0f, first->speed.min);
  EXPECT_EQ(20, first->lifeMin);
  EXPECT_EQ(30, first->lifeMax);
  EXPECT_EQ(21, ParticleSystem_ParticleCount(Effect_SystemAbove()));
  // The clock and the frame timing are globals that outlast this test, so they go back to 0 for
  // the next one.
  g_GameClock.SetFPS(0);
  g_FrameTiming.fps = 0;
}

TEST_F(ParticleTest, EffectsMakeTheirKindsParticlesAndIgnoreUnknownKinds) {
  // Asks for the system anew at each call, so the count stays right after Effect_Clear.
  auto count = [] { return ParticleSystem_ParticleCount(Effect_SystemAbove()); };
  // Kind 12 is unknown and makes no particle, yet the call still loads the effects' types.
  Effect_Create(true, 12, 0, 0, 1, 0);
  EXPECT_EQ(0, count());
  EXPECT_EQ(35, ParticleType_CountLoaded()) << "the first effect makes its types";
  const struct {
    int32_t kind, size, made;
  } kCases[] = {{4, 7, 11}, {4, 0, 6}, {5, 2, 16}, {3, 0, 75}, {3, 1, 150}, {1, 1, 1}, {9, 2, 1}, {10, 1, 5}, {11, 2, 7}};
  for (const auto& c : kCases) {
    // Without this the counts of the rows would add up.
    Effect_Clear();
    Effect_Create(true, c.kind, 100, 100, c.size, 0xFF);
    EXPECT_EQ(c.made, count()) << "kind " << c.kind << " size " << c.size;
  }
  // Below and above are two systems; freeing every type makes them again on the next effect.
  Effect_Create(false, 6, 0, 0, 0, 0);
  EXPECT_EQ(1, ParticleSystem_ParticleCount(Effect_SystemBelow()));
  ParticleType_FreeAll();
  // The types were freed while the system below still existed, so the effect has to notice that
  // they are gone. A full set of 35 must be there again, neither doubled nor partly filled.
  Effect_Create(false, 6, 0, 0, 0, 0);
  EXPECT_EQ(35, ParticleType_CountLoaded());
}

TEST_F(ParticleTest, TheFamilyRegistersItsRowsInOrderAndTheLayerRowsOnlyWithLayers) {
  // Other families may be registered already, so the test compares counts from before and after.
  const int32_t before = Function_BoundCount();
  InitParticleFunctions();
  EXPECT_EQ(61, Function_BoundCount() - before);
  int32_t first = -1;
  ASSERT_TRUE(Function_Find("part_type_create", &first));
  int32_t color = -1, colourMix = -1, create = -1, layerRow = -1, effectClear = -1;
  ASSERT_TRUE(Function_Find("part_type_color", &color));
  ASSERT_TRUE(Function_Find("part_type_colour_mix", &colourMix));
  EXPECT_EQ(color + 1, colourMix);
  ASSERT_TRUE(Function_Find("part_particles_create", &create));
  EXPECT_FALSE(Function_Find("part_system_create_layer", &layerRow));
  ASSERT_TRUE(Function_Find("effect_clear", &effectClear));
  // Numbered by the whole list here (no game chose a kind): the three layer rows of
  // version-2 games sit among the family's.
  EXPECT_EQ(first + 60 + 3, effectClear);

  // Through the rows: a type's alpha, a burst, a count.
  const double t = layertest::CallNum("part_type_create");
  const double s = layertest::CallNum("part_system_create");
  const double e = layertest::CallNum("part_emitter_create", {layertest::Num(s)});
  // The caller owns the returned value and frees it even when the result is of no interest, and
  // before r is used again.
  RValue r = layertest::Call("part_type_alpha2", {layertest::Num(t), layertest::Num(1), layertest::Num(0)});
  RValue_Free(&r);
  EXPECT_FLOAT_EQ(0.5f, ParticleType_Get(int32_t(t))->alpha2);
  r = layertest::Call("part_emitter_burst", {layertest::Num(s), layertest::Num(e), layertest::Num(t), layertest::Num(9)});
  RValue_Free(&r);
  EXPECT_EQ(9, layertest::CallNum("part_particles_count", {layertest::Num(s)}));
  EXPECT_EQ(0, layertest::CallNum("part_particles_count", {layertest::Num(s + 1)}));
  EXPECT_EQ(1, layertest::CallNum("part_system_exists", {layertest::Num(s)}));
  // A missing system gives -1 when an emitter is asked for, but 0 when its particles are counted.
  EXPECT_EQ(-1, layertest::CallNum("part_emitter_create", {layertest::Num(-1)}));
  // Too few arguments: nothing happens.
  r = layertest::Call("part_emitter_burst", {layertest::Num(s)});
  RValue_Free(&r);
  EXPECT_EQ(9, layertest::CallNum("part_particles_count", {layertest::Num(s)}));
}

// ---- systems on room layers ----------------------------------------------------------------------------
class ParticleLayerTest : public ParticleTest {
protected:
  // The base SetUp turns layers off, so they can be turned on only after it.
  void SetUp() override {
    ParticleTest::SetUp();
    Layer_SetInUseOverride(1);
  }
  // Goes from the system's element id to the layer holding it, and gives null when the room has no
  // such element. Layers can be removed when a system moves, so look the layer up again after each
  // change.
  CLayer* LayerOf(int32_t s) {
    CLayer* l = nullptr;
    Layer_FindElement(Room(), ParticleSystem_Get(s)->layerElement, &l);
    return l;
  }
};

TEST_F(ParticleLayerTest, ASystemJoinsAnAutomaticLayerAndMovesWithItsDepth) {
  Room();
  const int32_t s = ParticleSystem_Create(-1, true);
  CLayer* l = LayerOf(s);
  ASSERT_NE(nullptr, l);
  EXPECT_TRUE(l->automatic);
  EXPECT_EQ(0, l->depth);
  ParticleSystem_SetDepth(s, 300);
  // A new depth is only noted by SetDepth; the element moves to another layer when the pending
  // changes are applied.
  Pending_ApplyParticleSystems();
  l = LayerOf(s);
  ASSERT_NE(nullptr, l);
  EXPECT_EQ(300, l->depth);
  EXPECT_EQ(l->id, ParticleSystem_GetLayer(s));
  // The element names its system.
  auto* e = static_cast<CLayerParticleElement*>(Layer_FindElement(Room(), ParticleSystem_Get(s)->layerElement));
  EXPECT_EQ(s, e->particleSystem);
  // Destroying the system takes its element (and the emptied automatic layer) away.
  const int32_t layerId = l->id;
  ParticleSystem_Destroy(s);
  EXPECT_EQ(nullptr, Layer_FindById(Room(), layerId));
}

TEST_F(ParticleLayerTest, ASystemOnANamedLayerTakesItsDepthAndAMissingLayerRefusesIt) {
  CLayer* named = Layer_Create(Room(), 40, "Effects");
  const int32_t s = ParticleSystem_Create(named->id, false);
  ASSERT_GE(s, 0);
  EXPECT_EQ(named, LayerOf(s));
  EXPECT_FLOAT_EQ(40.0f, ParticleSystem_Get(s)->depth);
  // A refused creation returns -1 and leaves no system behind, so the count stays at 1.
  EXPECT_EQ(-1, ParticleSystem_Create(named->id + 100, false));
  EXPECT_EQ(1, ParticleSystem_CountLoaded());

  CLayer* other = Layer_Create(Room(), -7, "Front");
  // Unlike a new depth, a new layer takes effect at once, with no pending step. The old layer is
  // left empty but stays in the room, since it was created by name and is not automatic.
  ParticleSystem_SetLayer(s, other->id);
  EXPECT_EQ(other, LayerOf(s));
  EXPECT_FLOAT_EQ(-7.0f, ParticleSystem_Get(s)->depth);
  EXPECT_EQ(0, named->elements.count);
}

TEST_F(ParticleLayerTest, AClearedSystemStaysOnALayerAndStillDraws) {
  Room();
  InitParticleFunctions();
  const double s = layertest::CallNum("part_system_create");
  RValue r = layertest::Call("part_system_depth", {layertest::Num(s), layertest::Num(70)});
  RValue_Free(&r);
  // Puts the system on an automatic layer at depth 70 first, so that the clear has a depth and a
  // layer to undo. After the clear nothing pending is applied: the new element must be there at
  // once.
  Pending_ApplyParticleSystems();
  r = layertest::Call("part_system_clear", {layertest::Num(s)});
  RValue_Free(&r);
  const CParticleSystem* ps = ParticleSystem_Get(int32_t(s));
  ASSERT_NE(nullptr, ps);
  EXPECT_FLOAT_EQ(0.0f, ps->depth);
  CLayer* l = LayerOf(int32_t(s));
  ASSERT_NE(nullptr, l) << "the reset took the element; the clear puts one back";
  EXPECT_EQ(0, l->depth);
  EXPECT_EQ(nullptr, Layer_FindAtDepth(Room(), 70, true)) << "the emptied automatic layer went";
}

TEST_F(ParticleLayerTest, RoomChangesEndLayerSystemsAndCarryTheOthersToTheirLayerName) {
  CLayer* named = Layer_Create(Room(), 40, "Effects");
  // Three systems for three outcomes: the one made with false ends with the room, the one made
  // with true on a named layer is carried over by that name, and the one without a named layer is
  // carried over by its depth.
  const int32_t onLayer = ParticleSystem_Create(named->id, false);
  const int32_t kept = ParticleSystem_Create(named->id, true);
  const int32_t loose = ParticleSystem_Create(-1, true);
  ParticleSystem_SetDepth(loose, 12);
  Pending_ApplyParticleSystems();
  ParticleSystem_RoomEnd();
  EXPECT_FALSE(ParticleSystem_Exists(onLayer));
  ASSERT_TRUE(ParticleSystem_Exists(kept));
  // The element belonged to the room that ended, so the system forgets its id until the next room
  // gives it a new one.
  EXPECT_EQ(-1, ParticleSystem_Get(kept)->layerElement);

  // The next room has no "Effects" layer: it is made at the system's depth.
  CRoom next;
  ParticleSystem_RoomStart(&next);
  CLayer* carried = Layer_FindByName(&next, "Effects");
  ASSERT_NE(nullptr, carried);
  EXPECT_EQ(40, carried->depth);
  // The one element is that of the kept system; the system that ended with the old room adds none.
  EXPECT_EQ(1, carried->elements.count);
  CLayer* l = nullptr;
  // This system had no named layer, so it gets an automatic one at its own depth of 12.
  ASSERT_NE(nullptr, Layer_FindElement(&next, ParticleSystem_Get(loose)->layerElement, &l));
  EXPECT_TRUE(l->automatic);
  EXPECT_EQ(12, l->depth);
  // The room is a local of this test, so its layers are cleared before it goes out of scope.
  Layer_ClearRoom(&next);
}

}  // namespace
