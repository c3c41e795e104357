#include "core/release_mode.h"

#include "core/shell_hooks.h"

namespace {
// The run's release mode.
struct ReleaseMode {
  bool checks = true;  // the checked forms of the grid and vertex builtins are bound (Run_SetReleaseMode)
};
ReleaseMode g_release;
}  // namespace

void Run_SetReleaseMode(bool checks) {
  g_release.checks = checks;
  // The grid accessors and the vertex writers swap their builtin rows.
  g_ShellHooks.checksChanged(checks);
}

bool Run_ChecksEnabled() { return g_release.checks; }
