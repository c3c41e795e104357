// The keyboard and mouse event stages: they turn the frame copy of the input state into
// Keyboard, Key Press, Key Release and Mouse events on the instances that listen.
// Both walk only the objects listed for each event, never all instances.
#pragma once
#include <cstdint>

// Mouse event numbers.
enum : int32_t {
  EV_LEFT_BUTTON = 0, EV_RIGHT_BUTTON = 1, EV_MIDDLE_BUTTON = 2, EV_NO_BUTTON = 3,
  EV_LEFT_PRESS = 4, EV_RIGHT_PRESS = 5, EV_MIDDLE_PRESS = 6,
  EV_LEFT_RELEASE = 7, EV_RIGHT_RELEASE = 8, EV_MIDDLE_RELEASE = 9,
  EV_MOUSE_ENTER = 10, EV_MOUSE_LEAVE = 11, EV_GLOBAL_PRESS = 12, EV_GLOBAL_RELEASE = 13,
  EV_GLOBAL_LEFT_BUTTON = 50, EV_GLOBAL_LEFT_PRESS = 53, EV_GLOBAL_LEFT_RELEASE = 56,
  EV_MOUSE_WHEEL_UP = 60, EV_MOUSE_WHEEL_DOWN = 61,
};
constexpr int32_t VK_NOKEY = 0;
constexpr int32_t VK_ANYKEY = 1;

void KeyboardEvents();
void HandleMouse();
// The Mouse event `number` on the listening instances under the mouse's room position.
void Input_PerformMouseEventAtPoint(int32_t number);
void Input_UpdateMouseEnterLeave();

// The frame's names for the two stages.
void IO_KeyboardEvents();
void IO_MouseEvents();

// ---- positions --------------------------------------------------------------------------------
// Room position of a mouse device through the topmost view containing it (the window
// position through View_WindowToRoom, scene/view_mouse.h); 0 outside devices 0..9.
int32_t Mouse_GetRoomX(int32_t device);
int32_t Mouse_GetRoomY(int32_t device);
