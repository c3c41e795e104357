#include "scene/scene_services.h"

#include "core/service_table.h"

namespace {

constexpr SceneServices kDefault = {
    .wait = [](int64_t) { Service_Unsupported("frame loop"); },
    .inputClear = [] { Service_Unsupported("input"); },
    .mouseWindowPosition =
        [](int32_t* x, int32_t* y) {
          Service_Unsupported("input");
          *x = 0;
          *y = 0;
        },
    .virtualKeysFreeAll = [] { Service_Unsupported("input"); },
    .setWindowCursor = [](int32_t) { Service_Unsupported("window operations"); },
    .physicsCreateWorld = [](CRoom*) { Service_Unsupported("physics"); },
    .physicsCopyWorld = [](CRoom*, const CRoom*) { Service_Unsupported("physics"); },
    .physicsDestroyWorld = [](CRoom*) { Service_Unsupported("physics"); },
    .physicsCreateBody = [](CInstance*, CRoom*) { Service_Unsupported("physics"); },
    .extensionsInitialize =
        [] {
          Service_Unsupported("extensions");
          return true;
        },
    .extensionsFinalize =
        [] {
          Service_Unsupported("extensions");
          return true;
        },
};

SceneServices g_live = kDefault;

}  // namespace

const SceneServices& SceneServices_Default() { return kDefault; }
const SceneServices& Scene_GetServices() { return g_live; }
void Scene_SetServices(const SceneServices& services) { g_live = services; }
