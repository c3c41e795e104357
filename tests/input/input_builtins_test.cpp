// The keyboard, mouse and device-mouse builtins, called by name as game code calls them.
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "input/input_builtins.h"
#include "input_fixture.h"
#include "support/builtin_call.h"

namespace input_test {
namespace {

// Drives the keyboard, mouse and device-mouse builtins by name and checks the numbers they give
// back. Input is injected through the fixture, a call to Frame turns it into the state the query
// builtins read, and the expectations follow. Two tables run the plain state queries before and
// after one press, and the single tests cover clearing, key maps, synthesised keys, the blocking
// waits and pointer positions. The run state is shared with the engine, so the fixture saves it
// and puts it back around a test.
constexpr int kA = 'A';

// The flag is static, so registration happens once per process however many tests run, and the
// builtins stay registered between tests.
void EnsureRegistered() {
  static bool done = false;
  if (done) return;
  done = true;
  Input_RegisterKeyboardMouseFunctions();
  Input_RegisterVirtualKeyboardFunctions();
  Input_RegisterIOFunctions();
  Input_RegisterVexaMouseFunctions();
  Input_RegisterDeviceMouseFunctions();
}

RValue Call(const char* name, std::vector<double> args) {
  std::vector<RValue> values = testsupport::RealArgs(args);
  return testsupport::CallBuiltin(name, values);
}

// The kind check is non-fatal: on a mismatch the test is marked failed under the builtin's name
// and still goes on with r.real. A builtin that may answer undefined therefore has to go through
// Call instead.
double Real(const char* name, std::vector<double> args) {
  RValue r = Call(name, std::move(args));
  EXPECT_EQ(r.Kind(), uint32_t(VALUE_NUMBER)) << name;
  return r.real;
}

class BuiltinTest : public InputTest {
protected:
  void SetUp() override {
    InputTest::SetUp();
    EnsureRegistered();
    savedRun_ = g_RunState;
  }
  // One test ends with quitReceived set. Without this restore, tests that run later in the same
  // process would start with the game already quitting.
  void TearDown() override {
    g_RunState = savedRun_;
    InputTest::TearDown();
  }
  RunState savedRun_;
};

// The key is a double because that is how the arguments are passed, which also lets a row hold -1
// or 1000.
struct CheckCase {
  const char* builtin;
  double key;
  double idle, aHeld;  // answers with nothing down, and in A's first frame
};
class KeyboardChecks : public BuiltinTest, public ::testing::WithParamInterface<CheckCase> {};
// The idle answer is read before anything is pressed, the second one after a single Frame, so A is
// both down and newly pressed at that point.
TEST_P(KeyboardChecks, AnswerForNoKeyAnyKeyOneKeyAndKeysOutOfRange) {
  const CheckCase& c = GetParam();
  EXPECT_EQ(Real(c.builtin, {c.key}), c.idle);
  Key(kScanA, true);
  Frame();
  EXPECT_EQ(Real(c.builtin, {c.key}), c.aHeld);
  Key(kScanA, false);
}
// Key 0 asks for "no key" and key 1 for "any key". With A down, keyboard_check(0) drops from 1 to
// 0, while keyboard_check_released(0) stays 1, because a press is not a release. Keys outside the
// range, such as -1, 256 and 1000, answer 0 rather than fail.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardChecks,
    ::testing::Values(CheckCase{"keyboard_check", 0, 1, 0}, CheckCase{"keyboard_check", 1, 0, 1},
                      CheckCase{"keyboard_check", kA, 0, 1}, CheckCase{"keyboard_check", 'B', 0, 0},
                      CheckCase{"keyboard_check", 256, 0, 0}, CheckCase{"keyboard_check_pressed", 0, 1, 0},
                      CheckCase{"keyboard_check_pressed", kA, 0, 1}, CheckCase{"keyboard_check_pressed", -1, 0, 0},
                      CheckCase{"keyboard_check_pressed", 300, 0, 0}, CheckCase{"keyboard_check_released", 0, 1, 1},
                      CheckCase{"keyboard_check_released", kA, 0, 0}, CheckCase{"keyboard_check_direct", kA, 0, 1},
                      CheckCase{"keyboard_check_direct", 1000, 0, 0}));

struct ButtonCase {
  const char* builtin;
  std::vector<double> args;
  double idle, leftHeld;
};
class MouseChecks : public BuiltinTest, public ::testing::WithParamInterface<ButtonCase> {};
TEST_P(MouseChecks, AnswerForAnyNoneOneButtonAndOutOfRange) {
  const ButtonCase& c = GetParam();
  EXPECT_EQ(Real(c.builtin, c.args), c.idle);
  Button(1, true);
  Frame();
  EXPECT_EQ(Real(c.builtin, c.args), c.leftHeld);
  Button(1, false);
}
// The numbering differs from the keyboard's: -1 is "any button" and 1 is the left one. Asking
// device 5 or the out-of-range device 10 for button 0, "none", gives 1 in both states, since the
// left press belongs to device 0.
INSTANTIATE_TEST_SUITE_P(
    Buttons, MouseChecks,
    ::testing::Values(ButtonCase{"mouse_check_button", {0}, 1, 0}, ButtonCase{"mouse_check_button", {-1}, 0, 1},
                      ButtonCase{"mouse_check_button", {1}, 0, 1}, ButtonCase{"mouse_check_button", {2}, 0, 0},
                      ButtonCase{"mouse_check_button", {4}, 0, 0}, ButtonCase{"mouse_check_button_pressed", {1}, 0, 1},
                      ButtonCase{"mouse_check_button_released", {1}, 0, 0},
                      ButtonCase{"device_mouse_check_button", {0, 1}, 0, 1},
                      ButtonCase{"device_mouse_check_button", {5, 0}, 1, 1},
                      ButtonCase{"device_mouse_check_button", {10, 0}, 1, 1},
                      ButtonCase{"Vexa_MouseCheckButtonPressed", {0, -1}, 0, 1}));

TEST_F(BuiltinTest, MouseClearAnyClearsTheThreeButtonsOfDeviceZeroOnly) {
  Key(kScanA, true);
  Button(1, true);
  Button(2, true);
  Button(3, true);
  Wheel(1);
  Frame();
  // No Frame follows, so the clear has to act on the current state at once. The key and the wheel
  // step from the same frame must survive it.
  Call("mouse_clear", {-1});
  EXPECT_EQ(Real("mouse_check_button", {-1}), 0);
  EXPECT_EQ(Real("mouse_check_button_pressed", {-1}), 0);
  EXPECT_EQ(Real("keyboard_check", {kA}), 1);
  EXPECT_EQ(Real("mouse_wheel_up", {}), 1);
  Key(kScanA, false);
  Button(1, false);
  Button(2, false);
  Button(3, false);
}

TEST_F(BuiltinTest, KeyboardClearAndIoClearForgetWhatIsHeld) {
  Key(kScanA, true);
  Frame();
  Call("keyboard_clear", {kA});
  EXPECT_EQ(Real("keyboard_check", {kA}), 0);
  // The release is injected after keyboard_clear has been checked, so the 0 above can't come from
  // the key going up.
  Key(kScanA, false);
  Button(2, true);
  Frame();
  Call("io_clear", {});
  EXPECT_EQ(Real("mouse_check_button", {2}), 0);
  Button(2, false);
}

// A code beyond the table, 400, maps to itself. The tap shows the map being applied to arriving
// input: physical A is seen as a press of 'B'. Unsetting takes no argument and brings A back to
// itself.
TEST_F(BuiltinTest, KeyMapsAreSetReadAndUnset) {
  Call("keyboard_set_map", {kA, 'B'});
  EXPECT_EQ(Real("keyboard_get_map", {kA}), 'B');
  EXPECT_EQ(Real("keyboard_get_map", {400}), 400);
  Tap(kScanA);
  Frame();
  EXPECT_EQ(Real("keyboard_check_pressed", {'B'}), 1);
  Call("keyboard_unset_map", {});
  EXPECT_EQ(Real("keyboard_get_map", {kA}), kA);
}

TEST_F(BuiltinTest, SynthesisedKeysArriveAsKeyMessages) {
  Call("keyboard_key_press", {kA});
  // The builtin doesn't change the key state directly. Its message must first be pumped and then
  // picked up by a Frame, and skipping either step would leave the check at 0.
  win::PumpMessages();
  Frame();
  EXPECT_EQ(Real("keyboard_check_pressed", {kA}), 1);
  Call("keyboard_key_release", {kA});
  win::PumpMessages();
  Frame();
  EXPECT_EQ(Real("keyboard_check_released", {kA}), 1);
  Call("keyboard_key_press", {16});  // the generic Shift stands for left Shift
  win::PumpMessages();
  Frame();
  EXPECT_EQ(Real("keyboard_check", {160}), 1);
  Call("keyboard_key_release", {16});
  win::PumpMessages();
}

TEST_F(BuiltinTest, KeyboardWaitReturnsOnAnyKeyDownEvenAnAutoRepeat) {
  Key(kScanA, true);
  Frame();
  // No pump here: the wait itself has to fetch the queued message. If it ignored repeats, this
  // call would not return.
  win::InjectKey(W(), kScanA, true, true);  // still held: the repeat arrives during the wait
  Call("keyboard_wait", {});
  EXPECT_EQ(IO_IncomingLastKey(), kA);
  // Tells the two ways out of the wait apart: it ended because of the key, not because the game
  // was quitting.
  EXPECT_FALSE(g_RunState.quitReceived);
  Key(kScanA, false);
}

TEST_F(BuiltinTest, MouseWaitReturnsOnAButtonAndWaitsEndWhenTheGameQuits) {
  // Button 2 goes down and up before the wait, so finding 3 as the last button afterwards shows
  // that the wait took in the injected press.
  IO_OnMouseDown(2, 0, 0);
  IO_OnMouseUp(2, 0, 0);
  win::InjectMouseButton(W(), 3, true, 1, 1);
  Call("mouse_wait", {});
  EXPECT_EQ(IO_IncomingLastButton(), 3);
  win::InjectMouseButton(W(), 3, false, 1, 1);
  // Nothing arrives, but the window closes: the wait must not outlive the game.
  win::PostQuitMessage(0);
  Call("keyboard_wait", {});
  EXPECT_TRUE(g_RunState.quitReceived);
}

TEST_F(BuiltinTest, DevicePositionsAndTheirGuiConversion) {
  Move(33, 44);
  Frame();
  EXPECT_EQ(Real("device_mouse_raw_x", {0}), 33);
  EXPECT_EQ(Real("device_mouse_raw_y", {0}), 44);
  EXPECT_EQ(Real("device_mouse_raw_x", {10}), 0);
  EXPECT_EQ(Real("Vexa_MouseXRaw", {-1}), 0);
  EXPECT_EQ(Real("device_mouse_x", {0}), 33);  // no views: the room is the window
  EXPECT_EQ(Real("device_mouse_y", {12}), 0);
  EXPECT_EQ(Real("device_mouse_x_to_gui", {0}), 33);
  EXPECT_EQ(Real("device_mouse_y_to_gui", {0}), 44);
  // Uses Call because the GUI conversion answers undefined for a bad device, unlike the raw and
  // room positions, which answer 0.
  EXPECT_EQ(Call("device_mouse_x_to_gui", {10}).Kind(), uint32_t(VALUE_UNDEFINED));
}

TEST_F(BuiltinTest, BuiltinsWithoutAResultLeaveItUndefined) {
  for (const char* name : {"keyboard_virtual_hide", "keyboard_virtual_status", "io_handle", "keyboard_unset_map"})
    EXPECT_EQ(Call(name, {}).Kind(), uint32_t(VALUE_UNDEFINED)) << name;
  EXPECT_EQ(Call("keyboard_virtual_show", {0, 0, 0, 0}).Kind(), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(Call("device_mouse_dbclick_enable", {}).Kind(), uint32_t(VALUE_UNDEFINED));
}

}  // namespace
}  // namespace input_test
