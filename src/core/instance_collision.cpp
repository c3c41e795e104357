// Collision geometry: bounding boxes, oriented-box separation tests and the shape tests.
#include "core/instance_collision.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/collision_tree.h"
#include "core/instance.h"
#include "core/profiler.h"
#include "core/skeleton_states.h"
#include "core/sprite_lookup.h"

// Decides whether an instance touches a point, rectangle, ellipse, line or another instance, going
// from cheap tests to costly ones. Each test first refreshes the bounding box through Prepare,
// rejects on that whole-pixel box, then tries the turned sprite box where the sprite calls for it,
// and reads masks or skeleton shapes only for precise tests. Compute_BoundingBox is what clears
// the dirty flag, sets or clears INSTANCE_PRECISE and hands the old box to the collision tree, so
// a box read without Prepare may be stale. The helpers work in room coordinates, and a box that
// merely touches counts as a miss.
CollisionMode g_CollisionMode;

namespace {

constexpr double kPi = 3.14159265358979323846;

// NaN becomes 0. Without rounding the fraction is cut toward zero, so 2.9 gives 2 and -0.5 gives
// 0; with it, 2.5 gives 2 and 3.5 gives 4.
int32_t ToInt(double v, bool round) {
  if (std::isnan(v)) return 0;
  if (round) v = std::nearbyint(v);  // the default rounding mode: ties to even
  // Casting a double outside the int32 range is undefined behaviour, so the clamp has to come
  // before the cast.
  v = std::clamp(v, static_cast<double>(std::numeric_limits<int32_t>::min()),
                 static_cast<double>(std::numeric_limits<int32_t>::max()));
  return static_cast<int32_t>(v);
}

int32_t RoundEven(double v) { return ToInt(v, true); }

// The tree mode truncates boxes unless the game asked for rounding.
bool RoundBoxes() { return !g_CollisionMode.tree || g_CollisionMode.boxRounding; }

// The sprite-relative extents of step 3 of the box computation.
struct Extents {
  double xl, xr, yt, yb;
};

// Offsets from the instance's position, with the far edges exclusive (the + 1). Left 0, right 15,
// origin 8 and scale 2 give xl = -16 and xr = 16. A negative scale reverses the pair, so callers
// must take the min and max themselves.
Extents SpriteExtents(const CInstance* i, const CollisionSprite& s) {
  const double sx = i->imageXScale, sy = i->imageYScale;
  return {sx * (std::min(s.left, s.right) - s.xorigin), sx * (std::max(s.left, s.right) - s.xorigin + 1),
          sy * (std::min(s.top, s.bottom) - s.yorigin), sy * (std::max(s.top, s.bottom) - s.yorigin + 1)};
}

// ---- oriented boxes ---------------------------------------------------------------------------------------
struct OBox {
  double c[4][2];
  float axis[2][2];
};

// Unit normal of the edge from a to b, found by a quarter turn of its direction. Two equal points
// give a length of 0 and a NaN axis: Apart then answers false, so such an axis separates nothing,
// while OBoxPoint rejects on it.
void AxisOf(const double* a, const double* b, float* out) {
  const float dx = static_cast<float>(b[0] - a[0]), dy = static_cast<float>(b[1] - a[1]);
  const float len = std::sqrt(dx * dx + dy * dy);
  out[0] = -dy / len;
  out[1] = dx / len;
}

// Two edges are enough because opposite sides share a normal. Must run again whenever the corners
// change, as OBoxEllipse does after stretching them.
void SetAxes(OBox& b) {
  AxisOf(b.c[0], b.c[1], b.axis[0]);
  AxisOf(b.c[1], b.c[2], b.axis[1]);
}

// The instance's sprite box turned by its angle, in room coordinates.
OBox InstanceBox(const CInstance* i, const CollisionSprite& s) {
  const Extents e = SpriteExtents(i, s);
  // Room y grows downward, so the angle is negated to turn counterclockwise on screen: at 90
  // degrees the offset (10, 0) becomes (0, -10), which is up.
  const double a = -static_cast<double>(i->imageAngle) * kPi / 180.0;
  const double ca = std::cos(a), sa = std::sin(a);
  const double pts[4][2] = {{e.xl, e.yt}, {e.xr, e.yt}, {e.xr, e.yb}, {e.xl, e.yb}};
  OBox b;
  for (int k = 0; k < 4; ++k) {
    // The half pixel puts the edges between whole coordinates. With x = 100 and extents -16 to 16
    // the box runs from 83.5 to 115.5, so pixels 84 to 115 lie strictly inside, the same columns
    // that bbox holds.
    b.c[k][0] = ca * pts[k][0] - sa * pts[k][1] + (i->x - 0.5);
    b.c[k][1] = sa * pts[k][0] + ca * pts[k][1] + (i->y - 0.5);
  }
  SetAxes(b);
  return b;
}

float Dot(const float* axis, double x, double y) {
  return axis[0] * static_cast<float>(x) + axis[1] * static_cast<float>(y);
}

void Project(const float* axis, const double (*pts)[2], int n, float* lo, float* hi) {
  *lo = *hi = Dot(axis, pts[0][0], pts[0][1]);
  for (int k = 1; k < n; ++k) {
    const float d = Dot(axis, pts[k][0], pts[k][1]);
    *lo = std::min(*lo, d);
    *hi = std::max(*hi, d);
  }
}

// Touching counts as apart.
bool Apart(float aLo, float aHi, float bLo, float bHi) { return aHi <= bLo || aLo >= bHi; }

// A gap between the two projections on a single axis proves the shapes apart; an overlap on one
// axis proves nothing by itself.
bool SeparatedOn(const float* axis, const double (*a)[2], int na, const double (*b)[2], int nb) {
  float aLo, aHi, bLo, bHi;
  Project(axis, a, na, &aLo, &aHi);
  Project(axis, b, nb, &bLo, &bHi);
  return Apart(aLo, aHi, bLo, bHi);
}

// Tries the two axes of each box, four in all, and stops at the first that separates them.
bool BoxesOverlap(const OBox& a, const OBox& b) {
  for (const OBox* owner : {&a, &b})
    for (const float* axis : owner->axis)
      if (SeparatedOn(axis, a.c, 4, b.c, 4)) return false;
  return true;
}

bool OBoxPoint(const OBox& b, double px, double py) {
  for (const float* axis : b.axis) {
    float lo, hi;
    Project(axis, b.c, 4, &lo, &hi);
    const float p = Dot(axis, px, py);
    // Strict on both sides, so a point exactly on an edge is outside. Written as a negation so
    // that NaN also rejects.
    if (!(p > lo && p < hi)) return false;
  }
  return true;
}

bool OBoxRectangle(const OBox& b, double x1, double y1, double x2, double y2) {
  // The corner order makes the rectangle's axes the normals of its top edge and of its
  // diagonal.
  OBox r;
  const double pts[4][2] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}};
  for (int k = 0; k < 4; ++k) {
    r.c[k][0] = pts[k][0];
    r.c[k][1] = pts[k][1];
  }
  SetAxes(r);
  return BoxesOverlap(b, r);
}

bool OBoxLine(const OBox& b, double x1, double y1, double x2, double y2) {
  const double line[2][2] = {{x1, y1}, {x2, y2}};
  for (const float* axis : b.axis)
    if (SeparatedOn(axis, b.c, 4, line, 2)) return false;
  float normal[2];
  AxisOf(line[0], line[1], normal);
  // On its own normal the line projects to one value, so this asks whether the whole box lies on
  // one side of it. For a zero-length line the normal is NaN and the box axes above have already
  // decided.
  return !SeparatedOn(normal, b.c, 4, line, 2);
}

// Scales x so that the ellipse becomes a circle of radius |ry|. An ellipse 40 wide and 20 high has
// k = 0.5, and its radius becomes 10 both ways. The box is taken by value because its corners are
// stretched too. The width must not be zero; CollisionEllipse sends that case to the rectangle
// test.
bool OBoxEllipse(OBox b, double x1, double y1, double x2, double y2) {
  const double rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
  const double k = std::fabs(ry / rx);
  double cx = (x1 + x2) / 2 * k;
  const double cy = (y1 + y2) / 2;
  for (auto& c : b.c) c[0] *= k;
  // Unequal scaling skews a turned box, so the old normals no longer fit its sides.
  SetAxes(b);
  const float r = static_cast<float>(std::fabs(ry));
  for (const float* axis : b.axis) {
    float lo, hi;
    Project(axis, b.c, 4, &lo, &hi);
    const float p = Dot(axis, cx, cy);
    if (Apart(lo, hi, p - r, p + r)) return false;
  }
  return true;
}

// Steps 1 to 4 of every shape test: a fresh box, then the sprite. False: rejected.
bool Prepare(CInstance* i) {
  // A skeleton's box follows its pose, which changes without the instance moving.
  if ((i->instanceFlags & INSTANCE_BBOX_DIRTY) || i->skeleton) Compute_BoundingBox(i, true);
  return true;
}

// The instance as the mask tests see it: whole-pixel position, its frame and box.
PrecisePlace PlaceOf(const CInstance* i) {
  PrecisePlace p;
  p.sprite = i->maskIndex >= 0 ? i->maskIndex : i->spriteIndex;
  // Floor rather than a plain cast, so that a negative index goes down: 2.9 gives frame 2, -0.5
  // gives -1.
  p.frame = ToInt(std::floor(static_cast<double>(i->imageIndex)), false);
  // Copied as it stands, so the caller must have run Prepare first.
  for (int k = 0; k < 4; ++k) p.box[k] = i->bbox[k];
  p.x = RoundEven(i->x);
  p.y = RoundEven(i->y);
  p.xscale = i->imageXScale;
  p.yscale = i->imageYScale;
  p.angle = i->imageAngle;
  return p;
}

bool PreciseShapeTest(const CInstance* i, int32_t shape, float a, float b, float c, float d) {
  const float raw[4] = {a, b, c, d};
  // The skeleton states get the unrounded coordinates. A negative answer means they do not decide
  // and the mask test goes on; otherwise zero is a miss and anything else a hit.
  const int skeleton = g_SkeletonStates.shapeTest(const_cast<CInstance*>(i), shape, raw);
  if (skeleton >= 0) return skeleton != 0;
  const int32_t coords[4] = {RoundEven(a), RoundEven(b), RoundEven(c), RoundEven(d)};
  return g_SpriteLookup.preciseShape(PlaceOf(i), shape, coords);
}

}  // namespace

bool Collision_SpriteOf(const CInstance* i, CollisionSprite* out) {
  *out = CollisionSprite{};
  // A mask index, when set, takes the place of the drawn sprite; PlaceOf makes the same choice,
  // and the two must agree.
  const int32_t index = i->maskIndex >= 0 ? i->maskIndex : i->spriteIndex;
  return index >= 0 && g_SpriteLookup.collisionSprite(index, out);
}

// Stores an inclusive whole-pixel box from one of three sources: the skeleton's pose, the bare
// position when there is no sprite, or the sprite's scaled and turned extents. With updateTree
// false the tree is not told of the change.
void Compute_BoundingBox(CInstance* i, bool updateTree) {
  ProfileScope section(PROF_COMPUTE_BBOX);
  // Saved before any write, because treeUpdate needs the box the instance had until now.
  const int32_t previous[4] = {i->bbox[0], i->bbox[1], i->bbox[2], i->bbox[3]};
  CollisionSprite s;
  const bool hasSprite = Collision_SpriteOf(i, &s);
  int32_t skeletonBox[4];
  if (hasSprite && g_SkeletonStates.boundingBox(i, skeletonBox)) {
    for (int k = 0; k < 4; ++k) i->bbox[k] = skeletonBox[k];
    // Set whatever the sprite's own mask says, so that precise rectangle, ellipse and line tests
    // go on to PreciseShapeTest, which asks the skeleton.
    i->instanceFlags |= INSTANCE_PRECISE;
  } else if (!hasSprite) {
    // Left equals right and top equals bottom: a box one pixel in size at the truncated position.
    i->bbox[0] = i->bbox[2] = ToInt(i->x, false);
    i->bbox[1] = i->bbox[3] = ToInt(i->y, false);
    i->instanceFlags &= ~INSTANCE_PRECISE;
  } else {
    const bool round = RoundBoxes();
    if (i->imageAngle != 0.0f) {
      const Extents e = SpriteExtents(i, s);
      const double a = static_cast<double>(i->imageAngle) * kPi / 180.0;
      const double c = std::cos(a), sn = std::sin(a);
      const double x = i->x, y = i->y;
      // A turned corner is (c * ex + sn * ey, c * ey - sn * ex) from the position. Taking the min
      // or max of each term apart finds the outermost corner without building all four, and copes
      // with reversed extents. At x = y = 100, 90 degrees, extents -16 to 16 across and -4 to 4
      // down, the box is 96 to 103 by 84 to 115.
      i->bbox[0] = ToInt(x + std::min(c * e.xl, c * e.xr) + std::min(sn * e.yt, sn * e.yb), round);
      i->bbox[2] = ToInt(x + std::max(c * e.xl, c * e.xr) + std::max(sn * e.yt, sn * e.yb) - 1, round);
      i->bbox[1] = ToInt(y + std::min(c * e.yt, c * e.yb) - std::max(sn * e.xl, sn * e.xr), round);
      i->bbox[3] = ToInt(y + std::max(c * e.yt, c * e.yb) - std::min(sn * e.xl, sn * e.xr) - 1, round);
    } else {
      float left = static_cast<float>(s.left - s.xorigin) * i->imageXScale + i->x;
      float right = static_cast<float>(s.right - s.left + 1) * i->imageXScale + left;
      float top = static_cast<float>(s.top - s.yorigin) * i->imageYScale + i->y;
      float bottom = static_cast<float>(s.bottom - s.top + 1) * i->imageYScale + top;
      // A negative scale puts the far edge first. Left 0, right 15, origin 8, scale -1 and x = 100
      // give 108 and 92, swapped to 92 and 108 and stored as 92 to 107. The swap must precede the
      // - 1 below, which belongs to the larger edge.
      if (right < left) std::swap(left, right);
      if (bottom < top) std::swap(top, bottom);
      i->bbox[0] = ToInt(left, round);
      i->bbox[1] = ToInt(top, round);
      i->bbox[2] = ToInt(right - 1.0f, round);
      i->bbox[3] = ToInt(bottom - 1.0f, round);
    }
    if (s.preciseMask) i->instanceFlags |= INSTANCE_PRECISE; else i->instanceFlags &= ~INSTANCE_PRECISE;
  }
  i->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
  if (hasSprite && updateTree) g_CollisionTree.treeUpdate(i, previous);
}

// ---- shape tests ------------------------------------------------------------------------------------------------
bool CInstance::CollisionPoint(float px, float py, bool precise) {
  Prepare(this);
  // The stored box is inclusive, so its last pixel reaches up to bbox + 1: with a right side of
  // 115, 115.9 is inside and 116 is not.
  if (px >= bbox[2] + 1.0f || px < bbox[0] || py >= bbox[3] + 1.0f || py < bbox[1]) return false;
  if (instanceFlags & INSTANCE_DESTROYED) return false;
  CollisionSprite s;
  // An instance with no sprite, or whose sprite has no frames, is never hit, though it has a box.
  if (!Collision_SpriteOf(this, &s) || s.frames <= 0) return false;
  if (s.rotatedBoxes && !OBoxPoint(InstanceBox(this, s), px, py)) return false;
  if (!precise || !s.preciseMask) return true;
  return PreciseShapeTest(this, PRECISE_POINT, px, py, px, py);
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise) {
  Prepare(this);
  // The corners may come in any order, hence the min and max here and again for the mask test.
  if (std::min(x1, x2) >= bbox[2] + 1.0f || std::max(x1, x2) < bbox[0] || std::min(y1, y2) >= bbox[3] + 1.0f ||
      std::max(y1, y2) < bbox[1])
    return false;
  if (instanceFlags & INSTANCE_DESTROYED) return false;
  CollisionSprite s;
  if (!Collision_SpriteOf(this, &s) || s.frames <= 0) return false;
  if (s.rotatedBoxes && !OBoxRectangle(InstanceBox(this, s), x1, y1, x2, y2)) return false;
  if (!precise || !(instanceFlags & INSTANCE_PRECISE)) return true;
  return PreciseShapeTest(this, PRECISE_RECTANGLE, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                          std::max(y1, y2));
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise) {
  const int32_t l = RoundEven(x1), r = RoundEven(x2), t = RoundEven(y1), b = RoundEven(y2);
  // An ellipse that rounds to no width or height, such as x from 3.2 to 3.4, is tested as a
  // rectangle; this also keeps the divisions by the radii away from a zero width.
  if (l == r || t == b) return CollisionRectangle(x1, y1, x2, y2, precise);
  Prepare(this);
  if (std::min(x1, x2) >= bbox[2] + 1.0f || std::max(x1, x2) < bbox[0] || std::min(y1, y2) >= bbox[3] + 1.0f ||
      std::max(y1, y2) < bbox[1])
    return false;
  if (instanceFlags & INSTANCE_DESTROYED) return false;
  const double cx = (static_cast<double>(x1) + x2) / 2, cy = (static_cast<double>(y1) + y2) / 2;
  const bool outsideColumns = cx < bbox[0] || cx >= bbox[2] + 1.0;
  const bool outsideRows = cy < bbox[1] || cy >= bbox[3] + 1.0;
  // If the centre lies within the box's columns or rows, the ellipse has its full height or width
  // there, and the overlap of the bounds already proves contact.
  if (outsideColumns && outsideRows) {
    // The box reaches into the ellipse only through a corner.
    auto inside = [&](int32_t px, int32_t py) {
      // Integer halves: l = 10 and r = 31 give centre 20 and radius 10.
      const double g = (px - static_cast<double>((l + r) / 2)) / static_cast<double>((r - l) / 2);
      const double h = (py - static_cast<double>((t + b) / 2)) / static_cast<double>((b - t) / 2);
      return g * g + h * h <= 1.0;
    };
    if (!inside(bbox[0], bbox[1]) && !inside(bbox[0], bbox[3]) && !inside(bbox[2], bbox[1]) &&
        !inside(bbox[2], bbox[3]))
      return false;
  }
  CollisionSprite s;
  if (!Collision_SpriteOf(this, &s) || s.frames <= 0) return false;
  if (s.rotatedBoxes && !OBoxEllipse(InstanceBox(this, s), x1, y1, x2, y2)) return false;
  if (!precise || !(instanceFlags & INSTANCE_PRECISE)) return true;
  return PreciseShapeTest(this, PRECISE_ELLIPSE, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                          std::max(y1, y2));
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise) {
  Prepare(this);
  const float line[4] = {x1, y1, x2, y2};  // the mask test samples the whole line
  const float left = static_cast<float>(bbox[0]), top = static_cast<float>(bbox[1]);
  const float right1 = bbox[2] + 1.0f, bottom1 = bbox[3] + 1.0f;
  if (std::min(x1, x2) >= right1 || left > std::max(x1, x2) || std::min(y1, y2) >= bottom1 ||
      top > std::max(y1, y2))
    return false;
  // Ordered left to right so that x2 - x1 + 1 below is at least 1, which spares a vertical line a
  // division by zero.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (left > x1) {
    // Moves the start to the box's left side along the slope. For (0, 0) to (9, 9) and left = 5,
    // y1 gains 10 / 10 * 5 and the start becomes (5, 5).
    y1 += (y2 - y1 + 1.0f) / (x2 - x1 + 1.0f) * (left - x1);
    x1 = left;
  }
  if (right1 < x2) {
    // Works from the start as already clipped; right1 - x2 is negative, so the end moves back.
    // With right1 = 8 the example's end becomes (8, 8).
    y2 += (y2 - y1 + 1.0f) / (x2 - x1 + 1.0f) * (right1 - x2);
    x2 = right1;
  }
  // Only valid after clipping: both ends now lie within the box's columns, so two ends above it,
  // or two below, mean a miss.
  if ((y1 < top && y2 < top) || (y1 >= bottom1 && y2 >= bottom1)) return false;
  if (instanceFlags & INSTANCE_DESTROYED) return false;
  CollisionSprite s;
  if (!Collision_SpriteOf(this, &s) || s.frames <= 0) return false;
  if (s.rotatedBoxes && !OBoxLine(InstanceBox(this, s), x1, y1, x2, y2)) return false;
  if (!precise || !(instanceFlags & INSTANCE_PRECISE)) return true;
  return PreciseShapeTest(this, PRECISE_LINE, line[0], line[1], line[2], line[3]);
}

bool Collision_Instance(CInstance* a, CInstance* b, bool precise) {
  ProfileScope section(PROF_COLLISION_INSTANCE);
  if (a == b || !a || !b) return false;
  // Checked before Prepare, so a destroyed instance's box is not recomputed here.
  if ((a->instanceFlags | b->instanceFlags) & INSTANCE_DESTROYED) return false;
  Prepare(a);
  Prepare(b);
  if (!(b->bbox[0] < a->bbox[2] + 1 && b->bbox[2] >= a->bbox[0] && b->bbox[1] < a->bbox[3] + 1 &&
        b->bbox[3] >= a->bbox[1]))
    return false;
  // A skeleton answers from its bounding polygons before any mask is read.
  if (precise) {
    const int skeleton = g_SkeletonStates.pairTest(a, b);
    if (skeleton >= 0) return skeleton != 0;
  }
  CollisionSprite sa, sb;
  if (!Collision_SpriteOf(a, &sa) || sa.frames <= 0) return false;
  if (!Collision_SpriteOf(b, &sb) || sb.frames <= 0) return false;
  const bool anyPrecise = sa.preciseMask || sb.preciseMask;
  // With neither box turned and no mask to read, the bounding boxes have already settled it.
  // Before a mask comparison the box test runs even for unturned sprites, as a cheaper way to
  // reject.
  if (sa.rotatedBoxes || sb.rotatedBoxes || (precise && anyPrecise))
    if (!BoxesOverlap(InstanceBox(a, sa), InstanceBox(b, sb))) return false;
  // One precise mask of the two is enough to go on to the mask comparison.
  if (!precise || !anyPrecise) return true;
  return g_SpriteLookup.preciseInstance(PlaceOf(a), PlaceOf(b));
}
