/*
 * Cuts a raw command line into tokens and turns a token list into the run's settings.
 * SplitCommandLine calls ReadCommandToken until the line is used up; ParseCommandLine walks its
 * list once, writing shared state such as g_Options and g_RunState and calling other subsystems'
 * setters on the way. Options therefore act in the order given, and a token that matches none is
 * passed over without a message.
 */
#include "shell/command_line.h"

#include <cstdlib>

#include "core/console.h"
#include "core/memory.h"
#include "net/net.h"
#include "platform/dialogs.h"
#include "shell/shell_state.h"


namespace {

// An over-long token is refused whole: it reads as the empty token, so the options
// around it keep their places.
std::string Checked(const std::string& token) {
  if (token.size() <= kMaxCommandToken) return token;
  DebugConsole->Output("Command line argument of %zu bytes refused (longest taken: %zu)\n", token.size(),
                       kMaxCommandToken);
  return std::string();
}

}  // namespace

// Quotes toggle and are dropped, so a"b c"d reads as the one token ab cd. Returns the position
// just past the token, where the next call starts.
size_t ReadCommandToken(const std::string& line, size_t pos, std::string& token) {
  token.clear();
  size_t n = line.size();
  while (pos < n) {
    unsigned char c = static_cast<unsigned char>(line[pos]);
    if (c >= 1 && c <= 32) {
      ++pos;
    } else {
      break;
    }
  }
  bool quoted = false;
  while (pos < n) {
    unsigned char c = static_cast<unsigned char>(line[pos]);
    if (c == 0) break;
    if (c == '"') {
      quoted = !quoted;
      ++pos;
      continue;
    }
    if (c <= 32 && !quoted) break;
    token.push_back(static_cast<char>(c));
    ++pos;
  }
  return pos;
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> tokens;
  size_t pos = 0;
  std::string token;
  for (;;) {
    size_t next = ReadCommandToken(line, pos, token);
    // An empty token at the end of the line is dropped; a "" in mid-line is kept.
    if (next >= line.size() && token.empty()) break;
    tokens.push_back(token);
    // A NUL stops the reader without moving it, and the loop would otherwise never end.
    if (next == pos) break;
    pos = next;
  }
  return tokens;
}

void ParseCommandLine(const std::vector<std::string>& rawTokens) {
  CommandLineOptions& o = g_Options;
  o.debug = false;
  o.physicsDebugReports = false;
  o.noExternalCalls = false;
  o.recording = false;
  o.playback = false;
  o.oldExec = true;
  o.noAudio = false;
  o.inAWindow = false;
  o.overlayFlags = 0;
  g_Shell.arguments.clear();
  if (rawTokens.empty()) return;

  std::vector<std::string> tokens;
  tokens.reserve(rawTokens.size());
  for (const std::string& t : rawTokens) tokens.push_back(Checked(t));
  g_Shell.arguments = tokens;

  RunState& rs = g_RunState;
  size_t i = 0;
  // The value of an option; "" past the end of the line.
  auto value = [&]() -> std::string { return ++i < tokens.size() ? tokens[i] : std::string(); };

  for (; i < tokens.size(); ++i) {
    // t keeps naming the option after value() has moved i, since tokens does not change in this
    // loop.
    const std::string& t = tokens[i];
    if (t == "-debug") {
      Console_ShowDiagnostics(true);
      // Only a run that has not found its game yet turns the debug display on.
      if (rs.gameFile.empty()) {
        // With no game set beforehand, -debug -game x gets here, but -game x -debug does not.
        o.debug = true;
        o.overlayFlags = 2;
        o.physicsDebugReports = true;
      }
    } else if (t == "-trace") {
      Options_SetTrace(true);
    } else if (t == "-vmtrace") {
      o.vmTrace = true;
    } else if (t == "-ext") {
      o.noExternalCalls = true;
    } else if (t == "-noerrors") {
      o.noErrors = true;
    } else if (t == "-oldexec") {
      o.oldExec = false;
    } else if (t == "-noaudio") {
      o.noAudio = true;
    } else if (t == "-inawindow") {
      o.inAWindow = true;
    } else if (t == "-game") {
      // The next token is taken whatever it looks like: -game -debug sets the file to -debug.
      std::string v = value();
      if (!v.empty()) rs.gameFile = v;
    } else if (t == "-exit") {
      std::string v = value();
      if (!v.empty()) rs.exitFile = v;
    } else if (t == "-dir" || t == "-vxdebugpath") {
      // The value is read and dropped, so that the path is not tested as an option.
      value();
    } else if (t == "-record") {
      o.recordFile = value();
      o.recording = !o.recordFile.empty();
    } else if (t == "-steam") {
      o.steam = true;
    } else if (t == "-software" || t == "-intel" || t == "-vanillaGFX" || t == "-compresstextures") {
      // accepted and ignored
    } else if (t == "-audiodebug") {
      o.overlayFlags |= 0x10;
    } else if (t == "-networkdebug") {
      o.networkDebug = true;
    } else if (t == "-debugger-port") {
      const std::string port = value();
      char* end = nullptr;
      const long p = std::strtol(port.c_str(), &end, 10);
      // The whole token must be a number: 80x stops strtol early and is refused, as are an empty
      // value and 70000.
      if (!port.empty() && end && *end == 0 && p >= 0 && p <= 65535) o.debuggerPort = static_cast<int32_t>(p);
      else OutputConsole->Output("-debugger-port wants a port number 0-65535, not \"%s\"\n", port.c_str());
    } else if (t == "-debugger-wait") {
      o.debuggerWait = true;
    } else if (t == "-netmaxmessage") {
      Network_SetMaxMessageSize(atoll(value().c_str()));
    } else if (t == "-playback") {
      o.playbackFile = value();
      o.playback = !o.playbackFile.empty();
    } else if (t == "-output") {
      o.outputFile = value();
      Console_SetOutputFile(o.outputFile);
    } else if (t == "-debugoutput") {
      o.debugOutputFile = value();
      Console_EnableQuiet();
      Console_ShowDiagnostics(true);
      Console_SetDebugOutputFile(o.debugOutputFile);
    } else if (t == "-headless") {
      o.headless = true;
      Dialog_SetHeadless(true);
      MemoryManager::SetHeadless(true);
    } else if (t == "-profiledump") {
      o.profileDumpFile = value();
      // The second value, read after the file name; a missing count gives 0.
      o.profileDumpFrames = atoi(value().c_str());
    } else if (t.rfind("twplayer:", 0) == 0) {
      std::string rest = t.rfind("twplayer://", 0) == 0 ? t.substr(11) : t.substr(9);
      if (!rest.empty() && rest.back() == '/') rest.pop_back();
      o.launchArgs = rest;
    } else if (t == "-sleepmargin") {
      g_FrameTiming.sleepMargin = atoi(value().c_str());
      o.sleepMarginGiven = true;
    } else if (t == "-multivb" || t == "-novb") {
      o.vertexBufferMethodGiven = true;
    } else if (t == "-manualvsync") {
      o.manualVSync = true;
    } else if (t == "-nodirectinput") {
      o.noDirectInput = true;
    }
  }
}

const std::vector<std::string>& CommandLine_Arguments() { return g_Shell.arguments; }
