// The physics world's particle dynamics (see physics_particles.h): creation and removal
// that keep groups contiguous, group filling and the position-based step.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <box2d/b2_distance.h>

#include "physics/physics_internal.h"
#include "physics/physics_particles.h"

namespace {
// Particles of a group sit this many diameters apart.
constexpr float kStride = 0.75f;

// The closest non-sensor fixture along a ray.
class ClosestHit : public b2RayCastCallback {
public:
  // The value returned steers the ray cast, because Box2D does not report fixtures in order of
  // distance.
  float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
    // -1 makes Box2D ignore this fixture and carry on with the ray unshortened.
    if (fixture->IsSensor()) return -1.0f;
    hit = true;
    this->point = point;
    this->normal = normal;
    // Clips the ray to this hit, so later reports can only be nearer and the last one stored is
    // the closest.
    return fraction;
  }
  bool hit = false;
  b2Vec2 point{0.0f, 0.0f}, normal{0.0f, 0.0f};
};

// Gathers solid fixtures for Collide; a chain may be listed once per overlapping child.
class Overlaps : public b2QueryCallback {
public:
  bool ReportFixture(b2Fixture* fixture) override {
    if (!fixture->IsSensor()) fixtures.push_back(fixture);
    return true;
  }
  std::vector<b2Fixture*> fixtures;
};

// Moves p out of the shape's child (placed at xf) so that a circle of radius r around it
// only touches it.
b2Vec2 PushOut(const b2Shape* shape, int32 child, const b2Transform& xf, b2Vec2 p, float r) {
  // The circle goes in as a bare point and radii are ignored, so out.distance runs from p to the
  // shape's core, such as a circle's centre or a polygon's outline.
  b2DistanceInput in;
  in.proxyA.Set(&p, 1, 0.0f);
  in.proxyB.Set(shape, child);
  in.transformA.SetIdentity();
  in.transformB = xf;
  in.useRadii = false;
  b2SimplexCache cache;
  // A zero count starts the search cold; otherwise the cache would be read as the result of an
  // earlier call.
  cache.count = 0;
  b2DistanceOutput out;
  b2Distance(&out, &cache, &in);
  // The ignored radii come back here: with r = 1 against a circle of radius 2, reach is 3, and a
  // core distance of 2.5 gives a push of 0.5.
  const float reach = r + in.proxyB.m_radius;
  if (out.distance > 1e-6f) {
    if (out.distance >= reach) return p;
    const b2Vec2 n = (1.0f / out.distance) * (out.pointA - out.pointB);
    return p + (reach - out.distance) * n;
  }
  // Inside the core: out through the nearest face of a polygon, upwards from a circle's centre.
  if (shape->GetType() == b2Shape::e_polygon) {
    const auto* poly = static_cast<const b2PolygonShape*>(shape);
    const b2Vec2 local = b2MulT(xf, p);
    int32 best = 0;
    float sep = -b2_maxFloat;
    for (int32 k = 0; k < poly->m_count; ++k) {
      // Signed distance to the face's line, negative inside, so the largest value marks the
      // nearest face.
      const float s = b2Dot(poly->m_normals[k], local - poly->m_vertices[k]);
      if (s > sep) sep = s, best = k;
    }
    // Inside, sep is negative and adds to the push: at sep -0.3 with reach 1, p moves 1.3 along
    // the face normal.
    return p + (reach - sep) * b2Mul(xf.q, poly->m_normals[best]);
  }
  return p + b2Vec2(0.0f, -reach);
}
}  // namespace

// Appends to all six parallel arrays, which must keep equal lengths because one index means the
// same particle in each. The group pointer is only borrowed; groups_ holds the owners.
int32_t PhysicsParticles::Create(const PhysicsParticleDef& def, PhysicsParticleGroup* g) {
  if (maxCount > 0 && Count() >= maxCount) return -1;
  position.push_back(def.position);
  velocity.push_back(def.velocity);
  flags.push_back(def.flags);
  colour.push_back(def.colour);
  userData.push_back(def.userData);
  group.push_back(g);
  return Count() - 1;
}

// Survivors slide down in order: with index 1 of four doomed, 2 becomes 1 and 3 becomes 2. Needs
// one entry in doomed per particle. Indices and group pointers held elsewhere may be stale
// afterwards.
void PhysicsParticles::Remove(const std::vector<bool>& doomed) {
  size_t to = 0;
  for (size_t i = 0; i < position.size(); ++i) {
    if (doomed[i]) continue;
    position[to] = position[i];
    velocity[to] = velocity[i];
    flags[to] = flags[i];
    colour[to] = colour[i];
    userData[to] = userData[i];
    group[to] = group[i];
    ++to;
  }
  position.resize(to);
  velocity.resize(to);
  flags.resize(to);
  colour.resize(to);
  userData.resize(to);
  group.resize(to);
  // A group whose last particle went is gone with it.
  std::vector<bool> used(groups_.size(), false);
  for (PhysicsParticleGroup* g : group) {
    for (size_t k = 0; g && k < groups_.size(); ++k)
      if (groups_[k].get() == g) used[k] = true;
  }
  size_t keep = 0;
  // Moving the owners leaves the groups at their addresses, so the raw pointers in group stay
  // valid.
  for (size_t k = 0; k < groups_.size(); ++k)
    if (used[k]) groups_[keep++] = std::move(groups_[k]);
  groups_.resize(keep);
}

void PhysicsParticles::Destroy(int32_t index) {
  if (index < 0 || index >= Count()) return;
  std::vector<bool> doomed(position.size(), false);
  doomed[index] = true;
  Remove(doomed);
}

int32_t PhysicsParticles::DestroyInShape(const b2Shape& shape, const b2Transform& xf) {
  std::vector<bool> doomed(position.size(), false);
  int32_t n = 0;
  // Edges and chains have no inside in Box2D, so TestPoint matches nothing for them.
  for (size_t i = 0; i < position.size(); ++i)
    if (shape.TestPoint(xf, position[i])) doomed[i] = true, ++n;
  if (n) Remove(doomed);
  return n;
}

// Tests grid points against the shape and appends the ones inside, which makes the new group one
// run at the end of the arrays. The group is handed to groups_ only once it has a particle.
PhysicsParticleGroup* PhysicsParticles::CreateGroup(const PhysicsParticleGroup& settings, const PhysicsParticleDef& particle,
                                                    const b2Shape& shape, float angularVelocity) {
  const b2Transform xf(settings.position, b2Rot(settings.angle));
  b2AABB box;
  shape.ComputeAABB(&box, xf, 0);
  const float stride = kStride * 2.0f * radius;
  auto g = std::make_unique<PhysicsParticleGroup>(settings);
  int32_t made = 0;
  // Starts on a multiple of the stride, so separate groups share one grid: with radius 1 the
  // stride is 1.5, and a box starting at 2 begins at 1.5.
  for (float y = std::floor(box.lowerBound.y / stride) * stride; y < box.upperBound.y; y += stride) {
    for (float x = std::floor(box.lowerBound.x / stride) * stride; x < box.upperBound.x; x += stride) {
      const b2Vec2 p(x, y);
      if (!shape.TestPoint(xf, p)) continue;
      PhysicsParticleDef d = particle;
      d.position = p;
      // Adds a rigid spin about the group's position to the common velocity.
      d.velocity = particle.velocity + b2Cross(angularVelocity, p - settings.position);
      // Fails once maxCount is reached; the group then keeps the particles it already has.
      if (Create(d, g.get()) < 0) break;
      ++made;
    }
  }
  if (!made) return nullptr;
  groups_.push_back(std::move(g));
  return groups_.back().get();
}

// Compares addresses without following g, so a pointer to a group already freed can be asked
// about.
bool PhysicsParticles::GroupAlive(const PhysicsParticleGroup* g) const {
  for (const auto& owned : groups_)
    if (owned.get() == g) return true;
  return false;
}

// Remove also frees the group once its particles are gone, so g must not be followed afterwards.
void PhysicsParticles::DestroyGroup(PhysicsParticleGroup* g) {
  std::vector<bool> doomed(position.size(), false);
  for (size_t i = 0; i < position.size(); ++i) doomed[i] = group[i] == g;
  Remove(doomed);
}

void PhysicsParticles::JoinGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b) {
  // Going on with a single group would erase the very owner its particles point to.
  if (a == b) return;
  // Joined particles stay one run of indices: b's move to just after a's.
  std::vector<size_t> order;
  order.reserve(position.size());
  for (size_t i = 0; i < position.size(); ++i)
    if (group[i] != b) order.push_back(i);
  std::vector<size_t> bs;
  for (size_t i = 0; i < position.size(); ++i)
    if (group[i] == b) bs.push_back(i);
  size_t at = 0;
  // Ends up one past a's last particle: for groups a a c b b, order is 0 1 2 and at is 2, giving 0
  // 1 3 4 2 after the insert.
  for (size_t k = 0; k < order.size(); ++k)
    if (group[order[k]] == a) at = k + 1;
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), bs.begin(), bs.end());
  auto permute = [&order](auto& v) {
    auto copy = v;
    // order[k] is the old index of the particle that now belongs at k; reading from a copy keeps
    // values from being overwritten before use.
    for (size_t k = 0; k < order.size(); ++k) v[k] = copy[order[k]];
  };
  permute(position);
  permute(velocity);
  permute(flags);
  permute(colour);
  permute(userData);
  permute(group);
  // Must come before the erase below, which frees b.
  for (PhysicsParticleGroup*& g : group)
    if (g == b) g = a;
  for (size_t k = 0; k < groups_.size(); ++k) {
    if (groups_[k].get() == b) {
      groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(k));
      break;
    }
  }
}

// Because a group is one run, this and GroupCount together give its whole index range.
int32_t PhysicsParticles::GroupFirst(const PhysicsParticleGroup* g) const {
  for (size_t i = 0; i < group.size(); ++i)
    if (group[i] == g) return static_cast<int32_t>(i);
  return -1;
}

int32_t PhysicsParticles::GroupCount(const PhysicsParticleGroup* g) const {
  return static_cast<int32_t>(std::count(group.begin(), group.end(), g));
}

// Each particle stands for one grid cell of area: radius 1 and density 1 give 1.5 * 1.5 = 2.25.
float PhysicsParticles::ParticleMass() const {
  const float stride = kStride * 2.0f * radius;
  return density * stride * stride;
}

float PhysicsParticles::GroupMass(const PhysicsParticleGroup* g) const { return GroupCount(g) * ParticleMass(); }

b2Vec2 PhysicsParticles::GroupCentre(const PhysicsParticleGroup* g) const {
  b2Vec2 sum(0.0f, 0.0f);
  int32_t n = 0;
  for (size_t i = 0; i < group.size(); ++i)
    if (group[i] == g) sum += position[i], ++n;
  // An empty group yields the zero vector instead of a division by zero.
  return n ? (1.0f / static_cast<float>(n)) * sum : sum;
}

b2Vec2 PhysicsParticles::GroupVelocity(const PhysicsParticleGroup* g) const {
  b2Vec2 sum(0.0f, 0.0f);
  int32_t n = 0;
  for (size_t i = 0; i < group.size(); ++i)
    if (group[i] == g) sum += velocity[i], ++n;
  return n ? (1.0f / static_cast<float>(n)) * sum : sum;
}

// Treats particles as point masses about the group's centre.
float PhysicsParticles::GroupInertia(const PhysicsParticleGroup* g) const {
  const b2Vec2 c = GroupCentre(g);
  float sum = 0.0f;
  for (size_t i = 0; i < group.size(); ++i)
    if (group[i] == g) sum += (position[i] - c).LengthSquared();
  return sum * ParticleMass();
}

// The spin that best fits the velocities left after removing the mean. Particles at (1,0) and
// (-1,0) moving at (0,2) and (0,-2) give 4 / 2 = 2 radians per second; a lone particle gives 0.
float PhysicsParticles::GroupAngularVelocity(const PhysicsParticleGroup* g) const {
  const b2Vec2 c = GroupCentre(g), v = GroupVelocity(g);
  float num = 0.0f, den = 0.0f;
  for (size_t i = 0; i < group.size(); ++i) {
    if (group[i] != g) continue;
    const b2Vec2 r = position[i] - c;
    num += b2Cross(r, velocity[i] - v);
    den += r.LengthSquared();
  }
  return den > 0.0f ? num / den : 0.0f;
}

void PhysicsParticles::DestroyAll() {
  position.clear();
  velocity.clear();
  flags.clear();
  colour.clear();
  userData.clear();
  group.clear();
  groups_.clear();
}

// ---- the step --------------------------------------------------------------------------------------
void PhysicsParticles::Step(float dt) {
  // Written as a negation so that a NaN step is refused too.
  if (position.empty() || !(dt > 0.0f)) return;
  std::vector<bool> doomed(position.size(), false);
  bool anyDoomed = false;
  for (size_t i = 0; i < flags.size(); ++i)
    if (flags[i] & kZombie) doomed[i] = anyDoomed = true;
  if (anyDoomed) Remove(doomed);

  const b2Vec2 g = gravityScale * world_->world->GetGravity();
  // Copied after the zombies are gone, so its indices match the arrays for the rest of the step.
  const std::vector<b2Vec2> from = position;
  for (size_t i = 0; i < position.size(); ++i) {
    if (flags[i] & kWall) {
      velocity[i].SetZero();
      continue;
    }
    velocity[i] += dt * g;
    // Uses the velocity just updated, not the old one.
    position[i] += dt * velocity[i];
  }
  Collide(from);
  // Pushing particles apart may move some into or past a wall: swept again from where the
  // walls left them.
  const std::vector<b2Vec2> placed = position;
  Separate();
  Collide(placed);
  // Velocities follow the moves, but what the pressure did counts only up to a fiftieth of a
  // radius a step (enough to hold a resting pile up), and nothing moves faster than a
  // diameter a step: particles made on top of each other drift apart instead of bursting.
  const float limit = 2.0f * radius / dt, push = 0.02f * radius;
  for (size_t i = 0; i < position.size(); ++i) {
    if (flags[i] & kWall) continue;
    // Movement since the first Collide, meaning the work of Separate and the second sweep.
    b2Vec2 pressure = position[i] - placed[i];
    const float length = pressure.Length();
    if (length > push) pressure *= push / length;
    // Only the velocity is capped; the position keeps its full push. With radius 1 and dt 1/60,
    // pressure adds at most 0.02 * 60 = 1.2 metres per second.
    b2Vec2 v = (1.0f / dt) * (placed[i] - from[i] + pressure);
    const float speed = v.Length();
    if (speed > limit) v *= limit / speed;
    velocity[i] = v;
  }
}

void PhysicsParticles::Collide(const std::vector<b2Vec2>& from) {
  b2World* w = world_->world;
  for (size_t i = 0; i < position.size(); ++i) {
    if (flags[i] & kWall) continue;
    // Swept: a particle never crosses a wall, however little it moved (edges are thin).
    b2Vec2 p = position[i];
    ClosestHit hit;
    // Box2D's ray cast needs a ray of non-zero length.
    if ((p - from[i]).LengthSquared() > 0.0f) w->RayCast(&hit, from[i], p);
    // Rests the centre one radius off the surface that was hit.
    if (hit.hit) p = hit.point + radius * hit.normal;
    Overlaps near;
    b2AABB box;
    box.lowerBound = p - b2Vec2(radius, radius);
    box.upperBound = p + b2Vec2(radius, radius);
    // The query works on enlarged boxes, so it may return fixtures that do not touch; PushOut
    // leaves p alone for those.
    w->QueryAABB(&near, box);
    b2Vec2 out = p;
    for (b2Fixture* f : near.fixtures) {
      const b2Shape* shape = f->GetShape();
      // Each push starts from the previous result, so the corrections add up.
      for (int32 c = 0; c < shape->GetChildCount(); ++c) out = PushOut(shape, c, f->GetBody()->GetTransform(), out, radius);
    }
    // Pushed out of one wall through another (a corner): it stays where the sweep left it.
    ClosestHit across;
    if ((out - p).LengthSquared() > 0.0f) w->RayCast(&across, p, out);
    if (!across.hit) p = out;
    position[i] = p;
  }
}

void PhysicsParticles::Separate() {
  const float d = 2.0f * radius;
  // A zero diameter would divide by zero in the cell key.
  if (!(d > 0.0f)) return;
  auto key = [d](const b2Vec2& p) {
    // Cells are one diameter wide, so overlapping partners lie in the same or an adjoining cell.
    const int64_t cx = static_cast<int64_t>(std::floor(p.x / d)), cy = static_cast<int64_t>(std::floor(p.y / d));
    return (cx << 32) ^ (cy & 0xffffffff);
  };
  for (int pass = 0; pass < 2; ++pass) {
    // Rebuilt each pass because the previous one moved particles between cells.
    std::unordered_map<int64_t, std::vector<int32_t>> cells;
    cells.reserve(position.size());
    for (size_t i = 0; i < position.size(); ++i) cells[key(position[i])].push_back(static_cast<int32_t>(i));
    for (size_t i = 0; i < position.size(); ++i) {
      const int64_t cx = static_cast<int64_t>(std::floor(position[i].x / d));
      const int64_t cy = static_cast<int64_t>(std::floor(position[i].y / d));
      for (int64_t ox = -1; ox <= 1; ++ox) {
        for (int64_t oy = -1; oy <= 1; ++oy) {
          const auto it = cells.find(((cx + ox) << 32) ^ ((cy + oy) & 0xffffffff));
          if (it == cells.end()) continue;
          for (int32_t j : it->second) {
            // Handles a pair once and skips the particle itself.
            if (j <= static_cast<int32_t>(i)) continue;
            b2Vec2 n = position[j] - position[i];
            const float dist = n.Length();
            if (dist >= d) continue;
            // Coincident centres have no direction, so they are split along x.
            n = dist > 1e-6f ? (1.0f / dist) * n : b2Vec2(1.0f, 0.0f);
            const bool wi = flags[i] & kWall, wj = flags[j] & kWall;
            if (wi && wj) continue;
            // With d = 2 and dist = 1.5, push is 0.25: two free particles move 0.125 each, while
            // one against a wall particle takes the full 0.25.
            const float push = 0.5f * (d - dist);  // half the overlap a pass
            if (!wi) position[i] -= (wj ? push : 0.5f * push) * n;
            if (!wj) position[j] += (wi ? push : 0.5f * push) * n;
          }
        }
      }
    }
  }
}

void PhysicsParticles::DrawDebug(CPhysicsDebugRender* render) const {
  render->DrawParticles(position.data(), radius, colour.data(), Count());
}
