// The bytecode interpreter's service table (see core/service_table.h): what it needs of the
// shell above it, filled at start-up (Shell_InstallServices); without it every row gives
// the answer noted beside it.
#pragma once
#include <cstdint>
#include <vector>

struct VMServices {
  // Drains the main thread's window messages, so that long loops keep the window
  // answering; nothing.
  void (*messagePump)();
  // ---- the remote debugger ----
  // Whether a debugger link exists: runs then check breakpoints and steps; false.
  bool (*debuggerAttached)();
  // Serves the link when more than `minMicros` passed since it was last served; nothing.
  void (*debuggerService)(int64_t minMicros);
  // Holds the run at a break until the debugger resumes it; nothing.
  void (*debuggerBreak)();
  // Whether a breakpoint with these condition bytes stops (empty: always); true.
  bool (*debuggerCondition)(const std::vector<uint8_t>& condition);
  // Raises the main window and gives it the focus (the debugger let the game run); nothing.
  void (*windowToFront)();
};
const VMServices& VMServices_Default();
const VMServices& VM_GetServices();
void VM_SetServices(const VMServices& services);
