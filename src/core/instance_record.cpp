// The room instance's saved record (game_save): its fields, path and timeline, and every
// instance variable the game names. A dirty bounding box is brought up to date before it
// is written, so the record holds the box the instance really has.
#include <algorithm>

#include "core/console.h"
#include "core/instance.h"
#include "core/instance_collision.h"
#include "core/rvalue.h"
#include "core/variables.h"

namespace {

int32_t SavedVariableCount() { return std::max(Instance_VariableCount(), Code_Variable_InstanceCount()); }

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

void CInstance::Serialise(IValueBuffer* b) {
  if (instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(this, true);
  auto f = [b](float v) { b->WriteReal(static_cast<double>(v)); };
  auto i = [b](int32_t v) { b->WriteInt32(v); };
  i(id);
  i(static_cast<int32_t>(instanceFlags));
  i(objectIndex);
  i(spriteIndex);
  f(imageIndex); f(imageSpeed); f(imageXScale); f(imageYScale); f(imageAngle); f(imageAlpha);
  i(static_cast<int32_t>(imageBlend));
  i(maskIndex);
  f(depth);
  f(x); f(y); f(xstart); f(ystart); f(xprevious); f(yprevious);
  f(direction); f(speed); f(friction); f(gravityDirection); f(gravity); f(hspeed); f(vspeed);
  i(bbox[0]); i(bbox[2]); i(bbox[1]); i(bbox[3]);  // left, right, top, bottom
  i((instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0);
  for (int32_t a : alarm) i(a);
  i(pathTimeline ? 1 : 0);
  if (const PathTimelineState* p = pathTimeline) {
    i(p->pathIndex); f(p->pathPosition); f(p->pathPositionPrevious); f(p->pathSpeed); f(p->pathScale);
    f(p->pathOrientation); i(p->pathEndAction); f(p->pathStartX); f(p->pathStartY);
    i(p->timelineIndex); f(p->timelinePrevPosition); f(p->timelinePosition); f(p->timelineSpeed);
  }
  i(layer);
  // Every instance variable the game names, whether it lives in the slot array or the
  // map; the count is always written, so a reader never guesses whether there is one.
  const int32_t saved = SavedVariableCount();
  i(saved);
  RValue unset;
  RValue_MakeUnset(&unset);
  for (int32_t s = 0; s < saved; ++s) {
    const RValue* v = slots && s < slotCount ? &slots[s] : FindMapSlot(s);
    RValue_Serialise(v ? v : &unset, b);
  }
}

bool CInstance::Deserialise(IValueBuffer* b, bool addToObjectList) {
  auto f = [b](float* out) {
    double d = 0;
    if (!b->ReadReal(&d)) return false;
    *out = static_cast<float>(d);
    return true;
  };
  auto i = [b](int32_t* out) { return b->ReadInt32(out); };
  int32_t readFlags = 0, readObject = 0, blend = 0, persistent = 0, present = 0;
  bool ok = i(&id) && i(&readFlags) && i(&readObject) && i(&spriteIndex) && f(&imageIndex) &&
            f(&imageSpeed) && f(&imageXScale) && f(&imageYScale) && f(&imageAngle) && f(&imageAlpha) &&
            i(&blend) && i(&maskIndex) && f(&depth) && f(&x) && f(&y) && f(&xstart) && f(&ystart) &&
            f(&xprevious) && f(&yprevious) && f(&direction) && f(&speed) && f(&friction) &&
            f(&gravityDirection) && f(&gravity) && f(&hspeed) && f(&vspeed) && i(&bbox[0]) && i(&bbox[2]) &&
            i(&bbox[1]) && i(&bbox[3]) && i(&persistent);
  for (int32_t a = 0; ok && a < 12; ++a) ok = i(&alarm[a]);
  ok = ok && i(&present);
  if (!ok) return false;
  imageBlend = static_cast<uint32_t>(blend);
  const uint32_t keptLayerBit = instanceFlags & INSTANCE_ON_LAYER;
  instanceFlags = (static_cast<uint32_t>(readFlags) & ~INSTANCE_ON_LAYER) | keptLayerBit;
  const int32_t savedSprite = spriteIndex;
  const float savedImage = imageIndex;
  const int32_t savedMask = maskIndex;
  const float savedDepth = depth;
  const uint32_t savedFlags = instanceFlags;
  SetObject(readObject, addToObjectList && !(readFlags & INSTANCE_DEACTIVATED));
  // The record's values win over the object's defaults that SetObject took.
  spriteIndex = savedSprite;
  imageIndex = savedImage;
  maskIndex = savedMask;
  depth = savedDepth;
  instanceFlags = savedFlags;
  skeletonFrames = -1.0f;
  if (persistent) instanceFlags |= INSTANCE_PERSISTENT; else instanceFlags &= ~INSTANCE_PERSISTENT;
  if (present) {
    PathTimelineState* p = PathTimeline();
    ok = i(&p->pathIndex) && f(&p->pathPosition) && f(&p->pathPositionPrevious) && f(&p->pathSpeed) &&
         f(&p->pathScale) && f(&p->pathOrientation) && i(&p->pathEndAction) && f(&p->pathStartX) &&
         f(&p->pathStartY) && i(&p->timelineIndex) && f(&p->timelinePrevPosition) &&
         f(&p->timelinePosition) && f(&p->timelineSpeed);
    if (!ok) return false;
    p->pathPosition = Clamp01(p->pathPosition);
    p->pathPositionPrevious = Clamp01(p->pathPositionPrevious);
  }
  if (!i(&layer)) return false;
  int32_t count = 0;
  if (!i(&count)) return false;
  if (count != SavedVariableCount())
    WarningConsole->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
  // Every saved value takes at least 4 bytes: a count beyond what the buffer holds is damage.
  if (count < 0 || static_cast<size_t>(count) > b->BytesLeft() / 4) return false;
  for (int32_t s = 0; s < count; ++s) {
    RValue* cell = SlotPtr(s);
    if (cell->Kind() == VALUE_OBJECT && cell->obj && cell->obj->objectKind == OBJECT_KIND_ACCESSOR) {
      // The instance's own accessor members were made with it; a saved record cannot
      // carry an object, so its entry is read past.
      RValue skipped;
      RValue_MakeUndefined(&skipped);
      const bool read = RValue_DeSerialise(&skipped, b);
      RValue_Free(&skipped);
      if (!read) return false;
      continue;
    }
    RValue_Free(cell);
    RValue_MakeUndefined(cell);
    if (!RValue_DeSerialise(cell, b)) return false;
  }
  return true;
}
