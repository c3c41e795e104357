// A stand-in for the operating system's media control interface: an in-process
// interpreter of command strings ("open", "play", "pause", "resume", "stop", "seek",
// "status", "set", "setaudio", "close") over two device kinds:
// - "mpegvideo": an MPEG audio file opened under an alias, decoded whole (libmpg123) and
//   played through the platform service table's media rows; its mode and position follow
//   the installed clock;
// - "cdaudio": this machine has no CD drive, so every command to it fails with
//   kMciNoCdDrive and writes no reply.
// Main thread only.
#pragma once
#include <string>
#include <vector>

namespace platform {

enum MciError {
  kMciOk = 0,
  kMciUnknownCommand = 1,
  kMciUnknownDevice = 2,
  kMciNoCdDrive = 3,
  kMciFileNotFound = 4,
  kMciBadFile = 5,
  kMciBadArgument = 6,
  kMciAliasInUse = 7,
  kMciBadName = 8,
};

// A command string split into its words: a double-quoted word keeps its spaces and its
// case; every other word is lower-cased. "wait" and "notify" are dropped (every command
// completes before it returns).
struct MciCommand {
  std::string verb;                // "open", "play", ...
  std::string device;              // the device, alias or (quoted) file the command names
  std::vector<std::string> words;  // what follows the device
};
bool Mci_Parse(const char* text, MciCommand* out);

// Runs one command. The reply text (when `reply` is given) is cut to replyLength - 1
// characters and always NUL-ended; it is left empty on failure. Returns kMciOk or an error.
int Mci_SendString(const char* command, char* reply, int replyLength);
// The message of an error code, cut to `length` - 1 characters; false for an unknown code.
bool Mci_GetErrorString(int code, char* text, int length);

// Closes every open device (before the audio output goes away, and in tests).
void Mci_CloseAll();
// The number of open media devices (tests).
int Mci_OpenCount();

}  // namespace platform
