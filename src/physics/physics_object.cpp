// The physics object of an instance: its body, the fixtures bound to it by id, forces,
// velocities and placement, and the overlap test.
#include <cmath>

#include "core/instance.h"
#include "physics/physics_internal.h"

namespace {
constexpr float kPi = 3.1415927f;
}

// The position is read from b in the initialiser list, so b must be a live body here. The previous
// position starts equal to the current one, so a difference taken before the first move is zero.
CPhysicsObject::CPhysicsObject(b2Body* b, CPhysicsWorld* w, int32_t c, float ox, float oy)
    : body(b), world(w), offsetX(ox), offsetY(oy), previousX(b->GetPosition().x), previousY(b->GetPosition().y),
      category(c) {}

// Destruction goes through the world, which is handed this whole object and not just the body.
// With a null world nothing is destroyed here.
CPhysicsObject::~CPhysicsObject() {
  if (world) world->DestroyBody(this);
}

// The id is used up even when the fixture is not on this body. Such an id is never stored, so
// Fixture() gives null for it, the getters give 0 and the setters do nothing.
int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
  const int32_t id = nextFixtureId++;
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    if (f == fixture) {
      fixtures[id] = fixture;
      break;
    }
  }
  return id;
}

b2Fixture* CPhysicsObject::Fixture(int32_t id) const {
  const auto it = fixtures.find(id);
  return it == fixtures.end() ? nullptr : it->second;
}

bool CPhysicsObject::RemoveFixture(int32_t id) {
  b2Fixture* f = Fixture(id);
  if (!f) return false;
  // The world must drop its references while the fixture still exists: DestroyFixture frees it,
  // and f dangles from then on. The map entry goes last, by id, without touching f.
  world->ForgetFixture(f);
  body->DestroyFixture(f);
  fixtures.erase(id);
  return true;
}

float CPhysicsObject::GetFixtureDensity(int32_t id) const {
  const b2Fixture* f = Fixture(id);
  return f ? f->GetDensity() : 0.0f;
}
float CPhysicsObject::GetFixtureFriction(int32_t id) const {
  const b2Fixture* f = Fixture(id);
  return f ? f->GetFriction() : 0.0f;
}
float CPhysicsObject::GetFixtureRestitution(int32_t id) const {
  const b2Fixture* f = Fixture(id);
  return f ? f->GetRestitution() : 0.0f;
}
void CPhysicsObject::SetFixtureDensity(int32_t id, float value) {
  if (b2Fixture* f = Fixture(id)) {
    f->SetDensity(value);
    // In Box2D a new density does not change the body's mass until the mass is worked out again
    // from the fixtures. That also replaces values given through SetMassProperties.
    body->ResetMassData();
  }
}
void CPhysicsObject::SetFixtureFriction(int32_t id, float value) {
  if (b2Fixture* f = Fixture(id)) f->SetFriction(value);
}
void CPhysicsObject::SetFixtureRestitution(int32_t id, float value) {
  if (b2Fixture* f = Fixture(id)) f->SetRestitution(value);
}

// ---- forces: dynamic bodies only, each wakes the body ------------------------------------------
void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
  if (body->GetType() == b2_dynamicBody) body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}
void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy) {
  if (body->GetType() == b2_dynamicBody) body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}
void CPhysicsObject::ApplyLocalForce(float px, float py, float fx, float fy) {
  // The point is rotated and moved, the force only rotated. For a body at (10, 0) turned by 90
  // degrees, local point (1, 0) becomes (10, 1) and local force (1, 0) becomes (0, 1). ApplyForce
  // then checks the body type.
  const b2Vec2 p = body->GetWorldPoint(b2Vec2(px, py));
  const b2Vec2 f = body->GetWorldVector(b2Vec2(fx, fy));
  ApplyForce(p.x, p.y, f.x, f.y);
}
void CPhysicsObject::ApplyLocalImpulse(float px, float py, float ix, float iy) {
  const b2Vec2 p = body->GetWorldPoint(b2Vec2(px, py));
  const b2Vec2 i = body->GetWorldVector(b2Vec2(ix, iy));
  ApplyImpulse(p.x, p.y, i.x, i.y);
}
void CPhysicsObject::ApplyAngularImpulse(float impulse) {
  if (body->GetType() == b2_dynamicBody) body->ApplyAngularImpulse(impulse, true);
}
void CPhysicsObject::ApplyTorque(float torque) {
  if (body->GetType() == b2_dynamicBody) body->ApplyTorque(torque, true);
}

// ---- velocities and placement ---------------------------------------------------------------------
void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
  const bool moving = vx != 0.0f || vy != 0.0f;
  // A static body cannot move: asked to, it becomes kinematic.
  if (moving && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
  // The type is read again because the line above may have changed it. A zero velocity leaves a
  // static body static and skips this block.
  if (body->GetType() != b2_staticBody) {
    if (moving) body->SetAwake(true);
    body->SetLinearVelocity(b2Vec2(vx, vy));
  }
  body->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degrees) {
  const float w = degrees * kPi / 180.0f;
  // Unlike SetLinearVelocity, this does not turn a static body kinematic, so the spin is dropped
  // for one.
  if (body->GetType() != b2_staticBody) {
    if (w != 0.0f) body->SetAwake(true);
    body->SetAngularVelocity(w);
  }
  body->SetAwake(true);
}

void CPhysicsObject::SetPosition(float x, float y) {
  // This is a jump, not a motion: velocity and angle are kept and previousX and previousY are not
  // updated. SetTransform does not wake a sleeping body, hence the call after it.
  body->SetTransform(b2Vec2(x, y), body->GetAngle());
  body->SetAwake(true);
}

void CPhysicsObject::SetRotation(float degrees) {
  body->SetTransform(body->GetPosition(), degrees * kPi / 180.0f);
  body->SetAwake(true);
}

void CPhysicsObject::SetMassProperties(float mass, float cx, float cy, float inertia) {
  b2MassData m;
  m.mass = mass;
  // The centre is in the body's own coordinates, and Box2D takes the inertia about the body's
  // origin, not about this centre.
  m.center.Set(cx, cy);
  m.I = inertia;
  body->SetMassData(&m);
}

bool CPhysicsObject::TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle) {
  if (!self->physicsObject || !other->physicsObject) return false;
  // Self is tested as if it stood here, without moving its body, while other is tested where it
  // really is. The angle is in radians, unlike the degrees of SetRotation. The first touching pair
  // of fixtures ends the search.
  const b2Transform at(b2Vec2(x, y), b2Rot(angle));
  b2Body* otherBody = other->physicsObject->body;
  for (b2Fixture* f = self->physicsObject->body->GetFixtureList(); f; f = f->GetNext())
    for (b2Fixture* g = otherBody->GetFixtureList(); g; g = g->GetNext())
      if (b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, at, otherBody->GetTransform())) return true;
  return false;
}
