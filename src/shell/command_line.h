// The command line: its options (one record every subsystem may read) and the
// argument list of `parameter_count` / `parameter_string`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CommandLineOptions {
  // Reset by every parse (a restart starts from these again).
  bool debug = false;                 // "-debug" took effect
  bool physicsDebugReports = false;   // physics library reports raise runtime errors
  int32_t overlayFlags = 0;           // debug overlay: 2 frame rate, 0x10 audio
  bool extTrace = false;
  bool recording = false;
  bool playback = false;
  bool oldExec = true;                // the code-execution mode flag; "-oldexec" clears it
  bool noAudio = false;
  bool inAWindow = false;             // the header's fullscreen bit is ignored

  // Kept from one run to the next once given.
  bool trace = false;
  bool vmTrace = false;
  bool noErrors = false;
  bool steam = false;
  bool networkDebug = false;
  bool headless = false;
  bool noDirectInput = false;
  bool sleepMarginGiven = false;      // "options.ini" no longer sets the margin
  bool vertexBufferMethodGiven = false;
  bool manualVSync = false;           // "options.ini" no longer reads AlternateSyncMethod
  std::string recordFile;
  std::string playbackFile;
  std::string outputFile;
  std::string debugOutputFile;
  std::string profileDumpFile;
  int32_t profileDumpFrames = 0;
  std::string launchArgs;             // from a "twplayer:" token
};

extern CommandLineOptions g_Options;

// Longest token taken; a longer one is refused (read as the empty token).
constexpr size_t kMaxCommandToken = 4095;

// Reads the next token of a one-line command line from `pos`: blanks and control
// bytes are skipped, double quotes group and are dropped. Returns the position after
// it; `token` is empty at the end of the line.
size_t ReadCommandToken(const std::string& line, size_t pos, std::string& token);
// Splits a one-line command line into tokens.
std::vector<std::string> SplitCommandLine(const std::string& line);

// Sets the options from the tokens (the executable path first) and fills the
// argument list. Reads and writes the run state's game and exit files.
void ParseCommandLine(const std::vector<std::string>& tokens);

// Every token of the command line, the executable path first.
const std::vector<std::string>& CommandLine_Arguments();
