// The legacy joystick: the joystick_* builtins of older games and the joystick stage that
// turns the first two joysticks' directions and buttons into Mouse events 16..43.
//
// Joystick 2 is the system's second device (platform/pads.h, in the order they arrived);
// every other number means the first. Positions are read as the older interface gave
// them: each axis 0..65535 with the centre at 32767, below 20,000 low (left, up), above
// 44,000 high (right, down).
#pragma once
#include <cstdint>

// Probes both joysticks when any object listens to a joystick event (the main window's
// device-change message, and the stage after a run starts).
void Joystick_CheckPresence();
// The stage, between the keyboard and the mouse stages.
void JoystickEvents();
// A run starts: the listeners are looked up again and the joysticks probed.
void Joystick_Reset();

// joystick_exists .. joystick_pov, registered by the interaction family in version-1 games.
void Input_RegisterJoystickFunctions();
