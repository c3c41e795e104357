#include "core/release_mode.h"

#include "data/ds.h"

namespace {
bool g_checks = true;
}  // namespace

void Run_SetReleaseMode(bool checks) {
  g_checks = checks;
  DsGrid_RegisterAccessors(checks);
  // Waiting for vertex formats and buffers: the vertex writer builtins switch to their unchecked
  // forms here.
}

bool Run_ChecksEnabled() { return g_checks; }
