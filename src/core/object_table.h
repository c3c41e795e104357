// The objects and the frame's pending lists, as instances and targets need them. The
// scene's object table fills it (Objects_InstallHooks, when its chunk reader registers).
//
// A missing entry: there are no objects and no instances to visit; the notices about an
// instance (added, removed, pending changes) go nowhere. Each default gives the answer
// noted beside its row.
#pragma once
#include <cstdint>

struct InstanceObjectInfo;
class CInstance;
class CObject;

// Visits instances in list order; the visitor answers false to stop.
typedef bool (*InstanceVisitor)(CInstance* instance, void* context);

struct ObjectTable {
  bool (*objectInfo)(int32_t object, InstanceObjectInfo* out);  // false: no objects
  void (*objectAddInstance)(CObject* record, CInstance* instance);
  void (*objectRemoveInstance)(CObject* record, CInstance* instance);
  bool (*objectIsOrDescends)(int32_t object, int32_t ancestor);  // false
  const char* (*objectName)(int32_t object);  // null for an unknown object
  void (*pendingRemove)(CInstance* instance);
  void (*pendingObjectChange)(CInstance* instance);
  void (*pendingDepthChange)(CInstance* instance);
  void (*activationChanged)();
  // The room's active list, an object's instances with its descendants', and the
  // pending object-change and activation lists; no instances.
  void (*forEachActive)(InstanceVisitor visit, void* context);
  void (*forEachOfObject)(int32_t object, InstanceVisitor visit, void* context);
  void (*forEachPendingChange)(InstanceVisitor visit, void* context);
  void (*forEachPendingActivation)(InstanceVisitor visit, void* context);
  // The instances forEachOfObject visits, in its order, as one array valid until the
  // instance lists next change; false: the table keeps no such array (walk instead).
  bool (*objectInstances)(int32_t object, CInstance* const** items, int32_t* count);
};

extern ObjectTable g_ObjectTable;  // the live contract
const ObjectTable& ObjectTable_Default();
void ObjectTable_Set(const ObjectTable& table);
