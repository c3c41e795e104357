// Constraints over a posed skeleton: IK (one bone aims at the target, stretching or
// compressing to reach it when asked; two bones bend so the child's tip reaches it),
// transform (bones follow a target bone's world transform) and path (bones placed along
// a slot's Bezier path). Each works on world transforms already made and carries its
// change down to the bones below. The constraints' live values (mixes, softness,
// positions, spacings) are the skeleton's, set by the setup pose and the timelines.
#include <algorithm>
#include <cmath>

#include "skeleton/skeleton_kit.h"

namespace skel {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegRad = kPi / 180.0f;
constexpr float kRadDeg = 180.0f / kPi;
constexpr double kPiD = 3.14159265358979323846;

float Wrap180(float degrees) { return degrees - 360.0f * std::floor((degrees + 180.0f) / 360.0f); }
float WrapPi(float radians) { return radians - 2 * kPi * std::floor((radians + kPi) / (2 * kPi)); }

// The world transform the bone's local one sits in: its parent's, or the skeleton's
// placement for the root.
struct Frame {
  float a, b, c, d, x, y;
};

Frame ParentFrame(const Skeleton& s, const Bone& bone) {
  if (bone.parent >= 0) {
    const Bone& p = s.bones[size_t(bone.parent)];
    if (!bone.data || bone.data->inherit == Inherit::Normal) return {p.a, p.b, p.c, p.d, p.worldX, p.worldY};
    // A bone that keeps less of its parent turns in the axes its mode leaves it, while
    // its place still follows the parent: the frame is put where that place comes out.
    float m[4];
    InheritedAxes(s, size_t(&bone - s.bones.data()), m);
    const float x = p.a * bone.ax + p.b * bone.ay + p.worldX, y = p.c * bone.ax + p.d * bone.ay + p.worldY;
    return {m[0], m[1], m[2], m[3], x - (m[0] * bone.ax + m[1] * bone.ay), y - (m[2] * bone.ax + m[3] * bone.ay)};
  }
  const float sy = s.scaleY * (g_Skeleton.yDown ? -1.0f : 1.0f);
  return {s.scaleX, 0, 0, sy, s.x, s.y};
}

// The bones under `top` (not itself) get their world transforms again from their local ones.
void UpdateBelow(Skeleton& s, size_t top) {
  std::vector<uint8_t> moved(s.bones.size(), 0);
  moved[top] = 1;
  for (size_t i = top + 1; i < s.bones.size(); ++i) {
    const int p = s.bones[i].parent;
    if (p >= 0 && moved[size_t(p)]) {
      UpdateBoneWorld(s, i);
      moved[i] = 1;
    }
  }
}

// A world point in the frame `bone` lives in, relative to the bone's own place there.
// False when that frame is flattened (no inverse).
bool LocalTarget(const Skeleton& s, const Bone& bone, float wx, float wy, double* lx, double* ly) {
  const Frame f = ParentFrame(s, bone);
  const double det = double(f.a) * f.d - double(f.b) * f.c;
  if (std::fabs(det) < 1e-12) return false;
  const double x = double(wx) - f.x, y = double(wy) - f.y;
  *lx = (x * f.d - y * f.b) / det - bone.ax;
  *ly = (y * f.a - x * f.c) / det - bone.ay;
  return true;
}

void ApplyIkOne(Skeleton& s, const IkConstraintData& data, const IkConstraintState& c, size_t index, float tx,
                float ty) {
  Bone& bone = s.bones[index];
  double lx, ly;
  if (!LocalTarget(s, bone, tx, ty, &lx, &ly)) return;
  // The bone's x axis points at rotation + shearX, backwards under a negative x scale.
  float turn = float(std::atan2(ly, lx)) * kRadDeg - bone.ashearX - bone.arotation;
  if (bone.ascaleX < 0) turn += 180.0f;
  bone.arotation += Wrap180(turn) * c.mix;
  // Its length in the frame it lives in is its setup length times its x scale: scaling
  // that by the distance's ratio puts the tip on the target.
  const float length = bone.data->length * std::fabs(bone.ascaleX);
  if ((c.compress || c.stretch) && length > 1e-4f) {
    const float distance = float(std::hypot(lx, ly));
    if ((c.compress && distance < length) || (c.stretch && distance > length)) {
      const float k = (distance / length - 1) * c.mix + 1;
      bone.ascaleX *= k;
      if (data.uniform) bone.ascaleY *= k;
    }
  }
  UpdateBoneWorld(s, index);
  UpdateBelow(s, index);
}

// The parent's scale and shear as a matrix (its local transform is its rotation times this).
struct Matrix2 {
  double a, b, c, d;
};
Matrix2 ScaleShear(const Bone& b) {
  const double sx = b.ascaleX, sy = b.ascaleY, hx = double(b.ashearX) * kDegRad, hy = double(b.ashearY) * kDegRad;
  return {std::cos(hx) * sx, -std::sin(hy) * sy, std::sin(hx) * sx, std::cos(hy) * sy};
}

// Where the child's tip lies in the parent's frame before the parent's rotation, as the
// child turns: q(psi) = K (c + L (cos psi, sin psi)) with K the parent's scale and shear,
// c the child's place on the parent and L the child's length along its own x axis; psi
// is the child's tip direction on the parent, its rotation plus the angle its own shear
// and scale give its x axis.
struct Chain {
  Matrix2 k;
  double cx, cy, length;
  void At(double psi, double* x, double* y) const {
    const double px = cx + length * std::cos(psi), py = cy + length * std::sin(psi);
    *x = k.a * px + k.b * py;
    *y = k.c * px + k.d * py;
  }
  double Reach(double psi) const {
    double x, y;
    At(psi, &x, &y);
    return std::hypot(x, y);
  }
  // Which way the chain bends at psi: the turn from the parent's segment to the child's.
  double Bend(double psi) const {
    const double ax = k.a * cx + k.b * cy, ay = k.c * cx + k.d * cy;
    double x, y;
    At(psi, &x, &y);
    return ax * (y - ay) - ay * (x - ax);
  }
};

// The angle where the chain reaches farthest (most) or least, by sampling and then
// narrowing in on the best sample.
double Extreme(const Chain& chain, bool most) {
  constexpr int kSamples = 90;
  const double step = 2 * kPiD / kSamples;
  double best = 0, bestReach = chain.Reach(0);
  for (int i = 1; i < kSamples; ++i) {
    const double r = chain.Reach(i * step);
    if (most ? r > bestReach : r < bestReach) best = i * step, bestReach = r;
  }
  double lo = best - step, hi = best + step;
  for (int i = 0; i < 80; ++i) {
    const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    const bool firstBetter = most ? chain.Reach(m1) > chain.Reach(m2) : chain.Reach(m1) < chain.Reach(m2);
    if (firstBetter) hi = m2;
    else lo = m1;
  }
  return (lo + hi) / 2;
}

// The angle at which the chain's tip lies `reach` from the parent, bending the given way.
// From the most folded angle (`least`) the chain opens one way round or the other; each
// way is followed until the reach is met, or until it stops growing (as far as that way
// goes); the way that bends as asked wins.
double Solve(const Chain& chain, double reach, int bend, double least) {
  if (reach <= chain.Reach(least)) return least;
  constexpr int kSteps = 360;
  const double step = 2 * kPiD / kSteps;
  double found[2];
  for (int way = 0; way < 2; ++way) {
    const double sign = way == 0 ? 1.0 : -1.0;
    double previous = least, previousReach = chain.Reach(least);
    found[way] = least;
    for (int i = 1; i <= kSteps; ++i) {
      const double psi = least + sign * i * step, r = chain.Reach(psi);
      if (r >= reach) {
        double lo = previous, hi = psi;
        for (int k = 0; k < 100; ++k) {
          const double m = (lo + hi) / 2;
          if (chain.Reach(m) < reach) lo = m;
          else hi = m;
        }
        found[way] = (lo + hi) / 2;
        break;
      }
      if (r < previousReach) break;
      previous = found[way] = psi;
      previousReach = r;
    }
  }
  const double want = bend < 0 ? -1.0 : 1.0;
  return chain.Bend(found[0]) * want >= chain.Bend(found[1]) * want ? found[0] : found[1];
}

// Two bones: the child's tip is brought to the target, solved in the frame the parent
// lives in so that the parent's own scale and shear (uniform or not) shape the chain.
void ApplyIkTwo(Skeleton& s, const IkConstraintData& data, const IkConstraintState& c, size_t first, size_t second,
                float tx, float ty) {
  Bone& parent = s.bones[first];
  Bone& child = s.bones[second];
  double lx, ly;
  if (!LocalTarget(s, parent, tx, ty, &lx, &ly)) return;
  const double distance = std::hypot(lx, ly);
  if (distance < 1e-6) return;
  // The child's x axis on the parent: rotation + phi, its length L.
  const double childShear = double(child.ashearX) * kDegRad;
  const double kx = std::cos(childShear) * child.ascaleX, ky = std::sin(childShear) * child.ascaleX;
  const double phi = std::atan2(ky, kx), length = double(child.data->length) * std::fabs(child.ascaleX);
  Chain chain{ScaleShear(parent), child.ax, child.ay, length};
  const double l1 = std::hypot(chain.cx, chain.cy);
  if (l1 < 1e-6) return;
  const Matrix2& k = chain.k;
  const double colX = std::hypot(k.a, k.c), colY = std::hypot(k.b, k.d);
  const bool uniform = std::fabs(colX - colY) <= 1e-6 * std::max(colX, 1.0) &&
                       std::fabs(k.a * k.b + k.c * k.d) <= 1e-6 * std::max(colX * colY, 1.0);
  const double det = k.a * k.d - k.b * k.c;
  const double gamma = std::atan2(chain.cy, chain.cx);
  // The chain's most and least reach and where they are.
  double most, least;
  if (length < 1e-6) {
    most = least = gamma;  // a child without length: its tip is its start
  } else if (uniform) {
    most = gamma;
    least = gamma + kPiD;
  } else {
    most = Extreme(chain, true);
    least = Extreme(chain, false);
  }
  const double reach = chain.Reach(most);
  const double softness = std::max(0.0f, c.softness);
  double psi;
  if (c.stretch && reach > 1e-6 && distance - softness > reach) {
    // Beyond the chain's reach: straight, the parent lengthened (softness keeps the tip
    // that far behind the target, so the ease below joins on without a jump).
    psi = most;
    const float scale = float(((distance - softness) / reach - 1) * c.mix + 1);
    parent.ascaleX *= scale;
    if (data.uniform) parent.ascaleY *= scale;
    chain.k = ScaleShear(parent);
  } else {
    // Softness: within `softness` of full reach the tip falls behind the target more and
    // more (quadratically), meeting full reach `softness` beyond it.
    double want = distance;
    if (softness > 0 && distance > reach - softness) {
      const double p = distance - (reach - softness);
      want = p >= 2 * softness ? reach : distance - p * p / (4 * softness);
    }
    if (length < 1e-6) {
      psi = gamma;
    } else if (uniform) {
      const double scale = colX, d = want / scale;
      const double cosBend = std::clamp((d * d - l1 * l1 - length * length) / (2 * l1 * length), -1.0, 1.0);
      psi = gamma + std::acos(cosBend) * (c.bend < 0 ? -1 : 1) * (det < 0 ? -1 : 1);
    } else {
      psi = Solve(chain, want, c.bend, least);
    }
  }
  double qx, qy;
  chain.At(psi, &qx, &qy);
  const float parentRotation = float((std::atan2(ly, lx) - std::atan2(qy, qx)) * kRadDeg);
  const float childRotation = float((psi - phi) * kRadDeg);
  parent.arotation += Wrap180(parentRotation - parent.arotation) * c.mix;
  child.arotation += Wrap180(childRotation - child.arotation) * c.mix;
  UpdateBoneWorld(s, first);
  UpdateBelow(s, first);
}

void ApplyIk(Skeleton& s, size_t index) {
  const IkConstraintData& ik = s.data->ik[index];
  const IkConstraintState& c = s.ik[index];
  if (c.mix == 0) return;
  const Bone& target = s.bones[size_t(ik.target)];
  if (ik.bones.size() == 1)
    ApplyIkOne(s, ik, c, size_t(ik.bones[0]), target.worldX, target.worldY);
  else
    ApplyIkTwo(s, ik, c, size_t(ik.bones[0]), size_t(ik.bones[1]), target.worldX, target.worldY);
}

// Rotates a bone's world axes by `radians`.
void RotateWorld(Bone& b, float radians) {
  const float cs = std::cos(radians), sn = std::sin(radians);
  const float a = b.a, bb = b.b, c = b.c, d = b.d;
  b.a = cs * a - sn * c;
  b.b = cs * bb - sn * d;
  b.c = sn * a + cs * c;
  b.d = sn * bb + cs * d;
}

void ApplyTransform(Skeleton& s, const TransformConstraintData& t, const TransformConstraintState& m) {
  const Bone& target = s.bones[size_t(t.target)];
  const float det = target.a * target.d - target.b * target.c;
  // Offsets are angles in skeleton space: a mirrored world turns them the other way.
  const float sign = det > 0 ? kDegRad : -kDegRad;
  for (int index : t.bones) {
    Bone& b = s.bones[size_t(index)];
    if (m.rotateMix != 0) {
      const float r = WrapPi(std::atan2(target.c, target.a) - std::atan2(b.c, b.a) + t.offsetRotation * sign);
      RotateWorld(b, r * m.rotateMix);
    }
    if (m.translateMix != 0) {
      const float x = target.a * t.offsetX + target.b * t.offsetY + target.worldX;
      const float y = target.c * t.offsetX + target.d * t.offsetY + target.worldY;
      b.worldX += (x - b.worldX) * m.translateMix;
      b.worldY += (y - b.worldY) * m.translateMix;
    }
    if (m.scaleMix != 0) {
      const float sx = b.WorldScaleX(), sy = b.WorldScaleY();
      if (sx > 1e-5f) {
        const float k = (sx + (target.WorldScaleX() - sx + t.offsetScaleX) * m.scaleMix) / sx;
        b.a *= k;
        b.c *= k;
      }
      if (sy > 1e-5f) {
        const float k = (sy + (target.WorldScaleY() - sy + t.offsetScaleY) * m.scaleMix) / sy;
        b.b *= k;
        b.d *= k;
      }
    }
    if (m.shearMix != 0) {
      // The angle from the x axis to the y axis moves to the target's (plus the offset);
      // the y axis turns, keeping its length.
      const float targetAngle = std::atan2(target.d, target.b) - std::atan2(target.c, target.a);
      const float yAngle = std::atan2(b.d, b.b);
      const float own = yAngle - std::atan2(b.c, b.a);
      const float r = yAngle + WrapPi(targetAngle - own + t.offsetShearY * sign) * m.shearMix;
      const float length = std::hypot(b.b, b.d);
      b.b = std::cos(r) * length;
      b.d = std::sin(r) * length;
    }
    UpdateBelow(s, size_t(index));
  }
}

// The path as a polyline of world points sampled along its Bezier segments.
void SamplePath(const std::vector<float>& w, bool closed, std::vector<float>& line) {
  const size_t points = w.size() / 6;
  const size_t segments = closed ? points : points - 1;
  constexpr int kSteps = 24;
  line.clear();
  for (size_t i = 0; i < segments; ++i) {
    const size_t j = (i + 1) % points;
    // Point i, its out handle, point j's in handle, point j.
    const float x0 = w[6 * i + 2], y0 = w[6 * i + 3], x1 = w[6 * i + 4], y1 = w[6 * i + 5];
    const float x2 = w[6 * j], y2 = w[6 * j + 1], x3 = w[6 * j + 2], y3 = w[6 * j + 3];
    for (int k = i == 0 ? 0 : 1; k <= kSteps; ++k) {
      const float t = float(k) / kSteps, u = 1 - t;
      const float b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
      line.push_back(b0 * x0 + b1 * x1 + b2 * x2 + b3 * x3);
      line.push_back(b0 * y0 + b1 * y1 + b2 * y2 + b3 * y3);
    }
  }
}

// A sampled path measured along its length.
struct MeasuredPath {
  std::vector<float> line, along;
  bool closed = false;
  float Total() const { return along.back(); }
  // The point `at` along (wrapped round a closed path, held at the ends of an open one)
  // and the path's heading there.
  void At(float at, float* x, float* y, float* heading) const {
    const float total = Total();
    at = closed ? std::fmod(std::fmod(at, total) + total, total) : std::clamp(at, 0.0f, total);
    const size_t n = along.size();
    const long past = long(std::upper_bound(along.begin(), along.end(), at) - along.begin());
    const size_t i = std::min<size_t>(n - 1, size_t(std::max<long>(1, past)));
    const float span = along[i] - along[i - 1], f = span > 0 ? (at - along[i - 1]) / span : 0.0f;
    *x = line[2 * i - 2] + (line[2 * i] - line[2 * i - 2]) * f;
    *y = line[2 * i - 1] + (line[2 * i + 1] - line[2 * i - 1]) * f;
    *heading = std::atan2(line[2 * i + 1] - line[2 * i - 1], line[2 * i] - line[2 * i - 2]);
  }
};

void ApplyPath(Skeleton& s, const PathConstraintData& p, const PathConstraintState& m) {
  if (m.rotateMix == 0 && m.translateMix == 0) return;
  const Slot& slot = s.slots[size_t(p.target)];
  const Attachment* attachment = slot.attachment;
  if (!attachment || attachment->type != AttachmentType::Path) return;
  std::vector<float> world;
  attachment->WorldVertices(s.bones, slot.bone, world);
  if (world.size() < 12) return;
  MeasuredPath path;
  path.closed = attachment->closed;
  SamplePath(world, path.closed, path.line);
  const size_t n = path.line.size() / 2;
  path.along.assign(n, 0.0f);
  for (size_t i = 1; i < n; ++i)
    path.along[i] = path.along[i - 1] + std::hypot(path.line[2 * i] - path.line[2 * i - 2],
                                                   path.line[2 * i + 1] - path.line[2 * i - 1]);
  const float total = path.Total();
  if (total <= 0) return;
  // Where each bone starts along the path, and (chain modes) where the last one ends.
  const size_t count = p.bones.size();
  const bool chain = p.rotateMode != RotateMode::Tangent;
  std::vector<float> at(count + 1);
  at[0] = p.percentPosition ? m.position * total : m.position;
  for (size_t k = 0; k < count; ++k) {
    const Bone& b = s.bones[size_t(p.bones[k])];
    float gap = m.spacing;
    if (p.spacingMode == SpacingMode::Percent) gap = m.spacing * total;
    else if (p.spacingMode == SpacingMode::Length) gap = (b.data->length + m.spacing) * b.WorldScaleX();
    at[k + 1] = at[k] + gap;
  }
  for (size_t k = 0; k < count; ++k) {
    float x, y, heading;
    path.At(at[k], &x, &y, &heading);
    Bone& b = s.bones[size_t(p.bones[k])];
    b.worldX += (x - b.worldX) * m.translateMix;
    b.worldY += (y - b.worldY) * m.translateMix;
    if (m.rotateMix != 0) {
      float direction = heading;
      if (chain) {
        float nx, ny, nextHeading;
        path.At(at[k + 1], &nx, &ny, &nextHeading);
        const float dx = nx - x, dy = ny - y, reach = std::hypot(dx, dy);
        if (reach > 1e-4f) direction = std::atan2(dy, dx);
        // Chain scale: the bone's length (as it stands now, bones above having changed)
        // stretches to the next bone's place.
        const float length = b.data->length * b.WorldScaleX();
        if (p.rotateMode == RotateMode::ChainScale && length > 1e-4f) {
          const float scale = (reach / length - 1) * m.rotateMix + 1;
          b.a *= scale;
          b.c *= scale;
        }
      }
      const float det = b.a * b.d - b.b * b.c;
      const float offset = p.offsetRotation * (det > 0 ? kDegRad : -kDegRad);
      RotateWorld(b, WrapPi(direction - std::atan2(b.c, b.a) + offset) * m.rotateMix);
    }
    UpdateBelow(s, size_t(p.bones[k]));
  }
}

}  // namespace

void ApplyConstraints(Skeleton& s) {
  const SkeletonData& d = *s.data;
  if (s.ik.size() != d.ik.size() || s.transforms.size() != d.transforms.size() || s.paths.size() != d.paths.size())
    return;  // the live values were never set up for this data
  // By order; at the same order IK first, then transform, then path.
  struct Step {
    int order, kind;
    size_t index;
  };
  std::vector<Step> steps;
  for (size_t i = 0; i < d.ik.size(); ++i) steps.push_back({d.ik[i].order, 0, i});
  for (size_t i = 0; i < d.transforms.size(); ++i) steps.push_back({d.transforms[i].order, 1, i});
  for (size_t i = 0; i < d.paths.size(); ++i) steps.push_back({d.paths[i].order, 2, i});
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
    return a.order != b.order ? a.order < b.order : a.kind < b.kind;
  });
  for (const Step& step : steps) {
    if (step.kind == 0)
      ApplyIk(s, step.index);
    else if (step.kind == 1)
      ApplyTransform(s, d.transforms[step.index], s.transforms[step.index]);
    else
      ApplyPath(s, d.paths[step.index], s.paths[step.index]);
  }
}

}  // namespace skel
