// Room transitions: the room end (Room End events, persistent instances carried out, the
// room kept or discarded), the room start (run-time copy made or revived, carried
// instances put back, creation events and codes, Room Start), the game start and end.
#include <string>
#include <vector>

#include "audio/audio.h"
#include "core/collector.h"
#include "core/console.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/run_state.h"
#include "scene/camera.h"
#include "draw/draw_state.h"
#include "scene/draw_room.h"
#include "gfx/gpu_state.h"
#include "platform/dialogs.h"
#include "data/data_services.h"
#include "gamedata/code.h"
#include "scene/collision_stage.h"
#include "scene/event.h"
#include "gamedata/game_data.h"
#include "scene/object.h"
#include "gamedata/game_options.h"
#include "scene/pending.h"
#include "scene/room.h"
#include "scene/scene_services.h"
#include "visual/text.h"
#include "scene/layer.h"
#include "scene/particle.h"

namespace {

constexpr uint32_t kInstanceCarried = 0x100;
constexpr uint32_t kLiveMask = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_PERSISTENT;
constexpr int32_t kOtherGameStart = 2;
constexpr int32_t kOtherGameEnd = 3;
constexpr int32_t kOtherRoomStart = 4;
constexpr int32_t kOtherRoomEnd = 5;

// A persistent instance between the room end and the next room start: a copy, with the
// name of the layer it was on ("" for none).
struct Carried {
  CInstance* copy;
  std::string layer;
};

// The transitions' state.
struct TransitionState {
  // The persistent instances the last room end carried, in list order; taken by the next
  // room start, freed by PersistentList_Free.
  std::vector<Carried> carried;
  // A headless run ends right after the first room's creation code; the rest of the start,
  // and the game end's events, belong to a process that no longer runs. Set there, cleared
  // by the next game start.
  bool headlessEnded = false;
};
TransitionState g_transition;

bool Version2() { return GameData_Loaded() && GameData_Version2(); }

void RunInstanceCode(void* code, CInstance* self) {
  if (!code) return;
  RValue result;
  Code_Execute(self, self, static_cast<CCode*>(code), &result, 0);
  RValue_Free(&result);
}

void RunRoomCreationCode(CRoom* room) {
  const int32_t type = g_Event.type, number = g_Event.number, object = g_Event.object;
  const ErrorEventContext context = g_ErrorEventContext;
  g_Event.object = -1;
  g_Event.type = -2;
  g_Event.number = -1;
  g_ErrorEventContext.eventType = ERROR_EVENT_ROOM_CREATION;
  g_ErrorEventContext.eventNumber = -1;
  g_ErrorEventContext.eventObject = -1;
  // With the collector on the code runs on the global object; otherwise on a blank
  // instance made for the call, in no list.
  CInstance* global = GameData_GarbageCollector() ? GlobalObject() : nullptr;
  CInstance* self = global ? global : new CInstance(0.0f, 0.0f, 0, -1, false);
  RValue result;
  Code_Execute(self, self, room->creationCode, &result, 0);
  RValue_Free(&result);
  if (self != global) delete self;
  g_Event.type = type;
  g_Event.number = number;
  g_Event.object = object;
  g_ErrorEventContext = context;
}

// A carried instance goes on the layer of the name it brought (made at its depth when the
// room has none) and takes that layer's depth; without a name, on its depth's layer.
void PlaceOnCarriedLayer(CRoom* room, CInstance* i, const std::string& name) {
  if (!Version2()) return;
  int32_t id = -1;
  if (!name.empty()) {
    CLayer* l = Layer_FindByName(room, name.c_str());
    if (!l) l = Layer_Create(room, static_cast<int32_t>(i->depth), name.c_str());
    if (l) id = l->id;
  }
  i->instanceFlags &= ~INSTANCE_ON_LAYER;
  i->layer = id;
  Layer_AddInstance(room, i);
}

// A carried instance goes back into the room: over the instance of the same id the room
// kept (a persistent room it came from), or as a new instance.
void PutBack(CRoom* room, Carried& c) {
  CInstance* from = c.copy;
  CInstance* kept = Instance_Find(from->id);
  if (kept && kept->list != room->active && kept->list != room->deactivated) kept = nullptr;
  if (kept) {
    if (Version2()) {
      Layer_RemoveInstance(room, kept);
      kept->depth = from->depth;
    }
    kept->CopyFrom(from, !(from->instanceFlags & INSTANCE_DEACTIVATED));
    kept->instanceFlags &= ~(INSTANCE_ON_LAYER | INSTANCE_IN_TREE);
    kept->instanceFlags |= kInstanceCarried;
    PlaceOnCarriedLayer(room, kept, c.layer);
    return;
  }
  CInstance* made = new CInstance(from->x, from->y, from->id, from->objectIndex, true);
  made->CopyFrom(from, true);
  if (Version2()) made->depth = from->depth;
  made->instanceFlags &= ~INSTANCE_ON_LAYER;
  made->layer = -1;
  room->AddExistingInstance(made);
  made->instanceFlags &= ~INSTANCE_IN_TREE;
  made->instanceFlags |= kInstanceCarried;
  PlaceOnCarriedLayer(room, made, c.layer);
}

void ReportMissingRoom(int32_t room) {
  char text[96];
  snprintf(text, sizeof text, "Unexisting room number: %d", room);
  Error_Report(text, true);
  g_RunState.roomRequest = kRoomStopRun;
  g_RunState.running = false;
}

}  // namespace

void PersistentList_Free() {
  for (Carried& c : g_transition.carried) delete c.copy;
  g_transition.carried.clear();
}

int32_t PersistentList_Count() { return static_cast<int32_t>(g_transition.carried.size()); }

void RoomEnd(bool gameEnding) {
  CRoom* room = Room_Current();
  if (!room) return;
  const int32_t index = Room_CurrentIndex();
  // A persistent room keeps its view cameras for its next visit.
  for (const CView& v : room->views)
    if (v.camera != -1)
      if (CCamera* c = g_CM.GetCamera(v.camera)) c->kept = room->persistent;
  if (Version2()) g_CM.DestroyRoomCameras();

  room->PurgeDestroyed();
  const int32_t request = g_RunState.roomRequest;
  g_RunState.roomRequest = kRoomNone;  // the events below run unfiltered
  Event_PerformAll(EVENT_OTHER, kOtherRoomEnd);
  room->PurgeDestroyed();
  if (gameEnding) {
    room->CleanUpPersistent();
    Event_PerformAll(EVENT_OTHER, kOtherGameEnd);
    room->PurgeDestroyed();
  }
  g_RunState.roomRequest = request;
  ParticleSystem_RoomEnd();
  Scene_GetServices().virtualKeysFreeAll();

  PersistentList_Free();
  for (CInstance* i = room->active->head; i; i = i->next) {
    if ((i->instanceFlags & kLiveMask) != INSTANCE_PERSISTENT) continue;
    CInstance* copy = new CInstance(i->x, i->y, i->id, i->objectIndex, false);
    copy->CopyFrom(i, false);
    g_transition.carried.push_back({copy, std::string(Layer_CarriedName(room, i))});
    i->instanceFlags |= INSTANCE_DESTROYED;
    ++g_RoomIds.destroyedSincePurge;
  }
  room->PurgeDestroyed();

  if (room->persistent) {
    // Deactivations and object changes made during Room End are applied before the room
    // is stored: a deferred one would leave an instance in its object's list that the next
    // room start then adds a second time.
    Pending_ApplyActivation();
    Pending_ApplyObjectChanges();
    for (CInstance* i = room->active->head; i; i = i->next) {
      if (i->instanceFlags & kLiveMask) continue;
      if (i->object) i->object->RemoveInstance(i);
      Instance_Unregister(i);
    }
    // A kept room's instances leave their layers but keep the layer ids, so the next
    // room start puts them back where they were.
    for (CInstance* i = room->active->head; i; i = i->next) {
      if (i->instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) continue;
      const int32_t layer = i->layer;
      Layer_RemoveInstance(room, i);
      i->layer = layer;
    }
    Layer_UnbindRoomElements(room);
    // The kept instances leave the tree with their room; the next start rebuilds it.
    Collision_ResetTree();
  } else {
    Layer_UnbindRoomElements(room);
    Room_SetRunTime(index, nullptr);
    delete room;
    Room_SetCurrent(nullptr, -1);
  }
  Pending_ClearActivation();
}

void RoomStart(int32_t index, bool gameStarting) {
  g_RunState.roomRequest = kRoomNone;
  if (gameStarting) Scene_GetServices().inputClear();
  Effect_Clear();
  CRoom* room = Room_RunTime(index);
  const bool isNew = room == nullptr;
  if (room) {
    Room_SetCurrent(room, index);
    for (CInstance* i = room->active->head; i; i = i->next) {
      if (i->object) i->object->AddInstance(i);
      Instance_Register(i);
      i->instanceFlags &= ~INSTANCE_IN_TREE;
    }
    for (CInstance* i = room->deactivated->head; i; i = i->next) i->instanceFlags &= ~INSTANCE_IN_TREE;
    Collision_RebuildTree(true);
  } else {
    room = new CRoom();
    Room_SetRunTime(index, room);
    Room_SetCurrent(room, index);
    room->CopyFrom(Room_Find(index), false, true);
  }
  g_ErrorEventContext.room = index;
  ParticleSystem_RoomStart(room);
  if (Version2()) {
    g_CM.Init();
    Layer_BindRoomElements(room);
    Render_UpdateScreenSize();
  }

  std::vector<Carried> carried;
  carried.swap(g_transition.carried);
  for (Carried& c : carried) {
    PutBack(room, c);
    delete c.copy;
  }

  if (isNew) {
    std::vector<int32_t> order;
    order.swap(room->createdIds);
    for (int32_t id : order) {
      CInstance* i = Instance_Find(id);
      if (!i) continue;
      if (i->instanceFlags & kInstanceCarried) {
        i->instanceFlags &= ~kInstanceCarried;
        continue;
      }
      if (i->instanceFlags & INSTANCE_DESTROYED) continue;
      Event_PerformObject(i, i, i->objectIndex, EVENT_PRECREATE, 0);
      RunInstanceCode(i->preCreateCode, i);
      Event_PerformObject(i, i, i->objectIndex, EVENT_CREATE, 0);
      RunInstanceCode(i->creationCode, i);
      i->instanceFlags |= INSTANCE_CREATED;
    }
  }
  room->PurgeDestroyed();

  if (gameStarting) {
    Event_PerformAll(EVENT_OTHER, kOtherGameStart);
    room->PurgeDestroyed();
  }

  if (isNew && room->creationCode) {
    RunRoomCreationCode(room);
    if (g_Options.headless) {
      g_transition.headlessEnded = true;
      g_RunState.running = false;
      return;
    }
  }

  Event_PerformAll(EVENT_OTHER, kOtherRoomStart);
  room->PurgeDestroyed();
}

void RoomSwitch(int room) {
  if (!Room_Exists(room)) {
    // A request that bypassed the goto checks must not start a room that is not there.
    ReportMissingRoom(room);
    return;
  }
  const DataServices& ds = Data_GetServices();
  if (ds.debuggerWantsMessages()) {
    const std::string text = std::string("Room switch from ") + Room_Name(Room_CurrentIndex()) + " to " + Room_Name(room);
    ds.debuggerQueueMessage(2, text.c_str());
  }
  QuietConsole->Output("SwitchRoom to %s\n", Room_Name(room));
  RoomEnd(false);
  RoomStart(room, false);
}

void GameStartInner() {
  g_transition.headlessEnded = false;
  if (Version2()) {
    GR_Draw_SetColourWord(GR_Draw_GetStartColour());
    if (GameData_Header().hasGameSpeed) g_GameClock.SetFPS(GameData_Header().gameSpeed);
  }
  Random_SetSeed(0);
  ObjectLists_Rebuild();
  g_GameGlobals.score = 0;
  g_GameGlobals.lives = -1;
  g_GameGlobals.cursorSprite = -1;
  g_GameGlobals.transitionKind = 0;
  g_Frame.roomFrame = 0;
  // A package whose initialisation failed has shown a fatal error: no room is entered.
  if (!Scene_GetServices().extensionsInitialize()) return;
  Scene_GetServices().setWindowCursor(g_GameOptions.showCursor ? 0 : -1);
  GR_State_SetInterpolation((Game_InfoFlags() & kInfo_Interpolate) != 0);
  Room_ClearRunTime(Room_Count());
  PersistentList_Free();

  const int32_t first = Room_First();
  if (!Room_Exists(first)) {
    // A game without a room to enter has nothing to run.
    OutputConsole->Output("No room to start: the room order names no existing room\n");
    g_RunState.running = false;
    return;
  }
  g_RunState.roomRequest = first;
  RoomStart(first, true);
  if (g_transition.headlessEnded) return;
  if (g_RunState.roomRequest >= 0) {
    const int32_t next = g_RunState.roomRequest;
    RoomSwitch(next);
  }
  MemoryManager::DumpMemory();
}

bool GameStart() {
  // The start-up code already asked for the end (game_end, or a fatal error in a game
  // started by a game change): the game is not entered, where entering the first room
  // would otherwise drop the request.
  if (g_RunState.roomRequest == kRoomEndGame || g_RunState.roomRequest == kRoomStopRun) {
    g_RunState.running = false;
    return false;
  }
  if (!g_RunState.running) {
    g_RunState.running = true;
    GameStartInner();
  }
  if (g_transition.headlessEnded) {
    g_RunState.running = false;
    return false;
  }
  // Without a room the start has already stopped the run.
  g_RunState.running = Room_Current() != nullptr;
  return true;
}

void GameEnd(bool runEvents) {
  if (runEvents && !g_transition.headlessEnded) RoomEnd(true);
  if (g_transition.headlessEnded) {
    // The headless process is over once the creation code ran: its instances leave
    // without the Clean Up that freeing the room would give them.
    if (CRoom* room = Room_Current())
      for (CInstance* i = room->active->head; i; i = i->next) i->instanceFlags |= INSTANCE_DESTROYED;
  }
  Room_ClearRunTime(0);
  Room_SetCurrent(nullptr, -1);
  if (!Scene_GetServices().extensionsFinalize()) return;
  Scene_GetServices().setWindowCursor(0);
  Audio_StopAll(true);
  GR_Text_ResetState();
  GR_State_SetDefaults();
  Collision_ResetTree();
  // A full collection ends the game: unreachable objects are freed (their dispose runs).
  g_Collector.fullCollect();
}
