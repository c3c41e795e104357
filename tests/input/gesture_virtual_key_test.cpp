// Touch gestures recognised from fingers that arrive through the window layer, and virtual
// keys hit by the pointers of the frame's snapshot.
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/constant.h"
#include "core/ini_text.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "event_fixture.h"
#include "input/gesture.h"
#include "input/input.h"
#include "input/virtual_keys.h"
#include "scene/var_builtin.h"
#include "support/builtin_call.h"

namespace input_test {
namespace {

double MapReal(int32_t mapIndex, const char* name) {
  CDS_Map* map = DsMap_Get(mapIndex);
  if (!map) return -12345;
  RValue key;
  RValue_MakeUndefined(&key);
  RValue_SetString(&key, name);
  const CDS_MapEntry* e = map->Find(&key);
  RValue_Free(&key);
  return e ? RValue_ToReal(&e->value) : -12345;
}

void EnsureRegistered() {
  static bool done = false;
  if (!done) {
    Input_RegisterVirtualKeyFunctions();
    Input_RegisterGestureFunctions();
  }
  done = true;
}

struct Seen {
  int32_t number;
  double rawX, rawDiffX, rawStartX, isFlick, relativeScale, tapCount;
};

class GestureTest : public EventTest {
protected:
  void SetUp() override {
    EventTest::SetUp();
    EnsureRegistered();
    Gestures_Free();
    seen_ = &seen;
    g_onEvent = [](CInstance*) {
      seen_->push_back({g_Event.number, MapReal(g_Event.dataMap, "rawposX"), MapReal(g_Event.dataMap, "rawdiffX"),
                        MapReal(g_Event.dataMap, "rawstartposX"), MapReal(g_Event.dataMap, "isflick"),
                        MapReal(g_Event.dataMap, "relativescale"),
                        MapReal(g_Event.dataMap, "tapcount")});
    };
  }
  void TearDown() override {
    Gestures_Free();
    EventTest::TearDown();
  }
  void Touch(win::TouchPhase phase, int x, int y, int64_t finger = 7) {
    win::InjectTouch(W(), finger, phase, x, y);
    win::PumpMessages();
  }
  // One frame as the runner's: the input snapshot, then the gesture stage.
  void GestureFrame() {
    Frame();
    GestureEvents();
  }
  std::vector<Seen> seen;
  static inline std::vector<Seen>* seen_ = nullptr;
};

TEST_F(GestureTest, TouchDragOf200PixelsOverTenFramesStartsDragsAndEnds) {
  const int32_t object = MakeObject({{EVENT_GESTURE, GESTURE_DRAG_START},
                                     {EVENT_GESTURE, GESTURE_DRAGGING},
                                     {EVENT_GESTURE, GESTURE_DRAG_END},
                                     {EVENT_GESTURE, GESTURE_TAP},
                                     {EVENT_GESTURE, GESTURE_GLOBAL + GESTURE_DRAG_START}});
  // Its 10 x 10 box holds the start point only; gestures reach their targets by id.
  Instance_Register(MakeInstance(object, 100, 0, 0));
  Touch(win::TOUCH_DOWN, 5, 5);
  GestureFrame();
  for (int step = 1; step <= 10; ++step) {
    Touch(win::TOUCH_MOVE, 5 + 20 * step, 5);
    GestureFrame();
  }
  Touch(win::TOUCH_UP, 205, 5);
  GestureFrame();
  GestureFrame();  // nothing more once the drag has ended

  // 20 pixels a frame is past the drag distance (0.1 inch, 9.6 pixels): the first move
  // starts the drag at the press point, each later move is one Dragging step.
  std::string numbers;
  for (const Seen& s : seen) numbers += std::to_string(s.number) + " ";
  ASSERT_EQ(seen.size(), 1u + 1u + 9u + 1u) << numbers;
  EXPECT_EQ(seen[0].number, GESTURE_DRAG_START);
  EXPECT_EQ(seen[0].rawX, 5);
  EXPECT_EQ(seen[0].rawDiffX, 0);
  EXPECT_EQ(seen[1].number, GESTURE_GLOBAL + GESTURE_DRAG_START);
  for (size_t i = 2; i < 11; ++i) {
    EXPECT_EQ(seen[i].number, GESTURE_DRAGGING);
    EXPECT_EQ(seen[i].rawX, 5 + 20 * double(i));  // moved off the instance, still its drag
    EXPECT_EQ(seen[i].rawDiffX, 20);
    EXPECT_EQ(seen[i].rawStartX, 5);
  }
  EXPECT_EQ(seen[11].number, GESTURE_DRAG_END);
  EXPECT_EQ(seen[11].rawX, 205);
  EXPECT_EQ(seen[11].rawStartX, 5);
  // The last 20 pixels took far less than a tenth of a second: a flick.
  EXPECT_EQ(seen[11].isFlick, 1);
}

TEST_F(GestureTest, QuickClickIsOneTapInTheFrameOfTheRelease) {
  Instance_Register(
      MakeInstance(MakeObject({{EVENT_GESTURE, GESTURE_TAP}, {EVENT_GESTURE, GESTURE_GLOBAL + GESTURE_TAP}}), 100));
  Move(5, 5);
  Button(1, true, 5, 5);
  GestureFrame();
  EXPECT_TRUE(seen.empty());
  Button(1, false, 5, 5);
  GestureFrame();
  std::string numbers;
  for (const Seen& s : seen) numbers += std::to_string(s.number) + " ";
  ASSERT_EQ(seen.size(), 2u) << numbers;
  EXPECT_EQ(seen[0].number, GESTURE_TAP);
  EXPECT_EQ(MapReal(-1, "tapcount"), -12345);  // the map is gone with the dispatch
  EXPECT_EQ(seen[1].number, GESTURE_GLOBAL + GESTURE_TAP);
}

TEST_F(GestureTest, TwoQuickClicksCountTwoTapsThenADoubleTap) {
  CallForReal("gesture_double_tap_time", {5.0});  // a slow machine still counts as quick
  Instance_Register(MakeInstance(
      MakeObject({{EVENT_GESTURE, GESTURE_TAP}, {EVENT_GESTURE, GESTURE_DOUBLE_TAP}}), 100));
  Move(5, 5);
  Button(1, true, 5, 5);
  GestureFrame();
  Button(1, false, 5, 5);
  GestureFrame();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].number, GESTURE_TAP);
  EXPECT_EQ(seen[0].tapCount, 1);
  Button(1, true, 6, 5);
  GestureFrame();
  Button(1, false, 6, 5);
  GestureFrame();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].number, GESTURE_TAP);
  EXPECT_EQ(seen[1].tapCount, 2);
  EXPECT_EQ(seen[2].number, GESTURE_DOUBLE_TAP);
}

TEST_F(GestureTest, FingerMovingAwayFromAStillOneIsAPinchOut) {
  MakeInstance(MakeObject({{EVENT_GESTURE, GESTURE_GLOBAL + GESTURE_PINCH_START},
                           {EVENT_GESTURE, GESTURE_GLOBAL + GESTURE_PINCH_IN},
                           {EVENT_GESTURE, GESTURE_GLOBAL + GESTURE_PINCH_OUT},
                           {EVENT_GESTURE, GESTURE_GLOBAL + GESTURE_PINCH_END}}),
               100);
  Touch(win::TOUCH_DOWN, 100, 100, 1);
  Touch(win::TOUCH_DOWN, 196, 100, 2);  // one inch apart
  GestureFrame();
  Touch(win::TOUCH_MOVE, 244, 100, 2);  // half an inch away: past the pinch distance
  GestureFrame();
  Touch(win::TOUCH_MOVE, 292, 100, 2);
  GestureFrame();
  Touch(win::TOUCH_MOVE, 388, 100, 2);
  GestureFrame();
  Touch(win::TOUCH_UP, 388, 100, 2);
  GestureFrame();
  Touch(win::TOUCH_UP, 100, 100, 1);
  GestureFrame();
  std::string numbers;
  for (const Seen& s : seen) numbers += std::to_string(s.number) + " ";
  ASSERT_EQ(seen.size(), 3u) << numbers;
  EXPECT_EQ(seen[0].number, GESTURE_GLOBAL + GESTURE_PINCH_START);
  EXPECT_EQ(seen[0].relativeScale, 1);
  // From two inches apart to three: the distance grew by half.
  EXPECT_EQ(seen[1].number, GESTURE_GLOBAL + GESTURE_PINCH_OUT);
  EXPECT_NEAR(seen[1].relativeScale, 1.5, 1e-5);
  EXPECT_EQ(seen[2].number, GESTURE_GLOBAL + GESTURE_PINCH_END);
}

TEST_F(GestureTest, SecondFingerIsTouchDeviceOne) {
  Touch(win::TOUCH_DOWN, 5, 5, 1);
  Touch(win::TOUCH_DOWN, 50, 60, 2);
  Frame();
  EXPECT_TRUE(IO_ButtonDown(1, 0));
  EXPECT_TRUE(IO_ButtonDown(1, 1));
  EXPECT_EQ(IO_MouseWindowX(1), 50);
  EXPECT_EQ(IO_MouseWindowY(1), 60);
  Touch(win::TOUCH_UP, 50, 60, 2);
  Frame();
  EXPECT_FALSE(IO_ButtonDown(1, 1));
  EXPECT_TRUE(IO_ButtonDown(1, 0));
  Touch(win::TOUCH_UP, 5, 5, 1);
}

// ---- virtual keys -------------------------------------------------------------------------
class VirtualKeyTest : public InputTest {
protected:
  void SetUp() override {
    InputTest::SetUp();
    EnsureRegistered();
  }
  // As the run loop: the pointers' snapshot is taken before the frame starts. Presses
  // come with the mouse's move there, as a device sends them.
  void Frame() {
    IO_CopyStateToPrevious();
    InputTest::Frame();
  }
};

TEST_F(VirtualKeyTest, HeldPointerPressesHoldsThenReleasesTheKey) {
  EXPECT_EQ(CallForReal("virtual_key_add", {0, 0, 100, 100, 'Z'}), 1);
  Move(50, 50);
  Button(1, true, 50, 50);
  Frame();
  EXPECT_TRUE(Keyboard_CheckPressed('Z'));
  Frame();
  EXPECT_FALSE(Keyboard_CheckPressed('Z'));
  EXPECT_TRUE(Keyboard_Check('Z'));
  Button(1, false, 50, 50);
  Frame();
  EXPECT_TRUE(Keyboard_CheckReleased('Z'));
  Frame();
  EXPECT_FALSE(Keyboard_CheckReleased('Z'));
  EXPECT_FALSE(Keyboard_Check('Z'));
}

TEST_F(VirtualKeyTest, HandlesPoolLimitsAndRoomEnd) {
  for (int i = 1; i <= 33; ++i) ASSERT_EQ(CallForReal("virtual_key_add", {200, 0, 10, 10, 'Q'}), i);
  // Handle 33 never reacts: only the first 32 entries can be hit.
  EXPECT_EQ(CallForReal("virtual_key_add", {0, 0, 100, 100, 'Z'}), 34);
  Move(50, 50);
  Button(1, true, 50, 50);
  Frame();
  EXPECT_FALSE(Keyboard_CheckPressed('Z'));
  Button(1, false, 50, 50);
  for (int i = 35; i <= 128; ++i) ASSERT_EQ(CallForReal("virtual_key_add", {0, 0, 1, 1, 'Q'}), i);
  EXPECT_EQ(CallForReal("virtual_key_add", {0, 0, 1, 1, 'Q'}), -1);
  CallForReal("virtual_key_hide", {0});  // "Illegal virtual key handle", nothing else
  CallForReal("virtual_key_delete", {5});
  EXPECT_EQ(CallForReal("virtual_key_add", {0, 0, 1, 1, 'Q'}), 5);
  VirtualKey_FreeAll();
  EXPECT_EQ(CallForReal("virtual_key_add", {0, 0, 1, 1, 'Q'}), 1);
}

TEST_F(VirtualKeyTest, IniButtonsDriveKeysAndMouseButtons) {
  const std::string text =
      "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=3\nTEXTURE=pad.png\n"
      "[IO_BUTTON_0]\nX=0\nY=0\nW=10\nH=10\nKEY=VK_left\n"
      "[IO_BUTTON_1]\nX=20\nY=0\nW=10\nH=10\nKEY=a\n"
      "[IO_BUTTON_2]\nX=40\nY=0\nW=10\nH=10\nKEY=MB_LEFT\nBUTTON=MB_RIGHT\n";
  IniText ini;
  ini.Parse(text.data(), text.size());
  // The key names are builtin constants; the test makes the table when start-up has not.
  const bool madeConstants = !Code_Constant_Find("vk_left");
  if (madeConstants) Code_Constant_InitBuiltins(true, false);
  VirtualKey_LoadIni(ini);
  Move(5, 5);
  Button(1, true, 5, 5);
  Frame();
  EXPECT_TRUE(Keyboard_CheckPressed(37));
  Button(1, false, 5, 5);
  Move(25, 5);
  Button(1, true, 25, 5);
  Frame();
  EXPECT_TRUE(Keyboard_CheckPressed(97));
  Button(1, false, 25, 5);
  Move(45, 5);
  Button(1, true, 45, 5);
  Frame();
  EXPECT_TRUE(IO_ButtonPressed(2, 0));
  Button(1, false, 45, 5);
  if (madeConstants) Code_Constant_Free();
}

TEST_F(VirtualKeyTest, GestureSettingsReadBackInSeconds) {
  CallForReal("gesture_double_tap_time", {0.3});
  EXPECT_DOUBLE_EQ(CallForReal("gesture_get_double_tap_time", {}), 0.3);
  EXPECT_DOUBLE_EQ(CallForReal("gesture_get_drag_time", {}), 0.16);
  Gestures_Free();
  EXPECT_DOUBLE_EQ(CallForReal("gesture_get_double_tap_time", {}), 0.1);
}

}  // namespace
}  // namespace input_test
