/*
 * Keeps one live table of function pointers through which the data layer reaches events, objects,
 * the clock, options and the debugger. The table begins as a copy of the defaults, most of whose
 * rows report an unsupported service and hand back a neutral value. Data_SetServices overwrites
 * the whole table, so a caller replacing a few rows starts from DataServices_Default(). A
 * reference taken earlier from Data_GetServices sees the new rows, because the object stays in
 * place.
 */
#include "data/data_services.h"

#include "core/run_state.h"
#include "core/service_table.h"

namespace {

constexpr const char* kEvents = "event dispatch";
constexpr const char* kObjects = "object table";
constexpr const char* kClock = "game clock";
constexpr const char* kOptions = "options file";
constexpr const char* kVM = "bytecode interpreter switches";

// The lambdas capture nothing, so they convert to plain function pointers at compile time. A row
// left out here would be null instead of reporting. The gameClockGetFPS row asks the live table,
// not this one, so replacing gameClockTarget alone changes both answers.
constexpr DataServices kDefault = {
    .currentEvent =
        [](int32_t* object, int32_t* type, int32_t* number) {
          Service_Unsupported(kEvents);
          *object = -1;
          *type = 0;
          *number = 0;
        },
    .performEvent = [](CInstance*, CInstance*, int32_t, int32_t) { Service_Unsupported(kEvents); },
    .performObjectEvent = [](CInstance*, CInstance*, int32_t, int32_t, int32_t) { Service_Unsupported(kEvents); },
    .objectParent =
        [](int32_t) {
          Service_Unsupported(kObjects);
          return int32_t(-1);
        },
    .objectExists =
        [](int32_t) {
          Service_Unsupported(kObjects);
          return false;
        },
    .gameClockTarget =
        [] {
          Service_Unsupported(kClock);
          return 0.0;
        },
    .gameClockGetFPS = [] { return Data_GetServices().gameClockTarget(); },
    .gameClockSetFPS = [](double) { Service_Unsupported(kClock); },
    .optionsHasSection =
        [](const char*) {
          Service_Unsupported(kOptions);
          return false;
        },
    .optionsReadString =
        [](const char*, const char*, const char*) -> const char* {
          Service_Unsupported(kOptions);
          return nullptr;
        },
    .setVMTrace = [](bool) { Service_Unsupported(kVM); },
    .setVMIgnoreBadRefs = [](bool) { Service_Unsupported(kVM); },
    .setGCMultithread = [](bool) { Service_Unsupported("garbage collector"); },
    .setBreakOnError = [] { Service_Unsupported("runtime error switches"); },
    .setDebugOverlay =
        [](bool on) {
          // Works without a service. Just mask 2 changes: flags 5 become 7 when on and 5 again
          // when off.
          if (on) g_Options.overlayFlags |= 2;
          else g_Options.overlayFlags &= ~2;
        },
    .resourceCount =
        [](MiscResource) {
          Service_Unsupported("resource counts");
          return int32_t(0);
        },
    .debuggerWantsMessages =
        [] {
          Service_Unsupported("remote debugger");
          return false;
        },
    .debuggerQueueMessage = [](int32_t, const char*) { Service_Unsupported("remote debugger"); },
    .debuggerRestarting =
        [] {
          Service_Unsupported("remote debugger");
          return false;
        },
    .debuggerModal = [](bool) { Service_Unsupported("remote debugger"); },
};

DataServices g_live = kDefault;

}  // namespace

const DataServices& DataServices_Default() { return kDefault; }
const DataServices& Data_GetServices() { return g_live; }
void Data_SetServices(const DataServices& services) { g_live = services; }
