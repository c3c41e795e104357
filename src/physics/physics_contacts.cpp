// Contacts: Box2D reports them while it steps and the world is locked, so the listener only
// records them, one entry per fixture pair with up to eight manifolds a frame; after the
// sub-steps each entry becomes a Collision event on both of its instances.
#include "core/console.h"
#include "core/event_types.h"
#include "core/instance.h"
#include "physics/physics_internal.h"
#include "scene/event.h"
#include "scene/object.h"

void ContactEntry::AddManifold(const b2Manifold& m, const b2WorldManifold& w) {
  if (count >= kMaxContactManifolds) {
    DebugConsole->Output("WARNING: Too many manifolds in collision\n");
    return;
  }
  manifolds[count] = m;
  worldManifolds[count] = w;
  ++count;
}

void CRunnerContactListener::BeginContact(b2Contact* contact) {
  // Sensors are never solved, so this is the one time they are heard of.
  if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) world_->AddContact(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) { world_->AddContact(contact); }

namespace {
// Whether `self` has a Collision event with the object of `other`: what the dispatch would
// perform on it.
bool HasCollisionEvent(const CInstance* self, const CInstance* other) {
  const CObject* o = Object_Find(self->objectIndex);
  return o && o->HasEvent(EVENT_COLLISION, other->objectIndex);
}
}  // namespace

void CPhysicsWorld::AddContact(b2Contact* contact) {
  b2Fixture* a = contact->GetFixtureA();
  b2Fixture* b = contact->GetFixtureB();
  // A pair of instances that no event would be performed for is not recorded: its contact
  // points can only be asked for from inside those events. A pile of resting bodies
  // without Collision events then costs no bookkeeping per contact.
  const CInstance* i = Physics_BodyInstance(a->GetBody());
  const CInstance* j = Physics_BodyInstance(b->GetBody());
  if (i && j && !HasCollisionEvent(i, j) && !HasCollisionEvent(j, i)) return;
  b2WorldManifold wm;
  contact->GetWorldManifold(&wm);
  // One entry per pair of fixtures, whichever way round Box2D names them.
  const PairKey key = a < b ? PairKey{a, b} : PairKey{b, a};
  const auto found = entryOf_.find(key);
  if (found != entryOf_.end()) {
    contacts_[found->second].AddManifold(*contact->GetManifold(), wm);
    return;
  }
  entryOf_.emplace(key, contacts_.size());
  ContactEntry e;
  e.a = a;
  e.b = b;
  e.AddManifold(*contact->GetManifold(), wm);
  contacts_.push_back(e);
}

void CPhysicsWorld::ForgetFixture(b2Fixture* fixture) {
  auto forget = [fixture](ContactEntry& e) {
    if (e.a == fixture) e.a = nullptr;
    if (e.b == fixture) e.b = nullptr;
  };
  for (ContactEntry& e : contacts_) forget(e);
  if (current_) forget(*current_);
}

void CPhysicsWorld::DispatchContacts() {
  // Recording is over for this frame; the events may destroy fixtures the index names.
  entryOf_.clear();
  while (!contacts_.empty()) {
    ContactEntry e = contacts_.back();
    contacts_.pop_back();
    if (!e.a || !e.b || !e.a->GetBody() || !e.b->GetBody()) continue;
    current_ = &e;
    CInstance* i = Physics_BodyInstance(e.a->GetBody());
    CInstance* j = Physics_BodyInstance(e.b->GetBody());
    // Both are judged before either event runs: the first may destroy the other.
    if (i && j && !(i->instanceFlags & INSTANCE_DESTROYED) && !(j->instanceFlags & INSTANCE_DESTROYED)) {
      const int32_t io = i->objectIndex, jo = j->objectIndex;
      Event_Perform(i, j, EVENT_COLLISION, jo);
      Event_Perform(j, i, EVENT_COLLISION, io);
    }
    current_ = nullptr;
  }
}

bool CPhysicsWorld::QueryInstance(const ContactEntry* e, CInstance* instance) const {
  if (!e || !e->a || !e->b) return false;
  return Physics_BodyInstance(e->a->GetBody()) == instance || Physics_BodyInstance(e->b->GetBody()) == instance;
}

int32_t CPhysicsWorld::GetCollisionPointCount(CInstance* instance) const {
  if (!QueryInstance(current_, instance)) return 0;
  int32_t n = 0;
  for (int32_t k = 0; k < current_->count; ++k) n += current_->manifolds[k].pointCount;
  return n;
}

bool CPhysicsWorld::GetCollisionPoint(CInstance* instance, int32_t n, float* x, float* y) const {
  if (!QueryInstance(current_, instance) || n < 0) return false;
  int32_t t = 0;
  for (int32_t k = 0; k < current_->count; ++k) {
    const int32_t c = current_->manifolds[k].pointCount;
    if (n < t + c) {
      *x = current_->worldManifolds[k].points[n - t].x / scale;
      *y = current_->worldManifolds[k].points[n - t].y / scale;
      return true;
    }
    t += c;
  }
  return false;
}

bool CPhysicsWorld::GetCollisionNormal(CInstance* instance, int32_t n, float* x, float* y) const {
  if (!QueryInstance(current_, instance)) return false;
  int32_t t = 0;
  for (int32_t k = 0; k < current_->count; ++k) {
    t += current_->manifolds[k].pointCount;
    if (t >= n) {
      *x = current_->worldManifolds[k].normal.x;
      *y = current_->worldManifolds[k].normal.y;
      return true;
    }
  }
  return false;
}
