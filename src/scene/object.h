// Objects: the templates instances are made from. The object table keyed by object index,
// the OBJT reader, parents with their inherited events, collision-event propagation and
// the two instance lists of each object (own instances; instances of it and every
// descendant, so "all instances of N" is one list walk).
#pragma once
#include <cstdint>
#include <vector>

#include "gamedata/chunk_reader.h"

class CEvent;
class CInstance;
class Hash;
class RobinHoodMap;

// Object flags.
enum : uint32_t {
  OBJECT_SOLID = 0x1,
  OBJECT_VISIBLE = 0x2,
  OBJECT_PERSISTENT = 0x4,
  OBJECT_COLLISION_PAIR = 0x8,
  OBJECT_COLLISIONS = 0x10,
  OBJECT_TREE_MARK = 0x20,
  OBJECT_PROPAGATED = 0x40,
};

constexpr int64_t EventKey(int32_t type, int32_t number) {
  return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32 |
                              static_cast<uint64_t>(static_cast<int64_t>(number)));
}

// A doubly linked list of instances; walks run from the first node (order of adding).
// A long list also keeps an index from instance to node, so removing one instance does
// not walk the list (destroying every instance of an object stays linear).
// A walk that takes every instance at once (a with-statement's) reads them from one array
// in list order instead (Ordered): its nodes come from the allocator among every other
// list's, so one node is one cache line read. The array is made on first ask and follows
// each append after that; a removal drops it until the next ask.
struct ObjectInstanceList {
  struct Node {
    Node* next;
    Node* previous;
    CInstance* instance;
  };
  struct Index;
  Node* first = nullptr;
  Node* last = nullptr;
  int32_t count = 0;
  Index* index = nullptr;  // made once the list grows long
  uint32_t removals = 0;   // nodes taken out so far (a walk holding nodes checks it)

  ObjectInstanceList() = default;
  ~ObjectInstanceList();
  ObjectInstanceList(const ObjectInstanceList&) = delete;
  ObjectInstanceList& operator=(const ObjectInstanceList&) = delete;

  void Append(CInstance* instance);
  bool Remove(CInstance* instance);  // the first node holding it
  void Clear();
  // The instances in list order, `count` of them; valid until the list next changes.
  CInstance* const* Ordered();

private:
  std::vector<CInstance*> ordered_;
  bool orderedKept_ = false;  // ordered_ holds the list as it is
};

struct PhysicsPoint {
  float x, y;
};

class CObject {
public:
  explicit CObject(int32_t index);
  ~CObject();
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

  void Reset();
  void SetName(const char* name);  // copy; none for null or empty
  bool Load(const DataImage& image, uint32_t offset, uint8_t formatVersion);

  void AddInstance(CInstance* instance);
  void RemoveInstance(CInstance* instance);
  CEvent* GetEvent(int32_t type, int32_t number) const;
  CEvent* GetOwnEvent(int32_t type, int32_t number) const;
  bool HasEvent(int32_t type, int32_t number) const;
  bool HasAncestor(int32_t index) const;
  // A new parent index (negative: none). The link to the parent record, the parent's
  // child list and the instance lists of the ancestors follow: instances of this object
  // and its descendants leave the old ancestors' lists and join the new ones'. The
  // caller keeps the relation free of cycles.
  void SetParent(int32_t index);
  void InheritEvents();
  void RemoveInheritedEvents();
  void MarkForCollisionTree();
  // Adds (or replaces) an own event; the object takes the event over.
  void AddEvent(int32_t type, int32_t number, CEvent* event);

  char* name = nullptr;
  CObject* parent = nullptr;
  RobinHoodMap* children;  // object index -> CObject*
  RobinHoodMap* events;    // EventKey -> CEvent*
  PhysicsPoint* physicsPoints = nullptr;
  bool usesPhysics = false;
  bool isSensor = false;
  bool awake = true;
  bool kinematic = false;
  int32_t collisionShape = 0;
  int32_t group = 0;
  float density = 0.5f;
  float restitution = 0.1f;
  float linearDamping = 0.1f;
  float angularDamping = 0.1f;
  float friction = 0.2f;
  int32_t pointCount = 0;
  ObjectInstanceList instances;
  ObjectInstanceList instancesRecursive;
  uint32_t flags = 0x12;
  int32_t spriteIndex = -1;
  int32_t depth = 0;
  int32_t parentIndex = -1;
  int32_t maskIndex = -1;
  int32_t objectIndex;

private:
  void FreeOwnEvents();
};

// Walks the instances an instance target names: self (-1), other (-2), all (-3), an
// instance id, or an object index with its descendants, followed by the instances of
// exactly that object still waiting in the object-change and activation lists and, when
// asked, the room's deactivated instances of it or its descendants. It does not filter:
// callers skip destroyed or deactivated instances as they need.
class CInstanceIterator {
public:
  CInstanceIterator(int32_t target, CInstance* self, CInstance* other, bool includeDeactivated);
  CInstance* Current();  // null at the end
  void Next();

private:
  enum Phase { kOwnList = 0, kObjectChanges = 1, kActivations = 2, kDeactivated = 3, kSingle, kAll, kDone };
  CInstance* Scan();

  ObjectInstanceList::Node* node_ = nullptr;
  CInstance* active_ = nullptr;
  CInstance* deactivated_ = nullptr;
  CObject* object_ = nullptr;
  CInstance* single_ = nullptr;
  int32_t target_;
  int phase_ = kDone;
  int32_t position_ = 0;
  bool includeDeactivated_;
};

// ---- the object table --------------------------------------------------------------------------
CObject* Object_Find(int32_t index);
bool Object_Exists(int32_t index);
int32_t Object_FindByName(const char* name);
const char* Object_Name(int32_t index);  // "<undefined>" without a record
int32_t Object_Count();                   // object slots, the next index object_add gives
int32_t Object_Add();                     // object_add's back end: "__newobject<index>"
void Object_Delete(int32_t index);
void Objects_ClearInstanceLists();
void Objects_Free();
// Links parents, inherits events and propagates collision events (end of the OBJT load).
void Objects_Link();
// The OBJT reader of the second chunk pass.
bool Object_Load(const DataImage& image, const Chunk& chunk);
// Registers the OBJT reader and plugs objects into the instance, variable and target layers.
void Objects_RegisterChunkLoader();
void Objects_InstallHooks();

// The object table. One instance, g_Objects.
struct ObjectTableState {
  Hash* table = nullptr;       // object index -> CObject*; made on first use, freed by Objects_Free
  int32_t count = 0;           // object slots: the OBJT count plus object_add's, 0 after Objects_Free
  // 0x80000000 when some object's sprite word carried the overlay marker bit (OBJT
  // reader), else 0; back to 0 when the game data is reset.
  uint32_t overlayMarker = 0;
};
extern ObjectTableState g_Objects;
