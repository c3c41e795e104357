// Action builtins: the family's shared rules (the relative flag, messages) and the motion
// and path actions.
#include <cstring>

#include "core/builtins.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/random.h"
#include "core/rvalue.h"
#include "core/string_builder.h"
#include "data/string_ops.h"
#include "ext/action_builtins.h"
#include "ext/action_internal.h"
#include "gamedata/game_data.h"
#include "scene/event.h"
#include "scene/instance_commands.h"
#include "scene/motion_planning.h"

// Holds the rules the action builtins share, then the motion and path actions built on them. The
// shared state is g_Event.argumentRelative: F_ActionSetRelative stores it, and Action_Relative(),
// Action_X(), Action_Y() and Action_Add() read it afresh on each call. The flag must therefore be
// set before the action it is meant for runs. The motion actions combine their arguments with the
// instance's present values through these helpers, then use its setters, its fields or a scene
// command. InitActionFunctions() registers the whole family.
bool Action_Relative() { return g_Event.argumentRelative; }
// Without an instance the value stays absolute even when the flag is set. With the flag, 10 for an
// instance at x 100 gives 110.
float Action_X(const CInstance* self, float x) { return g_Event.argumentRelative && self ? x + self->x : x; }
float Action_Y(const CInstance* self, float y) { return g_Event.argumentRelative && self ? y + self->y : y; }
// Callers pass the present value even when it may go unused, so each one decides what a missing
// state counts as.
double Action_Add(double value, double current) { return g_Event.argumentRelative ? value + current : value; }
void Action_Message(const char* text) { Error_Report(text, false); }

std::string Action_Text(const RValue* value, bool hashNewlines) {
  StringBuilder sb;
  RValue_ToString(&sb, value);
  // The text is held in a std::string of its own before the builder is freed, so the result does
  // not depend on the builder's storage.
  std::string text = StringBuilder_Text(&sb);
  StringBuilder_Free(&sb);
  return hashNewlines && !GameData_Version2() ? String_HashToNewline(text.c_str()) : text;
}

void Action_CallBuiltin(const char* name, CInstance* self, std::initializer_list<double> numbers) {
  int32_t id = -1;
  // An unknown name is skipped without a message. Ids from FUNCTION_ID_SCRIPT_BASE up are refused
  // as well, because the call below is for builtins only.
  if (!Function_Find(name, &id) || id < 0 || id >= FUNCTION_ID_SCRIPT_BASE) return;
  RValue values[4];
  RValue* pointers[4];
  int argc = 0;
  for (double n : numbers) {
    // Keeps both four-entry arrays in bounds; a fifth number is dropped silently.
    if (argc == 4) break;
    RValue_MakeReal(&values[argc], n);
    pointers[argc] = &values[argc];
    ++argc;
  }
  RValue result;
  // The caller stands in as both self and other. The arguments are plain numbers, so only the
  // result is released afterwards.
  Function_CallBuiltin(self, self, result, argc, id, pointers);
  RValue_Free(&result);
}

namespace {

// The directions of action_move's nine cells, keypad order from the bottom left; the
// middle cell stops the instance.
constexpr float kCellDirection[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
// Index of the middle cell. Its entry in the direction table is still applied, so choosing it sets
// direction 0 as well as speed 0.
constexpr int kStopCell = 4;
constexpr int32_t kMoveRandomTries = 99;

BUILTIN(F_ActionSetRelative) { g_Event.argumentRelative = VXGB(arg, 0); }

BUILTIN(F_ActionMove) {
  if (!self) return;
  const char* cells = arg[0].Kind() == VALUE_STRING ? RValue_GetCString(&arg[0]) : nullptr;
  // The length must be exactly 9, because the search and the draw below look at all nine
  // characters.
  if (!cells || std::strlen(cells) != 9) {
    Action_Message("Wrong argument to action_move().");
    return;
  }
  // With no cell marked the instance keeps its speed and direction, and the draw below, which
  // would never end, is not reached.
  if (!std::memchr(cells, '1', 9)) return;
  self->SetSpeed(float(Action_Add(VXGR(arg, 1), self->speed)));
  uint32_t cell = 0;
  // Draws until a marked cell comes up, which gives each marked cell the same chance. "100000001"
  // marks cells 0 and 8, so the direction becomes 225 or 45.
  do cell = Random_Int(9);
  while (cells[cell] != '1');
  self->SetDirection(kCellDirection[cell]);
  // Has to follow the speed set above, which would otherwise leave the instance moving after the
  // stop cell was chosen.
  if (cell == kStopCell) self->SetSpeed(0.0f);
}

BUILTIN(F_ActionSetMotion) {
  if (!self) return;
  // In relative mode the pair goes to AddMotion() as one motion, rather than direction and speed
  // each being added to the present number.
  if (Action_Relative()) {
    self->AddMotion(VXGF(arg, 0), VXGF(arg, 1));
    return;
  }
  self->SetDirection(VXGF(arg, 0));
  self->SetSpeed(VXGF(arg, 1));
}

BUILTIN(F_ActionSetHSpeed) {
  if (self) self->SetHSpeed(float(Action_Add(VXGR(arg, 0), self->hspeed)));
}

BUILTIN(F_ActionSetVSpeed) {
  if (self) self->SetVSpeed(float(Action_Add(VXGR(arg, 0), self->vspeed)));
}

BUILTIN(F_ActionSetGravity) {
  if (!self) return;
  // Direction and strength are each added on their own, and the sum is not wrapped here: a
  // relative 180 on top of 270 stores 450.
  self->gravityDirection = float(Action_Add(VXGR(arg, 0), self->gravityDirection));
  self->gravity = float(Action_Add(VXGR(arg, 1), self->gravity));
}

BUILTIN(F_ActionSetFriction) {
  if (self) self->friction = float(Action_Add(VXGR(arg, 0), self->friction));
}

BUILTIN(F_ActionMovePoint) {
  // The relative flag applies to the target point only; the speed is passed on unchanged.
  if (self) Command_MoveTowardsPoint(self, Action_X(self, VXGF(arg, 0)), Action_Y(self, VXGF(arg, 1)), VXGF(arg, 2));
}

BUILTIN(F_ActionMoveTo) {
  if (self) self->SetPosition(Action_X(self, VXGF(arg, 0)), Action_Y(self, VXGF(arg, 1)));
}

BUILTIN(F_ActionMoveStart) {
  if (self) self->SetPosition(self->xstart, self->ystart);
}

BUILTIN(F_ActionMoveRandom) { Command_MoveRandom(self, VXGI32(arg, 0), VXGI32(arg, 1), kMoveRandomTries); }

BUILTIN(F_ActionSnap) { Command_MoveSnap(self, VXGF(arg, 0), VXGF(arg, 1)); }

// 0 horizontal, 1 vertical, 2 both; anything else horizontal.
BUILTIN(F_ActionWrap) {
  const int32_t how = VXGI32(arg, 0);
  // Horizontal is on for everything but 1, which is how unknown codes end up horizontal: 2 gives
  // true and true, 7 gives true and false.
  Command_Wrap(self, how != 1, how == 1 || how == 2);
}

BUILTIN(F_ActionReverseXDir) {
  if (self) self->SetHSpeed(-self->hspeed);
}

BUILTIN(F_ActionReverseYDir) {
  if (self) self->SetVSpeed(-self->vspeed);
}

BUILTIN(F_ActionMoveContact) { Command_MoveContact(self, VXGF(arg, 0), VXGF(arg, 1), VXGB(arg, 2)); }

BUILTIN(F_ActionBounce) { Command_Bounce(self, VXGB(arg, 0), VXGB(arg, 1)); }

// (path, speed, end action, absolute)
BUILTIN(F_ActionPath) {
  // The last argument is inverted and goes in before the end action, so the order here differs
  // from the action's own. The relative flag in g_Event plays no part.
  if (self) self->StartPath(VXGI32(arg, 0), VXGF(arg, 1), 1.0f, 0.0f, !VXGB(arg, 3), VXGI32(arg, 2));
}

BUILTIN(F_ActionPathEnd) {
  // Uses the same call as starting a path, with index -1 and speed 0 in place of a path.
  if (self) self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

BUILTIN(F_ActionPathPosition) {
  if (!self) return;
  // A missing state counts as 0 here, whereas the timeline actions count it as -1.
  const double current = self->pathTimeline ? self->pathTimeline->pathPosition : 0.0;
  self->SetPathPosition(float(Action_Add(VXGR(arg, 0), current)));
}

BUILTIN(F_ActionPathSpeed) {
  if (!self) return;
  const double current = self->pathTimeline ? self->pathTimeline->pathSpeed : 0.0;
  // PathTimeline() is called only after the present speed has been read, so a null pathTimeline is
  // still seen as such above.
  self->PathTimeline()->pathSpeed = float(Action_Add(VXGR(arg, 0), current));
}

// The rows the family keeps for old actions that no longer do anything.
BUILTIN(F_ActionNothing) {}

// One step toward (x, y) avoiding every instance; the point is relative to the instance
// when the relative flag is set.
BUILTIN(F_ActionLinearStep) {
  if (self) Motion_LinearStep(self, Action_X(self, VXGF(arg, 0)), Action_Y(self, VXGF(arg, 1)), VXGF(arg, 2), -3, VXGB(arg, 3));
}

BUILTIN(F_ActionPotentialStep) {
  // The last argument counts as set only above 0, so -1 is off; F_ActionLinearStep reads its own
  // with VXGB instead.
  if (self)
    Motion_PotentialStep(self, Action_X(self, VXGF(arg, 0)), Action_Y(self, VXGF(arg, 1)), VXGF(arg, 2), -3, VXGR(arg, 3) > 0);
}

}  // namespace

// Each row's count must cover the arguments its function reads. action_path_old still accepts
// three arguments and ignores them, so old calls find a function to run.
void Action_RegisterMotion() {
  Function_Add("action_set_relative", F_ActionSetRelative, 1);
  Function_Add("action_move", F_ActionMove, 2);
  Function_Add("action_set_motion", F_ActionSetMotion, 2);
  Function_Add("action_set_hspeed", F_ActionSetHSpeed, 1);
  Function_Add("action_set_vspeed", F_ActionSetVSpeed, 1);
  Function_Add("action_set_gravity", F_ActionSetGravity, 2);
  Function_Add("action_set_friction", F_ActionSetFriction, 1);
  Function_Add("action_move_point", F_ActionMovePoint, 3);
  Function_Add("action_move_to", F_ActionMoveTo, 2);
  Function_Add("action_move_start", F_ActionMoveStart, 0);
  Function_Add("action_move_random", F_ActionMoveRandom, 2);
  Function_Add("action_snap", F_ActionSnap, 2);
  Function_Add("action_wrap", F_ActionWrap, 1);
  Function_Add("action_reverse_xdir", F_ActionReverseXDir, 0);
  Function_Add("action_reverse_ydir", F_ActionReverseYDir, 0);
  Function_Add("action_move_contact", F_ActionMoveContact, 3);
  Function_Add("action_bounce", F_ActionBounce, 2);
  Function_Add("action_path", F_ActionPath, 4);
  Function_Add("action_path_end", F_ActionPathEnd, 0);
  Function_Add("action_path_position", F_ActionPathPosition, 1);
  Function_Add("action_path_speed", F_ActionPathSpeed, 1);
  Function_Add("action_linear_step", F_ActionLinearStep, 4);
  Function_Add("action_potential_step", F_ActionPotentialStep, 4);
  Function_Add("action_path_old", F_ActionNothing, 3);
}

// The family shares one do-nothing function among its retired rows.
BuiltinFunction Action_NothingFunction() { return F_ActionNothing; }

// Must run before any action name is looked up. Action_RegisterParticles() also resets the
// particle system id and its slots, so a second call while a system exists would lose track of it.
void InitActionFunctions() {
  Action_RegisterMotion();
  Action_RegisterInstances();
  Action_RegisterQuestions();
  Action_RegisterDrawing();
  Action_RegisterParticles();
}
