// The consoles: every subsystem writes printf-style log lines through one of them.
//   DebugConsole   - engine diagnostics (to the "-debugoutput" file too)
//   WarningConsole - engine faults a player should see: a file that cannot be loaded, a
//                    missing library, a shader that fails (the "-debugoutput" file too)
//   OutputConsole  - what the game prints and the runner's faults ("-output" file too)
//   NoticeConsole  - the runner's progress reports: loading, the main loop, shutdown
//                    ("-output" file too)
//   QuietConsole   - dropped, unless "-debugoutput" was given
// Standard output is a player's terminal: WarningConsole and OutputConsole always reach
// it; DebugConsole, NoticeConsole and QuietConsole only while the runner's diagnostics
// are shown (Console_ShowDiagnostics). The log files, the remote debugger's copy and the
// "OutputDebugOn" copy get every line either way.
#pragma once
#include <cstdarg>
#include <string>

struct tagIConsole {
  virtual ~tagIConsole() = default;
  virtual bool Accepts(int, int) { return true; }  // kept for the interface's shape
  virtual void Output(const char* fmt, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// Writes to standard output and, when given, to its log file (opened per line).
struct TConsole : tagIConsole {
  explicit TConsole(bool debugOutput, bool diagnostic = false)
      : debugOutput(debugOutput), diagnostic(diagnostic) {}
  void Output(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
  void OutputV(const char* fmt, va_list args);
  bool debugOutput;  // picks the "-debugoutput" file (set) or the "-output" file (clear)
  bool diagnostic;   // reaches standard output only while diagnostics are shown
};

struct DummyConsole : tagIConsole {
  void Output(const char*, ...) override {}
};

// Collects everything written to it in one growing text (the error report's builder).
struct TErrStreamConsole : tagIConsole {
  TErrStreamConsole();
  void Output(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
  const std::string& Text() const { return text; }
  size_t Capacity() const { return capacity; }
  void Clear() { text.clear(); }

private:
  size_t capacity;
  std::string text;
};

extern tagIConsole* const DebugConsole;
extern tagIConsole* const WarningConsole;
extern tagIConsole* const OutputConsole;
extern tagIConsole* const NoticeConsole;
extern tagIConsole* const QuietConsole;

// Whether the diagnostic consoles reach standard output. On until a program says
// otherwise: the runner's entry turns it off for a player's start unless "-debug",
// "-debugoutput" or the environment (Console_DiagnosticsWanted) asks for it.
void Console_ShowDiagnostics(bool on);
bool Console_DiagnosticsShown();
// VX_DIAGNOSTICS set to anything but "" or "0".
bool Console_DiagnosticsWanted();

// Log files of "-output" and "-debugoutput" ("" for none).
void Console_SetOutputFile(const std::string& path);
void Console_SetDebugOutputFile(const std::string& path);
// "-debugoutput": from now on QuietConsole writes like DebugConsole.
void Console_EnableQuiet();
// Back to dropping QuietConsole's lines, as before any command line was read (for a
// process that runs one game after another, as the tests do).
void Console_DisableQuiet();
// Version-2 games write the formatted text with CR LF / LF CR folded to LF; older ones
// print straight from the format.
void Console_SetVersion2(bool v2);
// debug_event "OutputDebugOn"/"OutputDebugOff". There is no system debugger channel on
// this platform: the text then also goes to standard error.
void Console_SetDebuggerOutput(bool on);
// From now on the platform layers' diagnostics (os::Log) go to DebugConsole and their
// faults (os::LogFault) to WarningConsole.
void Console_PlugPlatformLog();
// Folds each CR LF and LF CR pair into one LF (what a version-2 game prints).
std::string Console_FoldNewlines(const std::string& text);
