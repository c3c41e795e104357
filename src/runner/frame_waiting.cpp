// The least behaviour of each frame call into a subsystem that has not landed yet, and a
// stand-in current room: one active and one deactivated list. Every definition is weak:
// the subsystem's own definition replaces it at link time.
#include <algorithm>

#include "core/instance.h"
#include "runner/event.h"
#include "runner/frame_room.h"
#include "runner/game_data.h"

#define WAITING __attribute__((weak))

namespace {

InstanceList g_active;
InstanceList g_deactivated;
int32_t g_lastId = 0;

}  // namespace

// ---- the current room --------------------------------------------------------------------------------
// Waiting for rooms: one room that is never persistent, the header's window size, no
// physics world; instances are deleted as soon as they are flagged destroyed.
WAITING InstanceList* Room_ActiveList() { return &g_active; }
WAITING InstanceList* Room_DeactivatedList() { return &g_deactivated; }
WAITING bool Room_IsPersistent() { return false; }
WAITING int32_t Room_Width() { return GameData_Loaded() ? GameData_Header().windowWidth : 640; }
WAITING int32_t Room_Height() { return GameData_Loaded() ? GameData_Header().windowHeight : 480; }
WAITING bool Room_HasPhysicsWorld() { return false; }

WAITING void Room_RemoveDestroyed() {
  for (InstanceList* list : {&g_active, &g_deactivated}) {
    for (CInstance* i = list->head; i;) {
      CInstance* next = i->next;
      if (i->instanceFlags & INSTANCE_DESTROYED) {
        list->Remove(i);
        delete i;
      }
      i = next;
    }
  }
}

WAITING void Room_ApplyActivation(CInstance* i) {
  const bool off = (i->instanceFlags & INSTANCE_DEACTIVATED) != 0;
  if (off && g_active.Contains(i)) {
    g_active.Remove(i);
    g_deactivated.Append(i);
  } else if (!off && g_deactivated.Contains(i)) {
    g_deactivated.Remove(i);
    g_active.InsertByDepth(i);
  }
}

WAITING void Room_UnlinkInstance(CInstance* i) {
  if (g_active.Contains(i)) g_active.Remove(i);
  else if (g_deactivated.Contains(i)) g_deactivated.Remove(i);
}

WAITING CInstance* Room_AddInstance(float x, float y, int32_t objectIndex) {
  if (g_lastId == 0 && GameData_Loaded()) g_lastId = static_cast<int32_t>(GameData_Header().lastInstanceId);
  g_lastId = std::max(g_lastId, 100000) + 1;
  CInstance* i = new CInstance(x, y, g_lastId, objectIndex, true);
  Instance_Register(i);
  g_active.InsertByDepth(i);
  Event_Perform(i, i, EVENT_PRECREATE, 0);
  Event_Perform(i, i, EVENT_CREATE, 0);
  i->instanceFlags |= INSTANCE_CREATED;
  return i;
}

WAITING bool Room_ViewArea(int32_t view, float corners[4][2], bool* exact) { return false; }
WAITING void Room_AdvanceLayers() {}
WAITING void Room_ScrollViews() {}
WAITING void Room_Draw() {}

// ---- other subsystems ----------------------------------------------------------------------------------
// Waiting for the garbage collector.
WAITING void GC_FrameStep() {}
// Waiting for the GPU state record.
WAITING void GPU_RefreshStates() {}
// Waiting for input: no devices, no events; the main window always counts as active.
WAITING void IO_PauseBookkeeping() {}
WAITING bool Window_IsActive() { return true; }
WAITING void IO_JoystickEvents() {}
// Waiting for networking.
WAITING void Network_Service() {}
// Waiting for Steam services.
WAITING void Steam_RunCallbacks() {}
// Waiting for the async event queue.
WAITING void AsyncEvents() {}
// Waiting for collisions.
WAITING void Collision_Stage() {}
// Waiting for particles.
WAITING void Particles_Update() {}
// Waiting for physics.
WAITING void Physics_StepWorld(bool anyPath) {}
// Waiting for instance motion and paths: no friction, gravity or paths yet.
WAITING void Instance_ApplyFrictionAndGravity(CInstance* instance) {}
WAITING bool Instance_AdvancePath(CInstance* instance) { return false; }
// Waiting for sprites: no version-2 sprite speeds.
WAITING bool Sprite_AnimationSpeed(int32_t sprite, float* speed, int32_t* speedType) { return false; }
