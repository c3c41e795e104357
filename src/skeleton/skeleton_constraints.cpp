// Constraints over a posed skeleton: IK (one bone aims at the target; two bones bend so
// the child's tip reaches it), transform (bones follow a target bone's world transform)
// and path (bones placed along a slot's Bezier path). Each works on world transforms
// already made and carries its change down to the bones below.
#include <algorithm>
#include <cmath>

#include "skeleton/skeleton_kit.h"

namespace skel {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegRad = kPi / 180.0f;
constexpr float kRadDeg = 180.0f / kPi;

float Wrap180(float degrees) { return degrees - 360.0f * std::floor((degrees + 180.0f) / 360.0f); }

// The world transform the bone's local one sits in: its parent's, or the skeleton's
// placement for the root.
struct Frame {
  float a, b, c, d, x, y;
};

Frame ParentFrame(const Skeleton& s, const Bone& bone) {
  if (bone.parent >= 0) {
    const Bone& p = s.bones[size_t(bone.parent)];
    return {p.a, p.b, p.c, p.d, p.worldX, p.worldY};
  }
  const float sy = s.scaleY * (g_YDown ? -1.0f : 1.0f);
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

// Turns a bone's local rotation by `degrees` as seen in the world (a mirrored parent
// frame turns the other way), then remakes it and the bones under it.
void TurnInWorld(Skeleton& s, size_t bone, float degrees) {
  const Frame f = ParentFrame(s, s.bones[bone]);
  s.bones[bone].arotation += (f.a * f.d - f.b * f.c < 0 ? -degrees : degrees);
  UpdateBoneWorld(s, bone);
  UpdateBelow(s, bone);
}

float Det(const Frame& f) { return f.a * f.d - f.b * f.c; }

void ApplyIk(Skeleton& s, size_t index) {
  const IkConstraintData& ik = s.data->ik[index];
  const float mix = s.ikMix[index];
  if (mix == 0) return;
  const Bone& target = s.bones[size_t(ik.target)];
  const float tx = target.worldX, ty = target.worldY;
  const size_t first = size_t(ik.bones[0]);
  if (ik.bones.size() == 1) {
    // The direction to the target in the parent's frame becomes the local rotation.
    Bone& bone = s.bones[first];
    const Frame f = ParentFrame(s, bone);
    const float det = Det(f);
    if (det == 0) return;
    const float x = tx - f.x, y = ty - f.y;
    const float lx = (x * f.d - y * f.b) / det - bone.ax, ly = (y * f.a - x * f.c) / det - bone.ay;
    float turn = std::atan2(ly, lx) * kRadDeg - bone.arotation;
    if (bone.ascaleX < 0) turn += 180.0f;
    bone.arotation += Wrap180(turn) * mix;
    UpdateBoneWorld(s, first);
    UpdateBelow(s, first);
    return;
  }
  // Two bones: the triangle of parent -> child (l1), child -> tip (l2) and parent ->
  // target (d) gives the child's bend by the law of cosines and the parent's aim.
  const size_t second = size_t(ik.bones[1]);
  const Bone& parent = s.bones[first];
  const Bone& child = s.bones[second];
  const float px = parent.worldX, py = parent.worldY;
  const float cx = child.worldX, cy = child.worldY;
  const float l1 = std::hypot(cx - px, cy - py);
  const float l2 = child.data->length * child.WorldScaleX();
  const float d = std::hypot(tx - px, ty - py);
  if (l1 < 1e-6f || d < 1e-6f) return;
  // Bending counter-clockwise in skeleton space is clockwise on a mirrored world.
  const float mirror = Det(ParentFrame(s, parent)) < 0 ? -1.0f : 1.0f;
  float bend = 0;
  if (l2 > 1e-6f) {
    const float cosBend = std::clamp((d * d - l1 * l1 - l2 * l2) / (2 * l1 * l2), -1.0f, 1.0f);
    bend = std::acos(cosBend) * float(s.ikBend[index]) * mirror;
  }
  const float aim = std::atan2(ty - py, tx - px) - std::atan2(l2 * std::sin(bend), l1 + l2 * std::cos(bend));
  const float parentTurn = Wrap180((aim - std::atan2(cy - py, cx - px)) * kRadDeg);
  TurnInWorld(s, first, parentTurn * mix);
  const float want = (aim + bend) * kRadDeg;
  const float childTurn = Wrap180(want - s.bones[second].WorldRotationX());
  TurnInWorld(s, second, childTurn * mix);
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

void ApplyTransform(Skeleton& s, const TransformConstraintData& t) {
  const Bone& target = s.bones[size_t(t.target)];
  const float det = target.a * target.d - target.b * target.c;
  const float offsetRotation = t.offsetRotation * (det > 0 ? kDegRad : -kDegRad);
  for (int index : t.bones) {
    Bone& b = s.bones[size_t(index)];
    if (t.rotateMix != 0) {
      float r = std::atan2(target.c, target.a) - std::atan2(b.c, b.a) + offsetRotation;
      r -= 2 * kPi * std::floor((r + kPi) / (2 * kPi));
      RotateWorld(b, r * t.rotateMix);
    }
    if (t.translateMix != 0) {
      const float x = target.a * t.offsetX + target.b * t.offsetY + target.worldX;
      const float y = target.c * t.offsetX + target.d * t.offsetY + target.worldY;
      b.worldX += (x - b.worldX) * t.translateMix;
      b.worldY += (y - b.worldY) * t.translateMix;
    }
    if (t.scaleMix != 0) {
      const float sx = b.WorldScaleX(), sy = b.WorldScaleY();
      if (sx > 1e-5f) {
        const float k = (sx + (target.WorldScaleX() - sx + t.offsetScaleX) * t.scaleMix) / sx;
        b.a *= k;
        b.c *= k;
      }
      if (sy > 1e-5f) {
        const float k = (sy + (target.WorldScaleY() - sy + t.offsetScaleY) * t.scaleMix) / sy;
        b.b *= k;
        b.d *= k;
      }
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

void ApplyPath(Skeleton& s, const PathConstraintData& p) {
  const Slot& slot = s.slots[size_t(p.target)];
  const Attachment* path = slot.attachment;
  if (!path || path->type != AttachmentType::Path) return;
  std::vector<float> world, line;
  path->WorldVertices(s.bones, slot.bone, world);
  if (world.size() < 12) return;
  SamplePath(world, path->closed, line);
  const size_t n = line.size() / 2;
  std::vector<float> along(n, 0.0f);
  for (size_t i = 1; i < n; ++i)
    along[i] = along[i - 1] + std::hypot(line[2 * i] - line[2 * i - 2], line[2 * i + 1] - line[2 * i - 1]);
  const float total = along[n - 1];
  if (total <= 0) return;
  const float start = p.percentPosition ? p.position * total : p.position;
  const float step = p.percentSpacing ? p.spacing * total : p.spacing;
  for (size_t k = 0; k < p.bones.size(); ++k) {
    float at = start + step * float(k);
    at = path->closed ? std::fmod(std::fmod(at, total) + total, total) : std::clamp(at, 0.0f, total);
    // The sampled span holding `at`: points i - 1 and i.
    const long past = long(std::upper_bound(along.begin(), along.end(), at) - along.begin());
    const size_t i = std::min<size_t>(n - 1, size_t(std::max<long>(1, past)));
    const float span = along[i] - along[i - 1], f = span > 0 ? (at - along[i - 1]) / span : 0.0f;
    const float x = line[2 * i - 2] + (line[2 * i] - line[2 * i - 2]) * f;
    const float y = line[2 * i - 1] + (line[2 * i + 1] - line[2 * i - 1]) * f;
    Bone& b = s.bones[size_t(p.bones[k])];
    b.worldX += (x - b.worldX) * p.translateMix;
    b.worldY += (y - b.worldY) * p.translateMix;
    if (p.rotateMix != 0) {
      const float det = b.a * b.d - b.b * b.c;
      const float offset = p.offsetRotation * (det > 0 ? kDegRad : -kDegRad);
      const float heading = std::atan2(line[2 * i + 1] - line[2 * i - 1], line[2 * i] - line[2 * i - 2]);
      float r = heading - std::atan2(b.c, b.a) + offset;
      r -= 2 * kPi * std::floor((r + kPi) / (2 * kPi));
      RotateWorld(b, r * p.rotateMix);
    }
    UpdateBelow(s, size_t(p.bones[k]));
  }
}

}  // namespace

void ApplyConstraints(Skeleton& s) {
  const SkeletonData& d = *s.data;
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
  for (size_t i = s.ikMix.size(); i < d.ik.size(); ++i) {
    s.ikMix.push_back(d.ik[i].mix);
    s.ikBend.push_back(d.ik[i].bendDirection);
  }
  for (const Step& step : steps) {
    if (step.kind == 0)
      ApplyIk(s, step.index);
    else if (step.kind == 1)
      ApplyTransform(s, d.transforms[step.index]);
    else
      ApplyPath(s, d.paths[step.index]);
  }
}

}  // namespace skel
