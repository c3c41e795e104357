// The instance R-tree (Guttman's, with the quadratic split that seeds on the greatest
// wasted area): leaves hold instances under their bounding boxes, at most 6 and (outside
// the root) at least 2 branches a node. Nodes come from a block pool with a free list.
#pragma once
#include <cstdint>

class CInstance;

// Inclusive pixel bounds; every rectangle handed to the tree is normalised first.
struct RTreeRect {
  int32_t left, top, right, bottom;
};
RTreeRect RTreeRect_Normalised(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
inline bool operator==(const RTreeRect& a, const RTreeRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class RTree {
public:
  static constexpr int kMaxBranches = 6;
  static constexpr int kMinBranches = 2;

  struct Node;
  struct Branch {
    RTreeRect rect;
    Node* child;           // inner nodes
    CInstance* instance;   // leaves
  };
  struct Node {
    int32_t count;
    int32_t level;  // 0 leaf; -1 fresh from the pool
    Branch branch[kMaxBranches];
  };
  // false stops the search.
  typedef bool (*Callback)(CInstance* instance, void* context);

  explicit RTree(int32_t nodesPerBlock = 1024);
  virtual ~RTree();
  RTree(const RTree&) = delete;
  RTree& operator=(const RTree&) = delete;

  void Insert(const RTreeRect& rect, CInstance* instance);
  // True when the instance was NOT found (the stored rectangle is not compared; the given
  // one only steers the descent).
  bool Remove(const RTreeRect& rect, CInstance* instance);
  int32_t Search(const RTreeRect& rect, Callback callback, void* context) const;
  int32_t SearchLine(float x1, float y1, float x2, float y2, Callback callback, void* context) const;
  RTreeRect Cover() const;
  int32_t RootLevel() const { return root_->level; }
  const Node* Root() const { return root_; }

private:
  class Pool;
  struct ReinsertList;

  Node* NewNode();
  void FreeNode(Node* node);
  void InsertBranch(const Branch& branch, int32_t level);
  bool InsertRec(const Branch& branch, Node* node, Node** split, int32_t level);
  bool AddBranch(const Branch& branch, Node* node, Node** split);
  void Split(Node* node, const Branch& extra, Node** split);
  bool RemoveRec(const RTreeRect& rect, CInstance* instance, Node* node, ReinsertList& reinsert);
  bool SearchRec(const Node* node, const RTreeRect& rect, Callback callback, void* context, int32_t* hits) const;

  Pool* pool_;
  Node* root_;
};
