// The keyboard and mouse event stages: which listening instances get which events, and
// in which order.
#include "event_fixture.h"
#include "input/input_events.h"
#include "input/input_listeners.h"

namespace input_test {
namespace {

// Runs the keyboard and mouse event stages on small sets of instances and compares the complete,
// ordered list of events performed. A test makes objects that listen to chosen events, injects
// input, calls Frame to take the snapshot, then runs a stage, and Take hands over what was
// recorded since the last call. Because whole lists are compared, an extra event or a changed
// order fails a test just as a missing one does.
constexpr int kA = 'A';

// Builds nine pairs, three event types times no key, any key and the given key. Listening to all
// of them lets a test also prove which events did not happen.
std::vector<std::pair<int32_t, int32_t>> KeyListeners(int32_t key) {
  std::vector<std::pair<int32_t, int32_t>> e;
  for (int32_t type : {EVENT_KEYBOARD, EVENT_KEYPRESS, EVENT_KEYRELEASE})
    for (int32_t n : {VK_NOKEY, VK_ANYKEY, key}) e.emplace_back(type, n);
  return e;
}

TEST_F(EventTest, AnIdleFramePerformsTheThreeNoKeyEvents) {
  MakeInstance(MakeObject(KeyListeners(kA)), 100);
  Frame();
  KeyboardEvents();
  EXPECT_EQ(Take(), (std::vector<Performed>{{100, EVENT_KEYBOARD, 0}, {100, EVENT_KEYPRESS, 0}, {100, EVENT_KEYRELEASE, 0}}));
}

// The key is already up again when the snapshot is taken, yet the frame still counts it as held,
// pressed and released. Events for the key itself come before the any-key ones, and no no-key
// event is performed.
TEST_F(EventTest, AKeyDownAndUpWithinAFramePerformsItsEventsThenTheAnyKeyEvents) {
  MakeInstance(MakeObject(KeyListeners(kA)), 100);
  Tap(kScanA);
  Frame();
  KeyboardEvents();
  EXPECT_EQ(Take(), (std::vector<Performed>{{100, EVENT_KEYBOARD, kA},
                                            {100, EVENT_KEYPRESS, kA},
                                            {100, EVENT_KEYRELEASE, kA},
                                            {100, EVENT_KEYBOARD, 1},
                                            {100, EVENT_KEYPRESS, 1},
                                            {100, EVENT_KEYRELEASE, 1}}));
}

TEST_F(EventTest, AHeldKeyGivesKeyboardEventsWithNoPressOrRelease) {
  MakeInstance(MakeObject(KeyListeners(kA)), 100);
  Key(kScanA, true);
  Frame();
  KeyboardEvents();  // the press's own frame delivers it
  // Throws away the events of the press frame, so the list below holds the second frame alone.
  Take();
  Frame();
  KeyboardEvents();
  // No-key is decided separately for each event type: the held key gives keyboard events for A and
  // any key, while press and release, with nothing to report, fall back to 0.
  EXPECT_EQ(Take(), (std::vector<Performed>{{100, EVENT_KEYBOARD, kA}, {100, EVENT_KEYBOARD, 1},
                                            {100, EVENT_KEYPRESS, 0}, {100, EVENT_KEYRELEASE, 0}}));
  Key(kScanA, false);
}

TEST_F(EventTest, ListenersRunObjectByObjectAndSkipDeactivatedInstances) {
  const int32_t first = MakeObject({{EVENT_KEYBOARD, 0}});
  const int32_t second = MakeObject({{EVENT_KEYBOARD, 0}});
  // Instance 3 is made before instance 1 but is expected after it, so the order of creation
  // doesn't decide who runs first.
  MakeInstance(second, 3);
  MakeInstance(first, 1);
  MakeInstance(first, 2)->instanceFlags |= INSTANCE_DEACTIVATED;
  MakeInstance(MakeObject({}), 9);  // listens to nothing
  Frame();
  KeyboardEvents();
  EXPECT_EQ(Take(), (std::vector<Performed>{{1, EVENT_KEYBOARD, 0}, {3, EVENT_KEYBOARD, 0}}));
}

// Calls Input_PerformEvent directly so that one call is exactly one pass. The first pass must work
// from the listeners that existed when it began, even though a second one appears while it runs.
TEST_F(EventTest, AnInstanceCreatedByAnEventGetsNothingInThatPass) {
  const int32_t object = MakeObject({{EVENT_KEYBOARD, 0}});
  MakeInstance(object, 1);
  int created = 0;
  g_onEvent = [&](CInstance*) {
    // The counter limits this to one new instance. Without it the second pass would create more,
    // and the ids would no longer be unique.
    if (created++ == 0) MakeInstance(object, 2);
  };
  Frame();
  Input_PerformEvent(EVENT_KEYBOARD, 0);
  EXPECT_EQ(Take(), (std::vector<Performed>{{1, EVENT_KEYBOARD, 0}}));
  Input_PerformEvent(EVENT_KEYBOARD, 0);  // the next pass sees it
  EXPECT_EQ(Take().size(), 2u);
}

// ---- the mouse ----------------------------------------------------------------------------
TEST_F(EventTest, TwoButtonsPressedInOneFramePerformTheGlobalPressTwice) {
  // Placed at (500, 500), away from the pointer, since a global event doesn't need the mouse over
  // the instance.
  MakeInstance(MakeObject({{EVENT_MOUSE, EV_GLOBAL_PRESS}}), 7, 500, 500);
  Button(1, true);
  Button(2, true);
  Frame();
  HandleMouse();
  EXPECT_EQ(Take(), (std::vector<Performed>{{7, EVENT_MOUSE, EV_GLOBAL_PRESS}, {7, EVENT_MOUSE, EV_GLOBAL_PRESS}}));
  Button(1, false);
  Button(2, false);
}

TEST_F(EventTest, InstancesUnderTheMouseGetButtonEventsAndOthersOnlyTheGlobalOnes) {
  const int32_t object = MakeObject({{EVENT_MOUSE, EV_LEFT_BUTTON}, {EVENT_MOUSE, EV_LEFT_PRESS},
                                     {EVENT_MOUSE, EV_GLOBAL_LEFT_BUTTON}, {EVENT_MOUSE, EV_NO_BUTTON}});
  // With 10 x 10 boxes, (7, 7) lies inside both 0..10 and 5..15, so instances 1 and 2 are hit
  // together and neither hides the other. Instance 3 is out of reach and can get global events
  // only.
  MakeInstance(object, 1, 0, 0);
  MakeInstance(object, 2, 5, 5);     // overlaps the first at (7, 7)
  MakeInstance(object, 3, 100, 100);
  Move(7, 7);
  Button(1, true, 7, 7);
  Frame();
  HandleMouse();
  // Older games: held buttons first, then presses.
  EXPECT_EQ(Take(), (std::vector<Performed>{{1, EVENT_MOUSE, EV_LEFT_BUTTON},
                                            {2, EVENT_MOUSE, EV_LEFT_BUTTON},
                                            {1, EVENT_MOUSE, EV_GLOBAL_LEFT_BUTTON},
                                            {2, EVENT_MOUSE, EV_GLOBAL_LEFT_BUTTON},
                                            {3, EVENT_MOUSE, EV_GLOBAL_LEFT_BUTTON},
                                            {1, EVENT_MOUSE, EV_LEFT_PRESS},
                                            {2, EVENT_MOUSE, EV_LEFT_PRESS}}));
  Button(1, false, 7, 7);
  Frame();
  HandleMouse();
  // Once the button is up, the no-button event goes to the two instances under the mouse. Instance
  // 3 listens to it as well but gets nothing.
  EXPECT_EQ(Take(), (std::vector<Performed>{{1, EVENT_MOUSE, EV_NO_BUTTON}, {2, EVENT_MOUSE, EV_NO_BUTTON}}));
}

TEST_F(EventTest, AReleaseAndTheWheelPerformTheirEvents) {
  MakeInstance(MakeObject({{EVENT_MOUSE, EV_RIGHT_RELEASE}, {EVENT_MOUSE, EV_GLOBAL_RELEASE},
                           {EVENT_MOUSE, EV_GLOBAL_LEFT_RELEASE + 1}, {EVENT_MOUSE, EV_MOUSE_WHEEL_UP},
                           {EVENT_MOUSE, EV_MOUSE_WHEEL_DOWN}}),
               4, 0, 0);
  Move(3, 3);
  Button(2, true, 3, 3);
  // Takes the press into a frame of its own, so that the next frame sees a release without a
  // press.
  Frame();
  Button(2, false, 3, 3);
  Wheel(1);
  Frame();
  HandleMouse();
  // The order is the button's own release, the global release, then the global release of that
  // button, where + 1 steps from left to right. The wheel comes last, and the unused down
  // direction stays silent.
  EXPECT_EQ(Take(), (std::vector<Performed>{{4, EVENT_MOUSE, EV_RIGHT_RELEASE},
                                            {4, EVENT_MOUSE, EV_GLOBAL_RELEASE},
                                            {4, EVENT_MOUSE, EV_GLOBAL_LEFT_RELEASE + 1},
                                            {4, EVENT_MOUSE, EV_MOUSE_WHEEL_UP}}));
}

TEST_F(EventTest, EnterAndLeaveHappenOnceEachAsTheMouseCrossesAnInstance) {
  CInstance* both = MakeInstance(MakeObject({{EVENT_MOUSE, EV_MOUSE_ENTER}, {EVENT_MOUSE, EV_MOUSE_LEAVE}}), 1, 20, 20);
  MakeInstance(MakeObject({{EVENT_MOUSE, EV_MOUSE_LEAVE}}), 2, 50, 50);  // never entered
  // Performs one whole mouse update at a position. Take empties the record, so each result covers
  // that single step.
  auto frame = [&](int x, int y) {
    Move(x, y);
    Frame();
    HandleMouse();
    return Take();
  };
  EXPECT_EQ(frame(0, 0), (std::vector<Performed>{}));  // outside from the start: no leave
  EXPECT_EQ(frame(25, 25), (std::vector<Performed>{{1, EVENT_MOUSE, EV_MOUSE_ENTER}}));
  EXPECT_EQ(frame(26, 26), (std::vector<Performed>{}));
  // The instance itself remembers that the mouse is inside. That is why moving from (25, 25) to
  // (26, 26) performs no second enter, and why a later leave is possible.
  EXPECT_EQ(both->mouseState, 1);
  EXPECT_EQ(frame(0, 0), (std::vector<Performed>{{1, EVENT_MOUSE, EV_MOUSE_LEAVE}}));
  EXPECT_EQ(frame(1, 1), (std::vector<Performed>{}));
}

// A fresh instance counts as not yet entered, so finding the mouse already on it is enough for an
// enter event. No earlier frame with the mouse outside is needed.
TEST_F(EventTest, ANewInstanceUnderTheMouseEntersAtItsFirstUpdate) {
  MakeInstance(MakeObject({{EVENT_MOUSE, EV_MOUSE_ENTER}}), 1, 0, 0);
  Move(4, 4);
  Frame();
  HandleMouse();
  EXPECT_EQ(Take(), (std::vector<Performed>{{1, EVENT_MOUSE, EV_MOUSE_ENTER}}));
}

}  // namespace
}  // namespace input_test
