// Objects: the record, the object table, the OBJT reader, parents and inherited events.
#include "scene/object.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/console.h"
#include "core/event_types.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/instance_storage.h"
#include "core/memory.h"
#include "core/object_table.h"
#include "core/robin_hood.h"
#include "core/run_state.h"
#include "core/targets.h"
#include "scene/current_room.h"
#include "scene/event_record.h"
#include "gamedata/game_data.h"
#include "scene/pending.h"

// Keeps the object records in one hash table, reads them from the data image, and links them into
// parent chains. Each record has the events it owns plus borrowed entries: ones inherited from
// ancestors, and its collision events repeated for the descendants of the object collided with. An
// event's owner field decides which record deletes it. Loading empties the table, inserts the
// records and only then links them, because a parent may come later than its child. Instances sit
// in the list of their own object and in the recursive lists up the parent chain, and the hooks
// installed here give the core access to all this.
ObjectTableState g_Objects;

namespace {

// Creates the table on the first insert. Lookups test g_Objects.table themselves, so asking about
// an object never creates one.
Hash& Table() {
  if (!g_Objects.table) g_Objects.table = new Hash(512);
  return *g_Objects.table;
}

// Null and empty text both become null, so a record's name may be null. The copy belongs to the
// caller and is released with VX_FREE.
char* CopyText(const char* text) {
  if (!text || !*text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(VX_ALLOC(n));
  std::memcpy(copy, text, n);
  return copy;
}

// Every record of the table in bucket order.
template <class F> void ForEachObject(F&& f) {
  if (!g_Objects.table) return;
  // The next node is read after the callback returns, so the callback must not take records out of
  // the table.
  for (int32_t b = 0; b < g_Objects.table->BucketCount(); ++b)
    for (Hash::Node* n = g_Objects.table->BucketAt(b).first; n; n = n->next) f(static_cast<CObject*>(n->value));
}

}  // namespace

// ---- instance lists -----------------------------------------------------------------------------
// Where each instance's first node is, and how many nodes hold it (an instance is in a
// list once, but the walks never rely on that).
struct ObjectInstanceList::Index {
  struct Entry {
    Node* first;
    int32_t copies;
  };
  std::unordered_map<CInstance*, Entry> nodes;
  // Nodes have to be added in list order, so that `first` stays the earliest node of its instance
  // and later ones only raise the count.
  void Add(Node* n) {
    auto [it, fresh] = nodes.try_emplace(n->instance, Entry{n, 1});
    if (!fresh) ++it->second.copies;
  }
};

namespace {
// Lists shorter than this are searched by walking them.
constexpr int32_t kIndexFrom = 32;
}  // namespace

ObjectInstanceList::~ObjectInstanceList() { Clear(); }

// Adds at the tail in constant time. The list takes the node, not the instance, and does not look
// for duplicates.
void ObjectInstanceList::Append(CInstance* instance) {
  Node* n = static_cast<Node*>(VX_ALLOC(sizeof(Node)));
  n->instance = instance;
  n->next = nullptr;
  n->previous = last;
  if (last) last->next = n; else first = n;
  last = n;
  ++count;
  // A current array is extended in place; a stale one is left for Ordered to rebuild.
  if (orderedKept_) ordered_.push_back(instance);
  if (index) {
    index->Add(n);
  } else if (count >= kIndexFrom) {
    // The 32nd node triggers the index, which is filled from the whole list and so already covers
    // the node just linked. Once built it stays until Clear, even if the list shrinks below 32
    // again.
    index = new Index();
    index->nodes.reserve(size_t(count) * 2);
    for (Node* m = first; m; m = m->next) index->Add(m);
  }
}

// Takes out the earliest node of the instance and returns false when there is none. Order among
// the remaining nodes is kept.
bool ObjectInstanceList::Remove(CInstance* instance) {
  Node* n = nullptr;
  if (index) {
    auto it = index->nodes.find(instance);
    if (it == index->nodes.end()) return false;
    n = it->second.first;
    if (--it->second.copies == 0) {
      index->nodes.erase(it);
    } else {
      // Another copy is known to lie further along, because `first` was the earliest and the count
      // is still above zero; the walk therefore needs no end test.
      Node* next = n->next;
      while (next->instance != instance) next = next->next;
      it->second.first = next;
    }
  } else {
    for (n = first; n && n->instance != instance; n = n->next) {}
    if (!n) return false;
  }
  if (n->previous) n->previous->next = n->next; else first = n->next;
  if (n->next) n->next->previous = n->previous; else last = n->previous;
  VX_FREE(n);
  --count;
  ++removals;
  orderedKept_ = false;
  return true;
}

// Gives the list as an array, rebuilt only if something was removed since the last call. The
// pointer holds until the list next changes, as an append may move the storage.
CInstance* const* ObjectInstanceList::Ordered() {
  if (!orderedKept_) {
    ordered_.clear();
    ordered_.reserve(static_cast<size_t>(count));
    for (Node* n = first; n; n = n->next) ordered_.push_back(n->instance);
    orderedKept_ = true;
  }
  return ordered_.data();
}

void ObjectInstanceList::Clear() {
  for (Node* n = first; n;) {
    Node* next = n->next;
    VX_FREE(n);
    n = next;
  }
  first = last = nullptr;
  count = 0;
  ++removals;
  orderedKept_ = false;
  // Assigning a new vector gives the memory back, which clear() would not do.
  ordered_ = std::vector<CInstance*>();
  delete index;
  index = nullptr;
}

// ---- the record ----------------------------------------------------------------------------------
CObject::CObject(int32_t index)
    : children(new RobinHoodMap(4, RobinHoodMap::HashKind::Index)),
      events(new RobinHoodMap(8, RobinHoodMap::HashKind::Key64)),
      objectIndex(index) {
  // Reset clears both maps, so they have to exist before this call; the destructor deletes them
  // after it for the same reason.
  Reset();
}

CObject::~CObject() {
  Reset();
  delete events;
  delete children;
}

// Deletes just the events whose owner is this record. Entries borrowed from other records are
// dropped from the map and left to their owners.
void CObject::FreeOwnEvents() {
  // A collision event propagated to descendants sits under several keys: delete it once.
  std::vector<CEvent*> own;
  int32_t cursor = -1;
  while (RobinHoodMap::Entry* e = events->Next(&cursor)) {
    CEvent* ev = static_cast<CEvent*>(e->value);
    if (ev && ev->owner == objectIndex && std::find(own.begin(), own.end(), ev) == own.end()) own.push_back(ev);
  }
  events->Clear();
  for (CEvent* ev : own) delete ev;
}

// Shared by the constructor, the destructor and Load. It unlinks nothing in other records: a
// parent's children map or a descendant's inherited entries must be dealt with by the caller, as
// Object_Delete does.
void CObject::Reset() {
  VX_FREE(name);
  name = nullptr;
  flags = 0x12;
  spriteIndex = -1;
  depth = 0;
  parentIndex = -1;
  parent = nullptr;
  maskIndex = -1;
  instances.Clear();
  instancesRecursive.Clear();
  FreeOwnEvents();
  children->Clear();
  delete[] physicsPoints;
  physicsPoints = nullptr;
  pointCount = 0;
  usesPhysics = false;
}

void CObject::SetName(const char* text) {
  VX_FREE(name);
  name = CopyText(text);
}

// Takes ownership of the event by stamping its owner. An inherited entry under the same key is
// simply replaced, while an own event is deleted once no other key leads to it.
void CObject::AddEvent(int32_t type, int32_t number, CEvent* event) {
  const int64_t key = EventKey(type, number);
  CEvent* old = static_cast<CEvent*>(events->Find(key));
  event->owner = objectIndex;
  events->Insert(key, event);
  if (!old || old == event || old->owner != objectIndex) return;
  // The replaced event may still serve other keys (propagated collision events).
  int32_t cursor = -1;
  while (RobinHoodMap::Entry* e = events->Next(&cursor))
    if (e->value == old) return;
  delete old;
}

// On false the record is left partly filled, and the caller is expected to delete it, which also
// frees the events added so far.
bool CObject::Load(const DataImage& image, uint32_t at, uint8_t version) {
  Reset();
  auto u32 = [&](uint32_t off, uint32_t* out) { return image.U32(at + off, out); };
  auto i32 = [&](uint32_t off, int32_t* out) { return image.I32(at + off, out); };
  auto f32 = [&](uint32_t off, float* out) { return image.F32(at + off, out); };
  uint32_t nameRef = 0, sprite = 0, visible = 0, solid = 0, persistent = 0;
  // The second test keeps `at + off` from wrapping for the fixed fields, whose offsets stay below
  // 80. With the size known, the reads that follow need no checks of their own.
  if (!image.Has(at, 32) || at > UINT32_MAX - 80) return false;
  u32(0, &nameRef);
  u32(4, &sprite);
  u32(8, &visible);
  u32(12, &solid);
  i32(16, &depth);
  u32(20, &persistent);
  i32(24, &parentIndex);
  i32(28, &maskIndex);
  const char* text = nullptr;
  if (!image.String(nameRef, &text)) return false;
  SetName(text);
  // With bits 28 to 30 clear, the top bit is a marker and not part of the index: 0x80000005 gives
  // sprite 5 and sets the marker. Otherwise the value is kept whole, so 0xFFFFFFFF stays -1.
  if ((sprite & 0x70000000u) == 0) {
    g_Objects.overlayMarker |= sprite & 0x80000000u;
    spriteIndex = static_cast<int32_t>(sprite & 0x7FFFFFFFu);
  } else {
    spriteIndex = static_cast<int32_t>(sprite);
  }
  // Only these three bits follow the file; the other bits keep the value Reset gave them.
  flags = visible ? (flags | OBJECT_VISIBLE) : (flags & ~OBJECT_VISIBLE);
  flags = solid ? (flags | OBJECT_SOLID) : (flags & ~OBJECT_SOLID);
  flags = persistent ? (flags | OBJECT_PERSISTENT) : (flags & ~OBJECT_PERSISTENT);

  uint32_t cursor = 32;
  if (version >= 6) {
    // From version 9 the record has three more four-byte fields (friction, awake, kinematic),
    // hence 80 bytes and not 68. Older records get fixed defaults for them below.
    const uint32_t fixed = version >= 9 ? 80 : 68;
    if (!image.Has(at, fixed)) return false;
    uint32_t b = 0;
    u32(32, &b); usesPhysics = b != 0;
    u32(36, &b); isSensor = b != 0;
    i32(40, &collisionShape);
    f32(44, &density);
    f32(48, &restitution);
    i32(52, &group);
    f32(56, &linearDamping);
    f32(60, &angularDamping);
    i32(64, &pointCount);
    if (version >= 9) {
      f32(68, &friction);
      u32(72, &b); awake = b != 0;
      u32(76, &b); kinematic = b != 0;
    } else {
      friction = 0.2f;
      awake = true;
      kinematic = false;
    }
    cursor = fixed;
    // The product is 32 bits wide and can wrap: 0x20000001 points would seem to need 8 bytes. The
    // comparison with image.size / 8 catches such counts before anything is allocated.
    if (pointCount < 0 || !image.Has(at + cursor, static_cast<uint32_t>(pointCount) * 8u) ||
        static_cast<uint32_t>(pointCount) > image.size / 8u)
      return false;
    if (pointCount > 0) {
      physicsPoints = new PhysicsPoint[static_cast<size_t>(pointCount)];
      for (int32_t p = 0; p < pointCount; ++p) {
        f32(cursor, &physicsPoints[p].x);
        f32(cursor + 4, &physicsPoints[p].y);
        cursor += 8;
      }
    }
  }

  // The event table: a list per event type, an entry per event number.
  uint32_t typeCount = 0;
  if (!u32(cursor, &typeCount)) return false;
  // The position is checked before it is subtracted from the size, so the room left cannot go
  // below zero. Each type needs a four-byte offset, which caps typeCount at a quarter of that
  // room.
  if (!image.Has(at + cursor + 4, 0) || typeCount > (image.size - (at + cursor + 4)) / 4) return false;
  for (uint32_t type = 0; type < typeCount; ++type) {
    uint32_t listAt = 0, n = 0;
    // Offsets of lists and entries count from the start of the image, unlike the record's own
    // fields, which count from `at`.
    u32(cursor + 4 + 4 * type, &listAt);
    if (!image.U32(listAt, &n) || n > (image.size - listAt - 4) / 4) return false;
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t entryAt = 0;
      int32_t number = 0;
      image.U32(listAt + 4 + 4 * k, &entryAt);
      if (!image.I32(entryAt, &number)) return false;
      CEvent* ev = new CEvent();
      // Until AddEvent takes it, the new event belongs to this loop and has to be deleted on
      // failure.
      if (entryAt > UINT32_MAX - 4 || !ev->Load(image, entryAt + 4)) {
        delete ev;
        return false;
      }
      AddEvent(static_cast<int32_t>(type), number, ev);
    }
  }
  return true;
}

// An instance of a child object lands in the child's `instances`, and in `instancesRecursive` of
// the child, its parent and so on up.
void CObject::AddInstance(CInstance* instance) {
  instances.Append(instance);
  // Allows one step more than there are object indices, so a parent chain that loops still ends
  // the walk.
  int32_t guard = g_Objects.count + 1;
  for (CObject* o = this; o && guard-- > 0; o = o->parent) o->instancesRecursive.Append(instance);
}

// Walks the present parent chain, which must match the one the instance was added under; SetParent
// keeps that true by moving the instances along.
void CObject::RemoveInstance(CInstance* instance) {
  instances.Remove(instance);
  int32_t guard = g_Objects.count + 1;
  for (CObject* o = this; o && guard-- > 0; o = o->parent) o->instancesRecursive.Remove(instance);
}

// Finds inherited and propagated events too; GetOwnEvent filters those out by owner.
CEvent* CObject::GetEvent(int32_t type, int32_t number) const {
  return static_cast<CEvent*>(events->Find(EventKey(type, number)));
}

CEvent* CObject::GetOwnEvent(int32_t type, int32_t number) const {
  CEvent* e = GetEvent(type, number);
  return e && e->owner == objectIndex ? e : nullptr;
}

bool CObject::HasEvent(int32_t type, int32_t number) const { return events->FindIndex(EventKey(type, number)) >= 0; }

// Follows parent indices through the table, not the parent pointers. Each index is compared before
// its record is looked up, and the object's own index does not count as an ancestor in a chain
// without loops.
bool CObject::HasAncestor(int32_t index) const {
  int32_t guard = g_Objects.count + 1;
  for (int32_t p = parentIndex; p >= 0 && guard-- > 0;) {
    if (p == index) return true;
    const CObject* o = Object_Find(p);
    if (!o) return false;
    p = o->parentIndex;
  }
  return false;
}

// Moves the object with its whole subtree of instances: they leave the recursive lists of the old
// ancestors and join those of the new. Event entries are not touched.
void CObject::SetParent(int32_t index) {
  // The instances of this object and of its descendants, in list order.
  std::vector<CInstance*> moved;
  // Copied out before the chain changes, because the same set is needed for both the removal and
  // the append.
  for (ObjectInstanceList::Node* n = instancesRecursive.first; n; n = n->next) moved.push_back(n->instance);
  int32_t guard = g_Objects.count + 1;
  for (CObject* o = parent; o && guard-- > 0; o = o->parent)
    for (CInstance* i : moved) o->instancesRecursive.Remove(i);
  if (parent) parent->children->Remove(objectIndex);
  parentIndex = index < 0 ? -1 : index;
  parent = index >= 0 && index < 1000000 ? Object_Find(index) : nullptr;
  if (parent == this) parent = nullptr;
  if (parent) parent->children->Insert(objectIndex, this);
  guard = g_Objects.count + 1;
  for (CObject* o = parent; o && guard-- > 0; o = o->parent)
    for (CInstance* i : moved) o->instancesRecursive.Append(i);
}

// Works from the nearest ancestor upwards and fills only free keys, so a parent's event wins over
// a grandparent's. Only pointers are copied and the owner stays the same. An ancestor that already
// holds inherited entries gives the same result, so the order of objects does not matter.
void CObject::InheritEvents() {
  int32_t guard = g_Objects.count + 1;
  for (int32_t p = parentIndex; p >= 0 && guard-- > 0;) {
    const CObject* a = Object_Find(p);
    if (!a || a == this) break;
    int32_t cursor = -1;
    while (RobinHoodMap::Entry* e = a->events->Next(&cursor))
      if (events->FindIndex(e->key) < 0) events->Insert(e->key, e->value);
    p = a->parentIndex;
  }
}

// Reads the owner through each event pointer, so the records that own the inherited events must
// still be alive.
void CObject::RemoveInheritedEvents() {
  std::vector<int64_t> inherited;
  int32_t cursor = -1;
  while (RobinHoodMap::Entry* e = events->Next(&cursor))
    if (static_cast<CEvent*>(e->value)->owner != objectIndex) inherited.push_back(e->key);
  // Keys are gathered first, since removing entries during the walk would disturb the cursor.
  for (int64_t k : inherited) events->Remove(k);
}

// Marks this object and its descendants. An object already carrying either flag stops the descent,
// and setting the mark before recursing ends it on a loop as well.
void CObject::MarkForCollisionTree() {
  if (flags & (OBJECT_COLLISION_PAIR | OBJECT_TREE_MARK)) return;
  flags |= OBJECT_TREE_MARK;
  int32_t cursor = -1;
  while (RobinHoodMap::Entry* e = children->Next(&cursor)) static_cast<CObject*>(e->value)->MarkForCollisionTree();
}

// ---- linking --------------------------------------------------------------------------------------
namespace {

// Gives every child of `target` (and, where it takes it, their children) event `ev` as
// its collision event against that child.
void PropagateToChildren(CObject* object, CObject* target, CEvent* ev, int32_t depthLeft) {
  if (depthLeft <= 0) return;
  int32_t cursor = -1;
  while (RobinHoodMap::Entry* e = target->children->Next(&cursor)) {
    CObject* child = static_cast<CObject*>(e->value);
    const int64_t key = EventKey(EVENT_COLLISION, child->objectIndex);
    if (object->events->FindIndex(key) >= 0) continue;  // its own entry propagates itself
    // The same event is stored under another key. If the event is against object 5, with child 7
    // and grandchild 9, keys 7 and 9 both lead to it; if 7 already has an entry, that one spreads
    // to 9 instead.
    object->events->Insert(key, ev);
    PropagateToChildren(object, child, ev, depthLeft - 1);
  }
}

void PropagateCollisionEvents(CObject* o, int32_t depthLeft) {
  if ((o->flags & OBJECT_PROPAGATED) || depthLeft <= 0) return;
  // The parent goes first, so that its propagated entries are complete when they are copied down
  // below.
  if (o->parent && !(o->parent->flags & OBJECT_PROPAGATED)) PropagateCollisionEvents(o->parent, depthLeft - 1);
  // Gathered before propagating, because inserting into the map during its own walk could move
  // entries under the cursor.
  std::vector<std::pair<CEvent*, CObject*>> collected;
  int32_t cursor = -1;
  while (RobinHoodMap::Entry* e = o->events->Next(&cursor)) {
    // The key holds the event type in its upper 32 bits and the number in the lower; for a
    // collision the number is the other object's index.
    if ((e->key >> 32) != EVENT_COLLISION) continue;
    CObject* target = Object_Find(static_cast<int32_t>(e->key & 0xffffffff));
    if (target && target->children->Count() > 0) collected.emplace_back(static_cast<CEvent*>(e->value), target);
  }
  for (auto& [ev, target] : collected) PropagateToChildren(o, target, ev, g_Objects.count + 1);
  // InheritEvents ran before the parent had its propagated entries, so those are fetched here,
  // without overriding entries this object already has.
  if (o->parent) {
    cursor = -1;
    while (RobinHoodMap::Entry* e = o->parent->events->Next(&cursor)) {
      if ((e->key >> 32) != EVENT_COLLISION) continue;
      if (!Object_Exists(static_cast<int32_t>(e->key & 0xffffffff))) continue;
      if (o->events->FindIndex(e->key) < 0) o->events->Insert(e->key, e->value);
    }
  }
  o->flags |= OBJECT_PROPAGATED;
}

}  // namespace

// Needs all records in the table. Parent links come first, then loops are cut, and only then do
// events move down the chains.
void Objects_Link() {
  ForEachObject([](CObject* o) {
    if (o->parentIndex < 0 || o->parentIndex > 99999) return;
    CObject* p = Object_Find(o->parentIndex);
    if (!p) return;
    o->parent = p;
    p->children->Insert(o->objectIndex, o);
  });
  // A parent chain that comes back to its start would hang every walk up the chain:
  // drop the link that closes the loop.
  ForEachObject([](CObject* o) {
    int32_t steps = g_Objects.count + 1;
    // With 1 and 2 as each other's parent, visiting 1 returns to it after two steps and cuts its
    // link, leaving 2 a child of 1. An object that merely leads into a loop runs out of steps and
    // keeps its link.
    for (CObject* p = o->parent; p && steps-- > 0; p = p->parent) {
      if (p != o) continue;
      DebugConsole->Output("Object %s (%d): its parent chain loops back to it; parent link dropped\n",
                           o->name ? o->name : "<unnamed>", o->objectIndex);
      o->parent->children->Remove(o->objectIndex);
      o->parent = nullptr;
      // The index is cleared as well as the pointer, since InheritEvents and HasAncestor walk by
      // index.
      o->parentIndex = -1;
      break;
    }
  });
  const int64_t start = Timing_Time();
  // Inheritance is finished for all objects before propagation starts, so inherited collision
  // events are spread to the targets' children too.
  ForEachObject([](CObject* o) { o->InheritEvents(); });
  ForEachObject([](CObject* o) { PropagateCollisionEvents(o, g_Objects.count + 1); });
  DebugConsole->Output("Collision Event time(microsecs)=%ld\n", static_cast<long>(Timing_Time() - start));
}

// ---- the table -------------------------------------------------------------------------------------
CObject* Object_Find(int32_t index) {
  return g_Objects.table ? static_cast<CObject*>(g_Objects.table->Find(index)) : nullptr;
}
bool Object_Exists(int32_t index) { return Object_Find(index) != nullptr; }

// If several objects share the name, the first in bucket order is returned, which need not be the
// lowest index.
int32_t Object_FindByName(const char* name) {
  int32_t found = -1;
  if (!name) return -1;
  ForEachObject([&](CObject* o) {
    if (found < 0 && o->name && std::strcmp(o->name, name) == 0) found = o->objectIndex;
  });
  return found;
}

// Returns null, not "<undefined>", for an object that exists but has an empty name.
const char* Object_Name(int32_t index) {
  const CObject* o = Object_Find(index);
  return o ? o->name : "<undefined>";
}

// This is the next index to hand out, not the number of live records: empty slots in the file are
// counted and deletion does not lower it.
int32_t Object_Count() { return g_Objects.count; }

// Indices are not reused after a deletion. With a count of 10 the new object gets index 10 and the
// name "__newobject10".
int32_t Object_Add() {
  const int32_t index = g_Objects.count++;
  CObject* o = new CObject(index);
  o->SetName(("__newobject" + std::to_string(index)).c_str());
  Table().Insert(index, o);
  return index;
}

void Object_Delete(int32_t index) {
  CObject* o = Object_Find(index);
  if (!o) return;
  // Taken out of the table first, so the walk below does not visit the record being deleted.
  g_Objects.table->Delete(index);
  // Others may hold this object's events as inherited or propagated entries, and point at
  // it as parent or child: forget those before the record goes.
  ForEachObject([&](CObject* other) {
    std::vector<int64_t> keys;
    int32_t cursor = -1;
    // The owner is read from the event itself, so this has to happen before `delete o` frees the
    // events.
    while (RobinHoodMap::Entry* e = other->events->Next(&cursor))
      if (static_cast<CEvent*>(e->value)->owner == index) keys.push_back(e->key);
    for (int64_t k : keys) other->events->Remove(k);
    if (other->parent == o) other->parent = nullptr;
    other->children->Remove(index);
  });
  delete o;
}

// Empties the lists only; neither the instances nor the records are deleted.
void Objects_ClearInstanceLists() {
  ForEachObject([](CObject* o) {
    o->instances.Clear();
    o->instancesRecursive.Clear();
  });
}

void Objects_Free() {
  if (g_Objects.table) {
    // Inherited entries point at other records' events: drop them all before any record goes.
    ForEachObject([](CObject* o) { o->RemoveInheritedEvents(); });
    g_Objects.table->Clear([](void* v) { delete static_cast<CObject*>(v); });
    delete g_Objects.table;
    g_Objects.table = nullptr;
  }
  g_Objects.count = 0;
}

bool Object_Load(const DataImage& image, const Chunk& chunk) {
  Objects_InstallHooks();
  Objects_Free();
  uint32_t count = 0;
  if (!chunk.U32(image, 0, &count)) return Chunk_Damaged(chunk, "no object count");
  // The chunk starts with the count, followed by one four-byte offset per object: 44 bytes hold at
  // most 10.
  if (count > (chunk.size - 4) / 4) return Chunk_Damaged(chunk, "object count runs past the chunk");
  if (count > 100000) return Chunk_Damaged(chunk, "more objects than object indices");
  const uint8_t version = GameData_Header().version;
  g_Objects.count = static_cast<int32_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    chunk.U32(image, 4 + 4 * i, &at);
    // A zero offset marks an index without an object; the index stays counted but lookups find
    // nothing.
    if (at == 0) continue;
    if (at < chunk.offset || at >= chunk.End()) return Chunk_Damaged(chunk, "object record outside the chunk");
    CObject* o = new CObject(static_cast<int32_t>(i));
    if (!o->Load(image, at, version)) {
      // This record is not in the table yet, so Objects_Free would miss it.
      delete o;
      Objects_Free();
      return Chunk_Damaged(chunk, "object record cut short");
    }
    Table().Insert(static_cast<int32_t>(i), o);
  }
  Objects_Link();
  return true;
}

void Objects_RegisterChunkLoader() {
  Objects_InstallHooks();
  ChunkLoader_Register(ChunkTag("OBJT"), Object_Load);
  // A file without OBJT must not keep the previous game's objects.
  GameData_AddResetHook([] {
    Objects_Free();
    g_Objects.overlayMarker = 0;
  });
}

// ---- the core's instance storage and object table -----------------------------------------------------
void Objects_InstallHooks() {
  InstanceStorage_Set(Instance_CoreRows());
  // Starts from the current table so that entries not set here survive.
  ObjectTable h = g_ObjectTable;
  // For an unknown object it returns false and leaves `out` untouched.
  h.objectInfo = [](int32_t index, InstanceObjectInfo* out) {
    CObject* o = Object_Find(index);
    if (!o) return false;
    out->record = o;
    out->sprite = o->spriteIndex;
    out->mask = o->maskIndex;
    out->depth = o->depth;
    out->flags = o->flags;
    out->usesPhysics = o->usesPhysics;
    return true;
  };
  h.objectAddInstance = [](CObject* o, CInstance* i) { o->AddInstance(i); };
  h.objectRemoveInstance = [](CObject* o, CInstance* i) { o->RemoveInstance(i); };
  h.pendingRemove = PendingLists_Remove;
  h.pendingObjectChange = Pending_AddObjectChange;
  h.pendingDepthChange = Pending_AddDepthChange;
  h.activationChanged = [] {
    g_Pending.instanceListsChanged = true;
    g_Pending.instanceListsChangedDraw = true;
  };
  h.forEachActive = [](InstanceVisitor visit, void* context) {
    for (CInstance* i = Room_ActiveList()->head; i;) {
      // The successor is read before the visit, so the visitor may unlink the current instance.
      CInstance* next = i->next;
      if (!visit(i, context)) return;
      i = next;
    }
  };
  h.forEachOfObject = [](int32_t object, InstanceVisitor visit, void* context) {
    CObject* o = Object_Find(object);
    if (!o) return;
    for (ObjectInstanceList::Node* n = o->instancesRecursive.first; n;) {
      ObjectInstanceList::Node* next = n->next;
      if (!visit(n->instance, context)) return;
      n = next;
    }
  };
  // A missing object counts as an empty list, not a failure. The array belongs to the object's
  // list and holds until that list changes.
  h.objectInstances = [](int32_t object, CInstance* const** items, int32_t* count) {
    CObject* o = Object_Find(object);
    if (!o) {
      *items = nullptr;
      *count = 0;
      return true;
    }
    *items = o->instancesRecursive.Ordered();
    *count = o->instancesRecursive.count;
    return true;
  };
  h.forEachPendingChange = [](InstanceVisitor visit, void* context) {
    // The count is read again on each turn, so entries appended by the visitor are visited as
    // well.
    for (int32_t k = 0; k < Pending_Count(PendingList::ObjectChange); ++k)
      if (!visit(Pending_At(PendingList::ObjectChange, k), context)) return;
  };
  h.forEachPendingActivation = [](InstanceVisitor visit, void* context) {
    for (int32_t k = 0; k < Pending_Count(PendingList::Activation); ++k)
      if (!visit(Pending_At(PendingList::Activation, k), context)) return;
  };
  h.objectIsOrDescends = [](int32_t object, int32_t ancestor) {
    if (object == ancestor) return true;
    const CObject* o = Object_Find(object);
    return o && o->HasAncestor(ancestor);
  };
  // Targets and error reports (the object whose event was running) name objects.
  h.objectName = [](int32_t object) -> const char* {
    const CObject* o = Object_Find(object);
    return o ? o->name : nullptr;
  };
  ObjectTable_Set(h);
}

// ---- instance iterator -------------------------------------------------------------------------------
CInstanceIterator::CInstanceIterator(int32_t target, CInstance* self, CInstance* other, bool includeDeactivated)
    : target_(target), includeDeactivated_(includeDeactivated) {
  // -1 is self, -2 other, -3 all active instances; above 99999 is an instance id, and 0 to 99999
  // an object. includeDeactivated matters only for an object target.
  if (target == -1 || target == -2) {
    phase_ = kSingle;
    single_ = target == -1 ? self : other;
  } else if (target == -3) {
    phase_ = kAll;
    active_ = Room_ActiveList()->head;
  } else if (target > 99999) {
    phase_ = kSingle;
    single_ = Instance_Find(target);
  } else if (target >= 0) {
    object_ = Object_Find(target);
    node_ = object_ ? object_->instancesRecursive.first : nullptr;
    phase_ = node_ ? kOwnList : kObjectChanges;
  }
}

// Finds the current instance without stepping past it, so repeated calls give the same one. An
// object target goes through its recursive list, pending object changes, pending activations and,
// if asked for, the deactivated list.
CInstance* CInstanceIterator::Scan() {
  for (;;) {
    switch (phase_) {
      case kSingle:
        if (single_) return single_;
        phase_ = kDone;
        break;
      case kAll:
        if (active_) return active_;
        phase_ = kDone;
        break;
      case kOwnList:
        if (node_) return node_->instance;
        phase_ = kObjectChanges;
        position_ = 0;
        break;
      case kObjectChanges:
      case kActivations: {
        const PendingList list = phase_ == kObjectChanges ? PendingList::ObjectChange : PendingList::Activation;
        for (; position_ < Pending_Count(list); ++position_) {
          CInstance* i = Pending_At(list, position_);
          // Pending entries match on the exact object index, whereas the recursive list and the
          // deactivated scan also take in descendants.
          if (i->objectIndex == target_) return i;
        }
        position_ = 0;
        if (phase_ == kActivations && includeDeactivated_) {
          phase_ = kDeactivated;
          deactivated_ = Room_DeactivatedList()->head;
        } else {
          phase_ = phase_ == kObjectChanges ? kActivations : kDone;
        }
        break;
      }
      case kDeactivated:
        for (; deactivated_; deactivated_ = deactivated_->next) {
          const CObject* o = Object_Find(deactivated_->objectIndex);
          if (deactivated_->objectIndex == target_ || (o && o->HasAncestor(target_))) return deactivated_;
        }
        phase_ = kDone;
        break;
      default:
        return nullptr;
    }
  }
}

CInstance* CInstanceIterator::Current() { return Scan(); }

void CInstanceIterator::Next() {
  // Scan first moves past exhausted phases, so the step below applies to the instance Current
  // would return.
  if (!Scan()) return;
  switch (phase_) {
    case kSingle: single_ = nullptr; break;
    case kAll: active_ = active_->next; break;
    // The current node must still be in the list here: its link is read only now, not when the
    // instance was handed out.
    case kOwnList: node_ = node_->next; break;
    case kObjectChanges:
    case kActivations: ++position_; break;
    case kDeactivated: deactivated_ = deactivated_->next; break;
    default: break;
  }
}
