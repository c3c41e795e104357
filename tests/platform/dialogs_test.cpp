/*
 * Checks how message boxes, custom button dialogs, text inputs and dialog jobs answer when no one
 * is there to reply. The fixture turns headless mode on and clears the scripted answers around
 * every case. A case then supplies answers through the VX_DIALOG_ANSWER variable or a hook, or
 * supplies none and expects the default. Script and hook are shared by the whole process, so a
 * case must set them after SetUp has run, and answers are used up in order.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Every case runs headless: nothing here may wait for a person.
class Dialogs : public ::testing::Test {
protected:
  void SetUp() override {
    Dialog_SetHeadless(true);
    unsetenv("VX_DIALOG_ANSWER");
    Dialog_ResetScript();
  }
  // The hook is removed here because it would otherwise go on answering dialogs in later cases.
  void TearDown() override {
    Dialog_SetAnswerHook(nullptr);
    unsetenv("VX_DIALOG_ANSWER");
    Dialog_ResetScript();
    Dialog_SetHeadless(false);
  }
};

struct DefaultCase {
  DialogButtons buttons;
  DialogAnswer answer;
};
class DialogDefaults : public Dialogs, public ::testing::WithParamInterface<DefaultCase> {};

// A box with only an OK button still reports Cancel, so a caller can tell that nobody confirmed
// it. The separate check against OK fails even if a row of the table is changed to expect OK.
TEST_P(DialogDefaults, UnansweredBoxTakesTheSafeButtonNeverOK) {
  testing::internal::CaptureStderr();
  DialogAnswer a = Dialog_MessageBox("Proceed?", "Caption", GetParam().buttons);
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(a, GetParam().answer);
  EXPECT_NE(a, DialogAnswer::OK);
  EXPECT_EQ(printed, "Caption: Proceed?\n");
}

INSTANTIATE_TEST_SUITE_P(Buttons, DialogDefaults,
                         ::testing::Values(DefaultCase{DialogButtons::OK, DialogAnswer::Cancel},
                                           DefaultCase{DialogButtons::OKCancel, DialogAnswer::Cancel},
                                           DefaultCase{DialogButtons::YesNo, DialogAnswer::No},
                                           DefaultCase{DialogButtons::YesNoCancel, DialogAnswer::No},
                                           DefaultCase{DialogButtons::AbortRetryIgnore, DialogAnswer::Abort},
                                           DefaultCase{DialogButtons::RetryCancel, DialogAnswer::Cancel}));

TEST_F(Dialogs, EnvironmentScriptsAnswersInOrder) {
  // The four entries serve the first four boxes in turn, and letter case does not matter: both yes
  // and OK are accepted.
  setenv("VX_DIALOG_ANSWER", "yes,OK,ignore,nonsense", 1);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Dialog_Question("First?"));
  EXPECT_EQ(Dialog_MessageBox("Second", "", DialogButtons::OKCancel), DialogAnswer::OK);
  EXPECT_EQ(Dialog_MessageBox("Third", "", DialogButtons::AbortRetryIgnore), DialogAnswer::Ignore);
  // An answer the box does not offer counts as closing it.
  EXPECT_EQ(Dialog_MessageBox("Fourth", "", DialogButtons::YesNo), DialogAnswer::No);
  // The script is used up: back to the default.
  EXPECT_FALSE(Dialog_Question("Fifth?"));
  // The text is dropped, but the call is needed to end the capture, since googletest allows only
  // one stderr capture at a time.
  testing::internal::GetCapturedStderr();
}

TEST_F(Dialogs, HookAnswersCustomButtons) {
  // The hook returns a zero-based index into the request's buttons.
  Dialog_SetAnswerHook([](const DialogRequest& r) {
    EXPECT_EQ(r.caption, "Code Error");
    return 2;  // "Copy"
  });
  DialogRequest request;
  request.text = "ERROR!!!";
  request.caption = "Code Error";
  request.buttons = {"Abort", "Ignore", "Copy", "Clear"};
  request.cancelIndex = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Dialog_Choose(request), 2);
  // With four buttons the valid indices are 0 to 3, so 99 falls back to cancelIndex, which is 0
  // here.
  Dialog_SetAnswerHook([](const DialogRequest&) { return 99; });  // out of range: closed
  EXPECT_EQ(Dialog_Choose(request), 0);
  testing::internal::GetCapturedStderr();
}

}  // namespace

namespace {

// ---- dialogs that answer with text ----------------------------------------------------------
struct InputCase {
  // Becomes part of the googletest name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  DialogInputKind kind;
  const char* script;  // VX_DIALOG_ANSWER; "" for none
  bool ok;
  const char* text;
  const char* secret;
};

class DialogInputs : public Dialogs, public ::testing::WithParamInterface<InputCase> {};

TEST_P(DialogInputs, HeadlessAnswerIsTheScriptedOneOrTheSafeOne) {
  const InputCase& c = GetParam();
  // An empty script leaves the variable unset, which is the unanswered case.
  if (*c.script) setenv("VX_DIALOG_ANSWER", c.script, 1);
  DialogInput r;
  r.kind = c.kind;
  r.caption = "Caption";
  r.prompt = "Prompt";
  // Both defaults differ from every typed answer in the table, so the result shows which source it
  // came from.
  r.defaultText = "default";
  r.defaultSecret = "hidden";
  DialogInputAnswer a;
  testing::internal::CaptureStderr();
  Dialog_Input(r, &a);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(a.ok, c.ok);
  EXPECT_EQ(a.text, c.text);
  EXPECT_EQ(a.secret, c.secret);
  EXPECT_NE(printed.find("Caption: "), std::string::npos) << printed;
  EXPECT_EQ(printed.find("hidden"), std::string::npos) << printed;  // a password is never printed
}

// A bare ok keeps the defaults, while ok= replaces them. A login is cut at the first tab only, so
// the second tab stays in the secret. Cancelled and unanswered inputs return empty text, not the
// default.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DialogInputs,
    ::testing::Values(InputCase{"TextTyped", DialogInputKind::Text, "ok=typed text", true, "typed text", ""},
                      InputCase{"TextKeptDefault", DialogInputKind::Text, "ok", true, "default", ""},
                      InputCase{"TextCancelled", DialogInputKind::Text, "cancel", false, "", ""},
                      InputCase{"TextUnanswered", DialogInputKind::Text, "", false, "", ""},
                      InputCase{"QuestionYes", DialogInputKind::Question, "yes", true, "", ""},
                      InputCase{"QuestionUnansweredIsNo", DialogInputKind::Question, "", false, "", ""},
                      InputCase{"MessageAlwaysOK", DialogInputKind::Message, "", true, "", ""},
                      InputCase{"LoginSplitsAtTheTab", DialogInputKind::Login, "ok=ada\tse\tcret", true, "ada", "se\tcret"},
                      InputCase{"LoginDefaults", DialogInputKind::Login, "ok", true, "default", "hidden"},
                      InputCase{"SaveFileChosen", DialogInputKind::SaveFile, "ok=/tmp/a b.txt", true, "/tmp/a b.txt", ""},
                      InputCase{"OpenFileUnanswered", DialogInputKind::OpenFile, "", false, "", ""}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

TEST_F(Dialogs, JobsAnswerInTheOrderTheyStartAndOncePolled) {
  setenv("VX_DIALOG_ANSWER", "ok=first,ok=second", 1);
  testing::internal::CaptureStderr();
  DialogInput r;
  DialogJob* one = DialogJob_Start(r);
  DialogJob* two = DialogJob_Start(r);
  DialogInputAnswer a, b, again;
  // The second job is polled first and still gets the second answer, so answers are tied to the
  // order of starting, not of polling.
  EXPECT_TRUE(DialogJob_Poll(two, &b));
  EXPECT_TRUE(DialogJob_Poll(one, &a));
  EXPECT_FALSE(DialogJob_Poll(one, &again));  // answered once only
  DialogJob_Free(one);
  DialogJob_Free(two);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(a.text, "first");
  EXPECT_EQ(b.text, "second");
  EXPECT_EQ(again.text, "");
}

TEST_F(Dialogs, WipeClearsEveryByteThePasswordUsed) {
  std::string secret = "a rather long password that is not kept in the small buffer";
  const char* bytes = secret.data();
  // Taken before the text shrinks, so the loop covers the whole buffer and not just the four
  // characters left.
  const size_t capacity = secret.capacity();
  // Shrinking writes a terminator at index 4, but the old characters from index 5 on remain in the
  // buffer.
  secret.resize(4);  // a shorter text still has the rest behind it
  Dialog_Wipe(secret);
  EXPECT_TRUE(secret.empty());
  // The same address shows that wiping kept the buffer, which the byte loop relies on when it
  // reads through the old pointer.
  EXPECT_EQ(secret.data(), bytes);
  for (size_t i = 0; i < capacity; ++i) EXPECT_EQ(bytes[i], '\0') << i;
}

}  // namespace
