// The instance R-tree: insertion, the node split, removal with re-insertion of
// under-full nodes, and the rectangle and line searches.
#include "scene/rtree.h"

#include <algorithm>
#include <vector>

#include "core/memory.h"

namespace {

// The subtraction is done in integers and the product in float, so a large rectangle's area does
// not overflow an int. A rectangle whose left equals its right has area 0, however tall it is.
float Area(const RTreeRect& r) {
  return static_cast<float>(r.right - r.left) * static_cast<float>(r.bottom - r.top);
}

RTreeRect Combine(const RTreeRect& a, const RTreeRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Edges are inclusive: a box ending at x = 10 overlaps a query starting at x = 10.
bool Overlap(const RTreeRect& b, const RTreeRect& q) {
  return b.right >= q.left && q.right >= b.left && b.bottom >= q.top && q.bottom >= b.top;
}

// Reads branch[0] unconditionally, so the node must hold at least one branch; Cover() tests for an
// empty root first.
RTreeRect NodeCover(const RTree::Node* n) {
  RTreeRect r = n->branch[0].rect;
  for (int32_t i = 1; i < n->count; ++i) r = Combine(r, n->branch[i].rect);
  return r;
}

}  // namespace

RTreeRect RTreeRect_Normalised(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// ---- the node pool -------------------------------------------------------------------------------------
// Blocks are never returned before the tree dies: nodes churn every frame as instances
// move, and the free list serves them again without touching the allocator.
class RTree::Pool {
public:
  explicit Pool(int32_t perBlock) : perBlock_(perBlock > 0 ? perBlock : 1024) {}
  // Nodes live inside the blocks, whether in use or on the free list, so freeing the blocks frees
  // the tree without walking it.
  ~Pool() {
    for (int32_t i = 0; i < blockCount_; ++i) VX_FREE(blocks_[i]);
    VX_FREE(blocks_);
  }
  Node* Take() {
    Node* n;
    if (free_) {
      n = free_;
      // The link to the next free node sits in the node's own first bytes, so it must be read
      // before count and level are written below.
      free_ = *reinterpret_cast<Node**>(n);
    } else {
      if (blockCount_ == 0 || used_ == perBlock_) {
        // Only the array of block pointers may move here. The blocks stay where they are, so node
        // pointers held by the tree remain valid.
        blocks_ = static_cast<Node**>(VX_REALLOC(blocks_, sizeof(Node*) * (blockCount_ + 1)));
        blocks_[blockCount_++] = static_cast<Node*>(VX_ALLOC(sizeof(Node) * perBlock_));
        used_ = 0;
      }
      n = &blocks_[blockCount_ - 1][used_++];
    }
    n->count = 0;
    // Callers must set the real level: insertion and removal steer by it.
    n->level = -1;
    return n;
  }
  void Give(Node* n) {
    *reinterpret_cast<Node**>(n) = free_;
    free_ = n;
  }

private:
  int32_t perBlock_;
  Node** blocks_ = nullptr;
  int32_t used_ = 0;
  Node* free_ = nullptr;
  int32_t blockCount_ = 0;
};

// Under-full nodes cut from their parents during a removal. They keep their level and branches
// until Remove() has re-inserted the branches.
struct RTree::ReinsertList {
  std::vector<Node*> nodes;
};

RTree::RTree(int32_t nodesPerBlock) : pool_(new Pool(nodesPerBlock)) {
  root_ = NewNode();
  // Levels count up from the leaves: 0 holds instances, higher levels hold child nodes.
  root_->level = 0;
}

RTree::~RTree() { delete pool_; }

RTree::Node* RTree::NewNode() { return pool_->Take(); }
void RTree::FreeNode(Node* n) { pool_->Give(n); }

// ---- insertion ------------------------------------------------------------------------------------------
void RTree::Insert(const RTreeRect& rect, CInstance* instance) { InsertBranch({rect, nullptr, instance}, 0); }

// `level` is the level of the node that must receive the branch: 0 for an instance, higher for a
// subtree put back by Remove(). When the root splits, a new root is set above both halves, so the
// leaves all stay at the same depth.
void RTree::InsertBranch(const Branch& branch, int32_t level) {
  Node* split = nullptr;
  if (!InsertRec(branch, root_, &split, level)) return;
  Node* top = NewNode();
  top->level = root_->level + 1;
  top->branch[0] = {NodeCover(root_), root_, nullptr};
  top->branch[1] = {NodeCover(split), split, nullptr};
  top->count = 2;
  root_ = top;
}

// True when `node` split; the new sibling is then in *split.
bool RTree::InsertRec(const Branch& branch, Node* node, Node** split, int32_t level) {
  if (node->level > level) {
    int32_t best = 0;
    float bestGrowth = 0.0f, bestArea = 0.0f;
    for (int32_t i = 0; i < node->count; ++i) {
      const RTreeRect& r = node->branch[i].rect;
      const float area = Area(r);
      const float growth = Area(Combine(branch.rect, r)) - area;
      // Least growth wins, then the smaller area. For a rectangle (0,0,2,2), covers (0,0,10,10)
      // and (0,0,4,4) both grow by 0, so the second is taken, with area 16 against 100.
      if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
        best = i;
        bestGrowth = growth;
        bestArea = area;
      }
    }
    Node* child = node->branch[best].child;
    Node* sibling = nullptr;
    if (!InsertRec(branch, child, &sibling, level)) {
      node->branch[best].rect = Combine(branch.rect, node->branch[best].rect);
      return false;
    }
    // The child gave some branches to its sibling, so its cover is computed afresh instead of
    // widened. Adding the sibling may split this node in turn.
    node->branch[best].rect = NodeCover(child);
    return AddBranch({NodeCover(sibling), sibling, nullptr}, node, split);
  }
  return AddBranch(branch, node, split);
}

bool RTree::AddBranch(const Branch& branch, Node* node, Node** split) {
  if (node->count < kMaxBranches) {
    node->branch[node->count++] = branch;
    return false;
  }
  Split(node, branch, split);
  return true;
}

void RTree::Split(Node* node, const Branch& extra, Node** split) {
  constexpr int kTotal = kMaxBranches + 1;
  // Once a group reaches this size, the branches left over are exactly the kMinBranches the other
  // group needs.
  constexpr int kGroupLimit = kTotal - kMinBranches;
  Branch all[kTotal];
  // The branches are copied out because `node` itself is refilled with group 0 at the end.
  std::copy(node->branch, node->branch + kMaxBranches, all);
  all[kMaxBranches] = extra;
  RTreeRect cover = all[0].rect;
  for (int i = 1; i < kTotal; ++i) cover = Combine(cover, all[i].rect);

  float area[kTotal];
  for (int i = 0; i < kTotal; ++i) area[i] = Area(all[i].rect);
  int group[kTotal];
  std::fill(group, group + kTotal, -1);
  int count[2] = {0, 0};
  RTreeRect groupCover[2];
  float groupArea[2];
  // The first member sets the group's cover, which is uninitialised until then; both seeds must
  // therefore be assigned before the loop below reads the covers.
  auto assign = [&](int i, int g) {
    group[i] = g;
    groupCover[g] = count[g] == 0 ? all[i].rect : Combine(groupCover[g], all[i].rect);
    groupArea[g] = Area(groupCover[g]);
    ++count[g];
  };

  // Seeds: the pair that would waste the most area together.
  float worst = -Area(cover) - 1.0f;
  int seed0 = 0, seed1 = 1;
  for (int i = 0; i < kTotal - 1; ++i) {
    for (int j = i + 1; j < kTotal; ++j) {
      // Squares (0,0,10,10) and (20,0,30,10) waste 300 - 100 - 100 = 100. Two identical ones give
      // 100 - 200 = -100, which is why `worst` starts below minus the whole cover's area.
      const float waste = Area(Combine(all[i].rect, all[j].rect)) - area[i] - area[j];
      if (waste > worst) {
        worst = waste;
        seed0 = i;
        seed1 = j;
      }
    }
  }
  assign(seed0, 0);
  assign(seed1, 1);

  while (count[0] + count[1] < kTotal && count[0] < kGroupLimit && count[1] < kGroupLimit) {
    float biggest = -1.0f;
    int chosen = -1, chosenGroup = 0;
    for (int i = 0; i < kTotal; ++i) {
      if (group[i] >= 0) continue;
      const float growth0 = Area(Combine(all[i].rect, groupCover[0])) - groupArea[0];
      const float growth1 = Area(Combine(all[i].rect, groupCover[1])) - groupArea[1];
      // The sign picks the group that grows less, the size tells how much the choice matters.
      // Growths of 50 and 20 give -30: group 1, with a weight of 30. The branch with the largest
      // weight is placed first.
      float diff = growth1 - growth0;
      int g = 0;
      if (diff < 0) {
        diff = -diff;
        g = 1;
      }
      if (diff > biggest || (diff == biggest && chosen >= 0 && count[g] < count[chosenGroup])) {
        biggest = diff;
        chosen = i;
        chosenGroup = g;
      }
    }
    if (chosen < 0) break;
    assign(chosen, chosenGroup);
  }
  const int rest = count[0] >= kGroupLimit ? 1 : 0;
  for (int i = 0; i < kTotal; ++i)
    if (group[i] < 0) assign(i, rest);

  Node* sibling = NewNode();
  // `node` keeps its address, so the parent's pointer to it stays good; only the sibling has to be
  // added above.
  sibling->level = node->level;
  node->count = 0;
  for (int i = 0; i < kTotal; ++i) {
    Node* to = group[i] == 0 ? node : sibling;
    to->branch[to->count++] = all[i];
  }
  *split = sibling;
}

// ---- removal ---------------------------------------------------------------------------------------------
bool RTree::Remove(const RTreeRect& rect, CInstance* instance) {
  ReinsertList reinsert;
  // The result is inverted: true means the instance was not found, and then nothing has changed.
  if (RemoveRec(rect, instance, root_, reinsert)) return true;
  for (Node* n : reinsert.nodes) {
    // Done only after the recursion has unwound, since insertion can split nodes it was still
    // visiting. Each branch returns to the level it came from, which keeps the leaves at one
    // depth.
    for (int32_t i = 0; i < n->count; ++i) InsertBranch(n->branch[i], n->level);
    FreeNode(n);
  }
  if (root_->level > 0 && root_->count == 1) {
    Node* old = root_;
    root_ = old->branch[0].child;
    FreeNode(old);
  }
  return false;
}

// True when not found under `node`.
bool RTree::RemoveRec(const RTreeRect& rect, CInstance* instance, Node* node, ReinsertList& reinsert) {
  if (node->level > 0) {
    for (int32_t i = 0; i < node->count; ++i) {
      // The rectangle only prunes the descent, so it must overlap the one the instance was
      // inserted with. Covers may overlap each other, so a miss in one child moves on to the next.
      if (!Overlap(node->branch[i].rect, rect)) continue;
      Node* child = node->branch[i].child;
      if (RemoveRec(rect, instance, child, reinsert)) continue;
      if (child->count >= kMinBranches) {
        node->branch[i].rect = NodeCover(child);
      } else {
        reinsert.nodes.push_back(child);
        // The last branch fills the gap, so order within a node is not kept. This node may now be
        // under-full itself; its own parent checks that on the way back, and the root is exempt.
        node->branch[i] = node->branch[--node->count];
      }
      return false;
    }
    return true;
  }
  for (int32_t i = 0; i < node->count; ++i) {
    // Matched by pointer alone, and only the first match goes: an instance inserted twice keeps
    // its other entry.
    if (node->branch[i].instance == instance) {
      node->branch[i] = node->branch[--node->count];
      return false;
    }
  }
  return true;
}

// ---- searches ----------------------------------------------------------------------------------------------
int32_t RTree::Search(const RTreeRect& rect, Callback callback, void* context) const {
  // Counts the instances reported, including the one whose callback stopped the search. A null
  // callback just counts. The callback must not insert or remove, as the walk holds pointers into
  // the nodes.
  int32_t hits = 0;
  SearchRec(root_, rect, callback, context, &hits);
  return hits;
}

// False when the callback stopped the search.
bool RTree::SearchRec(const Node* node, const RTreeRect& rect, Callback callback, void* context, int32_t* hits) const {
  for (int32_t i = 0; i < node->count; ++i) {
    const Branch& b = node->branch[i];
    if (!Overlap(b.rect, rect)) continue;
    if (node->level > 0) {
      if (!SearchRec(b.child, rect, callback, context, hits)) return false;
    } else {
      ++*hits;
      if (callback && !callback(b.instance, context)) return false;
    }
  }
  return true;
}

namespace {

struct LineQuery {
  float x1, y1, dx, dy;
  // Needs dx >= 0. Right and bottom are inclusive pixels, hence the + 1.0f on those edges.
  bool Misses(const RTreeRect& r) const {
    const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
    const float rr = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
    const float x2 = x1 + dx, y2 = y1 + dy;
    if (x1 >= rr + 1.0f || x2 < l || std::min(y1, y2) >= b + 1.0f || t > std::max(y1, y2)) return true;
    // yA and yB are the line's heights where it enters and leaves the box's columns; the added
    // ones keep the divisors above zero. Line (0,0)-(19,19) against box (10,0,30,5): yA = 0 +
    // 20/20 * 10 = 10 and yB = 19, both at or past 6, so it misses although the bounding boxes
    // overlap.
    const float yA = x1 < l ? y1 + (dy + 1.0f) / (dx + 1.0f) * (l - x1) : y1;
    const float yB = x2 > rr ? y2 + (y2 - yA + 1.0f) / (x2 - std::max(l, x1) + 1.0f) * (rr - x2) : y2;
    return (yA < t && yB < t) || (yA >= b + 1.0f && yB >= b + 1.0f);
  }
};

bool LineRec(const RTree::Node* node, const LineQuery& q, RTree::Callback callback, void* context, int32_t* hits) {
  for (int32_t i = 0; i < node->count; ++i) {
    const RTree::Branch& b = node->branch[i];
    if (q.Misses(b.rect)) continue;
    if (node->level > 0) {
      if (!LineRec(b.child, q, callback, context, hits)) return false;
    } else {
      ++*hits;
      if (callback && !callback(b.instance, context)) return false;
    }
  }
  return true;
}

}  // namespace

int32_t RTree::SearchLine(float x1, float y1, float x2, float y2, Callback callback, void* context) const {
  // Both ends are swapped together, which leaves the line the same and gives Misses() the
  // left-to-right order it relies on.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const LineQuery q{x1, y1, x2 - x1, y2 - y1};
  int32_t hits = 0;
  LineRec(root_, q, callback, context, &hits);
  return hits;
}

RTreeRect RTree::Cover() const {
  if (root_->count == 0) return {0, 0, 0, 0};
  return NodeCover(root_);
}
