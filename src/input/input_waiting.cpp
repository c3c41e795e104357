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

// Waiting for views: the room position is the window position, as in a room without views.
WAITING int32_t Mouse_GetRoomX(int32_t device) { return IO_MouseWindowX(device); }
WAITING int32_t Mouse_GetRoomY(int32_t device) { return IO_MouseWindowY(device); }

// Waiting for the GUI view: the window-to-GUI transform is the identity.
WAITING void Render_GetWindowToGUI(float m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// Waiting for collisions and masks: the point test uses the bounding box as it stands,
// for an instance whose sprite (or mask) has frames; precise masks are not consulted.
WAITING bool Instance_CollisionPoint(CInstance* i, float x, float y, bool precise) {
  (void)precise;
  if (!i || (i->instanceFlags & INSTANCE_DESTROYED)) return false;
  const int32_t sprite = i->maskIndex >= 0 ? i->maskIndex : i->spriteIndex;
  const auto frames = Instance_GetHooks().spriteFrameCount;
  if (sprite < 0 || !frames || frames(sprite) <= 0) return false;
  return x >= float(i->bbox[0]) && x < float(i->bbox[2]) && y >= float(i->bbox[1]) &&
         y < float(i->bbox[3]);
}
