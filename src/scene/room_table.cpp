// The room table: stored rooms by index with their names, the room order of the header,
// the run-time copies and the current room; the ROOM reader; and what the frame stages
// ask of the current room (shell/frame_calls.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/instance_collision.h"
#include "core/run_state.h"
#include "core/scene_names.h"
#include "scene/camera.h"
#include "scene/collision_stage.h"
#include "scene/current_room.h"
#include "scene/draw_room.h"
#include "scene/event.h"
#include "gamedata/game_data.h"
#include "gamedata/language.h"
#include "scene/object.h"
#include "gamedata/game_options.h"
#include "scene/room.h"
#include "scene/layer.h"

namespace {

struct RoomTable {
  std::vector<CRoom*> rooms;
  std::vector<std::string> names;   // parallel to rooms
  std::vector<bool> named;          // a slot without a name holds none (not "")
  std::vector<int32_t> order;
  std::vector<CRoom*> runTime;
  CRoom* current = nullptr;
  int32_t currentIndex = -1;
};

RoomTable& T() {
  static RoomTable t;
  return t;
}

// Instances made while no room is current (before the first room start, and in tests that
// drive the frame without a game) live here, so the frame always has a room to work on.
CRoom* Scratch() {
  static CRoom* scratch = new CRoom();
  return scratch;
}

CRoom* Live() { return T().current ? T().current : Scratch(); }

void DestroyRooms(std::vector<CRoom*>& rooms) {
  // Each room is taken out of the table before it is destroyed: its Clean Up handlers
  // may look rooms up.
  for (CRoom*& r : rooms) {
    CRoom* room = r;
    r = nullptr;
    if (room == T().current) T().current = nullptr;
    delete room;
  }
  rooms.clear();
}

const char* ErrorRoomName(int32_t room) { return Room_Name(room); }

}  // namespace

// ---- the table ---------------------------------------------------------------------------------------------
void Rooms_Init() {
  RoomTable& t = T();
  t.current = nullptr;
  t.currentIndex = -1;
  DestroyRooms(t.runTime);
  DestroyRooms(t.rooms);
  t.names.clear();
  t.named.clear();
  t.order.clear();
  // The room renderer's per-game settings start over with the new room table.
  g_Render.portScaleX = g_Render.portScaleY = 1.0f;
  g_Render.guiWidth = g_Render.guiHeight = -1;
  g_Render.guiMaximise = false;
}

bool Room_LoadChunk(const DataImage& image, const Chunk& chunk) {
  Rooms_Init();
  RoomTable& t = T();
  uint32_t count = 0;
  if (!chunk.U32(image, 0, &count)) return Chunk_Damaged(chunk, "no room count");
  if (count > (chunk.size - 4) / 4) return Chunk_Damaged(chunk, "room table larger than the chunk");
  if (GameData_Loaded()) {
    g_RoomIds.lastInstanceId = static_cast<int32_t>(GameData_Header().lastInstanceId);
    g_RoomIds.lastTileId = static_cast<int32_t>(GameData_Header().lastTileId);
  }
  // Version-2 rooms make a camera per stored view as they are read.
  const bool v2 = GameData_Loaded() && GameData_Version2();
  if (v2) g_CM.FreeAll();
  t.rooms.assign(count, nullptr);
  t.names.assign(count, std::string());
  t.named.assign(count, false);
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t record = 0;
    chunk.U32(image, 4 + 4 * k, &record);
    if (record == 0) continue;
    CRoom* room = new CRoom();
    if (!room->Load(image, chunk, record)) {
      delete room;
      return Chunk_Damaged(chunk, ("room " + std::to_string(k) + " lies outside the chunk").c_str());
    }
    t.rooms[k] = room;
    t.names[k] = room->name ? room->name : "";
    t.named[k] = room->name != nullptr;
  }
  if (v2) {
    // Live rooms' copies go after the stored views' cameras, which a room end never drops.
    int32_t last = -1;
    for (const CRoom* r : t.rooms)
      if (r)
        for (const CView& v : r->views) last = std::max(last, v.camera);
    if (last >= 0) g_CM.SetFirstFreeSearch(last);
    // The camera every pass without views draws through.
    g_CM.defaultCameraId = g_CM.CreateCamera()->GetID();
  }
  Room_SetOrder(GameData_Loaded() ? GameData_Header().roomOrder : std::vector<int32_t>{});
  return true;
}

void Room_SetOrder(const std::vector<int32_t>& order) { T().order = order; }
const std::vector<int32_t>& Room_Order() { return T().order; }

CRoom* Room_Find(int32_t index) {
  const RoomTable& t = T();
  if (index < 0 || static_cast<size_t>(index) >= t.rooms.size()) return nullptr;
  return t.rooms[static_cast<size_t>(index)];
}

bool Room_Exists(int32_t index) { return Room_Find(index) != nullptr; }

int32_t Room_FindByName(const char* text) {
  if (!text) return -1;
  const RoomTable& t = T();
  for (size_t k = 0; k < t.rooms.size(); ++k)
    if (t.rooms[k] && t.named[k] && t.names[k] == text) return static_cast<int32_t>(k);
  return -1;
}

const char* Room_Name(int32_t index) {
  const RoomTable& t = T();
  if (!Room_Find(index) || !t.named[static_cast<size_t>(index)]) return "<undefined>";
  return t.names[static_cast<size_t>(index)].c_str();
}

int32_t Room_Count() { return static_cast<int32_t>(T().rooms.size()); }

int32_t Room_CountFilled() {
  int32_t n = 0;
  for (CRoom* r : T().rooms) n += r ? 1 : 0;
  return n;
}

int32_t Room_First() { return T().order.empty() ? -1 : T().order.front(); }
int32_t Room_Last() { return T().order.empty() ? -1 : T().order.back(); }

int32_t Room_Next(int32_t room) {
  const std::vector<int32_t>& o = T().order;
  if (o.size() < 2) return -1;
  for (size_t k = o.size() - 1; k-- > 0;)
    if (o[k] == room) return o[k + 1];
  return -1;
}

int32_t Room_Previous(int32_t room) {
  const std::vector<int32_t>& o = T().order;
  if (o.size() < 2) return -1;
  for (size_t k = 1; k < o.size(); ++k)
    if (o[k] == room) return o[k - 1];
  return -1;
}

int32_t Room_Add() {
  RoomTable& t = T();
  const int32_t index = static_cast<int32_t>(t.names.size());
  const std::string name = "__newroom" + std::to_string(index);
  t.names.push_back(name);
  t.named.push_back(true);
  CRoom* room = new CRoom();
  room->SetName(name.c_str());
  room->MakePrivateDefinitions(30);
  t.rooms.resize(static_cast<size_t>(index) + 1, nullptr);
  t.rooms[static_cast<size_t>(index)] = room;
  return index;
}

bool Room_Assign(int32_t index, int32_t source) {
  CRoom* from = Room_Find(source);
  if (!Room_Find(index) || !from) return false;
  CRoom* room = new CRoom();
  room->SetName(Room_Name(index));
  // A stored room holds definitions, not live instances: instances made here would sit in
  // their objects' lists, outside every room, and receive the frame's events. They are
  // made from the shared definitions when the room starts.
  room->CopyFrom(from, false, false);
  CRoom*& slot = T().rooms[static_cast<size_t>(index)];
  CRoom* old = slot;
  slot = room;
  if (old != from) delete old;
  return true;
}

int32_t Room_Duplicate(int32_t source) {
  CRoom* from = Room_Find(source);
  if (!from) return -1;
  RoomTable& t = T();
  const int32_t index = static_cast<int32_t>(t.rooms.size());
  const std::string name = "__newroom" + std::to_string(index);
  t.names.resize(static_cast<size_t>(index) + 1);
  t.named.resize(static_cast<size_t>(index) + 1, false);
  t.names[static_cast<size_t>(index)] = name;
  t.named[static_cast<size_t>(index)] = true;
  CRoom* room = new CRoom();
  room->SetName(name.c_str());
  room->ownsDefinitions = true;
  room->CopyFrom(from, false, false);
  t.rooms.push_back(room);
  return index;
}

void Rooms_RegisterChunkLoaders() {
  ChunkLoader_Register(ChunkTag("ROOM"), Room_LoadChunk);
  ChunkLoader_Register(ChunkTag("OPTN"), Options_LoadChunk);
  ChunkLoader_Register(ChunkTag("LANG"), Language_LoadChunk);
  GameData_AddResetHook([] {
    Rooms_Init();
    g_RoomIds.lastInstanceId = 0;
    g_RoomIds.lastTileId = 0;
    Options_Reset();
    Language_Free();
  });
  // The stored rooms are made from the image (their layers and instance lists name its
  // records), and the live copies share their definitions: all go with it.
  GameData_AddReleaseHook(Rooms_Free);
  SceneNames names = g_SceneNames;
  names.roomName = ErrorRoomName;
  SceneNames_Set(names);
}

// ---- the current room and the run-time copies ------------------------------------------------------------------
CRoom* Room_Current() { return T().current; }
int32_t Room_CurrentIndex() { return T().currentIndex; }

int32_t Room_ViewCamera(int32_t view) {
  const CRoom* room = T().current;
  return room && view >= 0 && view < 8 ? room->views[view].camera : -1;
}

void Room_SetCurrent(CRoom* room, int32_t index) {
  T().current = room;
  T().currentIndex = index;
}

CRoom* Room_RunTime(int32_t index) {
  const RoomTable& t = T();
  if (index < 0 || static_cast<size_t>(index) >= t.runTime.size()) return nullptr;
  return t.runTime[static_cast<size_t>(index)];
}

void Room_SetRunTime(int32_t index, CRoom* room) {
  if (index < 0) return;
  RoomTable& t = T();
  if (static_cast<size_t>(index) >= t.runTime.size()) t.runTime.resize(static_cast<size_t>(index) + 1, nullptr);
  t.runTime[static_cast<size_t>(index)] = room;
}

int32_t Room_RunTimeCount() { return static_cast<int32_t>(T().runTime.size()); }

void Room_ClearRunTime(int32_t size) {
  RoomTable& t = T();
  DestroyRooms(t.runTime);
  t.runTime.assign(static_cast<size_t>(size < 0 ? 0 : size), nullptr);
}

// ---- start-up and shutdown -------------------------------------------------------------------------------------------------
bool Room_Prepare() { return true; }

bool Room_CurrentSpeed(int& speed) {
  if (!T().current) return false;
  speed = T().current->speed;
  return true;
}

void Rooms_Free() {
  RoomTable& t = T();
  t.current = nullptr;
  t.currentIndex = -1;
  DestroyRooms(t.runTime);
  DestroyRooms(t.rooms);
  t.order.clear();
  t.names.clear();
  t.named.clear();
  g_Frame.roomFrame = 0;
  // The room reader made the views' cameras and the default one: they go with the rooms.
  Camera_InitAll();
}

// ---- what the frame stages ask of the room (shell/frame_calls.h) ------------------------------------------------------------
InstanceList* Room_ActiveList() { return Live()->active; }
InstanceList* Room_DeactivatedList() { return Live()->deactivated; }
bool Room_IsPersistent() { return T().current && T().current->persistent; }

int32_t Room_Width() {
  if (T().current) return T().current->width;
  return GameData_Loaded() ? GameData_Header().windowWidth : 640;
}

int32_t Room_Height() {
  if (T().current) return T().current->height;
  return GameData_Loaded() ? GameData_Header().windowHeight : 480;
}

bool Room_HasPhysicsWorld() { return T().current && T().current->physicsWorld; }

void Room_RemoveDestroyed() { Live()->PurgeDestroyed(); }

void Room_ApplyActivation(CInstance* i) {
  CRoom* room = Live();
  const bool off = (i->instanceFlags & INSTANCE_DEACTIVATED) != 0;
  if (off && room->active->Contains(i)) {
    room->active->Remove(i);
    room->deactivated->Append(i);
    if (i->object) i->object->RemoveInstance(i);
  } else if (!off && room->deactivated->Contains(i)) {
    room->deactivated->Remove(i);
    room->active->InsertByDepth(i);
    if (i->object) i->object->AddInstance(i);
  }
  Layer_UpdateInstanceActivation(room, i);
}

void Room_UnlinkInstance(CInstance* i) {
  if (i && i->list) i->list->Remove(i);
}

void Sprite_RefreshInstanceBBoxes(int32_t sprite) {
  // An instance that only borrows the sprite as its mask collides through its box too, so
  // it is refreshed with the instances that show it. Active instances take the new box at
  // once (code that reads bbox_* right after the change sees it); deactivated ones when
  // they next need it.
  for (InstanceList* list : {Room_ActiveList(), Room_DeactivatedList()})
    for (CInstance* i = list->head; i; i = i->next) {
      if (i->spriteIndex != sprite && i->maskIndex != sprite) continue;
      i->instanceFlags |= INSTANCE_BBOX_DIRTY;
      if (list == Room_ActiveList()) Compute_BoundingBox(i, true);
      Collision_MarkDirty(i);
    }
}

CInstance* Room_AddInstance(float x, float y, int32_t objectIndex) {
  CInstance* i = Live()->AddInstance(x, y, objectIndex);
  Event_Perform(i, i, EVENT_PRECREATE, 0);
  Event_Perform(i, i, EVENT_CREATE, 0);
  i->instanceFlags |= INSTANCE_CREATED;
  return i;
}

bool Room_ViewArea(int32_t view, float corners[4][2], bool* exact) {
  const CRoom* room = T().current;
  if (!room || !room->viewsEnabled || view < 0 || view >= 8) return false;
  const CView& v = room->views[view];
  if (!v.visible) return false;
  const float left = v.viewX, top = v.viewY, w = v.viewW, h = v.viewH;
  const float local[4][2] = {{left, top}, {left + w, top}, {left + w, top + h}, {left, top + h}};
  *exact = v.angle != 0.0f || v.camera != -1;
  if (v.angle == 0.0f) {
    std::memcpy(corners, local, sizeof local);
    return true;
  }
  // A rotated view turns about its centre.
  const float cx = left + w * 0.5f, cy = top + h * 0.5f;
  const double a = v.angle * 3.14159265358979323846 / 180.0;
  const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
  for (int k = 0; k < 4; ++k) {
    const float dx = local[k][0] - cx, dy = local[k][1] - cy;
    corners[k][0] = cx + dx * c + dy * s;
    corners[k][1] = cy - dx * s + dy * c;
  }
  return true;
}

void Room_AdvanceLayers() {
  CRoom* room = T().current;
  if (!room) return;
  room->ScrollBackgrounds();
  if (GameData_Loaded() && GameData_Version2()) room->AnimateLayers();
}
