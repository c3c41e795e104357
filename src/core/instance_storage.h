// Where instances and the global object keep their variables, for the core's variable and
// target paths. The object layer fills it with the core's own rows (Instance_CoreRows,
// from Objects_InstallHooks); tests stand in instances of their own.
//
// A missing entry: the core alone has no instances and no global object. Each default
// gives the answer noted beside its row.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
class VXObjectBase;

struct InstanceStorage {
  // The slot count (0), the slot array (null: variables live in the map), and the map
  // cell of a slot, without creating it (find) or creating it (get); null.
  int32_t (*slotCount)(CInstance* instance);
  RValue* (*slotArray)(CInstance* instance);
  RValue* (*findMapSlot)(CInstance* instance, int32_t slot);
  RValue* (*getMapSlot)(CInstance* instance, int32_t slot);
  // The global object (null) and its slots: the count (0) and one slot (null).
  VXObjectBase* (*globalObject)();
  int32_t (*globalCount)();
  RValue* (*globalSlot)(int32_t slot);
  CInstance* (*findById)(int32_t id);              // null
  uint32_t (*instanceFlags)(CInstance* instance);  // 0: live
  int32_t (*instanceId)(CInstance* instance);      // 0
  int32_t (*objectIndex)(CInstance* instance);     // -1
};

// The live contract. The value paths read it on every variable access: read the global
// (a load), not a copy.
extern InstanceStorage g_InstanceStorage;
const InstanceStorage& InstanceStorage_Default();
void InstanceStorage_Set(const InstanceStorage& storage);
