/*
 * Holds one service table for the whole process, starting as a copy of do-nothing defaults, so
 * callers can invoke each entry before a real table is set.
 */
#include "platform/platform_services.h"

namespace {

constexpr PlatformServices kDefault = {
    .mediaCreate = [](int, int, MediaPull, void*) { return 0; },
    .mediaPlay = [](int, int, bool) {},
    .mediaStop = [](int) {},
    .mediaSetGain = [](int, float) {},
    .mediaFree = [](int) {},
};

PlatformServices g_services = kDefault;

}  // namespace

const PlatformServices& PlatformServices_Default() { return kDefault; }
const PlatformServices& Platform_GetServices() { return g_services; }
void Platform_SetServices(const PlatformServices& services) { g_services = services; }
