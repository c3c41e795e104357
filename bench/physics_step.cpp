// A physics world with 1,000 dynamic boxes dropped in a grid onto a static floor, each
// carrying an instance, stepped at update speed 60 and room speed 60 (one sub-step a
// frame). The time column is ms per frame: the world's whole frame step (sub-step, bodies
// written back into their instances, contacts recorded and dispatched) against the
// yardstick of Box2D stepping the same scene alone. The instances have no object, so no
// Collision events: the world records none of the pile's contacts, and only the bodies
// that still move are written back.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/instance.h"
#include "physics/physics.h"
#include "physics/physics_internal.h"

namespace {

constexpr int kBodies = 1000;

struct Scene {
  Scene() : world(0.1f, 60) {  // instances: none yet
    b2BodyDef floorDef;
    floorDef.position.Set(0.0f, 60.0f);
    b2Body* floor = world.world->CreateBody(&floorDef);
    b2PolygonShape ground;
    ground.SetAsBox(60.0f, 1.0f);
    b2FixtureDef gf;
    gf.shape = &ground;
    gf.userData.pointer = Physics_PackFilter(1, 0xffffffffu);
    floor->CreateFixture(&gf);
    b2PolygonShape box;
    box.SetAsBox(0.4f, 0.4f);
    for (int k = 0; k < kBodies; ++k) {
      b2BodyDef bd;
      bd.type = b2_dynamicBody;
      bd.position.Set(-40.0f + static_cast<float>(k % 50) * 1.6f, static_cast<float>(k / 50) * 1.6f);
      instances.push_back(std::make_unique<CInstance>(bd.position.x * 10.0f, bd.position.y * 10.0f, 100001 + k, 0, false));
      bd.userData.pointer = reinterpret_cast<uintptr_t>(instances.back().get());
      b2Body* b = world.world->CreateBody(&bd);
      b2FixtureDef fd;
      fd.shape = &box;
      fd.density = 1.0f;
      fd.userData.pointer = Physics_PackFilter(1, 0xffffffffu);
      instances.back()->physicsObject = new CPhysicsObject(b, &world, 0, 0.0f, 0.0f);
      instances.back()->physicsObject->AddFixture(b->CreateFixture(&fd));
    }
    // Settled into a pile first: the measured frames are the resting, touching case.
    for (int frame = 0; frame < 120; ++frame) world.Update(60, false);
  }
  // Declared first, freed last: the world releases every body and clears its instance's
  // pointer before the instances go.
  std::vector<std::unique_ptr<CInstance>> instances;
  CPhysicsWorld world;
};

void BM_PhysicsWorldFrame(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.world.Update(60, false);
  state.counters["bodies"] = kBodies;
}
BENCHMARK(BM_PhysicsWorldFrame)->Unit(benchmark::kMillisecond);

void BM_Box2DStepOnly(benchmark::State& state) {
  Scene scene;
  b2World* w = scene.world.world;
  w->SetContactListener(nullptr);
  for (auto _ : state) {
    w->Step(1.0f / 60.0f, 10, 10);
    w->ClearForces();
  }
  state.counters["bodies"] = kBodies;
}
BENCHMARK(BM_Box2DStepOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
