// The collision tree's bookkeeping and the Collision stage.
#include "scene/collision_stage.h"
#include "core/profiler.h"

#include "core/core_services.h"
#include "core/instance_collision.h"
#include "core/instance.h"
#include "core/memory.h"
#include "scene/current_room.h"
#include "scene/event.h"
#include "scene/object.h"
#include "scene/rtree.h"

namespace {

constexpr int32_t kNodesPerBlock = 1024;

RTree* g_tree = nullptr;
bool g_allInTree = false;
int32_t g_pass = 0;

// An intrusive list through one of the instance's two links. The sentinel's owner is
// null; a member's owner is its instance; a free link points at itself.
using Link = CInstance::ListNode;
struct LinkList {
  Link head{&head, &head, nullptr};
  bool Empty() const { return head.next == &head; }
};
LinkList g_check;
LinkList g_changed;

bool Linked(const Link& n) { return n.next != &n; }

void Unlink(Link& n) {
  n.prev->next = n.next;
  n.next->prev = n.prev;
  n.prev = n.next = &n;
}

void PushFront(LinkList& list, Link& n) {
  if (Linked(n)) Unlink(n);
  n.next = list.head.next;
  n.prev = &list.head;
  list.head.next->prev = &n;
  list.head.next = &n;
}

CInstance* Owner(Link* n) { return static_cast<CInstance*>(n->owner); }

void EmptyList(LinkList& list) {
  while (!list.Empty()) Unlink(*list.head.next);
}

struct Pair {
  CInstance* query;
  CInstance* found;
};
// Grows by doubling from 32; the stage resets the count and keeps the storage.
Pair* g_pairs = nullptr;
int32_t g_pairCount = 0;
int32_t g_pairCapacity = 0;

void AddPair(CInstance* q, CInstance* f) {
  if (g_pairCount == g_pairCapacity) {
    g_pairCapacity = (g_pairCapacity < 32 ? 32 : g_pairCapacity) * 2;
    g_pairs = static_cast<Pair*>(VX_REALLOC(g_pairs, sizeof(Pair) * g_pairCapacity));
  }
  g_pairs[g_pairCount++] = {q, f};
}

uint32_t ObjectFlags(const CInstance* i) { return i->object ? i->object->flags : 0; }
bool Solid(const CInstance* i) { return (i->instanceFlags & INSTANCE_SOLID) != 0; }
bool InTree(const CInstance* i) { return (i->instanceFlags & INSTANCE_IN_TREE) != 0; }
bool HasSpriteOrMask(const CInstance* i) { return i->spriteIndex >= 0 || i->maskIndex >= 0; }

bool Eligible(const CInstance* i) {
  if (!g_CollisionMode.tree) return false;
  if (!InTree(i) && !i->Live()) return false;
  const uint32_t of = ObjectFlags(i);
  if (!(of & OBJECT_COLLISIONS)) return false;
  return g_allInTree || (of & (OBJECT_COLLISION_PAIR | OBJECT_TREE_MARK)) || Solid(i);
}

RTree& Tree() {
  if (!g_tree) g_tree = new RTree(kNodesPerBlock);
  return *g_tree;
}

RTreeRect BoxOf(const CInstance* i) { return RTreeRect_Normalised(i->bbox[0], i->bbox[1], i->bbox[2], i->bbox[3]); }

// A query's preparation adds instances without the box-update path.
void InsertForQuery(CInstance* i) {
  if (i->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(i, false);
  Tree().Insert(BoxOf(i), i);
  i->instanceFlags |= INSTANCE_IN_TREE;
}

void RestorePrevious(CInstance* i) {
  i->SetPosition(i->xprevious, i->yprevious);
  if (PathTimelineState* p = i->pathTimeline) p->pathPosition = p->pathPositionPrevious;
}

// Steps 3 to 5 of a pair: the solid rule and the events both ways.
void ResolvePair(CInstance* a, CInstance* b) {
  if (Solid(a) || Solid(b)) {
    RestorePrevious(a);
    RestorePrevious(b);
  }
  Event_Perform(a, b, EVENT_COLLISION, b->objectIndex);
  Event_Perform(b, a, EVENT_COLLISION, a->objectIndex);
  if (!Solid(a) && !Solid(b)) return;
  // Solid: step both forward again; if that still collides they stay where they were.
  for (CInstance* i : {a, b}) {
    i->AdvancePath();
    i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
  }
  if (Collision_Instance(a, b, true)) {
    RestorePrevious(a);
    RestorePrevious(b);
  }
}

bool PairCallback(CInstance* found, void* context) {
  CInstance* query = static_cast<CInstance*>(context);
  if (found == query || found->collisionPass == g_pass) return true;
  const bool events = (found->object && found->object->HasEvent(EVENT_COLLISION, query->objectIndex)) ||
                      (query->object && query->object->HasEvent(EVENT_COLLISION, found->objectIndex));
  if (events) AddPair(query, found);
  return true;
}

bool AnimatedPrecise(const CInstance* i) {
  if (!(i->instanceFlags & INSTANCE_PRECISE)) return false;
  CollisionSprite s;
  return Collision_SpriteOf(i, &s) && s.frames > 1;
}

void HandleCollisionTree() {
  g_pairCount = 0;
  // Boxes waiting to enter a tree that was never made (no room start yet) make it now.
  if (!g_tree && !g_changed.Empty()) Tree();
  if (g_tree) {
    Collision_FlushChanged();
    LinkList carry;
    while (!g_check.Empty()) {
      Link* n = g_check.head.next;
      CInstance* i = Owner(n);
      Unlink(*n);
      if (!i->Live()) continue;
      g_tree->Search(BoxOf(i), PairCallback, i);
      if (AnimatedPrecise(i)) PushFront(carry, i->collisionCheck);
      i->collisionPass = g_pass;
    }
    // Animated precise instances are checked again next frame: their mask changes.
    while (!carry.Empty()) {
      Link* last = carry.head.prev;
      Unlink(*last);
      PushFront(g_check, *last);
    }
  }
  ++g_pass;
  const int32_t count = g_pairCount;
  for (int32_t k = 0; k < count; ++k) Collision_HandlePair(g_pairs[k].query, g_pairs[k].found);
}

bool Fresh(const CInstance* i, uint64_t stamp) { return i->Live() && i->creationStamp <= stamp; }

void HandleCollisionPairs() {
  int32_t rows = 0;
  const CollisionPair* pairs = CollisionPairs(&rows);
  for (int32_t r = 0; r < rows; ++r) {
    const CollisionPair& p = pairs[r];
    CObject* a = Object_Find(p.a);
    CObject* b = Object_Find(p.b);
    if (!p.active || !a || !b || a->instances.count == 0) continue;
    const uint64_t stamp = g_StageCounter++;
    for (ObjectInstanceList::Node* na = a->instances.first; na;) {
      ObjectInstanceList::Node* nextA = na->next;
      CInstance* ia = na->instance;
      if (Fresh(ia, stamp)) {
        for (ObjectInstanceList::Node* nb = b->instances.first; nb;) {
          ObjectInstanceList::Node* nextB = nb->next;
          CInstance* ib = nb->instance;
          if (Fresh(ib, stamp) && Fresh(ia, stamp) && Collision_Instance(ia, ib, true)) ResolvePair(ia, ib);
          nb = nextB;
        }
      }
      na = nextA;
    }
  }
}

}  // namespace

// ---- hooks ----------------------------------------------------------------------------------------------
void Collision_InstallHooks() {
  CoreServices s = Core_GetServices();
  s.collision.markDirty = Collision_MarkDirty;
  s.collision.remove = Collision_RemoveInstance;
  s.collision.allInTree = [] { return g_allInTree; };
  s.collision.treeMode = [] { return g_CollisionMode.tree; };
  s.collision.treeUpdate = Collision_UpdateInstance;
  Core_SetServices(s);
}

// ---- the tree's life --------------------------------------------------------------------------------------
RTree* Collision_Tree() { return g_tree; }
bool Collision_AllInTree() { return g_allInTree; }

void Collision_ResetTree() {
  delete g_tree;
  g_tree = new RTree(kNodesPerBlock);
  EmptyList(g_changed);
  EmptyList(g_check);
}

void Collision_DropTree() {
  delete g_tree;
  g_tree = nullptr;
}

void Collision_RebuildTree(bool clearMarks) {
  delete g_tree;
  g_tree = new RTree(kNodesPerBlock);
  if (clearMarks) {
    for (int32_t k = 0; k < Object_Count(); ++k)
      if (CObject* o = Object_Find(k)) o->flags &= ~OBJECT_TREE_MARK;
  }
  for (CInstance* i = Room_ActiveList()->head; i; i = i->next) {
    i->instanceFlags &= ~INSTANCE_IN_TREE;
    i->instanceFlags |= INSTANCE_BBOX_DIRTY;
    Collision_MarkDirty(i);
    if (i->Live() && (ObjectFlags(i) & OBJECT_COLLISIONS)) Compute_BoundingBox(i, true);
  }
  for (CInstance* i = Room_DeactivatedList()->head; i; i = i->next) i->instanceFlags &= ~INSTANCE_IN_TREE;
}

void Collision_RoomReset() {
  Collision_DropTree();
  Collision_RebuildTree(true);
  g_allInTree = false;
}

// ---- instances ----------------------------------------------------------------------------------------------
void Collision_AddInstance(CInstance* i) {
  if (!g_CollisionMode.tree) return;
  Tree();
  Compute_BoundingBox(i, true);
  Collision_QueueCheck(i);
}

void Collision_MarkDirty(CInstance* i) {
  if (!g_CollisionMode.tree) return;
  if (!(ObjectFlags(i) & (OBJECT_COLLISION_PAIR | OBJECT_TREE_MARK)) && !Solid(i)) return;
  PushFront(g_changed, i->changedBox);
  Collision_QueueCheck(i);
}

void Collision_QueueCheck(CInstance* i) {
  if (!g_CollisionMode.tree || !(ObjectFlags(i) & OBJECT_COLLISION_PAIR)) return;
  PushFront(g_check, i->collisionCheck);
}

void Collision_RemoveInstance(CInstance* i) {
  if (g_tree && InTree(i)) {
    if (g_tree->Remove(BoxOf(i), i)) g_tree->Remove(g_tree->Cover(), i);
  }
  i->instanceFlags &= ~INSTANCE_IN_TREE;
  // Off the lists whatever the mode: a deleted instance must never stay linked.
  if (Linked(i->collisionCheck)) Unlink(i->collisionCheck);
  if (Linked(i->changedBox)) Unlink(i->changedBox);
}

void Collision_UpdateInstance(CInstance* i, const int32_t previous[4]) {
  if (!g_CollisionMode.tree || (!InTree(i) && !i->Live()) || !Eligible(i)) return;
  RTree& tree = Tree();
  const RTreeRect before = RTreeRect_Normalised(previous[0], previous[1], previous[2], previous[3]);
  const RTreeRect now = BoxOf(i);
  if (InTree(i)) {
    if (before == now) return;
    if (tree.Remove(before, i)) tree.Remove(tree.Cover(), i);
  }
  tree.Insert(now, i);
  i->instanceFlags |= INSTANCE_IN_TREE;
}

void Collision_FlushChanged() {
  while (!g_changed.Empty()) {
    Link* n = g_changed.head.next;
    CInstance* i = Owner(n);
    if (i->Live()) Compute_BoundingBox(i, true);
    Unlink(*n);
  }
}

void Collision_SetSolid(CInstance* i, bool solid) {
  if (solid) {
    i->instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
    Collision_MarkDirty(i);
    return;
  }
  i->instanceFlags &= ~INSTANCE_SOLID;
  if (!g_allInTree && !(ObjectFlags(i) & (OBJECT_COLLISION_PAIR | OBJECT_TREE_MARK))) Collision_RemoveInstance(i);
}

// ---- queries ---------------------------------------------------------------------------------------------------
int32_t Collision_PrepareQuery(int32_t target) {
  if (target > 99999 || !g_CollisionMode.tree) return 2;
  if (target == -3) {
    if (!g_allInTree) {
      g_allInTree = true;
      for (int32_t k = 0; k < Object_Count(); ++k) {
        CObject* o = Object_Find(k);
        if (!o || (o->flags & (OBJECT_COLLISION_PAIR | OBJECT_TREE_MARK))) continue;
        o->flags |= OBJECT_TREE_MARK;
        for (ObjectInstanceList::Node* n = o->instances.first; n; n = n->next) {
          CInstance* i = n->instance;
          if (i->Live() && !InTree(i) && HasSpriteOrMask(i)) InsertForQuery(i);
        }
      }
    }
    return 1;
  }
  CObject* o = Object_Find(target);
  if (!o) return -1;
  if (o->instancesRecursive.count == 0) return -1;
  if (o->instancesRecursive.count < Tree().RootLevel()) return 2;
  if ((o->flags & (OBJECT_COLLISION_PAIR | OBJECT_TREE_MARK)) || g_allInTree) return 1;
  o->MarkForCollisionTree();
  for (ObjectInstanceList::Node* n = o->instancesRecursive.first; n; n = n->next) {
    CInstance* i = n->instance;
    // An instance without sprite or mask has only a point box and is never found.
    if (i->Live() && !InTree(i) && HasSpriteOrMask(i)) InsertForQuery(i);
  }
  return 1;
}

// ---- the stage -------------------------------------------------------------------------------------------------
void HandleCollision() {
  ProfileScope section(PROF_HANDLE_COLLISION);
  if (g_CollisionMode.tree) HandleCollisionTree();
  else HandleCollisionPairs();
}

void Collision_HandlePair(CInstance* a, CInstance* b) {
  if (!Collision_Instance(a, b, true)) return;
  if ((a->instanceFlags | b->instanceFlags) & INSTANCE_DEACTIVATED) return;
  Collision_QueueCheck(b);
  ResolvePair(a, b);
}

void Collision_Stage() { HandleCollision(); }
