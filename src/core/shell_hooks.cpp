/*
 * Holds the live shell hook table, which starts as a constant copy of the defaults so that a call
 * through any row works before the shell installs its own; a set replaces the whole table.
 */
#include "core/shell_hooks.h"

#include <cstdio>
#include <cstdlib>

#include "core/console.h"

namespace {

constexpr ShellHooks kDefault = {
    .beforeDialog = [] {},
    .pumpMessages = [] {},
    .clearInput = [] {},
    .requestAbort = [] {},
    .requestGameEnd = [] {},
    .exitProcess =
        [](int code) {
          std::fflush(nullptr);
          std::exit(code);
        },
    .messageBox = [](const char* text) { DebugConsole->Output("%s\n", text); },
    .checksChanged = [](bool) {},
    .allocationFailed = [](const char*) {},
};

}  // namespace

ShellHooks g_ShellHooks = kDefault;

const ShellHooks& ShellHooks_Default() { return kDefault; }
void ShellHooks_Set(const ShellHooks& hooks) { g_ShellHooks = hooks; }
