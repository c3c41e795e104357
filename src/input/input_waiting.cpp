// The least behaviour of the calls input makes into subsystems that have not landed yet.
// Every definition is weak: the owner's definition of the same function replaces it.
#include "core/instance.h"
#include "input/input.h"
#include "input/input_builtins.h"
#include "input/input_events.h"

#define WAITING __attribute__((weak))

// Waiting for gamepads: no pads to poll or shut down.
WAITING void Gamepad_Update() {}
WAITING void Gamepad_Shutdown() {}
// Waiting for virtual keys: none act on the pointer snapshot.
WAITING void VirtualKey_Update() {}
// Waiting for gestures.
WAITING void GestureEvents() {}
