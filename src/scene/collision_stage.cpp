// The collision tree's bookkeeping and the Collision stage.
#include "scene/collision_stage.h"

#include <algorithm>
#include <vector>

#include "core/profiler.h"

#include "core/collision_tree.h"
#include "core/instance_collision.h"
#include "core/instance.h"
#include "core/memory.h"
#include "platform/os.h"
#include "scene/current_room.h"
#include "scene/event.h"
#include "scene/object.h"
#include "scene/rtree.h"

namespace {

constexpr int32_t kNodesPerBlock = 1024;

// An intrusive list through one of the instance's two links. The sentinel's owner is
// null; a member's owner is its instance; a free link points at itself.
using Link = CInstance::ListNode;
struct LinkList {
  Link head{&head, &head, nullptr};
  bool Empty() const { return head.next == &head; }
};

struct Pair {
  CInstance* query;
  CInstance* found;
};

struct SweepBox {
  int32_t left, top, right, bottom;
  int32_t order;  // place in the list
  ObjectInstanceList::Node* node;
  bool moved;     // its box may have changed: it is in the loose list now
};

struct Sweep {
  const ObjectInstanceList* list = nullptr;
  uint32_t removals = 0;
  ObjectInstanceList::Node* last = nullptr;  // the list's last node when last looked at
  int32_t lastOrder = -1;
  std::vector<SweepBox> boxes;  // by left edge
  std::vector<SweepBox> wide;
  std::vector<ObjectInstanceList::Node*> loose;  // moved or joined: their box read when met
  std::vector<int32_t> looseOrder;
  std::vector<std::pair<CInstance*, int32_t>> where;  // instance -> index in boxes (-1 - index in wide)
  std::vector<int32_t> widths;
  struct Found {
    int32_t order;
    ObjectInstanceList::Node* node;
  };
  std::vector<Found> found;
  std::vector<CInstance*> moved;  // named by the box-change hook while `recording`
  bool recording = false;
  int64_t maxWidth = 0;
};

// The stage's state.
struct CollisionStageState {
  RTree* tree = nullptr;    // the collision tree; made on first need, dropped for bulk purges
  // Every instance with collisions enabled is in the tree (a query for all instances put
  // them there); cleared by Collision_RoomReset.
  bool allInTree = false;
  int32_t pass = 0;         // the tree stage's pass number; an instance stores the last that checked it
  LinkList check;           // instances the next tree stage checks
  LinkList changed;         // instances whose box changed since the tree last took them
  // The pairs found by the tree stage's searches, resolved after them. Grows by doubling
  // from 32; the stage resets the count and keeps the storage.
  Pair* pairs = nullptr;
  int32_t pairCount = 0;
  int32_t pairCapacity = 0;
  // The pair list's walk skips pairs whose boxes cannot overlap (the sweep, described with
  // its functions below); off with VX_COLLISION_WALK=1 or Collision_SetSweep(false).
  bool sweep = true;
  Sweep sweepState;         // the sweep over the current row's second object
};
CollisionStageState g_stage;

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


void AddPair(CInstance* q, CInstance* f) {
  if (g_stage.pairCount == g_stage.pairCapacity) {
    g_stage.pairCapacity = (g_stage.pairCapacity < 32 ? 32 : g_stage.pairCapacity) * 2;
    g_stage.pairs = static_cast<Pair*>(VX_REALLOC(g_stage.pairs, sizeof(Pair) * g_stage.pairCapacity));
  }
  g_stage.pairs[g_stage.pairCount++] = {q, f};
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
  return g_stage.allInTree || (of & (OBJECT_COLLISION_PAIR | OBJECT_TREE_MARK)) || Solid(i);
}

RTree& Tree() {
  if (!g_stage.tree) g_stage.tree = new RTree(kNodesPerBlock);
  return *g_stage.tree;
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
  if (found == query || found->collisionPass == g_stage.pass) return true;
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
  g_stage.pairCount = 0;
  // Boxes waiting to enter a tree that was never made (no room start yet) make it now.
  if (!g_stage.tree && !g_stage.changed.Empty()) Tree();
  if (g_stage.tree) {
    Collision_FlushChanged();
    LinkList carry;
    while (!g_stage.check.Empty()) {
      Link* n = g_stage.check.head.next;
      CInstance* i = Owner(n);
      Unlink(*n);
      if (!i->Live()) continue;
      g_stage.tree->Search(BoxOf(i), PairCallback, i);
      if (AnimatedPrecise(i)) PushFront(carry, i->collisionCheck);
      i->collisionPass = g_stage.pass;
    }
    // Animated precise instances are checked again next frame: their mask changes.
    while (!carry.Empty()) {
      Link* last = carry.head.prev;
      Unlink(*last);
      PushFront(g_stage.check, *last);
    }
  }
  ++g_stage.pass;
  const int32_t count = g_stage.pairCount;
  for (int32_t k = 0; k < count; ++k) Collision_HandlePair(g_stage.pairs[k].query, g_stage.pairs[k].found);
}

bool Fresh(const CInstance* i, uint64_t stamp) { return i->Live() && i->creationStamp <= stamp; }

// ---- the pair list's walk -------------------------------------------------------------------------
// For each row of the collision-pair list, every instance of the first object meets every
// instance of the second, in list order; each overlap resolves at once (solid rule, events
// both ways), so later tests see what earlier events did: moves, destructions, new
// instances (met from the next stage on), object changes.
//
// The sweep keeps exactly that order and those results while testing only the boxes that
// can overlap. The second object's instances are sorted by left edge (very wide boxes
// apart, tested always); for each instance of the first object the boxes that overlap its
// own are taken in list order, and the others are skipped: the walk would test them with
// no effect (the instance test rejects them by their boxes and runs no game code). After
// each resolved pair the sweep catches up with what the events did before it goes on past
// that pair's place in the list: instances whose box may have changed (the box-change hook
// names them) leave the sorted boxes for a short list tested always, with their box as it
// is then; instances that joined the list (an object change) join that short list; a node
// taken out of the list (or a short list grown long) has the boxes sorted afresh.

// Rows smaller than this are walked plainly: sorting would cost more than it saves.
constexpr int64_t kSweepMinTests = 256;

// The box the instance test reads: computed afresh when stale, as the test itself does.
bool FreshBox(CInstance* i) {
  if (i->skeleton) return false;  // its box follows a pose: left to the plain test
  if (i->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(i, true);
  return true;
}

bool Overlaps(const CInstance* a, int64_t l, int64_t t, int64_t r, int64_t b) {
  return a->bbox[0] <= r && a->bbox[2] >= l && a->bbox[1] <= b && a->bbox[3] >= t;
}

void AddLoose(ObjectInstanceList::Node* n, int32_t order) {
  g_stage.sweepState.loose.push_back(n);
  g_stage.sweepState.looseOrder.push_back(order);
}

// Sorts the list's boxes afresh. False: an instance the sweep cannot place (skeleton).
bool BuildSweep(const ObjectInstanceList& list, uint64_t stamp) {
  Sweep& S = g_stage.sweepState;
  S.list = &list;
  S.removals = list.removals;
  S.boxes.clear();
  S.wide.clear();
  S.loose.clear();
  S.looseOrder.clear();
  S.where.clear();
  S.widths.clear();
  S.moved.clear();
  S.last = nullptr;
  S.lastOrder = -1;
  for (ObjectInstanceList::Node* n = list.first; n; n = n->next) {
    CInstance* i = n->instance;
    S.last = n;
    const int32_t order = ++S.lastOrder;
    if (i->instanceFlags & INSTANCE_DESTROYED) continue;  // never met again
    if (i->creationStamp > stamp) continue;              // made during the stage: met from the next
    if (!i->Live()) {
      AddLoose(n, order);  // deactivated: an event may bring it back
      continue;
    }
    if (!FreshBox(i)) return false;
    S.boxes.push_back({i->bbox[0], i->bbox[1], i->bbox[2], i->bbox[3], order, n, false});
    S.widths.push_back(std::max(0, i->bbox[2] - i->bbox[0]));
  }
  // Boxes much wider than most would widen every search: they are tested always.
  int64_t cut = INT64_MAX;
  if (!S.widths.empty()) {
    auto mid = S.widths.begin() + std::ptrdiff_t(S.widths.size() / 2);
    std::nth_element(S.widths.begin(), mid, S.widths.end());
    cut = std::max<int64_t>(64, int64_t(*mid) * 8);
  }
  S.maxWidth = 0;
  size_t kept = 0;
  for (const SweepBox& b : S.boxes) {
    const int64_t w = std::max<int64_t>(0, int64_t(b.right) - b.left);
    if (w > cut) {
      S.wide.push_back(b);
    } else {
      S.boxes[kept++] = b;
      S.maxWidth = std::max(S.maxWidth, w);
    }
  }
  S.boxes.resize(kept);
  std::sort(S.boxes.begin(), S.boxes.end(), [](const SweepBox& a, const SweepBox& b) { return a.left < b.left; });
  for (int32_t k = 0; k < int32_t(S.boxes.size()); ++k) S.where.push_back({S.boxes[size_t(k)].node->instance, k});
  for (int32_t k = 0; k < int32_t(S.wide.size()); ++k) S.where.push_back({S.wide[size_t(k)].node->instance, -1 - k});
  std::sort(S.where.begin(), S.where.end());
  return true;
}

// Brings the sorted boxes up to date after a resolved pair. False: they must be sorted afresh.
bool CatchUp(uint64_t stamp) {
  Sweep& S = g_stage.sweepState;
  if (S.list->removals != S.removals) return false;
  // Nodes appended since: instances made in the stage are never met in it; others (changed
  // into this object) are met in their place at the end of the list.
  for (ObjectInstanceList::Node* n = S.last ? S.last->next : S.list->first; n; n = n->next) {
    S.last = n;
    ++S.lastOrder;
    CInstance* i = n->instance;
    if (!(i->instanceFlags & INSTANCE_DESTROYED) && i->creationStamp <= stamp) AddLoose(n, S.lastOrder);
  }
  for (CInstance* i : S.moved) {
    auto it = std::lower_bound(S.where.begin(), S.where.end(), std::make_pair(i, INT32_MIN));
    for (; it != S.where.end() && it->first == i; ++it) {
      SweepBox& b = it->second >= 0 ? S.boxes[size_t(it->second)] : S.wide[size_t(-1 - it->second)];
      if (b.moved) continue;
      b.moved = true;
      AddLoose(b.node, b.order);
    }
  }
  S.moved.clear();
  return S.loose.size() <= 64 + S.boxes.size() / 16;
}

// The nodes after list place `after` whose boxes the instance test would not reject
// against `a`'s box, in list order.
void SweepFind(CInstance* a, int32_t after, uint64_t stamp) {
  Sweep& S = g_stage.sweepState;
  S.found.clear();
  const int64_t l = a->bbox[0], t = a->bbox[1], r = a->bbox[2], b = a->bbox[3];
  auto take = [&](const SweepBox& o) {
    if (o.order > after && !o.moved && o.left <= r && o.right >= l && o.top <= b && o.bottom >= t)
      S.found.push_back({o.order, o.node});
  };
  auto from = std::lower_bound(S.boxes.begin(), S.boxes.end(), l - S.maxWidth,
                               [](const SweepBox& o, int64_t v) { return o.left < v; });
  for (auto it = from; it != S.boxes.end() && it->left <= r; ++it) take(*it);
  for (const SweepBox& o : S.wide) take(o);
  for (size_t k = 0; k < S.loose.size(); ++k) {
    if (S.looseOrder[k] <= after) continue;
    CInstance* i = S.loose[k]->instance;
    if (!Fresh(i, stamp)) continue;
    // Met with its box as it is now; one the sweep cannot place is simply met.
    if (!FreshBox(i) || Overlaps(i, l, t, r, b)) S.found.push_back({S.looseOrder[k], S.loose[k]});
  }
  std::sort(S.found.begin(), S.found.end(), [](const Sweep::Found& x, const Sweep::Found& y) { return x.order < y.order; });
}

// The plain walk of `ia` against the list from `nb` on.
void WalkFrom(CInstance* ia, ObjectInstanceList::Node* nb, uint64_t stamp) {
  while (nb) {
    ObjectInstanceList::Node* nextB = nb->next;
    CInstance* ib = nb->instance;
    if (Fresh(ib, stamp) && Fresh(ia, stamp) && Collision_Instance(ia, ib, true)) ResolvePair(ia, ib);
    nb = nextB;
  }
}

// `ia` against the list through the sorted boxes. False: the boxes must be sorted afresh.
bool SweepOne(CInstance* ia, uint64_t stamp) {
  Sweep& S = g_stage.sweepState;
  int32_t after = -1;
  ObjectInstanceList::Node* resume = S.list->first;  // where the plain walk would go on
  for (;;) {
    if (!FreshBox(ia)) {
      WalkFrom(ia, resume, stamp);  // the sweep cannot place it now: the rest plainly
      return false;
    }
    SweepFind(ia, after, stamp);
    const Sweep::Found* hit = nullptr;
    for (const Sweep::Found& f : S.found) {
      CInstance* ib = f.node->instance;
      if (Fresh(ib, stamp) && Collision_Instance(ia, ib, true)) {
        hit = &f;
        break;
      }
    }
    if (!hit) return true;
    const Sweep::Found resolved = *hit;
    ObjectInstanceList::Node* nextB = resolved.node->next;
    S.moved.clear();
    S.recording = true;
    ResolvePair(ia, resolved.node->instance);
    S.recording = false;
    if (!CatchUp(stamp)) {
      WalkFrom(ia, nextB, stamp);
      return false;
    }
    if (!Fresh(ia, stamp)) return true;  // the walk meets nothing more for it
    after = resolved.order;
    resume = nextB;
  }
}

void WalkRow(CObject* a, CObject* b, uint64_t stamp) {
  // A sort costs about as much as walking the list log2(n) + 4 times.
  int64_t sortCost = 5;
  for (int32_t n = b->instances.count; n > 1; n >>= 1) ++sortCost;
  const bool sweep = g_stage.sweep && a->instances.count >= sortCost &&
                     int64_t(a->instances.count) * int64_t(b->instances.count) >= kSweepMinTests;
  bool sorted = false;
  int64_t walked = 0, sorts = 0;
  for (ObjectInstanceList::Node* na = a->instances.first; na;) {
    ObjectInstanceList::Node* nextA = na->next;
    CInstance* ia = na->instance;
    if (Fresh(ia, stamp)) {
      ++walked;
      if (sweep && !sorted && (sorts == 0 || sorts * sortCost <= walked)) {
        sorted = BuildSweep(b->instances, stamp);
        ++sorts;
      }
      if (sorted && FreshBox(ia)) {
        sorted = SweepOne(ia, stamp);
      } else {
        WalkFrom(ia, b->instances.first, stamp);
        sorted = false;  // its events may have changed anything
      }
    }
    na = nextA;
  }
  g_stage.sweepState.moved.clear();
}

void HandleCollisionPairs() {
  int32_t rows = 0;
  const CollisionPair* pairs = CollisionPairs(&rows);
  for (int32_t r = 0; r < rows; ++r) {
    const CollisionPair& p = pairs[r];
    CObject* a = Object_Find(p.a);
    CObject* b = Object_Find(p.b);
    if (!p.active || !a || !b || a->instances.count == 0) continue;
    WalkRow(a, b, g_Stage.counter++);
  }
}

}  // namespace

// ---- hooks ----------------------------------------------------------------------------------------------
void Collision_InstallHooks() {
  // VX_COLLISION_WALK=1 makes the pair list's walk test every pair (to compare with).
  g_stage.sweep = os::GetEnv("VX_COLLISION_WALK") != "1";
  CollisionTree tree = g_CollisionTree;
  tree.markDirty = Collision_MarkDirty;
  tree.remove = Collision_RemoveInstance;
  tree.allInTree = [] { return g_stage.allInTree; };
  tree.treeMode = [] { return g_CollisionMode.tree; };
  tree.treeUpdate = Collision_UpdateInstance;
  CollisionTree_Set(tree);
}

// ---- the tree's life --------------------------------------------------------------------------------------
RTree* Collision_Tree() { return g_stage.tree; }
bool Collision_AllInTree() { return g_stage.allInTree; }

void Collision_ResetTree() {
  delete g_stage.tree;
  g_stage.tree = new RTree(kNodesPerBlock);
  EmptyList(g_stage.changed);
  EmptyList(g_stage.check);
}

void Collision_DropTree() {
  delete g_stage.tree;
  g_stage.tree = nullptr;
}

void Collision_RebuildTree(bool clearMarks) {
  delete g_stage.tree;
  g_stage.tree = new RTree(kNodesPerBlock);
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
  g_stage.allInTree = false;
}

// ---- instances ----------------------------------------------------------------------------------------------
void Collision_AddInstance(CInstance* i) {
  if (!g_CollisionMode.tree) return;
  Tree();
  Compute_BoundingBox(i, true);
  Collision_QueueCheck(i);
}

namespace {

[[gnu::noinline]] void MarkDirtyNoted(CInstance* i) {
  if (g_stage.sweepState.recording) g_stage.sweepState.moved.push_back(i);
  if (!g_CollisionMode.tree) return;
  if (!(ObjectFlags(i) & (OBJECT_COLLISION_PAIR | OBJECT_TREE_MARK)) && !Solid(i)) return;
  PushFront(g_stage.changed, i->changedBox);
  Collision_QueueCheck(i);
}

}  // namespace

// Every move of every instance comes here: the usual one (no sweep recording its movers,
// an instance no collision structure follows) is a few flag tests in a function that saves
// no registers; the rest lives apart.
void Collision_MarkDirty(CInstance* i) {
  if (!g_stage.sweepState.recording &&
      (!g_CollisionMode.tree || (!(ObjectFlags(i) & (OBJECT_COLLISION_PAIR | OBJECT_TREE_MARK)) && !Solid(i))))
    return;
  MarkDirtyNoted(i);
}

void Collision_QueueCheck(CInstance* i) {
  if (!g_CollisionMode.tree || !(ObjectFlags(i) & OBJECT_COLLISION_PAIR)) return;
  PushFront(g_stage.check, i->collisionCheck);
}

void Collision_RemoveInstance(CInstance* i) {
  if (g_stage.tree && InTree(i)) {
    if (g_stage.tree->Remove(BoxOf(i), i)) g_stage.tree->Remove(g_stage.tree->Cover(), i);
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
  while (!g_stage.changed.Empty()) {
    Link* n = g_stage.changed.head.next;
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
  if (!g_stage.allInTree && !(ObjectFlags(i) & (OBJECT_COLLISION_PAIR | OBJECT_TREE_MARK))) Collision_RemoveInstance(i);
}

// ---- queries ---------------------------------------------------------------------------------------------------
int32_t Collision_PrepareQuery(int32_t target) {
  if (target > 99999 || !g_CollisionMode.tree) return 2;
  if (target == -3) {
    if (!g_stage.allInTree) {
      g_stage.allInTree = true;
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
  if ((o->flags & (OBJECT_COLLISION_PAIR | OBJECT_TREE_MARK)) || g_stage.allInTree) return 1;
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

void Collision_SetSweep(bool on) { g_stage.sweep = on; }
bool Collision_Sweep() { return g_stage.sweep; }
