// The legacy joystick builtins and stage. See joystick.h.
#include "input/joystick.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/builtins.h"
#include "core/event_types.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "input/gamepad.h"
#include "input/input_listeners.h"
#include "platform/pads.h"
#include "scene/event.h"

namespace {

// Turns pad readings into the older joystick interface's units and serves them two ways: as return
// values of the joystick_* builtins and as Mouse events raised by the stage. Both paths go through
// ReadPosition, which reads the pad afresh on each call, so no position is cached between them.
// The shared state J holds only whether some object listens and which of the two joysticks
// answered the last probe. Joystick_Reset must run at the start of a run, so that JoystickEvents
// looks up the listeners and probes again.
constexpr uint32_t kLow = 20000, kHigh = 44000, kCentre = 32767;
constexpr uint32_t kPovCentred = 0xFFFF;
constexpr int kAxes = 6;      // x, y, z, r, u, v
constexpr int kButtons = 32;  // the button mask's bits
constexpr int kEventButtons = 8;

// Event numbers of joystick 1; joystick 2's are 15 higher.
constexpr int32_t kLeft = 16, kRight = 17, kUp = 18, kDown = 19, kButton1 = 21, kSecondOffset = 15;

// One reading, in the older interface's units.
struct JoyPos {
  // An axis the pad lacks keeps this centre value, so it reads as neither low nor high.
  uint32_t axis[kAxes] = {kCentre, kCentre, kCentre, kCentre, kCentre, kCentre};
  uint32_t buttons = 0;       // bit n - 1 for button n
  uint32_t pov = kPovCentred;  // hundredths of a degree clockwise from up
};

// The stage's memory between calls. Both lookups are lazy: listenersKnown and recheck make the
// first JoystickEvents after a reset do them once.
struct JoyState {
  bool present[2] = {};
  bool recheck = true;
  bool listenersKnown = false;
  bool listeners = false;
};
JoyState J;

// The device behind joystick `number`; false when there is none.
bool DeviceOf(int number, win::PadInfo* info) {
  if (!Gamepad_IsSupported()) return false;
  const std::vector<win::PadInfo> pads = win::ListPads();
  // Number 2 picks index 1; 0, 1, 3 or a negative number all pick index 0.
  const size_t index = number == 2 ? 1 : 0;
  if (index >= pads.size()) return false;
  *info = pads[index];
  return true;
}

// Only the low four bits count. No direction, or a pair that can't be a compass point such as up
// with down, gives the centred value.
uint32_t PovOf(uint8_t hat) {
  switch (hat & 0xF) {
    case win::PAD_HAT_UP: return 0;
    case win::PAD_HAT_UP | win::PAD_HAT_RIGHT: return 4500;
    case win::PAD_HAT_RIGHT: return 9000;
    case win::PAD_HAT_DOWN | win::PAD_HAT_RIGHT: return 13500;
    case win::PAD_HAT_DOWN: return 18000;
    case win::PAD_HAT_DOWN | win::PAD_HAT_LEFT: return 22500;
    case win::PAD_HAT_LEFT: return 27000;
    case win::PAD_HAT_UP | win::PAD_HAT_LEFT: return 31500;
    default: return kPovCentred;
  }
}

// Expects a freshly built pos: axes, hat and buttons the pad lacks keep their defaults, and button
// bits are only ever added. False means no such device or a failed read.
bool ReadPosition(int number, JoyPos* pos) {
  win::PadInfo info;
  win::PadState s;
  if (!DeviceOf(number, &info) || !win::ReadPad(info.id, &s)) return false;
  // Maps -1..1 onto the older scale: -1 gives 0, 0 gives 32767 and 1 gives 65534. The clamp keeps
  // the sum from going negative before the unsigned cast.
  for (int i = 0; i < std::min(s.axisCount, kAxes); ++i)
    pos->axis[i] = uint32_t(std::lround((std::clamp(s.axes[i], -1.0f, 1.0f) + 1.0f) * 32767.0f));
  for (int i = 0; i < std::min(s.buttonCount, kButtons); ++i)
    if (s.buttons[i]) pos->buttons |= 1u << i;
  if (s.hatCount > 0) pos->pov = PovOf(s.hats[0]);
  return true;
}

// Looks at events 16 to 19 and 21 to 28 for joystick 1, then 31 to 34 and 36 to 43 for joystick 2,
// stopping at the first with a listener.
bool AnyListener() {
  for (int32_t base : {0, kSecondOffset}) {
    for (int32_t n : {kLeft, kRight, kUp, kDown}) {
      int32_t count = 0;
      ObjectList_Get(EVENT_MOUSE, base + n, &count);
      if (count > 0) return true;
    }
    for (int32_t b = 0; b < kEventButtons; ++b) {
      int32_t count = 0;
      ObjectList_Get(EVENT_MOUSE, base + kButton1 + b, &count);
      if (count > 0) return true;
    }
  }
  return false;
}

// Works from one reading, so the events of a call agree with each other. They follow the held
// state, not changes: a held button fires at each call, and a diagonal fires two direction events.
void PerformJoystick(int number, int32_t offset) {
  JoyPos p;
  if (!ReadPosition(number, &p)) return;
  if (p.axis[0] < kLow) Input_PerformEvent(EVENT_MOUSE, offset + kLeft);
  if (p.axis[0] > kHigh) Input_PerformEvent(EVENT_MOUSE, offset + kRight);
  if (p.axis[1] < kLow) Input_PerformEvent(EVENT_MOUSE, offset + kUp);
  if (p.axis[1] > kHigh) Input_PerformEvent(EVENT_MOUSE, offset + kDown);
  for (int b = 0; b < kEventButtons; ++b)
    if (p.buttons & (1u << b)) Input_PerformEvent(EVENT_MOUSE, offset + kButton1 + b);
}

// ---- builtins ------------------------------------------------------------------------------
inline void Real(RValue& r, double v) { RValue_SetReal(&r, v); }

BUILTIN(F_JoystickExists) {
  JoyPos p;
  // A device that is listed but can't be read counts as absent here, while the name, axes, buttons
  // and POV queries need only the listing.
  Real(result, ReadPosition(VXGI32(arg, 0), &p));
}

BUILTIN(F_JoystickDirection) {
  JoyPos p;
  if (!ReadPosition(VXGI32(arg, 0), &p)) {
    // The same answer as a centred stick, 97 + 1 + 3.
    Real(result, 101);
    return;
  }
  const int column = p.axis[0] < kLow ? 0 : p.axis[0] > kHigh ? 2 : 1;
  // The rows count upward from the bottom: up and left gives 97 + 0 + 6 = 103, down and right
  // gives 97 + 2 + 0 = 99.
  const int row = p.axis[1] < kLow ? 6 : p.axis[1] > kHigh ? 0 : 3;
  Real(result, 97 + column + row);
}

BUILTIN(F_JoystickName) {
  win::PadInfo info;
  RValue_SetString(&result, DeviceOf(VXGI32(arg, 0), &info) ? info.name.c_str() : "");
}

BUILTIN(F_JoystickAxes) {
  win::PadInfo info;
  Real(result, DeviceOf(VXGI32(arg, 0), &info) ? std::min(info.axes, kAxes) : 0);
}

BUILTIN(F_JoystickButtons) {
  win::PadInfo info;
  Real(result, DeviceOf(VXGI32(arg, 0), &info) ? std::min(info.buttons, kButtons) : 0);
}

BUILTIN(F_JoystickHasPov) {
  win::PadInfo info;
  Real(result, DeviceOf(VXGI32(arg, 0), &info) && info.hats > 0);
}

BUILTIN(F_JoystickCheckButton) {
  const int number = VXGI32(arg, 0), button = VXGI32(arg, 1);
  JoyPos p;
  // Buttons count from 1. The range test comes first because it keeps the shift within 0 to 31,
  // and a bad number never reaches the pad.
  Real(result, button >= 1 && button <= kButtons && ReadPosition(number, &p) && (p.buttons & (1u << (button - 1))));
}

void AxisPosition(RValue& result, RValue* arg, int axis) {
  JoyPos p;
  // Undoes the scaling of ReadPosition: 0 becomes -1, 32767 becomes 0 and 65534 becomes 1. An
  // unreadable joystick answers 0, like a centred axis.
  Real(result, ReadPosition(VXGI32(arg, 0), &p) ? double(p.axis[axis]) / 32767.0 - 1.0 : 0.0);
}
BUILTIN(F_JoystickXpos) { AxisPosition(result, arg, 0); }
BUILTIN(F_JoystickYpos) { AxisPosition(result, arg, 1); }
BUILTIN(F_JoystickZpos) { AxisPosition(result, arg, 2); }
BUILTIN(F_JoystickRpos) { AxisPosition(result, arg, 3); }
BUILTIN(F_JoystickUpos) { AxisPosition(result, arg, 4); }
BUILTIN(F_JoystickVpos) { AxisPosition(result, arg, 5); }

BUILTIN(F_JoystickPov) {
  JoyPos p;
  // The centred value 65535 becomes 655.35 here, so the comparison catches it and answers -1; real
  // directions reach at most 315.
  if (!ReadPosition(VXGI32(arg, 0), &p) || p.pov / 100.0 > 360.0) {
    Real(result, -1);
    return;
  }
  Real(result, p.pov / 100.0);
}

}  // namespace

void Joystick_CheckPresence() {
  // Until the stage has found a listener this does nothing; the pending recheck then does the
  // probe.
  if (!J.listeners) return;
  for (int k = 0; k < 2; ++k) {
    JoyPos p;
    J.present[k] = ReadPosition(k + 1, &p);
  }
}

void JoystickEvents() {
  // Returns before the listener lookup, so that lookup stays pending while the option is set.
  if (g_Options.noDirectInput) return;
  if (!J.listenersKnown) {
    J.listenersKnown = true;
    J.listeners = AnyListener();
  }
  if (!J.listeners) return;
  if (J.recheck) {
    J.recheck = false;
    Joystick_CheckPresence();
  }
  // A joystick found absent is not read again until the next presence check. One that vanishes
  // after the check merely fails its read and raises nothing.
  if (J.present[0]) PerformJoystick(1, 0);
  if (J.present[1]) PerformJoystick(2, kSecondOffset);
}

void Joystick_Reset() { J = JoyState{}; }

void Input_RegisterJoystickFunctions() {
  Function_Add("joystick_exists", F_JoystickExists, 1);
  Function_Add("joystick_direction", F_JoystickDirection, 1);
  Function_Add("joystick_name", F_JoystickName, 1);
  Function_Add("joystick_axes", F_JoystickAxes, 1);
  Function_Add("joystick_buttons", F_JoystickButtons, 1);
  Function_Add("joystick_has_pov", F_JoystickHasPov, 1);
  Function_Add("joystick_check_button", F_JoystickCheckButton, 2);
  Function_Add("joystick_xpos", F_JoystickXpos, 1);
  Function_Add("joystick_ypos", F_JoystickYpos, 1);
  Function_Add("joystick_zpos", F_JoystickZpos, 1);
  Function_Add("joystick_rpos", F_JoystickRpos, 1);
  Function_Add("joystick_upos", F_JoystickUpos, 1);
  Function_Add("joystick_vpos", F_JoystickVpos, 1);
  Function_Add("joystick_pov", F_JoystickPov, 1);
}
