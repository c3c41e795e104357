// An object's instance list: walk order, removal of the first node holding an instance,
// the same answers once the list is long enough to be indexed, and the array of its
// instances kept in walk order through appends, removals and clears.
#include <gtest/gtest.h>

#include <vector>

#include "scene/object.h"

namespace {

// Stand-ins: the list only keeps the pointers.
CInstance* Fake(int i) {
  static char slots[4096];
  return reinterpret_cast<CInstance*>(&slots[i]);
}

std::vector<CInstance*> Walk(const ObjectInstanceList& list) {
  std::vector<CInstance*> out;
  for (const ObjectInstanceList::Node* n = list.first; n; n = n->next) out.push_back(n->instance);
  return out;
}

// Short lists are walked, long ones indexed: both keep order and remove the same nodes.
class ObjectInstanceListTest : public ::testing::TestWithParam<int> {};

TEST_P(ObjectInstanceListTest, RemovalKeepsTheOrderOfTheRest) {
  const int n = GetParam();
  ObjectInstanceList list;
  std::vector<CInstance*> want;
  for (int i = 0; i < n; ++i) {
    list.Append(Fake(i));
    want.push_back(Fake(i));
  }
  // Every third one, from the back, then the first and the last.
  for (int i = n - 1; i >= 0; i -= 3) {
    EXPECT_TRUE(list.Remove(Fake(i)));
    want.erase(want.begin() + i);
  }
  EXPECT_FALSE(list.Remove(Fake(n - 1)));  // gone already
  EXPECT_FALSE(list.Remove(Fake(n + 5)));  // never there
  EXPECT_TRUE(list.Remove(want.front()));
  want.erase(want.begin());
  EXPECT_TRUE(list.Remove(want.back()));
  want.pop_back();
  EXPECT_EQ(Walk(list), want);
  EXPECT_EQ(list.count, int32_t(want.size()));
  ASSERT_TRUE(list.last != nullptr);
  EXPECT_EQ(list.last->instance, want.back());
  list.Clear();
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.count, 0);
}

// An instance held twice leaves by its first node, then by the second.
TEST_P(ObjectInstanceListTest, ARepeatedInstanceLeavesFirstNodeFirst) {
  const int n = GetParam();
  ObjectInstanceList list;
  for (int i = 0; i < n; ++i) list.Append(Fake(i));
  list.Append(Fake(0));
  ASSERT_TRUE(list.Remove(Fake(0)));
  EXPECT_EQ(list.first->instance, Fake(1));
  EXPECT_EQ(list.last->instance, Fake(0));
  ASSERT_TRUE(list.Remove(Fake(0)));
  EXPECT_EQ(list.last->instance, Fake(n - 1));
  EXPECT_FALSE(list.Remove(Fake(0)));
  EXPECT_EQ(list.count, n - 1);
}

// The array matches the walk after every change, asked for between changes or not.
TEST_P(ObjectInstanceListTest, TheOrderedArrayIsTheWalkAfterEveryChange) {
  const int n = GetParam();
  ObjectInstanceList list;
  auto same = [&](const char* step) {
    CInstance* const* items = list.Ordered();
    EXPECT_EQ(std::vector<CInstance*>(items, items + list.count), Walk(list)) << step;
  };
  same("empty");
  for (int i = 0; i < n; ++i) list.Append(Fake(i));
  same("appended before any ask");
  list.Append(Fake(n));
  list.Append(Fake(1));  // held twice
  same("appended after an ask");
  ASSERT_TRUE(list.Remove(Fake(1)));
  list.Append(Fake(n + 1));
  same("removed, then appended");
  ASSERT_TRUE(list.Remove(Fake(n + 1)));
  same("the last removed");
  ASSERT_TRUE(list.Remove(Fake(0)));
  ASSERT_TRUE(list.Remove(Fake(1)));
  same("removed twice");
  list.Clear();
  same("cleared");
  list.Append(Fake(3));
  same("appended after a clear");
}

INSTANTIATE_TEST_SUITE_P(Lengths, ObjectInstanceListTest, ::testing::Values(5, 40, 1000));

}  // namespace
