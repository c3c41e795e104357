// The e2e test game executable: the runner with a test GameCodeTable whose functions call
// the engine directly, so e2e tests can run data files that exercise rooms, events and
// the game's end without the game's own code. Built only into the `e2e_game` target
// (E2E_GAME_MAIN); the test_e2e glob sees an empty unit.
#ifdef E2E_GAME_MAIN
#include <string>

#include "core/console.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "core/variables.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "e2e/room_e2e_game.h"
#include "gamedata/code_run.h"
#include "gamedata/code_table.h"
#include "input/input.h"
#include "shell/entry.h"
#include "scene/event.h"
#include "shell/main_loop.h"
#include "scene/object.h"
#include "scene/current_room.h"
#include "scene/instance_commands.h"
#include "scene/room.h"
#include "shell/run_loop.h"

namespace {

// Takes the event from g_Event, so the name is right only while that event is being run. Other
// events with no name of their own keep their number, and a type with no case gives both numbers,
// as in Event50_2 for type 50, number 2.
std::string EventName() {
  switch (g_Event.type) {
    case EVENT_CREATE: return "Create";
    case EVENT_STEP: return "Step";
    case EVENT_CLEANUP: return "CleanUp";
    case EVENT_PRECREATE: return "PreCreate";
    case EVENT_OTHER:
      switch (g_Event.number) {
        case 2: return "GameStart";
        case 3: return "GameEnd";
        case 4: return "RoomStart";
        case 5: return "RoomEnd";
      }
      return "Other" + std::to_string(g_Event.number);
    case -2: return "RoomCreation";
  }
  return "Event" + std::to_string(g_Event.type) + "_" + std::to_string(g_Event.number);
}

// A negative object index means the event belongs to no object and prints as "room"; a null self
// prints as #-1. Callers log before they store a room request, so the line shows the state the
// event started in.
void Log(CInstance* self) {
  const char* object = g_Event.object >= 0 ? Object_Name(g_Event.object) : "room";
  OutputConsole->Output("E2E %s.%s #%d room %d\n", object, EventName().c_str(), self ? self->id : -1,
                        Room_CurrentIndex());
}

void LogOnly(CInstance* self, CInstance*) { Log(self); }

void GotoNext(CInstance* self, CInstance*) {
  Log(self);
  const int32_t current = Room_CurrentIndex();
  // The last room has no next one, so this case must return before Room_Next is asked. It reports
  // an error and requests a stop in place of a room index.
  if (current == Room_Last()) {
    Error_Report("Moving to next room after the last room.", true);
    g_RunState.roomRequest = kRoomStopRun;
    return;
  }
  g_RunState.roomRequest = Room_Next(current);
}

void GotoRoom1(CInstance* self, CInstance*) {
  Log(self);
  g_RunState.roomRequest = 1;
}

void EndGame7(CInstance* self, CInstance*) {
  Log(self);
  // A code other than 0 lets a test tell this ending from an ordinary exit.
  g_RunState.exitCode = 7;
  g_RunState.roomRequest = kRoomEndGame;
}

void RestartOnce(CInstance* self, CInstance*) {
  // The flag is held by the process, not by an instance or a game variable, so recreating the
  // game's objects does not clear it. The first call asks for the restart, and a later call in the
  // same process ends the game with code 3.
  static bool restarted = false;
  Log(self);
  if (!restarted) {
    restarted = true;
    g_RunState.roomRequest = kRoomRestartGame;
  } else {
    g_RunState.exitCode = 3;
    g_RunState.roomRequest = kRoomEndGame;
  }
}

void Count(CInstance* self, CInstance*) {
  Log(self);
  if (!self) return;
  RValue* v = self->GetMapSlot(100000);
  // The kind is checked before the number is read, so a slot that holds no number counts from 0
  // and the first call prints 1. The count is kept in the instance, so each instance has its own.
  const double n = (v->Kind() == VALUE_NUMBER ? v->real : 0.0) + 1.0;
  v->real = n;
  v->flags = 0;
  v->kind = VALUE_NUMBER;
  OutputConsole->Output("E2E count %d\n", static_cast<int>(n));
}

// The game's one global variable, reached by id as native game code reaches its globals.
GameVarRef g_GlobalG{"g", 0};

void SetGlobal(CInstance* self, CInstance*) {
  Log(self);
  RValue five;
  five.kind = VALUE_NUMBER;
  five.flags = 0;
  five.real = 5.0;
  Variable_Global_SetValue(g_GlobalG.slot, &five, ARRAY_INDEX_NONE);
  // Printed only when the code ran with the global object as self, which lets a test see which
  // self it was given.
  if (self && self == GlobalObject()) OutputConsole->Output("E2E self is the global object\n");
}

void ShowGlobal(CInstance* self, CInstance*) {
  Log(self);
  RValue v;
  // Marked unset first, so the kind tested below has a defined value even if the lookup writes
  // nothing. A value of another kind is also printed as unset.
  RValue_MakeUnset(&v);
  Variable_Global_GetValue(g_GlobalG.slot, ARRAY_INDEX_NONE, &v);
  if (v.Kind() == VALUE_NUMBER) {
    OutputConsole->Output("E2E global g %g\n", v.real);
  } else {
    OutputConsole->Output("E2E global g unset\n");
  }
  RValue_Free(&v);
}

// Shared by all the collision functions and instances, so which hit triggers an action depends on
// the order in which collisions are dispatched.
int g_hits = 0;

// Prints both instances before acting, so the positions, cut to whole pixels, are those at the
// moment of the collision. Both pointers must be valid, as neither is checked.
void Hit(CInstance* self, CInstance* other, int action) {
  ++g_hits;
  OutputConsole->Output("E2E hit %d@%d,%d %d@%d,%d\n", self->id, int(self->x), int(self->y), other->id, int(other->x),
                        int(other->y));
  switch (action) {
    case 1: other->SetPosition(other->x + 23, other->y + 7); break;
    case 2: if (g_hits % 3 == 0) Instance_Destroy(other); break;
    case 3:
      // Hits 4, 8 and so on up to 60 create an instance, at most 15 in all. Without the upper
      // bound, new instances could collide and create more without end.
      if (g_hits % 4 == 0 && g_hits <= 60) Command_InstanceCreate(self->x + 5, self->y, other->objectIndex);
      break;
    case 4: if (g_hits % 3 == 0) Command_InstanceChange(other, 0, false); break;
    default: break;
  }
}
// The code table takes functions of two instances, so each of these wrappers supplies the action
// number that Hit switches on.
void CollideLog(CInstance* self, CInstance* other) { Hit(self, other, 0); }
void CollidePush(CInstance* self, CInstance* other) { Hit(self, other, 1); }
void CollideDestroy(CInstance* self, CInstance* other) { Hit(self, other, 2); }
void CollideSpawn(CInstance* self, CInstance* other) { Hit(self, other, 3); }
void CollideChange(CInstance* self, CInstance* other) { Hit(self, other, 4); }

void Wander(CInstance* self, CInstance*) {
  // The remainder gives a whole speed from -4 to 4 that depends on the id alone, so runs repeat
  // exactly. Id 100001 gives 5 - 4 = 1 across and 8 - 4 = 4 down.
  self->SetHSpeed(float(self->id * 7 % 9 - 4));
  self->SetVSpeed(float(self->id * 13 % 9 - 4));
}

void EndAfter6(CInstance*, CInstance*) {
  // Counts calls, not frames: two instances running this code would reach six after three rounds.
  // The sixth call lists the remaining instances in active list order, then asks for the end.
  static int runs = 0;
  if (++runs < 6) return;
  for (CInstance* i = Room_ActiveList()->head; i; i = i->next)
    OutputConsole->Output("E2E left %d %d %d,%d\n", i->id, i->objectIndex, int(i->x), int(i->y));
  g_RunState.exitCode = 0;
  g_RunState.roomRequest = kRoomEndGame;
}

// The window's left button as ds_list 0 says, pressed and released through the window
// handlers as a real click is.
void Mouse(CInstance*, CInstance*) {
  static bool down = false;
  // Creates the list on the first call if the game has none: x, y and the held flag, all zero. The
  // lookup below expects it at index 0, so it has to be the first list made.
  if (!Ds_Exists(0, DS_TYPE_LIST)) {
    CDS_List* list = DsList_Get(DsList_Create());
    RValue zero;
    RValue_MakeReal(&zero, 0);
    for (int i = 0; i < 3; ++i) list->Add(&zero);
  }
  CDS_List* list = DsList_Get(0);
  if (!list || list->Size() < 3) return;
  const int x = static_cast<int>(list->Get(0)->real), y = static_cast<int>(list->Get(1)->real);
  const bool held = list->Get(2)->real != 0;
  // The move goes first so that a press or release happens at the new position. Comparing with the
  // last state sends one press and one release per click, however many calls the button stays held
  // for.
  IO_OnMouseMove(x, y);
  if (held && !down) IO_OnMouseDown(1, x, y);
  if (!held && down) IO_OnMouseUp(1, x, y);
  down = held;
}

const GameCodeRow kRows[] = {
    {"e2e_log", LogOnly},   {"e2e_goto_next", GotoNext},       {"e2e_goto_room1", GotoRoom1},
    {"e2e_end_game_7", EndGame7}, {"e2e_restart_once", RestartOnce}, {"e2e_count", Count},
    {"e2e_set_global", SetGlobal}, {"e2e_show_global", ShowGlobal},
    {"e2e_collide_log", CollideLog}, {"e2e_collide_push", CollidePush}, {"e2e_collide_destroy", CollideDestroy},
    {"e2e_collide_spawn", CollideSpawn}, {"e2e_collide_change", CollideChange}, {"e2e_wander", Wander},
    {"e2e_end_after_6", EndAfter6}, {"e2e_mouse", Mouse},
};
// Compares only the number of rows; names paired with the wrong function would still compile.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == e2egame::kCodeCount, "one row per code name");

GameVarRef* const kVariables[] = {&g_GlobalG, nullptr};

}  // namespace

int main(int argc, char** argv) {
  // Static, because g_CodeRun keeps a pointer to it. The table must be filled and attached before
  // RunnerMain, which runs the whole game before it returns.
  static GameCodeTable table;
  table.globalCount = 1;
  table.instanceCount = 1;
  table.functionCount = e2egame::kCodeCount;
  table.functions = kRows;
  table.variables = kVariables;
  table.stackTraceHead = &g_StackTraceHead;
  g_CodeRun.nativeCode = true;
  g_CodeRun.gameCodeTable = &table;
  return RunnerMain(argc, argv);
}
#endif
