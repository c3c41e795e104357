#include "core/release_mode.h"

#include "core/shell_hooks.h"

namespace {
bool g_checks = true;
}  // namespace

void Run_SetReleaseMode(bool checks) {
  g_checks = checks;
  // The grid accessors and the vertex writers swap their builtin rows.
  g_ShellHooks.checksChanged(checks);
}

bool Run_ChecksEnabled() { return g_checks; }
