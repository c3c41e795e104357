// The input layer's service table (see core/service_table.h): calls the input module makes
// into subsystems not part of this build yet (gamepads, virtual keys, gestures). Their
// owners fill the rows at start-up.
#pragma once

struct InputServices {
  void (*gamepadUpdate)();    // polls the pads each frame; no pads
  void (*gamepadShutdown)();  // nothing to close
  void (*virtualKeyUpdate)();  // the virtual keys act on the pointer snapshot; none do
  void (*gestureEvents)();     // the gesture events of the frame; none
};
const InputServices& InputServices_Default();
const InputServices& Input_GetServices();
void Input_SetServices(const InputServices& services);
