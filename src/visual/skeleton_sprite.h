// Skeleton sprites and the skeleton state of instances. A skeleton sprite holds a texture
// atlas and skeleton data read from JSON (our runtime, src/skeleton), loaded from a pair
// of files or from its SPRT entry. An instance whose sprite is a skeleton sprite gets its
// own state on demand: a posed skeleton, an animation state of tracks and mixes, the
// bounding polygons of the pose, and region attachments made from ordinary sprites.
// Frame numbers become poses through the game's rate; drawing goes through the vertex
// batch; animation updates and events run the instance's events Other 58 and 59.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInstance;
class CSprite;
namespace skel {
class Atlas;
struct SkeletonData;
class Skeleton;
class AnimationState;
struct AnimationStateData;
class SkeletonBounds;
class SkeletonClipping;
struct Animation;
struct Attachment;
}  // namespace skel

class CSkeletonSprite {
public:
  CSkeletonSprite();  // an unreadable body: holds nothing, lastError says why
  explicit CSkeletonSprite(const char* jsonPath);
  // SPRT version 2: `pages` records {width, height, length, bytes} follow the texts.
  CSkeletonSprite(const uint8_t* data, uint32_t available, uint32_t jsonLength, uint32_t atlasLength,
                  uint32_t pageCount);
  // SPRT version 0 or 1: one encoded page image follows the texts.
  CSkeletonSprite(const uint8_t* data, uint32_t available, uint32_t jsonLength, uint32_t atlasLength,
                  uint32_t textureLength, uint32_t width, uint32_t height);
  ~CSkeletonSprite();
  CSkeletonSprite(const CSkeletonSprite&) = delete;
  CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

  bool LoadFromFiles(const std::string& name, const std::string& directory);
  bool IsValid() const { return json && data && atlas; }
  int GetPageCount() const;
  int GetPageTexture(int n) const;

  // ---- drawing (skeleton_draw.cpp) ----
  void Draw(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
  void DrawWithAnimation(const char* animation, const char* skin, float frame, float x, float y, float xscale,
                         float yscale, float angle, uint32_t colour, float alpha, CInstance* instance);
  void DrawAtTime(const char* animation, const char* skin, float time, float x, float y, float xscale, float yscale,
                  float angle, uint32_t colour, float alpha);
  void DrawForInstance(class CSkeletonInstance* source, const char* animation, const char* skin, float frame,
                       float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
  void DrawCollision(const char* animation, float frame, float x, float y, float xscale, float yscale, float angle,
                     CSprite* sprite);
  void RenderSkeleton(skel::Skeleton* skeleton, uint32_t colour, float alpha);
  static void DrawBounds(const skel::SkeletonBounds& bounds);
  void FindSlotsAt(CInstance* instance, const char* animation, const char* skin, float frame, float x, float y,
                   float xscale, float yscale, float angle, float px, float py, int32_t list);

  // ---- lists (ds_list indices) ----
  void ListAnimations(int32_t list) const;
  void ListSkins(int32_t list) const;
  void ListBones(int32_t list) const;
  void ListSlots(int32_t list) const;
  void ListSlotData(int32_t list) const;

  bool json = false;  // the JSON reader ran over the atlas
  std::unique_ptr<skel::SkeletonData> data;
  std::unique_ptr<skel::Atlas> atlas;
  std::unique_ptr<skel::SkeletonClipping> clipper;
  bool premultipliedAlpha = false;
  std::string lastError;

private:
  // The atlas, then the skeleton data over it; `report` prints the first region, page and
  // default skin (loading from files).
  bool ReadData(const char* atlasText, size_t atlasLength, const std::string& directory, const char* jsonText,
                bool report);
};

class CSkeletonInstance {
public:
  explicit CSkeletonInstance(CSkeletonSprite* sprite);
  ~CSkeletonInstance();
  CSkeletonInstance(const CSkeletonInstance&) = delete;
  CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;
  static CSkeletonInstance* CopyFrom(const CSkeletonInstance& source);

  void Pose(float frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance,
            CSprite* sprite);
  void PoseAtTime(float time, float x, float y, float xscale, float yscale, float angle);
  float GetAnimationFrames(const CSprite* sprite, int track) const;
  std::string GetTrackAnimationName(int track) const;
  float GetTrackFrame(int track) const;
  void SetAnimationFrame(int track, float frame);
  void SetAnimation(const char* name);
  bool SetTrackAnimation(const char* name, int track);
  void ClearTrack(int track);
  void SetMix(const char* from, const char* to, float duration);
  void SetSkin(const char* name);
  std::string GetSkinName() const;
  bool SetAttachment(const char* slot, const char* name, bool onlySpriteAttachments);
  std::string GetAttachmentName(const char* slot) const;
  void CreateSpriteAttachment(const char* name, CSprite* sprite, int frame, float x, float y, float xscale,
                              float yscale, float angle, uint32_t colour, float alpha);
  bool HasAttachment(const char* slot, const char* name) const;
  float GetAnimationDuration(const char* name) const;
  int GetAnimationFrameCount(const char* name) const;
  bool GetBoundingBox(float frame, float x, float y, float xscale, float yscale, float angle, int32_t box[4]);
  void ListSlotData(int32_t list) const;
  // Slot colour as 0xFFBBGGRR (4294967295 for an unknown slot); set from a colour word.
  double GetSlotColour(const char* slot) const;
  void SetSlotColour(const char* slot, uint32_t colour, float alpha);
  float GetSlotAlpha(const char* slot) const;
  // Bone maps (ds_map index): false for an unknown bone or map.
  bool GetBoneData(const char* bone, int32_t map) const;
  bool SetBoneData(const char* bone, int32_t map);
  bool GetBoneState(const char* bone, int32_t map) const;
  bool SetBoneState(const char* bone, int32_t map);
  void UpdateBounds();

  // ---- collisions against the pose ----
  bool CollisionPoint(float frame, float x, float y, float xscale, float yscale, float angle, float px, float py);
  bool CollisionLine(float frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                     float x2, float y2);
  bool CollisionRectangle(float frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                          float x2, float y2);
  bool CollisionEllipse(float frame, float x, float y, float xscale, float yscale, float angle, float l, float t,
                        float r, float b);
  bool CollisionSkeleton(float frame, float x, float y, float xscale, float yscale, float angle,
                         CSkeletonInstance* other, float otherFrame, float ox, float oy, float oxscale,
                         float oyscale, float oangle);
  bool CollisionSprite(float frame, float x, float y, float xscale, float yscale, float angle, CSprite* sprite,
                       int spriteFrame, const int32_t spriteBox[4], float sx, float sy, float sxscale,
                       float syscale, float sangle);

  float frame = 0;
  int32_t direction = 0;
  bool drawCollision = false;
  bool poseDirty = false;
  float baseScaleX = 1, baseScaleY = 1;
  std::vector<std::unique_ptr<skel::Attachment>> attachments;  // made from sprites
  std::vector<std::unique_ptr<skel::Atlas>> attachmentAtlases;
  std::unique_ptr<skel::Skeleton> skeleton;
  std::unique_ptr<skel::SkeletonBounds> bounds;
  const skel::Animation* currentAnimation = nullptr;
  std::unique_ptr<skel::AnimationStateData> stateData;
  std::unique_ptr<skel::AnimationState> state;
  const skel::SkeletonData* data = nullptr;

private:
  void Init(const skel::SkeletonData* skeletonData);  // skeleton, state and bounds over the data
};

// The instance's skeleton state, made when its sprite is a valid skeleton sprite; null
// otherwise (also without an instance).
CSkeletonInstance* Skeleton_InstanceState(CInstance* instance);
// The rate frames turn into seconds with: the room speed (30 without a room) in a game
// without layers, the game's rate in one with them; a sprite's own playback speed in
// frames per second when given.
float Skeleton_FrameRate(const CSprite* sprite);
// Errors while loading skeleton sprites and the last one's text (the start-up report).
int Skeleton_ErrorCount();
const std::string& Skeleton_LastError();
void Skeleton_NoteError(const std::string& text);
// Fills the core's rows for instance skeleton states (destroy, copy, boxes, collisions)
// and the graphics rows for atlas pages.
void Skeleton_InstallRows();
