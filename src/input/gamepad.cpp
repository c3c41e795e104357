// The pad table, its pads and the two drivers over the window layer's devices. See
// gamepad.h.
#include "input/gamepad.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/console.h"
#include "core/event_types.h"
#include "core/run_state.h"
#include "data/ds.h"
#include "files/async_queue.h"
#include "gamedata/game_data.h"
#include "input/input_services.h"
#include "platform/pads.h"

namespace {

// These must match the array lengths in UpdateControllerPad, because CGamepad::UpdateValues copies
// as many values as the pad holds.
constexpr int kControllerButtons = 16, kControllerAxes = 4;
// Starting sizes only: each successful poll resizes the pad to what its device, or its mapping,
// delivers.
constexpr int kJoystickPadButtons = 128, kJoystickPadAxes = 40;
// A mapped joystick reads as the standard pad first: 17 buttons ("back" last) and 4 axes.
constexpr int kMappedButtons = 17, kMappedAxes = 4;
constexpr uint64_t kFeatureGamepads = 0x4;
constexpr size_t kDescriptionBytes = 511;  // plus the terminator the record keeps

// Codes of the pads.
constexpr int kAxisHalf = 0x1000, kNegativeHalf = 0x2000, kHalfBits = 0x7000, kNegateAxis = 0x8000;

// A joystick the driver has set up, and the pad it reads into (null when all eight pads
// are taken).
struct Joystick {
  win::PadId id = 0;
  std::string name;
  uint8_t guid[16] = {};
  // Borrowed from Gamepads::pool, never freed through this pointer.
  CGamepad* pad = nullptr;
};

// The unique_ptr arrays own the pads; the table, the free stack and the joysticks only point at
// them. Whoever replaces or frees a pad has to deal with those pointers too.
struct Gamepads {
  std::vector<CGamepad*> table;
  std::unique_ptr<CGamepad> controllers[GAMEPAD_CONTROLLER_SLOTS];
  // Runs parallel to controllers; 0 marks a slot with no device.
  win::PadId controllerIds[GAMEPAD_CONTROLLER_SLOTS] = {};
  std::unique_ptr<CGamepad> pool[GAMEPAD_JOYSTICK_PADS];
  std::vector<CGamepad*> freePads;  // a stack: the top is taken first
  // Joysticks without a pad are listed too, so an enumeration recognises them as already set up.
  std::vector<Joystick> joysticks;
  bool probed = false;     // the device layer was asked to start
  bool supported = false;  // and it runs
  bool warned = false;
};
Gamepads G;

bool FeatureOn() { return (GameData_Header().featureFlags & kFeatureGamepads) != 0; }

// The pad_index sent is the slot in the table, where the controller slots come first and the
// joystick pads follow.
void PostPadEvent(bool discovered, int slot) {
  const DsMapEntryInit entries[] = {{"event_type", 0.0, discovered ? "gamepad discovered" : "gamepad lost"},
                                    {"pad_index", double(slot), nullptr}};
  Async_PostEvent(DsMap_CreateWithEntries(entries, 2), OTHER_SYSTEM_EVENT);
}

// Finds the pad by address; a pad that is not in the table gives -1.
int SlotOf(const CGamepad* pad) {
  for (size_t i = 0; i < G.table.size(); ++i)
    if (G.table[i] == pad) return int(i);
  return -1;
}

const char* ControllerDescription(win::PadType type) {
  switch (type) {
    case win::PadType::Gamepad: return "XInput STANDARD GAMEPAD";
    case win::PadType::Wheel: return "XInput WHEEL";
    case win::PadType::ArcadeStick: return "XInput ARCADE STICK";
    case win::PadType::FlightStick: return "XInput FLIGHT STICK";
    case win::PadType::DancePad: return "XInput DANCE PAD";
    case win::PadType::Guitar: return "XInput GUITAR";
    case win::PadType::DrumKit: return "XInput DRUM KIT";
    case win::PadType::ArcadePad: return "XInput ARCADE PAD";
    default: return "XInput device";
  }
}

// An index outside the vector reads as 0, so a code for a button or axis the pad lacks reads as
// idle.
float At(const std::vector<float>& v, int i) { return i >= 0 && i < int(v.size()) ? v[size_t(i)] : 0.0f; }

// The description is cleared first, so it is already empty when SetConnected posts the lost event.
void Disconnect(CGamepad* pad) {
  pad->SetDescription("");
  pad->SetConnected(false);
}

// ---- controllers -------------------------------------------------------------------------------
// The standard pad as the controller slots number it: the d-pad, start, back, the stick
// buttons, the shoulders, the triggers, then A, B, X and Y; the sticks with y up.
void UpdateControllerPad(CGamepad* pad, const win::PadState& s) {
  // The position is the pad's button number, the value the window layer's. The -1 entries at 10
  // and 11 are the triggers, which are axes in the window layer and are filled in below.
  static constexpr int kButtons[kControllerButtons] = {
      win::PAD_DPAD_UP, win::PAD_DPAD_DOWN, win::PAD_DPAD_LEFT, win::PAD_DPAD_RIGHT, win::PAD_START,
      win::PAD_BACK, win::PAD_LEFT_STICK, win::PAD_RIGHT_STICK, win::PAD_LEFT_SHOULDER,
      win::PAD_RIGHT_SHOULDER, -1, -1, win::PAD_A, win::PAD_B, win::PAD_X, win::PAD_Y};
  float buttons[kControllerButtons];
  for (int i = 0; i < kControllerButtons; ++i) buttons[i] = kButtons[i] >= 0 ? float(s.layoutButtons[kButtons[i]]) : 0.0f;
  buttons[10] = s.layoutAxes[win::PAD_LEFT_TRIGGER];
  buttons[11] = s.layoutAxes[win::PAD_RIGHT_TRIGGER];
  // The window layer's y grows downwards, so a stick pushed fully up arrives as -1 and is stored
  // as 1.
  const float axes[kControllerAxes] = {s.layoutAxes[win::PAD_LEFT_X], -s.layoutAxes[win::PAD_LEFT_Y],
                                       s.layoutAxes[win::PAD_RIGHT_X], -s.layoutAxes[win::PAD_RIGHT_Y]};
  pad->UpdateValues(buttons, axes);
}

void PollControllers() {
  // While the window is inactive no controller is read, and the pads keep the values of the last
  // poll.
  if (!G.supported || !FeatureOn() || !Input_GetServices().windowActive()) return;
  for (int slot = 0; slot < GAMEPAD_CONTROLLER_SLOTS; ++slot) {
    CGamepad* pad = Gamepad_Get(slot);
    if (!pad || !pad->Connected()) continue;
    win::PadState s;
    // A failed read frees the slot: the zero id lets Gamepads_Rescan give it to another device.
    if (!win::ReadPad(G.controllerIds[slot], &s)) {
      G.controllerIds[slot] = 0;
      Disconnect(pad);
      continue;
    }
    UpdateControllerPad(pad, s);
    // Rumble is sent on every poll, which is why SetVibration only has to store the strengths.
    win::SetPadRumble(G.controllerIds[slot], pad->vibrationLeft, pad->vibrationRight);
  }
}

// ---- joysticks -------------------------------------------------------------------------------
// The standard pad from a joystick's raw values through the pad's mapping; the raw buttons
// and axes no element took follow in their own order.
void ApplyMapping(CGamepad* pad, const GamepadMapping& m, const win::PadState& s) {
  // An input is marked used only when it keeps its role. An axis read as a button, such as a
  // trigger, is not marked, so it also appears among the extra axes after the standard four.
  bool usedButton[win::PAD_MAX_BUTTONS] = {}, usedAxis[win::PAD_MAX_AXES] = {};
  // Indices the device does not have read as nothing.
  auto hat = [&](const GamepadElement& e) {
    return e.index < s.hatCount && (s.hats[e.index] & e.hatMask) != 0 ? 1.0f : 0.0f;
  };
  auto asButton = [&](const GamepadElement& e) {
    switch (e.kind) {
      // Maps the axis range -1..1 onto 0..1: -1 gives 0, the centre gives 0.5 and 1 gives 1.
      case GP_AXIS: return e.index < s.axisCount ? (s.axes[e.index] + 1.0f) / 2.0f : 0.0f;
      case GP_BUTTON:
        if (e.index >= s.buttonCount) return 0.0f;
        usedButton[e.index] = true;
        return float(s.buttons[e.index]);
      case GP_HAT: return hat(e);
      default: return 0.0f;
    }
  };
  auto asAxis = [&](const GamepadElement& e) {
    switch (e.kind) {
      case GP_AXIS:
        if (e.index >= s.axisCount) return 0.0f;
        usedAxis[e.index] = true;
        return s.axes[e.index];
      case GP_BUTTON: return e.index < s.buttonCount ? float(s.buttons[e.index]) : 0.0f;
      case GP_HAT: return hat(e);
      default: return 0.0f;
    }
  };
  std::vector<float> buttons(kMappedButtons), axes(kMappedAxes);
  // Button elements keep their own numbers. The index is unchecked, so GP_ELEMENT_LEFTX must not
  // exceed kMappedButtons.
  for (int i = 0; i < GP_ELEMENT_LEFTX; ++i) buttons[size_t(i)] = asButton(m.elements[i]);
  buttons[kMappedButtons - 1] = asButton(m.elements[GP_ELEMENT_BACK]);
  for (int i = 0; i < kMappedAxes; ++i) axes[size_t(i)] = asAxis(m.elements[GP_ELEMENT_LEFTX + i]);
  // Has to follow the element reads, which set the used flags. A device with 20 buttons of which
  // 15 were taken ends up with 17 + 5 = 22.
  for (int i = 0; i < s.buttonCount; ++i)
    if (!usedButton[i]) buttons.push_back(float(s.buttons[i]));
  for (int i = 0; i < s.axisCount; ++i)
    if (!usedAxis[i]) axes.push_back(s.axes[i]);
  // The counts must be set before the values, since UpdateValues takes its copy lengths from the
  // pad.
  pad->SetCounts(int(buttons.size()), int(axes.size()));
  pad->UpdateValues(buttons.data(), axes.data());
}

void PollJoysticks() {
  for (Joystick& j : G.joysticks) {
    win::PadState s;
    // A failed read keeps the joystick and its pad paired, so a later good read reconnects it in
    // the same slot. Only Gamepads_EnumerateJoysticks gives the pad back, once the device is
    // detached.
    if (!win::ReadPad(j.id, &s)) {
      // The connected test makes the loss logged once, not on every poll that fails.
      if (j.pad && j.pad->Connected()) {
        j.pad->SetConnected(false);
        DebugConsole->Output("Lost device -> %s - %08x\n", j.name.c_str(), 0u);
      }
      continue;
    }
    if (!j.pad) continue;
    if (const GamepadMapping* m = j.pad->Mapping()) {
      ApplyMapping(j.pad, *m, s);
    } else {
      float buttons[win::PAD_MAX_BUTTONS], axes[win::PAD_MAX_AXES];
      int32_t hats[win::PAD_MAX_HATS];
      for (int i = 0; i < s.buttonCount; ++i) buttons[i] = float(s.buttons[i]);
      for (int i = 0; i < s.axisCount; ++i) axes[i] = s.axes[i];
      for (int i = 0; i < s.hatCount; ++i) hats[i] = s.hats[i];
      // Only the first entries of the buffers were filled; setting the device's counts here keeps
      // the copy away from the rest.
      j.pad->SetAllCounts(s.buttonCount, s.axisCount, s.hatCount);
      j.pad->UpdateAllValues(buttons, axes, hats);
    }
    // Comes after the values, so the pad already holds its first reading when the discovered event
    // is posted. On later polls the state is unchanged and nothing is posted.
    j.pad->SetConnected(true);
  }
}

bool JoysticksOn() { return !g_Options.noDirectInput && !G.table.empty(); }

// The eight joystick pads and the stack of those no joystick has taken; the first taken
// is the one in the first joystick slot.
void MakeJoystickPool() {
  G.freePads.clear();
  // Counting down pushes pool[0] last and so leaves it on top of the stack. Existing pads are
  // replaced here, so no table entry or joystick may still point at them.
  for (int i = GAMEPAD_JOYSTICK_PADS - 1; i >= 0; --i) {
    G.pool[i] = std::make_unique<CGamepad>(kJoystickPadButtons, kJoystickPadAxes);
    G.freePads.push_back(G.pool[i].get());
  }
}

}  // namespace

// ---- CGamepad -----------------------------------------------------------------------------------
CGamepad::CGamepad(int buttons, int axes) { SetCounts(buttons, axes); }

CGamepad::~CGamepad() {
  ReleaseMapping();
  for (Option& o : options_) RValue_Free(&o.value);
}

// The event is posted only on a change, but values and options are reset on every call with false.
void CGamepad::SetConnected(bool connected) {
  const bool changed = connected != connected_;
  connected_ = connected;
  if (changed) PostPadEvent(connected, SlotOf(this));
  if (!connected) ResetValues();
}

// The low bits are the axis number and kNegativeHalf picks the side. Code 0x3001 is the negative
// half of axis 1: with a dead zone of 0.2, -0.8 gives 0.8 and +0.8 gives 0.
float CGamepad::AxisAsButton(int code, const std::vector<float>& axes) const {
  const float v = At(axes, code & ~kHalfBits);
  if (code & kNegativeHalf) return v < -deadZone ? -v : 0.0f;
  return v > deadZone ? v : 0.0f;
}

float CGamepad::ButtonOrHalf(int code, bool previous) const {
  if (code & kAxisHalf) return AxisAsButton(code, previous ? previousAxes_ : axes_);
  return At(previous ? previousButtons_ : buttons_, code);
}

bool CGamepad::ButtonDown(int code) const { return code >= 0 && ButtonOrHalf(code, false) >= threshold; }

// Compares the last two updates: with a threshold of 0.5, going from 0.2 to 0.6 is a press. It
// stays true until the next update moves the current values into the previous ones.
bool CGamepad::ButtonPressed(int code) const {
  return code >= 0 && ButtonOrHalf(code, false) >= threshold && ButtonOrHalf(code, true) < threshold;
}

bool CGamepad::ButtonReleased(int code) const {
  return code >= 0 && ButtonOrHalf(code, false) < threshold && ButtonOrHalf(code, true) >= threshold;
}

// The threshold is not applied, so a trigger gives its analogue value; an axis half still passes
// through the dead zone.
float CGamepad::ButtonValue(int code) const { return code >= 0 ? ButtonOrHalf(code, false) : 0.0f; }

float CGamepad::AxisValue(int code) const {
  if (code < 0) return 0.0f;
  // In an axis code the kAxisHalf bit means a button read as an axis. The value is returned as it
  // is, without dead zone or negation.
  if (code & kAxisHalf) return At(buttons_, code & ~(kHalfBits | kNegateAxis));
  float v = At(axes_, code & ~kNegateAxis);
  const float d = deadZone;
  // Rescales what lies beyond the dead zone so that the output starts from 0 at its edge: with
  // 0.2, an input of 0.6 gives 0.5 and 1 still gives 1. The test for d >= 1 avoids dividing by
  // zero.
  if (d > 0.0f) {
    const float magnitude = std::fabs(v), sign = v < 0.0f ? -1.0f : 1.0f;
    if (magnitude < d) v = 0.0f;
    else if (d >= 1.0f) v = sign;
    else v = (magnitude - d) / (1.0f - d) * sign;
  }
  return (code & kNegateAxis) ? -v : v;
}

int CGamepad::HatValue(int hat) const { return hat >= 0 && hat < int(hats_.size()) ? hats_[size_t(hat)] : 0; }

// Equal counts leave the values alone. This matters because the joystick poll calls it every time:
// clearing them would erase the previous state that ButtonPressed and ButtonReleased compare with.
// Negative counts become 0.
void CGamepad::SetCounts(int buttons, int axes) {
  if (int(buttons_.size()) != buttons) {
    buttons_.assign(size_t(std::max(buttons, 0)), 0.0f);
    previousButtons_.assign(buttons_.size(), 0.0f);
  }
  if (int(axes_.size()) != axes) {
    axes_.assign(size_t(std::max(axes, 0)), 0.0f);
    previousAxes_.assign(axes_.size(), 0.0f);
  }
}

void CGamepad::SetAllCounts(int buttons, int axes, int hats) {
  SetCounts(buttons, axes);
  if (int(hats_.size()) != hats) {
    hats_.assign(size_t(std::max(hats, 0)), 0);
    previousHats_.assign(hats_.size(), 0);
  }
}

// Both arrays must hold at least as many values as the pad's current counts.
void CGamepad::UpdateValues(const float* buttons, const float* axes) {
  previousButtons_ = buttons_;
  previousAxes_ = axes_;
  std::copy(buttons, buttons + buttons_.size(), buttons_.begin());
  std::copy(axes, axes + axes_.size(), axes_.begin());
}

void CGamepad::UpdateAllValues(const float* buttons, const float* axes, const int32_t* hats) {
  UpdateValues(buttons, axes);
  previousHats_ = hats_;
  std::copy(hats, hats + hats_.size(), hats_.begin());
}

void CGamepad::ResetValues() {
  // The previous values are cleared with the current ones, so a button held at disconnection
  // leaves no release behind.
  for (auto* v : {&buttons_, &previousButtons_, &axes_, &previousAxes_}) std::fill(v->begin(), v->end(), 0.0f);
  std::fill(hats_.begin(), hats_.end(), 0);
  std::fill(previousHats_.begin(), previousHats_.end(), 0);
  // The options keep their names, so SetOption can still find them; only their values are dropped.
  for (Option& o : options_) {
    RValue_Free(&o.value);
    RValue_MakeUndefined(&o.value);
    o.set = false;
  }
}

void CGamepad::SetGuid(const uint8_t guid[16]) {
  guid_ = Gamepad_GuidText(guid);
  SetListMapping(GamepadMapping_FindForGuid(guid));
}

std::string CGamepad::MappingString() const { return mapping_ ? mapping_->ToString() : std::string(); }

// A mapping from the shared list is only forgotten here; GamepadMapping_FreeList frees those. One
// parsed for this pad is deleted.
void CGamepad::ReleaseMapping() {
  if (ownsMapping_) delete mapping_;
  mapping_ = nullptr;
  ownsMapping_ = false;
}

bool CGamepad::SetMapping(const char* text) {
  // Parsing comes before the release, so text that cannot be parsed leaves the old mapping in
  // force.
  GamepadMapping* m = GamepadMapping_Parse(text);
  if (!m) {
    DebugConsole->Output("Unable to parse mapping string - %s\n", text ? text : "");
    return false;
  }
  ReleaseMapping();
  mapping_ = m;
  ownsMapping_ = true;
  return true;
}

void CGamepad::RemoveMapping() { ReleaseMapping(); }

void CGamepad::SetListMapping(GamepadMapping* mapping) {
  ReleaseMapping();
  mapping_ = mapping;
}

void CGamepad::SetDescription(const std::string& text) {
  std::string kept = text.substr(0, kDescriptionBytes);
  // A character cut in two is dropped whole.
  if (kept.size() < text.size()) {
    // Steps back over the UTF-8 continuation bytes to the lead byte and cuts there: a tail of E2
    // 82 from a three-byte character loses both bytes. An ASCII last byte stays.
    size_t end = kept.size();
    while (end > 0 && (uint8_t(kept[end - 1]) & 0xC0) == 0x80) --end;
    if (end > 0 && uint8_t(kept[end - 1]) >= 0xC0) kept.resize(end - 1);
  }
  if (kept != description_) description_ = kept;
}

void CGamepad::SetVibration(float left, float right) {
  vibrationLeft = std::clamp(left, 0.0f, 1.0f);
  vibrationRight = std::clamp(right, 0.0f, 1.0f);
}

CGamepad::Option* CGamepad::FindOption(const char* name) {
  for (Option& o : options_)
    if (name && strcasecmp(o.name.c_str(), name) == 0) return &o;
  return nullptr;
}

// Sets only options the pad already has; an unknown name returns false and adds nothing.
bool CGamepad::SetOption(const char* name, const RValue& value) {
  Option* o = FindOption(name);
  if (!o) return false;
  RValue_Free(&o->value);
  RValue_Copy(&o->value, &value);
  o->set = true;
  return true;
}

// ---- the table --------------------------------------------------------------------------------
int Gamepad_Count() { return int(G.table.size()); }

CGamepad* Gamepad_Get(int slot) { return slot >= 0 && slot < Gamepad_Count() ? G.table[size_t(slot)] : nullptr; }

void Gamepad_SetCount(int count) {
  DebugConsole->Output("Attempting to set gamepadcount to %d\n", count);
  if (count == Gamepad_Count() || count < 0) return;
  // New slots are null until a pad is put in, and shrinking drops pointers without freeing any
  // pad.
  G.table.resize(size_t(count), nullptr);
}

bool Gamepad_IsControllerSlot(int slot) { return slot >= 0 && slot < GAMEPAD_CONTROLLER_SLOTS; }

// The first call starts the device layer; success or failure is then remembered until
// Gamepad_Shutdown.
bool Gamepad_IsSupported() {
  if (!G.probed) {
    G.probed = true;
    G.supported = win::PadsStart(true);
  }
  return G.supported;
}

void Gamepad_WarnUnsupported() {
  if (Gamepad_IsSupported() || G.warned) return;
  G.warned = true;
  DebugConsole->Output("!!!!! %s not found. Gamepad support disabled\n", "SDL game controller support");
}

// ---- drivers ----------------------------------------------------------------------------------
void Gamepads_Create() {
  GamepadMapping_InitList();
  MakeJoystickPool();
}

void Gamepads_FinishSetUp() {
  // Without joystick input the table ends after the controller slots, though the pool may still
  // exist.
  const int joystickPads = g_Options.noDirectInput ? 0 : GAMEPAD_JOYSTICK_PADS;
  Gamepad_SetCount(joystickPads + GAMEPAD_CONTROLLER_SLOTS);
  for (int slot = 0; slot < GAMEPAD_CONTROLLER_SLOTS; ++slot) {
    G.controllers[slot] = std::make_unique<CGamepad>(kControllerButtons, kControllerAxes);
    G.controllerIds[slot] = 0;
    G.table[size_t(slot)] = G.controllers[slot].get();
  }
  if (!G.pool[0]) MakeJoystickPool();
  for (int i = 0; i < joystickPads; ++i) G.table[size_t(GAMEPAD_CONTROLLER_SLOTS + i)] = G.pool[i].get();
  // The table must be filled first: JoysticksOn needs it non-empty, and connection events look up
  // their slot in it.
  Gamepads_EnumerateJoysticks();
  Gamepads_Rescan();
}

void Gamepads_Rescan() {
  if (G.table.size() < GAMEPAD_CONTROLLER_SLOTS || !Gamepad_IsSupported() || !FeatureOn()) return;
  // Detached devices are removed before new ones are placed, so a slot freed here can be filled in
  // the same call.
  for (int slot = 0; slot < GAMEPAD_CONTROLLER_SLOTS; ++slot) {
    win::PadId& id = G.controllerIds[slot];
    if (id && !win::PadAttached(id)) {
      id = 0;
      Disconnect(G.table[size_t(slot)]);
    }
  }
  for (const win::PadInfo& info : win::ListPads()) {
    if (!info.controller) continue;
    if (std::find(std::begin(G.controllerIds), std::end(G.controllerIds), info.id) != std::end(G.controllerIds))
      continue;
    auto free = std::find(std::begin(G.controllerIds), std::end(G.controllerIds), win::PadId(0));
    // With every slot taken, the remaining controllers wait for a later rescan.
    if (free == std::end(G.controllerIds)) break;
    *free = info.id;
    CGamepad* pad = G.table[size_t(free - std::begin(G.controllerIds))];
    pad->SetConnected(true);
    pad->SetDescription(ControllerDescription(info.type));
  }
}

void Gamepads_EnumerateJoysticks() {
  if (!JoysticksOn() || !Gamepad_IsSupported()) return;
  for (auto it = G.joysticks.begin(); it != G.joysticks.end();) {
    if (win::PadAttached(it->id)) {
      ++it;
      continue;
    }
    if (CGamepad* pad = it->pad) {
      // If polling already noticed the loss, the pad is disconnected by now and no second event is
      // posted.
      Disconnect(pad);
      G.freePads.push_back(pad);
    }
    it = G.joysticks.erase(it);
  }
  for (const win::PadInfo& info : win::ListPads()) {
    if (info.controller) continue;
    if (std::any_of(G.joysticks.begin(), G.joysticks.end(), [&](const Joystick& j) { return j.id == info.id; }))
      continue;
    Joystick j;
    j.id = info.id;
    j.name = info.name;
    std::copy(std::begin(info.guid), std::end(info.guid), j.guid);
    // The pad is prepared but not marked connected; PollJoysticks does that after its first good
    // read. With no free pad the joystick is recorded with a null one.
    if (!G.freePads.empty()) {
      j.pad = G.freePads.back();
      G.freePads.pop_back();
      // Must precede the description, because it selects the mapping whose name is preferred over
      // the device's own.
      j.pad->SetGuid(j.guid);
      j.pad->SetDescription(j.pad->Mapping() ? j.pad->Mapping()->name : j.name);
    }
    G.joysticks.push_back(std::move(j));
  }
}

void Gamepad_Update() {
  if (G.table.empty()) return;
  if (JoysticksOn()) PollJoysticks();
  PollControllers();
}

void Gamepad_Shutdown() {
  G.table.clear();
  for (auto& pad : G.controllers) pad.reset();
  for (auto& pad : G.pool) pad.reset();
  // Saved before G is replaced, which clears the flag. PadsStop then runs if a start was tried,
  // even one that failed.
  const bool deviceLayer = G.probed;
  G = Gamepads{};
  GamepadMapping_FreeList();
  if (deviceLayer) win::PadsStop();
}

// Repeats the discovered event for pads already connected, since SetConnected posts only when the
// state changes.
void Gamepad_PostDiscovered() {
  for (int slot = 0; slot < Gamepad_Count(); ++slot)
    if (G.table[size_t(slot)] && G.table[size_t(slot)]->Connected()) PostPadEvent(true, slot);
}

// ---- the constants --------------------------------------------------------------------------------
int Gamepad_ButtonCode(int slot, int code) {
  // gp_face1 .. gp_padr as the controller slots number their buttons.
  static constexpr int kController[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
  if (code < 32768) return code;
  // The first constant, 32769, gives 0 here: button 12, which is A, on a controller slot, and
  // button 0 on a joystick pad.
  const int k = code - 32769;
  if (Gamepad_IsControllerSlot(slot)) return k >= 0 && k < 16 ? kController[k] : 0;
  return k >= 0 && k < 16 ? k : code;
}

int Gamepad_AxisCode(int slot, int code) {
  // gp_axislh .. gp_axisrv; the controller slots read their y axes up, the constants down.
  static constexpr int kController[4] = {0, kNegateAxis | 1, 2, kNegateAxis | 3};
  if (code < 32768) return code;
  // Constant 32786 gives 1 here, which on a controller slot becomes 0x8001: axis 1 with the sign
  // flipped by AxisValue. Raw codes below 32768 cannot carry that bit.
  const int k = code - 32785;
  if (Gamepad_IsControllerSlot(slot)) return k >= 0 && k < 4 ? kController[k] : 0;
  return k >= 0 && k < 4 ? k : code;
}
