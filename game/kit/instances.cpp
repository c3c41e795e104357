/*
 * Forwards the kit's instance and event calls to the runner's own entry points, handling null here
 * in the calls that look up, identify or destroy a single instance.
 */
#include "kit/instances.h"

#include "core/instance.h"
#include "data/misc.h"
#include "scene/instance_commands.h"

namespace kit {

bool instance_exists(int32_t target) { return Instance_Exists(nullptr, nullptr, target); }
int32_t instance_number(int32_t target) { return Instance_Number(nullptr, nullptr, target); }
CInstance* instance_find(int32_t object, int32_t n) { return Instance_FindNth(nullptr, nullptr, object, n); }

CInstance* instance_by_id(int32_t id) {
  CInstance* i = Instance_Find(id);
  // Finding an id does not prove the instance is live, so both checks are needed; callers get null
  // either way.
  return i && i->Live() ? i : nullptr;
}

int32_t id_of(const CInstance* inst) { return inst ? inst->id : noone; }

CInstance* instance_create_depth(float x, float y, float depth, int32_t object) {
  return Command_InstanceCreateDepth(x, y, depth, object);
}

CInstance* instance_create_layer(float x, float y, const char* layer, int32_t object) {
  return Command_InstanceCreateLayerName(x, y, layer, object);
}

void instance_destroy(CInstance* inst) {
  // Null is ignored, so the result of instance_by_id can be passed in without a check.
  if (inst) Instance_Destroy(inst);
}

void instance_destroy_target(CInstance* self, CInstance* other, int32_t target) {
  Instance_DestroyTarget(self, other, target, true);
}

void event_inherited(CInstance* self, CInstance* other) { Event_Inherited(self, other); }
void event_user(CInstance* self, CInstance* other, int32_t n) { Event_User(self, other, n); }
void event_perform(CInstance* self, CInstance* other, int32_t type, int32_t number) {
  Event_PerformDirect(self, other, type, number);
}

}  // namespace kit
