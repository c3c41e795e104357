#include "platform/dialogs.h"

#include <SDL.h>
#include <strings.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/os.h"

namespace {

std::atomic<bool> g_Headless{false};
std::atomic<DialogAnswerHook> g_Hook{nullptr};
std::mutex g_ScriptMutex;
size_t g_ScriptUsed = 0;

// The next answer of VX_DIALOG_ANSWER, or "" when there is none left.
std::string NextScriptedAnswer() {
  std::lock_guard<std::mutex> lock(g_ScriptMutex);
  std::string all = os::GetEnv("VX_DIALOG_ANSWER");
  size_t index = 0, start = 0;
  while (start <= all.size()) {
    size_t comma = all.find(',', start);
    if (comma == std::string::npos) comma = all.size();
    if (index == g_ScriptUsed) {
      if (comma == start && comma == all.size()) return "";
      ++g_ScriptUsed;
      return all.substr(start, comma - start);
    }
    ++index;
    start = comma + 1;
  }
  return "";
}

int Scripted(const DialogRequest& request) {
  if (DialogAnswerHook hook = g_Hook.load()) {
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

int Dialog_Choose(const DialogRequest& request) {
  int scripted = Scripted(request);
  bool headless = g_Headless.load() || os::IsHeadless();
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

bool Dialog_Question(const std::string& text, const std::string& caption) {
  return Dialog_MessageBox(text, caption, DialogButtons::YesNo, true) == DialogAnswer::Yes;
}

void Dialog_SetHeadless(bool headless) { g_Headless = headless; }
bool Dialog_IsHeadless() { return g_Headless.load() || os::IsHeadless(); }
void Dialog_SetAnswerHook(DialogAnswerHook hook) { g_Hook = hook; }

void Dialog_ResetScript() {
  std::lock_guard<std::mutex> lock(g_ScriptMutex);
  g_ScriptUsed = 0;
}
