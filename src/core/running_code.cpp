/*
 * Keeps the live callback table, which starts out with stubs that report no running code.
 */
#include "core/running_code.h"

namespace {

constexpr RunningCode kDefault = {
    .errorFrame = [](ErrorVMFrame*) { return false; },
    .currentSelf = []() -> CInstance* { return nullptr; },
    .scopeFirst = []() -> VXObjectBase* { return nullptr; },
    .scopeNext = [](VXObjectBase*) -> VXObjectBase* { return nullptr; },
};

}  // namespace

RunningCode g_RunningCode = kDefault;

const RunningCode& RunningCode_Default() { return kDefault; }
// Copies the whole table, so an entry left null replaces its stub.
void RunningCode_Set(const RunningCode& code) { g_RunningCode = code; }
