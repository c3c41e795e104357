// The event types and the numbers of the step and other events: how objects, game code,
// builtins and error reports name an event.
#pragma once
#include <cstdint>

// Event types.
enum : int32_t {
  EVENT_CREATE = 0,
  EVENT_DESTROY = 1,
  EVENT_ALARM = 2,
  EVENT_STEP = 3,
  EVENT_COLLISION = 4,
  EVENT_KEYBOARD = 5,
  EVENT_MOUSE = 6,
  EVENT_OTHER = 7,
  EVENT_DRAW = 8,
  EVENT_KEYPRESS = 9,
  EVENT_KEYRELEASE = 10,
  EVENT_TRIGGER = 11,
  EVENT_CLEANUP = 12,
  EVENT_GESTURE = 13,
  EVENT_PRECREATE = 14,
  EVENT_TYPE_COUNT = 15,
};
enum : int32_t { STEP_NORMAL = 0, STEP_BEGIN = 1, STEP_END = 2 };
enum : int32_t {
  OTHER_OUTSIDE = 0,
  OTHER_BOUNDARY = 1,
  OTHER_ANIMATION_END = 7,
  OTHER_PATH_END = 8,
  OTHER_USER0 = 10,
  OTHER_OUTSIDE_VIEW0 = 40,
  OTHER_BOUNDARY_VIEW0 = 50,
  OTHER_SYSTEM_EVENT = 75,
};
constexpr int32_t DRAW_RESIZE = 65;
