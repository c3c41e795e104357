// The consoles: every subsystem writes printf-style log lines through one of three.
//   DebugConsole  - engine diagnostics and warnings (to the "-debugoutput" file too)
//   OutputConsole - what the game and the runner report to the user ("-output" file)
//   QuietConsole  - dropped, unless "-debugoutput" was given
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
  explicit TConsole(bool debugOutput) : debugOutput(debugOutput) {}
  void Output(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
  void OutputV(const char* fmt, va_list args);
  bool debugOutput;  // picks the "-debugoutput" file (set) or the "-output" file (clear)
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
extern tagIConsole* const OutputConsole;
extern tagIConsole* const QuietConsole;

// Log files of "-output" and "-debugoutput" ("" for none).
void Console_SetOutputFile(const std::string& path);
void Console_SetDebugOutputFile(const std::string& path);
// "-debugoutput": from now on QuietConsole writes like DebugConsole.
void Console_EnableQuiet();
// Version-2 games write the formatted text with CR LF / LF CR folded to LF; older ones
// print straight from the format.
void Console_SetVersion2(bool v2);
// debug_event "OutputDebugOn"/"OutputDebugOff". There is no system debugger channel on
// this platform: the text then also goes to standard error.
void Console_SetDebuggerOutput(bool on);
// From now on the platform layers' diagnostics (os::Log) go to DebugConsole.
void Console_PlugPlatformLog();
// Folds each CR LF and LF CR pair into one LF (what a version-2 game prints).
std::string Console_FoldNewlines(const std::string& text);
