// The gamepad builtins: pads by slot, the engine's gp_* constants translated into each
// pad's own codes, and the hardware mappings.
#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "input/gamepad.h"

namespace {

inline void Real(RValue& r, double v) { RValue_SetReal(&r, v); }

// A slot outside the table gives null, so the callers test the pad before using it and then answer
// with a zero, a text or nothing.
CGamepad* PadArg(RValue* arg) { return Gamepad_Get(VXGI32(arg, 0)); }

// Builtins that read a pad first say, once, when pads cannot work here.
CGamepad* WarnedPadArg(RValue* arg) {
  // Runs before the lookup, so the message does not depend on the slot being a valid one.
  Gamepad_WarnUnsupported();
  return PadArg(arg);
}

// The button code the pad in the first argument's slot reads for the second argument.
int ButtonCodeArg(RValue* arg) { return Gamepad_ButtonCode(VXGI32(arg, 0), VXGI32(arg, 1)); }

// Asking may start the platform's device layer, because Gamepad_IsSupported starts it on first
// use.
BUILTIN(F_GamepadIsSupported) { Real(result, Gamepad_IsSupported()); }
BUILTIN(F_GamepadGetDeviceCount) { Real(result, Gamepad_Count()); }

BUILTIN(F_GamepadIsConnected) {
  CGamepad* pad = PadArg(arg);
  Real(result, pad && pad->Connected());
}

BUILTIN(F_GamepadGetDescription) {
  CGamepad* pad = PadArg(arg);
  RValue_SetString(&result, pad ? pad->Description().c_str() : "");
}

BUILTIN(F_GamepadGetButtonThreshold) {
  CGamepad* pad = PadArg(arg);
  Real(result, pad ? pad->threshold : 0.0);
}

BUILTIN(F_GamepadSetButtonThreshold) {
  CGamepad* pad = PadArg(arg);
  const float value = VXGF(arg, 1);
  // A slot outside the table makes the call do nothing, even with a value out of range, because
  // this test comes before the range test.
  if (!pad) return;
  // Both ends are accepted: 0 and 1 are stored, 1.5 is reported. The return after the report keeps
  // the threshold the pad had.
  if (value < 0.0f || value > 1.0f) {
    Error_Report("Button threshold is outside the accepted range", false);
    return;
  }
  pad->threshold = value;
}

BUILTIN(F_GamepadGetAxisDeadzone) {
  CGamepad* pad = PadArg(arg);
  Real(result, pad ? pad->deadZone : 0.0);
}

BUILTIN(F_GamepadSetAxisDeadzone) {
  CGamepad* pad = PadArg(arg);
  const float value = VXGF(arg, 1);
  if (!pad) return;
  if (value < 0.0f || value > 1.0f) {
    Error_Report("Axis dead zone is outside the accepted range", false);
    return;
  }
  pad->deadZone = value;
}

BUILTIN(F_GamepadButtonCount) {
  CGamepad* pad = PadArg(arg);
  Real(result, pad ? pad->ButtonCount() : 0);
}

BUILTIN(F_GamepadButtonCheck) {
  CGamepad* pad = WarnedPadArg(arg);
  // The && works out the code only when there is a pad, so Gamepad_ButtonCode is not asked about a
  // slot outside the table. The pressed and released checks rely on the same order.
  Real(result, pad && pad->ButtonDown(ButtonCodeArg(arg)));
}

BUILTIN(F_GamepadButtonCheckPressed) {
  CGamepad* pad = WarnedPadArg(arg);
  Real(result, pad && pad->ButtonPressed(ButtonCodeArg(arg)));
}

BUILTIN(F_GamepadButtonCheckReleased) {
  CGamepad* pad = WarnedPadArg(arg);
  Real(result, pad && pad->ButtonReleased(ButtonCodeArg(arg)));
}

BUILTIN(F_GamepadButtonValue) {
  CGamepad* pad = WarnedPadArg(arg);
  Real(result, pad ? pad->ButtonValue(ButtonCodeArg(arg)) : 0.0);
}

BUILTIN(F_GamepadAxisCount) {
  CGamepad* pad = PadArg(arg);
  Real(result, pad ? pad->AxisCount() : 0);
}

BUILTIN(F_GamepadAxisValue) {
  CGamepad* pad = WarnedPadArg(arg);
  // Axes go through Gamepad_AxisCode, not ButtonCodeArg, because a pad reads the two kinds of code
  // by different rules: 0x1000 | n is an axis half to ButtonDown but a button to AxisValue.
  Real(result, pad ? pad->AxisValue(Gamepad_AxisCode(VXGI32(arg, 0), VXGI32(arg, 1))) : 0.0);
}

BUILTIN(F_GamepadHatCount) {
  CGamepad* pad = PadArg(arg);
  Real(result, pad ? pad->HatCount() : 0);
}

BUILTIN(F_GamepadHatValue) {
  CGamepad* pad = WarnedPadArg(arg);
  Real(result, pad ? pad->HatValue(VXGI32(arg, 1)) : 0);
}

BUILTIN(F_GamepadRemoveMapping) {
  if (CGamepad* pad = PadArg(arg)) pad->RemoveMapping();
}

BUILTIN(F_GamepadTestMapping) {
  CGamepad* pad = PadArg(arg);
  const char* text = VXGS(arg, 1);
  // Changes this pad alone: the text does not enter the hardware list, where other pads would find
  // it.
  if (pad) pad->SetMapping(text);
}

BUILTIN(F_GamepadGetMapping) {
  CGamepad* pad = PadArg(arg);
  if (!pad) {
    RValue_SetString(&result, "device index out of range");
    return;
  }
  // MappingString returns by value, so the text is held in a local: its characters must still
  // exist when RValue_SetString reads them.
  const std::string text = pad->MappingString();
  RValue_SetString(&result, text.empty() ? "no mapping" : text.c_str());
}

BUILTIN(F_GamepadGetGuid) {
  CGamepad* pad = PadArg(arg);
  if (!pad) {
    RValue_SetString(&result, "device index out of range");
    return;
  }
  RValue_SetString(&result, pad->Guid().empty() ? "none" : pad->Guid().c_str());
}

BUILTIN(F_GamepadSetVibration) {
  CGamepad* pad = WarnedPadArg(arg);
  const float left = VXGF(arg, 1), right = VXGF(arg, 2);
  if (pad) pad->SetVibration(left, right);
}

BUILTIN(F_GamepadAddHardwareMappingFromString) {
  const char* text = VXGS(arg, 0);
  // The list takes ownership, so nothing is deleted here. The new mapping goes to the head and is
  // found before older ones for the same GUID. No pad is touched: a pad looks its mapping up when
  // SetGuid runs.
  if (GamepadMapping* m = GamepadMapping_Parse(text)) GamepadMapping_AddToList(m);
  else DebugConsole->Output("Unable to parse mapping string - %s\n", text);
}

BUILTIN(F_GamepadAddHardwareMappingFromFile) { Real(result, GamepadMapping_LoadFile(VXGS(arg, 0))); }

BUILTIN(F_GamepadGetHardwareMappings) {
  std::string text;
  // The newest mapping comes first, and those for other platforms are included.
  // GamepadMapping_ParseList puts later lines nearer the head, so feeding this text back in
  // reverses the order.
  for (const GamepadMapping* m = GamepadMapping_ListHead(); m; m = m->next) text += m->ToString() + "\n";
  RValue_SetString(&result, text.c_str());
}

BUILTIN(F_GamepadSetColour) {
  CGamepad* pad = WarnedPadArg(arg);
  const uint32_t colour = VXGU32(arg, 1);
  // Only the logged number is altered: the low 24 bits are kept and bit 24 is set, so 0xFF0000FF
  // logs as 0x10000ff. The pad gets the colour as passed.
  DebugConsole->Output("setting pad color to 0x%x\n", (colour & 0xFFFFFFu) | 0x1000000u);
  if (pad) pad->SetColour(colour);
}

BUILTIN(F_GamepadSetOption) {
  const int slot = VXGI32(arg, 0);
  CGamepad* pad = WarnedPadArg(arg);
  const char* name = VXGS(arg, 1);
  // Set before the attempt, so that both ways of failing, no pad and a refused option, reach the
  // log line below with the answer already false.
  RValue_SetBool(&result, false);
  if (pad && pad->SetOption(name, arg[2])) {
    RValue_SetBool(&result, true);
    return;
  }
  DebugConsole->Output("Failed to set option '%s' for gamepad %d.\n", name, slot);
}

BUILTIN(F_GamepadGetOption) {
  const int slot = VXGI32(arg, 0);
  CGamepad* pad = WarnedPadArg(arg);
  const char* name = VXGS(arg, 1);
  if (CGamepad::Option* o = pad ? pad->FindOption(name) : nullptr) {
    // Whatever result held is released before the copy overwrites it. When the option is not
    // found, this function leaves result alone and only logs.
    RValue_Free(&result);
    RValue_Copy(&result, &o->value);
    return;
  }
  DebugConsole->Output("Could not get option '%s' for gamepad %d.\n", name, slot);
}

}  // namespace

// The last number is the argument count and must cover the highest argument the handler reads:
// F_GamepadSetVibration reads arguments 0 to 2, so it is added with 3.
void InitGamepadFunctions() {
  Function_Add("gamepad_is_supported", F_GamepadIsSupported, 0);
  Function_Add("gamepad_get_device_count", F_GamepadGetDeviceCount, 0);
  Function_Add("gamepad_is_connected", F_GamepadIsConnected, 1);
  Function_Add("gamepad_get_description", F_GamepadGetDescription, 1);
  Function_Add("gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1);
  Function_Add("gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2);
  Function_Add("gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1);
  Function_Add("gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2);
  Function_Add("gamepad_button_count", F_GamepadButtonCount, 1);
  Function_Add("gamepad_button_check", F_GamepadButtonCheck, 2);
  Function_Add("gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2);
  Function_Add("gamepad_button_check_released", F_GamepadButtonCheckReleased, 2);
  Function_Add("gamepad_button_value", F_GamepadButtonValue, 2);
  Function_Add("gamepad_axis_count", F_GamepadAxisCount, 1);
  Function_Add("gamepad_axis_value", F_GamepadAxisValue, 2);
  Function_Add("gamepad_hat_count", F_GamepadHatCount, 1);
  Function_Add("gamepad_hat_value", F_GamepadHatValue, 2);
  Function_Add("gamepad_remove_mapping", F_GamepadRemoveMapping, 1);
  Function_Add("gamepad_test_mapping", F_GamepadTestMapping, 2);
  Function_Add("gamepad_get_mapping", F_GamepadGetMapping, 1);
  Function_Add("gamepad_get_guid", F_GamepadGetGuid, 1);
  Function_Add("gamepad_set_vibration", F_GamepadSetVibration, 3);
  Function_Add("gamepad_add_hardware_mapping_from_string", F_GamepadAddHardwareMappingFromString, 1);
  Function_Add("gamepad_add_hardware_mapping_from_file", F_GamepadAddHardwareMappingFromFile, 1);
  Function_Add("gamepad_get_hardware_mappings", F_GamepadGetHardwareMappings, 0);
  Function_Add("gamepad_set_color", F_GamepadSetColour, 2);
  Function_Add("gamepad_set_colour", F_GamepadSetColour, 2);
  Function_Add("gamepad_set_option", F_GamepadSetOption, 3);
  Function_Add("gamepad_get_option", F_GamepadGetOption, 2);
}
