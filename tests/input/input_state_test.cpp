// The input state: what the window's messages leave in the frame copy, frame by frame.
#include <string>

#include "input_fixture.h"

namespace input_test {
namespace {

// The tests send input through the fixture's window or straight to the IO_On callbacks, call Frame
// to merge it into the frame copy, and check what the getters then answer. Setters and clears have
// to reach both copies, so several tests call Frame again to see that the next merge doesn't undo
// them. Reading a pressed, released or wheel flag counts as asking about it, and a flag nobody
// asked about is carried to the next frame.
constexpr int kA = 'A', kB = 'B';

TEST_F(InputTest, AKeyDownAndUpBetweenFramesIsPressedAndReleasedButNotHeld) {
  Frame();
  // Both messages arrive before one merge, so the press and the release show together while held,
  // which follows the last message, is off.
  Tap(kScanA);
  Frame();
  EXPECT_TRUE(IO_KeyPressed(kA));
  EXPECT_TRUE(IO_KeyReleased(kA));
  EXPECT_FALSE(IO_KeyDown(kA));
  EXPECT_EQ(IO_GetLastKey(), kA);
  Frame();
  EXPECT_FALSE(IO_KeyPressed(kA));
  EXPECT_FALSE(IO_KeyReleased(kA));
}

TEST_F(InputTest, AHeldKeyIsPressedInItsFirstFrameOnlyAndReleasedWhenItGoesUp) {
  Key(kScanA, true);
  Frame();
  EXPECT_TRUE(IO_KeyDown(kA));
  EXPECT_TRUE(IO_KeyPressed(kA));
  EXPECT_EQ(IO_GetKey(), kA);
  Frame();
  EXPECT_TRUE(IO_KeyDown(kA));
  EXPECT_FALSE(IO_KeyPressed(kA));
  Key(kScanA, false);
  Frame();
  EXPECT_FALSE(IO_KeyDown(kA));
  EXPECT_TRUE(IO_KeyReleased(kA));
  EXPECT_EQ(IO_GetKey(), 0);
  EXPECT_EQ(IO_GetLastKey(), kA);
}

TEST_F(InputTest, AutoRepeatNeverPressesButStillSetsTheKeys) {
  // Called directly and without a first press, so that the repeat alone has to set the held,
  // current and last key.
  IO_OnKeyDown(kA, true);
  Frame();
  EXPECT_TRUE(IO_KeyDown(kA));
  EXPECT_FALSE(IO_KeyPressed(kA));
  EXPECT_EQ(IO_GetKey(), kA);
  EXPECT_EQ(IO_GetLastKey(), kA);
  IO_OnKeyUp(kA);
}

TEST_F(InputTest, ReleasingTheCurrentKeyMakesTheEarlierHeldKeyCurrentAgain) {
  Key(kScanA, true);
  Key(kScanB, true);
  Frame();
  EXPECT_EQ(IO_GetKey(), kB);
  // With B up, the current key falls back to A, which is still held; it reaches 0 only when A goes
  // up too.
  Key(kScanB, false);
  Frame();
  EXPECT_EQ(IO_GetKey(), kA);
  Key(kScanA, false);
  Frame();
  EXPECT_EQ(IO_GetKey(), 0);
}

// A click shorter than a frame (a touchpad's tap sends the press and the release at once)
// is a click: pressed and held in the frame it is merged in, released in the next.
class ShortClick : public InputTest, public ::testing::WithParamInterface<int> {};
// Unlike a key tap, a click puts its release off by one merge, so code that polls the held state
// still sees it. The last button outlives the click, while the current one drops to 0 with the
// release.
TEST_P(ShortClick, ADownAndUpBetweenTwoFramesIsPressedThenReleased) {
  const int b = GetParam();
  Frame();
  Button(b, true);
  Button(b, false);
  Frame();
  EXPECT_TRUE(IO_ButtonPressed(b, 0));
  EXPECT_TRUE(IO_ButtonDown(b, 0));
  EXPECT_FALSE(IO_ButtonReleased(b, 0));
  EXPECT_EQ(IO_MouseButton(0), b);
  EXPECT_EQ(IO_MouseLastButton(0), b);
  Frame();
  EXPECT_FALSE(IO_ButtonPressed(b, 0));
  EXPECT_FALSE(IO_ButtonDown(b, 0));
  EXPECT_TRUE(IO_ButtonReleased(b, 0));
  EXPECT_EQ(IO_MouseButton(0), 0);
  EXPECT_EQ(IO_MouseLastButton(0), b);
  Frame();
  EXPECT_FALSE(IO_ButtonReleased(b, 0));
}
INSTANTIATE_TEST_SUITE_P(Buttons, ShortClick, ::testing::Values(1, 2, 3));

TEST_F(InputTest, DownAgainBeforeTheFrameKeepsTheButtonHeld) {
  Frame();
  Button(1, true);
  Button(1, false);
  // The second down has to cancel the release that the first pair left waiting; otherwise the
  // second Frame would report a release while the button is still down.
  Button(1, true);
  Frame();
  EXPECT_TRUE(IO_ButtonPressed(1, 0));
  EXPECT_TRUE(IO_ButtonDown(1, 0));
  Frame();
  EXPECT_TRUE(IO_ButtonDown(1, 0));
  EXPECT_FALSE(IO_ButtonReleased(1, 0));
  Button(1, false);
  Frame();
  EXPECT_TRUE(IO_ButtonReleased(1, 0));
  EXPECT_FALSE(IO_ButtonDown(1, 0));
}

// A touch counts as button 1 of the device with its number, here device 2, and its release waits
// one merge as a short click's does.
TEST_F(InputTest, AFingerTapShorterThanAFrameIsPressedThenReleased) {
  Frame();
  IO_OnTouch(2, IO_TOUCH_DOWN, 30, 40);
  IO_OnTouch(2, IO_TOUCH_UP, 30, 40);
  Frame();
  EXPECT_TRUE(IO_ButtonPressed(1, 2));
  EXPECT_TRUE(IO_ButtonDown(1, 2));
  EXPECT_FALSE(IO_ButtonReleased(1, 2));
  Frame();
  EXPECT_FALSE(IO_ButtonPressed(1, 2));
  EXPECT_FALSE(IO_ButtonDown(1, 2));
  EXPECT_TRUE(IO_ButtonReleased(1, 2));
}

// A frame that ended before its keyboard and mouse stages (a room change asked for early
// in it) leaves its presses and releases to the next frame; what the game already asked
// about is not given twice.
TEST_F(InputTest, PressesAFrameNeverAskedAboutGoToTheNextFrame) {
  Frame();
  Tap(kScanA);
  Key(kScanB, true);
  Button(2, true);
  Button(2, false);
  Wheel(1);
  Frame();  // nothing asks: the frame ended before its stages
  Frame();
  EXPECT_TRUE(IO_KeyPressed(kA));
  EXPECT_TRUE(IO_KeyReleased(kA));
  EXPECT_TRUE(IO_KeyPressed(kB));
  EXPECT_TRUE(IO_KeyDown(kB));
  EXPECT_TRUE(IO_ButtonPressed(2, 0));
  EXPECT_TRUE(IO_ButtonReleased(2, 0));  // the click's release, due in this frame anyway
  EXPECT_TRUE(IO_WheelUp(0));
  Frame();
  EXPECT_FALSE(IO_KeyPressed(kA));
  EXPECT_FALSE(IO_KeyReleased(kA));
  EXPECT_FALSE(IO_KeyPressed(kB));
  EXPECT_FALSE(IO_ButtonPressed(2, 0));
  EXPECT_FALSE(IO_WheelUp(0));
  // Asked about in its frame: not repeated, while the release nobody asked about follows.
  Tap(kScanA);
  Frame();
  EXPECT_TRUE(Keyboard_CheckPressed(kA));
  Frame();
  EXPECT_FALSE(IO_KeyPressed(kA));
  EXPECT_TRUE(IO_KeyReleased(kA));
  Key(kScanB, false);
}

TEST_F(InputTest, AHeldButtonIsPressedOnceAndItsPointerRecordFollows) {
  Move(40, 30);
  Button(1, true, 40, 30);
  Frame();
  EXPECT_TRUE(IO_ButtonPressed(1, 0));
  EXPECT_TRUE(IO_ButtonDown(1, 0));
  EXPECT_EQ(IO_MouseButton(0), 1);
  EXPECT_EQ(IO_MouseWindowX(0), 40);
  EXPECT_EQ(IO_MouseWindowY(0), 30);
  EXPECT_EQ(IO_Pointers()[0].flags, 0x80000003u);
  IO_CopyStateToPrevious();
  EXPECT_EQ(IO_PointerSnapshot()[0].x, 40);
  Frame();
  EXPECT_FALSE(IO_ButtonPressed(1, 0));
  EXPECT_TRUE(IO_ButtonDown(1, 0));
  Button(1, false, 41, 31);
  // The pointer record reads 0 as soon as the up message is pumped, with no Frame between.
  EXPECT_EQ(IO_Pointers()[0].flags, 0u);
  Frame();
  EXPECT_TRUE(IO_ButtonReleased(1, 0));
}

TEST_F(InputTest, TheWheelLastsOneFrame) {
  Wheel(1);
  Frame();
  EXPECT_TRUE(IO_WheelUp(0));
  EXPECT_FALSE(IO_WheelDown(0));
  Wheel(-2);
  Frame();
  EXPECT_FALSE(IO_WheelUp(0));
  EXPECT_TRUE(IO_WheelDown(0));
  Frame();
  EXPECT_FALSE(IO_WheelDown(0));
}

TEST_F(InputTest, LeftShiftIsHeldFromTheMessageAndFromTheKeyStatePressedOnce) {
  Key(kScanLShift, true);
  Frame();
  EXPECT_TRUE(IO_KeyDown(16));
  EXPECT_TRUE(IO_KeyDown(160));
  EXPECT_TRUE(IO_KeyPressed(160));
  Frame();
  EXPECT_TRUE(IO_KeyDown(160));
  EXPECT_FALSE(IO_KeyPressed(160));
  Key(kScanLShift, false);
  Frame();
  EXPECT_FALSE(IO_KeyDown(160));
  EXPECT_TRUE(IO_KeyReleased(160));
  EXPECT_FALSE(IO_KeyDown(16));
}

TEST_F(InputTest, LosingTheFocusEmptiesKeysAndTheMouse) {
  Key(kScanA, true);
  Button(2, true);
  Frame();
  ASSERT_TRUE(IO_KeyDown(kA));
  win::InjectFocus(W(), false);
  win::PumpMessages();
  // No Frame has run since the focus message, so these show that the frame copy itself was
  // emptied; the checks after the next Frame show the same for the incoming copy.
  EXPECT_FALSE(IO_KeyDown(kA));
  EXPECT_FALSE(IO_ButtonDown(2, 0));
  EXPECT_EQ(IO_GetKey(), 0);
  Frame();
  EXPECT_FALSE(IO_KeyDown(kA));
  EXPECT_FALSE(IO_ButtonDown(2, 0));
  EXPECT_EQ(IO_MouseLastButton(0), 0);
}

TEST_F(InputTest, AMappedAwayKeyReachesNoArray) {
  // 300 lies outside the 256 key codes, so the tap sets no flag and leaves the last key at 0.
  IO_SetKeyMap(kA, 300);
  Tap(kScanA);
  Frame();
  EXPECT_FALSE(IO_KeyPressed(kA));
  EXPECT_EQ(IO_GetLastKey(), 0);
  IO_SetKeyMap(kA, kB);
  Tap(kScanA);
  Frame();
  EXPECT_TRUE(IO_KeyPressed(kB));
  EXPECT_EQ(IO_GetKeyMap(kA), uint32_t(kB));
  EXPECT_EQ(IO_GetKeyMap(999), 999u);
  IO_ResetKeyMap();
  EXPECT_EQ(IO_GetKeyMap(kA), uint32_t(kA));
}

// ---- the keyboard string ------------------------------------------------------------------
TEST_F(InputTest, TypedTextGrowsTheStringAndBackspaceShrinksIt) {
  Text("hé€😀");
  Frame();
  EXPECT_STREQ(IO_GetKeyboardString(), "hé€😀");
  EXPECT_EQ(IO_GetLastChar(), 0x1F600u);
  Tap(kScanBackspace);
  Tap(kScanEnter);  // a control character: only the last character changes
  Frame();
  EXPECT_STREQ(IO_GetKeyboardString(), "hé€");
  EXPECT_EQ(IO_GetLastChar(), 13u);
}

TEST_F(InputTest, BackspaceOnAnEmptyStringOnlySetsTheLastCharacter) {
  IO_OnChar(8);
  Frame();
  EXPECT_STREQ(IO_GetKeyboardString(), "");
  EXPECT_EQ(IO_GetLastChar(), 8u);
}

TEST_F(InputTest, TheStringRestartsFromItsLastCharacterWhenFull) {
  // The typed string holds 1,023 characters. The next one drops the text but for its last
  // character, so b and then c remain.
  for (int i = 0; i < 1022; ++i) IO_OnChar('a');
  IO_OnChar('b');  // the 1,023rd
  Frame();
  EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), 1023u);
  IO_OnChar('c');
  Frame();
  EXPECT_STREQ(IO_GetKeyboardString(), "bc");
}

struct StringCase {
  const char* in;
  const char* out;
};
class KeyboardStringSet : public InputTest, public ::testing::WithParamInterface<StringCase> {};
TEST_P(KeyboardStringSet, DecodesWhatItCanAndNeverReadsPastTheText) {
  IO_SetKeyboardString(GetParam().in);
  EXPECT_STREQ(IO_GetKeyboardString(), GetParam().out);
  // The incoming copy has it too: the next merge keeps it.
  Frame();
  EXPECT_STREQ(IO_GetKeyboardString(), GetParam().out);
}
// E2 82 begins a three-byte character that the text ends in, and FF can't begin a character at
// all. Each becomes one U+FFFD, which is EF BF BD in UTF-8, and the x after FF is kept.
INSTANTIATE_TEST_SUITE_P(Texts, KeyboardStringSet,
                         ::testing::Values(StringCase{nullptr, ""}, StringCase{"", ""}, StringCase{"abc", "abc"},
                                           StringCase{"ä\xE2\x82", "ä\xEF\xBF\xBD"},
                                           StringCase{"\xFFx", "\xEF\xBF\xBDx"}));

// The setter's limit is one character above the 1,023 that typing reaches.
TEST_F(InputTest, SettingTheStringKeepsAtMost1024Characters) {
  std::string big(2000, 'z');
  IO_SetKeyboardString(big.c_str());
  EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1024, 'z'));
}

// ---- setters and clears --------------------------------------------------------------------
TEST_F(InputTest, SettersStoreOnlyWhatTheyAccept) {
  IO_SetKey(65);
  EXPECT_EQ(IO_GetKey(), 65);
  // Key codes run from 0 to 255; a value on either side is ignored and leaves 65 in place.
  IO_SetKey(256);
  IO_SetKey(-1);
  EXPECT_EQ(IO_GetKey(), 65);
  IO_SetMouseButton(2, 0);
  // Buttons 0 and 4 and device 10 are refused, so device 0 keeps button 2 and reading device 10
  // gives 0.
  IO_SetMouseButton(0, 0);
  IO_SetMouseButton(4, 0);
  IO_SetMouseButton(1, 10);
  EXPECT_EQ(IO_MouseButton(0), 2);
  EXPECT_EQ(IO_MouseButton(10), 0);
  IO_SetMouseLastButton(3, 9);
  EXPECT_EQ(IO_MouseLastButton(9), 3);
  IO_SetLastChar(char(0xE9));  // one byte, sign-extended
  EXPECT_EQ(IO_GetLastChar(), 0xFFFFFFE9u);
  IO_SetLastKey(70);
  EXPECT_EQ(IO_GetLastKey(), 70);
  // The setter writes the incoming copy too; otherwise the next merge would bring the older key
  // back.
  EXPECT_EQ(IO_IncomingLastKey(), 70);
}

TEST_F(InputTest, IoClearEmptiesKeysStringAndDeviceZero) {
  Key(kScanA, true);
  Text("xy");
  Button(3, true);
  Wheel(1);
  Frame();
  IO_Clear();
  EXPECT_FALSE(IO_KeyDown(kA));
  EXPECT_FALSE(IO_KeyPressed(kA));
  EXPECT_STREQ(IO_GetKeyboardString(), "");
  EXPECT_FALSE(IO_ButtonDown(3, 0));
  EXPECT_FALSE(IO_WheelUp(0));
  EXPECT_EQ(IO_MouseLastButton(0), 0);
  // The incoming copy was emptied too: the next merge brings nothing back.
  Frame();
  EXPECT_FALSE(IO_KeyDown(kA));
  EXPECT_FALSE(IO_ButtonDown(3, 0));
  EXPECT_STREQ(IO_GetKeyboardString(), "");
  Key(kScanA, false);
}

TEST_F(InputTest, ClearingOneKeyOrButtonLeavesTheOthers) {
  Key(kScanA, true);
  Key(kScanB, true);
  Button(1, true);
  Button(2, true);
  Frame();
  IO_ClearKey(kA);
  IO_ClearKey(300);
  IO_ClearButton(1, 0);
  IO_ClearButton(4, 0);
  // This merge runs with both keys and both buttons still down, so A and button 1 stay clear only
  // if the incoming copy was cleared as well.
  Frame();
  EXPECT_FALSE(IO_KeyDown(kA));
  EXPECT_TRUE(IO_KeyDown(kB));
  EXPECT_FALSE(IO_ButtonDown(1, 0));
  EXPECT_TRUE(IO_ButtonDown(2, 0));
  Key(kScanA, false);
  Key(kScanB, false);
}

struct RangeCase {
  int button, device;
};
class OutOfRange : public InputTest, public ::testing::WithParamInterface<RangeCase> {};
TEST_P(OutOfRange, ButtonsAndDevicesOutsideTheirRangesReadFalse) {
  Button(1, true);
  Frame();
  EXPECT_FALSE(IO_ButtonDown(GetParam().button, GetParam().device));
  EXPECT_FALSE(IO_ButtonPressed(GetParam().button, GetParam().device));
  Button(1, false);
}
// 0, 4 and -1 fall outside the buttons, 10 and -1 outside the devices. The last pair is in range,
// but nothing is held on device 1, so the press on device 0 mustn't show there.
INSTANTIATE_TEST_SUITE_P(Ranges, OutOfRange,
                         ::testing::Values(RangeCase{0, 0}, RangeCase{4, 0}, RangeCase{-1, 0}, RangeCase{1, 10},
                                           RangeCase{1, -1}, RangeCase{1, 1}));

}  // namespace
}  // namespace input_test
