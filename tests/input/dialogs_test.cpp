// The "Code Error" box's buttons and the save dialog's default extension.
#include "input/dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/dialogs.h"
#include "platform/window.h"

namespace {

// Checks the error box's answers to scripted button presses, and the extension the save dialog
// takes from its filter text, all with dialogs in headless mode. Ask passes comma-separated button
// names through VX_DIALOG_ANSWER and keeps what the box wrote to stderr, so a test can compare the
// answer, the clipboard and the printed text.
class CodeErrorBox : public ::testing::Test {
protected:
  void SetUp() override {
    Dialog_SetHeadless(true);
    Dialog_ResetScript();
    // Emptied so that text left by an earlier test cannot pass for a copied report.
    win::SetClipboardText("");
  }
  void TearDown() override {
    // The variable belongs to the whole process and would otherwise script boxes in later tests.
    unsetenv("VX_DIALOG_ANSWER");
    Dialog_ResetScript();
    Dialog_SetHeadless(false);
  }
  CodeErrorAnswer Ask(const char* script, bool allowIgnore) {
    setenv("VX_DIALOG_ANSWER", script, 1);
    testing::internal::CaptureStderr();
    const CodeErrorAnswer a = Dialogs_CodeError("the report", allowIgnore);
    printed = testing::internal::GetCapturedStderr();
    return a;
  }
  std::string printed;
};

TEST_F(CodeErrorBox, CopyPutsTheReportOnTheClipboardAndTheBoxStaysUp) {
  EXPECT_EQ(Ask("copy,ignore", true), CodeError_Ignore);
  EXPECT_EQ(win::GetClipboardText(), "the report");
  // The box prints its text each time it is shown: once before copy, once before ignore.
  EXPECT_EQ(printed, "Code Error: the report\nCode Error: the report\n");
}

TEST_F(CodeErrorBox, ClearEmptiesTheTextSoCopyCopiesNothing) {
  EXPECT_EQ(Ask("clear,copy,abort", true), CodeError_Abort);
  EXPECT_EQ(win::GetClipboardText(), "");
  // Three presses, three lines: the report before clear, then blank text before copy and before
  // abort.
  EXPECT_EQ(printed, "Code Error: the report\nCode Error:  \nCode Error:  \n");
}

TEST_F(CodeErrorBox, IgnoreIsNotOfferedWhenTheErrorAbortsAndSilenceIsAbort) {
  EXPECT_EQ(Ask("ignore", false), CodeError_Abort);  // no such button: closing it
  EXPECT_EQ(Ask("", true), CodeError_Abort);
}

struct ExtensionCase {
  const char* filter;
  const char* extension;
};
class SaveDialogExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(SaveDialogExtension, ComesFromTheFirstPatternAfterTheFirstBar) {
  // For "Saves|*.sav;*.bak|All|*.*" the first pattern is *.sav, giving "sav". A star after the dot
  // is kept as it is; with no bar, or no dot in the pattern, the result is empty.
  EXPECT_EQ(FileDialog_DefaultExtension(GetParam().filter), GetParam().extension);
}

INSTANTIATE_TEST_SUITE_P(Filters, SaveDialogExtension,
                         ::testing::Values(ExtensionCase{"Text|*.txt", "txt"},
                                           ExtensionCase{"Saves|*.sav;*.bak|All|*.*", "sav"},
                                           ExtensionCase{"All files|*.*", "*"},
                                           ExtensionCase{"no bar *.txt", ""},
                                           ExtensionCase{"Any|*", ""},
                                           ExtensionCase{"", ""}));

}  // namespace
