/*
 * Holds the live service table of the script-object runtime, a copy of the do-nothing defaults
 * until Scriptobj_SetServices overwrites it, so the runtime can call through its pointers without
 * null checks before the interpreter is installed.
 */
#include "scriptobj/scriptobj_services.h"

#include "gamedata/gamedata_services.h"

namespace {

constexpr ScriptobjServices kDefault = {
    .findHandler = [] { return false; },
    .tryHook = [](int32_t, int32_t) {},
    .tryUnhook = [] {},
    .runFunction =
        [](CCode* code, CInstance* self, RValue* result, VXObjectBase*, int argc, RValue* args, VXObjectBase*) {
          // self goes in twice, since runBytecode takes self and other apart.
          Gamedata_GetServices().runBytecode(code, self, self, result, argc, args);
        },
    .captureLocals = []() -> VXObjectBase* { return nullptr; },
    .visitRunningLocals = [](void (*)(VXObjectBase*, void*), void*) {},
    .visitStackValues = [](void (*)(const RValue*, void*), void*) {},
};

ScriptobjServices g_live = kDefault;

}  // namespace

JSThrowState g_JSThrow;

const ScriptobjServices& ScriptobjServices_Default() { return kDefault; }
const ScriptobjServices& Scriptobj_GetServices() { return g_live; }
void Scriptobj_SetServices(const ScriptobjServices& services) { g_live = services; }
