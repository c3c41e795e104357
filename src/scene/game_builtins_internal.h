// Shared by the two files of the game builtins: the signature macro, the argument guard
// and the result shapes, and the rows the instance file gives the registration.
#pragma once
#include <cstdint>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "data/math_builtin_args.h"

// Builtins read their positions without looking at the count: a short call gets
// undefined values (false, an empty list) instead of a read past the caller's array.
#define NEED_ARGS(n) \
  RValue padded_[n]; \
  arg = Args_AtLeast(argc, arg, n, padded_)

namespace gamebuiltins {
constexpr double kNoone = -4.0;
// The instance id as a real, `none` without one.
void IdResult(RValue& result, const CInstance* instance, double none = kNoone);
// instance_create*, instance_find: the instance itself (or null) in games with the
// garbage collector, else as IdResult.
void InstanceResult(RValue& result, CInstance* instance, double none);
}  // namespace gamebuiltins

// The instance, room, game and movement family (game_builtins_instance.cpp).
#define GAME_INSTANCE_FAMILY(X)                                                                            \
  X(InstanceFind) X(InstanceExists) X(InstanceNumber) X(InstanceCreate) X(InstanceCreateDepth)       \
  X(InstanceCreateLayer) X(InstanceCopy) X(InstanceChange) X(InstanceDestroy) X(InstanceIdGet)      \
  X(InstanceDeactivateAll) X(InstanceDeactivateObject) X(InstanceDeactivateRegion)                   \
  X(InstanceDeactivateRegionSpecial) X(InstanceActivateAll) X(InstanceActivateObject)               \
  X(InstanceActivateRegion) X(RoomGoto) X(RoomGotoPrevious) X(RoomGotoNext) X(RoomPrevious)        \
  X(RoomNext) X(RoomRestart) X(GameEnd) X(GameRestart) X(GameLoad) X(GameSave) X(GameSaveBuffer)   \
  X(GameLoadBuffer) X(TransitionDefine) X(TransitionExists) X(Sleep) X(MoveRandom) X(MoveSnap)       \
  X(MoveTowardsPoint) X(MoveContact) X(MoveContactSolid) X(MoveContactAll) X(MoveOutsideSolid)    \
  X(MoveOutsideAll) X(MoveBounce) X(MoveBounceAll) X(MoveWrap) X(MotionSet) X(MotionAdd)           \
  X(PathStart) X(PathEnd)
#define GAME_DECLARE(Name) BUILTIN(F_##Name);
GAME_INSTANCE_FAMILY(GAME_DECLARE)
#undef GAME_DECLARE
