// Fixture definitions: reusable shape and material recipes kept in one table for the run.
// Polygons and chains are checked here before Box2D sees them: its own checks are
// assertions that cannot be caught.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "core/error.h"
#include "physics/physics_internal.h"

namespace {
// Keeps fixture definitions in a table by id and turns the points a script gives them into shapes
// Box2D will accept. A definition has one shape at a time: each shape setter clears the one
// before, and polygons and chains then collect points through AddPoint. Their Box2D geometry is
// built in Commit, which must succeed before the shape is used. The table owns the definitions, so
// pointers from PhysicsFixture_Find last only until the definition is deleted.
std::unordered_map<int32_t, CPhysicsFixture*> g_fixtures;
// Ids are not reused after a deletion; only PhysicsFixture_FreeAll starts the count again.
int32_t g_lastFixtureId = 0;

// Points closer than this make a degenerate edge Box2D would refuse.
bool TooClose(const b2Vec2& a, const b2Vec2& b) { return b2DistanceSquared(a, b) <= b2_linearSlop * b2_linearSlop; }
}  // namespace

bool Physics_PolygonUsable(const b2Vec2* points, int32_t count) {
  if (count < 3 || count > b2_maxPolygonVertices) return false;
  // The points Box2D keeps (near ones welded), then their hull's area.
  std::vector<b2Vec2> p;
  for (int32_t k = 0; k < count; ++k) {
    bool unique = std::isfinite(points[k].x) && std::isfinite(points[k].y);
    // The squared limit means half of b2_linearSlop. The first of several near points stays and
    // the later ones are dropped, so four points with two nearly equal count as a triangle.
    for (const b2Vec2& q : p) unique = unique && b2DistanceSquared(points[k], q) >= 0.25f * b2_linearSlop * b2_linearSlop;
    if (unique) p.push_back(points[k]);
  }
  if (p.size() < 3) return false;
  // Sorting by x and then y is what the hull walk below depends on.
  std::sort(p.begin(), p.end(), [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<b2Vec2> hull(2 * p.size());
  size_t k = 0;
  // Builds the hull in two sweeps, the lower side from left to right and the upper side back
  // again. Points that turn the wrong way or lie on a straight line are popped.
  for (size_t pass = 0; pass < 2; ++pass) {
    // Marks where this sweep begins, so the second cannot pop points the first has settled.
    const size_t start = k;
    for (size_t n = 0; n < p.size(); ++n) {
      const b2Vec2& v = pass == 0 ? p[n] : p[p.size() - 1 - n];
      while (k >= start + 2 && b2Cross(hull[k - 1] - hull[k - 2], v - hull[k - 2]) <= 0.0f) --k;
      hull[k++] = v;
    }
    // The last point of a sweep is also the first of the other, so it is dropped to count each
    // corner once. A unit square leaves 2 points after the first sweep and 4 after the second;
    // points on one line leave 2 in all and are refused.
    --k;
  }
  if (k < 3) return false;
  float area = 0.0f;
  // Sums the cross products round the hull, twice its area: 2 for a unit square, halved below to
  // 1.
  for (size_t n = 0; n < k; ++n) area += b2Cross(hull[n], hull[(n + 1) % k]);
  return 0.5f * area > 16.0f * b2_epsilon;
}

CPhysicsFixture::CPhysicsFixture() {
  def.friction = 0.2f;
  def.restitution = 0.0f;
  def.density = 0.0f;
  def.isSensor = false;
  // With category 1, all mask bits set and no group, definitions collide with each other unless a
  // script sets a group.
  def.filter.categoryBits = 1;
  def.filter.maskBits = 0xffff;
  def.filter.groupIndex = 0;
}

CPhysicsFixture::~CPhysicsFixture() = default;

// Also resets hasPoints, which is why circles and boxes pass through Commit untouched.
void CPhysicsFixture::ClearShape() {
  shape_.reset();
  points.clear();
  pointCapacity = 0;
  hasPoints = false;
}

void CPhysicsFixture::SetCircleShape(float radius) {
  ClearShape();
  auto c = std::make_unique<b2CircleShape>();
  c->m_radius = radius;
  shape_ = std::move(c);
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
  ClearShape();
  auto p = std::make_unique<b2PolygonShape>();
  // A single negative half size would reverse the order of the corners, so the signs are dropped.
  p->SetAsBox(std::fabs(halfWidth), std::fabs(halfHeight));
  shape_ = std::move(p);
}

void CPhysicsFixture::SetPolygonShape() {
  ClearShape();
  shape_ = std::make_unique<b2PolygonShape>();
  pointCapacity = 8;
  hasPoints = true;
}

void CPhysicsFixture::SetChainShape(bool closed) {
  ClearShape();
  shape_ = std::make_unique<b2ChainShape>();
  loop = closed;
  pointCapacity = 8;
  hasPoints = true;
}

// Complete at once: AddPoint refuses further points for an edge, and Commit has nothing to build.
void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
  ClearShape();
  auto e = std::make_unique<b2EdgeShape>();
  e->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
  shape_ = std::move(e);
  points = {b2Vec2(x1, y1), b2Vec2(x2, y2)};
  pointCapacity = 2;
  hasPoints = true;
}

bool CPhysicsFixture::AddPoint(float x, float y) {
  if (!shape_) {
    Error_Fatal("physics_fixture_add_point called without shape having been set");
    return false;
  }
  // A box is a polygon to Box2D too; hasPoints tells them apart, so points cannot be added to a
  // box.
  if (shape_->GetType() == b2Shape::e_polygon && hasPoints) {
    if (points.size() >= 8) return false;
    points.emplace_back(x, y);
    return CheckConvex();
  }
  if (shape_->GetType() == b2Shape::e_chain) {
    // Grows by half, from 8 to 12 to 18. The vector manages its own memory, so this is only a
    // count.
    if (static_cast<int32_t>(points.size()) >= pointCapacity) pointCapacity = pointCapacity * 3 / 2;
    points.emplace_back(x, y);
    return true;
  }
  return false;
}

// Compares every edge with every other point, which must all lie on the same side. In room
// coordinates, with y pointing down, 0,0 then 10,0 then 10,10 gives 100 and passes, while swapping
// the last two gives -100 and fails. The small tolerance lets points on a straight line through.
bool CPhysicsFixture::CheckConvex() {
  const size_t n = points.size();
  if (n <= 2) return true;
  for (size_t i = 0; i < n; ++i) {
    const size_t k = (i + 1) % n;
    for (size_t j = 0; j < n; ++j) {
      if (j == i || j == k) continue;
      const b2Vec2 &pi = points[i], &pk = points[k], &pj = points[j];
      const float c = (pj.y - pi.y) * (pk.x - pi.x) - (pj.x - pi.x) * (pk.y - pi.y);
      if (c <= -0.00001f) {
        Error_Fatal("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
        return false;
      }
    }
  }
  return true;
}

bool CPhysicsFixture::Commit(const char* objectName) {
  if (!shape_ || !hasPoints) return true;
  char text[512];
  if (shape_->GetType() == b2Shape::e_polygon) {
    if (points.size() <= 2) {
      std::snprintf(text, sizeof text, "Too few vertices in polygon shape fixture for %s", objectName);
      Error_Report(text, true);
      return false;  // Box2D cannot take the empty polygon: nothing is bound
    }
    if (!Physics_PolygonUsable(points.data(), static_cast<int32_t>(points.size()))) {
      std::snprintf(text, sizeof text, "Degenerate polygon shape fixture for %s", objectName);
      Error_Report(text, false);
      return false;
    }
    // Set works from the kept points, so a later Commit includes points added since the last one.
    static_cast<b2PolygonShape*>(shape_.get())->Set(points.data(), static_cast<int32>(points.size()));
    return true;
  }
  if (shape_->GetType() == b2Shape::e_chain) {
    const size_t need = loop ? 3 : 2;
    bool distinct = points.size() >= need;
    for (size_t i = 1; distinct && i < points.size(); ++i) distinct = !TooClose(points[i - 1], points[i]);
    // A loop also has an edge from the last point back to the first, so that pair must be apart
    // too.
    if (distinct && loop) distinct = !TooClose(points.front(), points.back());
    if (!distinct) {
      std::snprintf(text, sizeof text, "Too few vertices in chain shape fixture for %s", objectName);
      Error_Report(text, false);
      return false;
    }
    // Box2D asserts that a chain is still empty when its points are set, so each Commit builds a
    // new shape and replaces the old one.
    auto chain = std::make_unique<b2ChainShape>();
    const int32 n = static_cast<int32>(points.size());
    if (loop) {
      chain->CreateLoop(points.data(), n);
    } else {
      // The open ends continue straight on.
      const b2Vec2 before = points[0] + (points[0] - points[1]);
      // For the open chain 0,0 to 2,0 the neighbours beyond the ends are -2,0 and 4,0. The check
      // above guarantees the two points this needs.
      const b2Vec2 after = points[n - 1] + (points[n - 1] - points[n - 2]);
      chain->CreateChain(points.data(), n, before, after);
    }
    shape_ = std::move(chain);
  }
  return true;
}

CPhysicsFixture* PhysicsFixture_Create() {
  CPhysicsFixture* f = new CPhysicsFixture();
  f->id = ++g_lastFixtureId;
  g_fixtures[f->id] = f;
  return f;
}

CPhysicsFixture* PhysicsFixture_Find(int32_t id) {
  const auto it = g_fixtures.find(id);
  return it == g_fixtures.end() ? nullptr : it->second;
}

bool PhysicsFixture_Delete(int32_t id) {
  const auto it = g_fixtures.find(id);
  if (it == g_fixtures.end()) return false;
  delete it->second;
  g_fixtures.erase(it);
  return true;
}

void PhysicsFixture_FreeAll() {
  for (auto& [id, f] : g_fixtures) delete f;
  g_fixtures.clear();
  g_lastFixtureId = 0;
}
