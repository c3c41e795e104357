// The keyboard, mouse and device-mouse builtins.
#include "input/input_builtins.h"

#include <cmath>

#include "core/builtins.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "input/input_record.h"
#include "input/input_events.h"
#include "input/input_services.h"
#include "platform/os.h"
#include "platform/window.h"
#include "scene/draw_room.h"

namespace {

// Gives game scripts their keyboard, mouse and touch-device functions. Each one reads its
// arguments by index, calls the input layer and writes a number into the result. Most queries
// answer from the frame copy, so they agree with each other within a frame. The clearing and
// waiting functions run the message pump themselves, because messages still queued have not
// reached the input state yet. The registration functions at the end tie the script names to these
// handlers, and several names share one handler.
constexpr int kNumLock = 144;
// The pause between two pumps of a wait: it keeps the loop from spinning, at the price of noticing
// a key or button up to about 50 ms late.
constexpr int kWaitSleepMs = 50;

// A bool passed as v becomes 1.0 or 0.0, which is how the check functions return their answer as a
// number.
inline void Real(RValue& r, double v) { RValue_SetReal(&r, v); }

// Button test on one device: -1 any of 1..3, 0 none of them, 1..3 that button, else 0.
bool ButtonTest(int button, int device, bool (*flag)(int, int)) {
  if (button == -1 || button == 0) {
    bool any = false;
    // The || stops calling flag once one button has answered true, so the remaining buttons are
    // not asked about.
    for (int b = 1; b <= 3; ++b) any = any || flag(b, device);
    // With only the right button down, any is true: -1 returns true and 0 returns false.
    return button == -1 ? any : !any;
  }
  return flag(button, device);
}

// The key that produces a virtual-key code, for synthesised key events; the generic
// Shift, Control and Alt codes stand for their left keys. -1 when no key gives it.
int ScancodeOfVirtualKey(int vk) {
  if (vk == 16) vk = 160;
  else if (vk == 17) vk = 162;
  else if (vk == 18) vk = 164;
  // Zero is refused before the search, so a scancode that translates to 0 can never count as a
  // match.
  if (vk <= 0 || vk > 255) return -1;
  // There is no reverse table, so every scancode is tried in turn. If several give the same key,
  // the lowest one wins.
  for (int sc = 0; sc < 256; ++sc)
    if (win::VirtualKeyFromScancode(sc) == vk) return sc;
  return -1;
}

// Posts one edge only, down or up; a full keystroke takes two calls. A key code without a scancode
// is dropped silently.
void SynthesiseKey(int vk, bool down) {
  const int sc = ScancodeOfVirtualKey(vk);
  if (sc >= 0) Input_GetServices().postKey(sc, down);
}

bool NumLockOn() { return win::IsNumLockOn(); }

// Stops a wait once the game is quitting: nothing would ever end it otherwise.
bool QuitArrived() { return g_RunState.quitReceived; }

// ---- keyboard ------------------------------------------------------------------------------
void F_KeyboardCheck(RValue& r, CInstance*, CInstance*, int, RValue* a) { Real(r, Keyboard_Check(VXGI32(a, 0))); }
void F_KeyboardCheckPressed(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  Real(r, Keyboard_CheckPressed(VXGI32(a, 0)));
}
void F_KeyboardCheckReleased(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  Real(r, Keyboard_CheckReleased(VXGI32(a, 0)));
}
// Asks the platform for the key's state instead of the frame copy, so the answer can differ from
// keyboard_check and can change within one frame.
void F_KeyboardCheckDirect(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  Real(r, win::IsKeyDown(VXGI32(a, 0)));
}
void F_KeyboardClear(RValue&, CInstance*, CInstance*, int, RValue* a) {
  const int key = VXGI32(a, 0);
  // The pump has to run before the clear. In the other order, a press still waiting in the queue
  // would be delivered afterwards and survive the clear.
  Input_GetServices().messagePump();
  IO_ClearKey(key);
}
void F_KeyboardGetMap(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  // The map holds unsigned values; going through int32_t hands back negative ones as they were
  // given. 0xFFFFFFFF returns -1, not 4294967295.
  Real(r, double(int32_t(IO_GetKeyMap(VXGI32(a, 0)))));
}
void F_KeyboardSetMap(RValue&, CInstance*, CInstance*, int, RValue* a) {
  const int key = VXGI32(a, 0);
  IO_SetKeyMap(key, static_cast<uint32_t>(VXGI32(a, 1)));
}
void F_KeyboardUnsetMap(RValue&, CInstance*, CInstance*, int, RValue*) { IO_ResetKeyMap(); }
void F_KeyboardKeyPress(RValue&, CInstance*, CInstance*, int, RValue* a) { SynthesiseKey(VXGI32(a, 0), true); }
void F_KeyboardKeyRelease(RValue&, CInstance*, CInstance*, int, RValue* a) { SynthesiseKey(VXGI32(a, 0), false); }
void F_KeyboardGetNumlock(RValue& r, CInstance*, CInstance*, int, RValue*) { Real(r, NumLockOn()); }
void F_KeyboardSetNumlock(RValue&, CInstance*, CInstance*, int, RValue* a) {
  // The key below toggles the light rather than setting it, so when the state already matches,
  // sending it would switch Num Lock the wrong way.
  if (VXGB(a, 0) == NumLockOn()) return;
  SynthesiseKey(kNumLock, true);
  SynthesiseKey(kNumLock, false);
}
// Ignores its arguments and leaves the result untouched; it stands behind all four
// keyboard_virtual_* names.
void F_KeyboardVirtualNothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_KeyboardWait(RValue&, CInstance*, CInstance*, int, RValue*) {
  IO_SetLastKey(0);
  for (;;) {
    Input_GetServices().messagePump();
    // The test reads the incoming copy because no merge happens while this loop holds up the
    // frame: the frame copy would never show the new key. Testing between the pump and the sleep
    // ends the wait without one more pause.
    if (IO_IncomingLastKey() != 0 || QuitArrived()) break;
    os::SleepMillis(kWaitSleepMs);
  }
}

// ---- mouse -----------------------------------------------------------------------------------
void F_MouseCheckButton(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  // The plain mouse functions ask device 0 only; fingers on devices 1 to 9 are reached through the
  // device functions below.
  Real(r, ButtonTest(VXGI32(a, 0), 0, IO_ButtonDown));
}
void F_MouseCheckButtonPressed(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  Real(r, ButtonTest(VXGI32(a, 0), 0, IO_ButtonPressed));
}
void F_MouseCheckButtonReleased(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  Real(r, ButtonTest(VXGI32(a, 0), 0, IO_ButtonReleased));
}
void F_MouseWheelUp(RValue& r, CInstance*, CInstance*, int, RValue*) { Real(r, IO_WheelUp(0)); }
void F_MouseWheelDown(RValue& r, CInstance*, CInstance*, int, RValue*) { Real(r, IO_WheelDown(0)); }
void F_MouseClear(RValue&, CInstance*, CInstance*, int, RValue* a) {
  const int button = VXGI32(a, 0);
  Input_GetServices().messagePump();
  // Here -1 means all three buttons. Unlike in ButtonTest, 0 has no special meaning and is passed
  // on as it is.
  if (button == -1) {
    for (int b = 1; b <= 3; ++b) IO_ClearButton(b, 0);
  } else {
    IO_ClearButton(button, 0);
  }
}
void F_MouseWait(RValue&, CInstance*, CInstance*, int, RValue*) {
  // The last button keeps its value after the button goes up, so without this reset an earlier
  // click would end the wait at once.
  IO_ClearLastButton();
  for (;;) {
    Input_GetServices().messagePump();
    if (IO_IncomingLastButton() != 0 || QuitArrived()) break;
    os::SleepMillis(kWaitSleepMs);
  }
}
void F_IOClear(RValue&, CInstance*, CInstance*, int, RValue*) {
  // Queued messages are delivered first so that the clear covers them too, as in keyboard_clear.
  Input_GetServices().messagePump();
  IO_Clear();
}
// What the pump delivers lands in the incoming copy, so the frame queries keep their answers until
// the next merge.
void F_IOHandle(RValue&, CInstance*, CInstance*, int, RValue*) { Input_GetServices().messagePump(); }

// ---- device mouse -----------------------------------------------------------------------------
void F_DeviceMouseCheckButton(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  const int device = VXGI32(a, 0);
  // Scripts pass the device first and the button second, while ButtonTest takes them the other way
  // round.
  Real(r, ButtonTest(VXGI32(a, 1), device, IO_ButtonDown));
}
void F_DeviceMouseCheckButtonPressed(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  const int device = VXGI32(a, 0);
  Real(r, ButtonTest(VXGI32(a, 1), device, IO_ButtonPressed));
}
void F_DeviceMouseCheckButtonReleased(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  const int device = VXGI32(a, 0);
  Real(r, ButtonTest(VXGI32(a, 1), device, IO_ButtonReleased));
}
bool ValidDevice(int d) { return d >= 0 && d < IO_MOUSE_DEVICES; }
void F_DeviceMouseX(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  const int d = VXGI32(a, 0);
  Real(r, ValidDevice(d) ? Mouse_GetRoomX(d) : 0);
}
void F_DeviceMouseY(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  const int d = VXGI32(a, 0);
  Real(r, ValidDevice(d) ? Mouse_GetRoomY(d) : 0);
}
void F_DeviceMouseRawX(RValue& r, CInstance*, CInstance*, int, RValue* a) { Real(r, IO_MouseWindowX(VXGI32(a, 0))); }
void F_DeviceMouseRawY(RValue& r, CInstance*, CInstance*, int, RValue* a) { Real(r, IO_MouseWindowY(VXGI32(a, 0))); }
void ToGUI(RValue& r, RValue* a, int row) {
  const int d = VXGI32(a, 0);
  // An invalid device leaves the result as the caller handed it in, whereas device_mouse_x and
  // device_mouse_y write 0.
  if (!ValidDevice(d)) return;
  float m[16];
  Render_GetWindowToGUI(m);
  const float x = float(IO_MouseWindowX(d)), y = float(IO_MouseWindowY(d));
  // Transforms the point (x, y, 0, 1) by a matrix with its translation in elements 12 to 14; row 0
  // yields x and row 1 yields y. With m[0] = 0.5, m[4] = 0, m[12] = 10 and x = 101 the sum is
  // 60.5, giving 60. Floor also rounds negatives down: -0.5 becomes -1.
  Real(r, std::floor(m[row] * x + m[row + 4] * y + m[row + 12]));
}
void F_DeviceMouseXToGUI(RValue& r, CInstance*, CInstance*, int, RValue* a) { ToGUI(r, a, 0); }
void F_DeviceMouseYToGUI(RValue& r, CInstance*, CInstance*, int, RValue* a) { ToGUI(r, a, 1); }
void F_DeviceMouseDbclickEnable(RValue&, CInstance*, CInstance*, int argc, RValue* a) {
  // Registered with no arguments: a call without one leaves the flag alone.
  if (argc >= 1) g_Input.doubleClickEnabled = VXGB(a, 0);
}

}  // namespace

void Input_RegisterKeyboardMouseFunctions() {
  Function_Add("keyboard_get_numlock", F_KeyboardGetNumlock, 0);
  Function_Add("keyboard_set_numlock", F_KeyboardSetNumlock, 1);
  Function_Add("keyboard_key_press", F_KeyboardKeyPress, 1);
  Function_Add("keyboard_key_release", F_KeyboardKeyRelease, 1);
  Function_Add("keyboard_set_map", F_KeyboardSetMap, 2);
  Function_Add("keyboard_get_map", F_KeyboardGetMap, 1);
  Function_Add("keyboard_unset_map", F_KeyboardUnsetMap, 0);
  Function_Add("keyboard_check", F_KeyboardCheck, 1);
  Function_Add("keyboard_check_pressed", F_KeyboardCheckPressed, 1);
  Function_Add("keyboard_check_released", F_KeyboardCheckReleased, 1);
  Function_Add("keyboard_check_direct", F_KeyboardCheckDirect, 1);
  Function_Add("mouse_check_button", F_MouseCheckButton, 1);
  Function_Add("mouse_check_button_pressed", F_MouseCheckButtonPressed, 1);
  Function_Add("mouse_check_button_released", F_MouseCheckButtonReleased, 1);
  Function_Add("mouse_wheel_up", F_MouseWheelUp, 0);
  Function_Add("mouse_wheel_down", F_MouseWheelDown, 0);
}

void Input_RegisterVirtualKeyboardFunctions() {
  Function_Add("keyboard_virtual_show", F_KeyboardVirtualNothing, 4);
  Function_Add("keyboard_virtual_hide", F_KeyboardVirtualNothing, 0);
  Function_Add("keyboard_virtual_status", F_KeyboardVirtualNothing, 0);
  Function_Add("keyboard_virtual_height", F_KeyboardVirtualNothing, 0);
}

void Input_RegisterIOFunctions() {
  Function_Add("keyboard_clear", F_KeyboardClear, 1);
  Function_Add("mouse_clear", F_MouseClear, 1);
  Function_Add("io_clear", F_IOClear, 0);
  Function_Add("io_handle", F_IOHandle, 0);
  Function_Add("device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0);
  Function_Add("keyboard_wait", F_KeyboardWait, 0);
  Function_Add("mouse_wait", F_MouseWait, 0);
}

// These names use the same handlers as the device_mouse_* rows below, so a change to one of those
// handlers alters both sets.
void Input_RegisterVexaMouseFunctions() {
  Function_Add("Vexa_MouseCheckButton", F_DeviceMouseCheckButton, 2);
  Function_Add("Vexa_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2);
  Function_Add("Vexa_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2);
  Function_Add("Vexa_MouseX", F_DeviceMouseX, 1);
  Function_Add("Vexa_MouseY", F_DeviceMouseY, 1);
  Function_Add("Vexa_MouseXRaw", F_DeviceMouseRawX, 1);
  Function_Add("Vexa_MouseYRaw", F_DeviceMouseRawY, 1);
}

void Input_RegisterDeviceMouseFunctions() {
  Function_Add("device_mouse_check_button", F_DeviceMouseCheckButton, 2);
  Function_Add("device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2);
  Function_Add("device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2);
  Function_Add("device_mouse_x", F_DeviceMouseX, 1);
  Function_Add("device_mouse_y", F_DeviceMouseY, 1);
  Function_Add("device_mouse_raw_x", F_DeviceMouseRawX, 1);
  Function_Add("device_mouse_raw_y", F_DeviceMouseRawY, 1);
  Function_Add("device_mouse_x_to_gui", F_DeviceMouseXToGUI, 1);
  Function_Add("device_mouse_y_to_gui", F_DeviceMouseYToGUI, 1);
}
