/*
 * Formats printf-style text and hands it to several outputs: stdout, stderr when debugger output
 * is on, the debugger hook and a log file. The TConsole objects share one state and differ in
 * their flags, which choose the log file and whether the text counts as a diagnostic that can be
 * kept off the terminal. TErrStreamConsole gathers its text in memory instead.
 */
#include "core/console.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <atomic>

#include "core/debugger_hooks.h"
#include "platform/os.h"

namespace {

struct ConsoleState {
  std::mutex lock;  // guards the two paths; Output runs on any thread
  std::string outputFile;
  std::string debugOutputFile;
  bool version2 = false;
  bool debuggerOutput = false;
  std::atomic<bool> diagnosticsShown{true};
};

// Built on first use, so output during another file's static initialisation still finds a
// constructed state.
ConsoleState& State() {
  static ConsoleState s;
  return s;
}

// QuietConsole's object is swapped in place by Console_EnableQuiet, so the pointer
// never changes: it forwards to whichever console is current.
struct QuietForwarder : tagIConsole {
  void Output(const char* fmt, ...) override __attribute__((format(printf, 2, 3))) {
    if (!enabled) return;
    va_list args;
    va_start(args, fmt);
    debug.OutputV(fmt, args);
    va_end(args);
  }
  bool enabled = false;
  TConsole debug{true, true};
};

TConsole g_debugConsole(true, true);
TConsole g_warningConsole(true);
TConsole g_outputConsole(false);
TConsole g_noticeConsole(false, true);
QuietForwarder g_quietConsole;

constexpr size_t kLineBuffer = 4096;

}  // namespace

tagIConsole* const DebugConsole = &g_debugConsole;
tagIConsole* const WarningConsole = &g_warningConsole;
tagIConsole* const OutputConsole = &g_outputConsole;
tagIConsole* const NoticeConsole = &g_noticeConsole;
tagIConsole* const QuietConsole = &g_quietConsole;

void Console_SetOutputFile(const std::string& path) {
  std::lock_guard<std::mutex> g(State().lock);
  State().outputFile = path;
}

void Console_SetDebugOutputFile(const std::string& path) {
  std::lock_guard<std::mutex> g(State().lock);
  State().debugOutputFile = path;
}

void Console_EnableQuiet() { g_quietConsole.enabled = true; }
void Console_DisableQuiet() { g_quietConsole.enabled = false; }

void Console_SetVersion2(bool v2) { State().version2 = v2; }

void Console_SetDebuggerOutput(bool on) { State().debuggerOutput = on; }

void Console_ShowDiagnostics(bool on) { State().diagnosticsShown = on; }

bool Console_DiagnosticsShown() { return State().diagnosticsShown; }

// Unset, empty and "0" mean no; other values mean yes, even "false".
bool Console_DiagnosticsWanted() {
  const std::string v = os::GetEnv("VX_DIAGNOSTICS");
  return !v.empty() && v != "0";
}

void Console_PlugPlatformLog() {
  // The log text is passed as an argument, never as the format, so a percent sign in it is printed
  // as it stands.
  os::SetLogSink([](const char* text) { DebugConsole->Output("%s", text); });
  os::SetFaultLogSink([](const char* text) { WarningConsole->Output("%s", text); });
}

std::string Console_FoldNewlines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A pair in either order becomes one newline, so "a\r\nb" gives "a\nb"; a carriage return on
    // its own is kept.
    if ((c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ||
        (c == '\n' && i + 1 < text.size() && text[i + 1] == '\r')) {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void TConsole::Output(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  OutputV(fmt, args);
  va_end(args);
}

void TConsole::OutputV(const char* fmt, va_list args) {
  if (!fmt) return;
  ConsoleState& st = State();
  const bool v2 = st.version2;
  const bool terminal = !diagnostic || st.diagnosticsShown;
  if (!v2 && terminal) {
    // Formatting uses up a va_list, so stdout gets a copy and args stays valid for vsnprintf
    // below. This path prints the full text, not the cut buffer.
    va_list copy;
    va_copy(copy, args);
    vfprintf(stdout, fmt, copy);
    va_end(copy);
  }
  char buf[kLineBuffer];
  vsnprintf(buf, sizeof buf, fmt, args);  // longer text is cut at 4095 characters
  if (st.debuggerOutput) fputs(buf, stderr);
  g_DebuggerHooks.consoleLine(buf);
  std::string file;
  {
    // The lock covers only the copying of the path, so slow file work does not hold up other
    // threads.
    std::lock_guard<std::mutex> g(st.lock);
    file = debugOutput ? st.debugOutputFile : st.outputFile;
  }
  if (!file.empty()) {
    // Opened and closed per line so the log survives a crash; an unopenable file
    // skips this line only.
    if (FILE* f = os::OpenFile(file, "a+")) {
      fwrite(buf, 1, strlen(buf), f);
      fclose(f);
    }
  }
  // Hidden diagnostics stop here, after the debugger and the log file have already received them.
  if (!terminal) return;
  if (v2) {
    std::string folded = Console_FoldNewlines(buf);
    fwrite(folded.data(), 1, folded.size(), stdout);
  }
  fflush(stdout);
}

TErrStreamConsole::TErrStreamConsole() : capacity(102400) { text.reserve(capacity); }

void TErrStreamConsole::Output(const char* fmt, ...) {
  if (!fmt) return;
  char scratch[16384];
  va_list args;
  va_start(args, fmt);
  vsnprintf(scratch, sizeof scratch, fmt, args);
  va_end(args);
  size_t len = strlen(scratch);
  // Grows ahead of the append: with 102390 characters held and 10 more coming, 102402 reaches the
  // limit of 102400, and the capacity becomes 103434.
  if (text.size() + len + 2 >= capacity) {
    capacity += len + 1024;
    text.reserve(capacity);
  }
  text.append(scratch, len);
}
