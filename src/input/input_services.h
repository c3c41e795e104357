// The input layer's service table (see core/service_table.h): what the input builtins need
// of the shell above them (the message pump, the main window), filled at start-up
// (Shell_InstallServices).
#pragma once

struct InputServices {
  // ---- the shell ----
  // Drains the main thread's window messages (the waits and clears of the builtins);
  // nothing.
  void (*messagePump)();
  // Posts a key press or release of the device key `scancode` to the main window, as the
  // keyboard would (`keyboard_key_press`); nothing.
  void (*postKey)(int scancode, bool down);
  // Whether the main window is the active one (controllers are read only then); true.
  bool (*windowActive)();
  // The main window's caption, the title of the dialogs; "".
  const char* (*windowCaption)();
};
const InputServices& InputServices_Default();
const InputServices& Input_GetServices();
void Input_SetServices(const InputServices& services);
