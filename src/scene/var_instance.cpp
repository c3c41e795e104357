// Builtin variables of one instance: position, motion, alarms, flags, depth, bounding box,
// layer, sprite and image, mask, path and timeline. Each reads or writes the instance it
// is asked about; with no instance there is nothing to read or write.
#include <cmath>

#include "core/instance_collision.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "core/builtins.h"
#include "scene/collision_stage.h"
#include "scene/room.h"
#include "scene/var_internal.h"
#include "scene/layer.h"
#include "visual/sprite.h"

namespace {

// Returns true so that a getter can store its value and report success in one expression. Getters
// written as self && Real(...) give false for a null instance before any field is read.
bool Real(RValue* result, double d) {
  RValue_SetReal(result, d);
  return true;
}

// Gives exactly 1 or 0 whatever the bit's position. Without an instance it returns false and
// leaves result alone.
bool Flag(CInstance* self, RValue* result, uint32_t bit) {
  if (!self) return false;
  return Real(result, (self->instanceFlags & bit) ? 1.0 : 0.0);
}

// Changes only the given bit and does not test self, so callers must do that first.
void SetFlag(CInstance* self, uint32_t bit, bool on) {
  if (on) {
    self->instanceFlags |= bit;
  } else {
    self->instanceFlags &= ~bit;
  }
}

// Same test as the instance's own: plain drawing needs every transform at identity.
void UpdatePlainDraw(CInstance* self) {
  // The comparisons are exact, so an alpha of 0.999 already counts as not plain, and so does a NaN
  // in a float field. Code here that writes one of these fields directly must call this
  // afterwards, or the flag goes stale.
  const bool plain = self->imageXScale == 1.0f && self->imageYScale == 1.0f && self->imageAngle == 0.0f &&
                     self->imageBlend == 0xFFFFFF && self->imageAlpha == 1.0f;
  SetFlag(self, INSTANCE_PLAIN_DRAW, plain);
}

// sprite size or origin (as float) times a scale, multiplied in float; 0 without a sprite.
bool SpriteMeasure(CInstance* self, RValue* result, int which) {
  if (!self) return false;
  // A missing sprite is still a successful read, of 0; only a missing instance gives false.
  if (!Sprite_Exists(self->spriteIndex)) return Real(result, 0.0);
  const CSprite* s = Sprite_Get(self->spriteIndex);
  // The selector which indexes this array: 0 width, 1 height, 2 x origin, 3 y origin. The even
  // entries are horizontal and take the x scale, the odd ones the y scale.
  const int32_t v[4] = {s->width, s->height, s->xOrigin, s->yOrigin};
  const float scale = (which == 0 || which == 2) ? self->imageXScale : self->imageYScale;
  // The sign of the scale is kept, so a sprite 32 wide at x scale -1.5 reads as -48.
  return Real(result, static_cast<float>(v[which]) * scale);
}

bool BBox(CInstance* self, RValue* result, int edge) {
  if (!self) return false;
  // The box is worked out on demand: a change only has to mark it dirty, and the next read
  // recomputes it. Reading one edge can therefore write to the instance. The edges are 0 left, 1
  // top, 2 right, 3 bottom.
  if (self->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(self, true);
  return Real(result, self->bbox[edge]);
}

}  // namespace

// For fields that can be read as they are; the value is widened to double on the way out.
#define FLOAT_FIELD_GET(Name, field) \
  VAR_GETTER(Name) {                 \
    if (!self) return false;         \
    return Real(result, self->field); \
  }
// A bare store that updates no flag and tells no other system. A field whose change has to reach
// something else needs its own setter, as hspeed, depth and image_alpha have below.
#define FLOAT_FIELD_SET(Name, field)        \
  VAR_SETTER(Name) {                        \
    if (!self) return false;                \
    self->field = BuiltinVar_Float(value);  \
    return true;                            \
  }

// ---- position and motion --------------------------------------------------------------------
// x and y are the core's rows (Instance_GetX and the others).
FLOAT_FIELD_GET(Xprevious, xprevious)
FLOAT_FIELD_SET(Xprevious, xprevious)
FLOAT_FIELD_GET(Yprevious, yprevious)
FLOAT_FIELD_SET(Yprevious, yprevious)
FLOAT_FIELD_GET(Xstart, xstart)
FLOAT_FIELD_SET(Xstart, xstart)
FLOAT_FIELD_GET(Ystart, ystart)
FLOAT_FIELD_SET(Ystart, ystart)
FLOAT_FIELD_GET(Hspeed, hspeed)
FLOAT_FIELD_GET(Vspeed, vspeed)
FLOAT_FIELD_GET(Direction, direction)
FLOAT_FIELD_GET(Speed, speed)
VAR_SETTER(Hspeed) {
  if (!self) return false;
  // hspeed and vspeed describe the same motion as direction and speed, so these four setters go
  // through the instance's methods instead of storing one field and letting the two forms drift
  // apart.
  self->SetHSpeed(BuiltinVar_Float(value));
  return true;
}
VAR_SETTER(Vspeed) {
  if (!self) return false;
  self->SetVSpeed(BuiltinVar_Float(value));
  return true;
}
VAR_SETTER(Direction) {
  if (!self) return false;
  self->SetDirection(BuiltinVar_Float(value));
  return true;
}
VAR_SETTER(Speed) {
  if (!self) return false;
  self->SetSpeed(BuiltinVar_Float(value));
  return true;
}
FLOAT_FIELD_GET(Friction, friction)
FLOAT_FIELD_SET(Friction, friction)
FLOAT_FIELD_GET(Gravity, gravity)
FLOAT_FIELD_SET(Gravity, gravity)
FLOAT_FIELD_GET(GravityDirection, gravityDirection)
FLOAT_FIELD_SET(GravityDirection, gravityDirection)

VAR_GETTER(InCollisionTree) { return Flag(self, result, INSTANCE_IN_TREE); }
VAR_GETTER(ObjectIndex) { return self && Real(result, self->objectIndex); }
VAR_GETTER(Id) { return self && Real(result, self->id); }

// ---- alarms and flags -------------------------------------------------------------------------
VAR_GETTER(Alarm) { return self && Real(result, self->GetAlarm(BuiltinVar_Entry(arrayIndex, 12))); }
VAR_SETTER(Alarm) {
  if (!self) return false;
  // Rounds down, not towards zero: 2.7 sets 2 steps, and -0.5 sets -1.
  const double steps = std::floor(static_cast<double>(BuiltinVar_Float(value)));
  // Out of int32 range (or NaN) the alarm gets 0 rather than an undefined conversion.
  const int32_t n = std::isfinite(steps) && steps >= -2147483648.0 && steps <= 2147483647.0
                        ? static_cast<int32_t>(steps) : 0;
  // The getter passes the same limit of 12, so an array index picks the same alarm for reading and
  // writing.
  self->SetAlarm(BuiltinVar_Entry(arrayIndex, 12), n);
  return true;
}

VAR_GETTER(Solid) { return Flag(self, result, INSTANCE_SOLID); }
VAR_SETTER(Solid) {
  if (!self) return false;
  // Solid is changed through the collision stage, unlike visible and persistent, which are plain
  // flag writes. SetFlag must not replace this call.
  Collision_SetSolid(self, BuiltinVar_RuleB(value));
  return true;
}
VAR_GETTER(Visible) { return Flag(self, result, INSTANCE_VISIBLE); }
VAR_SETTER(Visible) {
  if (!self) return false;
  SetFlag(self, INSTANCE_VISIBLE, BuiltinVar_RuleB(value));
  return true;
}
VAR_GETTER(Persistent) { return Flag(self, result, INSTANCE_PERSISTENT); }
VAR_SETTER(Persistent) {
  if (!self) return false;
  SetFlag(self, INSTANCE_PERSISTENT, BuiltinVar_RuleB(value));
  return true;
}

FLOAT_FIELD_GET(Depth, depth)
VAR_SETTER(Depth) {
  if (!self) return false;
  self->SetDepth(BuiltinVar_Float(value));  // queues the re-sort only for a changed depth
  return true;
}

VAR_GETTER(BboxLeft) { return BBox(self, result, 0); }
VAR_GETTER(BboxTop) { return BBox(self, result, 1); }
VAR_GETTER(BboxRight) { return BBox(self, result, 2); }
VAR_GETTER(BboxBottom) { return BBox(self, result, 3); }

// A layer the runtime made for a depth is an implementation detail: it reads as none.
VAR_GETTER(Layer) {
  if (!self) return false;
  if (!(self->instanceFlags & INSTANCE_ON_LAYER)) return Real(result, -1.0);
  // The lookup is in the current room and may find nothing, for instance after an id without a
  // layer was assigned; that also reads as -1.
  const CLayer* layer = Layer_FindById(Room_Current(), self->layer);
  return Real(result, layer && !layer->automatic ? layer->id : -1);
}
// An id that names no layer leaves the instance on none, with that id recorded.
VAR_SETTER(Layer) {
  if (!self) return false;
  CRoom* room = Room_Current();
  // The removal comes first, while self->layer still names the layer being left. Overwriting the
  // id before it would lose that.
  Layer_RemoveInstance(room, self);
  self->layer = BuiltinVar_Trunc(value);
  if (CLayer* layer = Layer_FindById(room, self->layer)) Layer_AddInstanceToLayer(room, layer, self);
  return true;
}

// ---- sprite and image ------------------------------------------------------------------------
VAR_GETTER(SpriteIndex) { return self && Real(result, self->spriteIndex); }
VAR_SETTER(SpriteIndex) {
  if (!self) return false;
  // This conversion differs from the one mask_index uses, so the two setters should not be merged
  // without comparing how they treat fractions.
  self->SetSpriteIndex(RValue_ToInt32(value));
  return true;
}
FLOAT_FIELD_GET(ImageIndex, imageIndex)
FLOAT_FIELD_SET(ImageIndex, imageIndex)
VAR_GETTER(ImageSingle) {
  if (!self) return false;
  // Any image speed other than 0, NaN included, reads as -1, meaning animated. At speed 0 the
  // current frame is returned, so a sprite stopped at image index 3 reads 3.
  return Real(result, self->imageSpeed != 0.0f || std::isnan(self->imageSpeed) ? -1.0 : self->imageIndex);
}
VAR_SETTER(ImageSingle) {
  if (!self) return false;
  const double n = BuiltinVar_Number(value);
  // A negative value starts the animation at speed 1, whatever the speed was before, and leaves
  // the frame alone. Zero or more stops it on that frame: writing 4 gives speed 0 and image index
  // 4.
  if (n < 0) {
    self->imageSpeed = 1.0f;
  } else {
    self->imageSpeed = 0.0f;
    self->imageIndex = static_cast<float>(n);
  }
  return true;
}
VAR_GETTER(ImageNumber) { return self && Real(result, self->GetImageNumber()); }
VAR_GETTER(SpriteWidth) { return SpriteMeasure(self, result, 0); }
VAR_GETTER(SpriteHeight) { return SpriteMeasure(self, result, 1); }
VAR_GETTER(SpriteXoffset) { return SpriteMeasure(self, result, 2); }
VAR_GETTER(SpriteYoffset) { return SpriteMeasure(self, result, 3); }
FLOAT_FIELD_GET(ImageXscale, imageXScale)
FLOAT_FIELD_GET(ImageYscale, imageYScale)
FLOAT_FIELD_GET(ImageAngle, imageAngle)
VAR_SETTER(ImageXscale) {
  if (!self) return false;
  // The scales and the angle are set by the instance's own methods, so there is no UpdatePlainDraw
  // call here, unlike for alpha and blend.
  self->SetImageXScale(BuiltinVar_Float(value));
  return true;
}
VAR_SETTER(ImageYscale) {
  if (!self) return false;
  self->SetImageYScale(BuiltinVar_Float(value));
  return true;
}
VAR_SETTER(ImageAngle) {
  if (!self) return false;
  self->SetImageAngle(BuiltinVar_Float(value));
  return true;
}
FLOAT_FIELD_GET(ImageAlpha, imageAlpha)
VAR_SETTER(ImageAlpha) {
  if (!self) return false;
  self->imageAlpha = BuiltinVar_Float(value);
  // Writing 0.5 clears the plain-draw flag. Writing 1 again sets it only if scale, angle and blend
  // are also at their neutral values.
  UpdatePlainDraw(self);
  return true;
}
VAR_GETTER(ImageBlend) { return self && Real(result, self->imageBlend); }
VAR_SETTER(ImageBlend) {
  if (!self) return false;
  // The value is read as the first entry of a one-element argument list.
  self->imageBlend = VXGU32(value, 0);
  UpdatePlainDraw(self);
  return true;
}
FLOAT_FIELD_GET(ImageSpeed, imageSpeed)
FLOAT_FIELD_SET(ImageSpeed, imageSpeed)
VAR_GETTER(MaskIndex) { return self && Real(result, self->maskIndex); }
VAR_SETTER(MaskIndex) {
  if (!self) return false;
  self->SetMaskIndex(BuiltinVar_IntOfFloat(value));
  return true;
}

// ---- path and timeline -------------------------------------------------------------------------
#define PATH_GET(Name, field, none)                                   \
  VAR_GETTER(Name) {                                                  \
    if (!self) return false;                                          \
    const PathTimelineState* s = self->pathTimeline;                 \
    return Real(result, s ? static_cast<double>(s->field) : (none)); \
  }
// An instance may have no path and timeline state at all, so the last argument is what such an
// instance reads: -1 for path_index and the three timeline variables, 0 for the rest. Reading does
// not create the state.
PATH_GET(PathIndex, pathIndex, -1.0)
PATH_GET(PathPosition, pathPosition, 0.0)
PATH_GET(PathPositionprevious, pathPositionPrevious, 0.0)
PATH_GET(PathSpeed, pathSpeed, 0.0)
PATH_GET(PathScale, pathScale, 0.0)
PATH_GET(PathOrientation, pathOrientation, 0.0)
PATH_GET(PathEndaction, pathEndAction, 0.0)
PATH_GET(TimelineIndex, timelineIndex, -1.0)
PATH_GET(TimelinePosition, timelinePosition, -1.0)
PATH_GET(TimelineSpeed, timelineSpeed, -1.0)

VAR_SETTER(PathPosition) {
  if (!self) return false;
  // The path setters leave the state to the instance's methods and never touch pathTimeline here,
  // since it may be null.
  self->SetPathPosition(BuiltinVar_Float(value));
  return true;
}
VAR_SETTER(PathPositionprevious) {
  if (!self) return false;
  self->SetPathPositionPrevious(BuiltinVar_Float(value));
  return true;
}
VAR_SETTER(PathSpeed) {
  if (!self) return false;
  self->SetPathSpeed(BuiltinVar_Float(value));
  return true;
}
VAR_SETTER(PathScale) {
  if (!self) return false;
  self->SetPathScale(BuiltinVar_Float(value));
  return true;
}
VAR_SETTER(PathOrientation) {
  if (!self) return false;
  self->SetPathOrientation(BuiltinVar_Float(value));
  return true;
}
VAR_SETTER(PathEndaction) {
  if (!self) return false;
  self->SetPathEndAction(BuiltinVar_IntOfFloat(value));
  return true;
}
VAR_SETTER(TimelineIndex) {
  if (!self) return false;
  // The result of PathTimeline() is used without a null test, so it has to supply a state even for
  // an instance that had none. Once a state exists, the getters above read its fields instead of
  // their fallback values, including those not written yet.
  self->PathTimeline()->timelineIndex = BuiltinVar_IntOfFloat(value);
  return true;
}
VAR_SETTER(TimelinePosition) {
  if (!self) return false;
  // Only stores the position; no moment is performed by the assignment itself.
  self->PathTimeline()->timelinePosition = BuiltinVar_Float(value);
  return true;
}
VAR_SETTER(TimelineSpeed) {
  if (!self) return false;
  self->PathTimeline()->timelineSpeed = BuiltinVar_Float(value);
  return true;
}
// Running and looping are bits in the instance's flags, not part of the path and timeline state,
// so they can be read and set on an instance that has no such state.
VAR_GETTER(TimelineRunning) { return Flag(self, result, INSTANCE_TIMELINE_RUNNING); }
VAR_SETTER(TimelineRunning) {
  if (!self) return false;
  // The timeline flags convert the value with RuleA, while solid, visible and persistent use
  // RuleB. Keep each setter's rule when copying one for a new variable.
  SetFlag(self, INSTANCE_TIMELINE_RUNNING, BuiltinVar_RuleA(value));
  return true;
}
VAR_GETTER(TimelineLoop) { return Flag(self, result, INSTANCE_TIMELINE_LOOPS); }
VAR_SETTER(TimelineLoop) {
  if (!self) return false;
  SetFlag(self, INSTANCE_TIMELINE_LOOPS, BuiltinVar_RuleA(value));
  return true;
}
