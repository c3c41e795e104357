// The game builtins that make, find, count, change, destroy, activate and deactivate
// instances, request room changes, end or restart the game, and move the calling
// instance.
#include "core/instance.h"
#include "scene/game_save.h"
#include "scene/instance_commands.h"
#include "scene/scene_services.h"
#include "scene/game_builtins_internal.h"
#include "scene/var_internal.h"

using gamebuiltins::IdResult;
using gamebuiltins::InstanceResult;
using gamebuiltins::kNoone;

// ---- instances ----------------------------------------------------------------------------------
BUILTIN(F_InstanceFind) {
  NEED_ARGS(2);
  // With no match the script gets -4 as a real, or a null instance in games with the garbage
  // collector, so callers must allow for both forms.
  InstanceResult(result, Instance_FindNth(self, other, VXGI32(arg, 0), VXGI32(arg, 1)), kNoone);
}

BUILTIN(F_InstanceExists) {
  NEED_ARGS(1);
  RValue_SetReal(&result, Instance_Exists(self, other, VXGI32(arg, 0)) ? 1.0 : 0.0);
}

BUILTIN(F_InstanceNumber) {
  NEED_ARGS(1);
  RValue_SetReal(&result, Instance_Number(self, other, VXGI32(arg, 0)));
}

BUILTIN(F_InstanceCreate) {
  NEED_ARGS(3);
  // The fallback for a failed creation is -1 here and in the depth form, while the layer form
  // falls back to -4.
  InstanceResult(result, Command_InstanceCreate(VXGF(arg, 0), VXGF(arg, 1), VXGI32(arg, 2)), -1.0);
}

BUILTIN(F_InstanceCreateDepth) {
  NEED_ARGS(4);
  // Reading the position into locals fixes the order in which the arguments are converted; C++
  // leaves the order open inside a call's argument list.
  const float x = VXGF(arg, 0), y = VXGF(arg, 1);
  const int32_t depth = VXGI32(arg, 2);
  InstanceResult(result, Command_InstanceCreateDepth(x, y, static_cast<float>(depth), VXGI32(arg, 3)), -1.0);
}

BUILTIN(F_InstanceCreateLayer) {
  NEED_ARGS(4);
  const float x = VXGF(arg, 0), y = VXGF(arg, 1);
  const int32_t object = VXGI32(arg, 3);
  // A string in the third argument picks the layer by name. Any other kind, including the
  // undefined value of a short call, is converted to a layer id.
  CInstance* made = arg[2].Kind() == VALUE_STRING ? Command_InstanceCreateLayerName(x, y, VXGS(arg, 2), object)
                                                  : Command_InstanceCreateLayerId(x, y, VXGI32(arg, 2), object);
  InstanceResult(result, made, kNoone);
}

BUILTIN(F_InstanceCopy) {
  NEED_ARGS(1);
  // A copy is reported through IdResult, so it is a numeric id even in games where the
  // instance_create forms hand back the instance itself.
  IdResult(result, Command_InstanceCopy(self, VXGB(arg, 0)));
}

BUILTIN(F_InstanceChange) {
  NEED_ARGS(2);
  Command_InstanceChange(self, VXGI32(arg, 0), VXGB(arg, 1));
}

// There is no padding here: the callee gets the true argument count and can tell a call without
// arguments from one that names a target.
BUILTIN(F_InstanceDestroy) { Instance_DestroyFromArgs(self, other, argc, arg); }

BUILTIN(F_InstanceIdGet) {
  NEED_ARGS(1);
  // GV_InstanceId writes straight into the result slot, so whatever the slot held is released
  // first.
  RValue_Free(&result);
  GV_InstanceId(self, VXGI32(arg, 0), &result);
}

BUILTIN(F_InstanceDeactivateAll) {
  NEED_ARGS(1);
  Instance_DeactivateAll(self, VXGB(arg, 0));
}

BUILTIN(F_InstanceDeactivateObject) {
  NEED_ARGS(1);
  Instance_DeactivateTarget(self, other, VXGI32(arg, 0));
}

BUILTIN(F_InstanceDeactivateRegion) {
  NEED_ARGS(6);
  Instance_DeactivateRegion(self, VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGB(arg, 4),
                            VXGB(arg, 5));
}

BUILTIN(F_InstanceDeactivateRegionSpecial) {
  // Registered with five arguments: notme and the two lists default to false and empty.
  NEED_ARGS(8);
  // The two lists go by address and may point into padded_ on this stack frame, so the callee must
  // not keep the pointers after it returns.
  Instance_DeactivateRegionSpecial(self, VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGB(arg, 4),
                                   VXGB(arg, 5), &arg[6], &arg[7]);
}

BUILTIN(F_InstanceActivateAll) { Instance_ActivateAll(); }

BUILTIN(F_InstanceActivateObject) {
  NEED_ARGS(1);
  Instance_ActivateTarget(self, other, VXGI32(arg, 0));
}

BUILTIN(F_InstanceActivateRegion) {
  NEED_ARGS(5);
  // Unlike the deactivating forms, this one passes neither self nor a notme flag.
  Instance_ActivateRegion(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGB(arg, 4));
}

// ---- rooms and the game ------------------------------------------------------------------------------
BUILTIN(F_RoomGoto) {
  NEED_ARGS(1);
  Room_Goto(VXGI32(arg, 0));
}

BUILTIN(F_RoomGotoPrevious) { Room_GotoPrevious(); }
BUILTIN(F_RoomGotoNext) { Room_GotoNext(); }
BUILTIN(F_RoomRestart) { Room_GotoCurrent(); }

BUILTIN(F_RoomPrevious) {
  NEED_ARGS(1);
  RValue_SetReal(&result, Room_PreviousOf(VXGI32(arg, 0)));
}

BUILTIN(F_RoomNext) {
  NEED_ARGS(1);
  RValue_SetReal(&result, Room_NextOf(VXGI32(arg, 0)));
}

BUILTIN(F_GameEnd) { Game_RequestEnd(argc, arg); }
BUILTIN(F_GameRestart) { Game_RequestRestart(); }

BUILTIN(F_GameLoad) {
  NEED_ARGS(1);
  // The file is read during this call, but its state is only queued; the running game changes
  // later, in GameLoad_Perform.
  GameLoad_FromFile(VXGS(arg, 0));
}
BUILTIN(F_GameSave) {
  NEED_ARGS(1);
  // A save that could not be written (a full disk) gives -1.
  if (!GameSave_ToFile(VXGS(arg, 0))) RValue_SetReal(&result, -1.0);
}
BUILTIN(F_GameSaveBuffer) {
  NEED_ARGS(1);
  GameSave_ToBuffer(VXGI32(arg, 0));
}
BUILTIN(F_GameLoadBuffer) {
  NEED_ARGS(1);
  // The script keeps ownership of this buffer. It must still exist when the load is performed, and
  // its contents are read then, not now.
  GameLoad_Queue(VXGI32(arg, 0));
}

// Both transition builtins ignore their arguments and answer -1.
BUILTIN(F_TransitionDefine) { RValue_SetReal(&result, -1.0); }
BUILTIN(F_TransitionExists) { RValue_SetReal(&result, -1.0); }

BUILTIN(F_Sleep) {
  NEED_ARGS(1);
  // The value is widened to 64 bits before the multiplication; in 32 bits, 2147484 * 1000 would
  // already overflow.
  Scene_GetServices().wait(static_cast<int64_t>(VXGI32(arg, 0)) * 1000);
}

// ---- movement of self -------------------------------------------------------------------------------
BUILTIN(F_MoveRandom) {
  NEED_ARGS(2);
  Command_MoveRandom(self, VXGI32(arg, 0), VXGI32(arg, 1));
}

BUILTIN(F_MoveSnap) {
  NEED_ARGS(2);
  Command_MoveSnap(self, VXGF(arg, 0), VXGF(arg, 1));
}

BUILTIN(F_MoveTowardsPoint) {
  NEED_ARGS(3);
  Command_MoveTowardsPoint(self, VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2));
}

BUILTIN(F_MoveContact) {
  NEED_ARGS(1);
  const float direction = VXGF(arg, 0);
  if (!self) return;
  // The start position decides the direction of work: from a free place self moves up to contact,
  // from an occupied one it moves out. Both calls use the solid-only variant, and -1 fills the
  // distance that this form does not take.
  if (Command_PlaceFree(self, self->x, self->y)) Command_MoveContact(self, direction, -1.0f, false);
  else Command_MoveOutside(self, direction, -1.0f, false);
}

BUILTIN(F_MoveContactSolid) {
  NEED_ARGS(2);
  // The last flag is all that separates the solid builtins (false) from the all builtins (true),
  // for contact, outside and bounce alike.
  Command_MoveContact(self, VXGF(arg, 0), VXGF(arg, 1), false);
}

BUILTIN(F_MoveContactAll) {
  NEED_ARGS(2);
  Command_MoveContact(self, VXGF(arg, 0), VXGF(arg, 1), true);
}

BUILTIN(F_MoveOutsideSolid) {
  NEED_ARGS(2);
  Command_MoveOutside(self, VXGF(arg, 0), VXGF(arg, 1), false);
}

BUILTIN(F_MoveOutsideAll) {
  NEED_ARGS(2);
  Command_MoveOutside(self, VXGF(arg, 0), VXGF(arg, 1), true);
}

BUILTIN(F_MoveBounce) {
  NEED_ARGS(1);
  Command_Bounce(self, VXGB(arg, 0), false);
}

BUILTIN(F_MoveBounceAll) {
  NEED_ARGS(1);
  Command_Bounce(self, VXGB(arg, 0), true);
}

BUILTIN(F_MoveWrap) {
  NEED_ARGS(3);
  Command_MoveWrapMargin(self, VXGB(arg, 0), VXGB(arg, 1), VXGF(arg, 2));
}

BUILTIN(F_MotionSet) {
  NEED_ARGS(2);
  const float direction = VXGF(arg, 0), speed = VXGF(arg, 1);
  // The arguments are converted before this test, so the conversions run with or without a calling
  // instance.
  if (!self) return;
  self->SetDirection(direction);
  self->SetSpeed(speed);
}

BUILTIN(F_MotionAdd) {
  NEED_ARGS(2);
  const float direction = VXGF(arg, 0), speed = VXGF(arg, 1);
  if (self) self->AddMotion(direction, speed);
}

BUILTIN(F_PathStart) {
  NEED_ARGS(4);
  const int32_t path = VXGI32(arg, 0);
  const float speed = VXGF(arg, 1);
  const int32_t endAction = VXGI32(arg, 2);
  const bool absolute = VXGB(arg, 3);
  // Scripts say whether the path is absolute, while StartPath takes the opposite sense, hence the
  // negation: absolute true becomes false.
  if (self) self->StartPath(path, speed, 1.0f, 0.0f, !absolute, endAction);
}

BUILTIN(F_PathEnd) {
  // Ending a path is a start with path index -1 and speed 0, so StartPath must keep accepting a
  // negative index.
  if (self) self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}
