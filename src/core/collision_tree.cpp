/*
 * Holds the live collision-tree table, which starts with defaults that ignore notices and answer
 * false, until CollisionTree_Set replaces the whole table.
 */
#include "core/collision_tree.h"

namespace {

constexpr CollisionTree kDefault = {
    .markDirty = [](CInstance*) {},
    .remove = [](CInstance*) {},
    .allInTree = [] { return false; },
    .treeMode = [] { return false; },
    .treeUpdate = [](CInstance*, const int32_t*) {},
};

}  // namespace

CollisionTree g_CollisionTree = kDefault;

const CollisionTree& CollisionTree_Default() { return kDefault; }
void CollisionTree_Set(const CollisionTree& tree) { g_CollisionTree = tree; }
