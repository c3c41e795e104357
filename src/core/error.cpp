// The runtime error path: Error_Fatal -> Error_Report -> Error_Show -> the dialog.
#include "core/error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/debugger_hooks.h"
#include "core/dialog_hooks.h"
#include "core/object_table.h"
#include "core/running_code.h"
#include "core/scene_names.h"
#include "core/shell_hooks.h"
#include "platform/os.h"

StackTraceNode* g_StackTraceHead = nullptr;
ErrorState g_Error;
ErrorEventContext g_ErrorEventContext;

namespace {

// The dialog's record: the converted text the dialog shows (and Copy copies).
struct ErrorDialogRecord {
  std::string text;
  bool allowIgnore = false;
};
ErrorDialogRecord g_dialog;

constexpr size_t kMessageSize = 1024;
constexpr size_t kReportSize = 32768;

const char* NameOr(const char* (*fn)(int32_t), int32_t index) {
  const char* n = fn(index);
  return n ? n : "<undefined>";
}

// Appends printf-style text, never past kReportSize (the report is cut to fit).
void AppendF(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void AppendF(std::string& out, const char* fmt, ...) {
  if (out.size() + 1 >= kReportSize) return;
  char buf[kReportSize];
  va_list args;
  va_start(args, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  if (n < 0) return;
  size_t len = size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1;
  if (out.size() + len >= kReportSize) len = kReportSize - 1 - out.size();
  out.append(buf, len);
}

// The number formed by the digits at the end of a name; 0 when it ends otherwise.
int32_t TrailingNumber(const char* name) {
  size_t n = std::strlen(name);
  size_t i = n;
  while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') --i;
  if (i == n) return 0;
  return int32_t(std::strtol(name + i, nullptr, 10));
}

}  // namespace

void Error_Fatal(const char* fmt, ...) {
  if (g_Error.quiet) {
    g_Error.errorFlag = true;
    return;
  }
  char text[kMessageSize];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  // Formatting can run game code (an object's toString), which may have set the switch.
  if (g_Error.quiet) {
    g_Error.errorFlag = true;
    return;
  }
  Error_Report(text, true);
  if (g_Error.childOfGameChange) {
    g_ShellHooks.requestGameEnd();
    return;
  }
  g_ShellHooks.exitProcess(1);
}

void Error_Report(const char* text, bool fatal) {
  // Quiet errors are only counted, whatever their weight: code run for a look at the game
  // (a debugger's watch) must not open a dialog or change the game's error state.
  if (g_Error.quiet) {
    g_Error.errorFlag = true;
    return;
  }
  const char* prefix = fatal ? "FATAL " : "";
  const ErrorEventContext& ctx = g_ErrorEventContext;
  int32_t actionNumber = ctx.actionIndex + 1;

  ErrorVMFrame frame;
  const bool inVM = g_RunningCode.errorFrame(&frame);
  if (inVM && frame.hasLineTable && frame.sourceName && std::strncmp(frame.sourceName, "twl_Object_", 11) == 0)
    actionNumber = TrailingNumber(frame.sourceName);

  std::string stack(92, '-');
  stack += '\n';
  for (const StackTraceNode* n = g_StackTraceHead; n; n = n->previous) {
    const char* name = n->name ? n->name : "";
    if (n->line < 0) {
      AppendF(stack, "called from - %s\n", name);
    } else {
      AppendF(stack, "called from - %s (line %d)\n", name, n->line);
    }
  }

  std::string report(92, '#');
  report += '\n';
  switch (ctx.eventType) {
    case ERROR_EVENT_ROOM_CREATION:
      AppendF(report, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", prefix,
              NameOr(g_SceneNames.roomName, ctx.room), text);
      break;
    case ERROR_EVENT_GAME_START:
      AppendF(report, "%sERROR in Game Start Code\n\n\n%s\n", prefix, text);
      break;
    case ERROR_EVENT_SHADER:
      AppendF(report, "%s%s\n\n\n%s\n",
              ctx.vertexShader ? "FATAL ERROR in Vertex Shader compilation\n\nShaderName: "
                               : "FATAL ERROR in Fragment Shader compilation\n\nShaderName: ",
              ctx.shaderName ? ctx.shaderName : "", text);
      break;
    case ERROR_EVENT_TIMELINE:
      AppendF(report, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", prefix, actionNumber,
              ctx.eventNumber, NameOr(g_SceneNames.timelineName, ctx.eventObject), text);
      break;
    default: {
      // Event_NameForError uses a static buffer: copy before the next name is asked.
      std::string eventName = Event_NameForError(ctx.eventType, ctx.eventNumber);
      AppendF(report, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix, actionNumber,
              eventName.c_str(), NameOr(g_ObjectTable.objectName, ctx.eventObject), text);
      break;
    }
  }
  report += '\n';
  if (inVM) {
    if (frame.hasLineTable) {
      const char* source = frame.sourceName ? frame.sourceName : (frame.codeName ? frame.codeName : "");
      AppendF(report, " at %s (line %d) - %s\n", source, frame.line, frame.sourceLine ? frame.sourceLine : "");
    } else {
      AppendF(report, "at %s\n", frame.codeName ? frame.codeName : "");
    }
  }
  report.append(92, '#');
  report += '\n';
  report += stack;
  if (report.size() >= kReportSize) report.resize(kReportSize - 1);

  if (!g_Error.aborting) Error_Show(report.c_str(), fatal);
}

void Error_Show(const char* text, bool abort) {
  if (g_Error.aborting) return;
  if (g_Error.abortOnAllErrors) abort = true;
  if (!g_Error.headless) {
    g_ShellHooks.beforeDialog();
    if (g_Error.dialogsEnabled) {
      if (abort) {
        ErrorDialog_Show(text, false);
      } else {
        abort = ErrorDialog_Show(text, true);
      }
    }
  }
  g_ShellHooks.clearInput();
  g_Error.lastError = text ? text : "";
  if (!g_Error.quiet) OutputConsole->Output("ERROR!!! :: %s\n", text);
  g_Error.errorOccurred = true;
  if (abort) {
    g_Error.aborting = true;
    g_ShellHooks.requestAbort();
  }
}

std::string ErrorDialog_FormatText(const char* text) {
  std::string out = "\r\n";
  out.append(43, '_');
  out += "\r\n";
  for (const char* p = text ? text : ""; *p; ++p) {
    const char c = *p;
    if (c == '\r' || c == '\n') {
      const char pair = c == '\r' ? '\n' : '\r';
      if (p[1] == pair) ++p;
      out += "\r\n";
    } else if (c == '\t') {
      out.append(7, ' ');
    } else {
      out += c;
    }
  }
  return out;
}

bool ErrorDialog_Show(const char* text, bool allowIgnore) {
  g_ShellHooks.beforeDialog();
  g_dialog.text = ErrorDialog_FormatText(text);
  g_dialog.allowIgnore = allowIgnore;
  // The remote debugger keeps the game paused on the error and never aborts it.
  if (g_DebuggerHooks.handlesError(text)) return false;
  // The window settles before the dialog takes over: what it was about to handle (a
  // resize, a lost focus) is handled first.
  for (int i = 0; i < 2; ++i) {
    os::SleepMillis(100);
    g_ShellHooks.pumpMessages();
  }
  return Dialog_CodeError(g_dialog.text.c_str(), allowIgnore) == CodeError_Abort;
}

const char* Error_LastText() {
  return g_Error.lastError.c_str();
}

void Error_ResetState() {
  g_Error.lastError.clear();
  g_Error.errorFlag = false;
  g_Error.errorOccurred = false;
  g_Error.aborting = false;
}

