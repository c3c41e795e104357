/*
 * Holds the live skeleton table, constant-initialised from the defaults; their hit tests answer -1
 * and not 0, since 0 would count as a miss and keep the masks from being asked.
 */
#include "core/skeleton_states.h"

namespace {

constexpr SkeletonStates kDefault = {.destroy = [](void*) {},
                                     .copy = [](const void*) -> void* { return nullptr; },
                                     .boundingBox = [](CInstance*, int32_t*) { return false; },
                                     .shapeTest = [](CInstance*, int32_t, const float*) { return -1; },
                                     .pairTest = [](CInstance*, CInstance*) { return -1; }};

}  // namespace

SkeletonStates g_SkeletonStates = kDefault;

const SkeletonStates& SkeletonStates_Default() { return kDefault; }
void SkeletonStates_Set(const SkeletonStates& states) { g_SkeletonStates = states; }
