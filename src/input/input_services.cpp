/*
 * Keeps the live table of shell functions for the input layer: it starts as defaults that call
 * Service_Unsupported and return fallbacks, until Input_SetServices copies a whole new table over
 * it.
 */
#include "input/input_services.h"

#include "core/service_table.h"

namespace {

constexpr InputServices kDefault = {
    .messagePump = [] { Service_Unsupported("message pump"); },
    .postKey = [](int, bool) { Service_Unsupported("main window"); },
    .windowActive =
        [] {
          Service_Unsupported("main window");
          return true;
        },
    .windowCaption =
        [] {
          Service_Unsupported("main window");
          return "";
        },
};

InputServices g_live = kDefault;

}  // namespace

const InputServices& InputServices_Default() { return kDefault; }
const InputServices& Input_GetServices() { return g_live; }
void Input_SetServices(const InputServices& services) { g_live = services; }
