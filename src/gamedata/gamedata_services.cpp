/*
 * Holds the live table of function pointers through which the data-file layer calls what lies
 * above it; callers get the defaults until Gamedata_SetServices copies a whole new table over it.
 */
#include "gamedata/gamedata_services.h"

#include "core/service_table.h"

namespace {

constexpr GamedataServices kDefault = {
    .runBytecode = [](CCode*, CInstance*, CInstance*, RValue*, int,
                      RValue*) { Service_Unsupported("bytecode interpreter"); },
    .setWindowColour = [](uint32_t) { Service_Unsupported("window operations"); },
    .debuggerHoldStart = [] {},
};

GamedataServices g_live = kDefault;

}  // namespace

const GamedataServices& GamedataServices_Default() { return kDefault; }
const GamedataServices& Gamedata_GetServices() { return g_live; }
void Gamedata_SetServices(const GamedataServices& services) { g_live = services; }
