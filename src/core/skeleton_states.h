// An instance's skeleton state (the pose of a skeleton sprite), which the instance owns
// but only the skeleton sprites understand. The sprite table fills it as its chunk reader
// registers (Skeleton_InstallRows).
//
// A missing entry: no instance has a skeleton (the answers noted beside the rows).
#pragma once
#include <cstdint>

class CInstance;

struct SkeletonStates {
  void (*destroy)(void* state);      // nothing
  void* (*copy)(const void* state);  // null
  // The box of an instance whose sprite is a skeleton sprite with bounding polygons (its
  // pose is brought up to date first); false leaves the sprite's box to stand.
  bool (*boundingBox)(CInstance* instance, int32_t box[4]);
  // The pose's answer to a shape of `PreciseShape` with coordinates c, or to another
  // instance: 1 hit, 0 miss, -1 not a skeleton (the masks answer); -1.
  int (*shapeTest)(CInstance* instance, int32_t shape, const float c[4]);
  int (*pairTest)(CInstance* a, CInstance* b);
};

extern SkeletonStates g_SkeletonStates;  // the live contract
const SkeletonStates& SkeletonStates_Default();
void SkeletonStates_Set(const SkeletonStates& states);
