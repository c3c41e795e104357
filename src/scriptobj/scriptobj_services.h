// The script-object runtime's service table (see core/service_table.h): what throwing and
// the try hooks need of the bytecode interpreter above it. The interpreter fills it at
// start-up (VM_InstallServices); without it no handler is ever found and the try hooks do
// nothing.
#pragma once
#include <cstdint>

struct ScriptobjServices {
  // Looks for a try record from the running interpreter context outward; true when a
  // context will resume at its catch or finally code (it takes the exception there).
  // false: no handler.
  bool (*findHandler)();
  // Pushes a try record {catch offset, finally offset} on the running call frame, and
  // pops the top one; nothing.
  void (*tryHook)(int32_t catchOffset, int32_t finallyOffset);
  void (*tryUnhook)();
};
const ScriptobjServices& ScriptobjServices_Default();
const ScriptobjServices& Scriptobj_GetServices();
void Scriptobj_SetServices(const ScriptobjServices& services);

// Set while a found handler waits for its interpreter context to take the exception; the
// interpreter tests it after every instruction.
extern bool g_JSHandlerActive;
