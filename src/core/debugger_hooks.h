// The remote debugger as the error path and the console need it. The debugger link fills
// it (Debugger_InstallServices).
//
// A missing entry: no debugger is attached; errors go to the dialog and console lines
// are not copied anywhere.
#pragma once

struct DebuggerHooks {
  bool (*handlesError)(const char* text);  // the debugger took the error; false
  void (*consoleLine)(const char* text);   // a console line for its log; nothing (any thread)
};

extern DebuggerHooks g_DebuggerHooks;  // the live contract
const DebuggerHooks& DebuggerHooks_Default();
void DebuggerHooks_Set(const DebuggerHooks& hooks);
