#include "visual/visual_services.h"

#include "core/service_table.h"

namespace {

constexpr VisualServices kDefault = {
    .overlayBeginTimer = [](const char*, uint32_t) { Service_Unsupported("debug overlay"); },
    .overlayEndTimer = [] { Service_Unsupported("debug overlay"); },
};

VisualServices g_live = kDefault;

}  // namespace

const VisualServices& VisualServices_Default() { return kDefault; }
const VisualServices& Visual_GetServices() { return g_live; }
void Visual_SetServices(const VisualServices& services) { g_live = services; }
