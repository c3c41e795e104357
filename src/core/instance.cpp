// The room instance: fields, object binding, setters, lists and copies.
#include "core/instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/builtin_var.h"
#include "core/collector.h"
#include "core/collision_tree.h"
#include "core/console.h"
#include "core/instance_storage.h"
#include "core/loaded_game.h"
#include "core/memory.h"
#include "core/object_table.h"
#include "core/physics_bodies.h"
#include "core/robin_hood.h"
#include "core/rvalue.h"
#include "core/script_objects.h"
#include "core/skeleton_states.h"
#include "core/sprite_lookup.h"
#include "core/variables.h"

StageState g_Stage;

namespace {

// The instances' tables, private to this file.
struct InstanceTables {
  // Slots a new instance starts with (the game's instance variable count, >= 0): set
  // once the game's variables are known (Instance_SetVariableCount).
  int32_t variableCount;
  // Live instances by id; made on first insertion, emptied by Instance_DeleteAll.
  Hash* idTable;
  // The global object (global.* variables); null until made, freed by GlobalObject_Release.
  CInstance* globalObject;
  // The with-list: a circular list whose head node stands for the list; instances are
  // linked in through their own withNode (WithList_AddChecked).
  CInstance::WithNode withHead;
  int32_t withCount;  // nodes linked into the with-list
};
constinit InstanceTables g_instances{0, nullptr, nullptr, {&g_instances.withHead, &g_instances.withHead, nullptr, nullptr}, 0};

Hash& IdTable() {
  if (!g_instances.idTable) g_instances.idTable = new Hash(512);
  return *g_instances.idTable;
}

void MarkDirty(CInstance* i) {
  g_CollisionTree.markDirty(i);
}
void CollisionRemove(CInstance* i) {
  g_CollisionTree.remove(i);
}
bool Version2() { return g_LoadedGame.version2(); }
int32_t FrameCount(int32_t sprite) { return g_SpriteLookup.frameCount(sprite); }

bool ObjectInfo(int32_t index, InstanceObjectInfo* out) {
  *out = InstanceObjectInfo{};
  return g_ObjectTable.objectInfo(index, out) && out->record;
}

void LinkSelf(CInstance::ListNode& n, void* owner) {
  n.prev = &n;
  n.next = &n;
  n.owner = owner;
}

void WithUnlink(CInstance::WithNode& n) {
  n.prev->next = n.next;
  n.next->prev = n.prev;
  n.prev = &n;
  n.next = &n;
  n.list = nullptr;
  --g_instances.withCount;
}

CInstance* WithOwner(CInstance::WithNode* n) { return n->owner; }

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

void Instance_SetVariableCount(int32_t count) { g_instances.variableCount = count > 0 ? count : 0; }
int32_t Instance_VariableCount() { return g_instances.variableCount; }
// ---- construction ------------------------------------------------------------------------------------
CInstance::CInstance(float px, float py, int32_t instanceId, int32_t objIndex, bool addToObjectList)
    : VXObjectBase(g_instances.variableCount, VALUE_UNSET),
      x(px), y(py),
      id(instanceId),
      creationStamp(g_Stage.counter),
      objectIndex(objIndex < 0 ? 0 : objIndex),
      xstart(px), ystart(py), xprevious(px), yprevious(py) {
  for (int32_t& a : alarm) a = -1;
  LinkSelf(collisionCheck, this);
  LinkSelf(changedBox, this);
  withNode = WithNode{&withNode, &withNode, nullptr, this};
  instanceFlags = INSTANCE_PLAIN_DRAW;
  SetObject(objIndex, addToObjectList);
  EnterCollector();
  // In a collected game the builtin variables that belong to an instance (and the global
  // ones the builtins object does not carry) are its enumerable accessor members, so
  // script-object code sees them as properties of the instance.
  if (g_Collector.enabled()) g_ScriptObjects.addInstanceMembers(this);
  objectKind = OBJECT_KIND_INSTANCE;
}

CInstance::~CInstance() {
  g_ObjectTable.pendingRemove(this);
  if (physicsObject) g_PhysicsBodies.releaseBody(this);
  delete pathTimeline;
  pathTimeline = nullptr;
  CollisionRemove(this);
  if (object) g_ObjectTable.objectRemoveInstance(object, this);
  if (objectBeforeChange) g_ObjectTable.objectRemoveInstance(objectBeforeChange, this);
  DropSkeleton();
  LeaveCollector();
  if (withNode.list) WithUnlink(withNode);
  // A deleted instance must not stay findable by id: the table would hand out a dangling
  // pointer to the next `with` or id lookup.
  if (inIdTable) Instance_Unregister(this);
}

void CInstance::TakeObjectFlags(const InstanceObjectInfo& info) {
  if (info.flags & 0x1) {
    instanceFlags |= 0x28;
    MarkDirty(this);
  } else {
    instanceFlags &= ~INSTANCE_SOLID;
    const bool keep = g_CollisionTree.allInTree() || (info.flags & 0x28) != 0;
    if (!keep) CollisionRemove(this);
  }
  if (info.flags & 0x2) instanceFlags |= INSTANCE_VISIBLE; else instanceFlags &= ~INSTANCE_VISIBLE;
  if (info.flags & 0x4) instanceFlags |= INSTANCE_PERSISTENT; else instanceFlags &= ~INSTANCE_PERSISTENT;
}

void CInstance::SetObject(int32_t index, bool addToObjectList) {
  if (object) g_ObjectTable.objectRemoveInstance(object, this);
  object = nullptr;
  objectIndex = index < 0 ? 0 : index;
  InstanceObjectInfo info;
  if (!ObjectInfo(objectIndex, &info)) return;
  object = info.record;
  if (addToObjectList) g_ObjectTable.objectAddInstance(object, this);
  maskIndex = info.mask;
  depth = static_cast<float>(info.depth);
  TakeObjectFlags(info);
  SetSpriteIndex(info.sprite);
  instanceFlags |= INSTANCE_BBOX_DIRTY;
  MarkDirty(this);
}

void CInstance::SetObjectIndex(int32_t index) {
  g_ObjectTable.pendingObjectChange(this);
  if (!objectBeforeChange) objectBeforeChange = object;
  objectIndex = index;
  InstanceObjectInfo info;
  if (!ObjectInfo(index, &info)) {
    object = nullptr;
    return;
  }
  object = info.record;
  maskIndex = info.mask;
  if (!Version2()) depth = static_cast<float>(info.depth);
  TakeObjectFlags(info);
  SetSpriteIndex(info.sprite);
  if (!Version2()) g_ObjectTable.pendingDepthChange(this);
  g_PhysicsBodies.rebuildBody(this);
  instanceFlags |= INSTANCE_BBOX_DIRTY;
  MarkDirty(this);
}

void CInstance::RelinkObject() {
  if (objectBeforeChange) g_ObjectTable.objectRemoveInstance(objectBeforeChange, this);
  objectBeforeChange = nullptr;
  if (object) g_ObjectTable.objectAddInstance(object, this);
}

void CInstance::SetDeactivated(bool deactivated) {
  const bool was = (instanceFlags & INSTANCE_DEACTIVATED) != 0;
  if (was == deactivated) return;
  if (!deactivated && g_CollisionTree.treeMode()) MarkDirty(this);
  if (deactivated) instanceFlags |= INSTANCE_DEACTIVATED; else instanceFlags &= ~INSTANCE_DEACTIVATED;
  g_ObjectTable.activationChanged();
}

// ---- setters ------------------------------------------------------------------------------------------
void CInstance::SetPosition(float nx, float ny) {
  if (nx == x && ny == y && !skeleton) return;
  MoveTo(nx, ny);
}

void CInstance::SetSpriteIndex(int32_t sprite) {
  if (sprite == spriteIndex) return;
  skeletonFrames = -1.0f;
  DropSkeleton();  // the new sprite's state is made when first asked for
  spriteIndex = sprite;
  const int32_t frames = FrameCount(sprite);
  if (imageIndex >= static_cast<float>(frames < 0 ? 0 : frames)) imageIndex = 0.0f;
  instanceFlags |= INSTANCE_BBOX_DIRTY;
  MarkDirty(this);
}

void CInstance::UpdatePlainDraw() {
  const bool plain = imageXScale == 1.0f && imageYScale == 1.0f && imageAngle == 0.0f &&
                     imageBlend == 0xFFFFFF && imageAlpha == 1.0f;
  if (plain) instanceFlags |= INSTANCE_PLAIN_DRAW; else instanceFlags &= ~INSTANCE_PLAIN_DRAW;
}

void CInstance::SetImageXScale(float v) {
  if (v == imageXScale) return;
  imageXScale = v;
  UpdatePlainDraw();
  instanceFlags |= INSTANCE_BBOX_DIRTY;
  MarkDirty(this);
}

void CInstance::SetImageYScale(float v) {
  if (v == imageYScale) return;
  imageYScale = v;
  UpdatePlainDraw();
  instanceFlags |= INSTANCE_BBOX_DIRTY;
  MarkDirty(this);
}

void CInstance::SetImageAngle(float v) {
  if (v == imageAngle) return;
  imageAngle = v;
  UpdatePlainDraw();
  instanceFlags |= INSTANCE_BBOX_DIRTY;
  MarkDirty(this);
}

void CInstance::SetMaskIndex(int32_t mask) {
  if (mask == maskIndex) return;
  instanceFlags |= INSTANCE_BBOX_DIRTY;
  maskIndex = mask;
  MarkDirty(this);
}

void CInstance::SetAlarm(int32_t i, int32_t value) {
  if (i >= 0 && i < 12) alarm[i] = value;
}

int32_t CInstance::GetAlarm(int32_t i) const { return i >= 0 && i < 12 ? alarm[i] : -1; }

void CInstance::SetDepth(float d) {
  if (d == depth) return;
  depth = d;
  g_ObjectTable.pendingDepthChange(this);
}

void CInstance::DropSkeleton() {
  if (!skeleton) return;
  g_SkeletonStates.destroy(skeleton);
  skeleton = nullptr;
}

int32_t CInstance::GetImageNumber() const {
  const int32_t frames = FrameCount(spriteIndex);
  return frames < 0 ? 0 : frames;
}

PathTimelineState* CInstance::PathTimeline() {
  if (!pathTimeline) pathTimeline = new PathTimelineState();
  return pathTimeline;
}

// ---- copy --------------------------------------------------------------------------------------------------
void CInstance::CopyFrom(const CInstance* s, bool addToObjectList) {
  if (object) g_ObjectTable.objectRemoveInstance(object, this);
  skeletonFrames = -1.0f;
  id = s->id;
  spriteIndex = s->spriteIndex;
  imageIndex = s->imageIndex;
  imageSpeed = s->imageSpeed;
  imageXScale = s->imageXScale;
  imageYScale = s->imageYScale;
  imageAngle = s->imageAngle;
  imageAlpha = s->imageAlpha;
  imageBlend = s->imageBlend;
  maskIndex = s->maskIndex;
  depth = s->depth;
  x = s->x; y = s->y;
  xstart = s->xstart; ystart = s->ystart;
  xprevious = s->xprevious; yprevious = s->yprevious;
  direction = s->direction; speed = s->speed; friction = s->friction;
  gravityDirection = s->gravityDirection; gravity = s->gravity;
  hspeed = s->hspeed; vspeed = s->vspeed;
  std::memcpy(bbox, s->bbox, sizeof(bbox));
  if (s->instanceFlags & INSTANCE_BBOX_DIRTY) MarkDirty(this);
  objectIndex = s->objectIndex;
  object = s->object;
  if (object && addToObjectList) g_ObjectTable.objectAddInstance(object, this);
  std::memcpy(alarm, s->alarm, sizeof(alarm));
  if (s->map) CopyVariableMap(s);
  instanceFlags = s->instanceFlags;
  if (s->pathTimeline) {
    *PathTimeline() = *s->pathTimeline;
    pathTimeline->pathPosition = Clamp01(pathTimeline->pathPosition);
    pathTimeline->pathPositionPrevious = Clamp01(pathTimeline->pathPositionPrevious);
  }
  creationCode = s->creationCode;
  preCreateCode = s->preCreateCode;
  DropSkeleton();
  if (s->skeleton) skeleton = g_SkeletonStates.copy(s->skeleton);
  layer = s->layer;
}

// ---- the active list ------------------------------------------------------------------------------------------
void InstanceList::InsertByDepth(CInstance* inst) {
  ++count;
  CInstance* after = tail;
  while (after && inst->depth < after->listDepth) after = after->previous;
  if (after) {
    inst->previous = after;
    inst->next = after->next;
    if (after->next) after->next->previous = inst; else tail = inst;
    after->next = inst;
  } else {
    inst->previous = nullptr;
    inst->next = head;
    if (head) head->previous = inst; else tail = inst;
    head = inst;
  }
  inst->listDepth = inst->depth;
  inst->list = this;
}

void InstanceList::Append(CInstance* inst) {
  ++count;
  inst->next = nullptr;
  inst->previous = tail;
  if (tail) tail->next = inst; else head = inst;
  tail = inst;
  inst->listDepth = inst->depth;
  inst->list = this;
}

void InstanceList::Remove(CInstance* inst) {
  if (inst->list != this) return;  // unlinking from a list that does not hold it would corrupt both
  if (inst->previous) inst->previous->next = inst->next; else if (head == inst) head = inst->next;
  if (inst->next) inst->next->previous = inst->previous; else if (tail == inst) tail = inst->previous;
  inst->next = nullptr;
  inst->previous = nullptr;
  inst->list = nullptr;
  --count;
}


// ---- the id table --------------------------------------------------------------------------------------------------
void Instance_Register(CInstance* inst) {
  if (inst->inIdTable) return;
  IdTable().Insert(inst->id, inst);
  inst->inIdTable = true;
}

void Instance_Unregister(CInstance* inst) {
  if (!inst->inIdTable || !g_instances.idTable) return;
  // Several nodes may share an id (a copy, or a data file repeating an id); take out this
  // instance's own wherever it stands, so no node is left pointing at a deleted instance.
  g_instances.idTable->DeleteEntry(inst->id, inst);
  inst->inIdTable = false;
}

CInstance* Instance_Find(int32_t id) {
  if (id < 0 || !g_instances.idTable) return nullptr;
  return static_cast<CInstance*>(g_instances.idTable->Find(id));
}

int32_t Instance_Count() { return g_instances.idTable ? g_instances.idTable->Count() : 0; }

void Instance_DeleteAll() {
  if (!g_instances.idTable) return;
  g_instances.idTable->Clear([](void* v) {
    CInstance* inst = static_cast<CInstance*>(v);
    inst->inIdTable = false;
    delete inst;
  });
}

// ---- the with-list ---------------------------------------------------------------------------------------------------
bool WithList_AddChecked(CInstance* inst) {
  const bool was = inst->withNode.list != nullptr;
  if (was) WithUnlink(inst->withNode);
  CInstance::WithNode& n = inst->withNode;
  n.prev = g_instances.withHead.prev;
  n.next = &g_instances.withHead;
  g_instances.withHead.prev->next = &n;
  g_instances.withHead.prev = &n;
  n.list = &g_instances.withHead;
  ++g_instances.withCount;
  return was;
}

int32_t WithList_Drain(CInstance** out, int32_t capacity) {
  int32_t n = 0;
  while (g_instances.withHead.next != &g_instances.withHead) {
    CInstance::WithNode* node = g_instances.withHead.next;
    if (n < capacity) out[n] = WithOwner(node);
    ++n;
    WithUnlink(*node);
  }
  return n < capacity ? n : capacity;
}

int32_t WithList_Count() { return g_instances.withCount; }

// ---- the global object ---------------------------------------------------------------------------------------------------
CInstance* GlobalObject_Create(int32_t count) {
  GlobalObject_Release();
  if (count < 0) count = 0;
  CInstance* g = new CInstance(0.0f, 0.0f, 0, -1, false);
  // The global object is a plain script object built on an instance: its members are the
  // game's globals and the global scope's own, not the accessors a room instance carries.
  VXObjectBase::FreeSlots(g, false, nullptr, nullptr);
  if (count > 0) {
    g->slots = static_cast<RValue*>(VX_ALLOC_CLEAR(sizeof(RValue) * static_cast<size_t>(count)));
    for (int32_t i = 0; i < count; ++i) RValue_MakeUnset(&g->slots[i]);
  }
  g->slotCount = count;
  g->slotCapacity = count;
  g->objectKind = OBJECT_KIND_PLAIN;
  g->generation = 3;  // lives for the whole run
  g_instances.globalObject = g;
  return g;
}

CInstance* GlobalObject() { return g_instances.globalObject; }

void GlobalObject_Release() {
  delete g_instances.globalObject;
  g_instances.globalObject = nullptr;
}

// ---- the core's instance storage ------------------------------------------------------------------------
uint32_t Instance_CoreFlags(CInstance* i) { return i->instanceFlags; }

// ---- x and y ----------------------------------------------------------------------------------------------
namespace {
inline double Coordinate(RValue* value) {
  return value->kind == VALUE_NUMBER ? value->real : static_cast<double>(BuiltinVar_Float(value));
}
}  // namespace

bool Instance_GetX(CInstance* self, int32_t, RValue* result) {
  if (!self) return false;
  RValue_SetReal(result, self->x);
  return true;
}
bool Instance_GetY(CInstance* self, int32_t, RValue* result) {
  if (!self) return false;
  RValue_SetReal(result, self->y);
  return true;
}
bool Instance_SetX(CInstance* self, int32_t, RValue* value) {
  if (!self) return false;
  Instance_WriteCoordinate(self, 0, Coordinate(value));
  return true;
}
bool Instance_SetY(CInstance* self, int32_t, RValue* value) {
  if (!self) return false;
  Instance_WriteCoordinate(self, 1, Coordinate(value));
  return true;
}

InstanceStorage Instance_CoreRows() {
  InstanceStorage rows = InstanceStorage_Default();
  // Instances keep their variables in the map, which takes any slot id: a positive count
  // tells the variable layer there is somewhere to look.
  rows.slotCount = [](CInstance* i) -> int32_t { return i->slots ? i->slotCount : (i->slotCount > 0 ? i->slotCount : 1); };
  rows.slotArray = [](CInstance* i) { return i->slots; };
  rows.findMapSlot = [](CInstance* i, int32_t slot) { return i->map ? static_cast<RValue*>(i->map->Find(slot)) : nullptr; };
  rows.getMapSlot = [](CInstance* i, int32_t slot) { return i->GetMapSlot(slot); };
  // Globals live in the global object's slot array; a global named at run time past the
  // array (variable_global_set of a new name) gets a cell of its map.
  rows.globalObject = []() -> VXObjectBase* { return g_instances.globalObject; };
  rows.globalCount = []() -> int32_t {
    if (!g_instances.globalObject) return 0;
    const int32_t named = Code_Variable_GlobalCount();
    return g_instances.globalObject->slotCount > named ? g_instances.globalObject->slotCount : named;
  };
  rows.globalSlot = [](int32_t slot) { return g_instances.globalObject ? g_instances.globalObject->SlotPtr(slot) : nullptr; };
  rows.findById = [](int32_t id) { return Instance_Find(id); };
  rows.instanceFlags = Instance_CoreFlags;
  rows.instanceId = [](CInstance* i) { return i->id; };
  rows.objectIndex = [](CInstance* i) { return i->objectIndex; };
  return rows;
}
