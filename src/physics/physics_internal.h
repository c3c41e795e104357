// The physics subsystem's records over Box2D: the world of a room, fixture definitions,
// the physics object that ties an instance to its body, joints and the contact stack.
// Box2D's headers are heavy: only the physics sources include this file; the rest of the
// runner sees physics/physics.h.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class CInstance;
class CPhysicsWorld;
class PhysicsParticles;

// ---- collision filters ---------------------------------------------------------------------
// Box2D's own filter has 16 category bits; the runner's categories are 32 bits wide. The
// 32-bit category and mask ride in the fixture's user data (mask high, category low) and
// the world's contact filter reads them; the group index stays in Box2D's filter.
inline uintptr_t Physics_PackFilter(uint32_t category, uint32_t mask) {
  return (static_cast<uintptr_t>(mask) << 32) | category;
}
inline uint32_t Physics_FixtureCategory(b2Fixture* f) {
  return static_cast<uint32_t>(f->GetUserData().pointer & 0xffffffffu);
}
inline uint32_t Physics_FixtureMask(b2Fixture* f) { return static_cast<uint32_t>(f->GetUserData().pointer >> 32); }
void Physics_SetFixtureFilter(b2Fixture* f, uint32_t category, uint32_t mask, int16_t group);

// The instance a body carries (null for none).
inline CInstance* Physics_BodyInstance(b2Body* body) {
  return body ? reinterpret_cast<CInstance*>(body->GetUserData().pointer) : nullptr;
}

// ---- the assertion hook ----------------------------------------------------------------------
// Box2D's own checks are assertions that end the process, so every input that would fail
// one is checked before it reaches the library and refused or mended there. Each such
// check reports its condition to the assertion hook: by default one that ignores it; a run
// in debug mode installs one that raises it as a runtime error (Physics_InstallAssertHandler).
// Answers `holds`.
bool Physics_Check(bool holds, const char* condition);
void Physics_AssertIgnore(const char* condition);
void Physics_AssertReport(const char* condition);
// The hook in use (tests put the default back with Physics_SetAssertHook).
void Physics_SetAssertHook(void (*hook)(const char* condition));

// ---- fixture definitions -------------------------------------------------------------------
class CPhysicsFixture {
public:
  CPhysicsFixture();
  ~CPhysicsFixture();
  CPhysicsFixture(const CPhysicsFixture&) = delete;
  CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

  void SetCircleShape(float radius);
  void SetBoxShape(float halfWidth, float halfHeight);
  void SetPolygonShape();
  void SetChainShape(bool loop);
  void SetEdgeShape(float x1, float y1, float x2, float y2);
  bool AddPoint(float x, float y);
  // Turns the point list into the shape right before a bind; false when it cannot be
  // made (too few points), with the report already given.
  bool Commit(const char* objectName);
  bool CheckConvex();
  b2Shape* Shape() const { return shape_.get(); }

  float linearDamping = 0.0f;
  float angularDamping = 0.0f;
  bool awake = true;
  bool kinematic = false;
  bool loop = false;
  int32_t id = 0;
  b2FixtureDef def;
  std::vector<b2Vec2> points;  // the polygon's or chain's points so far (metres)
  int32_t pointCapacity = 0;
  bool hasPoints = false;       // a polygon, chain or edge keeps a point list

private:
  void ClearShape();
  std::unique_ptr<b2Shape> shape_;
};

// True when Box2D can make a polygon of the points: 3 to 8 of them, spanning an area once
// points nearer than Box2D's welding distance are merged. Box2D aborts on any other.
bool Physics_PolygonUsable(const b2Vec2* points, int32_t count);

CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
bool PhysicsFixture_Delete(int32_t id);
// Every definition: the run's end, and tests.
void PhysicsFixture_FreeAll();

// ---- the physics object of an instance ------------------------------------------------------
class CPhysicsObject {
public:
  CPhysicsObject(b2Body* body, CPhysicsWorld* world, int32_t category, float offsetX, float offsetY);
  ~CPhysicsObject();
  CPhysicsObject(const CPhysicsObject&) = delete;
  CPhysicsObject& operator=(const CPhysicsObject&) = delete;

  int32_t AddFixture(b2Fixture* fixture);
  bool RemoveFixture(int32_t id);
  b2Fixture* Fixture(int32_t id) const;
  float GetFixtureDensity(int32_t id) const;
  float GetFixtureFriction(int32_t id) const;
  float GetFixtureRestitution(int32_t id) const;
  void SetFixtureDensity(int32_t id, float value);
  void SetFixtureFriction(int32_t id, float value);
  void SetFixtureRestitution(int32_t id, float value);

  void ApplyForce(float px, float py, float fx, float fy);
  void ApplyImpulse(float px, float py, float ix, float iy);
  void ApplyLocalForce(float px, float py, float fx, float fy);
  void ApplyLocalImpulse(float px, float py, float ix, float iy);
  void ApplyAngularImpulse(float impulse);
  void ApplyTorque(float torque);
  void SetLinearVelocity(float vx, float vy);
  void SetAngularVelocity(float degrees);
  void SetPosition(float x, float y);
  void SetRotation(float degrees);
  void SetMassProperties(float mass, float cx, float cy, float inertia);
  static bool TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle);
  void DrawDebug(float k) const;

  b2Body* body;
  CPhysicsWorld* world;  // the world the body lives in
  float offsetX, offsetY;
  float previousX, previousY;
  int32_t category;
  int32_t nextFixtureId = 0;
  std::unordered_map<int32_t, b2Fixture*> fixtures;
};

// ---- contacts ------------------------------------------------------------------------------
constexpr int kMaxContactManifolds = 8;
struct ContactEntry {
  int32_t count = 0;
  b2Fixture* a = nullptr;
  b2Fixture* b = nullptr;
  b2Manifold manifolds[kMaxContactManifolds];
  b2WorldManifold worldManifolds[kMaxContactManifolds];
  void AddManifold(const b2Manifold& m, const b2WorldManifold& w);
};

class CRunnerContactListener : public b2ContactListener {
public:
  explicit CRunnerContactListener(CPhysicsWorld* world) : world_(world) {}
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact*) override {}
  void PreSolve(b2Contact*, const b2Manifold*) override {}
  void PostSolve(b2Contact* contact, const b2ContactImpulse*) override;

private:
  CPhysicsWorld* world_;
};

class CRunnerContactFilter : public b2ContactFilter {
public:
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};

class CPhysicsDebugRender : public b2Draw {
public:
  explicit CPhysicsDebugRender(CPhysicsWorld* world) : world_(world) {}
  void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
  void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
  void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
  void DrawTransform(const b2Transform& xf) override;
  void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;
  // The particles of the world's particle system, under the shapes flag.
  void DrawParticles(const b2Vec2* centres, float radius, const uint32_t* colours, int32_t count);

private:
  CPhysicsWorld* world_;
};

// ---- the world -----------------------------------------------------------------------------
struct CategorySlot {
  int32_t object = -1;
  uint32_t categoryBits = 0;
  uint32_t maskBits = 0;
};

class CPhysicsWorld {
public:
  CPhysicsWorld(float scale, int32_t updateSpeed);
  explicit CPhysicsWorld(const CPhysicsWorld& other);
  ~CPhysicsWorld();
  CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

  void SetGravity(float gx, float gy);
  void Update(int32_t rate, bool anyPath);

  // Bodies and categories.
  int32_t BindFixture(CPhysicsFixture* def, CInstance* instance, float ox, float oy);
  int32_t GetCategoryIndex(int32_t object);
  void RefreshFilters();
  void DestroyBody(CPhysicsObject* object);

  // Contacts.
  void AddContact(b2Contact* contact);
  void DispatchContacts();
  void ForgetFixture(b2Fixture* fixture);
  int32_t GetCollisionPointCount(CInstance* instance) const;
  bool GetCollisionPoint(CInstance* instance, int32_t n, float* x, float* y) const;
  bool GetCollisionNormal(CInstance* instance, int32_t n, float* x, float* y) const;
  const std::vector<ContactEntry>& Contacts() const { return contacts_; }

  // Joints.
  bool DeleteJoint(int32_t id);

  void DrawDebug(uint32_t flags);

  b2World* world = nullptr;
  std::unique_ptr<PhysicsParticles> particles;
  int32_t updateSpeed;
  int32_t iterations = 10;
  float scale;
  bool paused = false;
  CategorySlot categories[32];

private:
  void Init();
  void ReleaseDeadBodies();
  void SyncInstances();
  void MovePathInstances();
  int32_t FindCategoryKey(int32_t object, int32_t partners);
  int32_t AssignCategory(int32_t key);
  bool QueryInstance(const ContactEntry* e, CInstance* instance) const;

  std::vector<ContactEntry> contacts_;
  // Where each fixture pair's entry is in the stack while the sub-steps record contacts
  // (a thousand resting bodies make thousands of pairs: no linear search per contact).
  struct PairKey {
    const b2Fixture* low;
    const b2Fixture* high;
    bool operator==(const PairKey& o) const { return low == o.low && high == o.high; }
  };
  struct PairHash {
    size_t operator()(const PairKey& k) const {
      return std::hash<const void*>()(k.low) * 31u ^ std::hash<const void*>()(k.high);
    }
  };
  std::unordered_map<PairKey, size_t, PairHash> entryOf_;
  ContactEntry* current_ = nullptr;
  std::unique_ptr<CRunnerContactListener> listener_;
  CRunnerContactFilter filter_;
  std::unique_ptr<CPhysicsDebugRender> debug_;
};

// The world of the current room, or null.
CPhysicsWorld* Physics_CurrentWorld();
// The instance's physics object, or null.
CPhysicsObject* Physics_Object(CInstance* instance);
// The frame rate physics reports speeds against: the game clock's in version-2 games, else
// the room speed.
int32_t Physics_Rate();

// ---- joints --------------------------------------------------------------------------------
enum class JointKind { Distance, Rope, Revolute, Prismatic, Pulley, Wheel, Gear, Weld, Friction };

struct CPhysicsJoint {
  CPhysicsWorld* world;
  b2Joint* joint;
  int32_t id;
  JointKind kind;
  // The spring as the game gave it (Box2D keeps stiffness and damping instead).
  float frequency = 0.0f;
  float dampingRatio = 0.0f;

  float GetValue(int32_t number) const;
  void SetValue(int32_t number, float value);
  void EnableMotor(bool on);
};

CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def, JointKind kind);
bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id);
CPhysicsJoint* PhysicsJoint_Find(int32_t id);
CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint);
void PhysicsJoint_FreeAll();
// The joints attached to the body leave the registry (and Box2D).
void PhysicsJoint_DeleteBodyJoints(CPhysicsWorld* world, b2Body* body);

// ---- builtin runs of the family, in registration order ------------------------------------
void Physics_RegisterJointBuiltins();
void Physics_RegisterParticleBuiltins();
// A world going away: its particle-group slots and the group being assembled go too.
void Physics_ForgetParticleGroups(CPhysicsWorld* world);

// ---- reports -------------------------------------------------------------------------------
void Physics_Report(const char* text);                  // non-fatal runtime error
void Physics_ReportF(const char* fmt, const char* arg);  // the same with one %s
