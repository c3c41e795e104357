// The skeleton_* and draw_skeleton* builtins: the calling instance's skeleton state
// (animations, tracks, skins, attachments, slots, bones, bounds), the lists of a skeleton
// sprite's names, and drawing skeleton sprites by hand. Without state a builtin answers its
// default and does nothing.
#include <cmath>
#include <string>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "draw/graphic_functions.h"
#include "skeleton/skeleton_kit.h"
#include "visual/skeleton_sprite.h"
#include "visual/sprite.h"

namespace {

// Script-callable functions for skeletal animation, each reading its arguments from `arg` and
// writing its answer into `result`. Most fetch the calling instance's skeleton state through
// `State`, put a default in `result` first and return early when there is no state, so the default
// is what the script sees on failure. The list and hand-drawing functions start from a sprite
// index instead and go through `SkeletonOf`. Bounds queries refresh the bounds before reading
// them, since polygon counts and extents come from that refresh. The two registration functions at
// the end bind script names to these functions.
inline float F(RValue* a, int i) { return VXGF(a, i); }
inline int32_t I(RValue* a, int i) { return VXGI32(a, i); }

// The pointer may be null, and callers test it before use. The functions below rely on this one
// lookup to tell a skeleton instance from any other.
CSkeletonInstance* State(CInstance* self) { return Skeleton_InstanceState(self); }

void Text(RValue& result, const std::string& text) { RValue_MakeString(&result, text.c_str()); }

// The skeleton sprite of argument 0, or null.
CSkeletonSprite* SkeletonOf(RValue* arg) {
  // The kind is tested before the skeleton pointer, and the pointer before `IsValid()`, so a plain
  // bitmap sprite or a skeleton that is not valid ends as null without being dereferenced.
  CSprite* s = Sprite_Get(I(arg, 0));
  return s && s->kind == SPRITE_SKELETON && s->skeleton && s->skeleton->IsValid() ? s->skeleton : nullptr;
}

// Reports the error itself, so a caller only has to stop on false. Code that wants a silent test
// calls `Ds_Exists` directly, as `F_SkeletonSlotData` does.
bool ListExists(int32_t list) {
  if (Ds_Exists(list, DS_TYPE_LIST)) return true;
  Error_Report("Data structure with index does not exist.", false);
  return false;
}

// The list family: a skeleton sprite and a list, else the error naming the builtin.
template <void (CSkeletonSprite::*List)(int32_t) const>
void ListBuiltin(RValue& result, RValue* arg, const char* notSkeleton) {
  // The result stays -1 on every path through here, even when the list was filled. A builtin that
  // needs to signal success must overwrite it afterwards.
  RValue_MakeReal(&result, -1);
  CSkeletonSprite* s = SkeletonOf(arg);
  // The sprite is checked before the list, so a call with both arguments wrong reports the sprite
  // error alone.
  if (!s) {
    Error_Report(notSkeleton, false);
    return;
  }
  const int32_t list = I(arg, 1);
  if (ListExists(list)) (s->*List)(list);
}

BUILTIN(F_SkeletonAnimationList) {
  ListBuiltin<&CSkeletonSprite::ListAnimations>(result, arg, "skeleton_animation_list: Sprite is not a Skeleton");
}
BUILTIN(F_SkeletonSkinList) {
  ListBuiltin<&CSkeletonSprite::ListSkins>(result, arg, "skeleton_skin_list: Sprite is not a Skeleton");
}
BUILTIN(F_SkeletonBoneList) {
  ListBuiltin<&CSkeletonSprite::ListBones>(result, arg, "skeleton_skin_list: Sprite is not a Skeleton");
}
BUILTIN(F_SkeletonSlotList) {
  ListBuiltin<&CSkeletonSprite::ListSlots>(result, arg, "skeleton_skin_list: Sprite is not a Skeleton");
}
BUILTIN(F_SkeletonSlotData) {
  ListBuiltin<&CSkeletonSprite::ListSlotData>(result, arg, "skeleton_slot_map: Sprite is not a Skeleton");
  // `ListBuiltin` returns nothing, so both conditions are tested again to learn whether the list
  // was filled. `Ds_Exists` is used here rather than `ListExists` so that a missing list is not
  // reported a second time.
  if (SkeletonOf(arg) && Ds_Exists(I(arg, 1), DS_TYPE_LIST)) RValue_MakeReal(&result, 1);
}
// Takes the slot data from the calling instance's state rather than from a sprite, so the list is
// argument 0 here and not argument 1. The result becomes 1 only after the list has been handed
// over.
BUILTIN(F_SkeletonSlotDataInstance) {
  RValue_MakeReal(&result, -1);
  CSkeletonInstance* s = State(self);
  if (!s) return;
  const int32_t list = I(arg, 0);
  if (!ListExists(list)) return;
  s->ListSlotData(list);
  RValue_MakeReal(&result, 1);
}

// ---- animations and tracks ----------------------------------------------------------------
BUILTIN(F_SkeletonAnimationSet) {
  // Failure is 0 here, while the extended form below answers -1 when there is no state. Scripts
  // can tell the two apart, so the defaults are not interchangeable.
  RValue_MakeReal(&result, 0);
  CSkeletonInstance* s = State(self);
  if (!s) return;
  s->SetAnimation(VXGS(arg, 0));
  // The instance's `imageIndex` and the frame of track 0 are reset together. Resetting one alone
  // would leave the new animation starting at a position carried over from the old one.
  self->imageIndex = 0;
  s->SetAnimationFrame(0, 0);
  RValue_MakeReal(&result, 1);
}

BUILTIN(F_SkeletonAnimationSetExt) {
  RValue_MakeReal(&result, -1);
  CSkeletonInstance* s = State(self);
  if (!s) return;
  const char* name = VXGS(arg, 0);
  const int32_t track = I(arg, 1);
  s->SetTrackAnimation(name, track);
  // Only track 0 is tied to `imageIndex`. Setting an animation on track 1, for example, leaves the
  // instance's frame and the running base animation where they were.
  if (track == 0) {
    self->imageIndex = 0;
    s->SetAnimationFrame(0, 0);
  }
  RValue_MakeReal(&result, 1);
}

BUILTIN(F_SkeletonAnimationGet) {
  CSkeletonInstance* s = State(self);
  // One function serves two script names: `skeleton_animation_get` passes no argument and reads
  // track 0, while `skeleton_animation_get_ext` passes the track. `argc` must be checked before
  // `arg[0]` is touched.
  const int track = argc == 1 ? I(arg, 0) : 0;
  Text(result, s ? s->GetTrackAnimationName(track) : std::string());
}

BUILTIN(F_SkeletonAnimationMix) {
  RValue_MakeReal(&result, -1);
  CSkeletonInstance* s = State(self);
  if (!s) return;
  s->SetMix(VXGS(arg, 0), VXGS(arg, 1), F(arg, 2));
  RValue_MakeReal(&result, 1);
}

BUILTIN(F_SkeletonAnimationClear) {
  RValue_MakeReal(&result, 0);
  // The result is 0 whether or not a track was cleared, so a script cannot use it to detect a
  // missing skeleton.
  if (CSkeletonInstance* s = State(self)) s->ClearTrack(I(arg, 0));
}

BUILTIN(F_SkeletonAnimationGetDuration) {
  CSkeletonInstance* s = State(self);
  RValue_MakeReal(&result, s ? s->GetAnimationDuration(VXGS(arg, 0)) : 0.0);
}

BUILTIN(F_SkeletonAnimationGetFrames) {
  CSkeletonInstance* s = State(self);
  RValue_MakeReal(&result, s ? s->GetAnimationFrameCount(VXGS(arg, 0)) : 0.0);
}

BUILTIN(F_SkeletonAnimationGetFrame) {
  CSkeletonInstance* s = State(self);
  // -1 marks missing state, since 0 is itself a possible frame.
  RValue_MakeReal(&result, s ? s->GetTrackFrame(I(arg, 0)) : -1.0);
}

BUILTIN(F_SkeletonAnimationSetFrame) {
  RValue_MakeReal(&result, 0);
  if (CSkeletonInstance* s = State(self)) s->SetAnimationFrame(I(arg, 0), F(arg, 1));
}

// ---- skins and attachments ----------------------------------------------------------------
BUILTIN(F_SkeletonSkinSet) {
  RValue_MakeReal(&result, -1);
  CSkeletonInstance* s = State(self);
  if (!s) return;
  s->SetSkin(VXGS(arg, 0));
  RValue_MakeReal(&result, 1);
}

BUILTIN(F_SkeletonSkinGet) {
  CSkeletonInstance* s = State(self);
  Text(result, s ? s->GetSkinName() : std::string());
}

// The answer is an empty string when the instance has no skeleton state; otherwise the state looks
// the name up by the slot given in argument 0.
BUILTIN(F_SkeletonAttachmentGet) {
  CSkeletonInstance* s = State(self);
  Text(result, s ? s->GetAttachmentName(VXGS(arg, 0)) : std::string());
}

BUILTIN(F_SkeletonAttachmentSet) {
  RValue_MakeReal(&result, -1);
  CSkeletonInstance* s = State(self);
  if (!s) return;
  // Copied into a string because argument 1 may be read through `VXGS` as well, and the slot name
  // is needed until the last call.
  const std::string slot = VXGS(arg, 0);
  std::string name;
  bool named = false;
  // The second argument is either an attachment name or a sprite index. The value's kind decides,
  // so the text "5" is taken as a name and the number 5 as a sprite.
  if (arg[1].Kind() == VALUE_STRING) {
    name = VXGS(arg, 1);
    named = true;
  } else {
    const int32_t index = I(arg, 1);
    // An index without a sprite leaves `named` false, and the slot is then given a null name at
    // the end instead of an empty one.
    if (CSprite* sprite = Sprite_Exists(index) ? Sprite_Get(index) : nullptr) {
      name = sprite->name ? sprite->name : "";
      // The sprite's name doubles as the attachment's name, so a second call with the same sprite
      // and slot finds the first attachment and does not build another. A new one uses frame 0,
      // the sprite's own origin, scale 1, no rotation, and full white and alpha.
      if (!s->HasAttachment(slot.c_str(), name.c_str()))
        s->CreateSpriteAttachment(name.c_str(), sprite, 0, float(sprite->xOrigin), float(sprite->yOrigin), 1, 1, 0,
                                  0xFFFFFFFFu, 1.0f);
      named = true;
    }
  }
  s->SetAttachment(slot.c_str(), named ? name.c_str() : nullptr, false);
  RValue_MakeReal(&result, 1);
}

// Shared body of the plain and coloured create builtins. Arguments 0 to 7 have the same meaning in
// both, so colour and alpha come in as parameters and this code never reads past argument 7.
void AttachmentCreate(RValue& result, CInstance* self, RValue* arg, uint32_t colour, float alpha) {
  RValue_MakeReal(&result, -1);
  CSkeletonInstance* s = State(self);
  if (!s) return;
  const std::string name = VXGS(arg, 0);
  const int32_t index = I(arg, 1), frame = I(arg, 2);
  // A missing sprite or a negative frame fails quietly with -1; only a sprite of the wrong kind
  // gets a console message below. The existence test also has to come before `sprite->kind` is
  // read.
  if (!Sprite_Exists(index) || frame < 0) return;
  CSprite* sprite = Sprite_Get(index);
  if (sprite->kind != SPRITE_BITMAP) {
    OutputConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                          sprite->name ? sprite->name : "<undefined>");
    return;
  }
  s->CreateSpriteAttachment(name.c_str(), sprite, frame, F(arg, 3), F(arg, 4), F(arg, 5), F(arg, 6), F(arg, 7),
                            colour, alpha);
  RValue_MakeReal(&result, 1);
}

BUILTIN(F_SkeletonAttachmentCreate) { AttachmentCreate(result, self, arg, 0xFFFFFFFFu, 1.0f); }
BUILTIN(F_SkeletonAttachmentCreateColour) {
  // Arguments 8 and 9 exist only for the coloured names, which are registered with ten arguments;
  // the plain form is registered with eight and passes constants instead.
  AttachmentCreate(result, self, arg, uint32_t(I(arg, 8)), F(arg, 9));
}

BUILTIN(F_SkeletonCollisionDrawSet) {
  RValue_MakeReal(&result, -1);
  CSkeletonInstance* s = State(self);
  if (!s) return;
  // Only stores a flag in the instance's state; nothing is drawn by this call.
  s->drawCollision = VXGB(arg, 0);
  RValue_MakeReal(&result, 1);
}

// ---- bones and slots ----------------------------------------------------------------------
template <bool (CSkeletonInstance::*Op)(const char*, int32_t)>
void BoneMap(RValue& result, CInstance* self, RValue* arg) {
  // Three answers are possible: -1 without skeleton state, 0 when the operation returned false,
  // and 1 when it succeeded. Testing the result for plain truth would therefore count -1 as a hit.
  RValue_MakeReal(&result, -1);
  CSkeletonInstance* s = State(self);
  if (!s) return;
  const std::string bone = VXGS(arg, 0);
  RValue_MakeReal(&result, (s->*Op)(bone.c_str(), I(arg, 1)) ? 1 : 0);
}
// Same steps as `BoneMap`. A separate template is needed because a pointer to a const member
// function is a different type and cannot bind to the non-const parameter.
template <bool (CSkeletonInstance::*Op)(const char*, int32_t) const>
void BoneMapConst(RValue& result, CInstance* self, RValue* arg) {
  RValue_MakeReal(&result, -1);
  CSkeletonInstance* s = State(self);
  if (!s) return;
  const std::string bone = VXGS(arg, 0);
  RValue_MakeReal(&result, (s->*Op)(bone.c_str(), I(arg, 1)) ? 1 : 0);
}

BUILTIN(F_SkeletonBoneDataGet) { BoneMapConst<&CSkeletonInstance::GetBoneData>(result, self, arg); }
BUILTIN(F_SkeletonBoneDataSet) { BoneMap<&CSkeletonInstance::SetBoneData>(result, self, arg); }
BUILTIN(F_SkeletonBoneStateGet) { BoneMapConst<&CSkeletonInstance::GetBoneState>(result, self, arg); }
BUILTIN(F_SkeletonBoneStateSet) { BoneMap<&CSkeletonInstance::SetBoneState>(result, self, arg); }

BUILTIN(F_SkeletonSlotColourGet) {
  CSkeletonInstance* s = State(self);
  RValue_MakeReal(&result, s ? s->GetSlotColour(VXGS(arg, 0)) : -1.0);
}

BUILTIN(F_SkeletonSlotColourSet) {
  RValue_MakeReal(&result, -1);
  CSkeletonInstance* s = State(self);
  if (!s) return;
  // The name is copied before the colour and alpha arguments are read, so it does not depend on
  // the pointer returned by `VXGS` staying valid.
  const std::string slot = VXGS(arg, 0);
  s->SetSlotColour(slot.c_str(), uint32_t(I(arg, 1)), F(arg, 2));
  RValue_MakeReal(&result, 1);
}

BUILTIN(F_SkeletonSlotAlphaGet) {
  CSkeletonInstance* s = State(self);
  // -1 lies outside the usual 0 to 1 range of an alpha, so it can mark missing state.
  RValue_MakeReal(&result, s ? s->GetSlotAlpha(VXGS(arg, 0)) : -1.0);
}

// ---- bounds -------------------------------------------------------------------------------
BUILTIN(F_SkeletonGetMinMax) {
  double box[4] = {0, 0, 0, 0};
  CSkeletonInstance* s = State(self);
  if (s && s->skeleton) {
    // Must run before the polygons are looked at, or the answer would describe an earlier pose.
    s->UpdateBounds();
    // With no polygons the box stays at four zeros, the same answer as for an instance without a
    // skeleton, and the stored extents are not read.
    if (!s->bounds->polygons.empty()) {
      box[0] = s->bounds->minX;
      box[1] = s->bounds->minY;
      box[2] = s->bounds->maxX;
      box[3] = s->bounds->maxY;
    }
  }
  RValue_MakeRealArray(&result, 4, box);
}

BUILTIN(F_SkeletonGetNumBounds) {
  CSkeletonInstance* s = State(self);
  if (!s || !s->skeleton) {
    RValue_MakeReal(&result, 0);
    return;
  }
  s->UpdateBounds();
  RValue_MakeReal(&result, double(s->bounds->polygons.size()));
}

BUILTIN(F_SkeletonGetBounds) {
  CSkeletonInstance* s = State(self);
  const int32_t index = I(arg, 0);
  // The refresh comes before the range test because the test compares `index` with the refreshed
  // polygon count.
  if (s && s->skeleton) s->UpdateBounds();
  // The negative test precedes the cast to `size_t`. The fallback array keeps the layout of a real
  // answer, a point count of 0 and an empty name, so a script can read entries 0 and 1 without
  // checking first.
  if (!s || !s->skeleton || index < 0 || size_t(index) >= s->bounds->polygons.size()) {
    const double values[2] = {0, 0};
    const char* const texts[2] = {nullptr, ""};
    RValue_MakeMixedArray(&result, 2, values, texts);
    return;
  }
  const std::vector<float>& p = s->bounds->polygons[size_t(index)];
  // Each polygon is a flat run of x and y values, so halving its size gives the points.
  const size_t n = p.size() / 2;
  // The layout is point count, box name, then the coordinates. A box with 4 points has 8 floats,
  // giving 10 entries: values[0] is 4, texts[1] is the name, and values[2] to values[9] are x0,
  // y0, x1, y1 and so on. Entries that hold numbers keep a null text.
  std::vector<double> values(2 * n + 2, 0.0);
  std::vector<const char*> texts(2 * n + 2, nullptr);
  values[0] = double(n);
  // `boxes` is indexed in step with `polygons`, so the two must stay in the same order. The
  // pointer is borrowed from the box's own string.
  texts[1] = s->bounds->boxes[size_t(index)]->name.c_str();
  for (size_t i = 0; i < 2 * n; ++i) values[2 + i] = p[i];
  RValue_MakeMixedArray(&result, int(values.size()), values.data(), texts.data());
}

BUILTIN(F_SkeletonFindSlot) {
  RValue_MakeReal(&result, -1);
  CSkeletonInstance* s = State(self);
  if (!s) return;
  const float px = F(arg, 0), py = F(arg, 1);
  const int32_t list = I(arg, 2);
  if (!ListExists(list)) return;
  CSprite* sprite = Sprite_Get(self->spriteIndex);
  if (!sprite || !sprite->skeleton) return;
  const float length = s->GetAnimationFrames(sprite, 0);
  float frame = self->imageIndex;
  // Wraps the frame into the animation's length. With a length of 10, frame 23.5 gives 2.35 - 2 =
  // 0.35, hence 3.5; frame -2 gives -0.2 + 1 = 0.8, hence 8, because `floor` rounds downwards. A
  // length of 0 skips this and avoids dividing by zero.
  if (length > 0) frame = float((double(frame) / length - std::floor(double(frame) / length)) * length);
  sprite->skeleton->FindSlotsAt(self, nullptr, nullptr, frame, self->x, self->y, self->imageXScale,
                                self->imageYScale, self->imageAngle, px, py, list);
  // 1 means the search was carried out, not that a slot was found; the script has to look at the
  // list for that.
  RValue_MakeReal(&result, 1);
}

// ---- drawing ------------------------------------------------------------------------------
// An optional name: a string argument, else none (the first animation, the default skin).
const char* NameOr(RValue* arg, int i, std::string& keep) {
  // A number is not converted to text, so passing 0 or -1 selects none. The returned pointer
  // belongs to `keep`, which the caller must hold until the draw call is over, with a separate
  // string for each name.
  if (arg[i].Kind() != VALUE_STRING) return nullptr;
  keep = VXGS(arg, i);
  return keep.c_str();
}

BUILTIN(F_DrawSkeleton) {
  RValue_MakeReal(&result, -1);
  CSkeletonSprite* s = SkeletonOf(arg);
  if (!s) return;
  std::string a, k;
  const char* animation = NameOr(arg, 1, a);
  const char* skin = NameOr(arg, 2, k);
  // The calling instance is passed along only when its own sprite is the one being drawn. For any
  // other sprite the draw gets null, so the state of an unrelated skeleton is not mixed in.
  CInstance* instance = self && self->spriteIndex == I(arg, 0) ? self : nullptr;
  s->DrawWithAnimation(animation, skin, float(I(arg, 3)), F(arg, 4), F(arg, 5), F(arg, 6), F(arg, 7), F(arg, 8),
                       uint32_t(I(arg, 9)), F(arg, 10), instance);
}

// Differs from `F_DrawSkeleton` in argument 3, which stays fractional here instead of being read
// as a whole frame number, and in not involving the calling instance.
BUILTIN(F_DrawSkeletonTime) {
  RValue_MakeReal(&result, -1);
  CSkeletonSprite* s = SkeletonOf(arg);
  if (!s) return;
  std::string a, k;
  const char* animation = NameOr(arg, 1, a);
  const char* skin = NameOr(arg, 2, k);
  s->DrawAtTime(animation, skin, F(arg, 3), F(arg, 4), F(arg, 5), F(arg, 6), F(arg, 7), F(arg, 8),
                uint32_t(I(arg, 9)), F(arg, 10));
}

BUILTIN(F_DrawSkeletonCollision) {
  RValue_MakeReal(&result, -1);
  CSkeletonSprite* s = SkeletonOf(arg);
  if (!s) return;
  std::string a;
  const char* animation = NameOr(arg, 1, a);
  s->DrawCollision(animation, F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), F(arg, 6), F(arg, 7),
                   Sprite_Get(I(arg, 0)));
}

BUILTIN(F_DrawSkeletonInstance) {
  RValue_MakeReal(&result, -1);
  const int32_t id = I(arg, 0);
  // The state and sprite come from the instance named in argument 0, not from the caller. Failures
  // go to the debug console and the script carries on.
  CInstance* instance = Instance_Find(id);
  if (!instance) {
    DebugConsole->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
    return;
  }
  CSkeletonInstance* state = Skeleton_InstanceState(instance);
  CSprite* sprite = Sprite_Get(instance->spriteIndex);
  // State and sprite are both needed: the sprite's skeleton does the drawing, and the instance's
  // state is what it draws with.
  if (!state || !sprite || sprite->kind != SPRITE_SKELETON || !sprite->skeleton) {
    DebugConsole->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
    return;
  }
  std::string a, k;
  const char* animation = NameOr(arg, 1, a);
  const char* skin = NameOr(arg, 2, k);
  sprite->skeleton->DrawForInstance(state, animation, skin, F(arg, 3), F(arg, 4), F(arg, 5), F(arg, 6), F(arg, 7),
                                    F(arg, 8), uint32_t(I(arg, 9)), F(arg, 10));
}

}  // namespace

// The last number of each row is the argument count. The functions index `arg` directly, so it
// must cover the highest index read: `draw_skeleton` reads up to argument 10 and is registered
// with 11.
void Skeleton_RegisterBuiltins() {
  Function_Add("skeleton_animation_set", F_SkeletonAnimationSet, 1);
  Function_Add("skeleton_animation_get", F_SkeletonAnimationGet, 0);
  Function_Add("skeleton_animation_mix", F_SkeletonAnimationMix, 3);
  Function_Add("skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2);
  Function_Add("skeleton_animation_get_ext", F_SkeletonAnimationGet, 1);
  Function_Add("skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1);
  Function_Add("skeleton_animation_get_frames", F_SkeletonAnimationGetFrames, 1);
  Function_Add("skeleton_animation_clear", F_SkeletonAnimationClear, 1);
  Function_Add("skeleton_skin_set", F_SkeletonSkinSet, 2);
  Function_Add("skeleton_skin_get", F_SkeletonSkinGet, 2);
  Function_Add("skeleton_attachment_set", F_SkeletonAttachmentSet, 2);
  Function_Add("skeleton_attachment_get", F_SkeletonAttachmentGet, 2);
  Function_Add("skeleton_attachment_create", F_SkeletonAttachmentCreate, 8);
  Function_Add("skeleton_attachment_create_colour", F_SkeletonAttachmentCreateColour, 10);
  Function_Add("skeleton_attachment_create_color", F_SkeletonAttachmentCreateColour, 10);
  Function_Add("skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1);
  Function_Add("skeleton_bone_data_get", F_SkeletonBoneDataGet, 2);
  Function_Add("skeleton_bone_data_set", F_SkeletonBoneDataSet, 2);
  Function_Add("skeleton_bone_state_get", F_SkeletonBoneStateGet, 2);
  Function_Add("skeleton_bone_state_set", F_SkeletonBoneStateSet, 2);
  Function_Add("draw_skeleton", F_DrawSkeleton, 11);
  Function_Add("draw_skeleton_time", F_DrawSkeletonTime, 11);
  Function_Add("draw_skeleton_instance", F_DrawSkeletonInstance, 11);
  Function_Add("draw_skeleton_collision", F_DrawSkeletonCollision, 9);
}

// The colour rows appear under both spellings and share one function, so a change to either
// function affects both names.
void Skeleton_RegisterListBuiltins() {
  Function_Add("skeleton_animation_list", F_SkeletonAnimationList, 2);
  Function_Add("skeleton_skin_list", F_SkeletonSkinList, 2);
  Function_Add("skeleton_bone_list", F_SkeletonBoneList, 2);
  Function_Add("skeleton_slot_list", F_SkeletonSlotList, 2);
  Function_Add("skeleton_slot_data", F_SkeletonSlotData, 2);
  Function_Add("skeleton_slot_data_instance", F_SkeletonSlotDataInstance, 1);
  Function_Add("skeleton_slot_colour_set", F_SkeletonSlotColourSet, 3);
  Function_Add("skeleton_slot_color_set", F_SkeletonSlotColourSet, 3);
  Function_Add("skeleton_slot_colour_get", F_SkeletonSlotColourGet, 1);
  Function_Add("skeleton_slot_color_get", F_SkeletonSlotColourGet, 1);
  Function_Add("skeleton_slot_alpha_get", F_SkeletonSlotAlphaGet, 1);
  Function_Add("skeleton_animation_get_frame", F_SkeletonAnimationGetFrame, 1);
  Function_Add("skeleton_animation_set_frame", F_SkeletonAnimationSetFrame, 2);
  Function_Add("skeleton_get_minmax", F_SkeletonGetMinMax, 0);
  Function_Add("skeleton_get_num_bounds", F_SkeletonGetNumBounds, 0);
  Function_Add("skeleton_get_bounds", F_SkeletonGetBounds, 1);
  Function_Add("skeleton_find_slot", F_SkeletonFindSlot, 3);
}
