// The runtime error path: the report's layout, the stack trace, the quiet switch, the
// abort latch, the dialog hand-off and the names used in reports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/debugger_hooks.h"
#include "core/dialog_hooks.h"
#include "core/error.h"
#include "core/error_capture.h"
#include "core/rvalue.h"
#include "platform/os.h"
#include "support/core_contracts.h"

namespace {

// Only index 4 has a name. Null for the others lets a test reach the "<undefined>" text.
const char* ObjectName(int32_t index) { return index == 4 ? "o_x" : nullptr; }
const char* RoomName(int32_t) { return "rm_start"; }
const char* TimelineName(int32_t) { return "tl_intro"; }

// Number of abort requests since SetUp, which sets it back to zero.
int g_aborts = 0;
void CountAbort() { ++g_aborts; }

std::string g_dialogText;
bool g_dialogAllowIgnore = false;
// Takes the place of the error dialog: keeps what it was given for the test to inspect and answers
// Ignore.
CodeErrorAnswer AnswerIgnore(const char* text, bool allowIgnore) {
  g_dialogText = text;
  g_dialogAllowIgnore = allowIgnore;
  return CodeError_Ignore;
}

// Installs name hooks and an event context; restores both afterwards.
class ErrorPath : public ::testing::Test {
protected:
  // Starts from the live hooks and replaces four of them, so the remaining ones keep working
  // during the test.
  void SetUp() override {
    savedContext_ = g_ErrorEventContext;
    CoreContracts hooks = CoreContracts::Live();
    hooks.objects.objectName = ObjectName;
    hooks.names.roomName = RoomName;
    hooks.names.timelineName = TimelineName;
    hooks.shell.requestAbort = CountAbort;
    hooks.Install();
    g_aborts = 0;
  }
  // Reads the live hooks afresh and resets just the four from SetUp, plus the dialog's
  // `codeError`, which tests replace themselves. A test that changes another hook, such as
  // `pumpMessages` or `requestGameEnd`, has to put it back on its own.
  void TearDown() override {
    g_ErrorEventContext = savedContext_;
    const CoreContracts& defaults = CoreContracts::Defaults();
    CoreContracts hooks = CoreContracts::Live();
    hooks.objects.objectName = defaults.objects.objectName;
    hooks.names.roomName = defaults.names.roomName;
    hooks.names.timelineName = defaults.names.timelineName;
    hooks.shell.requestAbort = defaults.shell.requestAbort;
    hooks.Install();
    DialogHooks restored = g_DialogHooks;
    restored.codeError = DialogHooks_Default().codeError;
    DialogHooks_Set(restored);
  }
  ErrorEventContext savedContext_;
};

}  // namespace

TEST_F(ErrorPath, FatalErrorPrintsTheReportWithTheCallStackInnermostFirst) {
  g_ErrorEventContext.eventType = 3;  // step
  g_ErrorEventContext.eventNumber = 0;
  g_ErrorEventContext.eventObject = 4;
  // Counted from zero; the report prints it as "action number 1".
  g_ErrorEventContext.actionIndex = 0;
  // Replaces the exit hook, so Error_Fatal comes back here and the report can be examined.
  ErrorCapture errors;
  testing::internal::CaptureStdout();
  {
    StackTraceScope outer("twl_Object_o_x_Step_0");
    outer.Line(12);
    StackTraceScope middle("twl_Script_initvalues");
    middle.Line(3);
    StackTraceNode inner;
    StackTrace_Push(&inner, "twl_Script_helper");
    // A line of -1 leaves out the "(line n)" part for this frame.
    inner.line = -1;
    Error_Fatal("value %d is %s", 7, "bad");
    // The innermost node is popped by hand before the block ends, because the two scopes then
    // unwind in reverse order, `middle` before `outer`.
    StackTrace_Pop(&inner);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  // Every frame pushed above is unlinked again, also after a fatal error was raised in the middle
  // of them.
  EXPECT_EQ(g_StackTraceHead, nullptr);
  const std::string hashes(92, '#'), dashes(92, '-');
  const std::string expected = "ERROR!!! :: " + hashes +
                               "\nFATAL ERROR in\naction number 1\nof  Step Event0\nfor object o_x:\n\n\n"
                               "value 7 is bad\n" +
                               hashes + "\n" + dashes +
                               "\ncalled from - twl_Script_helper\n"
                               "called from - twl_Script_initvalues (line 3)\n"
                               "called from - twl_Object_o_x_Step_0 (line 12)\n\n";
  EXPECT_NE(out.find(expected), std::string::npos) << out;
  // One exit request with code 1. The abort hook below is called as well, although the exit hook
  // returned.
  EXPECT_EQ(errors.exitCodes, std::vector<int>{1});
  EXPECT_EQ(g_aborts, 1);  // a fatal error aborts the run
}

TEST_F(ErrorPath, HeadingsByEventContext) {
  // The event type selects the heading and decides what the other numbers mean. For the timeline
  // case 30 is the time step and 2 the index passed for the timeline's name; for type 5 the number
  // 65 is a key. Object 99 has no name in ObjectName, hence "<undefined>". The timeline's "action
  // number 1" needs an `actionIndex` of 0, which the loop takes from the context as it finds it.
  struct Case {
    int32_t type, number, object;
    bool vertex;
    const char* heading;
  } cases[] = {
      {ERROR_EVENT_ROOM_CREATION, 0, 0, false, "FATAL FATAL ERROR in Room Creation Code for room rm_start\n\n\nmsg\n"},
      {ERROR_EVENT_SHADER, 0, 0, true, "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_glow\n\n\nmsg\n"},
      {ERROR_EVENT_TIMELINE, 30, 2, false, "FATAL ERROR in\naction number 1\nat time step30\nof time line tl_intro:\n\n\nmsg"},
      {7, 62, 4, false, "of Async Event: HTTP\nfor object o_x:"},
      {5, 65, 99, false, "of Keyboard Event for A-key Key\nfor object <undefined>:"},
  };
  for (const Case& c : cases) {
    g_ErrorEventContext.eventType = c.type;
    g_ErrorEventContext.eventNumber = c.number;
    g_ErrorEventContext.eventObject = c.object;
    g_ErrorEventContext.vertexShader = c.vertex;
    g_ErrorEventContext.shaderName = "sh_glow";
    // A new capture for each case, since One() demands exactly one report.
    ErrorCapture errors;
    Error_Fatal("msg");
    EXPECT_TRUE(errors.One(c.heading)) << c.type;
  }
}

TEST_F(ErrorPath, QuietSwitchOnlySetsTheErrorFlag) {
  ErrorCapture errors;
  // Cleared first, so that the check below proves the quiet error set it.
  g_Error.errorFlag = false;
  {
    // The inner block ends the quiet scope before the checks, which expect `quiet` to be off
    // again.
    QuietErrorScope quiet;
    Error_Fatal("hidden");
  }
  EXPECT_TRUE(errors.None());
  EXPECT_TRUE(g_Error.errorFlag);
  EXPECT_FALSE(g_Error.quiet);
  EXPECT_STREQ(Error_LastText(), "");
}

TEST_F(ErrorPath, IgnoredReportKeepsTheGameRunning) {
  ErrorCapture errors;
  // ErrorCapture has switched the dialog off; this lets the report reach AnswerIgnore.
  g_Error.headless = false;
  DialogHooks services = g_DialogHooks;
  services.codeError = AnswerIgnore;
  DialogHooks_Set(services);
  testing::internal::CaptureStdout();
  Error_Report("soft\tproblem\r\nline two", false);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(g_dialogAllowIgnore);
  // The dialog's copy has the tab widened to spaces, while the stored last text, checked further
  // down, keeps the tab.
  EXPECT_NE(g_dialogText.find("soft       problem\r\nline two"), std::string::npos);
  // rfind with position 0 can match only at the start, so this means "begins with" the ruler of 43
  // underscores.
  EXPECT_EQ(g_dialogText.rfind("\r\n" + std::string(43, '_') + "\r\n", 0), 0u);
  EXPECT_TRUE(g_Error.errorOccurred);
  // Ignoring still records that an error occurred, but sets no latch and requests no abort.
  EXPECT_FALSE(g_Error.aborting);
  EXPECT_EQ(g_aborts, 0);
  EXPECT_NE(std::string(Error_LastText()).find("soft\tproblem"), std::string::npos);
}

TEST_F(ErrorPath, AbortLatchSilencesLaterErrors) {
  ErrorCapture errors;
  g_Error.headless = false;  // the stand-in dialog answers Abort
  testing::internal::CaptureStdout();
  Error_Show("first", false);
  // The first error has set `aborting`, so this one is neither printed nor stored, and no second
  // abort is requested.
  Error_Show("second", false);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(g_Error.aborting);
  EXPECT_EQ(g_aborts, 1);
  EXPECT_NE(out.find("ERROR!!! :: first"), std::string::npos);
  EXPECT_EQ(out.find("second"), std::string::npos);
  EXPECT_STREQ(Error_LastText(), "first");
}

// Before the "Code Error" box comes up the window gets two turns at its messages, 100 ms
// apart and the second 100 ms before the box; a connected debugger takes the error instead,
// without either.
namespace {
std::vector<std::string> g_steps;
int64_t g_stepsStart = 0;
// Records the step with the microseconds since `g_stepsStart`, for example "pump 100000" for 100
// ms.
void Step(const char* what) { g_steps.push_back(std::string(what) + " " + std::to_string(os::NowMicros() - g_stepsStart)); }
}  // namespace

TEST_F(ErrorPath, TheWindowHandlesItsMessagesTwiceBeforeTheErrorBox) {
  // Virtual time lets the steps be compared to the exact microsecond.
  os::VirtualClock clock;
  os::SetClock(&clock);
  // Taken after the clock is swapped, because the offsets must be measured on the same clock.
  g_stepsStart = os::NowMicros();
  CoreContracts hooks = CoreContracts::Live();
  hooks.shell.pumpMessages = [] { Step("pump"); };
  hooks.Install();
  DialogHooks dialogs = g_DialogHooks;
  dialogs.codeError = [](const char*, bool) {
    Step("box");
    return CodeError_Ignore;
  };
  DialogHooks_Set(dialogs);
  g_steps.clear();
  EXPECT_FALSE(ErrorDialog_Show("problem", true));
  // The box comes up at 200000, the same instant as the second pump, with no further wait between
  // them.
  EXPECT_EQ(g_steps, (std::vector<std::string>{"pump 100000", "pump 200000", "box 200000"}));

  const DebuggerHooks debugger = g_DebuggerHooks;
  DebuggerHooks withDebugger = debugger;
  // Returning true claims the error, so neither a pump nor the box may follow.
  withDebugger.handlesError = [](const char*) { return true; };
  DebuggerHooks_Set(withDebugger);
  g_steps.clear();
  EXPECT_FALSE(ErrorDialog_Show("problem", true));
  EXPECT_TRUE(g_steps.empty());
  DebuggerHooks_Set(debugger);
  hooks.shell.pumpMessages = CoreContracts::Defaults().shell.pumpMessages;
  hooks.Install();
  // The clock is a local variable, so the platform layer must let go of it before the test
  // returns.
  os::SetClock(nullptr);
}

TEST_F(ErrorPath, ChildOfAGameChangeRequestsTheEndInsteadOfExiting) {
  // Static, so that the lambda below can count without capturing anything.
  static int ends = 0;
  ErrorCapture errors;
  // Copied after `errors` is built, so the table still holds its exit hook when it is set again.
  ShellHooks hooks = g_ShellHooks;
  hooks.requestGameEnd = [] { ++ends; };
  ShellHooks_Set(hooks);
  g_Error.childOfGameChange = true;
  testing::internal::CaptureStdout();
  Error_Fatal("in child");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ends, 1);
  // The exit hook was never called: the request to end the game takes its place.
  EXPECT_TRUE(errors.exitCodes.empty());
  g_Error.childOfGameChange = false;
  hooks.requestGameEnd = ShellHooks_Default().requestGameEnd;
  ShellHooks_Set(hooks);
}

// Uses neither the fixture nor ErrorCapture, so the process really exits. That happens in a child
// process, and the `headless` change made there does not reach this one.
TEST(ErrorPathDeathTest, FatalErrorEndsTheProcessWithCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        g_Error.headless = true;
        Error_Fatal("the end");
      },
      testing::ExitedWithCode(1), "");
}

TEST(ErrorNames, EventsKeysAndButtons) {
  // The meaning of a number depends on the function asked, and numbers without a name give a
  // placeholder such as "<unknown>". Event_NameForError takes the type and then the number within
  // it: (9, 32) is a key press whose key 32 is named "<Space>".
  struct Case {
    std::string got;
    const char* want;
  } cases[] = {
      {Key_NameForError(65), "A-key"},       {Key_NameForError(100), "Keypad-4"},
      {Key_NameForError(113), "F2"},         {Key_NameForError(13), "<Enter>"},
      {Key_NameForError(200), "<unknown>"},  {MouseEvent_NameForError(60), "Mouse Wheel Up"},
      {MouseEvent_NameForError(28), "Joystick 1 Button 8"}, {MouseEvent_NameForError(20), "<unknown>"},
      {OtherEvent_NameForError(25), "User Defined 15"},    {OtherEvent_NameForError(57), "Boundary View 7"},
      {AsyncEvent_NameForError(72), "Save-Load"},          {Event_NameForError(2, 3), "Alarm Event for alarm 3"},
      {Event_NameForError(7, 4), "Other Event: Room Start"}, {Event_NameForError(9, 32), "Key Press Event for <Space> Key"},
      {Event_NameForError(12, 0), "<Unknown Event>"},        {Event_NameForError(14, 0), "PreCreate Event"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}
