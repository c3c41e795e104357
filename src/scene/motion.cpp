// Instance motion: the coupled velocity pairs, friction and gravity, and following a path.
#include <cmath>

#include "core/instance.h"
#include "scene/collision_stage.h"
#include "scene/current_room.h"
#include "scene/path.h"

namespace {

// Keeps two descriptions of an instance's velocity in agreement, hspeed with vspeed and direction
// with speed, and moves instances along paths. Code that changes one pair must then call the
// update method that derives the other. Angles are in degrees and grow counterclockwise while y
// grows downwards, which is why the vertical terms carry a minus sign. AdvancePath uses the same
// velocity fields for a moment to find the facing, then clears the speed and sets the position
// itself.
constexpr float kPi = 3.1415927f;

float Radians(float degrees) { return degrees * kPi / 180.0f; }
float Cos(float degrees) { return static_cast<float>(std::cos(static_cast<double>(Radians(degrees)))); }
float Sin(float degrees) { return static_cast<float>(std::sin(static_cast<double>(Radians(degrees)))); }

// Within 0.0001 of an integer: the integer. Keeps 90 degrees from giving a hspeed of -4e-8.
float Snap(float v) {
  // Tiny real values are caught as well: a speed of 0.00005 becomes 0.
  const float r = std::round(v);
  return std::fabs(v - r) < 0.0001f ? r : v;
}

// Both update methods end here, so the bounding box counts as out of date after a velocity change
// too, not just after a move.
void Touched(CInstance* i) {
  i->instanceFlags |= INSTANCE_BBOX_DIRTY;
  Collision_MarkDirty(i);
}

}  // namespace

// ---- velocity -----------------------------------------------------------------------------------------
void CInstance::UpdateDirectionSpeed() {
  // Vertical motion gets exact angles without atan2. An instance at rest gets direction 0, so
  // calling this at zero velocity loses the old facing.
  if (hspeed == 0.0f) {
    direction = vspeed > 0.0f ? 270.0f : (vspeed < 0.0f ? 90.0f : 0.0f);
  } else {
    // With hspeed 1 and vspeed 1 (down right), a is 45 and the direction 315. With vspeed -1, a is
    // -45 and the direction 45.
    const float a = static_cast<float>(std::atan2(vspeed, hspeed)) * 180.0f / kPi;
    direction = a <= 0.0f ? -a : 360.0f - a;
  }
  // Snap can round 359.99995 up to 360, and fmod then brings it back to 0.
  direction = std::fmod(Snap(direction), 360.0f);
  const double h = hspeed, v = vspeed;
  speed = Snap(static_cast<float>(std::sqrt(h * h + v * v)));
  Touched(this);
}

void CInstance::UpdateHVSpeed() {
  hspeed = Snap(Cos(direction) * speed);
  vspeed = Snap(-Sin(direction) * speed);
  Touched(this);
}

void CInstance::SetDirection(float value) {
  // fmod keeps the sign, so -90 is stored as -90 and not as 270.
  direction = std::fmod(value, 360.0f);
  UpdateHVSpeed();
}

void CInstance::SetSpeed(float value) {
  if (value == speed) return;
  speed = value;
  UpdateHVSpeed();
}

void CInstance::SetHSpeed(float value) {
  // Without this exit, writing 0 to a resting instance's hspeed would reset its direction to 0.
  if (value == hspeed) return;
  hspeed = value;
  UpdateDirectionSpeed();
}

void CInstance::SetVSpeed(float value) {
  if (value == vspeed) return;
  vspeed = value;
  UpdateDirectionSpeed();
}

void CInstance::AddMotion(float dir, float amount) {
  hspeed += Cos(dir) * amount;
  vspeed -= Sin(dir) * amount;
  UpdateDirectionSpeed();
}

void CInstance::ApplyFrictionAndGravity() {
  if (friction != 0.0f && speed != 0.0f) {
    const float s = speed;
    // Friction pulls towards 0 from either side. Speed 3 with friction 5 gives -2 here, which the
    // next statement turns into 0.
    const float next = s > 0.0f ? s - friction : s + friction;
    // Friction brings the instance to rest; it never turns it around.
    speed = (s > 0.0f && next < 0.0f) || (s < 0.0f && next > 0.0f) ? 0.0f : next;
    // Must come before gravity, which adds to hspeed and vspeed and would otherwise build on the
    // values from before friction.
    UpdateHVSpeed();
  }
  if (gravity != 0.0f) {
    hspeed += Cos(gravityDirection) * gravity;
    vspeed -= Sin(gravityDirection) * gravity;
    UpdateDirectionSpeed();
  }
}

// ---- path state -----------------------------------------------------------------------------------------
namespace {
// Both comparisons are false for NaN, so it falls through unchanged.
float Clamp01KeepNaN(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
}  // namespace

void CInstance::SetPathIndex(int32_t v) { PathTimeline()->pathIndex = v; }
void CInstance::SetPathSpeed(float v) { PathTimeline()->pathSpeed = v; }
void CInstance::SetPathScale(float v) { PathTimeline()->pathScale = v; }
void CInstance::SetPathOrientation(float v) { PathTimeline()->pathOrientation = v; }
void CInstance::SetPathEndAction(int32_t v) { PathTimeline()->pathEndAction = v; }
void CInstance::SetPathStartX(float v) { PathTimeline()->pathStartX = v; }
void CInstance::SetPathStartY(float v) { PathTimeline()->pathStartY = v; }
void CInstance::SetPathPosition(float v) { PathTimeline()->pathPosition = Clamp01KeepNaN(v); }
void CInstance::SetPathPositionPrevious(float v) { PathTimeline()->pathPositionPrevious = Clamp01KeepNaN(v); }

void CInstance::StartPath(int32_t path, float pathSpeed, float scale, float orientation, bool relative,
                          int32_t endAction) {
  PathTimelineState* st = PathTimeline();
  // Stored before the checks, so a negative index ends the current path and leaves the other path
  // fields alone.
  st->pathIndex = path;
  if (path < 0) return;
  CPath* p = Path_Find(path);
  // Written as a negated test so that a NaN length is refused along with 0.
  if (!p || !(p->GetLength() > 0.0f) || scale < 0.0f) {
    st->pathIndex = -1;
    return;
  }
  st->pathSpeed = pathSpeed;
  // A negative speed runs the path backwards, so it begins at the end.
  st->pathPosition = pathSpeed >= 0.0f ? 0.0f : 1.0f;
  st->pathPositionPrevious = st->pathPosition;
  st->pathScale = scale;
  st->pathOrientation = orientation;
  st->pathEndAction = endAction;
  // pathStartX and pathStartY are where the path's first point lies in the room. A relative start
  // puts that point at the instance; otherwise the instance jumps onto the path.
  if (relative) {
    st->pathStartX = x;
    st->pathStartY = y;
  } else {
    SetPosition(p->GetX(st->pathPosition), p->GetY(st->pathPosition));
    st->pathStartX = p->GetX(0.0f);
    st->pathStartY = p->GetY(0.0f);
  }
}

bool CInstance::AdvancePath() {
  PathTimelineState* st = pathTimeline;
  if (!st) return false;
  CPath* p = Path_Find(st->pathIndex);
  if (!p) return false;
  const float length = p->GetLength();
  if (!(length > 0.0f)) return false;
  // A scale of 0 would divide by zero and place the instance at NaN: it stays put.
  if (st->pathScale == 0.0f) return false;

  // A point's speed is a percentage, and a larger scale makes the same distance a smaller share of
  // the path. With pathSpeed 4, point speed 100, scale 2 and length 200, the position grows by 0.5
  // * 4 / 200 = 0.01, which is 4 pixels on the scaled path.
  const float k = p->GetPosition(st->pathPosition).speed / (st->pathScale * 100.0f);
  float pos = st->pathPosition + st->pathSpeed * k / length;
  pos = pos < 0.0f ? 0.0f : (pos > 1.0f ? 1.0f : pos);
  st->pathPosition = pos;

  bool ended = false;
  if (pos <= 0.0f || pos >= 1.0f) {
    ended = st->pathSpeed != 0.0f;
    // At position 0 or 1 the sign of the speed separates arriving at that end from setting out
    // from it.
    const bool atStart = pos < 0.0f || (pos == 0.0f && st->pathSpeed < 0.0f);
    const bool atEnd = pos > 1.0f || (pos == 1.0f && st->pathSpeed > 0.0f);
    const float o = st->pathOrientation;
    switch (st->pathEndAction) {
      case 0:  // stop
        if (atStart) {
          st->pathPosition = 0.0f;
          st->pathIndex = -1;
        } else if (atEnd) {
          st->pathPosition = 1.0f;
          st->pathIndex = -1;
        }
        break;
      case 1:  // restart
        if (atStart) st->pathPosition += 1.0f;
        else if (atEnd) st->pathPosition -= 1.0f;
        break;
      case 2: {  // continue from where the path ended
        // The vector from first to last point, turned and scaled like the position below. Adding
        // it to the start makes the next lap begin where this one ended: a path from (0,0) to
        // (100,0) moves on by 100.
        const float dx = p->GetX(1.0f) - p->GetX(0.0f), dy = p->GetY(1.0f) - p->GetY(0.0f);
        const float ex = (Cos(o) * dx + Sin(o) * dy) * st->pathScale;
        const float ey = (Cos(o) * dy - Sin(o) * dx) * st->pathScale;
        if (atStart) {
          st->pathPosition += 1.0f;
          st->pathStartX -= ex;
          st->pathStartY -= ey;
        } else if (atEnd) {
          st->pathPosition -= 1.0f;
          st->pathStartX += ex;
          st->pathStartY += ey;
        }
        break;
      }
      case 3:  // reverse
        if (atStart) {
          st->pathPosition = -st->pathPosition;
          st->pathSpeed = std::fabs(st->pathSpeed);
        } else if (atEnd) {
          st->pathPosition = 2.0f - st->pathPosition;
          st->pathSpeed = -std::fabs(st->pathSpeed);
        }
        break;
      // Any other action code finishes the path at position 1, whichever end was reached.
      default:
        st->pathPosition = 1.0f;
        st->pathIndex = -1;
        break;
    }
  }

  const float o = st->pathOrientation;
  // Measured from the path's first point, then rotated. Orientation 90 turns an offset of (10,0)
  // into (0,-10), which is upwards.
  const float px = p->GetX(st->pathPosition) - p->GetX(0.0f);
  const float py = p->GetY(st->pathPosition) - p->GetY(0.0f);
  const float nx = (Cos(o) * px + Sin(o) * py) * st->pathScale + st->pathStartX;
  const float ny = (Cos(o) * py - Sin(o) * px) * st->pathScale + st->pathStartY;
  // The velocity shows the path's motion in direction only; speed ends at 0 so the motion
  // stage does not move the instance a second time.
  if (hspeed != nx - x) {
    hspeed = nx - x;
    UpdateDirectionSpeed();
  }
  // If the instance is at rest and its place does not change, both tests fail and it keeps its
  // facing.
  if (vspeed != ny - y) {
    vspeed = ny - y;
    UpdateDirectionSpeed();
  }
  if (speed != 0.0f) {
    speed = 0.0f;
    UpdateHVSpeed();
  }
  // Comes last because the velocity above is the difference between the new place and the old x
  // and y.
  SetPosition(nx, ny);
  return ended;
}

// ---- the motion stage's calls -------------------------------------------------------------------------------
void Instance_ApplyFrictionAndGravity(CInstance* instance) { instance->ApplyFrictionAndGravity(); }
bool Instance_AdvancePath(CInstance* instance) { return instance->AdvancePath(); }
