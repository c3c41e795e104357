// Posing: world transforms, applying animations, tracks with mixing and events, bounding
// polygons and clipping.
#include <algorithm>
#include <cmath>

#include "skeleton/skeleton_kit.h"

namespace skel {

// Turns animation time into a posed skeleton and answers geometric questions about the pose.
// AnimationState::Update moves the track times on, and Apply has ApplyAnimation write the sampled
// timelines into the bones' local values, slots, draw order and constraint values.
// Skeleton::UpdateWorldTransform must come next, because it copies those local values and makes
// the world matrices that bounds and clipping then read through WorldVertices. The y-down switch
// defined here is read each time a placement is worked out, so changing it needs a new
// UpdateWorldTransform before world points are read again.
SkeletonState g_Skeleton;

namespace {

constexpr float kDegRad = 3.14159265358979f / 180.0f;
constexpr float kRadDeg = 180.0f / 3.14159265358979f;

// The key at or before `time` (-1 before the first).
int KeyAt(const std::vector<float>& times, float time) {
  // Finds the first key later than `time` and steps back one, so a key exactly at `time` counts as
  // reached. With keys at 0, 1 and 2, time 1 gives 1, time 0.5 gives 0 and time -0.1 gives -1. The
  // times must be in ascending order.
  const auto it = std::upper_bound(times.begin(), times.end(), time);
  return int(it - times.begin()) - 1;
}

// The value `n` floats wide at `time`: linear between keys unless the earlier is stepped.
void Sample(const Timeline& t, float time, int width, float* out) {
  const int k = KeyAt(t.times, time);
  const size_t keys = t.times.size();
  // Before the first key its value already holds; the setup pose is not used. This reads key 0
  // without a check, so callers must skip timelines without keys.
  if (k < 0) {
    for (int i = 0; i < width; ++i) out[i] = t.values[size_t(i)];
    return;
  }
  const size_t at = size_t(k);
  // The last key holds for good, and testing it first keeps the reads of key `at + 1` below in
  // range.
  if (at + 1 >= keys || t.stepped[at]) {
    for (int i = 0; i < width; ++i) out[i] = t.values[at * size_t(width) + size_t(i)];
    return;
  }
  const float t0 = t.times[at], t1 = t.times[at + 1];
  // Keys of 10 at time 1 and 20 at time 3, read at 1.5, give a fraction of 0.25 and so 12.5 when
  // the key has no curve.
  const float f = CurveAmount(t, at, t1 > t0 ? (time - t0) / (t1 - t0) : 0.0f);
  for (int i = 0; i < width; ++i) {
    const float a = t.values[at * size_t(width) + size_t(i)], b = t.values[(at + 1) * size_t(width) + size_t(i)];
    out[i] = a + (b - a) * f;
  }
}

// Brings an angle into -180 (included) to 180 (excluded): 270 becomes -90, -190 becomes 170 and
// 180 becomes -180.
float Wrap180(float degrees) { return degrees - 360.0f * std::floor((degrees + 180.0f) / 360.0f); }

// The window leaves out `from` and takes in `to`, so back-to-back windows neither miss nor repeat
// an event. A `from` of -1 lets an event at time 0 through.
void FireEvents(const Timeline& t, float from, float to, std::vector<const Event*>* fired) {
  if (!fired) return;
  for (const Event& e : t.events)
    if (e.time > from && e.time <= to) fired->push_back(&e);
}

}  // namespace

float CurveAmount(const Timeline& t, size_t key, float fraction) {
  // A key without a curve entry, or with -1, runs evenly, and its fraction is returned as it came,
  // without clamping.
  const int32_t at = key < t.curve.size() ? t.curve[key] : -1;
  if (at < 0) return fraction;
  fraction = std::min(1.0f, std::max(0.0f, fraction));
  const float* p = &t.curves[size_t(at)];
  // The curve's start (0, 0) is not stored among the samples, so the first stretch begins from
  // these zeros.
  float x0 = 0, y0 = 0;
  for (int i = 0; i < kCurveSamples; ++i, p += 2) {
    if (p[0] >= fraction) {
      const float span = p[0] - x0;
      // With a first sample of (0.2, 0.05), fraction 0.1 gives 0.05 * 0.1 / 0.2 = 0.025. Two
      // samples at the same time have no span to divide by, so the later one's amount is taken.
      return span > 0 ? y0 + (p[1] - y0) * (fraction - x0) / span : p[1];
    }
    x0 = p[0];
    y0 = p[1];
  }
  // Past the last sample the line runs to the end point (1, 1), which is not stored either: from
  // (0.9, 0.95), fraction 0.95 gives 0.975.
  return x0 < 1 ? y0 + (1 - y0) * (fraction - x0) / (1 - x0) : 1.0f;
}

// ---- bones and the skeleton ----------------------------------------------------------------
namespace {

// The skeleton's placement: its scale (a flip) and the y-down mirror.
void PlacementScale(const Skeleton& s, float* sx, float* sy) {
  *sx = s.scaleX;
  *sy = s.scaleY * (g_Skeleton.yDown ? -1.0f : 1.0f);
}

// The parent's world axes with the skeleton's placement taken off: how it sits in
// skeleton space. False when the placement flattens everything.
bool ParentAxesInSkeleton(const Skeleton& s, const Bone& parent, float* pa, float* pb, float* pc, float* pd) {
  float sx, sy;
  PlacementScale(s, &sx, &sy);
  // On false the four outputs are left unset, so a caller must test the result before it reads
  // them.
  if (sx == 0 || sy == 0) return false;
  *pa = parent.a / sx;
  *pb = parent.b / sx;
  *pc = parent.c / sy;
  *pd = parent.d / sy;
  return true;
}

}  // namespace

void InheritedAxes(const Skeleton& s, size_t i, float m[4]) {
  const Bone& bone = s.bones[i];
  float sx, sy;
  PlacementScale(s, &sx, &sy);
  const Inherit mode = bone.data ? bone.data->inherit : Inherit::Normal;
  // With no parent axes to take, the bone's axes are the placement alone, as a diagonal matrix.
  // The flip and the y-down mirror therefore still reach an OnlyTranslation bone.
  if (bone.parent < 0 || mode == Inherit::OnlyTranslation) {
    m[0] = sx, m[1] = 0, m[2] = 0, m[3] = sy;
    return;
  }
  const Bone& p = s.bones[size_t(bone.parent)];
  float pa, pb, pc, pd;
  // The second test also fills pa to pd, and it runs just for NoRotationOrReflection. The other
  // modes, and a placement with a zero scale, take the parent's world axes unchanged.
  if (mode != Inherit::NoRotationOrReflection || !ParentAxesInSkeleton(s, p, &pa, &pb, &pc, &pd)) {
    m[0] = p.a, m[1] = p.b, m[2] = p.c, m[3] = p.d;
    return;
  }
  // The parent's scale without its turn: its axes rebuilt at right angles, the x axis as
  // long as the parent's and the y axis as long as keeps the parent's area unsigned (no
  // mirroring), then turned back by the x axis's angle.
  float qa = 0, qb = pb, qc = 0, qd = pd;
  // A parent turned 90 degrees with scale (2, 3) has the axes 0, -3, 2, 0. Here len2 is 4, k is 6
  // / 4 = 1.5, and the result is 3, 0, 0, 2. The turn is gone, while the stretch of 3 stays along
  // skeleton x, where the parent's y axis lies.
  const float len2 = pa * pa + pc * pc;
  // An x axis shorter than 0.01 gives no dependable angle or ratio. The starting values then
  // stand: the parent's y axis as it is and an x axis of zero.
  if (len2 > 0.0001f) {
    const float k = std::fabs(pa * pd - pb * pc) / len2, len = std::sqrt(len2);
    const float cs = pa / len, sn = pc / len;
    const float ra = pa, rb = -pc * k, rc = pc, rd = pa * k;
    qa = ra * cs - rb * sn;
    qb = ra * sn + rb * cs;
    qc = rc * cs - rd * sn;
    qd = rc * sn + rd * cs;
  }
  // The placement was divided out above, so it is put back row by row: sx on the x row, sy on the
  // y row.
  m[0] = sx * qa, m[1] = sx * qb, m[2] = sy * qc, m[3] = sy * qd;
}

// The world transform of a bone from its applied local one and its parent's world (the
// skeleton's placement for the root; the y-down switch mirrors it).
void UpdateBoneWorld(Skeleton& s, size_t i) {
  // The parent's world transform must already be current, since it is read here and not remade.
  Bone& bone = s.bones[i];
  // The x axis turns by rotation + shearX, the y axis by rotation + 90 + shearY.
  const float rx = (bone.arotation + bone.ashearX) * kDegRad, ry = (bone.arotation + bone.ashearY) * kDegRad;
  // The local matrix holds the x axis in (la, lc) and the y axis in (lb, ld). Rotation 90 with
  // scale (2, 1) gives (0, 2) and (-1, 0).
  const float la = std::cos(rx) * bone.ascaleX, lb = -std::sin(ry) * bone.ascaleY;
  const float lc = std::sin(rx) * bone.ascaleX, ld = std::cos(ry) * bone.ascaleY;
  if (bone.parent < 0) {
    float sx, sy;
    PlacementScale(s, &sx, &sy);
    bone.a = la * sx;
    bone.b = lb * sx;
    bone.c = lc * sy;
    bone.d = ld * sy;
    bone.worldX = bone.ax * sx + s.x;
    bone.worldY = bone.ay * sy + s.y;
    return;
  }
  const Bone& p = s.bones[size_t(bone.parent)];
  // The position goes through the parent's full matrix before the inherit mode is looked at, which
  // is why every mode follows the parent's place.
  bone.worldX = p.a * bone.ax + p.b * bone.ay + p.worldX;
  bone.worldY = p.c * bone.ax + p.d * bone.ay + p.worldY;
  const Inherit mode = bone.data ? bone.data->inherit : Inherit::Normal;
  float pa, pb, pc, pd;
  if ((mode == Inherit::NoScale || mode == Inherit::NoScaleOrReflection) &&
      ParentAxesInSkeleton(s, p, &pa, &pb, &pc, &pd)) {
    // The direction the parent's axes give the bone's rotation, at unit length, and a y
    // axis at right angles to it: mirrored with a mirrored parent unless the mode drops
    // that too. Only shear and the bone's own scale go on top.
    const float r = bone.arotation * kDegRad;
    float za = pa * std::cos(r) + pb * std::sin(r), zc = pc * std::cos(r) + pd * std::sin(r);
    const float len = std::sqrt(za * za + zc * zc);
    if (len > 0.00001f) za /= len, zc /= len;
    // This is 1 after the division above. For a parent that squashes the direction to nothing it
    // stays near 0, so the y axis built from it shrinks along with the x axis.
    float unit = std::sqrt(za * za + zc * zc);
    // A negative determinant means that the parent mirrors, leaving out the placement's own flip.
    // Turning the y axis round passes that mirroring on.
    if (mode == Inherit::NoScale && pa * pd - pb * pc < 0) unit = -unit;
    const float zr = std::atan2(zc, za) + kDegRad * 90.0f;
    const float zb = std::cos(zr) * unit, zd = std::sin(zr) * unit;
    // The rotation is already in za and zc, so the local matrix here holds shear and scale without
    // it; adding it again would turn the bone twice.
    const float sxr = bone.ashearX * kDegRad, syr = bone.ashearY * kDegRad;
    const float ka = std::cos(sxr) * bone.ascaleX, kb = -std::sin(syr) * bone.ascaleY;
    const float kc = std::sin(sxr) * bone.ascaleX, kd = std::cos(syr) * bone.ascaleY;
    float sx, sy;
    PlacementScale(s, &sx, &sy);
    bone.a = (za * ka + zb * kc) * sx;
    bone.b = (za * kb + zb * kd) * sx;
    bone.c = (zc * ka + zd * kc) * sy;
    bone.d = (zc * kb + zd * kd) * sy;
    return;
  }
  // The remaining modes share one product: the inherited axes times the local matrix. The NoScale
  // modes also land here when the placement has a zero scale, and then use the parent's axes.
  float m[4];
  InheritedAxes(s, i, m);
  bone.a = m[0] * la + m[1] * lc;
  bone.b = m[0] * lb + m[1] * ld;
  bone.c = m[2] * la + m[3] * lc;
  bone.d = m[2] * lb + m[3] * ld;
}

float AppliedRotation(const Skeleton& s, size_t i) {
  const Bone& bone = s.bones[i];
  float m[4];
  InheritedAxes(s, i, m);
  const float pa = m[0], pb = m[1], pc = m[2], pd = m[3];
  const float det = pa * pd - pb * pc;
  // Flattened axes have no inverse, so the applied rotation is the best answer left.
  if (det == 0) return bone.arotation;
  // The x axis in the parent's frame, less the shear that turns it off the rotation.
  const float la = (pd * bone.a - pb * bone.c) / det, lc = (pa * bone.c - pc * bone.a) / det;
  // A bone at 75 degrees in the world under an unscaled parent at 30 gives 45 when unsheared. The
  // angle from atan2 lies within -180 to 180, so an applied rotation of 270 comes back as -90.
  return std::atan2(lc, la) * kRadDeg - bone.ashearX;
}

// This is measured in the world as made, mirror included: with y down, an unflipped root turned by
// 30 degrees reads -30.
float Bone::WorldRotationX() const { return std::atan2(c, a) * kRadDeg; }
float Bone::WorldRotationY() const { return std::atan2(d, b) * kRadDeg; }
// A length, so a negative scale reads as positive; mirroring shows in the rotations instead.
float Bone::WorldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::WorldScaleY() const { return std::sqrt(b * b + d * d); }

// Bones and slots keep pointers into the data's vectors, so the data must outlive the skeleton and
// its bones and slots must not be added to or removed meanwhile.
Skeleton::Skeleton(const SkeletonData* d) : data(d) {
  bones.resize(d->bones.size());
  for (size_t i = 0; i < bones.size(); ++i) {
    bones[i].data = &d->bones[i];
    bones[i].parent = d->bones[i].parent;
  }
  slots.resize(d->slots.size());
  for (size_t i = 0; i < slots.size(); ++i) {
    slots[i].data = &d->slots[i];
    slots[i].bone = d->slots[i].bone;
  }
  SetBonesToSetupPose();
  // No skin is set yet, so the setup attachments come from the data's default skin.
  SetSlotsToSetupPose();
}

void Skeleton::UpdateWorldTransform() {
  // Constraints work on these applied copies, so the pose's own values stay as the animations left
  // them and a second call starts from the same place instead of adding up.
  for (Bone& bone : bones) {
    bone.ax = bone.x;
    bone.ay = bone.y;
    bone.arotation = bone.rotation;
    bone.ascaleX = bone.scaleX;
    bone.ascaleY = bone.scaleY;
    bone.ashearX = bone.shearX;
    bone.ashearY = bone.shearY;
  }
  // Runs in index order, so each parent has to stand before its children in the data; otherwise a
  // child would be built on its parent's old matrix.
  for (size_t i = 0; i < bones.size(); ++i) UpdateBoneWorld(*this, i);
  if (!data->ik.empty() || !data->transforms.empty() || !data->paths.empty()) ApplyConstraints(*this);
}

void Skeleton::SetBonesToSetupPose() {
  // The three lists are rebuilt in the data's order because timelines address a constraint by its
  // index there. ApplyAnimation skips a constraint target beyond these lists.
  ik.clear();
  for (const IkConstraintData& c : data->ik) ik.push_back({c.mix, c.softness, c.bendDirection, c.compress, c.stretch});
  transforms.clear();
  for (const TransformConstraintData& c : data->transforms)
    transforms.push_back({c.rotateMix, c.translateMix, c.scaleMix, c.shearMix});
  paths.clear();
  for (const PathConstraintData& c : data->paths)
    paths.push_back({c.position, c.spacing, c.rotateMix, c.translateMix});
  for (Bone& b : bones) {
    b.x = b.data->x;
    b.y = b.data->y;
    b.rotation = b.data->rotation;
    b.scaleX = b.data->scaleX;
    b.scaleY = b.data->scaleY;
    b.shearX = b.data->shearX;
    b.shearY = b.data->shearY;
  }
}

void Skeleton::SetSlotsToSetupPose() {
  drawOrder.resize(slots.size());
  for (size_t i = 0; i < slots.size(); ++i) {
    // Draw order goes back to slot order along with the colours and attachments. The skeleton's
    // own colour, placement and skin are not touched.
    drawOrder[i] = int(i);
    Slot& s = slots[i];
    s.colour = s.data->colour;
    s.dark = s.data->dark;
    s.attachment = s.data->attachmentName.empty() ? nullptr : GetAttachment(int(i), s.data->attachmentName);
  }
}

void Skeleton::SetSkin(const Skin* newSkin) {
  // This runs just when no skin was set before. Swapping one skin for another leaves the slots'
  // attachments as they are until SetSlotsToSetupPose or an attachment key looks them up again.
  if (newSkin && !skin) {
    // The first skin shows its own attachments for the slots' setup names.
    for (size_t i = 0; i < slots.size(); ++i) {
      const std::string& name = slots[i].data->attachmentName;
      if (name.empty()) continue;
      // Slots whose setup name the new skin lacks keep what they show. The pointer leads into the
      // skin's own map, so the skin must stay alive while it is shown.
      if (const Attachment* a = newSkin->Find(int(i), name)) slots[i].attachment = a;
    }
  }
  skin = newSkin;
}

const Attachment* Skeleton::GetAttachment(int slot, const std::string& name) const {
  if (skin)
    if (const Attachment* a = skin->Find(slot, name)) return a;
  if (data->defaultSkin) return data->defaultSkin->Find(slot, name);
  return nullptr;
}

// ---- animations ----------------------------------------------------------------------------
void ApplyAnimation(const Animation& animation, Skeleton& skeleton, float lastTime, float time, bool loop,
                    float alpha, std::vector<const Event*>* fired) {
  const float duration = animation.duration;
  if (loop && duration > 0) {
    // Events of every loop crossed between the two times; a loop after the first starts
    // before its time 0, so an event there fires once per loop.
    if (fired && lastTime < time) {
      // With duration 2, going from 1.5 to 4.5 visits loops 0 to 2 with the windows (1.5, 2], (-1,
      // 2] and (-1, 0.5], each in that loop's own time.
      const double k0 = lastTime < 0 ? 0.0 : std::floor(double(lastTime) / duration);
      // At most 64 further loops are visited, which bounds the work when a very short animation
      // meets a large time step.
      const double k1 = std::min(std::floor(double(time) / duration), k0 + 64.0);
      for (double k = k0; k <= k1; k += 1.0) {
        const float base = float(k * duration);
        const float lo = k == k0 ? lastTime - base : -1.0f;
        const float hi = std::min(time - base, duration);
        for (const Timeline& t : animation.timelines)
          if (t.type == TimelineType::Event) FireEvents(t, lo, hi, fired);
      }
    }
    // The event timelines have been handled for this call; without this the Event case below would
    // fire them a second time.
    fired = nullptr;
    // fmod keeps the sign of its input, so a negative time needs one duration added: with duration
    // 2, -0.5 becomes 1.5.
    time = std::fmod(time, duration);
    if (time < 0) time += duration;
  } else if (duration > 0 && time > duration) {
    // Once lastTime has reached the duration, the event window is empty, so a finished animation
    // does not fire its last events again.
    time = duration;
  }
  for (const Timeline& t : animation.timelines) {
    if (t.times.empty()) continue;
    switch (t.type) {
      case TimelineType::Rotate: {
        Bone& b = skeleton.bones[size_t(t.target)];
        float v;
        Sample(t, time, 1, &v);
        const float target = b.data->rotation + v;
        // Wrapping the difference turns the bone the short way. From 170 toward -170 the raw
        // difference of -340 becomes 20, and alpha 0.5 gives 180 rather than 0.
        b.rotation += Wrap180(target - b.rotation) * alpha;
        break;
      }
      case TimelineType::Translate: {
        Bone& b = skeleton.bones[size_t(t.target)];
        float v[2];
        Sample(t, time, 2, v);
        // Translate keys are offsets from the setup position, so a key of (0, 0) means the setup
        // place.
        b.x += (b.data->x + v[0] - b.x) * alpha;
        b.y += (b.data->y + v[1] - b.y) * alpha;
        break;
      }
      case TimelineType::Scale: {
        Bone& b = skeleton.bones[size_t(t.target)];
        float v[2];
        Sample(t, time, 2, v);
        // Scale keys multiply the setup scale: setup 2 with a key of 1.5 aims for 3, and from a
        // current 2 at alpha 0.5 the bone reaches 2.5.
        b.scaleX += (b.data->scaleX * v[0] - b.scaleX) * alpha;
        b.scaleY += (b.data->scaleY * v[1] - b.scaleY) * alpha;
        break;
      }
      case TimelineType::Shear: {
        Bone& b = skeleton.bones[size_t(t.target)];
        float v[2];
        Sample(t, time, 2, v);
        b.shearX += (b.data->shearX + v[0] - b.shearX) * alpha;
        b.shearY += (b.data->shearY + v[1] - b.shearY) * alpha;
        break;
      }
      case TimelineType::Colour: {
        Slot& s = skeleton.slots[size_t(t.target)];
        float v[4];
        Sample(t, time, 4, v);
        // Colour keys are absolute and replace the setup colour instead of tinting it.
        s.colour.r += (v[0] - s.colour.r) * alpha;
        s.colour.g += (v[1] - s.colour.g) * alpha;
        s.colour.b += (v[2] - s.colour.b) * alpha;
        s.colour.a += (v[3] - s.colour.a) * alpha;
        break;
      }
      case TimelineType::Attachment: {
        // An attachment cannot be blended, so the incoming animation takes over once its alpha
        // reaches one half.
        if (alpha < 0.5f) break;
        Slot& s = skeleton.slots[size_t(t.target)];
        const int k = KeyAt(t.times, time);
        // Before the first key the slot's setup name is used, unlike the sampled values, which
        // hold their first key.
        const std::string& name = k < 0 ? s.data->attachmentName : t.names[size_t(k)];
        s.attachment = name.empty() ? nullptr : skeleton.GetAttachment(t.target, name);
        break;
      }
      case TimelineType::Event:
        FireEvents(t, lastTime, time, fired);
        break;
      case TimelineType::DrawOrder: {
        if (alpha < 0.5f) break;
        const int k = KeyAt(t.times, time);
        const std::vector<int>* order = k < 0 ? nullptr : &t.orders[size_t(k)];
        // An empty order, or a time before the first key, means setup order, where each place
        // holds its own slot index.
        if (!order || order->empty()) {
          for (size_t i = 0; i < skeleton.drawOrder.size(); ++i) skeleton.drawOrder[i] = int(i);
        } else {
          skeleton.drawOrder = *order;
        }
        break;
      }
      case TimelineType::IkMix: {
        // Keys of (mix, softness, bend, compress, stretch): the first two ease between
        // keys, the switches hold until the next key.
        if (size_t(t.target) >= skeleton.ik.size()) break;
        float v[5];
        Sample(t, time, 5, v);
        IkConstraintState& c = skeleton.ik[size_t(t.target)];
        c.mix += (v[0] - c.mix) * alpha;
        c.softness += (v[1] - c.softness) * alpha;
        if (alpha < 0.5f) break;
        // The switches are read from the key itself, since the sampled v[2] to v[4] may lie
        // between two keys. The max makes a time before the first key use that key, as Sample
        // does.
        const size_t k = size_t(std::max(0, KeyAt(t.times, time))) * 5;
        c.bend = t.values[k + 2] < 0 ? -1 : 1;
        c.compress = t.values[k + 3] != 0;
        c.stretch = t.values[k + 4] != 0;
        break;
      }
      case TimelineType::TransformMix: {
        if (size_t(t.target) >= skeleton.transforms.size()) break;
        float v[4];
        Sample(t, time, 4, v);
        TransformConstraintState& c = skeleton.transforms[size_t(t.target)];
        c.rotateMix += (v[0] - c.rotateMix) * alpha;
        c.translateMix += (v[1] - c.translateMix) * alpha;
        c.scaleMix += (v[2] - c.scaleMix) * alpha;
        c.shearMix += (v[3] - c.shearMix) * alpha;
        break;
      }
      case TimelineType::PathPosition:
      case TimelineType::PathSpacing:
      case TimelineType::PathMix: {
        if (size_t(t.target) >= skeleton.paths.size()) break;
        PathConstraintState& c = skeleton.paths[size_t(t.target)];
        float v[2];
        if (t.type == TimelineType::PathMix) {
          Sample(t, time, 2, v);
          c.rotateMix += (v[0] - c.rotateMix) * alpha;
          c.translateMix += (v[1] - c.translateMix) * alpha;
        } else {
          Sample(t, time, 1, v);
          // The value aimed for is the key's own, not an offset added to the constraint's setup
          // value as it is for bones.
          float& value = t.type == TimelineType::PathPosition ? c.position : c.spacing;
          value += (v[0] - value) * alpha;
        }
        break;
      }
    }
  }
}

// ---- tracks --------------------------------------------------------------------------------
void AnimationStateData::SetMix(const Animation* from, const Animation* to, float duration) {
  if (from && to) mixes[{from, to}] = duration;
}

float AnimationStateData::GetMix(const Animation* from, const Animation* to) const {
  // The pair is ordered: a mix set from one animation to another says nothing about the way back,
  // which uses the default unless set too.
  const auto it = mixes.find({from, to});
  return it == mixes.end() ? defaultMix : it->second;
}

float TrackEntry::AnimationTime() const {
  const float duration = animation ? animation->duration : 0.0f;
  // The track time keeps growing and is folded here: 5 in a loop of 2 gives 1. Without looping it
  // stops at the duration, which counts as 0 without an animation.
  if (loop && duration > 0) {
    const float t = std::fmod(trackTime, duration);
    return t < 0 ? t + duration : t;
  }
  return std::min(trackTime, duration);
}

TrackEntry* AnimationState::SetAnimation(int track, const Animation* animation, bool loop) {
  // The upper limit matters because the next line grows the list up to the given index.
  if (track < 0 || track > 1000) return nullptr;
  if (size_t(track) >= tracks.size()) tracks.resize(size_t(track) + 1);
  auto entry = std::make_unique<TrackEntry>();
  entry->animation = animation;
  entry->loop = loop;
  if (TrackEntry* old = tracks[size_t(track)].get()) {
    entry->mixDuration = data ? data->GetMix(old->animation, animation) : 0.0f;
    if (entry->mixDuration > 0) {
      // Just one earlier animation is kept. Dropping what the old entry was itself mixing from
      // stops quick changes from building a chain.
      old->mixingFrom.reset();
      entry->mixingFrom = std::move(tracks[size_t(track)]);
    }
  }
  // Without a mix the old entry is destroyed here, so pointers to it from earlier calls end. With
  // a mix it lives on as `mixingFrom` until the mix is over.
  tracks[size_t(track)] = std::move(entry);
  if (listener) listener(this, track, EVENT_START, nullptr);
  // Read again from the list instead of kept from before, since the listener may have set or
  // cleared this track.
  return tracks[size_t(track)].get();
}

void AnimationState::ClearTrack(int track) {
  if (track < 0 || size_t(track) >= tracks.size() || !tracks[size_t(track)]) return;
  // The listener is called while the entry still exists, so it can look at what is ending through
  // GetCurrent.
  if (listener) listener(this, track, EVENT_END, nullptr);
  // The emptied place stays in the list, so the other tracks keep their indices.
  tracks[size_t(track)].reset();
}

TrackEntry* AnimationState::GetCurrent(int track) const {
  return track >= 0 && size_t(track) < tracks.size() ? tracks[size_t(track)].get() : nullptr;
}

void AnimationState::Update(float delta) {
  for (auto& t : tracks) {
    if (!t) continue;
    // Time just moves on here, without wrapping; posing and events wait for Apply, which compares
    // this time with the last one it applied.
    t->trackTime += delta;
    if (t->mixingFrom) {
      t->mixingFrom->trackTime += delta;
      t->mixTime += delta;
      // Dropping the old entry also ends the blend, because Apply uses alpha 1 when there is
      // nothing to mix from.
      if (t->mixTime >= t->mixDuration) t->mixingFrom.reset();
    }
  }
}

void AnimationState::Apply(Skeleton& skeleton) {
  std::vector<const Event*> fired;
  // Tracks go in ascending order over the same pose, so a later track covers an earlier one
  // wherever both have keys.
  for (size_t i = 0; i < tracks.size(); ++i) {
    TrackEntry* t = tracks[i].get();
    if (!t || !t->animation) continue;
    if (TrackEntry* from = t->mixingFrom.get())
      ApplyAnimation(*from->animation, skeleton, from->trackTime, from->trackTime, from->loop, 1.0f, nullptr);
    // The outgoing animation is laid down at full strength first and the incoming one blended over
    // it: 0.1 into a mix of 0.4 gives alpha 0.25. The outgoing one gets no event list and so stays
    // silent.
    const float alpha = t->mixingFrom && t->mixDuration > 0 ? std::min(1.0f, t->mixTime / t->mixDuration) : 1.0f;
    fired.clear();
    // Without time gained since the last Apply no events are collected, so applying twice between
    // updates does not fire them twice.
    ApplyAnimation(*t->animation, skeleton, t->lastTrackTime, t->trackTime, t->loop, alpha,
                   t->trackTime > t->lastTrackTime ? &fired : nullptr);
    // Stored before the listener runs, because the listener may replace or clear this track and
    // end the entry `t` points to.
    t->lastTrackTime = t->trackTime;
    if (listener)
      for (const Event* e : fired) listener(this, int(i), EVENT_EVENT, e);
    // The listener may have changed the tracks.
    if (i >= tracks.size()) break;
  }
}

// ---- bounds --------------------------------------------------------------------------------
void SkeletonBounds::Update(const Skeleton& skeleton, bool updateAabb) {
  // `polygons` and `boxes` are filled side by side, so the same index in both belongs to one
  // attachment.
  polygons.clear();
  boxes.clear();
  for (const Slot& slot : skeleton.slots) {
    if (!slot.attachment || slot.attachment->type != AttachmentType::BoundingBox) continue;
    polygons.emplace_back();
    slot.attachment->WorldVertices(skeleton.bones, slot.bone, polygons.back());
    boxes.push_back(slot.attachment);
  }
  // The old box is left in place here and may no longer match the new polygons.
  if (!updateAabb) return;
  if (polygons.empty()) {
    // With no polygons the box is the single point (0, 0), which AabbContains still accepts.
    minX = minY = maxX = maxY = 0;
    return;
  }
  minX = minY = 3.4e38f;
  maxX = maxY = -3.4e38f;
  for (const auto& p : polygons)
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
      minX = std::min(minX, p[i]);
      maxX = std::max(maxX, p[i]);
      minY = std::min(minY, p[i + 1]);
      maxY = std::max(maxY, p[i + 1]);
    }
}

bool SkeletonBounds::AabbContains(float x, float y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }

bool SkeletonBounds::PolygonContains(const std::vector<float>& p, float x, float y) {
  const size_t n = p.size() / 2;
  // Fewer than three points enclose nothing.
  if (n < 3) return false;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const float xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
    // Counts the edges crossed to the left of the point. One end of an edge must lie below y and
    // the other at or above it, so a shared corner is not counted twice and a level edge, which
    // would divide by zero, is skipped. For (2, 2) in a square from (0, 0) to (4, 4), the edge at
    // x = 0 counts and the one at x = 4 does not: one flip, inside.
    if (((yi < y && yj >= y) || (yj < y && yi >= y)) && xi + (y - yi) / (yj - yi) * (xj - xi) < x) inside = !inside;
  }
  return inside;
}

bool SkeletonBounds::PolygonIntersects(const std::vector<float>& p, float x1, float y1, float x2, float y2) {
  const size_t n = p.size() / 2;
  if (n < 2) return false;
  const float w12 = x1 - x2, h12 = y1 - y2, det1 = x1 * y2 - y1 * x2;
  // Starting from the last point makes the closing edge the first one tested.
  float x3 = p[2 * (n - 1)], y3 = p[2 * (n - 1) + 1];
  for (size_t i = 0; i < n; ++i) {
    const float x4 = p[2 * i], y4 = p[2 * i + 1];
    const float det2 = x3 * y4 - y3 * x4, w34 = x3 - x4, h34 = y3 - y4;
    const float det3 = w12 * h34 - h12 * w34;
    // Parallel lines have no single crossing point, so an edge lying along the segment is not
    // reported.
    if (det3 != 0) {
      // Finds where the two endless lines cross. The segment (-1, 1) to (2, 1) and the edge (0, 4)
      // to (0, 0) give det3 = -12 and the point (0, 1), which is then checked against the extent
      // of both.
      const float x = (det1 * w34 - w12 * det2) / det3;
      const float y = (det1 * h34 - h12 * det2) / det3;
      // An upright or level line has no width on one axis, so rounding could put the crossing just
      // outside its range without this margin.
      const float e = 1e-4f;
      if (((x >= x3 - e && x <= x4 + e) || (x >= x4 - e && x <= x3 + e)) &&
          ((x >= x1 - e && x <= x2 + e) || (x >= x2 - e && x <= x1 + e)) &&
          ((y >= y3 - e && y <= y4 + e) || (y >= y4 - e && y <= y3 + e)) &&
          ((y >= y1 - e && y <= y2 + e) || (y >= y2 - e && y <= y1 + e)))
        return true;
    }
    x3 = x4;
    y3 = y4;
  }
  return false;
}

bool SkeletonBounds::ContainsPoint(float x, float y) const {
  for (const auto& p : polygons)
    if (PolygonContains(p, x, y)) return true;
  return false;
}

bool SkeletonBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
  // Just the outline is tested, so a segment wholly inside a polygon does not count as meeting it.
  for (const auto& p : polygons)
    if (PolygonIntersects(p, x1, y1, x2, y2)) return true;
  return false;
}

// ---- clipping ------------------------------------------------------------------------------
namespace {

// Twice the signed area of the corner a -> b -> c (positive turning left).
float Turn(const float* p, size_t a, size_t b, size_t c) {
  // For (0, 0), (1, 0), (0, 1) this gives 1; taken in the other order it gives -1.
  return (p[2 * b] - p[2 * a]) * (p[2 * c + 1] - p[2 * a + 1]) - (p[2 * b + 1] - p[2 * a + 1]) * (p[2 * c] - p[2 * a]);
}

// A counter-clockwise polygon as convex pieces: itself when no corner turns right, else
// the triangles of ear clipping (a corner is an ear when it turns left and no other
// corner lies inside it).
std::vector<std::vector<float>> ConvexPieces(const std::vector<float>& polygon) {
  const float* p = polygon.data();
  const size_t n = polygon.size() / 2;
  bool convex = true;
  // Zero is accepted, so points in a straight row do not make a polygon concave.
  for (size_t i = 0; i < n && convex; ++i) convex = Turn(p, i, (i + 1) % n, (i + 2) % n) >= 0;
  if (convex) return {polygon};
  std::vector<std::vector<float>> pieces;
  // Holds the indices of the corners not yet cut off, in outline order, so the polygon's points
  // themselves stay put.
  std::vector<size_t> left(n);
  for (size_t i = 0; i < n; ++i) left[i] = i;
  while (left.size() > 3) {
    const size_t m = left.size();
    bool cut = false;
    for (size_t k = 0; k < m && !cut; ++k) {
      const size_t a = left[(k + m - 1) % m], b = left[k], c = left[(k + 1) % m];
      if (Turn(p, a, b, c) <= 0) continue;
      bool ear = true;
      for (size_t q : left) {
        if (q == a || q == b || q == c) continue;
        // A corner on the triangle's border counts as inside and rules the ear out.
        if (Turn(p, a, b, q) >= 0 && Turn(p, b, c, q) >= 0 && Turn(p, c, a, q) >= 0) ear = false;
      }
      if (!ear) continue;
      pieces.push_back({p[2 * a], p[2 * a + 1], p[2 * b], p[2 * b + 1], p[2 * c], p[2 * c + 1]});
      // Taking out the ear's tip leaves the edge from a to c as part of the outline. Each cut
      // removes one corner, so a simple outline of n corners ends as n - 2 triangles.
      left.erase(left.begin() + long(k));
      cut = true;
    }
    if (!cut) break;  // a self-crossing outline: what is left is not clipped to
  }
  if (left.size() == 3)
    pieces.push_back({p[2 * left[0]], p[2 * left[0] + 1], p[2 * left[1]], p[2 * left[1] + 1], p[2 * left[2]],
                      p[2 * left[2] + 1]});
  return pieces;
}

}  // namespace

void SkeletonClipping::Start(const Slot& slot, const Attachment& clip, const std::vector<Bone>& bones) {
  // While one clip is active another is ignored; clips do not nest, and End must come before the
  // next can start.
  if (active_) return;
  clip.WorldVertices(bones, slot.bone, polygon_);
  if (polygon_.size() < 6) return;
  // Counter-clockwise order for the inside test below.
  float area = 0;
  const size_t n = polygon_.size() / 2;
  // Sums twice the signed area. The order is judged on world points because a flip or the y-down
  // mirror reverses the order that the data had.
  for (size_t i = 0, j = n - 1; i < n; j = i++)
    area += polygon_[2 * j] * polygon_[2 * i + 1] - polygon_[2 * i] * polygon_[2 * j + 1];
  // A negative sum means clockwise: (0, 0), (0, 1), (1, 1), (1, 0) gives -2. Swapping points from
  // both ends inward reverses the order.
  if (area < 0)
    for (size_t i = 0; i < n / 2; ++i) {
      std::swap(polygon_[2 * i], polygon_[2 * (n - 1 - i)]);
      std::swap(polygon_[2 * i + 1], polygon_[2 * (n - 1 - i) + 1]);
    }
  pieces_ = ConvexPieces(polygon_);
  // An end slot of -1 matches no real slot index, so such a clip lasts until End is called.
  endSlot_ = clip.endSlot;
  active_ = true;
}

void SkeletonClipping::EndSlot(int slotIndex) {
  if (active_ && slotIndex == endSlot_) End();
}

void SkeletonClipping::End() {
  // The last output of Clip is left alone, so it can still be read after the clip has ended.
  active_ = false;
  polygon_.clear();
  pieces_.clear();
}

void SkeletonClipping::Clip(const float* vertices, const float* uvs, const uint16_t* triangles, int triangleCount) {
  // Each call replaces the previous output, so it has to be used before the next call.
  outVertices.clear();
  outUVs.clear();
  outTriangles.clear();
  struct P {
    float x, y, u, v;
  };
  std::vector<P> poly, next;
  for (int t = 0; t < triangleCount; ++t)
    for (const std::vector<float>& piece : pieces_) {
      // Each piece starts again from the whole triangle. One triangle can therefore leave several
      // separate parts, one for each piece it meets.
      poly.clear();
      for (int k = 0; k < 3; ++k) {
        const int i = triangles[3 * t + k];
        poly.push_back({vertices[2 * i], vertices[2 * i + 1], uvs[2 * i], uvs[2 * i + 1]});
      }
      // Against each edge of the (convex, counter-clockwise) piece.
      const size_t edges = piece.size() / 2;
      for (size_t e = 0; e < edges && !poly.empty(); ++e) {
        const float ax = piece[2 * e], ay = piece[2 * e + 1];
        const float bx = piece[2 * ((e + 1) % edges)], by = piece[2 * ((e + 1) % edges) + 1];
        // Positive to the left of the edge, which is the inside of a counter-clockwise piece, and
        // zero on the edge itself.
        auto side = [&](const P& p) { return (bx - ax) * (p.y - ay) - (by - ay) * (p.x - ax); };
        next.clear();
        for (size_t i = 0; i < poly.size(); ++i) {
          const P& cur = poly[i];
          const P& prev = poly[(i + poly.size() - 1) % poly.size()];
          const float sc = side(cur), sp = side(prev);
          if ((sc >= 0) != (sp >= 0)) {
            // The signs differ here, so the divisor is not zero. With sp = -1 and sc = 3 the
            // fraction is 0.25, and the texture coordinates are taken at that same place along the
            // side.
            const float f = sp / (sp - sc);
            next.push_back({prev.x + (cur.x - prev.x) * f, prev.y + (cur.y - prev.y) * f,
                            prev.u + (cur.u - prev.u) * f, prev.v + (cur.v - prev.v) * f});
          }
          // The crossing goes in before the corner it leads to, which keeps the outline in order
          // for the next edge and for the fan below.
          if (sc >= 0) next.push_back(cur);
        }
        poly.swap(next);
      }
      if (poly.size() < 3) continue;
      const size_t base = outVertices.size() / 2;
      // Triangle indices have 16 bits. A part that would pass this limit ends the call, leaving
      // the output made so far.
      if (base + poly.size() > 65535) return;
      for (const P& p : poly) {
        outVertices.insert(outVertices.end(), {p.x, p.y});
        outUVs.insert(outUVs.end(), {p.u, p.v});
      }
      // What is left of the triangle is convex, so a fan from its first point covers it: five
      // points make three triangles.
      for (size_t i = 1; i + 1 < poly.size(); ++i)
        outTriangles.insert(outTriangles.end(), {uint16_t(base), uint16_t(base + i), uint16_t(base + i + 1)});
    }
}

}  // namespace skel
