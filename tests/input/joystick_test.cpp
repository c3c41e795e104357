// The legacy joystick: its builtins and the stage that turns the first joystick's stick
// and buttons into Mouse events, read from a device attached through the window layer.
#include <vector>

#include "core/rvalue.h"
#include "event_fixture.h"
#include "input/joystick.h"
#include "platform/pads.h"
#include "support/builtin_call.h"

namespace input_test {
namespace {

// Attaches a simulated pad through the window layer, sets its state and checks two readers of it:
// the joystick builtins, called by name, and JoystickEvents, which performs Mouse events on an
// instance. SetUp registers the builtins once per process, since the static flag outlives the
// fixture object made for each test. Both tests detach their pad at the end, so that the next one
// starts with no device.
class JoystickTest : public EventTest {
protected:
  void SetUp() override {
    EventTest::SetUp();
    static bool registered = false;
    if (!registered) Input_RegisterJoystickFunctions();
    registered = true;
  }
  win::PadId Attach() {
    win::PadInfo info;
    info.name = "Stick";
    info.buttons = 4;
    info.axes = 2;
    info.hats = 1;
    return win::InjectPadAttach(info);
  }
};

TEST_F(JoystickTest, BuiltinsReadTheFirstDevice) {
  EXPECT_EQ(CallForReal("joystick_exists", {1}), 0);
  // No device gives the same 101 and -1 as a centred stick and hat do after Attach, so
  // joystick_exists is what tells the two apart.
  EXPECT_EQ(CallForReal("joystick_direction", {1}), 101);
  EXPECT_EQ(CallForReal("joystick_pov", {1}), -1);
  const win::PadId id = Attach();
  EXPECT_EQ(CallForReal("joystick_exists", {1}), 1);
  EXPECT_EQ(CallForReal("joystick_exists", {2}), 0);
  EXPECT_EQ(CallForReal("joystick_buttons", {1}), 4);
  EXPECT_EQ(CallForReal("joystick_axes", {1}), 2);
  EXPECT_EQ(CallForReal("joystick_has_pov", {1}), 1);
  EXPECT_EQ(CallForReal("joystick_direction", {1}), 101);
  EXPECT_EQ(CallForReal("joystick_pov", {1}), -1);
  win::PadState s;
  s.axes[0] = -1.0f;
  s.axes[1] = -1.0f;
  s.buttons[2] = 1;
  s.hats[0] = win::PAD_HAT_RIGHT;
  win::InjectPadState(id, s);
  EXPECT_EQ(CallForReal("joystick_direction", {1}), 103);  // up-left
  EXPECT_EQ(CallForReal("joystick_pov", {1}), 90);
  // The builtin counts buttons from 1, so 3 reads buttons[2]; 33 has no button behind it and reads
  // 0.
  EXPECT_EQ(CallForReal("joystick_check_button", {1, 3}), 1);
  EXPECT_EQ(CallForReal("joystick_check_button", {1, 2}), 0);
  EXPECT_EQ(CallForReal("joystick_check_button", {1, 33}), 0);
  EXPECT_NEAR(CallForReal("joystick_xpos", {1}), -1.0, 1e-4);
  EXPECT_NEAR(CallForReal("joystick_zpos", {1}), 0.0, 1e-4);
  win::InjectPadDetach(id);
}

TEST_F(JoystickTest, StagePerformsDirectionAndButtonEventsEveryFrameWhileHeld) {
  MakeInstance(MakeObject({{EVENT_MOUSE, 16}, {EVENT_MOUSE, 17}, {EVENT_MOUSE, 21}, {EVENT_MOUSE, 22}, {EVENT_MOUSE, 23}}),
               100);
  const win::PadId id = Attach();
  JoystickEvents();
  EXPECT_TRUE(Take().empty());  // centred, nothing held
  win::PadState s;
  s.axes[0] = -1.0f;
  s.buttons[0] = s.buttons[2] = 1;
  win::InjectPadState(id, s);
  // The state is injected once, yet both passes perform the events. buttons[0] and buttons[2] give
  // 21 and 23, and the handlers for 17 and 22 stay silent.
  for (int frame = 0; frame < 2; ++frame) {
    JoystickEvents();
    EXPECT_EQ(Take(), (std::vector<Performed>{{100, EVENT_MOUSE, 16}, {100, EVENT_MOUSE, 21}, {100, EVENT_MOUSE, 23}}));
  }
  win::InjectPadDetach(id);
}

}  // namespace
}  // namespace input_test
