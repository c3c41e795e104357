// The input layer's service table (see core/service_table.h): what the input builtins need
// of the shell above them (the message pump, the main window), filled at start-up
// (Shell_InstallServices), and calls into subsystems not part of this build yet
// (gamepads, virtual keys, gestures), whose owners fill their rows when they land.
#pragma once

struct InputServices {
  // ---- the shell ----
  // Drains the main thread's window messages (the waits and clears of the builtins);
  // nothing.
  void (*messagePump)();
  // Posts a key press or release of the device key `scancode` to the main window, as the
  // keyboard would (`keyboard_key_press`); nothing.
  void (*postKey)(int scancode, bool down);
  // ---- subsystems not part of this build yet ----
  void (*gamepadUpdate)();    // polls the pads each frame; no pads
  void (*gamepadShutdown)();  // nothing to close
  void (*virtualKeyUpdate)();  // the virtual keys act on the pointer snapshot; none do
  void (*gestureEvents)();     // the gesture events of the frame; none
};
const InputServices& InputServices_Default();
const InputServices& Input_GetServices();
void Input_SetServices(const InputServices& services);
