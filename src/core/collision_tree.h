// The scene's collision tree, kept up to date as instances move, change or go. The
// scene's collision stage fills it (Collision_InstallHooks).
//
// A missing entry: there is no tree; the notices go nowhere and the questions answer
// false.
#pragma once
#include <cstdint>

class CInstance;

struct CollisionTree {
  void (*markDirty)(CInstance* instance);
  void (*remove)(CInstance* instance);
  bool (*allInTree)();  // false
  bool (*treeMode)();   // false
  // The box of `instance` changed from `previous` (left, top, right, bottom).
  void (*treeUpdate)(CInstance* instance, const int32_t previous[4]);
};

extern CollisionTree g_CollisionTree;  // the live contract
const CollisionTree& CollisionTree_Default();
void CollisionTree_Set(const CollisionTree& tree);
