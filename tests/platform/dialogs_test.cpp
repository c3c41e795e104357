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
  setenv("VX_DIALOG_ANSWER", "yes,OK,ignore,nonsense", 1);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Dialog_Question("First?"));
  EXPECT_EQ(Dialog_MessageBox("Second", "", DialogButtons::OKCancel), DialogAnswer::OK);
  EXPECT_EQ(Dialog_MessageBox("Third", "", DialogButtons::AbortRetryIgnore), DialogAnswer::Ignore);
  // An answer the box does not offer counts as closing it.
  EXPECT_EQ(Dialog_MessageBox("Fourth", "", DialogButtons::YesNo), DialogAnswer::No);
  // The script is used up: back to the default.
  EXPECT_FALSE(Dialog_Question("Fifth?"));
  testing::internal::GetCapturedStderr();
}

TEST_F(Dialogs, HookAnswersCustomButtons) {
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
  Dialog_SetAnswerHook([](const DialogRequest&) { return 99; });  // out of range: closed
  EXPECT_EQ(Dialog_Choose(request), 0);
  testing::internal::GetCapturedStderr();
}

}  // namespace
