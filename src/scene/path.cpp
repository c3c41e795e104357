// A path: its control points, the computed polyline and positions along it.
#include "scene/path.h"

#include <algorithm>
#include <cmath>

namespace {

PathPoint Mid(const PathPoint& a, const PathPoint& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

float Dist2(const PathPoint& a, const PathPoint& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  // Left squared to save a root; callers compare it with a squared limit.
  return dx * dx + dy * dy;
}

// The deepest smoothing a path may ask for: each level can double the computed points.
constexpr int32_t kMaxPrecision = 8;

}  // namespace

bool CPath::Load(const DataImage& image, uint32_t at, uint32_t end) {
  int32_t kind = 0, closed = 0, precision = 0;
  uint32_t count = 0;
  // The order test comes first because end - at is unsigned and would wrap. The fixed part of the
  // record is 20 bytes, with the point count in its last four.
  if (at > end || end - at < 20 || !image.I32(at + 4, &kind) || !image.I32(at + 8, &closed) ||
      !image.I32(at + 12, &precision) || !image.U32(at + 16, &count))
    return false;
  // Dividing the space left avoids the overflow that 12 * count could have, and bounds the resize
  // below. A 44-byte record has room for (44 - 20) / 12 = 2 points.
  if (count > (end - at - 20) / 12) return false;
  points_.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t p = at + 20 + 12 * i;
    if (!image.F32(p, &points_[i].x) || !image.F32(p + 4, &points_[i].y) || !image.F32(p + 8, &points_[i].speed))
      return false;
  }
  kind_ = kind;
  closed_ = closed != 0;
  // A file could ask for any depth; beyond what the builtins allow the computed points
  // would grow exponentially.
  precision_ = std::clamp(precision, 0, kMaxPrecision);
  // Has to come last, as it reads the points, kind, closed flag and precision set above.
  Recompute();
  return true;
}

PathPoint CPath::GetPoint(int32_t i) const {
  if (i < 0 || i >= Count()) return {0.0f, 0.0f, 1.0f};
  return points_[i];
}

PathPoint CPath::GetPosition(float t) const {
  const int32_t n = ComputedCount();
  if (n == 0) return {0.0f, 0.0f, 100.0f};
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  const PathComputedPoint& first = computed_[0];
  // A path without length has nothing to interpolate, so its first point stands for every
  // fraction.
  if (n == 1 || length_ == 0.0f || t == 0.0f) return {first.x, first.y, first.speed};
  if (t == 1.0f) {
    const PathComputedPoint& last = computed_[n - 1];
    return {last.x, last.y, last.speed};
  }
  const float l = length_ * t;
  // Finds the segment holding distance l, stopping at n - 2 so that i + 1 stays in range. With
  // distances 0, 10, 30 and t = 0.5, l is 15, i ends at 1 and f is (15 - 10) / 20 = 0.25.
  int32_t i = 0;
  while (i < n - 2 && computed_[i + 1].distance <= l) ++i;
  const PathComputedPoint& a = computed_[i];
  const PathComputedPoint& b = computed_[i + 1];
  // Coinciding neighbours share a distance, and the division below would be by zero.
  if (b.distance == a.distance) return {a.x, a.y, a.speed};
  const float f = (l - a.distance) / (b.distance - a.distance);
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.speed + (b.speed - a.speed) * f};
}

// ---- editing -----------------------------------------------------------------------------------------
int32_t CPath::AddPoint(float x, float y, float speed) {
  points_.push_back({x, y, speed});
  Recompute();
  return Count() - 1;
}

void CPath::InsertPoint(int32_t i, float x, float y, float speed) {
  // An index equal to Count() is allowed and appends.
  if (i < 0 || i > Count()) return;
  points_.insert(points_.begin() + i, PathPoint{x, y, speed});
  Recompute();
}

void CPath::ChangePoint(int32_t i, float x, float y, float speed) {
  if (i < 0 || i >= Count()) return;
  points_[i] = {x, y, speed};
  Recompute();
}

void CPath::DeletePoint(int32_t i) {
  if (i < 0 || i >= Count()) return;
  points_.erase(points_.begin() + i);
  Recompute();
}

void CPath::ClearPoints() {
  // Swapping with an empty temporary releases the memory, which clear() would keep. Recompute then
  // zeroes the length and time.
  std::vector<PathPoint>().swap(points_);
  std::vector<PathComputedPoint>().swap(computed_);
  Recompute();
}

// Takes over only the points; this path keeps its own kind, closed flag and precision.
void CPath::Append(const CPath* other) {
  if (!other || other->points_.empty()) return;
  const std::vector<PathPoint> theirs = other->points_;  // other may be this path
  points_.insert(points_.end(), theirs.begin(), theirs.end());
  Recompute();
}

void CPath::Assign(const CPath* other) {
  if (!other || other == this) return;
  kind_ = other->kind_;
  closed_ = other->closed_;
  precision_ = other->precision_;
  points_ = other->points_;
  // The polyline is rebuilt from the copied points and settings rather than copied.
  Recompute();
}

void CPath::SetKind(int32_t kind) {
  // The cast turns negative values into large ones, so one comparison rejects both sides: -1
  // becomes 4294967295 and ends as 0.
  kind_ = static_cast<uint32_t>(kind) > 1 ? 0 : kind;
  Recompute();
}

void CPath::SetClosed(bool closed) {
  closed_ = closed;
  Recompute();
}

void CPath::SetPrecision(int32_t precision) {
  precision_ = std::clamp(precision, 0, kMaxPrecision);
  Recompute();
}

void CPath::Centre(float* cx, float* cy) const {
  // Gives the middle of the bounding box, not the mean of the points: x values 0, 0 and 10 give 5.
  // With no points the starting limits cancel out and the centre is 0, 0.
  float minX = 1e8f, maxX = -1e8f, minY = 1e8f, maxY = -1e8f;
  for (const PathPoint& p : points_) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  *cx = (maxX + minX) / 2;
  *cy = (maxY + minY) / 2;
}

void CPath::Shift(float dx, float dy) {
  for (PathPoint& p : points_) {
    p.x += dx;
    p.y += dy;
  }
  Recompute();
}

void CPath::Mirror() {
  float cx, cy;
  Centre(&cx, &cy);
  // Reflects x about the centre: in a path spanning 0 to 10, a point at 2 moves to 8.
  for (PathPoint& p : points_) p.x = 2 * cx - p.x;
  Recompute();
}

void CPath::Flip() {
  float cx, cy;
  Centre(&cx, &cy);
  for (PathPoint& p : points_) p.y = 2 * cy - p.y;
  Recompute();
}

void CPath::Rescale(float sx, float sy) {
  float cx, cy;
  Centre(&cx, &cy);
  for (PathPoint& p : points_) {
    // Scales the offset from the centre, so the middle of the path stays put. With cx = 5 and sx =
    // 2, x = 10 becomes 15.
    p.x = cx + (p.x - cx) * sx;
    p.y = cy + (p.y - cy) * sy;
  }
  Recompute();
}

void CPath::Rotate(float degrees) {
  float cx, cy;
  Centre(&cx, &cy);
  const float a = degrees * 3.1415927f / 180.0f;
  const float c = std::cos(a), s = std::sin(a);
  for (PathPoint& p : points_) {
    // Both offsets are taken before p.x is overwritten, since the new y needs the old x. At 90
    // degrees an offset of (10, 0) becomes (0, -10), which is counter-clockwise where y grows
    // downward.
    const float dx = p.x - cx, dy = p.y - cy;
    p.x = cx + c * dx + s * dy;
    p.y = cy + c * dy - s * dx;
  }
  Recompute();
}

void CPath::Reverse() {
  // Speeds travel with their points, and a closed path now starts at its former last point.
  std::reverse(points_.begin(), points_.end());
  Recompute();
}

// ---- the polyline -----------------------------------------------------------------------------------------
void CPath::Add(const PathPoint& p) { computed_.push_back({p.x, p.y, p.speed, 0.0f}); }

// Emits the inside of the quadratic curve from s to e with control point k, in travel order: first
// half, middle, second half. The ends themselves are not added, so the caller supplies them where
// needed. A depth of d yields at most 2^d - 1 points, 15 for depth 4.
void CPath::Subdivide(int32_t depth, PathPoint s, PathPoint k, PathPoint e) {
  if (depth <= 0) return;
  const PathPoint m{(s.x + 2 * k.x + e.x) / 4, (s.y + 2 * k.y + e.y) / 4, (s.speed + 2 * k.speed + e.speed) / 4};
  // A half is split further only while its control leg is longer than 4 units (16 squared), so
  // short bends use fewer points than the depth permits.
  if (Dist2(s, k) > 16.0f) Subdivide(depth - 1, s, Mid(s, k), m);
  Add(m);
  if (Dist2(k, e) > 16.0f) Subdivide(depth - 1, m, Mid(k, e), e);
}

// Rebuilds everything derived from the control points, so each change to the points or settings
// must end with a call to it.
void CPath::Recompute() {
  computed_.clear();
  const int32_t n = Count();
  if (kind_ == 1) {
    if (n > 0) {
      if (!closed_) Add(points_[0]);
      // Each curve runs between the midpoints on either side of point i. An open path has one for
      // each inner point; a closed one has n, wrapping by the modulo. With four points, open uses
      // 0-1-2 and 1-2-3, while closed also uses 2-3-0 and 3-0-1.
      const int32_t last = closed_ ? n : n - 2;
      for (int32_t i = 1; i <= last; ++i) {
        const PathPoint& a = points_[(i - 1) % n];
        const PathPoint& b = points_[i % n];
        const PathPoint& c = points_[(i + 1) % n];
        Subdivide(precision_, Mid(a, b), b, Mid(b, c));
      }
      if (closed_) {
        // Repeats the first computed point to close the loop. At precision 0 Subdivide adds
        // nothing, hence the test for empty. The copy's distance is set in the loop below.
        if (!computed_.empty()) computed_.push_back(computed_[0]);
      } else {
        Add(points_[n - 1]);
      }
    }
  } else {
    for (const PathPoint& p : points_) Add(p);
    if (closed_ && n > 0) Add(points_[0]);
  }

  // Reset before the early return, so an emptied path reports zero for both.
  length_ = 0.0f;
  time_ = 0.0f;
  if (computed_.empty()) return;
  computed_[0].distance = 0.0f;
  for (size_t i = 1; i < computed_.size(); ++i) {
    const PathComputedPoint& p = computed_[i - 1];
    PathComputedPoint& q = computed_[i];
    const double dx = q.x - p.x, dy = q.y - p.y;
    const float d = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    length_ += d;
    q.distance = length_;
    // Speeds are percentages, averaged over the segment: 50 units between speeds 100 and 300 add
    // 50 / 2 = 25.
    time_ += d / (((p.speed + q.speed) / 2) / 100);
  }
}
