// The message, question, text and login dialogs game code asks the player with, modal
// (the frame loop waits for the answer) and asynchronous (the answer comes back later as
// Other event 63 with a map holding the request id and the answer).
//
// Asynchronous dialogs queue up: only the oldest is on screen; the next one is shown once
// the event of the one before has been delivered. Each is a record on the async request
// list whose per-frame call watches its dialog; the answer completes the record, and the
// frame's async stage turns it into the event.
#include "input/dialogs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "core/string_builder.h"
#include "data/data_services.h"
#include "data/ds.h"
#include "data/string_ops.h"
#include "files/async_queue.h"
#include "gamedata/game_data.h"
#include "gfx/gr_device.h"
#include "input/input.h"
#include "input/input_services.h"
#include "platform/dialogs.h"
#include "platform/window.h"

namespace {

// Answers longer than the dialog's answer store are cut to it (a login's user name and
// password to half of it each), at a character boundary.
constexpr size_t kAnswerBytes = 8193;
constexpr size_t kLoginFieldBytes = 4096;

void CutUtf8(std::string& text, size_t max) {
  if (text.size() <= max) return;
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  text.resize(text.capacity());
  Dialog_Wipe(text.data() + n, text.size() - n);
  text.resize(n);
}

// The argument as text: any kind converted, then the version-1 "#" line breaks.
std::string Text(const RValue* v) {
  std::string text;
  if (v->kind == VALUE_STRING) {
    const char* s = RValue_GetCString(v);
    text = s ? s : "";
  } else {
    StringBuilder sb;
    RValue_ToString(&sb, v);
    text = StringBuilder_Text(&sb);
    StringBuilder_Free(&sb);
  }
  return Game_IsVersion2() ? text : String_LegacyLineBreaks(text.c_str());
}

std::string Caption() {
  const char* c = Input_GetServices().windowCaption();
  return c ? c : "";
}

DialogInput Request(DialogInputKind kind, std::string prompt, std::string defaultText = "") {
  DialogInput r;
  r.kind = kind;
  r.caption = Caption();
  r.prompt = std::move(prompt);
  r.defaultText = std::move(defaultText);
  CutUtf8(r.defaultText, kAnswerBytes);
  return r;
}

// ---- modal ------------------------------------------------------------------------------------
// While a modal box is up the main thread waits in it: a connected debugger is served from
// its own thread meanwhile, and version-2 games tell it about the box.
class ModalForDebugger {
public:
  explicit ModalForDebugger(bool announce) {
    const DataServices& ds = Data_GetServices();
    if (announce && ds.debuggerWantsMessages()) ds.debuggerQueueMessage(1, "Show modal dialog");
    ds.debuggerModal(true);
  }
  ~ModalForDebugger() { Data_GetServices().debuggerModal(false); }
  ModalForDebugger(const ModalForDebugger&) = delete;
  ModalForDebugger& operator=(const ModalForDebugger&) = delete;
};

BUILTIN(F_ShowMessage) {
  const std::string text = Text(&arg[0]);
  GR_Display_BeforeDialog();
  ModalForDebugger open(true);
  Dialog_Message(text, Caption());
  IO_Clear();
}

BUILTIN(F_ShowQuestion) {
  const std::string text = Text(&arg[0]);
  GR_Display_BeforeDialog();
  ModalForDebugger open(true);
  const bool yes = Dialog_Question(text, Caption());
  DebugConsole->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
  RValue_SetReal(&result, yes ? 1.0 : 0.0);
  IO_Clear();
}

// The modal text dialog; false on Cancel (and when it could not be shown).
bool AskText(RValue* arg, std::string* answer) {
  const char* prompt = VXGS(arg, 0);
  DialogInput r = Request(DialogInputKind::Text, prompt ? prompt : "", Text(&arg[1]));
  GR_Display_BeforeDialog();
  DialogInputAnswer a;
  {
    ModalForDebugger open(false);
    Dialog_Input(r, &a);
  }
  IO_Clear();
  // A dialog that could not be shown at all counts as OK with its default answer, so a
  // game is not stopped short by a missing dialog program.
  if (a.failed) {
    *answer = r.defaultText;
    return true;
  }
  if (!a.ok) return false;
  *answer = std::move(a.text);
  CutUtf8(*answer, kAnswerBytes);
  return true;
}

BUILTIN(F_GetString) {
  std::string answer;
  AskText(arg, &answer);
  RValue_SetString(&result, answer.c_str());
}

// Cancel leaves the result as the caller had it.
BUILTIN(F_GetInteger) {
  std::string answer;
  if (AskText(arg, &answer)) RValue_SetReal(&result, std::strtod(answer.c_str(), nullptr));
}

BUILTIN(F_ShowError) {
  const char* message = VXGS(arg, 0);
  const bool abort = VXGB(arg, 1);
  const DataServices& ds = Data_GetServices();
  if (ds.debuggerWantsMessages()) ds.debuggerQueueMessage(1, "Show error");
  Error_Report(message ? message : "", abort);
}

// ---- asynchronous -----------------------------------------------------------------------------
enum DialogKind : int32_t { kInput = 0, kQuestion = 1, kMessage = 2, kLogin = 3 };

class DIALOG_REQ_CONTEXT;
DIALOG_REQ_CONTEXT* g_queue = nullptr;  // newest first; the oldest is on screen
void Unqueue(const DIALOG_REQ_CONTEXT* record);

class DIALOG_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
public:
  DIALOG_REQ_CONTEXT(AsyncProcessFn process, DialogInput request, DialogKind kind)
      : HTTP_REQ_CONTEXT(nullptr, 0, process, nullptr, nullptr, false), input(std::move(request)), kind(kind) {}
  ~DIALOG_REQ_CONTEXT() override {
    Unqueue(this);  // a record freed before its event (shutdown) leaves the queue too
    DialogJob_Free(job);
    if (data) Dialog_Wipe(data, size_t(dataSize));
  }

  DIALOG_REQ_CONTEXT* nextPending = nullptr;  // the dialog queue, newest first
  DialogInput input;                          // caption, prompt and defaults
  DialogKind kind;
  DialogJob* job = nullptr;                   // while its dialog is on screen
  int32_t answerStatus = 0;                   // 1 OK/Yes, 0 Cancel/No; the login: L + 1 or 0
};

// Hands the answer to the record: it completes and its event follows in the async stage.
// Runs inside the async stage's walk, which holds "HttpMutex".
void Complete(DIALOG_REQ_CONTEXT* d, const std::string& packed, int32_t received, int32_t status) {
  std::free(d->data);
  d->dataSize = int32_t(packed.size() + 1);
  d->data = static_cast<uint8_t*>(std::malloc(size_t(d->dataSize)));
  if (d->data) std::memcpy(d->data, packed.c_str(), size_t(d->dataSize));
  else d->dataSize = 0;
  d->bytesReceived = received;
  d->answerStatus = status;
  d->status = ASYNC_COMPLETE;
}

void Watch(HTTP_REQ_CONTEXT* record) {
  auto* d = static_cast<DIALOG_REQ_CONTEXT*>(record);
  if (!d->job || d->status != ASYNC_PENDING) return;
  DialogInputAnswer a;
  if (!DialogJob_Poll(d->job, &a)) return;
  DialogJob_Free(d->job);
  d->job = nullptr;
  switch (d->kind) {
    case kMessage: Complete(d, "OK", 2, 1); break;
    case kQuestion: Complete(d, a.ok ? "1" : "", a.ok ? 1 : 0, a.ok ? 1 : 0); break;
    case kInput:
      if (a.ok) CutUtf8(a.text, kAnswerBytes);
      Complete(d, a.ok ? a.text : "", a.ok ? int32_t(a.text.size()) : 0, a.ok ? 1 : 0);
      break;
    case kLogin: {
      if (!a.ok) {
        Complete(d, "", 0, 0);
        break;
      }
      CutUtf8(a.text, kLoginFieldBytes);
      CutUtf8(a.secret, kLoginFieldBytes);
      // User name, a separator, password: the separator becomes the user name's end.
      std::string packed = a.text + '#' + a.secret;
      const int32_t length = int32_t(a.text.size());
      if (length > 0) packed[size_t(length)] = '\0';
      Complete(d, packed, length, length > 0 ? length + 1 : 0);
      Dialog_Wipe(packed);
      break;
    }
  }
}

void ShowNext() {
  DIALOG_REQ_CONTEXT* oldest = g_queue;
  while (oldest && oldest->nextPending) oldest = oldest->nextPending;
  if (!oldest || oldest->job) return;
  GR_Display_BeforeDialog();
  oldest->job = DialogJob_Start(oldest->input);
}

void Unqueue(const DIALOG_REQ_CONTEXT* record) {
  for (DIALOG_REQ_CONTEXT** at = &g_queue; *at; at = &(*at)->nextPending) {
    if (*at == record) {
      *at = (*at)->nextPending;
      return;
    }
  }
}

int32_t ProcessInput(HTTP_REQ_CONTEXT* record, void*, int32_t* mapOut) {
  auto* d = static_cast<DIALOG_REQ_CONTEXT*>(record);
  const std::string text(d->data ? reinterpret_cast<const char*>(d->data) : "",
                         d->data ? size_t(std::max(0, d->bytesReceived)) : 0);
  const DsMapEntryInit entries[] = {
      {"id", double(d->id), nullptr},
      {"result", 0.0, text.c_str()},
      {"value", std::strtod(text.c_str(), nullptr), nullptr},
      {"status", double(d->answerStatus), nullptr},
  };
  *mapOut = DsMap_CreateWithEntries(entries, 4);
  Unqueue(d);
  ShowNext();
  return 63;
}

int32_t ProcessMessage(HTTP_REQ_CONTEXT* record, void*, int32_t* mapOut) {
  auto* d = static_cast<DIALOG_REQ_CONTEXT*>(record);
  const DsMapEntryInit entries[] = {{"id", double(d->id), nullptr}, {"status", double(d->answerStatus), nullptr}};
  *mapOut = DsMap_CreateWithEntries(entries, 2);
  Unqueue(d);
  ShowNext();
  return 63;
}

int32_t ProcessLogin(HTTP_REQ_CONTEXT* record, void*, int32_t* mapOut) {
  auto* d = static_cast<DIALOG_REQ_CONTEXT*>(record);
  std::string user, password;
  const size_t size = d->data ? size_t(d->dataSize) : 0;
  const char* bytes = reinterpret_cast<const char*>(d->data);
  const size_t length = std::min(size, size_t(std::max(0, d->bytesReceived)));
  if (bytes) user.assign(bytes, length);
  // The password follows the first NUL after the user name.
  const void* end = bytes ? std::memchr(bytes + length, '\0', size - length) : nullptr;
  if (end) {
    const char* p = static_cast<const char*>(end) + 1;
    const char* last = bytes + size;
    password.assign(p, strnlen(p, size_t(last - p)));
  }
  if (d->answerStatus == 0) Dialog_Wipe(password);
  const DsMapEntryInit entries[] = {
      {"id", double(d->id), nullptr},
      {"username", 0.0, user.c_str()},
      {"password", 0.0, password.c_str()},
      {"status", double(d->answerStatus), nullptr},
  };
  *mapOut = DsMap_CreateWithEntries(entries, 4);
  // The map is the password's only home from here on.
  Dialog_Wipe(password);
  if (d->data) Dialog_Wipe(d->data, size);
  Unqueue(d);
  ShowNext();
  return 63;
}

int32_t Ask(DialogKind kind, DialogInput request) {
  GR_Display_BeforeDialog();
  const AsyncProcessFn process = kind == kMessage ? ProcessMessage : kind == kLogin ? ProcessLogin : ProcessInput;
  auto* d = new DIALOG_REQ_CONTEXT(process, std::move(request), kind);
  d->perFrame = Watch;
  d->nextPending = g_queue;
  g_queue = d;
  if (!d->nextPending) ShowNext();
  return d->id;
}

BUILTIN(F_ShowMessageAsync) {
  RValue_SetReal(&result, Ask(kMessage, Request(DialogInputKind::Message, Text(&arg[0]))));
  IO_Clear();
}

BUILTIN(F_ShowQuestionAsync) {
  RValue_SetReal(&result, Ask(kQuestion, Request(DialogInputKind::Question, Text(&arg[0]))));
  IO_Clear();
}

BUILTIN(F_GetStringAsync) {
  const char* prompt = VXGS(arg, 0);
  RValue_SetReal(&result, Ask(kInput, Request(DialogInputKind::Text, prompt ? prompt : "", Text(&arg[1]))));
}

BUILTIN(F_GetLoginAsync) {
  const char* user = VXGS(arg, 0);
  const char* password = VXGS(arg, 1);
  DialogInput r;
  r.kind = DialogInputKind::Login;
  r.caption = "Login";
  r.defaultText = user ? user : "";
  r.defaultSecret = password ? password : "";
  CutUtf8(r.defaultText, kAnswerBytes);
  CutUtf8(r.defaultSecret, kAnswerBytes);
  RValue_SetReal(&result, Ask(kLogin, std::move(r)));
}

}  // namespace

void Dialogs_RegisterMessageRows() {
  Function_Add("show_message", F_ShowMessage, 1);
  Function_Add("show_question", F_ShowQuestion, 1);
  Function_Add("show_message_async", F_ShowMessageAsync, 1);
  Function_Add("show_question_async", F_ShowQuestionAsync, 1);
  Function_Add("show_error", F_ShowError, 2);
}

void Dialogs_RegisterInputRows() {
  Function_Add("get_integer", F_GetInteger, 2);
  Function_Add("get_integer_async", F_GetStringAsync, 2);
  Function_Add("get_string", F_GetString, 2);
  Function_Add("get_string_async", F_GetStringAsync, 2);
  Function_Add("get_login_async", F_GetLoginAsync, 2);
}

CodeErrorAnswer Dialogs_CodeError(const char* text, bool allowIgnore) {
  std::string shown = text ? text : "";
  DialogRequest r;
  r.caption = "Code Error";
  r.buttons = {"Abort", "Copy", "Clear"};
  if (allowIgnore) r.buttons.insert(r.buttons.begin() + 1, "Ignore");
  r.cancelIndex = 0;  // closed or unanswered: Abort
  for (;;) {
    r.text = shown;
    const int chosen = Dialog_Choose(r);
    const std::string button = chosen >= 0 && chosen < int(r.buttons.size()) ? r.buttons[size_t(chosen)] : "Abort";
    if (button == "Ignore") return CodeError_Ignore;
    if (button == "Copy") {
      // Only the text is copied: the box stays up.
      if (shown != " ") win::SetClipboardText(shown);
      continue;
    }
    if (button == "Clear") {
      shown = " ";
      continue;
    }
    return CodeError_Abort;
  }
}
