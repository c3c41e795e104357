/*
 * Keeps one global table of object and instance functions, filled with do-nothing defaults until
 * ObjectTable_Set copies another over it.
 */
#include "core/object_table.h"

namespace {

// The queries answer false or null without writing their output arguments, so callers must test
// the result first.
constexpr ObjectTable kDefault = {
    .objectInfo = [](int32_t, InstanceObjectInfo*) { return false; },
    .objectAddInstance = [](CObject*, CInstance*) {},
    .objectRemoveInstance = [](CObject*, CInstance*) {},
    .objectIsOrDescends = [](int32_t, int32_t) { return false; },
    .objectName = [](int32_t) -> const char* { return nullptr; },
    .pendingRemove = [](CInstance*) {},
    .pendingObjectChange = [](CInstance*) {},
    .pendingDepthChange = [](CInstance*) {},
    .activationChanged = [] {},
    .forEachActive = [](InstanceVisitor, void*) {},
    .forEachOfObject = [](int32_t, InstanceVisitor, void*) {},
    .forEachPendingChange = [](InstanceVisitor, void*) {},
    .forEachPendingActivation = [](InstanceVisitor, void*) {},
    .objectInstances = [](int32_t, CInstance* const**, int32_t*) { return false; },
};

}  // namespace

ObjectTable g_ObjectTable = kDefault;

const ObjectTable& ObjectTable_Default() { return kDefault; }
// Replaces every entry; one left null does not fall back to the default.
void ObjectTable_Set(const ObjectTable& table) { g_ObjectTable = table; }
