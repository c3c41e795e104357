#include "scriptobj/scriptobj_services.h"

namespace {

constexpr ScriptobjServices kDefault = {
    .findHandler = [] { return false; },
    .tryHook = [](int32_t, int32_t) {},
    .tryUnhook = [] {},
};

ScriptobjServices g_live = kDefault;

}  // namespace

bool g_JSHandlerActive = false;

const ScriptobjServices& ScriptobjServices_Default() { return kDefault; }
const ScriptobjServices& Scriptobj_GetServices() { return g_live; }
void Scriptobj_SetServices(const ScriptobjServices& services) { g_live = services; }
