// The skeleton state of an instance: frame numbers become poses through the game's rate,
// tracks and mixes, skins and attachments (also ones made from sprites), slot colours,
// bone maps, animation events, and the collision tests against the pose's polygons.
#include <algorithm>
#include <cmath>

#include "core/collision_tree.h"
#include "core/instance.h"
#include "core/instance_collision.h"
#include "core/loaded_game.h"
#include "core/run_state.h"
#include "core/skeleton_states.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "core/rvalue.h"
#include "gfx/gfx_services.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "skeleton/skeleton_kit.h"
#include "core/console.h"
#include "visual/skeleton_sprite.h"
#include "visual/sprite.h"
#include "visual/visual_services.h"

namespace {

// Brings a value into one loop of the given length, also from below zero: 13 over 10 gives 3, -1
// over 10 gives 9. A zero or negative length returns the value unchanged, which avoids the
// division.
float FloatWrap(float value, float length) {
  if (length <= 0) return value;
  return (value / length - std::floor(value / length)) * length;
}

// Integer part of (v + 0.5), toward zero.
int32_t Half(float v) { return int32_t(v + 0.5f); }

// Kit events reach the instance that is drawing its sprite at that moment; with none set they are
// dropped, as are kit notices of other types. The map exists just for the duration of the service
// call, so a handler must copy what it wants to keep. The lock is taken for the destruction and
// not held while the handler runs.
void OnKitEvent(skel::AnimationState*, int track, int type, const skel::Event* e) {
  CInstance* instance = g_Visual.spriteDrawingInstance;
  if (type != skel::EVENT_EVENT || !e || !instance) return;
  const std::string name = e->data ? e->data->name : "";
  const int32_t map = DsMap_CreateWithEntries(5, "name", 0.0, name.c_str(), "track", double(track), nullptr,
                                              "integer", double(e->intValue), nullptr, "float",
                                              double(e->floatValue), nullptr, "string", 0.0,
                                              e->stringValue.c_str());
  Visual_GetServices().skeletonEvent(instance, 59, map);
  DsMutexLock lock;
  DsMap_Destroy(map);
}

// A null name means the first animation. The pointer leads into the shared data, so it is good for
// as long as that data is.
const skel::Animation* AnimationNamed(const skel::SkeletonData* data, const char* name) {
  if (!data) return nullptr;
  if (!name) return data->animations.empty() ? nullptr : &data->animations[0];
  return data->FindAnimation(name);
}

}  // namespace

// Frames per second used to turn frame numbers into animation time. Before version 2 the room
// speed decides. In version 2 a sprite whose speed type is not 1 supplies its own rate; with type
// 1 or no sprite the game clock's rate is used, so calls with and without a sprite can give
// different frame counts.
float Skeleton_FrameRate(const CSprite* sprite) {
  if (!g_LoadedGame.version2()) return Visual_GetServices().roomSpeed();
  if (sprite && sprite->playbackSpeedType != 1) return sprite->playbackSpeed;
  return float(g_GameClock.GetFPS());
}

// ---- lifecycle ---------------------------------------------------------------------------------
CSkeletonInstance::CSkeletonInstance(CSkeletonSprite* sprite) {
  // A null sprite leaves the state without data or skeleton. CopyFrom starts that way and calls
  // Init itself; the other methods test for it.
  if (!sprite || !sprite->data) return;
  Init(sprite->data.get());
  if (!data->animations.empty()) {
    state->SetAnimation(0, &data->animations[0], true);
    currentAnimation = &data->animations[0];
    frame = 0;
  }
  // The skin goes first, because the setup pose then looks up the slots' attachments in it.
  if (data->defaultSkin) skeleton->SetSkin(data->defaultSkin);
  skeleton->SetSlotsToSetupPose();
}

// Builds the parts that belong to this state over skeleton data it borrows, so the data must
// outlive the state. The skeleton needs at least a root bone.
void CSkeletonInstance::Init(const skel::SkeletonData* skeletonData) {
  data = skeletonData;
  skeleton = std::make_unique<skel::Skeleton>(data);
  // Kept because Pose overwrites the root's scale; scaling from the current value would compound
  // from one pose to the next.
  baseScaleX = skeleton->bones[0].scaleX;
  baseScaleY = skeleton->bones[0].scaleY;
  // The animation state holds a pointer to the mix table, so the table has to exist first.
  stateData = std::make_unique<skel::AnimationStateData>(data);
  state = std::make_unique<skel::AnimationState>(stateData.get());
  state->rendererObject = this;
  state->listener = OnKitEvent;
  bounds = std::make_unique<skel::SkeletonBounds>();
}

// Users go before what they point to: the animation state before its mix table, the skeleton
// before the attachments its slots may hold, and the attachments before the atlases with their
// regions.
CSkeletonInstance::~CSkeletonInstance() {
  state.reset();
  stateData.reset();
  bounds.reset();
  skeleton.reset();
  attachments.clear();
  attachmentAtlases.clear();
}

// Makes an independent state over the same skeleton data, which the caller owns. The steps depend
// on their order: skin and setup pose first, then the attachments made from sprites, then the
// slots that may show them, and last the pose.
CSkeletonInstance* CSkeletonInstance::CopyFrom(const CSkeletonInstance& source) {
  auto* copy = new CSkeletonInstance(nullptr);
  if (!source.data) return copy;
  copy->Init(source.data);
  // The source's track-0 animation, once for each of its tracks.
  for (size_t t = 0; t < source.state->tracks.size(); ++t) {
    const skel::TrackEntry* entry = source.state->GetCurrent(0);
    if (entry && entry->animation) {
      copy->state->SetAnimation(0, copy->data->FindAnimation(entry->animation->name), true);
      copy->currentAnimation = copy->state->GetCurrent(0)->animation;
    }
  }
  // The default skin stands in when the source has none.
  const skel::Skin* skin = source.skeleton ? source.skeleton->skin : nullptr;
  copy->skeleton->SetSkin(skin ? copy->data->FindSkin(skin->name) : copy->data->defaultSkin);
  copy->skeleton->SetSlotsToSetupPose();
  for (size_t i = 0; i < source.attachments.size(); ++i) {
    const skel::Atlas& atlas = *source.attachmentAtlases[i];
    // The copy gets an atlas of its own and its region pointer is moved to it. Left as copied, the
    // pointer would lead into the source's atlas and dangle once the source is deleted.
    copy->attachmentAtlases.push_back(skel::Atlas::Single(atlas.regions[0].name, atlas.pages[0].texture,
                                                          atlas.pages[0].width, atlas.pages[0].height,
                                                          atlas.regions[0]));
    auto a = std::make_unique<skel::Attachment>(*source.attachments[i]);
    a->region = &copy->attachmentAtlases.back()->regions[0];
    copy->attachments.push_back(std::move(a));
  }
  // Attachments are found again by slot and name, in the skins first and then among the copied
  // ones, so no slot of the copy points at an object the source owns.
  if (source.skeleton)
    for (size_t s = 0; s < source.skeleton->slots.size(); ++s)
      if (const skel::Attachment* a = source.skeleton->slots[s].attachment)
        copy->SetAttachment(source.data->slots[s].name.c_str(), a->name.c_str(), false);
  copy->stateData->mixes = source.stateData->mixes;
  copy->stateData->defaultMix = source.stateData->defaultMix;
  copy->drawCollision = source.drawCollision;
  if (source.skeleton) {
    const skel::Bone& root = source.skeleton->bones[0];
    // A differing x keeps Pose from taking the pose as unchanged and skipping the work; this holds
    // for any x but zero.
    copy->skeleton->x = -source.skeleton->x;
    // Undoes the split Pose makes between root scale and skeleton sign. With a base of 2 and an x
    // scale of -1.5, Pose stored 3 on the root and -1 on the skeleton; 3 / 2 * -1 gives -1.5 back.
    // The rotation is negated because Pose negates its angle. A zero base divides by 1 instead.
    copy->Pose(source.frame, source.skeleton->x, source.skeleton->y,
               root.scaleX / (copy->baseScaleX != 0 ? copy->baseScaleX : 1) * source.skeleton->scaleX,
               root.scaleY / (copy->baseScaleY != 0 ? copy->baseScaleY : 1) * source.skeleton->scaleY,
               -root.rotation, nullptr, nullptr);
  }
  copy->direction = 0;
  copy->poseDirty = false;
  return copy;
}

// ---- frames and tracks --------------------------------------------------------------------------
float CSkeletonInstance::GetAnimationFrames(const CSprite* sprite, int track) const {
  const skel::TrackEntry* e = state ? state->GetCurrent(track) : nullptr;
  if (!e || !e->animation) return 0;
  // Duration in seconds times the rate: 2 seconds at 30 is 60 frames. The result need not be
  // whole, and it is 0 for an empty track, which Pose reads as nothing to advance.
  return e->animation->duration * Skeleton_FrameRate(sprite);
}

std::string CSkeletonInstance::GetTrackAnimationName(int track) const {
  const skel::TrackEntry* e = state ? state->GetCurrent(track) : nullptr;
  return e && e->animation ? e->animation->name : std::string();
}

float CSkeletonInstance::GetTrackFrame(int track) const {
  const skel::TrackEntry* e = state ? state->GetCurrent(track) : nullptr;
  const float f = Skeleton_FrameRate(nullptr);
  if (!e || !e->animation || f <= 0) return 0;
  // Track time keeps growing across loops, so it is wrapped: 1.5 seconds into a 1 second animation
  // at 30 frames a second is 45, shown as 15.
  return FloatWrap(e->trackTime * f, e->animation->duration * f);
}

// The reverse of GetTrackFrame: frame 45 of a 30-frame animation wraps to 15, and at 30 a second
// becomes 0.5 seconds. A rate of zero or less changes nothing, which guards the division.
void CSkeletonInstance::SetAnimationFrame(int track, float value) {
  skel::TrackEntry* e = state ? state->GetCurrent(track) : nullptr;
  const float f = Skeleton_FrameRate(nullptr);
  if (!e || !e->animation || f <= 0) return;
  e->trackTime = FloatWrap(value, e->animation->duration * f) / f;
  // Events at the new time fire on the next pose only from the animation's start.
  e->lastTrackTime = e->trackTime > 0 ? e->trackTime : -1.0f;
  // The track moved but `frame` did not, so without this a Pose with the same arguments would be
  // skipped and the change not shown.
  poseDirty = true;
}

void CSkeletonInstance::SetAnimation(const char* name) { SetTrackAnimation(name, 0); }

// Null picks the first animation; an unknown name or negative track returns false and leaves the
// track as it was.
bool CSkeletonInstance::SetTrackAnimation(const char* name, int track) {
  const skel::Animation* a = AnimationNamed(data, name);
  if (!a || !state || track < 0) return false;
  if (!state->SetAnimation(track, a, true)) return false;
  // Track 0 is the one frame numbers refer to. Its animation and frame are mirrored here, and
  // restarting at 0 keeps Pose from measuring its next step from the old animation's frame.
  if (track == 0) {
    currentAnimation = a;
    frame = 0;
  }
  return true;
}

void CSkeletonInstance::ClearTrack(int track) {
  if (state) state->ClearTrack(track);
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float duration) {
  if (!stateData || !from || !to) return;
  stateData->SetMix(data->FindAnimation(from), data->FindAnimation(to), duration);
}

// Null picks the default skin, while an unknown name keeps the present skin and slots. A change
// puts the slots in their setup pose, so attachments set by hand have to be set again afterwards.
void CSkeletonInstance::SetSkin(const char* name) {
  if (!skeleton) return;
  const skel::Skin* skin = name ? data->FindSkin(name) : data->defaultSkin;
  if (name && !skin) return;
  skeleton->SetSkin(skin);
  skeleton->SetSlotsToSetupPose();
}

std::string CSkeletonInstance::GetSkinName() const {
  return skeleton && skeleton->skin ? skeleton->skin->name : std::string();
}

float CSkeletonInstance::GetAnimationDuration(const char* name) const {
  // Null counts as not found here and does not mean the first animation as it does in
  // SetAnimation.
  const skel::Animation* a = name ? AnimationNamed(data, name) : nullptr;
  if (!a) {
    DebugConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
    return 0;
  }
  return a->duration;
}

int CSkeletonInstance::GetAnimationFrameCount(const char* name) const {
  const skel::Animation* a = name ? AnimationNamed(data, name) : nullptr;
  if (!a) {
    DebugConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
    return 0;
  }
  // Rounded to the nearest whole frame: 0.99 seconds at 30 is 29.7, so 30. No sprite is given, so
  // a sprite's own playback speed plays no part.
  return int(Skeleton_FrameRate(nullptr) * a->duration + 0.5f);
}

// ---- posing -------------------------------------------------------------------------------------
void CSkeletonInstance::Pose(float value, float x, float y, float xscale, float yscale, float angle,
                             CInstance* instance, CSprite* sprite) {
  // Moves the animation by the difference between the new and the last frame, then writes
  // position, scale and angle into the skeleton. With an instance given, it also sends the
  // skeleton event. World transforms and bounds are remade on each call, even when nothing else
  // changed.
  if (!skeleton) return;
  skel::g_Skeleton.yDown = true;
  float sx = baseScaleX * xscale, sy = baseScaleY * yscale;
  // The sign goes to the skeleton and the size to the root bone: base 1 with an x scale of -2
  // gives a root scale of 2 and a skeleton scale of -1.
  const float flipX = sx < 0 ? -1.0f : 1.0f, flipY = sy < 0 ? -1.0f : 1.0f;
  sx = std::fabs(sx);
  sy = std::fabs(sy);
  // Angles given by the caller turn the opposite way from the bone's rotation.
  const float r = -angle;
  skel::Bone& root = skeleton->bones[0];
  // A repeated pose skips the animation, so bones that SetBoneState moved keep their values. The
  // root's scale and rotation are compared too, so changing those on the root brings a full pose.
  const bool same = !poseDirty && value == frame && x == skeleton->x && y == skeleton->y && sx == root.scaleX &&
                    sy == root.scaleY && flipX == skeleton->scaleX && flipY == skeleton->scaleY &&
                    r == root.rotation;
  if (!same) {
    // A sprite passed in wins over the instance's own; with neither, the game's general rate
    // applies.
    if (!sprite && instance) sprite = Sprite_Get(instance->spriteIndex);
    const float F = GetAnimationFrames(sprite, 0);
    if (F > 0) {
      float now = FloatWrap(value, F);
      const float old = FloatWrap(frame, F);
      // The direction comes from the wrapped frames before a loop is added. A jump of half a loop
      // or more counts as 0, since it may be a wrap rather than a move.
      const int dir = std::fabs(now - old) >= F * 0.5f ? 0 : (now > old ? 1 : (now < old ? -1 : 0));
      // After a forward pose a smaller frame is read as having passed the end. With 30 frames,
      // going from 28 to 31 wraps to 1; adding 30 makes it 31 again, so the step is 3 frames
      // forward instead of 27 back.
      if (direction > 0 && now < old) now += F;
      direction = dir;
      // Catches the step from the last frame to the first even when the previous pose was not a
      // forward one: from 29 to 0 of 30 frames the target becomes 30, one frame on.
      const float target = old - now >= F - 1 ? now + F : now;
      const float duration = currentAnimation ? currentAnimation->duration : 0.0f;
      // Turns the step in frames into seconds: 3 of 30 frames of a 2 second animation is 0.2. A
      // step back gives a negative time.
      state->Update((target - old) / F * duration);
    }
    // Has to run before the root is written below, because an animation that keys the root bone
    // would otherwise overwrite the instance's scale and angle.
    state->Apply(*skeleton);
    // Stored unwrapped, so the comparison above matches when the same value comes again.
    frame = value;
    skeleton->x = x;
    skeleton->y = y;
    skeleton->scaleX = flipX;
    skeleton->scaleY = flipY;
    root.scaleX = sx;
    root.scaleY = sy;
    root.rotation = r;
    poseDirty = false;
    // A new pose moves the bounding polygons as a move of the instance would: its box
    // is remade (and the collision tree told) before the next search.
    if (instance) {
      instance->instanceFlags |= INSTANCE_BBOX_DIRTY;
      g_CollisionTree.markDirty(instance);
    }
  }
  // Sent after the local bone values are set and before the world transforms, so bone changes made
  // in the handler are part of this pose. It goes out on unchanged poses too; -1 stands in the
  // place of a map.
  if (instance) Visual_GetServices().skeletonEvent(instance, 58, -1);
  UpdateBounds();
}

// Local bone values take effect in world space only through the transform update, and the polygons
// are built from world space, so the order is fixed. Call this after any direct change to a bone.
void CSkeletonInstance::UpdateBounds() {
  if (!skeleton) return;
  skel::g_Skeleton.yDown = true;
  skeleton->UpdateWorldTransform();
  bounds->Update(*skeleton, true);
}

void CSkeletonInstance::PoseAtTime(float time, float x, float y, float xscale, float yscale, float angle) {
  const float duration = currentAnimation ? currentAnimation->duration : 0.0f;
  const float frames = GetAnimationFrames(nullptr, 0);
  // Rounds to a whole frame, so nearby times can give the same pose: 0.51 of 1 second at 30 frames
  // is 15.3, posed as frame 15. An animation without duration is posed at frame 0.
  const float f = duration > 0 ? float(int(time / duration * frames + 0.5f)) : 0.0f;
  Pose(f, x, y, xscale, yscale, angle, nullptr, nullptr);
}

bool CSkeletonInstance::GetBoundingBox(float value, float x, float y, float xscale, float yscale, float angle,
                                       int32_t box[4]) {
  if (!skeleton) return false;
  Pose(value, x, y, xscale, yscale, angle, g_Visual.spriteDrawingInstance, nullptr);
  // A skeleton without bounding polygons has no box; the caller's array is left untouched.
  if (bounds->polygons.empty()) return false;
  box[0] = Half(bounds->minX);
  box[1] = Half(bounds->minY);
  box[2] = Half(bounds->maxX);
  box[3] = Half(bounds->maxY);
  return true;
}

// ---- attachments --------------------------------------------------------------------------------
bool CSkeletonInstance::SetAttachment(const char* slotName, const char* name, bool onlySpriteAttachments) {
  // Fails on an unknown slot or attachment and then leaves the slot as it was. The slot keeps a
  // plain pointer, into a skin or into this state's own attachments.
  if (!skeleton || !slotName) return false;
  const int slot = skeleton->FindSlot(slotName);
  if (slot < 0) return false;
  skel::Slot& s = skeleton->slots[size_t(slot)];
  // A null name empties the slot and counts as success.
  if (!name) {
    s.attachment = nullptr;
    return true;
  }
  if (!onlySpriteAttachments) {
    // The current skin has first claim on the name; the other skins are searched in order only if
    // it has no match for this slot.
    const skel::Attachment* a = skeleton->skin ? skeleton->skin->Find(slot, name) : nullptr;
    for (size_t i = 0; !a && i < data->skins.size(); ++i) a = data->skins[i]->Find(slot, name);
    if (a) {
      s.attachment = a;
      return true;
    }
  }
  // Attachments made from sprites are not tied to a slot, so the name alone decides, and the first
  // of that name is taken.
  for (const auto& a : attachments)
    if (a->name == name) {
      s.attachment = a.get();
      return true;
    }
  return false;
}

std::string CSkeletonInstance::GetAttachmentName(const char* slotName) const {
  if (!skeleton || !slotName) return std::string();
  const int slot = skeleton->FindSlot(slotName);
  // An unknown slot and an empty one both give an empty string.
  if (slot < 0 || !skeleton->slots[size_t(slot)].attachment) return std::string();
  return skeleton->slots[size_t(slot)].attachment->name;
}

bool CSkeletonInstance::HasAttachment(const char* slotName, const char* name) const {
  if (!data || !slotName || !name) return false;
  const int slot = data->FindSlot(slotName);
  // Skins are asked for this slot, while attachments made from sprites match by name whatever the
  // slot is.
  for (const auto& skin : data->skins)
    if (slot >= 0 && skin->Find(slot, name)) return true;
  for (const auto& a : attachments)
    if (a->name == name) return true;
  return false;
}

void CSkeletonInstance::CreateSpriteAttachment(const char* name, CSprite* sprite, int frameIndex, float x, float y,
                                               float xscale, float yscale, float angle, uint32_t colour,
                                               float alpha) {
  // Turns a sprite frame into a region attachment with a one-region atlas and adds both to this
  // state. It is not shown until SetAttachment puts it in a slot by name.
  if (!sprite || !data) return;
  if (!sprite->HasPageEntries() || sprite->frameCount <= 0) {
    OutputConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                          sprite->name ? sprite->name : "<undefined>");
    return;
  }
  // Frame numbers past the end start over: frame 7 of 4 is 3.
  const TexturePageEntry* e = sprite->pageEntries[size_t(frameIndex % sprite->frameCount)];
  const GRTexture* t = e ? GR_Texture_Get(e->page) : nullptr;
  if (!e || !t) return;
  // A warning only; the attachment is still made, at the size of the cropped piece.
  if (e->w != e->frameWidth || e->h != e->frameHeight)
    DebugConsole->Output("WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n",
                         sprite->name ? sprite->name : "<undefined>");
  skel::AtlasRegion region;
  region.width = region.originalWidth = e->w;
  region.height = region.originalHeight = e->h;
  // Texels become texture coordinates by multiplying with 1 / page size: x = 64 on a page 256 wide
  // is 0.25.
  region.u = float(e->x) * t->texelWidth;
  region.v = float(e->y) * t->texelHeight;
  region.u2 = float(e->x + e->w) * t->texelWidth;
  region.v2 = float(e->y + e->h) * t->texelHeight;
  // Recovers the page size from the same factor the coordinates use. Adding a half before
  // truncating absorbs the rounding of the reciprocal; without a factor the stored width is used.
  const int texW = t->texelWidth > 0 ? int(1.0f / t->texelWidth + 0.5f) : t->width;
  const int texH = t->texelHeight > 0 ? int(1.0f / t->texelHeight + 0.5f) : t->height;
  auto atlas = skel::Atlas::Single(name ? name : "", int(e->page), texW, texH, region);
  auto a = std::make_unique<skel::Attachment>();
  a->type = skel::AttachmentType::Region;
  a->name = a->path = name ? name : "";
  // The atlas lives on the heap behind a unique_ptr, so this address survives the move into the
  // list below.
  a->region = &atlas->regions[0];
  a->texture = int(e->page);
  a->width = e->w;
  a->height = e->h;
  a->x = x - float(e->xOffset);
  a->y = y - float(e->yOffset);
  a->scaleX = xscale;
  a->scaleY = yscale;
  a->rotation = angle;
  // The same order as in the draw, with red in the lowest byte.
  a->colour = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
               float((colour >> 16) & 0xFF) / 255.0f, alpha};
  // Works from the size, position, scale, rotation and region, so it comes after they are all set.
  a->UpdateOffset();
  // The two lists run in parallel: the attachment at an index points into the atlas at that index,
  // and CopyFrom relies on it.
  attachments.push_back(std::move(a));
  attachmentAtlases.push_back(std::move(atlas));
}

// ---- slots and bones ---------------------------------------------------------------------------
void CSkeletonInstance::ListSlotData(int32_t list) const {
  // Adds one map per slot, in slot order rather than draw order. An empty slot is listed with the
  // text "(none)".
  if (!skeleton) return;
  for (const skel::Slot& s : skeleton->slots) {
    const std::string attachment = s.attachment ? s.attachment->name : "(none)";
    const int32_t map = DsMap_CreateWithEntries(3, "name", 0.0, s.data->name.c_str(), "bone", 0.0,
                                                data->bones[size_t(s.bone)].name.c_str(), "attachment", 0.0,
                                                attachment.c_str());
    DsList_AddMap(list, map);
  }
}

double CSkeletonInstance::GetSlotColour(const char* slotName) const {
  const int slot = skeleton && slotName ? skeleton->FindSlot(slotName) : -1;
  // An unknown slot gives white with full alpha, 0xFFFFFFFF.
  if (slot < 0) return 4294967295.0;
  const skel::Colour& c = skeleton->slots[size_t(slot)].colour;
  auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  // The top byte is fixed at 255 whatever the slot's alpha, which GetSlotAlpha reports. Red 1,
  // green 0.5, blue 0 gives 0xFF007FFF, as 0.5 is cut to 127. A double holds such values exactly.
  return double(0xFF000000u + byte(c.b) * 65536u + byte(c.g) * 256u + byte(c.r));
}

void CSkeletonInstance::SetSlotColour(const char* slotName, uint32_t colour, float alpha) {
  const int slot = skeleton && slotName ? skeleton->FindSlot(slotName) : -1;
  if (slot < 0) return;
  skel::Colour& c = skeleton->slots[size_t(slot)].colour;
  c.r = float(colour & 0xFF) / 255.0f;
  c.g = float((colour >> 8) & 0xFF) / 255.0f;
  c.b = float((colour >> 16) & 0xFF) / 255.0f;
  // Stored without clamping; the renderer clamps when it packs the product into bytes.
  c.a = alpha;
}

float CSkeletonInstance::GetSlotAlpha(const char* slotName) const {
  const int slot = skeleton && slotName ? skeleton->FindSlot(slotName) : -1;
  return slot < 0 ? 1.0f : skeleton->slots[size_t(slot)].colour.a;
}

namespace {

// Reads `key` of the map into `field` when present (a number).
void ReadKey(CDS_Map* m, const char* key, float* field) {
  RValue k;
  RValue_MakeString(&k, key);
  const CDS_MapEntry* e = m->Find(&k);
  const RValue* v = e ? &e->value : nullptr;
  if (v && (v->Kind() == VALUE_NUMBER || v->Kind() == VALUE_INT32 || v->Kind() == VALUE_INT64))
    *field = float(RValue_ToReal(v));
  RValue_Free(&k);
}

void WriteKey(CDS_Map* m, const char* key, double value) {
  RValue k, v;
  RValue_MakeString(&k, key);
  RValue_MakeReal(&v, value);
  m->Set(&k, &v);
  // Only the key is freed, as a real number holds no allocation; the text version frees both.
  RValue_Free(&k);
}

void WriteKey(CDS_Map* m, const char* key, const std::string& text) {
  RValue k, v;
  RValue_MakeString(&k, key);
  RValue_MakeString(&v, text.c_str());
  m->Set(&k, &v);
  RValue_Free(&k);
  RValue_Free(&v);
}

}  // namespace

// Reports the bone's setup values, not its pose. The map is emptied once both map and bone are
// known to exist, so a failed call leaves it intact. The lock is held throughout because the map
// is used by pointer.
bool CSkeletonInstance::GetBoneData(const char* boneName, int32_t map) const {
  DsMutexLock lock;
  CDS_Map* m = DsMap_Get(map);
  const int bone = data && boneName ? data->FindBone(boneName) : -1;
  if (!m || bone < 0) return false;
  const skel::BoneData& b = data->bones[size_t(bone)];
  m->Clear();
  WriteKey(m, "length", b.length);
  WriteKey(m, "x", b.x);
  WriteKey(m, "y", b.y);
  WriteKey(m, "angle", b.rotation);
  WriteKey(m, "xscale", b.scaleX);
  WriteKey(m, "yscale", b.scaleY);
  // The root writes an empty parent name here, whereas GetBoneState leaves the key out.
  WriteKey(m, "parent", b.parent >= 0 ? data->bones[size_t(b.parent)].name : std::string());
  return true;
}

bool CSkeletonInstance::SetBoneData(const char* boneName, int32_t map) {
  DsMutexLock lock;
  CDS_Map* m = DsMap_Get(map);
  const int bone = data && boneName ? data->FindBone(boneName) : -1;
  if (!m || bone < 0) return false;
  // The setup data is shared by every instance of the sprite, as the data is.
  auto& b = const_cast<skel::BoneData&>(data->bones[size_t(bone)]);
  // The parent key is not read, so the hierarchy cannot be changed this way. The root scale that
  // Pose multiplies was copied when the state was made, so a new setup scale on the root does not
  // alter it in existing states.
  ReadKey(m, "length", &b.length);
  ReadKey(m, "x", &b.x);
  ReadKey(m, "y", &b.y);
  ReadKey(m, "angle", &b.rotation);
  ReadKey(m, "xscale", &b.scaleX);
  ReadKey(m, "yscale", &b.scaleY);
  return true;
}

// Gives the local values first and then the world ones, which are those of the last transform
// update.
bool CSkeletonInstance::GetBoneState(const char* boneName, int32_t map) const {
  DsMutexLock lock;
  CDS_Map* m = DsMap_Get(map);
  const int bone = skeleton && boneName ? skeleton->FindBone(boneName) : -1;
  if (!m || bone < 0) return false;
  const skel::Bone& b = skeleton->bones[size_t(bone)];
  m->Clear();
  WriteKey(m, "x", b.x);
  WriteKey(m, "y", b.y);
  WriteKey(m, "angle", b.rotation);
  WriteKey(m, "xscale", b.scaleX);
  WriteKey(m, "yscale", b.scaleY);
  WriteKey(m, "worldX", b.worldX);
  WriteKey(m, "worldY", b.worldY);
  WriteKey(m, "worldAngleX", b.WorldRotationX());
  WriteKey(m, "worldAngleY", b.WorldRotationY());
  WriteKey(m, "worldScaleX", b.WorldScaleX());
  WriteKey(m, "worldScaleY", b.WorldScaleY());
  WriteKey(m, "appliedAngle", skel::AppliedRotation(*skeleton, size_t(bone)));
  if (b.parent >= 0) WriteKey(m, "parent", data->bones[size_t(b.parent)].name);
  return true;
}

bool CSkeletonInstance::SetBoneState(const char* boneName, int32_t map) {
  DsMutexLock lock;
  CDS_Map* m = DsMap_Get(map);
  const int bone = skeleton && boneName ? skeleton->FindBone(boneName) : -1;
  if (!m || bone < 0) return false;
  skel::Bone& b = skeleton->bones[size_t(bone)];
  ReadKey(m, "x", &b.x);
  ReadKey(m, "y", &b.y);
  ReadKey(m, "angle", &b.rotation);
  ReadKey(m, "xscale", &b.scaleX);
  ReadKey(m, "yscale", &b.scaleY);
  // Brings the world transforms and bounds in line with the new local values at once. A later Pose
  // that advances or moves the skeleton applies the animation again and may replace them.
  UpdateBounds();
  return true;
}

// ---- collisions ---------------------------------------------------------------------------------
bool CSkeletonInstance::CollisionPoint(float f, float x, float y, float xs, float ys, float a, float px, float py) {
  // The collision tests pose first, because the bounds keep whatever pose came last. Passing no
  // instance means that no event is sent and no box is marked dirty in the middle of a search.
  Pose(f, x, y, xs, ys, a, nullptr, nullptr);
  return bounds->ContainsPoint(px, py);
}

bool CSkeletonInstance::CollisionLine(float f, float x, float y, float xs, float ys, float a, float x1, float y1,
                                      float x2, float y2) {
  Pose(f, x, y, xs, ys, a, nullptr, nullptr);
  return bounds->IntersectsSegment(x1, y1, x2, y2);
}

bool CSkeletonInstance::CollisionRectangle(float f, float x, float y, float xs, float ys, float a, float x1,
                                           float y1, float x2, float y2) {
  Pose(f, x, y, xs, ys, a, nullptr, nullptr);
  // One diagonal and the four sides; the rectangle is hit when any of them meets a polygon.
  const float segments[5][4] = {
      {x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
  for (const auto& s : segments)
    if (bounds->IntersectsSegment(s[0], s[1], s[2], s[3])) return true;
  return false;
}

bool CSkeletonInstance::CollisionEllipse(float f, float x, float y, float xs, float ys, float a, float l, float t,
                                         float r, float b) {
  Pose(f, x, y, xs, ys, a, nullptr, nullptr);
  // Samples whole pixels in the overlap of the ellipse's box and the skeleton's bounds, so the
  // cost grows with that area.
  const int32_t L = int32_t(l), T = int32_t(t), R = int32_t(r), B = int32_t(b);
  const int32_t left = std::max(int32_t(bounds->minX), L), right = std::min(int32_t(bounds->maxX), R);
  const int32_t top = std::max(int32_t(bounds->minY), T), bottom = std::min(int32_t(bounds->maxY), B);
  const int32_t ecx = (L + R) / 2, ecy = (T + B) / 2, erx = (R - L) / 2, ery = (B - T) / 2;
  // An ellipse less than 2 pixels wide or high has a radius of 0 here; leaving avoids dividing by
  // it.
  if (erx <= 0 || ery <= 0) return false;
  for (int32_t j = top; j <= bottom; ++j)
    for (int32_t i = left; i <= right; ++i) {
      // Distances are in radii. For a box of 10..30 by 0..20 the centre is (20,10) and both radii
      // are 10: (25,15) gives 0.25 + 0.25 and is inside, while the corner (30,20) gives 2 and is
      // not.
      const double dx = double(i - ecx) / erx, dy = double(j - ecy) / ery;
      if (dx * dx + dy * dy <= 1.0 && bounds->ContainsPoint(float(i), float(j))) return true;
    }
  return false;
}

bool CSkeletonInstance::CollisionSkeleton(float f, float x, float y, float xs, float ys, float a,
                                          CSkeletonInstance* other, float of, float ox, float oy, float oxs,
                                          float oys, float oa) {
  if (!other || !other->skeleton) return false;
  Pose(f, x, y, xs, ys, a, nullptr, nullptr);
  // The other skeleton is posed as well and keeps that pose afterwards.
  other->Pose(of, ox, oy, oxs, oys, oa, nullptr, nullptr);
  // Tests the closed outline of the other's polygons, edge by edge, against this skeleton's
  // polygons.
  for (const auto& p : other->bounds->polygons) {
    const size_t n = p.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      if (bounds->IntersectsSegment(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1])) return true;
    }
  }
  return false;
}

bool CSkeletonInstance::CollisionSprite(float f, float x, float y, float xs, float ys, float a, CSprite* sprite,
                                        int spriteFrame, const int32_t box[4], float sx, float sy, float sxs,
                                        float sys, float sa) {
  if (!sprite || sprite->frameCount <= 0) return false;
  Pose(f, x, y, xs, ys, a, nullptr, nullptr);
  if (bounds->polygons.empty()) return false;
  // Has to come before MaskOf, which hands out the unpacked mask read below.
  sprite->UnpackMasks();
  const uint8_t* mask = sprite->MaskOf(spriteFrame);
  const int32_t left = std::max(int32_t(bounds->minX), box[0]), right = std::min(int32_t(bounds->maxX), box[2]);
  const int32_t top = std::max(int32_t(bounds->minY), box[1]), bottom = std::min(int32_t(bounds->maxY), box[3]);
  const double rad = -double(sa) * 0.017453292, c = std::cos(rad), s = std::sin(rad);
  for (int32_t j = top; j <= bottom; ++j)
    for (int32_t i = left; i <= right; ++i) {
      if (!bounds->ContainsPoint(float(i), float(j))) continue;
      // Without a mask the sprite counts as solid throughout its box.
      if (!mask) return true;
      const double dx = i - sx, dy = j - sy;
      // Takes the pixel back into the sprite by undoing position, rotation and scale, then adding
      // the origin. With no rotation, a scale of 2, sx = 100 and an origin of 8, pixel 110 gives
      // 10 / 2 + 8 = column 13.
      const int32_t u = int32_t((dx * c + dy * s) / sxs + sprite->xOrigin);
      const int32_t v = int32_t((-dx * s + dy * c) / sys + sprite->yOrigin);
      // The box of a turned sprite also covers pixels outside its image; those have no mask byte
      // to read.
      if (u < 0 || v < 0 || u >= sprite->width || v >= sprite->height) continue;
      // One byte per pixel, in rows as long as the sprite is wide.
      if (mask[size_t(v) * size_t(sprite->width) + size_t(u)]) return true;
    }
  return false;
}

// ---- the instance's state and the core's rows ---------------------------------------------------
CSkeletonInstance* Skeleton_InstanceState(CInstance* instance) {
  if (!instance) return nullptr;
  if (instance->skeleton) return static_cast<CSkeletonInstance*>(instance->skeleton);
  CSprite* sprite = Sprite_Get(instance->spriteIndex);
  if (!sprite || sprite->kind != SPRITE_SKELETON || !sprite->skeleton || !sprite->skeleton->IsValid())
    return nullptr;
  auto* state = new CSkeletonInstance(sprite->skeleton);
  instance->skeleton = state;
  return state;
}

namespace {

float FramePosition(CInstance* i, CSkeletonInstance* s) {
  // Wrapped at the sprite's own rate, so an image index that has run past the end still falls
  // within the animation. With no frames the index passes through unchanged.
  return FloatWrap(i->imageIndex, s->GetAnimationFrames(Sprite_Get(i->spriteIndex), 0));
}

// The state of an instance that collides through its skeleton (its mask is not another
// sprite), with bounding polygons in its pose.
CSkeletonInstance* Colliding(CInstance* i) {
  if (i->maskIndex >= 0 && i->maskIndex != i->spriteIndex) return nullptr;
  CSkeletonInstance* s = Skeleton_InstanceState(i);
  if (!s || !s->skeleton) return nullptr;
  // Posed here because whether there are polygons depends on the attachments this pose shows.
  s->Pose(FramePosition(i, s), i->x, i->y, i->imageXScale, i->imageYScale, i->imageAngle, nullptr, nullptr);
  return s->bounds->polygons.empty() ? nullptr : s;
}

bool BoundingBoxRow(CInstance* i, int32_t box[4]) {
  CSkeletonInstance* s = Colliding(i);
  // False means the skeleton gives no box, either because the instance does not collide through
  // one or because it has no polygons.
  return s && s->GetBoundingBox(FramePosition(i, s), i->x, i->y, i->imageXScale, i->imageYScale, i->imageAngle, box);
}

// Returns 1 or 0 for hit or miss and -1 when the skeleton does not decide, so callers must not
// treat the result as a plain bool. A point uses the first two values of c, the other shapes all
// four.
int ShapeRow(CInstance* i, int32_t shape, const float c[4]) {
  CSkeletonInstance* s = Colliding(i);
  if (!s) return -1;
  const float f = FramePosition(i, s);
  switch (shape) {
    case PRECISE_POINT:
      return s->CollisionPoint(f, i->x, i->y, i->imageXScale, i->imageYScale, i->imageAngle, c[0], c[1]);
    case PRECISE_RECTANGLE:
      return s->CollisionRectangle(f, i->x, i->y, i->imageXScale, i->imageYScale, i->imageAngle, c[0], c[1], c[2],
                                   c[3]);
    case PRECISE_ELLIPSE:
      return s->CollisionEllipse(f, i->x, i->y, i->imageXScale, i->imageYScale, i->imageAngle, c[0], c[1], c[2],
                                 c[3]);
    case PRECISE_LINE:
      return s->CollisionLine(f, i->x, i->y, i->imageXScale, i->imageYScale, i->imageAngle, c[0], c[1], c[2], c[3]);
  }
  return -1;
}

int SpriteAgainst(CSkeletonInstance* s, CInstance* i, CInstance* other) {
  // Picks the other's mask sprite when it has one, otherwise the sprite it shows. The stored box
  // of the other limits the search, so it has to be up to date.
  const int32_t index = other->maskIndex >= 0 ? other->maskIndex : other->spriteIndex;
  return s->CollisionSprite(FramePosition(i, s), i->x, i->y, i->imageXScale, i->imageYScale, i->imageAngle,
                            Sprite_Get(index), int(std::floor(other->imageIndex)), other->bbox, other->x, other->y,
                            other->imageXScale, other->imageYScale, other->imageAngle);
}

// Two skeletons are compared polygon against polygon. With one, its polygons are tested against
// the other's mask, and the arguments are swapped when the skeleton is the second. With neither
// the answer is -1.
int PairRow(CInstance* a, CInstance* b) {
  CSkeletonInstance* sa = Colliding(a);
  CSkeletonInstance* sb = Colliding(b);
  if (sa && sb)
    return sa->CollisionSkeleton(FramePosition(a, sa), a->x, a->y, a->imageXScale, a->imageYScale, a->imageAngle, sb,
                                 FramePosition(b, sb), b->x, b->y, b->imageXScale, b->imageYScale, b->imageAngle);
  if (sa) return SpriteAgainst(sa, a, b);
  if (sb) return SpriteAgainst(sb, b, a);
  return -1;
}

}  // namespace

void Skeleton_InstallRows() {
  // Starts from the current table so that rows not set here keep their values; the same is done
  // for the graphics services below.
  SkeletonStates s = g_SkeletonStates;
  // The core holds the state as an untyped pointer, so deletion has to go through the real type
  // for the destructor to run.
  s.destroy = [](void* state) { delete static_cast<CSkeletonInstance*>(state); };
  s.copy = [](const void* state) -> void* {
    return CSkeletonInstance::CopyFrom(*static_cast<const CSkeletonInstance*>(state));
  };
  s.boundingBox = BoundingBoxRow;
  s.shapeTest = ShapeRow;
  s.pairTest = PairRow;
  SkeletonStates_Set(s);
  GfxServices g = Gfx_GetServices();
  g.skeletonPageCount = [](int sprite) {
    const CSprite* s = Sprite_Get(sprite);
    // Sprites that are missing or have no skeleton report 0 pages, and -1 as the texture.
    return s && s->skeleton ? s->skeleton->GetPageCount() : 0;
  };
  g.skeletonPageTexture = [](int sprite, int page) {
    const CSprite* s = Sprite_Get(sprite);
    return s && s->skeleton ? s->skeleton->GetPageTexture(page) : -1;
  };
  Gfx_SetServices(g);
}
