// Our skeletal-animation runtime: bones with local transforms and world matrices, slots
// showing attachments (region, mesh with plain or weighted vertices, bounding box,
// clipping, point, path), skins, IK / transform / path constraints, animations of
// rotate / translate / scale / shear / colour / attachment / draw-order timelines and of
// the constraints' mixes, softness, positions and spacings, with events, an animation
// state of tracks with mixing, and the bounding polygons of a pose.
// Skeletons are read from JSON text (json-c) over a texture atlas read from its text form.
//
// Skeleton space is y-up with angles in degrees counter-clockwise; `g_Skeleton.yDown`
// mirrors the world so the same data lands the right way up on a y-down screen. Nothing here draws or
// owns a GPU texture: an atlas asks its hooks to make and free page textures.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace skel {

// The runtime's one setting shared by every skeleton.
struct SkeletonState {
  // Mirrors skeleton space's y axis in the world transforms (a y-down screen); false (y-up)
  // at start. The drawing and posing callers above set it before they pose; tests set both.
  bool yDown = false;
};
extern SkeletonState g_Skeleton;

struct Colour {
  float r = 1, g = 1, b = 1, a = 1;
};

// ---- atlas ---------------------------------------------------------------------------------
struct AtlasPage {
  std::string name;
  int width = 0, height = 0;
  int texture = -1;  // made by the hooks
  // "repeat: x | y | xy": texture coordinates past the page wrap around on that axis
  // (meshes that tile their image); otherwise they stop at the page's edge.
  bool repeatX = false, repeatY = false;
};

struct AtlasRegion {
  std::string name;
  int page = 0;
  int x = 0, y = 0, width = 0, height = 0;
  int originalWidth = 0, originalHeight = 0;
  float offsetX = 0, offsetY = 0;
  bool rotate = false;
  float u = 0, v = 0, u2 = 0, v2 = 0;
};

struct AtlasHooks {
  // The page's texture from `path` (directory + page name); sets its texture and size.
  void (*createPage)(AtlasPage& page, const std::string& path, void* context) = nullptr;
  void (*disposePage)(AtlasPage& page, void* context) = nullptr;
  void* context = nullptr;
};

class Atlas {
public:
  ~Atlas();
  // Reads the text form: pages (a name line, then "key: value" lines) and their regions
  // (a name line, then indented "key: value" lines). Null with `error` when malformed.
  static std::unique_ptr<Atlas> Parse(const char* text, size_t length, const std::string& directory,
                                      const AtlasHooks& hooks, std::string* error);
  // A one-page, one-region atlas over an existing texture (attachments made from sprites).
  static std::unique_ptr<Atlas> Single(const std::string& regionName, int texture, int textureWidth,
                                       int textureHeight, const AtlasRegion& region);
  const AtlasRegion* FindRegion(const std::string& name) const;

  std::vector<AtlasPage> pages;
  std::vector<AtlasRegion> regions;
  AtlasHooks hooks;
};

// ---- attachments, skins, bones and slots of the data ---------------------------------------
enum class AttachmentType { Region, BoundingBox, Mesh, Path, Point, Clipping };

struct Attachment {
  AttachmentType type = AttachmentType::Region;
  std::string name, path;
  Colour colour;
  // Region: placement on its bone and size; the quad's corners (bottom-left, top-left,
  // top-right, bottom-right) relative to the bone after UpdateOffset.
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
  float offset[8] = {};
  float uvs[8] = {};
  int texture = -1;  // its page's texture
  bool repeatX = false, repeatY = false;  // its page's
  const AtlasRegion* region = nullptr;
  // Bounding box, mesh, clipping, path: bone-relative points (x, y pairs), or when
  // weighted, (x, y, weight) per influencing bone with `weightBones` holding for each
  // vertex its bone count and then those bones' indices.
  std::vector<float> vertices;
  std::vector<int> weightBones;
  int vertexCount = 0;
  std::vector<float> regionUVs, meshUVs;  // mesh: per vertex, in the region and on the page
  std::vector<uint16_t> triangles;
  int endSlot = -1;  // clipping: the last slot it clips
  bool closed = false;  // path: the last point joins the first

  void UpdateOffset();    // region
  void UpdateMeshUVs();   // mesh: page coordinates from the region's
  // World points of the attachment on its slot's bone (region: 4 corners; others: its
  // vertices, a weighted vertex blended from the world transforms of its bones).
  void WorldVertices(const std::vector<struct Bone>& bones, int bone, std::vector<float>& out) const;
};

struct Skin {
  std::string name;
  std::map<std::pair<int, std::string>, Attachment> attachments;  // (slot, name)
  Attachment* Find(int slot, const std::string& name);
  const Attachment* Find(int slot, const std::string& name) const;
};

// What a bone takes from its parent's world transform besides its position (which always
// follows the parent): everything (Normal); nothing, so its rotation, scale and shear are
// its own in skeleton space (OnlyTranslation); the parent's scale but not its rotation or
// mirroring (NoRotationOrReflection); the parent's rotation but not its scale, keeping or
// dropping its mirroring (NoScale, NoScaleOrReflection). The skeleton's own placement
// (its flip and the y-down mirror) applies to every bone whatever the mode.
enum class Inherit { Normal, OnlyTranslation, NoRotationOrReflection, NoScale, NoScaleOrReflection };

// Shear turns the bone's x axis by shearX and its y axis by shearY (degrees), on top of
// its rotation: the axes of a sheared bone are no longer at right angles.
struct BoneData {
  std::string name;
  int parent = -1;
  float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
  Inherit inherit = Inherit::Normal;
};

enum BlendMode { BLEND_NORMAL = 0, BLEND_ADDITIVE = 1, BLEND_MULTIPLY = 2, BLEND_SCREEN = 3 };

struct SlotData {
  std::string name;
  int bone = 0;
  Colour colour;
  Colour dark;
  bool hasDark = false;
  std::string attachmentName;  // empty: none
  int blendMode = BLEND_NORMAL;
};

struct EventData {
  std::string name;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

struct Event {
  const EventData* data = nullptr;
  float time = 0;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
  bool hasString = false;
};

// ---- animations ----------------------------------------------------------------------------
// The constraint timelines key a constraint's live values: IkMix (mix, softness, bend,
// compress, stretch; the last three held), TransformMix (rotate, translate, scale and
// shear mixes), PathPosition, PathSpacing and PathMix (rotate and translate mixes).
enum class TimelineType {
  Rotate, Translate, Scale, Shear, Colour, Attachment, Event, DrawOrder, IkMix, TransformMix, PathPosition,
  PathSpacing, PathMix
};

// A key's Bezier curve runs from (0, 0) to (1, 1) through its two control points; it is
// sampled at this many evenly spaced points between the ends, and read by straight lines
// between the samples.
constexpr int kCurveSamples = 9;

struct Timeline {
  TimelineType type = TimelineType::Rotate;
  int target = 0;  // bone, slot or constraint
  std::vector<float> times;
  std::vector<float> values;       // per key: as many as the type has (1 for rotate, 4 for colour, ...)
  std::vector<uint8_t> stepped;    // per key: hold until the next key
  // Per key: -1 when the way to the next key is even in time, else where its Bezier
  // curve's samples start in `curves` (kCurveSamples points of (time, amount), both as
  // fractions of the way between the two keys).
  std::vector<int32_t> curve;
  std::vector<float> curves;
  std::vector<std::string> names;  // attachment keys ("" clears)
  std::vector<Event> events;       // event keys, by time
  std::vector<std::vector<int>> orders;  // draw-order keys: slot indices (empty: setup order)
};

struct Animation {
  std::string name;
  float duration = 0;
  std::vector<Timeline> timelines;
};

// Turns one bone, or a parent and child, so the chain's end reaches the target bone.
// One bone: `stretch` lengthens it (its x scale) to reach a target beyond its tip,
// `compress` shortens it for a nearer one, `uniform` scales y with x. Two bones: the
// chain bends within its reach whatever the parent's scale and shear; `softness` (a
// distance) eases it out of the last stretch of its reach instead of snapping straight,
// and `stretch` lengthens the parent when the target lies beyond the chain's reach.
struct IkConstraintData {
  std::string name;
  int order = 0;
  std::vector<int> bones;  // one, or parent then child
  int target = 0;
  float mix = 1, softness = 0;
  int bendDirection = 1;  // 1 bends counter-clockwise in skeleton space, -1 clockwise
  bool compress = false, stretch = false, uniform = false;
};

// Moves each bone's world transform toward the target's (plus offsets) by the mixes;
// the shear mix brings the angle between the bone's axes to the target's.
struct TransformConstraintData {
  std::string name;
  int order = 0;
  std::vector<int> bones;
  int target = 0;
  float rotateMix = 1, translateMix = 1, scaleMix = 1, shearMix = 1;
  float offsetRotation = 0, offsetX = 0, offsetY = 0, offsetScaleX = 0, offsetScaleY = 0, offsetShearY = 0;
};

enum class SpacingMode { Length, Fixed, Percent };
enum class RotateMode { Tangent, Chain, ChainScale };

// Places the bones along the target slot's path attachment (a cubic Bezier chain): the
// first at `position` (a length, or a fraction of the path), each next one a gap further
// along: `spacing` as a length, as a fraction of the path, or (Length) the bone's own
// length plus `spacing`. Each bone turns to the path's direction where it sits (Tangent),
// or toward the next bone's place (Chain), also stretching its length to reach it
// (ChainScale).
struct PathConstraintData {
  std::string name;
  int order = 0;
  std::vector<int> bones;
  int target = 0;  // slot
  bool percentPosition = false;
  SpacingMode spacingMode = SpacingMode::Length;
  RotateMode rotateMode = RotateMode::Tangent;
  float position = 0, spacing = 0, rotateMix = 1, translateMix = 1, offsetRotation = 0;
};

struct SkeletonData {
  std::vector<BoneData> bones;
  std::vector<IkConstraintData> ik;
  std::vector<TransformConstraintData> transforms;
  std::vector<PathConstraintData> paths;
  std::vector<SlotData> slots;
  std::vector<std::unique_ptr<Skin>> skins;
  Skin* defaultSkin = nullptr;
  std::vector<EventData> events;
  std::vector<Animation> animations;

  int FindBone(const std::string& name) const;
  int FindSlot(const std::string& name) const;
  Skin* FindSkin(const std::string& name) const;
  const Animation* FindAnimation(const std::string& name) const;
  const EventData* FindEvent(const std::string& name) const;
};

// Reads skeleton JSON: "bones", "slots", "skins" (array or object form), "events" and
// "animations". Region and mesh attachments take their region from the atlas (by path, or
// by name). Every index and count is checked; null with `error` when the text is not such
// a skeleton.
std::unique_ptr<SkeletonData> ReadSkeletonJson(const char* text, const Atlas* atlas, std::string* error);

// ---- the posed skeleton --------------------------------------------------------------------
struct Bone {
  const BoneData* data = nullptr;
  int parent = -1;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
  // The local transform the world one was made from: the pose's, turned by constraints.
  float ax = 0, ay = 0, arotation = 0, ascaleX = 1, ascaleY = 1, ashearX = 0, ashearY = 0;
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
  float WorldRotationX() const;
  float WorldRotationY() const;
  float WorldScaleX() const;
  float WorldScaleY() const;
};

// The live values of the constraints, set to the data's by the setup pose and keyed by
// the constraint timelines.
struct IkConstraintState {
  float mix = 1, softness = 0;
  int bend = 1;
  bool compress = false, stretch = false;
};
struct TransformConstraintState {
  float rotateMix = 1, translateMix = 1, scaleMix = 1, shearMix = 1;
};
struct PathConstraintState {
  float position = 0, spacing = 0, rotateMix = 1, translateMix = 1;
};

struct Slot {
  const SlotData* data = nullptr;
  int bone = 0;
  Colour colour;
  Colour dark;
  const Attachment* attachment = nullptr;
};

class Skeleton {
public:
  explicit Skeleton(const SkeletonData* data);
  const SkeletonData* data;
  std::vector<Bone> bones;
  std::vector<Slot> slots;
  std::vector<int> drawOrder;
  std::vector<IkConstraintState> ik;  // per constraint of the data, in its order
  std::vector<TransformConstraintState> transforms;
  std::vector<PathConstraintState> paths;
  const Skin* skin = nullptr;
  Colour colour;
  float x = 0, y = 0, scaleX = 1, scaleY = 1;

  // World transforms of every bone, then the constraints in their order (each turning
  // its bones and carrying the change down to their children).
  void UpdateWorldTransform();
  // Bones and the constraints' live values to the data's.
  void SetBonesToSetupPose();
  void SetSlotsToSetupPose();
  void SetSkin(const Skin* newSkin);
  // The skin's attachment, else the data's default skin's; null when neither has it.
  const Attachment* GetAttachment(int slot, const std::string& name) const;
  int FindBone(const std::string& name) const { return data->FindBone(name); }
  int FindSlot(const std::string& name) const { return data->FindSlot(name); }
};

// A bone's world transform from its applied local one and its parent's world, as its
// inherit mode takes it.
void UpdateBoneWorld(Skeleton& skeleton, size_t bone);
// The axes (a, b, c, d) a bone's local rotation, scale and shear are set in: the parent's
// world axes, or what its inherit mode keeps of them. For the two NoScale modes these are
// the parent's axes, which point the bone the right way but do not give its scale.
void InheritedAxes(const Skeleton& skeleton, size_t bone, float axes[4]);
// The amount (0 to 1) a key's curve has reached `fraction` of the way to the next key.
float CurveAmount(const Timeline& timeline, size_t key, float fraction);
// The rotation (degrees) that a bone's world transform has in its parent's frame: its
// pose's rotation as the constraints left it.
float AppliedRotation(const Skeleton& skeleton, size_t bone);
// The constraints of the data in their order, over world transforms already made.
void ApplyConstraints(Skeleton& skeleton);

// Applies an animation at `time` (looped into its duration when `loop`), mixed over the
// current pose by alpha (1 replaces). Events between lastTime (exclusive) and time
// (inclusive) go to `fired`.
void ApplyAnimation(const Animation& animation, Skeleton& skeleton, float lastTime, float time, bool loop,
                    float alpha, std::vector<const Event*>* fired);

// ---- tracks --------------------------------------------------------------------------------
struct AnimationStateData {
  explicit AnimationStateData(const SkeletonData* d) : data(d) {}
  const SkeletonData* data;
  float defaultMix = 0;
  std::map<std::pair<const Animation*, const Animation*>, float> mixes;
  void SetMix(const Animation* from, const Animation* to, float duration);
  float GetMix(const Animation* from, const Animation* to) const;
};

struct TrackEntry {
  const Animation* animation = nullptr;
  bool loop = true;
  float trackTime = 0;
  float lastTrackTime = -1;  // -1: events at time 0 fire on the first apply
  std::unique_ptr<TrackEntry> mixingFrom;
  float mixTime = 0, mixDuration = 0;
  float AnimationTime() const;
};

enum { EVENT_START = 0, EVENT_INTERRUPT = 1, EVENT_END = 2, EVENT_COMPLETE = 3, EVENT_DISPOSE = 4,
       EVENT_EVENT = 5 };

class AnimationState {
public:
  explicit AnimationState(const AnimationStateData* d) : data(d) {}
  const AnimationStateData* data;
  std::vector<std::unique_ptr<TrackEntry>> tracks;
  void (*listener)(AnimationState* state, int track, int type, const Event* event) = nullptr;
  void* rendererObject = nullptr;

  TrackEntry* SetAnimation(int track, const Animation* animation, bool loop);
  void ClearTrack(int track);
  TrackEntry* GetCurrent(int track) const;
  void Update(float delta);
  void Apply(Skeleton& skeleton);
};

// ---- bounding polygons ---------------------------------------------------------------------
class SkeletonBounds {
public:
  std::vector<std::vector<float>> polygons;
  std::vector<const Attachment*> boxes;
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  void Update(const Skeleton& skeleton, bool updateAabb);
  bool AabbContains(float x, float y) const;
  bool ContainsPoint(float x, float y) const;  // any polygon (even-odd)
  bool IntersectsSegment(float x1, float y1, float x2, float y2) const;  // any polygon's edge
  static bool PolygonContains(const std::vector<float>& polygon, float x, float y);
  static bool PolygonIntersects(const std::vector<float>& polygon, float x1, float y1, float x2, float y2);
};

// Clips triangles against the polygon of a clipping attachment: a convex polygon as it
// is, a concave one as the triangles ear clipping cuts it into.
class SkeletonClipping {
public:
  void Start(const Slot& slot, const Attachment& clip, const std::vector<Bone>& bones);
  void EndSlot(int slotIndex);
  void End();
  bool Active() const { return active_; }
  // Clips a triangle list; the output has its own vertices, coordinates and triangles.
  void Clip(const float* vertices, const float* uvs, const uint16_t* triangles, int triangleCount);
  std::vector<float> outVertices, outUVs;
  std::vector<uint16_t> outTriangles;

private:
  bool active_ = false;
  int endSlot_ = -1;
  std::vector<float> polygon_;
  std::vector<std::vector<float>> pieces_;  // convex, counter-clockwise
};

}  // namespace skel
