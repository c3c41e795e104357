// Touch gestures: taps, double taps, drags, flicks, pinches and rotations recognised from
// the pointer devices (a finger is a mouse device 0..9 whose button 1 is down) and
// delivered as Gesture events (type 13): event n to the instances under the gesture,
// then the global event 64 + n to every listener, with the gesture's values in the map
// `event_data` reads. Version-2 games only. Distances are in inches (window pixels over
// the display's dots per inch), times in microseconds of the runner's clock.
// Main thread only.
#pragma once
#include <cstdint>

// Gesture event numbers.
enum : int32_t {
  GESTURE_TAP = 0, GESTURE_DOUBLE_TAP = 1, GESTURE_DRAG_START = 2, GESTURE_DRAGGING = 3,
  GESTURE_DRAG_END = 4, GESTURE_FLICK = 5, GESTURE_PINCH_START = 6, GESTURE_PINCH_IN = 7,
  GESTURE_PINCH_OUT = 8, GESTURE_PINCH_END = 9, GESTURE_ROTATE_START = 10, GESTURE_ROTATING = 11,
  GESTURE_ROTATE_END = 12, GESTURE_GLOBAL = 64,
};

// The gesture stage: first thing in the mouse stage.
void GestureEvents();
// Every gesture, finger record and pending event goes; the settings start over.
void Gestures_Free();

// gesture_drag_time .. gesture_get_tap_count, at the end of the interaction family.
void Input_RegisterGestureFunctions();
