// The bytecode interpreter's service table (see core/service_table.h): what it needs of the
// shell above it, filled at start-up (Shell_InstallServices); without it every row gives
// the answer noted beside it.
#pragma once

struct VMServices {
  // Drains the main thread's window messages, so that long loops keep the window
  // answering; nothing.
  void (*messagePump)();
};
const VMServices& VMServices_Default();
const VMServices& VM_GetServices();
void VM_SetServices(const VMServices& services);
