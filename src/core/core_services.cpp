/*
 * Provides the table of function pointers through which core code reaches the rest of the engine,
 * filled at first with stand-alone answers. Callers go through g_CoreServices, which begins as a
 * copy of the constant default set and is replaced as a whole by Core_SetServices. Until then the
 * entries can be called without an engine behind them: queries mostly report that nothing was
 * found and notifications do nothing. A few defaults do real work, namely the messages, the error
 * dialog's answer and the process exit.
 */
#include "core/core_services.h"

#include <cstdio>
#include <cstdlib>

#include "core/console.h"
#include "platform/dialogs.h"

namespace {

// The lambdas capture nothing, so they convert to plain function pointers and the whole set can be
// a compile-time constant. The neutral answer differs by entry: null for pointers, 0 for counts,
// -1 for indices that were not found. Some entries lean the other way: version2, nativeCode and
// the two precise collision tests say true, and the skeleton tests give -1 instead of 0 or 1.
// Designated initialisers have to follow the order in which the structures declare their fields.
constexpr CoreServices kDefault = {
    .instances =
        {
            .slotCount = [](CInstance*) { return int32_t(0); },
            .slotArray = [](CInstance*) -> RValue* { return nullptr; },
            .findMapSlot = [](CInstance*, int32_t) -> RValue* { return nullptr; },
            .getMapSlot = [](CInstance*, int32_t) -> RValue* { return nullptr; },
            .globalObject = []() -> VXObjectBase* { return nullptr; },
            .globalCount = [] { return int32_t(0); },
            .globalSlot = [](int32_t) -> RValue* { return nullptr; },
            .findById = [](int32_t) -> CInstance* { return nullptr; },
            .instanceFlags = [](CInstance*) { return uint32_t(0); },
            .instanceId = [](CInstance*) { return int32_t(0); },
            .objectIndex = [](CInstance*) { return int32_t(-1); },
        },
    .objects =
        {
            .objectInfo = [](int32_t, InstanceObjectInfo*) { return false; },
            .objectAddInstance = [](CObject*, CInstance*) {},
            .objectRemoveInstance = [](CObject*, CInstance*) {},
            .objectIsOrDescends = [](int32_t, int32_t) { return false; },
            .objectName = [](int32_t) -> const char* { return nullptr; },
            .pendingRemove = [](CInstance*) {},
            .pendingObjectChange = [](CInstance*) {},
            .pendingDepthChange = [](CInstance*) {},
            .activationChanged = [] {},
            .forEachActive = [](InstanceVisitor, void*) {},
            .forEachOfObject = [](int32_t, InstanceVisitor, void*) {},
            .forEachPendingChange = [](InstanceVisitor, void*) {},
            .forEachPendingActivation = [](InstanceVisitor, void*) {},
        },
    .rooms = {.roomName = [](int32_t) -> const char* { return nullptr; }},
    .timelines = {.timelineName = [](int32_t) -> const char* { return nullptr; }},
    .collision =
        {
            .markDirty = [](CInstance*) {},
            .remove = [](CInstance*) {},
            .allInTree = [] { return false; },
            .treeMode = [] { return false; },
            .treeUpdate = [](CInstance*, const int32_t*) {},
        },
    .sprites =
        {
            .frameCount = [](int32_t) { return int32_t(-1); },
            .collisionSprite = [](int32_t, CollisionSprite*) { return false; },
            .preciseInstance = [](const PrecisePlace&, const PrecisePlace&) { return true; },
            .preciseShape = [](const PrecisePlace&, int32_t, const int32_t*) { return true; },
        },
    .game =
        {
            .version2 = [] { return true; },
            .nativeCode = [] { return true; },
            .scriptFind = [](const char*) { return int32_t(-1); },
            .scriptName = [](int32_t) -> const char* { return nullptr; },
        },
    .interpreter =
        {
            .errorFrame = [](ErrorVMFrame*) { return false; },
            .currentSelf = []() -> CInstance* { return nullptr; },
            .scopeFirst = []() -> VXObjectBase* { return nullptr; },
            .scopeNext = [](VXObjectBase*) -> VXObjectBase* { return nullptr; },
        },
    .scriptObjects =
        {
            .isFunction = [](VXObjectBase*) { return false; },
            .isCallable = [](const RValue*) { return false; },
            .getProperty = [](VXObjectBase*, RValue*, const char*) {},
            .call = [](VXObjectBase*, RValue*, RValue*, int, RValue*) { return 1; },
            .toNumber = [](RValue*, const RValue*) {},
            .visitStamp = [](VXObjectBase*) -> uint32_t* { return nullptr; },
            .findSlot = [](VXObjectBase*, int32_t) -> RValue* { return nullptr; },
            .getSlot = [](VXObjectBase*, int32_t) -> RValue* { return nullptr; },
            .isAccessor = [](const RValue*) { return false; },
            .callGetter = [](VXObjectBase*, RValue*, RValue*) {},
            .callSetter = [](VXObjectBase*, RValue*, RValue*) {},
            .builtinMethod = [](RValue*, const char*) {},
            .initBuiltins = [] {},
            .initResources = [] {},
            .addInstanceMembers = [](VXObjectBase*) {},
        },
    .collector =
        {
            .addObject = [](VXObjectBase*) { return int32_t(-1); },
            .removeObject = [](VXObjectBase*) {},
            .currentPass = [] { return int32_t(0); },
            .enabled = [] { return false; },
            .widenRange = [](int32_t, int32_t) {},
            .rootPush = [](VXObjectBase*) {},
            .rootPop = [] {},
            .writeBarrier = [](VXObjectBase*) {},
            .arrayBarrier = [] {},
            .fullCollect = [] {},
            .registerGlobal = [](VXObjectBase*) {},
        },
    .extensions = {.findFunction = [](const char*) { return int32_t(-1); }},
    .debugger = {.handlesError = [](const char*) { return false; }, .consoleLine = [](const char*) {}},
    .physics = {.releaseBody = [](CInstance*) {}, .rebuildBody = [](CInstance*) {}},
    .skeletons = {.destroy = [](void*) {},
                  .copy = [](const void*) -> void* { return nullptr; },
                  .boundingBox = [](CInstance*, int32_t*) { return false; },
                  .shapeTest = [](CInstance*, int32_t, const float*) { return -1; },
                  .pairTest = [](CInstance*, CInstance*) { return -1; }},
    .files = {.readFile = [](const char*, std::vector<uint8_t>& out) {
      // Empties the buffer as well as failing, so a caller that reuses one vector cannot mistake
      // the bytes of an earlier file for this one.
      out.clear();
      return false;
    }},
    .dialogs =
        {
            // Without the dialogs (parts linked without them) the report, already on the
            // output console, is noted and the answer is Abort, so nothing ever blocks.
            .codeError =
                [](const char*, bool) {
                  // Leaves a trace of the decision, because the answer is given without asking
                  // anyone. Both arguments are ignored, so the reply is the same for every report.
                  DebugConsole->Output("Code Error dialog: no dialog layer installed, answering Abort\n");
                  return CodeError_Abort;
                },
            .message = [](const char* text) { Dialog_Message(text); },
        },
    .shell =
        {
            .beforeDialog = [] {},
            .clearInput = [] {},
            .requestAbort = [] {},
            .requestGameEnd = [] {},
            .exitProcess =
                [](int code) {
                  // Null flushes all open output streams. It runs before std::exit, so buffered
                  // log text is written before exit handlers and static destructors get their
                  // turn.
                  std::fflush(nullptr);
                  // Does not return, so nothing placed after a call to exitProcess is reached
                  // while this default is installed.
                  std::exit(code);
                },
            .messageBox = [](const char* text) { DebugConsole->Output("%s\n", text); },
            .checksChanged = [](bool) {},
            .allocationFailed = [](const char*) {},
        },
};

}  // namespace

// The live set, a separate copy, so installing other services leaves kDefault intact. It is filled
// from a constant and needs no set-up call before use.
CoreServices g_CoreServices = kDefault;
// Stands outside CoreServices: Core_SetServices neither sets nor resets it, and it stays null
// until other code assigns it.
VXObjectBase* g_CollectorBarrierTarget = nullptr;

// Gives the untouched defaults whatever is installed at the moment. Copy them, change the wanted
// entries and install the copy to replace a few services; pass them on directly to return to the
// starting state.
const CoreServices& CoreServices_Default() { return kDefault; }
// Replaces every entry at once and merges nothing, so an entry left null in the argument is null
// afterwards, not the default. The argument is copied and may be a temporary.
void Core_SetServices(const CoreServices& services) { g_CoreServices = services; }
