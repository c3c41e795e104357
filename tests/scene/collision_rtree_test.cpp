// The instance R-tree on its own: searches agree with a brute-force scan through inserts,
// splits and removals, nodes stay within their branch limits at one leaf depth, and a
// removal with a stale rectangle still removes through the cover retry.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "scene/rtree.h"

namespace {

// The tree never dereferences its data: fake instance pointers keep the test free of
// instances.
CInstance* Fake(intptr_t k) { return reinterpret_cast<CInstance*>(k * 16 + 16); }

bool Collect(CInstance* i, void* context) {
  static_cast<std::set<CInstance*>*>(context)->insert(i);
  return true;
}

bool Overlaps(const RTreeRect& a, const RTreeRect& q) {
  return a.right >= q.left && q.right >= a.left && a.bottom >= q.top && q.bottom >= a.top;
}

// Every leaf at the same depth; every node within 2..6 branches except the root; every
// branch rectangle covers its child.
void CheckShape(const RTree::Node* n, int32_t level, bool root, int32_t* entries) {
  ASSERT_EQ(level, n->level);
  if (!root) {
    EXPECT_GE(n->count, RTree::kMinBranches);
  }
  EXPECT_LE(n->count, RTree::kMaxBranches);
  for (int32_t i = 0; i < n->count; ++i) {
    if (n->level == 0) {
      ++*entries;
      continue;
    }
    const RTree::Node* c = n->branch[i].child;
    for (int32_t k = 0; k < c->count; ++k) {
      const RTreeRect& inner = c->branch[k].rect;
      const RTreeRect& outer = n->branch[i].rect;
      EXPECT_TRUE(outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
                  outer.bottom >= inner.bottom);
    }
    CheckShape(c, level - 1, false, entries);
  }
}

struct Entry {
  RTreeRect rect;
  CInstance* who;
};

class RTreeTest : public ::testing::Test {
protected:
  void Add(int32_t x, int32_t y, int32_t w, int32_t h) {
    const Entry e{RTreeRect_Normalised(x, y, x + w, y + h), Fake(static_cast<intptr_t>(entries.size()))};
    entries.push_back(e);
    tree.Insert(e.rect, e.who);
  }
  void ExpectMatchesScan(const RTreeRect& q) {
    std::set<CInstance*> found, expected;
    const int32_t hits = tree.Search(q, Collect, &found);
    for (const Entry& e : entries)
      if (Overlaps(e.rect, q)) expected.insert(e.who);
    EXPECT_EQ(expected, found);
    EXPECT_EQ(static_cast<int32_t>(expected.size()), hits);
  }
  void ExpectShape() {
    int32_t n = 0;
    CheckShape(tree.Root(), tree.RootLevel(), true, &n);
    EXPECT_EQ(static_cast<int32_t>(entries.size()), n);
  }

  RTree tree{16};  // small blocks: the pool grows several times
  std::vector<Entry> entries;
};

TEST_F(RTreeTest, SeventhEntrySplitsLeafIntoTwoValidGroups) {
  for (int k = 0; k < 7; ++k) Add(k * 100, 0, 10, 10);
  EXPECT_EQ(1, tree.RootLevel());
  EXPECT_EQ(2, tree.Root()->count);
  ExpectShape();
}

TEST_F(RTreeTest, SearchesAgreeWithScanThroughGrowthAndRemoval) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> pos(0, 2000), size(0, 60);
  for (int k = 0; k < 600; ++k) Add(pos(rng), pos(rng), size(rng), size(rng));
  ExpectShape();
  for (int q = 0; q < 50; ++q) ExpectMatchesScan(RTreeRect_Normalised(pos(rng), pos(rng), pos(rng), pos(rng)));

  // Remove two thirds in random order: under-full nodes are re-inserted, the root shrinks.
  std::shuffle(entries.begin(), entries.end(), rng);
  while (entries.size() > 200) {
    EXPECT_FALSE(tree.Remove(entries.back().rect, entries.back().who));
    entries.pop_back();
  }
  ExpectShape();
  for (int q = 0; q < 50; ++q) ExpectMatchesScan(RTreeRect_Normalised(pos(rng), pos(rng), pos(rng), pos(rng)));
}

TEST_F(RTreeTest, RemovalReportsMissingAndCoverRetryFindsStaleEntries) {
  for (int k = 0; k < 40; ++k) Add(k * 50, k * 20, 10, 10);
  EXPECT_TRUE(tree.Remove({0, 0, 5, 5}, Fake(999)));  // never inserted
  // Entry 30 moved without the tree knowing: its old rectangle is gone from the query.
  const RTreeRect stale{5000, 5000, 5010, 5010};
  EXPECT_TRUE(tree.Remove(stale, entries[30].who));
  EXPECT_FALSE(tree.Remove(tree.Cover(), entries[30].who));
  entries.erase(entries.begin() + 30);
  ExpectShape();
  ExpectMatchesScan(tree.Cover());
}

TEST_F(RTreeTest, SearchStopsWhenCallbackSaysSo) {
  for (int k = 0; k < 20; ++k) Add(0, 0, 10, 10);
  int calls = 0;
  tree.Search({0, 0, 10, 10}, [](CInstance*, void* c) { return ++*static_cast<int*>(c) < 3; }, &calls);
  EXPECT_EQ(3, calls);
}

TEST_F(RTreeTest, LineSearchFindsBoxesTheLineCrosses) {
  Add(0, 0, 10, 10);      // on the diagonal
  Add(50, 50, 10, 10);    // on the diagonal
  Add(100, 0, 10, 10);    // far above it
  Add(0, 100, 10, 10);    // far below it
  std::set<CInstance*> found;
  EXPECT_EQ(2, tree.SearchLine(60.0f, 60.0f, 0.0f, 0.0f, Collect, &found));  // ends in any order
  EXPECT_EQ((std::set<CInstance*>{entries[0].who, entries[1].who}), found);
}

TEST_F(RTreeTest, EmptyTreeFindsNothing) {
  EXPECT_EQ(0, tree.Search({-100, -100, 100, 100}, Collect, nullptr));
  EXPECT_EQ(0, tree.RootLevel());
}

}  // namespace
