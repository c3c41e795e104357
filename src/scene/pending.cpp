// The pending-change lists and how each is applied between stages.
#include "scene/pending.h"

#include <algorithm>
#include <vector>

#include "core/instance.h"
#include "gamedata/game_data.h"
#include "scene/current_room.h"
#include "scene/layer.h"
#include "scene/particle.h"

PendingState g_Pending;

namespace {

// The lists themselves, each in the order of adding.
struct PendingLists {
  std::vector<CInstance*> activation;     // instances whose activation changed
  std::vector<CInstance*> objectChanges;  // instances whose object changed
  std::vector<CInstance*> depthChanges;   // instances whose depth changed
  std::vector<int32_t> particleSystems;   // ids of particle systems whose depth changed
};
PendingLists g_lists;

// Each instance carries one bit per list that holds it: games change the depth of every
// instance each step, and a search per change would make that quadratic.
constexpr uint8_t kBitActivation = 0x1, kBitObjectChange = 0x2, kBitDepthChange = 0x4;

std::vector<CInstance*>& List(PendingList which) {
  switch (which) {
    case PendingList::Activation: return g_lists.activation;
    case PendingList::ObjectChange: return g_lists.objectChanges;
    case PendingList::DepthChange: break;
  }
  return g_lists.depthChanges;
}

void AddOnce(std::vector<CInstance*>& list, uint8_t bit, CInstance* instance) {
  if (instance->pendingLists & bit) return;
  instance->pendingLists |= bit;
  list.push_back(instance);
}

bool Erase(std::vector<CInstance*>& list, uint8_t bit, CInstance* instance) {
  if (!(instance->pendingLists & bit)) return false;
  instance->pendingLists &= static_cast<uint8_t>(~bit);
  auto it = std::find(list.begin(), list.end(), instance);
  if (it != list.end()) list.erase(it);
  return true;
}

// Hands the list over for applying and clears its bit on every member.
std::vector<CInstance*> TakeList(std::vector<CInstance*>& list, uint8_t bit) {
  std::vector<CInstance*> taken;
  taken.swap(list);
  for (CInstance* i : taken) i->pendingLists &= static_cast<uint8_t>(~bit);
  return taken;
}

}  // namespace

void Pending_AddActivation(CInstance* instance) { AddOnce(g_lists.activation, kBitActivation, instance); }
void Pending_AddObjectChange(CInstance* instance) { AddOnce(g_lists.objectChanges, kBitObjectChange, instance); }
void Pending_AddDepthChange(CInstance* instance) { AddOnce(g_lists.depthChanges, kBitDepthChange, instance); }
void Pending_AddParticleSystem(int32_t system) {
  if (std::find(g_lists.particleSystems.begin(), g_lists.particleSystems.end(), system) == g_lists.particleSystems.end())
    g_lists.particleSystems.push_back(system);
}

int32_t Pending_Count(PendingList which) { return static_cast<int32_t>(List(which).size()); }

CInstance* Pending_At(PendingList which, int32_t index) {
  std::vector<CInstance*>& list = List(which);
  return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : nullptr;
}

void PendingLists_Remove(CInstance* instance) {
  if (Erase(g_lists.activation, kBitActivation, instance)) Room_UnlinkInstance(instance);
  Erase(g_lists.depthChanges, kBitDepthChange, instance);
  Erase(g_lists.objectChanges, kBitObjectChange, instance);
}

void Pending_Clear() {
  TakeList(g_lists.activation, kBitActivation);
  TakeList(g_lists.objectChanges, kBitObjectChange);
  TakeList(g_lists.depthChanges, kBitDepthChange);
  g_lists.particleSystems.clear();
}

void Pending_ClearActivation() { TakeList(g_lists.activation, kBitActivation); }

void Pending_ApplyActivation() {
  for (CInstance* i : TakeList(g_lists.activation, kBitActivation)) Room_ApplyActivation(i);
}

void Pending_ApplyObjectChanges() {
  const std::vector<CInstance*> list = TakeList(g_lists.objectChanges, kBitObjectChange);
  InstanceList* active = Room_ActiveList();
  for (CInstance* i : list) {
    i->RelinkObject();
    if (i->instanceFlags & INSTANCE_DEACTIVATED) continue;
    if (active->Contains(i)) {
      active->Remove(i);
      active->InsertByDepth(i);
    }
  }
}

void Pending_ApplyDepthChanges() {
  const std::vector<CInstance*> list = TakeList(g_lists.depthChanges, kBitDepthChange);
  if (list.empty()) return;
  if (GameData_Loaded() && GameData_Version2()) {
    // An instance on a layer whose depth differs moves its layer (an automatic layer it
    // has to itself, close by) or moves to the automatic layer of its depth.
    for (CInstance* i : list) Layer_InstanceDepthChanged(Room_Current(), i);
    return;
  }
  InstanceList* active = Room_ActiveList();
  std::vector<CInstance*> moved;
  for (CInstance* i : list) {
    if ((i->instanceFlags & INSTANCE_DEACTIVATED) || !active->Contains(i)) continue;
    active->Remove(i);
    moved.push_back(i);
  }
  for (CInstance* i : moved) active->InsertByDepth(i);
}

void Pending_ApplyParticleSystems() {
  if (g_lists.particleSystems.empty()) return;
  std::vector<int32_t> list;
  list.swap(g_lists.particleSystems);
  // Each listed system's layer element moves to a layer at its depth.
  for (int32_t s : list) ParticleSystem_MoveToDepthLayer(s);
}

// Shutdown: every instance goes, with the lists that point at them.
void Instances_FreeAll() {
  Pending_Clear();
  *Room_ActiveList() = InstanceList{};
  *Room_DeactivatedList() = InstanceList{};
  Instance_DeleteAll();
}
