// Game controllers and joysticks: the window layer's input devices besides the keyboard
// and the mouse (touch arrives as window messages, see window.h).
//
// Every device the system reports is opened as it arrives and closed as it leaves; the
// next PumpMessages sends WM_DEVICECHANGE to the windows for each change of the set, and
// the device state is read by polling. A device is one of two kinds: a controller, which
// the system knows how to read as the standard pad (face buttons, shoulders, triggers,
// two sticks, d-pad), or a plain joystick of raw buttons, axes and hats. Both read their
// raw values; a controller reads its standard layout too.
//
// System devices come from SDL's game controller and joystick subsystems. Tests attach
// devices of their own (InjectPad*), which behave like system devices in every way.
// Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace win {

// A device while it is attached; ids are never reused within a process. 0 is "none".
using PadId = uint32_t;

// The raw state a device offers at most: what the older joystick interfaces read.
constexpr int PAD_MAX_BUTTONS = 128;
constexpr int PAD_MAX_AXES = 8;
constexpr int PAD_MAX_HATS = 4;

// Hat bits.
enum : uint8_t { PAD_HAT_UP = 1, PAD_HAT_RIGHT = 2, PAD_HAT_DOWN = 4, PAD_HAT_LEFT = 8 };

// The standard layout of a controller.
enum PadButton : int {
  PAD_A, PAD_B, PAD_X, PAD_Y, PAD_BACK, PAD_GUIDE, PAD_START, PAD_LEFT_STICK, PAD_RIGHT_STICK,
  PAD_LEFT_SHOULDER, PAD_RIGHT_SHOULDER, PAD_DPAD_UP, PAD_DPAD_DOWN, PAD_DPAD_LEFT, PAD_DPAD_RIGHT,
  PAD_BUTTON_COUNT
};
enum PadAxis : int {
  PAD_LEFT_X, PAD_LEFT_Y, PAD_RIGHT_X, PAD_RIGHT_Y, PAD_LEFT_TRIGGER, PAD_RIGHT_TRIGGER, PAD_AXIS_COUNT
};

// What a controller is built as, as far as the system can tell.
enum class PadType : uint8_t {
  Unknown, Gamepad, Wheel, ArcadeStick, FlightStick, DancePad, Guitar, DrumKit, ArcadePad, Throttle
};

struct PadInfo {
  PadId id = 0;
  bool controller = false;
  PadType type = PadType::Unknown;
  std::string name;
  uint8_t guid[16] = {};                  // the system's device id (vendor, product, version, bus)
  int buttons = 0, axes = 0, hats = 0;    // raw counts, capped at the maxima above
};

struct PadState {
  int buttonCount = 0, axisCount = 0, hatCount = 0;
  uint8_t buttons[PAD_MAX_BUTTONS] = {};  // 1 down
  float axes[PAD_MAX_AXES] = {};          // -1..1
  uint8_t hats[PAD_MAX_HATS] = {};        // PAD_HAT_* bits
  // Controllers: the standard layout. Stick axes -1..1 with y positive downwards,
  // triggers 0..1.
  uint8_t layoutButtons[PAD_BUTTON_COUNT] = {};
  float layoutAxes[PAD_AXIS_COUNT] = {};
};

// Starts the device layer. With `systemDevices` the system's devices are opened (false,
// with the reason logged, when the system offers none); without, only injected devices
// exist. True when the layer runs; a second call changes nothing and answers as the first.
bool PadsStart(bool systemDevices = true);
void PadsStop();   // closes every device; injected ones are forgotten
bool PadsRunning();

// The attached devices, in the order they arrived.
std::vector<PadInfo> ListPads();
bool PadAttached(PadId id);
// The latest state; false, with *state cleared, when the device is gone.
bool ReadPad(PadId id, PadState* state);
// Motor speeds 0..1 (left: the heavy low-frequency motor, right: the light one). Kept
// running until changed; false when the device has no motors or is gone.
bool SetPadRumble(PadId id, float left, float right);

// ---- injection (tests) ------------------------------------------------------------------
// A device as the system would report it; `info.id` is ignored. Starts the layer without
// system devices when it is not running. Answers the new device's id.
PadId InjectPadAttach(const PadInfo& info);
void InjectPadDetach(PadId id);
void InjectPadState(PadId id, const PadState& state);
// The motor speeds last set on an injected device; false for others.
bool InjectedPadRumble(PadId id, float* left, float* right);

// ---- the system's own virtual controller (tests) ------------------------------------------
// A controller that the system itself provides (SDL's virtual joystick), which reaches the
// game through the same path as a plugged-in pad: its arrival event, its opening as a
// controller of the standard layout, polling. The layer must run with system devices.
// Answers a handle for the calls below, 0 when the system refuses (the reason logged).
int SystemVirtualPadAttach(const char* name);
bool SystemVirtualPadButton(int handle, PadButton button, bool down);
void SystemVirtualPadDetach(int handle);

namespace sys {
// The window layer's pump: takes the system's device events, opens and closes devices.
// True when the set of attached devices changed since the last call. `eventsPumped`:
// the window driver has just pumped the system's event queue.
bool PadsPump(bool eventsPumped);
}  // namespace sys

}  // namespace win
