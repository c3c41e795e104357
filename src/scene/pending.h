// Pending instance changes: changes made by game code during a stage that would disturb
// the lists being walked. They are queued here and applied between stages by
// UpdateActiveLists (frame.h). Each list holds an instance at most once.
#pragma once
#include <cstdint>

class CInstance;

enum class PendingList { Activation, ObjectChange, DepthChange };

void Pending_AddActivation(CInstance* instance);
void Pending_AddObjectChange(CInstance* instance);
void Pending_AddDepthChange(CInstance* instance);
// Particle systems whose depth changed (their ids).
void Pending_AddParticleSystem(int32_t system);

int32_t Pending_Count(PendingList list);
CInstance* Pending_At(PendingList list, int32_t index);

// Takes the instance out of every pending list (it is being deleted), keeping the order of
// the others; it also leaves the room's lists when it waited for an activation change.
void PendingLists_Remove(CInstance* instance);
// Empties every list (pre-initialisation); the room end empties only the activation list.
void Pending_Clear();
void Pending_ClearActivation();
// Every instance freed and both room lists emptied (shutdown, tests).
void Instances_FreeAll();

// Applies each list, in this order: activation, object changes, depth changes, particle
// systems. Called by UpdateActiveLists.
void Pending_ApplyActivation();
void Pending_ApplyObjectChanges();
void Pending_ApplyDepthChanges();
void Pending_ApplyParticleSystems();

// Whether the instance lists changed under the frame's walks. One instance, g_Pending.
struct PendingState {
  // Both raised when an instance's activation changes (CInstance::SetDeactivated, through
  // the object table's hooks); nothing lowers them.
  bool instanceListsChanged = false;      // for the update stages
  bool instanceListsChangedDraw = false;  // for the draw stage
};
extern PendingState g_Pending;
