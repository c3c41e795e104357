// The keyboard and mouse event stages.
#include "input/input_events.h"

#include "gamedata/game_data.h"
#include "input/input_record.h"
#include "input/gesture.h"
#include "input/input_listeners.h"
#include "scene/view_mouse.h"

namespace {

// Raises the keyboard and mouse events of a frame from the frame copy of the input. HandleMouse
// first refreshes the mouse's room position, which the point tests then share, and goes on to
// buttons, releases, enter and leave, and the wheel. Each pass over listeners takes a stamp from
// g_Stage.counter before it walks, so instances that a handler creates during the pass are not
// visited by it. Enter and leave rest on bits kept in each instance's mouseState.
bool ListensToEnter(int32_t objectIndex) {
  int32_t count = 0;
  const int32_t* objects = ObjectList_Get(EVENT_MOUSE, EV_MOUSE_ENTER, &count);
  for (int32_t k = 0; k < count; ++k)
    if (objects[k] == objectIndex) return true;
  return false;
}

// Reads the position HandleMouse stored; before that update it would test against the previous
// frame's.
bool UnderMouse(CInstance* i) {
  return Instance_CollisionPoint(i, float(g_Input.mouseRoomX), float(g_Input.mouseRoomY), true);
}

void ButtonLoop() {
  bool noButton = true;
  for (int b = 1; b <= 3; ++b) {
    if (!IO_ButtonDown(b, 0) && !IO_ButtonPressed(b, 0)) continue;
    // Buttons count from 1 and event numbers from the left button: b = 2 gives 0 + 2 - 1 = 1, the
    // right button, and global event 51.
    Input_PerformMouseEventAtPoint(EV_LEFT_BUTTON + b - 1);
    Input_PerformEvent(EVENT_MOUSE, EV_GLOBAL_LEFT_BUTTON + b - 1);
    noButton = false;
  }
  if (noButton) Input_PerformMouseEventAtPoint(EV_NO_BUTTON);
}

void PressLoop() {
  for (int b = 1; b <= 3; ++b) {
    if (!IO_ButtonPressed(b, 0)) continue;
    Input_PerformMouseEventAtPoint(EV_LEFT_PRESS + b - 1);
    // Raised once per pressed button, so two buttons going down in one frame raise it twice.
    Input_PerformEvent(EVENT_MOUSE, EV_GLOBAL_PRESS);
    Input_PerformEvent(EVENT_MOUSE, EV_GLOBAL_LEFT_PRESS + b - 1);
  }
}

}  // namespace

int32_t Mouse_GetRoomX(int32_t device) {
  if (device < 0 || device >= IO_MOUSE_DEVICES) return 0;
  int32_t x, y;
  View_WindowToRoom(IO_MouseWindowX(device), IO_MouseWindowY(device), &x, &y);
  return x;
}

int32_t Mouse_GetRoomY(int32_t device) {
  if (device < 0 || device >= IO_MOUSE_DEVICES) return 0;
  int32_t x, y;
  View_WindowToRoom(IO_MouseWindowX(device), IO_MouseWindowY(device), &x, &y);
  return y;
}

void Input_PerformMouseEventAtPoint(int32_t number) {
  const uint64_t start = g_Stage.counter++;
  Input_WalkListeners(start, EVENT_MOUSE, number, [number](CInstance* i) {
    if (UnderMouse(i)) Event_Perform(i, i, EVENT_MOUSE, number);
  });
}

void Input_UpdateMouseEnterLeave() {
  // Update pass: an object listening to both events has its instances updated once.
  const uint64_t start = g_Stage.counter++;
  auto update = [](CInstance* i) {
    const int32_t now = UnderMouse(i) ? 1 : 2;
    const int32_t old = i->mouseState;
    // Bits 0 and 1 hold the present state, 1 over and 2 outside; bits 2 and 3 hold which of them
    // changed. Moving onto the instance, old 2 and now 1 give 1 | (3 << 2) = 13, which passes the
    // enter mask 0x5. Moving off gives 2 | (3 << 2) = 14, which passes the leave mask 0xA. Staying
    // over gives 1, which passes neither.
    i->mouseState = int16_t(now | (((old & 3) ^ now) << 2));
  };
  Input_WalkListeners(start, EVENT_MOUSE, EV_MOUSE_ENTER, update);
  // A second update would find old equal to now and wipe the change bits, turning 13 into 1 and
  // losing the enter event.
  Input_WalkListeners(start, EVENT_MOUSE, EV_MOUSE_LEAVE, update, &ListensToEnter);

  // Events start only after every state is settled, so a handler that moves instances does not
  // alter who was found under the mouse.
  const uint64_t enter = g_Stage.counter++;
  Input_WalkListeners(enter, EVENT_MOUSE, EV_MOUSE_ENTER, [](CInstance* i) {
    if ((i->mouseState & 0x5) == 0x5) Event_Perform(i, i, EVENT_MOUSE, EV_MOUSE_ENTER);
  });
  const uint64_t leave = g_Stage.counter++;
  Input_WalkListeners(leave, EVENT_MOUSE, EV_MOUSE_LEAVE, [](CInstance* i) {
    if ((i->mouseState & 0xA) == 0xA) Event_Perform(i, i, EVENT_MOUSE, EV_MOUSE_LEAVE);
  });
}

void KeyboardEvents() {
  bool anyHeld = false, anyPressed = false, anyReleased = false;
  // Codes 0..7 are the event numbers "no key" and "any key" and never raise their own.
  for (int k = 8; k < IO_KEY_COUNT; ++k) {
    const bool pressed = IO_KeyPressed(k);
    if (IO_KeyDown(k) || pressed) {
      Input_PerformEvent(EVENT_KEYBOARD, k);
      anyHeld = true;
      if (pressed) {
        Input_PerformEvent(EVENT_KEYPRESS, k);
        anyPressed = true;
      }
    }
    if (IO_KeyReleased(k)) {
      Input_PerformEvent(EVENT_KEYRELEASE, k);
      anyReleased = true;
    }
  }
  // Each of the three types ends with exactly one summary event. If key 65 has just gone down
  // alone, its keyboard and key press events come first, then any key for both types and no key
  // for release.
  Input_PerformEvent(EVENT_KEYBOARD, anyHeld ? VK_ANYKEY : VK_NOKEY);
  Input_PerformEvent(EVENT_KEYPRESS, anyPressed ? VK_ANYKEY : VK_NOKEY);
  Input_PerformEvent(EVENT_KEYRELEASE, anyReleased ? VK_ANYKEY : VK_NOKEY);
}

void HandleMouse() {
  if (Game_IsVersion2()) GestureEvents();
  // Saved before the new position overwrites it; afterwards both pairs would be equal.
  g_Input.previousRoomX = g_Input.mouseRoomX;
  g_Input.previousRoomY = g_Input.mouseRoomY;
  g_Input.mouseRoomX = Mouse_GetRoomX(0);
  g_Input.mouseRoomY = Mouse_GetRoomY(0);

  // Older games saw the held buttons before the presses; version-2 games the other way.
  if (Game_IsVersion2()) {
    PressLoop();
    ButtonLoop();
  } else {
    ButtonLoop();
    PressLoop();
  }
  for (int b = 1; b <= 3; ++b) {
    if (!IO_ButtonReleased(b, 0)) continue;
    Input_PerformMouseEventAtPoint(EV_LEFT_RELEASE + b - 1);
    Input_PerformEvent(EVENT_MOUSE, EV_GLOBAL_RELEASE);
    Input_PerformEvent(EVENT_MOUSE, EV_GLOBAL_LEFT_RELEASE + b - 1);
  }
  Input_UpdateMouseEnterLeave();
  if (IO_WheelUp(0)) Input_PerformEvent(EVENT_MOUSE, EV_MOUSE_WHEEL_UP);
  if (IO_WheelDown(0)) Input_PerformEvent(EVENT_MOUSE, EV_MOUSE_WHEEL_DOWN);
}
