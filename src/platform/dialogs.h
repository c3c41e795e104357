// Message and question boxes. On a desktop they are SDL message boxes; in a headless
// run (no display, or "-headless") the text goes to standard error and the box never
// blocks. Answers can be scripted for tests: a hook, or the environment variable
// VX_DIALOG_ANSWER holding button labels separated by commas ("yes,ok,abort"), one
// per box in order. Without a scripted answer a headless box takes its Cancel, No or
// Abort button, never OK.
#pragma once
#include <string>
#include <vector>

enum class DialogButtons { OK, OKCancel, YesNo, YesNoCancel, AbortRetryIgnore, RetryCancel };

// The answers a box can give; the numbers are the classic message-box results.
enum class DialogAnswer : int { None = 0, OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct DialogRequest {
  std::string text;
  std::string caption;
  std::vector<std::string> buttons;  // labels, left to right
  int cancelIndex = -1;              // the button that closing the box means; -1 none
  bool topmost = false;
};

// Shows a box with any buttons; the index of the chosen button, or cancelIndex when
// the box is dismissed or unanswered (which may be -1).
int Dialog_Choose(const DialogRequest& request);

DialogAnswer Dialog_MessageBox(const std::string& text, const std::string& caption,
                               DialogButtons buttons, bool topmost = false);
// An information box with one OK button.
void Dialog_Message(const std::string& text, const std::string& caption = "");
// A Yes/No box; true for Yes.
bool Dialog_Question(const std::string& text, const std::string& caption = "");

// "-headless": boxes print and never block, even where a display exists.
void Dialog_SetHeadless(bool headless);
bool Dialog_IsHeadless();

// Tests: a hook that answers every box (returns a button index, or -1 to take the
// default); nullptr removes it. The hook is asked before VX_DIALOG_ANSWER.
typedef int (*DialogAnswerHook)(const DialogRequest& request);
void Dialog_SetAnswerHook(DialogAnswerHook hook);
// Forgets how many scripted answers of VX_DIALOG_ANSWER were used.
void Dialog_ResetScript();
