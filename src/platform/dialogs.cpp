/*
 * Asks the user questions, either with buttons or with text, and lets scripts and headless runs
 * answer in the user's place. Button dialogs all end in Dialog_Choose, which tries the scripted
 * answer, then headless mode, then an SDL message box. Text dialogs run as a DialogJob: StartJob
 * answers at once or starts a helper program, and DialogJob_Poll collects its output through a
 * pipe until it exits. Both kinds draw on the same list of scripted answers, whose position sits
 * in g_Dialogs under a mutex. Passwords are wiped from several of the buffers they pass through.
 */
#include "platform/dialogs.h"

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/os.h"

extern char** environ;

namespace {

// The dialog layer's state. Dialogs may be asked for from any thread.
struct DialogLayerState {
  std::atomic<bool> headless{false};                 // Dialog_SetHeadless: print, never show
  std::atomic<DialogAnswerHook> answerHook{nullptr};  // a test's answers (Dialog_SetAnswerHook)
  std::mutex scriptMutex;                            // guards scriptUsed
  size_t scriptUsed = 0;  // how many answers of VX_DIALOG_ANSWER have been given
};
DialogLayerState g_Dialogs;

// The next answer of VX_DIALOG_ANSWER, or "" when there is none left.
std::string NextScriptedAnswer() {
  // The lock covers both the scan and the count, so two threads cannot be given the same answer.
  std::lock_guard<std::mutex> lock(g_Dialogs.scriptMutex);
  std::string all = os::GetEnv("VX_DIALOG_ANSWER");
  size_t index = 0, start = 0;
  while (start <= all.size()) {
    size_t comma = all.find(',', start);
    if (comma == std::string::npos) comma = all.size();
    // The variable is scanned from the start each time, up to the item numbered scriptUsed. For
    // "Yes,No" the first call gives Yes, the second No, and the third runs off the end and gives
    // "".
    if (index == g_Dialogs.scriptUsed) {
      // An empty last item, or an empty variable, is no answer and is not counted. An empty item
      // in the middle is counted, yet callers read it as nothing scripted, so that one dialog
      // takes its normal course.
      if (comma == start && comma == all.size()) return "";
      ++g_Dialogs.scriptUsed;
      return all.substr(start, comma - start);
    }
    ++index;
    start = comma + 1;
  }
  return "";
}

// Returns a button index, the request's cancelIndex, or -2 when nothing is scripted. An installed
// hook takes precedence and uses up no answer of the variable. An index out of range or a label
// that matches no button counts as cancel.
int Scripted(const DialogRequest& request) {
  if (DialogAnswerHook hook = g_Dialogs.answerHook.load()) {
    int answer = hook(request);
    if (answer >= 0 && answer < static_cast<int>(request.buttons.size())) return answer;
    return request.cancelIndex;
  }
  std::string label = NextScriptedAnswer();
  if (label.empty()) return -2;  // nothing scripted
  for (size_t i = 0; i < request.buttons.size(); ++i) {
    if (strcasecmp(request.buttons[i].c_str(), label.c_str()) == 0) return static_cast<int>(i);
  }
  return request.cancelIndex;
}

void Print(const DialogRequest& request) {
  if (request.caption.empty()) {
    fprintf(stderr, "%s\n", request.text.c_str());
  } else {
    fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
  }
  fflush(stderr);
}

const char* Label(DialogAnswer a) {
  switch (a) {
    case DialogAnswer::OK: return "OK";
    case DialogAnswer::Cancel: return "Cancel";
    case DialogAnswer::Abort: return "Abort";
    case DialogAnswer::Retry: return "Retry";
    case DialogAnswer::Ignore: return "Ignore";
    case DialogAnswer::Yes: return "Yes";
    case DialogAnswer::No: return "No";
    default: return "";
  }
}

// The order matters: Dialog_MessageBox shows the buttons in this order and uses the chosen index
// to look the answer up again.
std::vector<DialogAnswer> AnswersOf(DialogButtons b) {
  using A = DialogAnswer;
  switch (b) {
    case DialogButtons::OK: return {A::OK};
    case DialogButtons::OKCancel: return {A::OK, A::Cancel};
    case DialogButtons::YesNo: return {A::Yes, A::No};
    case DialogButtons::YesNoCancel: return {A::Yes, A::No, A::Cancel};
    case DialogButtons::AbortRetryIgnore: return {A::Abort, A::Retry, A::Ignore};
    case DialogButtons::RetryCancel: return {A::Retry, A::Cancel};
  }
  return {A::OK};
}

}  // namespace

// The script is asked before headless mode is considered, so headless runs can be given real
// answers; without one they print the request and cancel.
int Dialog_Choose(const DialogRequest& request) {
  int scripted = Scripted(request);
  bool headless = g_Dialogs.headless.load() || os::IsHeadless();
  if (scripted != -2) {
    if (headless) Print(request);
    return scripted;
  }
  if (headless) {
    Print(request);
    return request.cancelIndex;
  }

  std::vector<SDL_MessageBoxButtonData> buttons;
  for (size_t i = 0; i < request.buttons.size(); ++i) {
    SDL_MessageBoxButtonData b{};
    // The id is the button's index, so what SDL reports can be returned as it is. The label
    // pointers borrow from request, which outlives the call.
    b.buttonid = static_cast<int>(i);
    b.text = request.buttons[i].c_str();
    if (static_cast<int>(i) == request.cancelIndex) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons.push_back(b);
  }
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION;
  data.title = request.caption.c_str();
  data.message = request.text.c_str();
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();
  int chosen = -1;
  if (SDL_ShowMessageBox(&data, &chosen) != 0) {
    // No way to show it: say it on the terminal and take the safe answer.
    Print(request);
    return request.cancelIndex;
  }
  // A box closed without pressing a button reports a negative id.
  return chosen >= 0 ? chosen : request.cancelIndex;
}

DialogAnswer Dialog_MessageBox(const std::string& text, const std::string& caption,
                               DialogButtons buttons, bool topmost) {
  std::vector<DialogAnswer> answers = AnswersOf(buttons);
  DialogRequest request;
  request.text = text;
  request.caption = caption;
  request.topmost = topmost;
  for (size_t i = 0; i < answers.size(); ++i) {
    request.buttons.push_back(Label(answers[i]));
    DialogAnswer a = answers[i];
    // The first Cancel, No or Abort in button order becomes the cancel answer. For Yes, No, Cancel
    // that is No at index 1, so dismissing the box answers No, not Cancel.
    if (request.cancelIndex < 0 && (a == DialogAnswer::Cancel || a == DialogAnswer::No || a == DialogAnswer::Abort)) {
      request.cancelIndex = static_cast<int>(i);
    }
  }
  int chosen = Dialog_Choose(request);
  // A dismissed box that has no Cancel, No or Abort button still answers Cancel.
  if (chosen < 0 || chosen >= static_cast<int>(answers.size())) return DialogAnswer::Cancel;
  return answers[static_cast<size_t>(chosen)];
}

void Dialog_Message(const std::string& text, const std::string& caption) {
  Dialog_MessageBox(text, caption, DialogButtons::OK, true);
}

// Only a pressed Yes gives true; dismissing the box or failing to show it gives false.
bool Dialog_Question(const std::string& text, const std::string& caption) {
  return Dialog_MessageBox(text, caption, DialogButtons::YesNo, true) == DialogAnswer::Yes;
}

void Dialog_SetHeadless(bool headless) { g_Dialogs.headless = headless; }
bool Dialog_IsHeadless() { return g_Dialogs.headless.load() || os::IsHeadless(); }
void Dialog_SetAnswerHook(DialogAnswerHook hook) { g_Dialogs.answerHook = hook; }

// Starts the scripted answers again from the first; the hook and the headless flag stay as they
// are.
void Dialog_ResetScript() {
  std::lock_guard<std::mutex> lock(g_Dialogs.scriptMutex);
  g_Dialogs.scriptUsed = 0;
}

// ---- dialogs that answer with text -----------------------------------------------------------
void Dialog_Wipe(void* bytes, size_t size) {
  // explicit_bzero is used because the compiler may drop a plain memset on memory that is not read
  // again.
  if (bytes && size) explicit_bzero(bytes, size);
}

void Dialog_Wipe(std::string& text) {
  // The whole capacity: a shorter text may have held a longer one before.
  text.resize(text.capacity());
  Dialog_Wipe(text.data(), text.size());
  text.clear();
}

// The string's own destructor would free its memory with the password still in it.
DialogInput::~DialogInput() { Dialog_Wipe(defaultSecret); }
DialogInputAnswer::~DialogInputAnswer() { Dialog_Wipe(secret); }

namespace {

// Message and Question are answered by a button alone. The other kinds need text, so they have no
// SDL message box to fall back on.
bool IsTextKind(DialogInputKind k) { return k != DialogInputKind::Message && k != DialogInputKind::Question; }

// The login's two fields come back from zenity joined by this byte.
constexpr char kFieldSeparator = '\x1f';

// For a login only the default user name is printed; the default password is left out.
void PrintInput(const DialogInput& r) {
  DialogRequest shown;
  shown.caption = r.caption;
  switch (r.kind) {
    case DialogInputKind::Login: shown.text = "user name and password (default user name \"" + r.defaultText + "\")"; break;
    case DialogInputKind::OpenFile:
    case DialogInputKind::SaveFile:
      shown.text = (r.kind == DialogInputKind::OpenFile ? "open file " : "save file ") + r.defaultText +
                   (r.filter.empty() ? "" : " [" + r.filter + "]");
      break;
    case DialogInputKind::Text: shown.text = r.prompt + " [" + r.defaultText + "]"; break;
    default: shown.text = r.prompt; break;
  }
  Print(shown);
}

// A scripted answer ("ok", "yes", "no", "cancel", "ok=<text>"); false when none is left.
bool ScriptedInput(const DialogInput& r, DialogInputAnswer* a) {
  std::string label = NextScriptedAnswer();
  if (label.empty()) return false;
  // Split at the first '=' only, so "ok=a=b" answers with the text "a=b". For a login a tab parts
  // the two fields: "ok=", "bob", a tab and "pw" give user bob with password pw.
  const size_t eq = label.find('=');
  const std::string button = label.substr(0, eq);
  a->ok = strcasecmp(button.c_str(), "ok") == 0 || strcasecmp(button.c_str(), "yes") == 0;
  // A message has only one outcome, so any scripted answer confirms it.
  if (r.kind == DialogInputKind::Message) a->ok = true;
  if (!a->ok || !IsTextKind(r.kind)) return true;
  // A bare "ok" accepts what the dialog would have shown: the default text and, for a login, the
  // default password.
  if (eq == std::string::npos) {
    a->text = r.defaultText;
    if (r.kind == DialogInputKind::Login) a->secret = r.defaultSecret;
    return true;
  }
  a->text = label.substr(eq + 1);
  if (r.kind == DialogInputKind::Login) {
    const size_t tab = a->text.find('\t');
    if (tab != std::string::npos) {
      a->secret = a->text.substr(tab + 1);
      a->text.erase(tab);
    }
  }
  Dialog_Wipe(label);
  return true;
}

// zenity's filter list from "description|pattern;pattern|...": "description | pattern pattern".
std::vector<std::string> ZenityFilters(const std::string& filter) {
  std::vector<std::string> parts, out;
  size_t start = 0;
  while (start <= filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  // Parts are taken in pairs, and a description left without patterns is dropped.
  // "Images|*.png;*.jpg" becomes "--file-filter=Images | *.png *.jpg".
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns = parts[i + 1];
    for (char& c : patterns)
      if (c == ';') c = ' ';
    out.push_back("--file-filter=" + parts[i] + " | " + patterns);
  }
  return out;
}

std::vector<std::string> ZenityArguments(const DialogInput& r) {
  std::vector<std::string> a{"zenity"};
  // Joined to its option with '=', so a caption that starts with a dash is not taken for an
  // option. The arguments reach the program without a shell and need no quoting.
  const std::string title = "--title=" + r.caption;
  switch (r.kind) {
    case DialogInputKind::Message: a.insert(a.end(), {"--info", title, "--no-markup", "--text=" + r.prompt}); break;
    case DialogInputKind::Question: a.insert(a.end(), {"--question", title, "--no-markup", "--text=" + r.prompt}); break;
    case DialogInputKind::Text:
      a.insert(a.end(), {"--entry", title, "--text=" + r.prompt, "--entry-text=" + r.defaultText});
      break;
    case DialogInputKind::Login:
      // zenity's form cannot show default values (yad's can: LoginArguments).
      a.insert(a.end(), {"--forms", title, "--text=" + r.caption, "--add-entry=Username", "--add-password=Password",
                         std::string("--separator=") + kFieldSeparator});
      break;
    case DialogInputKind::OpenFile:
    case DialogInputKind::SaveFile: {
      a.push_back("--file-selection");
      if (!r.caption.empty()) a.push_back(title);
      if (r.kind == DialogInputKind::SaveFile) a.insert(a.end(), {"--save", "--confirm-overwrite"});
      std::string start = r.folder;
      // The slash marks the start value as a folder: "/data" with "a.txt" gives "/data/a.txt", and
      // without a default name "/data/" opens the folder itself.
      if (!start.empty() && start.back() != '/') start += '/';
      if (!start.empty() || !r.defaultText.empty()) a.push_back("--filename=" + start + r.defaultText);
      for (std::string& f : ZenityFilters(r.filter)) a.push_back(std::move(f));
      break;
    }
  }
  return a;
}

// The login as a yad form, which fills its fields with the given user name and password.
// They go to yad on its standard input (LoginDefaults), one line each, never on its
// command line, where every user of the machine could read the password.
std::vector<std::string> LoginArguments(const DialogInput& r) {
  return {"yad", "--form", "--title=" + r.caption, "--field=Username", "--field=Password:H",
          std::string("--separator=") + kFieldSeparator};
}

// One line of yad's input: a field holds one line, so a default is cut at its first line break.
void AppendLine(std::string& out, const std::string& text) {
  // Without a line break the whole text is taken. Cutting keeps the lines in step: a break inside
  // the user name would otherwise push the password out of its field.
  out.append(text, 0, text.find_first_of("\r\n"));
  out += '\n';
}

std::string LoginDefaults(const DialogInput& r) {
  std::string lines;
  // Room for both texts and their two line ends, so the string never reallocates and leaves a copy
  // of the password behind in freed memory.
  lines.reserve(r.defaultText.size() + r.defaultSecret.size() + 2);
  AppendLine(lines, r.defaultText);
  AppendLine(lines, r.defaultSecret);
  return lines;
}

// Tries each directory of PATH in turn and skips empty entries.
bool OnPath(const char* program) {
  const std::string path = os::GetEnv("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool Dialog_HaveZenity() {
  // Looked up once per process; a program installed later is noticed only after a restart.
  static const bool have = OnPath("zenity");
  return have;
}

bool Dialog_HaveYad() {
  static const bool have = OnPath("yad");
  return have;
}

// One text dialog from start to answer. pid is positive while a child runs, and out is open as
// long as its pipe is. answered means the outcome is known, done that DialogJob_Poll has handed it
// over.
struct DialogJob {
  DialogInput request;
  bool done = false;
  pid_t pid = -1;
  int out = -1;        // the child's standard output
  std::string output;  // what it wrote so far (a login's password among it)
  bool answered = false;
  bool failed = false;  // no dialog could be shown
  bool ok = false;
  std::string text, secret;
  ~DialogJob() {
    Dialog_Wipe(output);
    Dialog_Wipe(secret);
  }
};

namespace {

// Each outcome passes through here, whether it came from the script, headless mode, a message box
// or the child. failed is set separately by StartJob.
void Answer(DialogJob* job, bool ok, std::string text, std::string secret) {
  job->answered = true;
  job->ok = ok;
  job->text = std::move(text);
  job->secret = std::move(secret);
}

// Writes what fits of `text` into a pipe without waiting (a pipe holds far more than a
// login's two lines).
void WriteWithoutWaiting(int fd, const std::string& text) {
  // Nobody reads the pipe yet, so a blocking write to a full one would hang for good. When it is
  // full the rest is dropped.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

// Starts the dialog program: yad for a login when it is installed (it shows the given
// user name and password), zenity for everything else. Its standard output is the answer.
bool SpawnDialogProgram(DialogJob* job) {
  const bool yadLogin = job->request.kind == DialogInputKind::Login && Dialog_HaveYad();
  if (!yadLogin && !Dialog_HaveZenity()) return false;
  std::vector<std::string> args = yadLogin ? LoginArguments(job->request) : ZenityArguments(job->request);
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must stay unchanged until the program has
  // been started.
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  int fds[2], in[2] = {-1, -1};
  // Close-on-exec keeps the pipe ends out of programs started elsewhere. In the dialog program
  // only the copies made by dup2 survive, as its standard input and output.
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  if (yadLogin) {
    if (pipe2(in, O_CLOEXEC) != 0) {
      close(fds[0]);
      close(fds[1]);
      return false;
    }
    // Written before the program starts, while this end still reads too: no broken pipe.
    std::string defaults = LoginDefaults(job->request);
    WriteWithoutWaiting(in[1], defaults);
    Dialog_Wipe(defaults);
    // Closing the last write end lets yad see the end of its input after the two lines, which stay
    // readable in the pipe.
    close(in[1]);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (yadLogin) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child now holds its own copy, so the pipe has no writer left once the child ends.
  close(fds[1]);
  if (yadLogin) close(in[0]);
  // posix_spawnp returns the error number itself; nothing was started, so the read end is closed
  // and the caller falls back.
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  // Lets ReadAvailable return as soon as the pipe is drained, so that polling never waits for the
  // user.
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  job->pid = pid;
  job->out = fds[0];
  return true;
}

// Takes everything the pipe holds now and stops at its end or when it would have to wait. Called
// on each poll, it also keeps a child with much output from blocking on a full pipe. The buffer
// may have held a password, hence the wipe.
void ReadAvailable(DialogJob* job) {
  char buffer[1024];
  for (;;) {
    const ssize_t n = read(job->out, buffer, sizeof buffer);
    if (n > 0) {
      job->output.append(buffer, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  Dialog_Wipe(buffer, sizeof buffer);
}

// The child ended with `status`: its output is the answer.
void FinishZenity(DialogJob* job, int status) {
  // One last read catches what the child wrote between the previous read and its exit.
  ReadAvailable(job);
  close(job->out);
  job->out = -1;
  job->pid = -1;
  // Only a normal exit with status 0 confirms; any other status or a signal counts as cancelled,
  // and the text is discarded below.
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::string text = job->output;
  Dialog_Wipe(job->output);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  std::string secret;
  if (job->request.kind == DialogInputKind::Login) {
    const size_t sep = text.find(kFieldSeparator);
    if (sep != std::string::npos) {
      secret = text.substr(sep + 1);
      // Grown to its capacity first so that the wipe covers the password and all that follows it,
      // then cut to the user name. An output of "bob", separator, "pw", separator leaves "bob"
      // here and "pw" in secret.
      text.resize(text.capacity());
      Dialog_Wipe(text.data() + sep, text.size() - sep);
      text.resize(sep);
      // yad ends every field with the separator, zenity only puts it between them.
      if (!secret.empty() && secret.back() == kFieldSeparator) {
        secret.back() = 0;
        secret.pop_back();
      }
    }
  }
  if (!ok) {
    Dialog_Wipe(text);
    Dialog_Wipe(secret);
  }
  Answer(job, ok, std::move(text), std::move(secret));
}

// Tries the sources in a fixed order: script, headless mode, helper program, SDL message box,
// failure. Each one but the helper program has the answer ready on return.
void StartJob(DialogJob* job) {
  const DialogInput& r = job->request;
  DialogInputAnswer scripted;
  if (ScriptedInput(r, &scripted)) {
    if (Dialog_IsHeadless()) PrintInput(r);
    Answer(job, scripted.ok, scripted.text, scripted.secret);
    return;
  }
  if (Dialog_IsHeadless()) {
    PrintInput(r);
    // With nobody to answer, a message counts as confirmed and everything else as cancelled.
    Answer(job, r.kind == DialogInputKind::Message, "", "");
    return;
  }
  if (SpawnDialogProgram(job)) return;
  if (!IsTextKind(r.kind)) {
    // The message boxes need no helper program (they block until answered).
    const bool yes = r.kind == DialogInputKind::Message ? (Dialog_Message(r.prompt, r.caption), true)
                                                        : Dialog_Question(r.prompt, r.caption);
    Answer(job, yes, "", "");
    return;
  }
  os::LogFault("dialog: no dialog program (zenity) to show \"%s\"\n", r.caption.c_str());
  Answer(job, false, "", "");
  // Lets the caller tell a dialog that could not be shown from one the user cancelled.
  job->failed = true;
}

}  // namespace

// The request is copied, so the caller's may go away. Even an answer that is ready at once is
// collected through DialogJob_Poll, and the job must be released with DialogJob_Free.
DialogJob* DialogJob_Start(const DialogInput& request) {
  DialogJob* job = new DialogJob;
  job->request = request;
  StartJob(job);
  return job;
}

// Returns true exactly once, when the answer is handed over; before and after that it returns
// false and leaves *answer alone. The strings are moved out, so the job keeps no second result.
bool DialogJob_Poll(DialogJob* job, DialogInputAnswer* answer) {
  if (!job || job->done) return false;
  if (!job->answered && job->pid > 0) {
    ReadAvailable(job);
    int status = 0;
    // Does not wait for the child. If it can no longer be waited for, the status 1 << 8, which
    // reads as exit code 1, ends the job as cancelled instead of polling forever.
    const pid_t r = waitpid(job->pid, &status, WNOHANG);
    if (r == job->pid) FinishZenity(job, status);
    else if (r < 0 && errno != EINTR) FinishZenity(job, 1 << 8);
  }
  if (!job->answered) return false;
  job->done = true;
  answer->failed = job->failed;
  answer->ok = job->ok;
  answer->text = std::move(job->text);
  answer->secret = std::move(job->secret);
  return true;
}

void DialogJob_Free(DialogJob* job) {
  if (!job) return;
  // Still positive only if the child was not collected yet, so a process id that has been reused
  // is not signalled. The wait keeps a dead child from lingering, and blocks until the program has
  // gone.
  if (job->pid > 0) {
    kill(job->pid, SIGTERM);
    int status = 0;
    while (waitpid(job->pid, &status, 0) < 0 && errno == EINTR) {}
  }
  if (job->out >= 0) close(job->out);
  delete job;
}

// Blocks the calling thread until there is an answer, looking every 20 ms; a caller that must keep
// running polls a job of its own instead.
void Dialog_Input(const DialogInput& request, DialogInputAnswer* answer) {
  DialogJob* job = DialogJob_Start(request);
  while (!DialogJob_Poll(job, answer)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  DialogJob_Free(job);
}
