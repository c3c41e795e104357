// The application shell as the error path and the core's switches need it: the run
// around an error, the process's exit, the release mode and the memory manager's refusal.
// The shell fills it at start-up (Shell_InstallCoreServices).
//
// A missing entry: nothing happens, except that exit still flushes the streams and exits,
// and a message box is a line on the debug console.
#pragma once

struct ShellHooks {
  void (*beforeDialog)();    // the display prepares for a dialog
  void (*pumpMessages)();    // the main window's waiting messages are handled (main thread)
  void (*clearInput)();
  void (*requestAbort)();    // an error aborted the game: end the run
  void (*requestGameEnd)();  // a fatal error in a child of a game change ends that game
  void (*exitProcess)(int code);               // exit(code) after flushing the streams
  void (*messageBox)(const char* text);        // the debug console
  void (*checksChanged)(bool checks);          // release mode: the checked builtins follow
  void (*allocationFailed)(const char* text);  // the memory manager refused a block
};

extern ShellHooks g_ShellHooks;  // the live contract
const ShellHooks& ShellHooks_Default();
void ShellHooks_Set(const ShellHooks& hooks);
