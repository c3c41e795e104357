// Action builtins: instances, sprites, alarms, timelines, rooms, the game and scripts.
#include <cmath>

#include "core/event_types.h"
#include "core/instance.h"
#include "core/random.h"
#include "core/rvalue.h"
#include "ext/action_internal.h"
#include "gamedata/script.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "scene/draw_room.h"
#include "scene/event.h"
#include "scene/game_save.h"
#include "scene/instance_commands.h"
#include "scene/object.h"
#include "scene/room.h"
#include "scene/scene_services.h"

namespace {

// Implements the script-callable actions that create, change and destroy instances, set their
// sprites, alarms and timelines, switch rooms, and end, restart, save or load the game. Each
// builtin reads its arguments by index and either writes the calling instance or hands over to a
// scene call. Positions pass through Action_X() and Action_Y() and some values through
// Action_Add(), so the relative flag in g_Event changes what the same arguments mean. Builtins
// that write fields of self return quietly when it is null. Action_RegisterInstances() ties the
// functions to their names and argument counts.
constexpr int kRandomObjects = 4;
// A script gets exactly this many arguments. Together with the script index in argument 0 that
// makes the 6 in the action_execute_script row, so the two must change together.
constexpr int kScriptArguments = 5;
constexpr int64_t kLongestSleepMicros = 3000000;

// A new instance of `object` at (x, y); `moving` gives its speed and direction before its
// Pre-Create and Create events run.
void CreateInstance(int32_t object, float x, float y, const float* moving = nullptr) {
  // The object is checked before the room, so a bad index is reported even when there is no
  // current room. A missing room, or an instance the room does not return, ends the call silently.
  if (!Object_Exists(object)) {
    Action_Message(Error_NumberText("Creating instance for non-existing object: ", object));
    return;
  }
  CRoom* room = Room_Current();
  CInstance* i = room ? room->AddInstance(x, y, object) : nullptr;
  if (!i) return;
  // Motion is set before the events so that their code can read it and its own changes to speed or
  // direction are the ones that last.
  if (moving) {
    i->SetSpeed(moving[0]);
    i->SetDirection(moving[1]);
  }
  Event_Perform(i, i, EVENT_PRECREATE, 0);
  Event_Perform(i, i, EVENT_CREATE, 0);
  // Set only after both events have returned; while Pre-Create and Create run, this function has
  // not yet marked the instance as created.
  i->instanceFlags |= INSTANCE_CREATED;
}

void SetFlag(CInstance* self, uint32_t flag, bool on) {
  if (on) self->instanceFlags |= flag;
  else self->instanceFlags &= ~flag;
}

BUILTIN(F_ActionKillObject) { Instance_Destroy(self); }

BUILTIN(F_ActionCreateObject) {
  CreateInstance(VXGI32(arg, 0), Action_X(self, VXGF(arg, 1)), Action_Y(self, VXGF(arg, 2)));
}

BUILTIN(F_ActionCreateObjectMotion) {
  // The order is speed, then direction, as CreateInstance() reads them. F_ActionSetMotion takes
  // the same pair the other way round.
  const float moving[2] = {VXGF(arg, 3), VXGF(arg, 4)};
  CreateInstance(VXGI32(arg, 0), Action_X(self, VXGF(arg, 1)), Action_Y(self, VXGF(arg, 2)), moving);
}

BUILTIN(F_ActionCreateObjectRandom) {
  int32_t objects[kRandomObjects];
  bool any = false;
  for (int k = 0; k < kRandomObjects; ++k) {
    objects[k] = VXGI32(arg, k);
    any |= Object_Exists(objects[k]);
  }
  // Without this check the draw below would never end when none of the four objects exists.
  if (!any) return;
  int32_t object = -1;
  // Draws a slot again until it holds an existing object, so the choice is even over the valid
  // slots, not over distinct objects. With slots 5, 5, 8 and a missing object, 5 comes up two
  // times in three and 8 once in three.
  do object = objects[Random_Int(kRandomObjects)];
  while (!Object_Exists(object));
  CreateInstance(object, Action_X(self, VXGF(arg, 4)), Action_Y(self, VXGF(arg, 5)));
}

BUILTIN(F_ActionChangeObject) {
  if (self) Command_InstanceChange(self, VXGI32(arg, 0), VXGB(arg, 1));
}

BUILTIN(F_ActionKillPosition) { Command_PositionDestroy(Action_X(self, VXGF(arg, 0)), Action_Y(self, VXGF(arg, 1))); }

BUILTIN(F_ActionSpriteSet) {
  if (!self) return;
  Command_SetSprite(self, VXGI32(arg, 0));
  const float subimage = VXGF(arg, 1);
  // A negative subimage means "leave the image index as it is after the sprite change"; the image
  // speed is set either way.
  if (subimage >= 0) self->imageIndex = subimage;
  self->imageSpeed = VXGF(arg, 2);
}

// (xscale, yscale, angle, mirror): mirror 1 flips x, 2 flips y, 3 both.
BUILTIN(F_ActionSpriteTransform) {
  if (!self) return;
  const float xscale = VXGF(arg, 0), yscale = VXGF(arg, 1);
  const int32_t mirror = VXGI32(arg, 3);
  self->SetImageXScale(xscale);
  self->SetImageYScale(yscale);
  self->SetImageAngle(VXGF(arg, 2));
  // The flip negates the argument, not the instance's present scale, so repeating the action does
  // not flip the sprite back. For example xscale 2, yscale 1 and mirror 3 end as -2 and -1 each
  // time.
  if (mirror == 1 || mirror == 3) self->SetImageXScale(-xscale);
  if (mirror == 2 || mirror == 3) self->SetImageYScale(-yscale);
}

BUILTIN(F_ActionSpriteColour) {
  if (!self) return;
  self->imageBlend = VXGU32(arg, 0);
  // Blend and alpha are assigned directly, and each assignment is followed by UpdatePlainDraw().
  // Keep that pairing when changing how either is written.
  self->UpdatePlainDraw();
  self->imageAlpha = VXGF(arg, 1);
  self->UpdatePlainDraw();
}

BUILTIN(F_ActionSetSprite) {
  if (!self) return;
  Command_SetSprite(self, VXGI32(arg, 0));
  const float scale = VXGF(arg, 1);
  // Zero or a negative scale leaves both scales untouched, so the action can change the sprite
  // alone.
  if (scale > 0) {
    self->SetImageXScale(scale);
    self->SetImageYScale(scale);
  }
}

// (steps, alarm): relative adds to an alarm that is running.
BUILTIN(F_ActionSetAlarm) {
  if (!self) return;
  const int32_t steps = VXGI32(arg, 0), alarm = VXGI32(arg, 1);
  const int32_t current = self->GetAlarm(alarm);
  // A negative count means the alarm is not running, and must not enter the sum: relative 10 turns
  // 5 into 15, but turns -1 into 10 and not 9.
  self->SetAlarm(alarm, Action_Relative() && current >= 0 ? current + steps : steps);
}

// (milliseconds, redraw): the wait is at most three seconds.
BUILTIN(F_ActionSleep) {
  // The redraw comes before the wait, so the player sees the current state of the room during the
  // pause. Start_Frame() opens a new frame again, as the rest of the step may still draw.
  if (VXGB(arg, 1)) {
    DrawRoom();
    End_Frame(true);
    Start_Frame();
  }
  const double micros = std::nearbyint(VXGR(arg, 0) * 1000.0);
  // The limit is applied while the value is still a double, so a huge argument never reaches the
  // integer conversion. 5000 ms becomes 5000000 and is cut to 3000000; 0.0004 ms rounds to 0 and
  // does not wait.
  if (micros > 0) Scene_GetServices().wait(micros > kLongestSleepMicros ? kLongestSleepMicros : int64_t(micros));
}

BUILTIN(F_ActionSetTimeline) {
  if (!self) return;
  PathTimelineState* state = self->PathTimeline();
  state->timelineIndex = VXGI32(arg, 0);
  state->timelinePosition = VXGF(arg, 1);
  // Only the running flag is touched; the looping flag keeps its earlier value, unlike in
  // F_ActionTimelineSet.
  self->instanceFlags |= INSTANCE_TIMELINE_RUNNING;
}

// An instance without a timeline state counts its position and speed as -1 here.
BUILTIN(F_ActionSetTimelinePosition) {
  if (!self) return;
  // Read through the pointer before PathTimeline() is called, so that a missing state can still be
  // told apart. With no state, a relative 5 gives 4, while an absolute 5 gives 5.
  const double current = self->pathTimeline ? self->pathTimeline->timelinePosition : -1.0;
  self->PathTimeline()->timelinePosition = float(Action_Add(VXGR(arg, 0), current));
}

BUILTIN(F_ActionSetTimelineSpeed) {
  if (!self) return;
  const double current = self->pathTimeline ? self->pathTimeline->timelineSpeed : -1.0;
  self->PathTimeline()->timelineSpeed = float(Action_Add(VXGR(arg, 0), current));
}

// (timeline, position, do not start, loop)
BUILTIN(F_ActionTimelineSet) {
  if (!self) return;
  PathTimelineState* state = self->PathTimeline();
  state->timelineIndex = VXGI32(arg, 0);
  state->timelinePosition = VXGF(arg, 1);
  // The argument is inverted: 0 starts the timeline and anything else stops it. Looping needs
  // exactly 1, so 2 turns it off.
  SetFlag(self, INSTANCE_TIMELINE_RUNNING, VXGI32(arg, 2) == 0);
  SetFlag(self, INSTANCE_TIMELINE_LOOPS, VXGI32(arg, 3) == 1);
}

BUILTIN(F_ActionTimelineStart) {
  if (self) self->instanceFlags |= INSTANCE_TIMELINE_RUNNING;
}

BUILTIN(F_ActionTimelinePause) {
  if (self) self->instanceFlags &= ~INSTANCE_TIMELINE_RUNNING;
}

BUILTIN(F_ActionTimelineStop) {
  if (!self) return;
  // Stopping rewinds to 0 but keeps the timeline index, so a later start plays the same timeline
  // from the beginning. Pausing leaves the position alone and resumes from there.
  self->PathTimeline()->timelinePosition = 0.0f;
  self->instanceFlags &= ~INSTANCE_TIMELINE_RUNNING;
}

BUILTIN(F_ActionAnotherRoom) { Room_Goto(VXGI32(arg, 0)); }
BUILTIN(F_ActionCurrentRoom) { Room_GotoCurrent(); }
BUILTIN(F_ActionPreviousRoom) { Room_GotoPrevious(); }
BUILTIN(F_ActionNextRoom) { Room_GotoNext(); }
BUILTIN(F_ActionEndGame) { Game_RunEndCode(); }
BUILTIN(F_ActionRestartGame) { Game_RequestRestart(); }

// (script, five arguments): the script's result is the action's.
BUILTIN(F_ActionExecuteScript) {
  RValue values[kScriptArguments];
  // The script works on copies of arguments 1 to 5, which belong to this function and are released
  // below once the script has returned. The array must outlive the call because ScriptArguments
  // points into it.
  for (int k = 0; k < kScriptArguments; ++k) RValue_Copy(&values[k], &arg[k + 1]);
  ScriptArguments arguments{kScriptArguments, values};
  Script_Perform(VXGI32(arg, 0), self, other, kScriptArguments, &result, &arguments);
  for (RValue& v : values) RValue_Free(&v);
}

// The running event of the parent of the object whose event runs, on self.
BUILTIN(F_ActionInherited) {
  const CObject* object = Object_Find(g_Event.object);
  // The search starts at the object in g_Event, not at the object of self, which may be a
  // descendant. An object with no existing parent makes the action do nothing.
  if (!object || !Object_Exists(object->parentIndex)) return;
  Event_PerformObject(self, other, object->parentIndex, g_Event.type, g_Event.number);
}

BUILTIN(F_ActionSaveGame) { GameSave_ToFile(VXGS(arg, 0)); }
BUILTIN(F_ActionLoadGame) { GameLoad_FromFile(VXGS(arg, 0)); }

}  // namespace

// The last number of a row is its argument count and has to cover the highest index the function
// reads: action_create_object_random reads indexes 0 to 5 and so has 6. Both spellings of colour
// lead to one function.
void Action_RegisterInstances() {
  Function_Add("action_kill_object", F_ActionKillObject, 0);
  Function_Add("action_create_object", F_ActionCreateObject, 3);
  Function_Add("action_create_object_motion", F_ActionCreateObjectMotion, 5);
  Function_Add("action_create_object_random", F_ActionCreateObjectRandom, 6);
  Function_Add("action_change_object", F_ActionChangeObject, 2);
  Function_Add("action_kill_position", F_ActionKillPosition, 2);
  Function_Add("action_sprite_set", F_ActionSpriteSet, 3);
  Function_Add("action_sprite_transform", F_ActionSpriteTransform, 4);
  Function_Add("action_sprite_color", F_ActionSpriteColour, 2);
  Function_Add("action_sprite_colour", F_ActionSpriteColour, 2);
  Function_Add("action_set_sprite", F_ActionSetSprite, 2);
  Function_Add("action_set_alarm", F_ActionSetAlarm, 2);
  Function_Add("action_sleep", F_ActionSleep, 2);
  Function_Add("action_set_timeline", F_ActionSetTimeline, 2);
  Function_Add("action_set_timeline_position", F_ActionSetTimelinePosition, 1);
  Function_Add("action_set_timeline_speed", F_ActionSetTimelineSpeed, 1);
  Function_Add("action_timeline_set", F_ActionTimelineSet, 4);
  Function_Add("action_timeline_start", F_ActionTimelineStart, 0);
  Function_Add("action_timeline_pause", F_ActionTimelinePause, 0);
  Function_Add("action_timeline_stop", F_ActionTimelineStop, 0);
  Function_Add("action_another_room", F_ActionAnotherRoom, 1);
  Function_Add("action_current_room", F_ActionCurrentRoom, 0);
  Function_Add("action_previous_room", F_ActionPreviousRoom, 0);
  Function_Add("action_next_room", F_ActionNextRoom, 0);
  Function_Add("action_end_game", F_ActionEndGame, 0);
  Function_Add("action_restart_game", F_ActionRestartGame, 0);
  Function_Add("action_save_game", F_ActionSaveGame, 1);
  Function_Add("action_load_game", F_ActionLoadGame, 1);
  Function_Add("action_execute_script", F_ActionExecuteScript, 6);
  Function_Add("action_inherited", F_ActionInherited, 0);
}
