#include "vm/vm_services.h"

#include "core/service_table.h"

namespace {

constexpr VMServices kDefault = {
    .messagePump = [] { Service_Unsupported("message pump"); },
    .debuggerAttached = [] { return false; },
    .debuggerService = [](int64_t) {},
    .debuggerBreak = [] {},
    .debuggerCondition = [](const std::vector<uint8_t>&) { return true; },
    .windowToFront = [] {},
};

VMServices g_live = kDefault;

}  // namespace

const VMServices& VMServices_Default() { return kDefault; }
const VMServices& VM_GetServices() { return g_live; }
void VM_SetServices(const VMServices& services) { g_live = services; }
