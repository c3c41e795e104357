// Game controllers and joysticks over SDL2's game controller and joystick subsystems, and
// the devices tests inject. See pads.h.
#include "platform/pads.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/keep_libraries.h"
#include "platform/os.h"

namespace win {
namespace {

// A rumble lasts this long unless renewed; SetPadRumble renews it well before it ends,
// so a game that stops calling (or stops running) does not leave the motors on for long.
constexpr Uint32 kRumbleMillis = 2000;
constexpr Uint64 kRumbleRenewMillis = 1000;
// SDL numbers every joystick and controller event from 0x600 up to the touch events.
constexpr Uint32 kFirstDeviceEvent = SDL_JOYAXISMOTION, kLastDeviceEvent = SDL_FINGERDOWN - 1;

struct Device {
  PadInfo info;
  // System devices.
  SDL_JoystickID instance = -1;
  SDL_Joystick* joystick = nullptr;
  SDL_GameController* controller = nullptr;  // owns `joystick` when set
  // Injected devices.
  bool injected = false;
  PadState state;
  // Motors: the speeds last asked for and when they were sent.
  float rumbleLeft = 0, rumbleRight = 0;
  Uint64 rumbleSentAt = 0;
};

// The pad layer's state (main thread).
struct State {
  bool running = false;  // between Start and Stop
  bool system = false;   // SDL's subsystems are ours to close
  bool changed = false;  // a device came or went since the last look
  PadId nextId = 1;      // the id the next device gets; ids are never reused
  std::vector<Device> devices;  // the connected devices, system and injected
};
State S;

Device* Find(PadId id) {
  for (Device& d : S.devices)
    if (d.info.id == id) return &d;
  return nullptr;
}

PadType TypeOf(SDL_JoystickType t) {
  switch (t) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER: return PadType::Gamepad;
    case SDL_JOYSTICK_TYPE_WHEEL: return PadType::Wheel;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK: return PadType::ArcadeStick;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK: return PadType::FlightStick;
    case SDL_JOYSTICK_TYPE_DANCE_PAD: return PadType::DancePad;
    case SDL_JOYSTICK_TYPE_GUITAR: return PadType::Guitar;
    case SDL_JOYSTICK_TYPE_DRUM_KIT: return PadType::DrumKit;
    case SDL_JOYSTICK_TYPE_ARCADE_PAD: return PadType::ArcadePad;
    case SDL_JOYSTICK_TYPE_THROTTLE: return PadType::Throttle;
    default: return PadType::Unknown;
  }
}

float Axis(Sint16 v) { return std::clamp(float(v) / 32767.0f, -1.0f, 1.0f); }

// Opens the system device at `index` unless it is open already.
void OpenSystemDevice(int index) {
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
  if (instance < 0) return;
  for (const Device& d : S.devices)
    if (!d.injected && d.instance == instance) return;
  Device d;
  if (SDL_IsGameController(index)) {
    d.controller = SDL_GameControllerOpen(index);
    if (d.controller) d.joystick = SDL_GameControllerGetJoystick(d.controller);
  }
  if (!d.joystick) {
    d.controller = nullptr;
    d.joystick = SDL_JoystickOpen(index);
  }
  if (!d.joystick) {
    os::LogFault("Pads: device %d could not be opened: %s\n", index, SDL_GetError());
    return;
  }
  d.instance = SDL_JoystickInstanceID(d.joystick);
  d.info.id = S.nextId++;
  d.info.controller = d.controller != nullptr;
  d.info.type = d.controller ? TypeOf(SDL_JoystickGetType(d.joystick)) : PadType::Unknown;
  if (const char* name = SDL_JoystickName(d.joystick)) d.info.name = name;
  const SDL_JoystickGUID guid = SDL_JoystickGetGUID(d.joystick);
  std::memcpy(d.info.guid, guid.data, sizeof d.info.guid);
  d.info.buttons = std::clamp(SDL_JoystickNumButtons(d.joystick), 0, PAD_MAX_BUTTONS);
  d.info.axes = std::clamp(SDL_JoystickNumAxes(d.joystick), 0, PAD_MAX_AXES);
  d.info.hats = std::clamp(SDL_JoystickNumHats(d.joystick), 0, PAD_MAX_HATS);
  S.devices.push_back(std::move(d));
  S.changed = true;
}

void CloseDevice(Device& d) {
  if (d.controller) SDL_GameControllerClose(d.controller);
  else if (d.joystick) SDL_JoystickClose(d.joystick);
  d.controller = nullptr;
  d.joystick = nullptr;
}

void CloseSystemDevice(SDL_JoystickID instance) {
  for (auto it = S.devices.begin(); it != S.devices.end(); ++it) {
    if (it->injected || it->instance != instance) continue;
    CloseDevice(*it);
    S.devices.erase(it);
    S.changed = true;
    return;
  }
}

void ReadSystemDevice(const Device& d, PadState* s) {
  SDL_Joystick* j = d.joystick;
  s->buttonCount = d.info.buttons;
  s->axisCount = d.info.axes;
  s->hatCount = d.info.hats;
  for (int i = 0; i < s->buttonCount; ++i) s->buttons[i] = SDL_JoystickGetButton(j, i) ? 1 : 0;
  for (int i = 0; i < s->axisCount; ++i) s->axes[i] = Axis(SDL_JoystickGetAxis(j, i));
  for (int i = 0; i < s->hatCount; ++i) s->hats[i] = SDL_JoystickGetHat(j, i) & 0xF;
  if (!d.controller) return;
  for (int b = 0; b < PAD_BUTTON_COUNT; ++b)
    s->layoutButtons[b] = SDL_GameControllerGetButton(d.controller, SDL_GameControllerButton(b)) ? 1 : 0;
  for (int a = 0; a < PAD_AXIS_COUNT; ++a)
    s->layoutAxes[a] = Axis(SDL_GameControllerGetAxis(d.controller, SDL_GameControllerAxis(a)));
}

}  // namespace

bool PadsStart(bool systemDevices) {
  if (S.running) return true;
  if (systemDevices) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      os::Log("Pads: no game controller support: %s\n", SDL_GetError());
      return false;
    }
    os::KeepLoadedLibrariesForLeakReports();  // the device back ends have just been loaded
    S.system = true;
  }
  S.running = true;
  if (S.system) {
    // Devices attached before the start are open at once; their arrival events, still
    // queued, then find them open.
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) OpenSystemDevice(i);
  }
  return true;
}

void PadsStop() {
  if (!S.running) return;
  for (Device& d : S.devices) CloseDevice(d);
  S.devices.clear();
  if (S.system) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  State fresh;
  fresh.nextId = S.nextId;  // ids stay unique across restarts
  S = std::move(fresh);
}

bool PadsRunning() { return S.running; }

std::vector<PadInfo> ListPads() {
  std::vector<PadInfo> out;
  out.reserve(S.devices.size());
  for (const Device& d : S.devices) out.push_back(d.info);
  return out;
}

bool PadAttached(PadId id) { return Find(id) != nullptr; }

bool ReadPad(PadId id, PadState* state) {
  *state = PadState{};
  const Device* d = Find(id);
  if (!d) return false;
  if (d->injected) {
    *state = d->state;
    return true;
  }
  if (!SDL_JoystickGetAttached(d->joystick)) return false;
  ReadSystemDevice(*d, state);
  return true;
}

bool SetPadRumble(PadId id, float left, float right) {
  Device* d = Find(id);
  if (!d) return false;
  left = std::clamp(left, 0.0f, 1.0f);
  right = std::clamp(right, 0.0f, 1.0f);
  const bool same = left == d->rumbleLeft && right == d->rumbleRight;
  d->rumbleLeft = left;
  d->rumbleRight = right;
  if (d->injected) return true;
  const Uint64 now = SDL_GetTicks64();
  const bool running = left > 0 || right > 0;
  // Unchanged speeds are sent again only to keep running motors running.
  if (same && (!running || now - d->rumbleSentAt < kRumbleRenewMillis)) return true;
  d->rumbleSentAt = now;
  const Uint16 low = Uint16(left * 65535.0f + 0.5f), high = Uint16(right * 65535.0f + 0.5f);
  return SDL_JoystickRumble(d->joystick, low, high, running ? kRumbleMillis : 0) == 0;
}

// ---- injection --------------------------------------------------------------------------
PadId InjectPadAttach(const PadInfo& info) {
  if (!S.running) PadsStart(false);
  Device d;
  d.injected = true;
  d.info = info;
  d.info.id = S.nextId++;
  d.info.buttons = std::clamp(info.buttons, 0, PAD_MAX_BUTTONS);
  d.info.axes = std::clamp(info.axes, 0, PAD_MAX_AXES);
  d.info.hats = std::clamp(info.hats, 0, PAD_MAX_HATS);
  d.state.buttonCount = d.info.buttons;
  d.state.axisCount = d.info.axes;
  d.state.hatCount = d.info.hats;
  const PadId id = d.info.id;
  S.devices.push_back(std::move(d));
  S.changed = true;
  return id;
}

void InjectPadDetach(PadId id) {
  for (auto it = S.devices.begin(); it != S.devices.end(); ++it) {
    if (!it->injected || it->info.id != id) continue;
    S.devices.erase(it);
    S.changed = true;
    return;
  }
}

void InjectPadState(PadId id, const PadState& state) {
  Device* d = Find(id);
  if (!d || !d->injected) return;
  d->state = state;
  // The counts are the device's: a state never claims more than it has.
  d->state.buttonCount = d->info.buttons;
  d->state.axisCount = d->info.axes;
  d->state.hatCount = d->info.hats;
}

bool InjectedPadRumble(PadId id, float* left, float* right) {
  const Device* d = Find(id);
  if (!d || !d->injected) return false;
  *left = d->rumbleLeft;
  *right = d->rumbleRight;
  return true;
}

// ---- the system's virtual controller ------------------------------------------------------
namespace {
struct VirtualPad {
  int handle = 0;
  SDL_Joystick* joystick = nullptr;  // our own opening, through which its state is set
};
// The system's virtual controllers this layer attached (main thread).
struct VirtualPadState {
  std::vector<VirtualPad> pads;  // attached and not yet detached
  int nextHandle = 1;            // the handle the next attach hands out
};
VirtualPadState g_Virtual;

VirtualPad* FindVirtual(int handle) {
  for (VirtualPad& v : g_Virtual.pads)
    if (v.handle == handle) return &v;
  return nullptr;
}
}  // namespace

int SystemVirtualPadAttach(const char* name) {
  if (!S.running || !S.system) return 0;
  // A test's window (offscreen, or on a private X server) never has the keyboard focus, and
  // SDL drops pad presses while no window of the program has it.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = name;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) {
    os::Log("Pads: no virtual controller: %s\n", SDL_GetError());
    return 0;
  }
  VirtualPad v;
  v.joystick = SDL_JoystickOpen(index);
  if (!v.joystick) {
    os::Log("Pads: the virtual controller could not be opened: %s\n", SDL_GetError());
    SDL_JoystickDetachVirtual(index);
    return 0;
  }
  v.handle = g_Virtual.nextHandle++;
  g_Virtual.pads.push_back(v);
  return v.handle;
}

bool SystemVirtualPadButton(int handle, PadButton button, bool down) {
  const VirtualPad* v = FindVirtual(handle);
  if (!v || button < 0 || button >= PAD_BUTTON_COUNT) return false;
  return SDL_JoystickSetVirtualButton(v->joystick, int(button), down ? 1 : 0) == 0;
}

void SystemVirtualPadDetach(int handle) {
  for (auto it = g_Virtual.pads.begin(); it != g_Virtual.pads.end(); ++it) {
    if (it->handle != handle) continue;
    const SDL_JoystickID instance = SDL_JoystickInstanceID(it->joystick);
    SDL_JoystickClose(it->joystick);
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
        SDL_JoystickDetachVirtual(i);
        break;
      }
    }
    g_Virtual.pads.erase(it);
    return;
  }
}

namespace sys {
bool PadsPump(bool eventsPumped) {
  if (S.running && S.system) {
    if (!eventsPumped) SDL_PumpEvents();
    SDL_Event buf[32];
    int n;
    // Every joystick and controller event leaves the queue here; the state itself is read
    // by polling, so only arrivals and departures matter.
    while ((n = SDL_PeepEvents(buf, 32, SDL_GETEVENT, kFirstDeviceEvent, kLastDeviceEvent)) > 0) {
      for (int i = 0; i < n; ++i) {
        if (buf[i].type == SDL_JOYDEVICEADDED) OpenSystemDevice(buf[i].jdevice.which);
        else if (buf[i].type == SDL_JOYDEVICEREMOVED) CloseSystemDevice(buf[i].jdevice.which);
      }
    }
  }
  const bool changed = S.changed;
  S.changed = false;
  return changed;
}
}  // namespace sys

}  // namespace win
