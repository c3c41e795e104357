/*
 * Keeps the live table of storage callbacks, which starts with stubs that find nothing and is
 * replaced whole by InstanceStorage_Set.
 */
#include "core/instance_storage.h"

namespace {

constexpr InstanceStorage kDefault = {
    .slotCount = [](CInstance*) { return int32_t(0); },
    .slotArray = [](CInstance*) -> RValue* { return nullptr; },
    .findMapSlot = [](CInstance*, int32_t) -> RValue* { return nullptr; },
    .getMapSlot = [](CInstance*, int32_t) -> RValue* { return nullptr; },
    .globalObject = []() -> VXObjectBase* { return nullptr; },
    .globalCount = [] { return int32_t(0); },
    .globalSlot = [](int32_t) -> RValue* { return nullptr; },
    .findById = [](int32_t) -> CInstance* { return nullptr; },
    .instanceFlags = [](CInstance*) { return uint32_t(0); },
    .instanceId = [](CInstance*) { return int32_t(0); },
    .objectIndex = [](CInstance*) { return int32_t(-1); },
};

}  // namespace

// Copied from a constant at compile time, so other files' static initialisers can already call
// through it.
InstanceStorage g_InstanceStorage = kDefault;

const InstanceStorage& InstanceStorage_Default() { return kDefault; }
// Overwrites every row, so a partial replacement must start from a copy of
// InstanceStorage_Default().
void InstanceStorage_Set(const InstanceStorage& storage) { g_InstanceStorage = storage; }
