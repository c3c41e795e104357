/*
 * Keeps one live hook table, filled with do-nothing stubs until a debugger's rows replace them.
 */
#include "core/debugger_hooks.h"

namespace {

constexpr DebuggerHooks kDefault = {.handlesError = [](const char*) { return false; },
                                    .consoleLine = [](const char*) {}};

}  // namespace

DebuggerHooks g_DebuggerHooks = kDefault;

const DebuggerHooks& DebuggerHooks_Default() { return kDefault; }
// Copies both rows, so a null one overwrites its stub.
void DebuggerHooks_Set(const DebuggerHooks& hooks) { g_DebuggerHooks = hooks; }
