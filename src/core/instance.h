// The room instance: one instance of an object placed in a room, the thing events run on.
// A CInstance is a VXObjectBase whose variable map holds the game's instance variables,
// plus the fixed fields the builtin variables read and write directly.
//
// Instances live in the instance-id table, in their object's two instance lists and, while
// active, in the room's depth-ordered list (InstanceList). Objects, pending lists,
// collisions and sprites belong to other layers; they plug in through the core's
// contracts (core/object_table.h, core/collision_tree.h, core/sprite_lookup.h ...).
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/collision_tree.h"
#include "core/instance_storage.h"
#include "core/object_base.h"

class CObject;   // the object record (runner)
class CPhysicsObject;  // the instance's body (physics)
class CInstance;
struct InstanceList;
class IValueBuffer;

// Flags word of an instance.
enum : uint32_t {
  INSTANCE_DESTROYED = 0x1,
  INSTANCE_DEACTIVATED = 0x2,
  INSTANCE_CREATED = 0x4,
  INSTANCE_BBOX_DIRTY = 0x8,
  INSTANCE_VISIBLE = 0x10,
  INSTANCE_SOLID = 0x20,
  INSTANCE_PERSISTENT = 0x40,
  INSTANCE_DESTROY_RUNNING = 0x80,
  INSTANCE_PRECISE = 0x200,
  INSTANCE_ON_LAYER = 0x400,
  INSTANCE_OUTSIDE = 0x2000,
  INSTANCE_TIMELINE_RUNNING = 0x800,
  INSTANCE_TIMELINE_LOOPS = 0x1000,
  INSTANCE_PLAIN_DRAW = 0x4000,
  INSTANCE_IN_TREE = 0x8000,
};

// The event stages' shared stamp.
struct StageState {
  // Every stage takes the current value and increments it (the scene's event stages); an
  // instance records it at creation, and a stage skips instances created after it began.
  uint64_t counter = 0;
};
extern StageState g_Stage;

// Path and timeline state, made on first use: what motion and paths (scene/motion.cpp,
// scene/path.h), the timeline stage and saves use.
struct PathTimelineState {
  int32_t pathIndex = -1;
  float pathPosition = 0.0f;
  float pathPositionPrevious = 0.0f;
  float pathSpeed = 0.0f;
  float pathScale = 1.0f;
  float pathOrientation = 0.0f;
  int32_t pathEndAction = 0;
  float pathStartX = 0.0f;
  float pathStartY = 0.0f;
  int32_t timelineIndex = -1;
  float timelinePrevPosition = 0.0f;
  float timelinePosition = 0.0f;
  float timelineSpeed = 1.0f;
};

// What an instance takes from its object record.
struct InstanceObjectInfo {
  CObject* record = nullptr;
  int32_t sprite = -1;
  int32_t mask = -1;
  int32_t depth = 0;
  uint32_t flags = 0;        // object flags: 0x1 solid, 0x2 visible, 0x4 persistent, 0x8, 0x20
  bool usesPhysics = false;
};

// The number of instance variable names: the slot count of every new instance.
void Instance_SetVariableCount(int32_t count);
int32_t Instance_VariableCount();

// The self of running code is an instance or a struct (a method called on a struct, or
// `with` over one). The interpreter and the builtins take every self as a CInstance and
// ask its kind before they touch an instance's own fields; this is the one place where a
// struct becomes a self, without a checked downcast that its type would fail.
inline CInstance* Instance_SelfOf(VXObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

class CInstance : public VXObjectBase {
public:
  CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectList);
  ~CInstance() override;

  // Instances start on a cache line (see the fields after Live()). The type itself keeps
  // its natural alignment: a struct is read as a self through a CInstance pointer
  // (Instance_SelfOf), and a stricter type alignment would make that a misaligned access.
  static void* operator new(std::size_t size) { return ::operator new(size, std::align_val_t{64}); }
  static void operator delete(void* p) noexcept { ::operator delete(p, std::align_val_t{64}); }

  void SetObject(int32_t objectIndex, bool addToObjectList);
  void SetObjectIndex(int32_t objectIndex);  // instance_change: applied at the next stage boundary
  void RelinkObject();                        // applies a pending object change
  void CopyFrom(const CInstance* source, bool addToObjectList);
  void SetDeactivated(bool deactivated);

  void SetPosition(float x, float y);
  void MoveTo(float x, float y);  // SetPosition once its caller knows the place is new
  void SetSpriteIndex(int32_t sprite);
  void DropSkeleton();  // frees the skeleton state (the sprite changes or the instance goes)
  void SetImageXScale(float v);
  void SetImageYScale(float v);
  void SetImageAngle(float v);
  void SetMaskIndex(int32_t mask);
  void SetAlarm(int32_t i, int32_t value);
  int32_t GetAlarm(int32_t i) const;
  void SetDepth(float depth);  // depth write: re-sorted at the next stage boundary
  int32_t GetImageNumber() const;
  PathTimelineState* PathTimeline();  // made on first use

  // Motion and paths (scene/motion.cpp): direction/speed and hspeed/vspeed kept in step.
  void UpdateDirectionSpeed();
  void UpdateHVSpeed();
  void SetDirection(float value);
  void SetSpeed(float value);
  void SetHSpeed(float value);
  void SetVSpeed(float value);
  void AddMotion(float dir, float amount);
  void ApplyFrictionAndGravity();
  void StartPath(int32_t path, float pathSpeed, float scale, float orientation, bool relative, int32_t endAction);
  bool AdvancePath();  // true when the step reached an end of the path while moving
  void SetPathIndex(int32_t value);
  void SetPathSpeed(float value);
  void SetPathScale(float value);
  void SetPathOrientation(float value);
  void SetPathEndAction(int32_t value);
  void SetPathStartX(float value);
  void SetPathStartY(float value);
  void SetPathPosition(float value);
  void SetPathPositionPrevious(float value);

  // Collision geometry (core/instance_collision.cpp): the instance against a shape.
  bool CollisionPoint(float px, float py, bool precise);
  bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
  bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
  bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);

  // The saved record (core/instance_record.cpp).
  void Serialise(IValueBuffer* buffer);
  bool Deserialise(IValueBuffer* buffer, bool addToObjectList);

  bool Live() const { return (instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) == 0; }

  // What a visit of code to an instance reads and writes most (its position, flags, object
  // and skeleton, beside the base's kind and slot array): one cache line, as instances are
  // allocated on one, so a `with` over many instances touches one line of each.
  float x, y;
  uint32_t instanceFlags = 0;            // the instance flags word (the base's `flags` is the object's)
  int32_t id;
  void* skeleton = nullptr;       // the skeleton state of a skeleton sprite (visual), made on demand
  CObject* object = nullptr;
  uint64_t creationStamp;
  CPhysicsObject* physicsObject = nullptr;  // the body in the room's physics world, if any
  int32_t objectIndex;
  int32_t spriteIndex = -1;
  float imageIndex = 0.0f;
  float imageSpeed = 1.0f;
  float imageXScale = 1.0f;
  float imageYScale = 1.0f;
  float imageAngle = 0.0f;
  float imageAlpha = 1.0f;
  uint32_t imageBlend = 0xFFFFFF;
  float xstart, ystart;
  float xprevious, yprevious;
  float direction = 0.0f;
  float speed = 0.0f;
  float friction = 0.0f;
  float gravityDirection = 270.0f;
  float gravity = 0.0f;
  float hspeed = 0.0f;
  float vspeed = 0.0f;
  int32_t bbox[4] = {0, 0, 0, 0};  // left, top, right, bottom
  int32_t alarm[12];
  PathTimelineState* pathTimeline = nullptr;
  void* creationCode = nullptr;    // CCode of the room's creation code for this instance
  void* preCreateCode = nullptr;
  CObject* objectBeforeChange = nullptr;
  int32_t layer = -1;
  int32_t maskIndex = -1;
  int16_t mouseState = 2;
  CInstance* next = nullptr;       // room active list
  CInstance* previous = nullptr;
  struct ListNode {
    ListNode* prev;
    ListNode* next;
    void* owner;
  } collisionCheck, changedBox;
  struct WithNode {
    WithNode* prev;
    WithNode* next;
    void* list;
    CInstance* owner;
  } withNode;
  float depth = 0.0f;
  float listDepth = 0.0f;
  float skeletonFrames = -1.0f;
  int32_t collisionPass = -1;
  bool inIdTable = false;
  InstanceList* list = nullptr;  // the room list holding it (active or deactivated)
  uint8_t pendingLists = 0;      // bits of the frame code's pending lists holding it

  // Sets or clears the plain-draw flag: set while every image transform is the identity.
  void UpdatePlainDraw();

private:
  void TakeObjectFlags(const InstanceObjectInfo& info);
};

// Inline: x and y written in place by the interpreter move an instance on nearly every
// step of a with-loop over many.
inline void CInstance::MoveTo(float nx, float ny) {
  instanceFlags |= INSTANCE_BBOX_DIRTY;
  x = nx;
  y = ny;
  g_CollisionTree.markDirty(this);
}

// The room's active list, ordered by list depth ascending from head to tail.
struct InstanceList {
  CInstance* head = nullptr;
  CInstance* tail = nullptr;
  int32_t count = 0;

  void InsertByDepth(CInstance* instance);
  void Remove(CInstance* instance);
  void Append(CInstance* instance);
  bool Contains(const CInstance* instance) const { return instance->list == this; }
};

// The instance-id table.
void Instance_Register(CInstance* instance);
void Instance_Unregister(CInstance* instance);
CInstance* Instance_Find(int32_t id);
int32_t Instance_Count();
void Instance_DeleteAll();

// The with-list.
bool WithList_AddChecked(CInstance* instance);
int32_t WithList_Drain(CInstance** out, int32_t capacity);
int32_t WithList_Count();

// The global object: holds the game's global variables in its slot array and is self and
// other of the game-start and game-end code. It is a plain script object built as an
// instance in no list and not in the id table, so code run on it may read and write
// instance fields without harm. Its slots start unset.
CInstance* GlobalObject_Create(int32_t slotCount);  // replaces any earlier one
CInstance* GlobalObject();                          // null while there is none
void GlobalObject_Release();

// The core's instance storage as the core's own instances answer them
// (slots, flags, ids, object index, the id table, the global object).
InstanceStorage Instance_CoreRows();
// Its flags row: a caller that finds this one installed reads the flags word in place.
uint32_t Instance_CoreFlags(CInstance* instance);

// The builtin variables x and y: their rows' getters and setters (no instance: nothing to
// read or write). The interpreter knows the rows by these functions and reads and writes
// a plain number there itself, as they would.
bool Instance_GetX(CInstance* self, int32_t arrayIndex, RValue* result);
bool Instance_SetX(CInstance* self, int32_t arrayIndex, RValue* value);
bool Instance_GetY(CInstance* self, int32_t arrayIndex, RValue* result);
bool Instance_SetY(CInstance* self, int32_t arrayIndex, RValue* value);
// Which coordinate a row's getter (or setter) is: 0 x, 1 y, -1 neither. Code alternates
// x and y often: the choice between them is made without a branch.
typedef bool (*InstanceVariableAccess)(CInstance* self, int32_t arrayIndex, RValue* value);
inline int Instance_AxisOfGetter(InstanceVariableAccess f) {
  const bool isX = f == Instance_GetX, isY = f == Instance_GetY;
  return (isX | isY) ? static_cast<int>(isY) : -1;
}
inline int Instance_AxisOfSetter(InstanceVariableAccess f) {
  const bool isX = f == Instance_SetX, isY = f == Instance_SetY;
  return (isX | isY) ? static_cast<int>(isY) : -1;
}
inline float Instance_Coordinate(const CInstance* i, int axis) { return axis ? i->y : i->x; }
// A number written to x (axis 0) or y (1). x and y are written on nearly every move of
// every instance: a coordinate that stays as it is ends the write here (SetPosition's own
// test, made once; an instance with a skeleton goes on, as its box follows the animation).
inline void Instance_WriteCoordinate(CInstance* i, int axis, double value) {
  const float v = static_cast<float>(value);
  const float x = i->x, y = i->y;
  if (v == (axis ? y : x) && !i->skeleton) return;
  i->MoveTo(axis ? x : v, axis ? v : y);
}
