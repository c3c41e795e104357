// Message and question boxes. On a desktop they are SDL message boxes; in a headless
// run (no display, or "-headless") the text goes to standard error and the box never
// blocks. Answers can be scripted for tests: a hook, or the environment variable
// VX_DIALOG_ANSWER holding button labels separated by commas ("yes,ok,abort"), one
// per box in order. Without a scripted answer a headless box takes its Cancel, No or
// Abort button, never OK.
#pragma once
#include <cstddef>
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

// ---- dialogs that answer with text ------------------------------------------------------
// A message, a yes/no question, a line of text, a user name with a password, or a file to
// open or save. On a desktop the text and file dialogs run zenity and the login runs yad,
// which shows the given user name and password (zenity, when yad is missing, cannot);
// each is started from an argument vector, never a shell. The message and question fall
// back to the boxes above; the others, when no program can be run, answer Cancel with a
// line in the log and `failed` set. Headless they print
// and take the scripted answer: "ok", "yes", "no", "cancel", or "ok=" followed by the text
// (for the login "ok=" user name, a tab, password; for the file dialogs the path).
// Without one a headless dialog answers Cancel or No (a message OK).
enum class DialogInputKind { Message, Question, Text, Login, OpenFile, SaveFile };

struct DialogInput {
  DialogInputKind kind = DialogInputKind::Text;
  std::string caption;
  std::string prompt;
  std::string defaultText;    // the default answer, user name or file name
  std::string defaultSecret;  // the login's default password: never printed
  std::string filter;         // file dialogs: "description|pattern;pattern|description|..."
  std::string folder;         // file dialogs: the initial folder; "" none
  DialogInput() = default;
  DialogInput(const DialogInput&) = default;
  DialogInput& operator=(const DialogInput&) = default;
  ~DialogInput();  // wipes the password
};

struct DialogInputAnswer {
  bool failed = false;  // no dialog could be shown (no program to show it)
  bool ok = false;     // OK or Yes
  std::string text;    // the typed text, user name or chosen path
  std::string secret;  // the login's password
  DialogInputAnswer() = default;
  DialogInputAnswer(const DialogInputAnswer&) = delete;
  DialogInputAnswer& operator=(const DialogInputAnswer&) = delete;
  ~DialogInputAnswer();  // wipes the password
};

// Overwrites the bytes of a text that held a password, then empties it.
void Dialog_Wipe(std::string& text);
void Dialog_Wipe(void* bytes, size_t size);

// Shows the dialog and waits for the answer.
void Dialog_Input(const DialogInput& request, DialogInputAnswer* answer);

// A dialog shown while the game runs on: started now, polled each frame until answered.
struct DialogJob;
DialogJob* DialogJob_Start(const DialogInput& request);
// True once the dialog was answered; `answer` is filled then (and only then).
bool DialogJob_Poll(DialogJob* job, DialogInputAnswer* answer);
// Frees the job; a dialog still on screen is closed.
void DialogJob_Free(DialogJob* job);

// Whether zenity, and yad, can be run (each looked up in PATH once).
bool Dialog_HaveZenity();
bool Dialog_HaveYad();
