// Starts the real executables for end-to-end tests: an argument vector (never a
// shell), a working folder, a headless environment, a time-out; stdout and stderr
// come back together with the exit code.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct RunOptions {
  std::string exe;                       // GlimmerfoldExe() or RunnerExe() usually
  std::vector<std::string> args;         // after the executable's own name
  std::string workDir;                   // "" keeps the test's folder
  std::string dataHome;                  // XDG_DATA_HOME; "" for a fresh temp folder
  std::vector<std::pair<std::string, std::string>> env;  // extra or replaced variables
  int timeoutMs = 60000;
  // A process that never ends by itself: once its output holds `settleAfter`, it runs for
  // `settleMs` more and is then killed (still counted as timed out). A loaded machine
  // slows the start-up, not the watched stretch.
  std::string settleAfter;
  int settleMs = 0;
  // Looks at the output so far at least every 100 ms while the process runs (a test that
  // talks to it meanwhile); answering true kills it (not counted as timed out).
  std::function<bool(const std::string& output)> watch;
  // Once the output holds `signalAfter`, the process gets `signalNumber` (once), as a
  // terminal's interrupt or a system shutdown would send it.
  std::string signalAfter;
  int signalNumber = 0;
  // Or once `signalWhen` answers true (asked at least every 100 ms): for a run whose
  // terminal shows no line to wait for.
  std::function<bool()> signalWhen;
};

struct RunResult {
  int exitCode = -1;        // the process's exit status; -1 when it did not exit
  int signal = 0;           // the signal that ended it, 0 for none
  bool timedOut = false;    // killed after the time-out
  bool started = false;
  std::string output;       // stdout and stderr, interleaved as written
  bool Contains(const std::string& text) const { return output.find(text) != std::string::npos; }
};

RunResult Run(const RunOptions& options);

const char* GlimmerfoldExe();
const char* RunnerExe();

}  // namespace e2e
