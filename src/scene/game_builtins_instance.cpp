// The game builtins that make, find, count, change, destroy, activate and deactivate
// instances, request room changes, end or restart the game, and move the calling
// instance.
#include "core/instance.h"
#include "scene/instance_commands.h"
#include "scene/scene_services.h"
#include "scene/game_builtins_internal.h"
#include "scene/var_internal.h"

using gamebuiltins::IdResult;
using gamebuiltins::InstanceResult;
using gamebuiltins::kNoone;

// ---- instances ----------------------------------------------------------------------------------
GAME_BUILTIN(InstanceFind) {
  NEED_ARGS(2);
  InstanceResult(Result, Instance_FindNth(self, other, VXGI32(arg, 0), VXGI32(arg, 1)), kNoone);
}

GAME_BUILTIN(InstanceExists) {
  NEED_ARGS(1);
  RValue_SetReal(&Result, Instance_Exists(self, other, VXGI32(arg, 0)) ? 1.0 : 0.0);
}

GAME_BUILTIN(InstanceNumber) {
  NEED_ARGS(1);
  RValue_SetReal(&Result, Instance_Number(self, other, VXGI32(arg, 0)));
}

GAME_BUILTIN(InstanceCreate) {
  NEED_ARGS(3);
  InstanceResult(Result, Command_InstanceCreate(VXGF(arg, 0), VXGF(arg, 1), VXGI32(arg, 2)), -1.0);
}

GAME_BUILTIN(InstanceCreateDepth) {
  NEED_ARGS(4);
  const float x = VXGF(arg, 0), y = VXGF(arg, 1);
  const int32_t depth = VXGI32(arg, 2);
  InstanceResult(Result, Command_InstanceCreateDepth(x, y, static_cast<float>(depth), VXGI32(arg, 3)), -1.0);
}

GAME_BUILTIN(InstanceCreateLayer) {
  NEED_ARGS(4);
  const float x = VXGF(arg, 0), y = VXGF(arg, 1);
  const int32_t object = VXGI32(arg, 3);
  CInstance* made = arg[2].Kind() == VALUE_STRING ? Command_InstanceCreateLayerName(x, y, VXGS(arg, 2), object)
                                                  : Command_InstanceCreateLayerId(x, y, VXGI32(arg, 2), object);
  InstanceResult(Result, made, kNoone);
}

GAME_BUILTIN(InstanceCopy) {
  NEED_ARGS(1);
  IdResult(Result, Command_InstanceCopy(self, VXGB(arg, 0)));
}

GAME_BUILTIN(InstanceChange) {
  NEED_ARGS(2);
  Command_InstanceChange(self, VXGI32(arg, 0), VXGB(arg, 1));
}

GAME_BUILTIN(InstanceDestroy) { Instance_DestroyFromArgs(self, other, argc, arg); }

GAME_BUILTIN(InstanceIdGet) {
  NEED_ARGS(1);
  RValue_Free(&Result);
  GV_InstanceId(self, VXGI32(arg, 0), &Result);
}

GAME_BUILTIN(InstanceDeactivateAll) {
  NEED_ARGS(1);
  Instance_DeactivateAll(self, VXGB(arg, 0));
}

GAME_BUILTIN(InstanceDeactivateObject) {
  NEED_ARGS(1);
  Instance_DeactivateTarget(self, other, VXGI32(arg, 0));
}

GAME_BUILTIN(InstanceDeactivateRegion) {
  NEED_ARGS(6);
  Instance_DeactivateRegion(self, VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGB(arg, 4),
                            VXGB(arg, 5));
}

GAME_BUILTIN(InstanceDeactivateRegionSpecial) {
  // Registered with five arguments: notme and the two lists default to false and empty.
  NEED_ARGS(8);
  Instance_DeactivateRegionSpecial(self, VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGB(arg, 4),
                                   VXGB(arg, 5), &arg[6], &arg[7]);
}

GAME_BUILTIN(InstanceActivateAll) { Instance_ActivateAll(); }

GAME_BUILTIN(InstanceActivateObject) {
  NEED_ARGS(1);
  Instance_ActivateTarget(self, other, VXGI32(arg, 0));
}

GAME_BUILTIN(InstanceActivateRegion) {
  NEED_ARGS(5);
  Instance_ActivateRegion(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGB(arg, 4));
}

// ---- rooms and the game ------------------------------------------------------------------------------
GAME_BUILTIN(RoomGoto) {
  NEED_ARGS(1);
  Room_Goto(VXGI32(arg, 0));
}

GAME_BUILTIN(RoomGotoPrevious) { Room_GotoPrevious(); }
GAME_BUILTIN(RoomGotoNext) { Room_GotoNext(); }
GAME_BUILTIN(RoomRestart) { Room_GotoCurrent(); }

GAME_BUILTIN(RoomPrevious) {
  NEED_ARGS(1);
  RValue_SetReal(&Result, Room_PreviousOf(VXGI32(arg, 0)));
}

GAME_BUILTIN(RoomNext) {
  NEED_ARGS(1);
  RValue_SetReal(&Result, Room_NextOf(VXGI32(arg, 0)));
}

GAME_BUILTIN(GameEnd) { Game_RequestEnd(argc, arg); }
GAME_BUILTIN(GameRestart) { Game_RequestRestart(); }

// Waiting for game save and load: these hand the file or buffer to it
// (GameLoad_FromFile, GameSave_ToFile, GameSave_ToBuffer, GameLoad_Queue).
GAME_BUILTIN(GameLoad) {
  NEED_ARGS(1);
  (void)VXGS(arg, 0);
}
GAME_BUILTIN(GameSave) {
  NEED_ARGS(1);
  (void)VXGS(arg, 0);
}
GAME_BUILTIN(GameSaveBuffer) {
  NEED_ARGS(1);
  (void)VXGI32(arg, 0);
}
GAME_BUILTIN(GameLoadBuffer) {
  NEED_ARGS(1);
  (void)VXGI32(arg, 0);
}

GAME_BUILTIN(TransitionDefine) { RValue_SetReal(&Result, -1.0); }
GAME_BUILTIN(TransitionExists) { RValue_SetReal(&Result, -1.0); }

GAME_BUILTIN(Sleep) {
  NEED_ARGS(1);
  Scene_GetServices().wait(static_cast<int64_t>(VXGI32(arg, 0)) * 1000);
}

// ---- movement of self -------------------------------------------------------------------------------
GAME_BUILTIN(MoveRandom) {
  NEED_ARGS(2);
  Command_MoveRandom(self, VXGI32(arg, 0), VXGI32(arg, 1));
}

GAME_BUILTIN(MoveSnap) {
  NEED_ARGS(2);
  Command_MoveSnap(self, VXGF(arg, 0), VXGF(arg, 1));
}

GAME_BUILTIN(MoveTowardsPoint) {
  NEED_ARGS(3);
  Command_MoveTowardsPoint(self, VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2));
}

GAME_BUILTIN(MoveContact) {
  NEED_ARGS(1);
  const float direction = VXGF(arg, 0);
  if (!self) return;
  if (Command_PlaceFree(self, self->x, self->y)) Command_MoveContact(self, direction, -1.0f, false);
  else Command_MoveOutside(self, direction, -1.0f, false);
}

GAME_BUILTIN(MoveContactSolid) {
  NEED_ARGS(2);
  Command_MoveContact(self, VXGF(arg, 0), VXGF(arg, 1), false);
}

GAME_BUILTIN(MoveContactAll) {
  NEED_ARGS(2);
  Command_MoveContact(self, VXGF(arg, 0), VXGF(arg, 1), true);
}

GAME_BUILTIN(MoveOutsideSolid) {
  NEED_ARGS(2);
  Command_MoveOutside(self, VXGF(arg, 0), VXGF(arg, 1), false);
}

GAME_BUILTIN(MoveOutsideAll) {
  NEED_ARGS(2);
  Command_MoveOutside(self, VXGF(arg, 0), VXGF(arg, 1), true);
}

GAME_BUILTIN(MoveBounce) {
  NEED_ARGS(1);
  Command_Bounce(self, VXGB(arg, 0), false);
}

GAME_BUILTIN(MoveBounceAll) {
  NEED_ARGS(1);
  Command_Bounce(self, VXGB(arg, 0), true);
}

GAME_BUILTIN(MoveWrap) {
  NEED_ARGS(3);
  Command_MoveWrapMargin(self, VXGB(arg, 0), VXGB(arg, 1), VXGF(arg, 2));
}

GAME_BUILTIN(MotionSet) {
  NEED_ARGS(2);
  const float direction = VXGF(arg, 0), speed = VXGF(arg, 1);
  if (!self) return;
  self->SetDirection(direction);
  self->SetSpeed(speed);
}

GAME_BUILTIN(MotionAdd) {
  NEED_ARGS(2);
  const float direction = VXGF(arg, 0), speed = VXGF(arg, 1);
  if (self) self->AddMotion(direction, speed);
}

GAME_BUILTIN(PathStart) {
  NEED_ARGS(4);
  const int32_t path = VXGI32(arg, 0);
  const float speed = VXGF(arg, 1);
  const int32_t endAction = VXGI32(arg, 2);
  const bool absolute = VXGB(arg, 3);
  if (self) self->StartPath(path, speed, 1.0f, 0.0f, !absolute, endAction);
}

GAME_BUILTIN(PathEnd) {
  if (self) self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}
