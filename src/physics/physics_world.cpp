// The physics world of a room: creation and destruction, gravity, the frame step in fixed
// sub-steps, writing bodies back into their instances, collision categories and binding
// fixture definitions to instances.
#include <cmath>
#include <cstdio>

#include "core/error.h"
#include "core/event_types.h"
#include "core/instance.h"
#include "gamedata/game_data.h"
#include "physics/physics_internal.h"
#include "physics/physics_particles.h"
#include "scene/collision_stage.h"
#include "scene/current_room.h"
#include "scene/event.h"
#include "scene/object.h"
#include "scene/room.h"

namespace {
constexpr float kPi = 3.1415927f;

// (ox, oy) turned by angle a; (0, 0) stays exactly (0, 0).
b2Vec2 TurnOffset(float ox, float oy, float a) {
  // The early return skips the trigonometry for a body without offset. Otherwise (10, 0) turned by
  // a quarter turn, kPi / 2, has c near 0 and s near 1 and comes out as about (0, 10).
  if (ox == 0.0f && oy == 0.0f) return b2Vec2(0.0f, 0.0f);
  const float c = std::cos(a), s = std::sin(a);
  return b2Vec2(ox * c - oy * s, ox * s + oy * c);
}
}  // namespace

void Physics_Report(const char* text) { Error_Report(text, false); }

// ---- the assertion hook ----------------------------------------------------------------------
namespace {
// Never null: it starts as the ignoring hook, and Physics_SetAssertHook puts that hook back when
// given null, so Physics_Check calls it without a test.
void (*g_assertHook)(const char*) = Physics_AssertIgnore;
}  // namespace

void Physics_AssertIgnore(const char*) {}

// The condition, then an empty file text, as the library's own reports read.
void Physics_AssertReport(const char* condition) {
  char text[512];
  std::snprintf(text, sizeof text, "%s %s", condition ? condition : "", "");
  Error_Report(text, false);
}

void Physics_SetAssertHook(void (*hook)(const char*)) { g_assertHook = hook ? hook : Physics_AssertIgnore; }
void Physics_InstallAssertHandler() { Physics_SetAssertHook(Physics_AssertReport); }

// Hands the condition back so that the caller can repair the value itself, as BindFixture does
// with a negative density. The hook only hears about the failure, and the default one stays quiet.
bool Physics_Check(bool holds, const char* condition) {
  if (!holds) g_assertHook(condition);
  return holds;
}

// fmt may hold at most one %s, which receives arg; a null arg prints as empty text, and a long
// result is cut to fit the buffer.
void Physics_ReportF(const char* fmt, const char* arg) {
  char text[512];
  std::snprintf(text, sizeof text, fmt, arg ? arg : "");
  Error_Report(text, false);
}

// Category and mask are 32 bits wide, too wide for the filter fields of Box2D, so they travel
// packed in the fixture's user data. Only the group goes into the b2Filter.
void Physics_SetFixtureFilter(b2Fixture* f, uint32_t category, uint32_t mask, int16_t group) {
  f->GetUserData().pointer = Physics_PackFilter(category, mask);
  b2Filter filter = f->GetFilterData();
  filter.groupIndex = group;
  f->SetFilterData(filter);  // also has Box2D look at the fixture's contacts again
}

// A shared nonzero group decides alone: positive collides, negative does not. Otherwise each side
// must accept the other: categories 1 and 2 with masks 2 and 1 collide, but not once either mask
// is 0.
bool CRunnerContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
  const int16_t ga = a->GetFilterData().groupIndex, gb = b->GetFilterData().groupIndex;
  if (ga == gb && ga != 0) return ga > 0;
  return (Physics_FixtureCategory(a) & Physics_FixtureMask(b)) != 0 &&
         (Physics_FixtureCategory(b) & Physics_FixtureMask(a)) != 0;
}

// ---- life ------------------------------------------------------------------------------------
CPhysicsWorld::CPhysicsWorld(float s, int32_t u) : updateSpeed(u), scale(s) {
  world = new b2World(b2Vec2(0.0f, 10.0f));
  Init();
}

// Takes over the settings and gravity of the other world, not its bodies, joints or particles.
// Init gives the copy its own listener and resets paused and the category table.
CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& o) : updateSpeed(o.updateSpeed), iterations(o.iterations), scale(o.scale) {
  world = new b2World(o.world->GetGravity());
  Init();
}

// Shared by both constructors and run after the b2World exists, since the listener, filter and
// debug renderer are attached to it here.
void CPhysicsWorld::Init() {
  contacts_.reserve(10);
  paused = false;
  current_ = nullptr;
  listener_ = std::make_unique<CRunnerContactListener>(this);
  world->SetContactListener(listener_.get());
  world->SetContactFilter(&filter_);
  // Forces given during a frame act on every sub-step of it; the step clears them once.
  world->SetAutoClearForces(false);
  for (CategorySlot& c : categories) c = CategorySlot{};
  debug_ = std::make_unique<CPhysicsDebugRender>(this);
  world->SetDebugDraw(debug_.get());
  particles = std::make_unique<PhysicsParticles>(this);
}

CPhysicsWorld::~CPhysicsWorld() {
  Physics_ForgetParticleGroups(this);
  if (world) {
    // Particles and listener go while the b2World still exists. The listener is detached before it
    // is freed, because destroying bodies below ends their contacts and Box2D would call into
    // freed memory.
    particles->DestroyAll();
    world->SetContactListener(nullptr);
    listener_.reset();
  }
  // Every body carries its instance: none may keep a body of a world that is gone, wherever
  // the instance is now (a persistent one may have left for another room).
  for (b2Body* b = world ? world->GetBodyList() : nullptr; b;) {
    // The successor is read first, since deleting the physics object takes b with it. The test on
    // body == b leaves alone an instance that meanwhile carries a different body.
    b2Body* next = b->GetNext();
    CInstance* i = Physics_BodyInstance(b);
    if (i && i->physicsObject && i->physicsObject->body == b) {
      delete i->physicsObject;  // its joints leave the registry, its body goes
      i->physicsObject = nullptr;
    }
    b = next;
  }
  // The joints of this world leave the registry before Box2D frees them with the world.
  for (b2Joint* j = world ? world->GetJointList() : nullptr; j;) {
    b2Joint* next = j->GetNext();
    if (CPhysicsJoint* record = PhysicsJoint_FindByJoint(j)) PhysicsJoint_Delete(this, record->id);
    j = next;
  }
  delete world;
  world = nullptr;
}

// Box2D leaves sleeping bodies asleep when gravity changes, so they are woken here to start
// falling the new way. Zero gravity gives them no reason to move and wakes none.
void CPhysicsWorld::SetGravity(float gx, float gy) {
  world->SetGravity(b2Vec2(gx, gy));
  if (gx == 0.0f && gy == 0.0f) return;
  for (b2Body* b = world->GetBodyList(); b; b = b->GetNext())
    if (b->GetType() == b2_dynamicBody && !b->IsAwake()) b->SetAwake(true);
}

// ---- the frame step --------------------------------------------------------------------------
void CPhysicsWorld::Update(int32_t rate, bool anyPath) {
  if (rate <= 0) return;
  if (anyPath) MovePathInstances();
  if (paused) return;
  // Before the steps, so that bodies of destroyed instances take no part in them and the survivors
  // record where they stood before this frame.
  ReleaseDeadBodies();
  const float d = 1.0f / static_cast<float>(updateSpeed);
  float e = static_cast<float>(updateSpeed) / static_cast<float>(rate);
  while (e > 0.0f) {
    const float dt = e > 1.0f ? d : e * d;
    world->Step(dt, iterations, iterations);
    particles->Step(dt);
    e -= 1.0f;
  }
  world->ClearForces();
  // Instances are written back before contacts are dispatched, so that whatever the dispatch runs
  // sees the positions of this frame.
  SyncInstances();
  DispatchContacts();
}

// Deletes the physics objects of destroyed instances and stores the current position of the others
// as previousX and previousY. These are in world units, not multiplied or divided by scale.
void CPhysicsWorld::ReleaseDeadBodies() {
  for (b2Body* b = world->GetBodyList(); b;) {
    b2Body* next = b->GetNext();
    CInstance* i = Physics_BodyInstance(b);
    if (i && i->physicsObject) {
      if (i->instanceFlags & INSTANCE_DESTROYED) {
        delete i->physicsObject;
        i->physicsObject = nullptr;
      } else {
        i->physicsObject->previousX = b->GetPosition().x;
        i->physicsObject->previousY = b->GetPosition().y;
      }
    }
    b = next;
  }
}

// Only an instance whose body moved or turned (or whose position or angle something else
// changed since) is written and marked for the collision structures: a resting pile of
// bodies costs a comparison each.
void CPhysicsWorld::SyncInstances() {
  for (b2Body* b = world->GetBodyList(); b; b = b->GetNext()) {
    CInstance* i = Physics_BodyInstance(b);
    if (!i || !i->physicsObject) continue;
    const float a = b->GetAngle();
    // Undoes the placement made in BindFixture: the body position is divided by scale, then the
    // turned offset, already in room units, is added. With scale 0.1, a body at x 9 and an offset
    // of 10 at angle 0 give 90 + 10 = 100.
    const b2Vec2 r = TurnOffset(i->physicsObject->offsetX, i->physicsObject->offsetY, a);
    const float x = b->GetPosition().x / scale + r.x;
    const float y = b->GetPosition().y / scale + r.y;
    // Radians become degrees with the sign flipped: a body angle of kPi / 2 becomes an image angle
    // of -90. BindFixture applies the inverse.
    const float angle = a * -180.0f / kPi;
    if (x == i->x && y == i->y && angle == i->imageAngle) continue;
    i->x = x;
    i->y = y;
    i->SetImageAngle(angle);
    i->instanceFlags |= INSTANCE_BBOX_DIRTY;
    Collision_MarkDirty(i);
  }
}

void CPhysicsWorld::MovePathInstances() {
  for (CInstance* i = Room_ActiveList()->head; i;) {
    // Read before the path advances, because the path-end event can change the list or this
    // instance. For the same reason physicsObject is fetched only after the event.
    CInstance* next = i->next;
    if (i->pathTimeline && i->pathTimeline->pathIndex >= 0) {
      if (Instance_AdvancePath(i)) Event_Perform(i, i, EVENT_OTHER, OTHER_PATH_END);
      CPhysicsObject* o = i->physicsObject;
      // Static and kinematic bodies follow the path; a dynamic body is left to the simulation,
      // which writes its own position back in SyncInstances.
      if (o && o->body->GetType() != b2_dynamicBody) o->SetPosition(i->x * scale, i->y * scale);
    }
    i = next;
  }
}

// ---- categories --------------------------------------------------------------------------------
namespace {
// The partners of `object` in the collision pair table, in table order, duplicates kept.
std::vector<int32_t> Partners(int32_t object) {
  std::vector<int32_t> out;
  int32_t count = 0;
  const CollisionPair* pairs = CollisionPairs(&count);
  for (int32_t k = 0; k < count; ++k) {
    // A pair of the object with itself matches this first branch only and is therefore listed
    // once. Partners of -1 are skipped.
    if (pairs[k].a == object && pairs[k].b != -1) out.push_back(pairs[k].b);
    else if (pairs[k].b == object && pairs[k].a != -1) out.push_back(pairs[k].a);
  }
  return out;
}
}  // namespace

// Climbs the parent chain while the parent exists and has the same number of partners, so that a
// family shares one of the 32 slots. If object 7 and its parent 3 both have two partners the key
// is 3; if 3 has only one, it stays 7.
int32_t CPhysicsWorld::FindCategoryKey(int32_t object, int32_t partners) {
  int32_t k = object;
  for (;;) {
    const CObject* o = Object_Find(k);
    if (!o || o->parentIndex < 0 || !Object_Find(o->parentIndex)) break;
    if (static_cast<int32_t>(Partners(o->parentIndex).size()) != partners) break;
    k = o->parentIndex;
  }
  return k;
}

// Looks for the key's existing slot before claiming a free one, so a key never holds two. Slot s
// owns bit s, so slot 5 has category 0x20. With all 32 taken it reports an error and returns -1.
int32_t CPhysicsWorld::AssignCategory(int32_t key) {
  for (int32_t s = 0; s < 32; ++s)
    if (categories[s].object == key) return s;
  for (int32_t s = 0; s < 32; ++s) {
    if (categories[s].object == -1) {
      categories[s] = CategorySlot{key, 1u << s, 0u};
      return s;
    }
  }
  char text[512];
  std::snprintf(text, sizeof text,
                "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
                "overheads where possible.",
                Object_Name(key));
  Error_Report(text, false);
  return -1;
}

// Returns -1 without using up a slot when the object has no collision partners.
int32_t CPhysicsWorld::GetCategoryIndex(int32_t object) {
  const std::vector<int32_t> partners = Partners(object);
  if (partners.empty()) return -1;
  const int32_t s = AssignCategory(FindCategoryKey(object, static_cast<int32_t>(partners.size())));
  if (s < 0) return -1;
  // Links both directions at once, but only with partners that already own a slot; a partner
  // arriving later makes the link from its side. If 3 holds bit 1 and its partner 8 then gets bit
  // 2, 8's mask gains 1 and 3's mask gains 2.
  for (int32_t p : partners) {
    for (CategorySlot& q : categories) {
      if (q.object != p) continue;
      categories[s].maskBits |= q.categoryBits;
      q.maskBits |= categories[s].categoryBits;
    }
  }
  return s;
}

// Fixtures carry copies of the category and mask, so a slot whose mask has grown must be pushed to
// the fixtures already in the world. Each fixture keeps its own group.
void CPhysicsWorld::RefreshFilters() {
  for (b2Body* b = world->GetBodyList(); b; b = b->GetNext()) {
    CInstance* i = Physics_BodyInstance(b);
    if (!i || !i->physicsObject || i->physicsObject->category < 0) continue;
    const CategorySlot& c = categories[i->physicsObject->category];
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
      Physics_SetFixtureFilter(f, c.categoryBits, c.maskBits, f->GetFilterData().groupIndex);
  }
}

// ---- bodies ----------------------------------------------------------------------------------------
int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* def, CInstance* instance, float ox, float oy) {
  const char* name = Object_Name(instance->objectIndex);
  if (!def->Commit(name)) return -1;
  if (!def->Shape()) {
    char text[512];
    std::snprintf(text, sizeof text, "No fixture shape data present for %s\n", name);
    Error_Show(text, true);
    return -1;
  }
  if (def->Shape()->GetType() == b2Shape::e_polygon) {
    const auto* polygon = static_cast<const b2PolygonShape*>(def->Shape());
    if (!Physics_PolygonUsable(polygon->m_vertices, polygon->m_count)) {
      Physics_ReportF("Degenerate polygon shape fixture for %s", name);
      return -1;
    }
  }
  const int32_t c = GetCategoryIndex(instance->objectIndex);
  const uint32_t category = c >= 0 ? categories[c].categoryBits : 0u;
  const uint32_t mask = c >= 0 ? categories[c].maskBits : 0u;
  // A copy, so that the density repair and the filter set below do not alter the definition, which
  // can be bound again.
  b2FixtureDef fd = def->def;
  fd.shape = def->Shape();
  // Box2D stops the process on a negative density.
  if (!Physics_Check(fd.density >= 0.0f, "density >= 0.0f")) fd.density = 0.0f;
  fd.userData.pointer = Physics_PackFilter(category, mask);
  // Fixed values for every fixture: CRunnerContactFilter reads only the group from here and takes
  // category and mask from the user data.
  fd.filter.categoryBits = 0x0001;
  fd.filter.maskBits = 0xffff;
  const b2BodyType type =
      def->def.density > 0.0f ? b2_dynamicBody : (def->kinematic ? b2_kinematicBody : b2_staticBody);

  if (CPhysicsObject* o = instance->physicsObject) {
    // A body without fixtures takes its type from the one being added; once it has a fixture,
    // further ones leave the type alone.
    if (!o->body->GetFixtureList()) o->body->SetType(type);
    return o->AddFixture(o->body->CreateFixture(&fd));
  }
  b2BodyDef bd;
  bd.type = type;
  bd.linearDamping = def->linearDamping;
  bd.angularDamping = def->angularDamping;
  bd.awake = def->awake;
  bd.userData.pointer = reinterpret_cast<uintptr_t>(instance);
  bd.angle = instance->imageAngle * -kPi / 180.0f;
  const b2Vec2 r = TurnOffset(ox, oy, bd.angle);
  // The inverse of SyncInstances, so a body that has not moved maps back to where the instance
  // stands: x 100 with offset 10, angle 0 and scale 0.1 puts the body at 9.
  bd.position.Set((instance->x - r.x) * scale, (instance->y - r.y) * scale);
  b2Body* body = world->CreateBody(&bd);
  b2Fixture* fixture = body->CreateFixture(&fd);
  instance->physicsObject = new CPhysicsObject(body, this, c, ox, oy);
  const int32_t id = instance->physicsObject->AddFixture(fixture);
  // GetCategoryIndex may have widened the masks of partners whose fixtures already exist; without
  // this they would go on rejecting the new body.
  RefreshFilters();
  return id;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
  if (!object || !object->body) return;
  // Joints go first, through the registry, since Box2D would free them with the body and leave the
  // records dangling. Fixtures are forgotten while they can still be walked, and the null body
  // turns a second call into a no-op.
  PhysicsJoint_DeleteBodyJoints(this, object->body);
  for (b2Fixture* f = object->body->GetFixtureList(); f; f = f->GetNext()) ForgetFixture(f);
  world->DestroyBody(object->body);
  object->body = nullptr;
}
