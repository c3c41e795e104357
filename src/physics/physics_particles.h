// The particles of a physics world: our own position-based particle dynamics beside Box2D's
// bodies. Each step moves the particles under gravity, keeps them apart from each other
// (a simple pressure: overlapping particles push each other out) and out of every
// non-sensor fixture of the world (swept, so a fast particle does not pass through a thin
// wall). Bodies are not pushed back by particles. Groups are runs of consecutive particle
// indices, as scripts expect: removing particles closes the gaps without reordering.
//
// Flags are kept and handed back as given; the dynamics read two of them: a wall particle
// (0x4) never moves, a zombie particle (0x2) is removed at the next step.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

class CPhysicsWorld;
class CPhysicsDebugRender;

struct PhysicsParticleGroup {
  uint32_t flags = 0;       // particle flags its particles were made with
  uint32_t groupFlags = 0;
  float strength = 1.0f;
  b2Vec2 position{0.0f, 0.0f};  // where it was made (metres); moves with its centre
  float angle = 0.0f;           // radians, as made
  int32_t userData = 0;
};

struct PhysicsParticleDef {
  uint32_t flags = 0;
  b2Vec2 position{0.0f, 0.0f};
  b2Vec2 velocity{0.0f, 0.0f};
  uint32_t colour = 0;  // R | G << 8 | B << 16 | A << 24
  int32_t userData = 0;
};

class PhysicsParticles {
public:
  static constexpr uint32_t kZombie = 0x2;
  static constexpr uint32_t kWall = 0x4;

  explicit PhysicsParticles(CPhysicsWorld* world) : world_(world) {}

  int32_t Count() const { return static_cast<int32_t>(position.size()); }
  // The new particle's index, or -1 when the maximum count is reached.
  int32_t Create(const PhysicsParticleDef& def, PhysicsParticleGroup* group = nullptr);
  void Destroy(int32_t index);
  // Every particle whose centre lies inside the shape placed at `xf`; their number.
  int32_t DestroyInShape(const b2Shape& shape, const b2Transform& xf);
  // A group filling `shape` (placed at the definition's position and angle) with particles
  // on a grid of one diameter; null when the shape holds none.
  PhysicsParticleGroup* CreateGroup(const PhysicsParticleGroup& settings, const PhysicsParticleDef& particle,
                                    const b2Shape& shape, float angularVelocity);
  void DestroyGroup(PhysicsParticleGroup* group);
  // Group b's particles join group a; b is gone.
  void JoinGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b);
  bool GroupAlive(const PhysicsParticleGroup* group) const;
  int32_t GroupFirst(const PhysicsParticleGroup* group) const;  // -1 when empty
  int32_t GroupCount(const PhysicsParticleGroup* group) const;
  float GroupMass(const PhysicsParticleGroup* group) const;
  float GroupInertia(const PhysicsParticleGroup* group) const;
  b2Vec2 GroupCentre(const PhysicsParticleGroup* group) const;
  b2Vec2 GroupVelocity(const PhysicsParticleGroup* group) const;
  float GroupAngularVelocity(const PhysicsParticleGroup* group) const;
  float ParticleMass() const;
  void DestroyAll();

  void Step(float dt);
  void DrawDebug(CPhysicsDebugRender* render) const;

  // Per particle, by index.
  std::vector<b2Vec2> position;
  std::vector<b2Vec2> velocity;
  std::vector<uint32_t> flags;
  std::vector<uint32_t> colour;
  std::vector<int32_t> userData;
  std::vector<PhysicsParticleGroup*> group;

  int32_t maxCount = 0;  // 0: no limit
  float radius = 1.0f;   // metres
  float density = 1.0f;
  float damping = 1.0f;
  float gravityScale = 1.0f;

private:
  void Remove(const std::vector<bool>& doomed);
  void Separate();
  void Collide(const std::vector<b2Vec2>& from);

  CPhysicsWorld* world_;
  std::vector<std::unique_ptr<PhysicsParticleGroup>> groups_;
};
