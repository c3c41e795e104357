// Gamepads: mapping texts, the pads' dead zone and threshold, and pads arriving through
// the window layer (injected devices and SDL's virtual joystick) into the pad table and
// the system event game code hears.
#include <SDL.h>

#include <string>
#include <utility>
#include <vector>

#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "files/async_queue.h"
#include "input/gamepad.h"
#include "input_fixture.h"
#include "platform/pads.h"
#include "support/builtin_call.h"

namespace input_test {
namespace {

// ---- mapping texts ---------------------------------------------------------------------
struct MappingCase {
  const char* text;
  const char* printed;  // null: no mapping at all
};
class MappingText : public ::testing::TestWithParam<MappingCase> {};

TEST_P(MappingText, ParsesAndPrintsBack) {
  const MappingCase& c = GetParam();
  GamepadMapping* m = GamepadMapping_Parse(c.text);
  if (!c.printed) {
    EXPECT_EQ(m, nullptr);
    return;
  }
  ASSERT_NE(m, nullptr);
  const std::string printed = m->ToString();
  EXPECT_EQ(printed, c.printed);
  // What is printed parses back to the same mapping.
  GamepadMapping* again = GamepadMapping_Parse(printed.c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ToString(), printed);
  delete again;
  delete m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MappingText,
    ::testing::Values(
        MappingCase{"03000000aa,Pad,platform:Linux,a:b0,b:b1,dpup:h0.1,dpdown:h0.4,leftx:a0,lefty:a1,back:b8",
                    "03000000aa,Pad,platform:linux,a:b0,b:b1,dpup:h0.1,dpdown:h0.4,leftx:a0,lefty:a1,back:b8,"},
        // Field names ignore case, values do not; modifiers are kept but not printed.
        MappingCase{"g,N,A:b0,x:B0,y:c1,leftx:+a2,righty:-a3~", "g,N,platform:linux,a:b0,leftx:a2,righty:a3,"},
        // A field without a colon ends the list; empty values and unknown names are passed over.
        MappingCase{"g,N,platform:Mac OS X,a:b0,junk,b:b1", "g,N,platform:Mac OS X,a:b0,"},
        MappingCase{"g,N,a:,wheel:b3,start:b9,", "g,N,platform:linux,start:b9,"},
        // Numbers no device has are refused: the element stays unmapped.
        MappingCase{"g,N,a:b99999999999,b:a70000,x:h0.99999999,y:b2", "g,N,platform:linux,y:b2,"},
        MappingCase{"g,N,platform:android,guide:b5", "g,N,platform:android,guide:b5,"},
        MappingCase{"onlyone,comma", nullptr}, MappingCase{"", nullptr}));

TEST(MappingList, NewestFirstAndOnlyThisSystemsMappingsAreFound) {
  GamepadMapping_FreeList();
  const std::string text =
      "# comment\r\n"
      "000102030405060708090a0b0c0d0e0f,Old,platform:Linux,a:b0\n\n"
      "000102030405060708090A0B0C0D0E0F,New,platform:Linux,a:b1\r"
      "000102030405060708090a0b0c0d0e0f,Win,platform:Windows,a:b2\n"
      "broken\n";
  EXPECT_EQ(GamepadMapping_ParseList(text.data(), text.size()), 3);
  const uint8_t guid[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  GamepadMapping* m = GamepadMapping_FindForGuid(guid);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->name, "New");
  EXPECT_TRUE(m->listOwned);
  EXPECT_EQ(GamepadMapping_ListHead()->name, "Win");
  GamepadMapping_FreeList();
  EXPECT_EQ(GamepadMapping_FindForGuid(guid), nullptr);
}

// ---- pad values -------------------------------------------------------------------------
TEST(GamepadValues, DeadZoneScalesTheRestOfTheAxis) {
  struct Case {
    float deadZone, value, reads;
  };
  const Case cases[] = {{0.15f, 0.1f, 0.0f},   {0.25f, 0.5f, 0.33333f}, {0.25f, 0.2f, 0.0f},
                        {0.25f, -0.5f, -0.33333f}, {1.0f, -0.5f, 0.0f}, {1.0f, 1.0f, 1.0f},
                        {0.0f, 0.1f, 0.1f}};
  for (const Case& c : cases) {
    CGamepad pad(16, 4);
    pad.deadZone = c.deadZone;
    const float buttons[16] = {};
    const float axes[4] = {c.value, 0, 0, 0};
    pad.UpdateValues(buttons, axes);
    EXPECT_NEAR(pad.AxisValue(0), c.reads, 1e-4) << c.deadZone << " " << c.value;
    EXPECT_NEAR(pad.AxisValue(0x8000), -c.reads, 1e-4);
  }
}

TEST(GamepadValues, ThresholdDecidesDownPressedAndReleasedForButtonsAndAxisHalves) {
  CGamepad pad(16, 4);
  const float none[16] = {}, still[4] = {};
  float half[16] = {};
  half[10] = 127.0f / 256.0f;
  pad.UpdateValues(half, still);
  EXPECT_FALSE(pad.ButtonDown(10));
  half[10] = 128.0f / 256.0f;
  pad.UpdateValues(half, still);
  EXPECT_TRUE(pad.ButtonDown(10));
  EXPECT_TRUE(pad.ButtonPressed(10));
  pad.UpdateValues(half, still);
  EXPECT_FALSE(pad.ButtonPressed(10));
  pad.UpdateValues(none, still);
  EXPECT_TRUE(pad.ButtonReleased(10));
  // The negative half of axis 1 as a button.
  const float left[4] = {0, -0.8f, 0, 0};
  pad.UpdateValues(none, left);
  EXPECT_TRUE(pad.ButtonPressed(0x1000 | 0x2000 | 1));
  EXPECT_FALSE(pad.ButtonDown(0x1000 | 1));
  EXPECT_NEAR(pad.ButtonValue(0x1000 | 0x2000 | 1), 0.8f, 1e-6);
  EXPECT_FALSE(pad.ButtonDown(-1));
  EXPECT_EQ(pad.AxisValue(99), 0.0f);
}

// ---- pads through the window layer --------------------------------------------------------
using PadEvent = std::pair<std::string, int>;  // event_type, pad_index

std::vector<PadEvent>* g_padEvents = nullptr;

std::vector<PadEvent> TakePadEvents() {
  std::vector<PadEvent> out;
  g_padEvents = &out;
  Async_ProcessRecords([](int32_t number) {
    if (number != 75) return;
    CDS_Map* map = DsMap_Get(AsyncEvent_CurrentMap);
    if (!map) return;
    RValue key;
    RValue_MakeUndefined(&key);
    RValue_SetString(&key, "event_type");
    const CDS_MapEntry* type = map->Find(&key);
    RValue_SetString(&key, "pad_index");
    const CDS_MapEntry* index = map->Find(&key);
    RValue_Free(&key);
    if (type && index)
      g_padEvents->emplace_back(RValue_GetCString(&type->value) ? RValue_GetCString(&type->value) : "",
                                int(RValue_ToReal(&index->value)));
  });
  g_padEvents = nullptr;
  return out;
}

void EnsureRegistered() {
  static bool done = false;
  if (!done) InitGamepadFunctions();
  done = true;
}

std::string CallText(const char* name, std::vector<RValue> args) {
  RValue r = testsupport::CallBuiltin(name, args);
  std::string s = RValue_GetCString(&r) ? RValue_GetCString(&r) : "<not a string>";
  RValue_Free(&r);
  for (RValue& a : args) RValue_Free(&a);
  return s;
}

RValue Str(const char* text) {
  RValue v;
  RValue_MakeUndefined(&v);
  RValue_SetString(&v, text);
  return v;
}

class PadTableTest : public InputTest {
protected:
  void SetUp() override {
    InputTest::SetUp();
    EnsureRegistered();
    Async_FreeAll();
    Gamepads_Create();
    Gamepads_FinishSetUp();
    TakePadEvents();
    // Controllers are read only while the game's window is the active one.
    win::InjectFocus(W(), true);
    win::PumpMessages();
  }
  void TearDown() override {
    Async_FreeAll();
    InputTest::TearDown();  // IO_End closes the pads and the device layer
  }
  // A device change as the window layer reports it: the main window's procedure rescans.
  void Pump() { win::PumpMessages(); }
};

TEST_F(PadTableTest, InjectedControllerConnectsReadsAndLeaves) {
  EXPECT_EQ(CallForReal("gamepad_get_device_count", {}), 12);
  win::PadInfo info;
  info.controller = true;
  info.type = win::PadType::Gamepad;
  info.name = "Test pad";
  const win::PadId id = win::InjectPadAttach(info);
  Pump();
  EXPECT_EQ(TakePadEvents(), (std::vector<PadEvent>{{"gamepad discovered", 0}}));
  EXPECT_EQ(CallForReal("gamepad_is_connected", {0}), 1);
  RValue zero;
  RValue_MakeReal(&zero, 0);
  EXPECT_EQ(CallText("gamepad_get_description", {zero}), "XInput STANDARD GAMEPAD");
  EXPECT_EQ(CallText("gamepad_get_guid", {zero}), "none");
  RValue far;
  RValue_MakeReal(&far, 99);
  EXPECT_EQ(CallText("gamepad_get_guid", {far}), "device index out of range");

  win::PadState s;
  s.layoutAxes[win::PAD_LEFT_X] = 0.1f;
  s.layoutAxes[win::PAD_LEFT_Y] = 0.6f;  // pushed down
  s.layoutButtons[win::PAD_A] = 1;
  win::InjectPadState(id, s);
  CallForReal("gamepad_set_axis_deadzone", {0, 0.15});
  Frame();
  EXPECT_EQ(CallForReal("gamepad_axis_value", {0, 32785}), 0.0);  // gp_axislh inside the dead zone
  EXPECT_GT(CallForReal("gamepad_axis_value", {0, 32786}), 0.5);  // gp_axislv: down is positive
  EXPECT_EQ(CallForReal("gamepad_button_check_pressed", {0, 32769}), 1);  // gp_face1
  EXPECT_EQ(CallForReal("gamepad_button_check", {0, 32781}), 0);  // gp_padu

  CallForReal("gamepad_set_vibration", {0, 0.25, 2});
  Frame();
  float left = 0, right = 0;
  ASSERT_TRUE(win::InjectedPadRumble(id, &left, &right));
  EXPECT_FLOAT_EQ(left, 0.25f);
  EXPECT_FLOAT_EQ(right, 1.0f);

  win::InjectPadDetach(id);
  Pump();
  EXPECT_EQ(TakePadEvents(), (std::vector<PadEvent>{{"gamepad lost", 0}}));
  EXPECT_EQ(CallForReal("gamepad_is_connected", {0}), 0);
  EXPECT_EQ(CallForReal("gamepad_axis_value", {0, 32786}), 0);
}

TEST_F(PadTableTest, JoystickTakesTheListMappingForItsGuidAndReadsAsTheStandardPad) {
  const std::string line = "0a0b0000000000000000000000000000,Mapped stick,platform:Linux,a:b2,b:b9,dpup:h0.1,leftx:a1,back:b0";
  ASSERT_EQ(GamepadMapping_ParseList(line.data(), line.size()), 1);
  win::PadInfo info;
  info.name = "Raw stick";
  info.guid[0] = 0x0a;
  info.guid[1] = 0x0b;
  info.buttons = 4;  // b9 is beyond the device: unmapped
  info.axes = 2;
  info.hats = 1;
  const win::PadId id = win::InjectPadAttach(info);
  Pump();
  win::PadState s;
  s.buttons[2] = 1;
  s.buttons[3] = 1;
  s.axes[0] = -0.5f;
  s.axes[1] = 0.75f;
  s.hats[0] = win::PAD_HAT_UP;
  win::InjectPadState(id, s);
  Frame();
  EXPECT_EQ(TakePadEvents(), (std::vector<PadEvent>{{"gamepad discovered", 4}}));
  RValue four;
  RValue_MakeReal(&four, 4);
  EXPECT_EQ(CallText("gamepad_get_description", {four}), "Mapped stick");
  RValue_MakeReal(&four, 4);
  EXPECT_EQ(CallText("gamepad_get_guid", {four}), "0a0b0000000000000000000000000000");
  EXPECT_EQ(CallForReal("gamepad_button_check", {4, 32769}), 1);   // a: raw button 2
  EXPECT_EQ(CallForReal("gamepad_button_check", {4, 32770}), 0);   // b: b9 unmapped
  EXPECT_EQ(CallForReal("gamepad_button_check", {4, 32781}), 1);   // dpup: the hat
  EXPECT_FLOAT_EQ(float(CallForReal("gamepad_axis_value", {4, 32785})), 0.75f);  // leftx: raw axis 1
  // The raw inputs no element used follow the 17 standard buttons and 4 axes.
  EXPECT_EQ(CallForReal("gamepad_button_count", {4}), 17 + 2);
  EXPECT_EQ(CallForReal("gamepad_button_check", {4, 18}), 1);  // raw button 3
  EXPECT_FLOAT_EQ(float(CallForReal("gamepad_axis_value", {4, 4})), -0.5f);  // raw axis 0
  // The pad's own mapping replaces the list's; what it prints parses back to it.
  RValue_MakeReal(&four, 4);
  EXPECT_EQ(CallText("gamepad_test_mapping", {four, Str("0a0b,Own,platform:Linux,a:b3,dpdown:h0.4,")}), "<not a string>");
  RValue_MakeReal(&four, 4);
  const std::string printed = CallText("gamepad_get_mapping", {four});
  EXPECT_EQ(printed, "0a0b,Own,platform:linux,a:b3,dpdown:h0.4,");
  RValue_MakeReal(&four, 4);
  CallText("gamepad_remove_mapping", {four});
  RValue_MakeReal(&four, 4);
  EXPECT_EQ(CallText("gamepad_get_mapping", {four}), "no mapping");
}

TEST_F(PadTableTest, HardwareMappingsFromTextAndEnvironmentAreListedNewestFirst) {
  setenv("SDL_GAMECONTROLLERCONFIG", "ee,From env,platform:Linux,a:b1", 1);
  Gamepads_Create();  // the list as a run starts it
  unsetenv("SDL_GAMECONTROLLERCONFIG");
  CallText("gamepad_add_hardware_mapping_from_string", {Str("ff,From code,a:b0")});
  const std::string all = CallText("gamepad_get_hardware_mappings", {});
  EXPECT_EQ(all.rfind("ff,From code,platform:linux,a:b0,\nee,From env,platform:linux,a:b1,\n", 0), 0u) << all;
  EXPECT_NE(all.find("8f0e1200000000000000504944564944,Acme,platform:Windows,a:b0,b:b1,x:b2,y:b3,"), std::string::npos);
}

// SDL's own virtual device, so the system path (SDL's events, opening, polling) runs.
TEST_F(PadTableTest, VirtualSystemPadAttachedAtRunTimeIsDiscovered) {
  ASSERT_TRUE(Gamepad_IsSupported()) << SDL_GetError();
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1);
  ASSERT_GE(index, 0) << SDL_GetError();
  Pump();
  const std::vector<PadEvent> events = TakePadEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "gamepad discovered");
  const int slot = events[0].second;
  EXPECT_EQ(CallForReal("gamepad_is_connected", {double(slot)}), 1);

  SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(j, nullptr);
  SDL_JoystickSetVirtualButton(j, 0, 1);  // a controller's A; a joystick's first button
  SDL_JoystickUpdate();
  Frame();
  EXPECT_EQ(CallForReal("gamepad_button_check", {double(slot), 32769}), 1);  // gp_face1

  SDL_JoystickDetachVirtual(index);
  Pump();
  EXPECT_EQ(TakePadEvents(), (std::vector<PadEvent>{{"gamepad lost", slot}}));
  EXPECT_EQ(CallForReal("gamepad_is_connected", {double(slot)}), 0);
}

}  // namespace
}  // namespace input_test
