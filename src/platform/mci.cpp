/*
 * Runs media command strings against a table of open MP3 files. A command is split into words,
 * then either opens a file or finds a device by its lower-cased alias and acts on it. Sound goes
 * out through the platform service table, which is given a callback that decodes samples on
 * demand. The reported position does not come from those samples: it is worked out from the clock
 * reading taken when playing last started. A play that has run out is therefore noticed only when
 * something asks for the position.
 */
#include "platform/mci.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "platform/mp3_decoder.h"
#include "platform/os.h"
#include "platform/platform_services.h"

namespace platform {

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 become where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One opened media file, decoded as it plays.
struct MediaDevice {
  std::string path;
  Mp3Stream stream;
  // Stays 0 until Open has created the clip, so the destructor can tell whether there is one to
  // release.
  int clip = 0;
  enum Mode { kStopped, kPlaying, kPaused } mode = kStopped;
  bool loop = false;
  int volume = 1000;      // 0 to 1000
  int64_t startFrame = 0;  // the position when playing last started (or the position held)
  int64_t startMicros = 0;

  int64_t Frames() const { return stream.frames(); }
  int Rate() const { return stream.rate(); }
  // The clip's samples: a looping play starts the file again at its end.
  static int Pull(void* self, int16_t* out, int frames) {
    MediaDevice* d = static_cast<MediaDevice*>(self);
    int got = d->stream.Read(out, frames);
    // One request may span several passes of a short file: 1000 frames from a looping 300-frame
    // file are filled as 300, 300, 300 and 100.
    while (got < frames && d->loop && d->Frames() > 0) {
      d->stream.Seek(0);
      // The offset is in samples, not frames: after 100 stereo frames the next read writes at out
      // + 200.
      const int more = d->stream.Read(out + int64_t{got} * d->stream.channels(), frames - got);
      // Without this exit, a file that yields nothing after the rewind would keep the loop running
      // for ever.
      if (more <= 0) break;
      got += more;
    }
    return got;
  }
  // Brings mode and position up to the clock: a play without repeat stops at the end.
  int64_t Position() {
    if (mode != kPlaying) return startFrame;
    // Multiplying before dividing keeps fractions of a second: 500000 microseconds at 44100 Hz are
    // 22050 frames.
    const int64_t elapsed = (os::NowMicros() - startMicros) * Rate() / 1000000;
    int64_t at = startFrame + elapsed;
    // Also keeps the modulo below from dividing by zero.
    if (Frames() <= 0) return 0;
    if (loop) return at % Frames();
    if (at >= Frames()) {
      // Storing the end as the held position makes later calls return it without consulting the
      // clock.
      mode = kStopped;
      startFrame = Frames();
      return startFrame;
    }
    return at;
  }
  int64_t ToMillis(int64_t frames) const { return Rate() > 0 ? frames * 1000 / Rate() : 0; }
  // At 44100 Hz, 1500 ms is frame 66150; a time beyond the file's length lands on its end.
  int64_t FromMillis(int64_t ms) const { return std::clamp<int64_t>(ms * Rate() / 1000, 0, Frames()); }
  void Hold() {
    // Position() follows the clock only while mode is kPlaying, so callers change the mode after
    // Hold, not before; the other order would bring back the old start position.
    startFrame = Position();
    Platform_GetServices().mediaStop(clip);
  }
  void Start(int64_t from, bool repeat) {
    startFrame = std::clamp<int64_t>(from, 0, Frames());
    // Playing from the very end starts over, so a plain "play" after a finished one is heard from
    // the beginning.
    if (startFrame >= Frames()) startFrame = 0;
    loop = repeat;
    startMicros = os::NowMicros();
    mode = kPlaying;
    // The stream must stand at the right frame before the clip plays, because Pull reads on from
    // wherever the stream is.
    stream.Seek(startFrame);
    Platform_GetServices().mediaPlay(clip, static_cast<int>(std::min<int64_t>(startFrame, INT32_MAX)), loop);
  }
  ~MediaDevice() {
    // The clip holds a raw pointer to this object for Pull, so it is stopped and freed before the
    // members go.
    if (clip != 0) {
      Platform_GetServices().mediaStop(clip);
      Platform_GetServices().mediaFree(clip);
    }
  }
};

// The media-control stand-in's state (main thread only).
struct MciState {
  // The open devices by alias; aliases compare without regard to case.
  std::map<std::string, std::unique_ptr<MediaDevice>> devices;
};
MciState g_Mci;

// The whole text must be a number: "-5" passes, while "", "+5" and "12ms" fail. *out may have been
// written even when the result is false.
bool ToInt(const std::string& s, int64_t* out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, *out);
  return ec == std::errc() && p == end;
}

// Cuts to fit and ends with NUL: "playing" in a 4-byte buffer becomes "pla". It returns kMciOk
// even without a buffer, so that callers can return its result directly.
int Reply(char* reply, int length, const std::string& text) {
  if (reply && length > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
    std::memcpy(reply, text.data(), n);
    reply[n] = '\0';
  }
  return kMciOk;
}

bool Has(const std::vector<std::string>& w, const char* word) { return std::find(w.begin(), w.end(), word) != w.end(); }

// The word after `word`, or "".
std::string After(const std::vector<std::string>& w, const char* word) {
  auto it = std::find(w.begin(), w.end(), word);
  return (it != w.end() && it + 1 != w.end()) ? *(it + 1) : std::string();
}

int Open(const MciCommand& c) {
  std::string type = After(c.words, "type");
  std::string alias = After(c.words, "alias");
  const std::string& path = c.device;
  if (type.empty()) {
    const std::string low = Lower(path);
    if (low == "cdaudio") return kMciNoCdDrive;
    if (low.size() > 4 && low.compare(low.size() - 4, 4, ".mp3") == 0) type = "mpegvideo";
  }
  if (type == "cdaudio") return kMciNoCdDrive;
  if (type != "mpegvideo") return kMciUnknownDevice;
  // Without an alias the lower-cased file name serves as one, so later commands may name the file
  // in any case.
  if (alias.empty()) alias = Lower(path);
  if (g_Mci.devices.count(alias)) return kMciAliasInUse;
  // Only regular files (a device or a pipe would never end); the file is decoded as it
  // plays, so its length is no limit.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return kMciFileNotFound;
  auto dev = std::make_unique<MediaDevice>();
  dev->path = path;
  if (!dev->stream.Open(path)) return kMciBadFile;
  // The raw pointer handed over here survives the move into the map below, which transfers
  // ownership and leaves the object where it is.
  dev->clip = Platform_GetServices().mediaCreate(dev->stream.channels(), dev->stream.rate(), &MediaDevice::Pull,
                                                 dev.get());
  g_Mci.devices[alias] = std::move(dev);
  return kMciOk;
}

const char* ModeText(MediaDevice& d) {
  // Called for its side effect: a play that has passed its end turns into kStopped here.
  d.Position();
  switch (d.mode) {
    case MediaDevice::kPlaying: return "playing";
    case MediaDevice::kPaused: return "paused";
    default: return "stopped";
  }
}

int Status(MediaDevice& d, const std::vector<std::string>& w, char* reply, int length) {
  const std::string what = w.empty() ? std::string() : w[0];
  if (what == "mode") return Reply(reply, length, ModeText(d));
  if (what == "position") return Reply(reply, length, std::to_string(d.ToMillis(d.Position())));
  if (what == "length") return Reply(reply, length, std::to_string(d.ToMillis(d.Frames())));
  if (what == "volume") return Reply(reply, length, std::to_string(d.volume));
  if (what == "ready") return Reply(reply, length, "true");
  return kMciBadArgument;
}

// A position word: "start", "end" or milliseconds.
bool PositionWord(MediaDevice& d, const std::string& word, int64_t* frame) {
  if (word == "start") *frame = 0;
  else if (word == "end") *frame = d.Frames();
  else {
    int64_t ms;
    if (!ToInt(word, &ms)) return false;
    *frame = d.FromMillis(ms);
  }
  return true;
}

int Media(MediaDevice& d, const MciCommand& c, char* reply, int length) {
  const std::vector<std::string>& w = c.words;
  if (c.verb == "status") return Status(d, w, reply, length);
  if (c.verb == "play") {
    int64_t from = d.mode == MediaDevice::kPaused ? d.startFrame : d.Position();
    // Checked before the clip is stopped, so a bad "from" leaves the current play running.
    if (!After(w, "from").empty() && !PositionWord(d, After(w, "from"), &from)) return kMciBadArgument;
    if (d.mode == MediaDevice::kPlaying) Platform_GetServices().mediaStop(d.clip);
    d.Start(from, Has(w, "repeat"));
    return kMciOk;
  }
  if (c.verb == "pause") {
    if (d.mode == MediaDevice::kPlaying) {
      d.Hold();
      d.mode = MediaDevice::kPaused;
    }
    return kMciOk;
  }
  if (c.verb == "resume") {
    // Reuses the held frame and the loop flag of the interrupted play; a device that is not paused
    // is left as it is.
    if (d.mode == MediaDevice::kPaused) d.Start(d.startFrame, d.loop);
    return kMciOk;
  }
  if (c.verb == "stop") {
    d.Hold();
    d.mode = MediaDevice::kStopped;
    return kMciOk;
  }
  if (c.verb == "seek") {
    int64_t frame;
    // A missing "to" gives an empty word, which fails as a number and is reported as a bad
    // argument.
    if (!PositionWord(d, After(w, "to"), &frame)) return kMciBadArgument;
    d.Hold();
    d.mode = MediaDevice::kStopped;
    // Set after Hold, which writes the old position into the same field.
    d.startFrame = frame;
    return kMciOk;
  }
  if (c.verb == "set") {
    // Milliseconds are the only time format a media file answers in; exact seeking is
    // what it always does.
    if (Has(w, "time") && Has(w, "format")) {
      const std::string f = After(w, "format");
      return (f == "milliseconds" || f == "ms") ? kMciOk : kMciBadArgument;
    }
    if (Has(w, "seek") && Has(w, "exactly")) return kMciOk;
    return kMciBadArgument;
  }
  if (c.verb == "setaudio") {
    int64_t v;
    if (!Has(w, "volume") || !ToInt(After(w, "to"), &v)) return kMciBadArgument;
    d.volume = static_cast<int>(std::clamp<int64_t>(v, 0, 1000));
    // The 0 to 1000 scale becomes a gain of 0 to 1: 500 gives 0.5, and 1500 is first clamped to
    // 1000.
    Platform_GetServices().mediaSetGain(d.clip, d.volume / 1000.0f);
    return kMciOk;
  }
  return kMciUnknownCommand;
}

}  // namespace

bool Mci_Parse(const char* text, MciCommand* out) {
  *out = MciCommand();
  if (!text) return false;
  std::vector<std::string> words;
  std::vector<bool> quoted;
  const char* p = text;
  while (*p) {
    if (std::isspace(static_cast<unsigned char>(*p))) {
      ++p;
      continue;
    }
    if (*p == '"') {
      const char* end = std::strchr(p + 1, '"');
      if (!end) return false;
      words.emplace_back(p + 1, end);
      quoted.push_back(true);
      p = end + 1;
      continue;
    }
    // A quote mark counts only at the start of a word; inside one it is an ordinary character.
    const char* start = p;
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
    std::string word(start, p);
    const std::string low = Lower(word);
    // Only bare words are dropped; a quoted "wait" took the branch above and is kept.
    if (low == "wait" || low == "notify") continue;
    words.push_back(std::move(word));
    quoted.push_back(false);
  }
  if (words.size() < 2) return false;
  // The device word keeps its case: it may be a file name.
  for (size_t i = 0; i < words.size(); ++i)
    if (i != 1 && !quoted[i]) words[i] = Lower(words[i]);
  out->verb = words[0];
  out->device = words[1];
  out->words.assign(words.begin() + 2, words.end());
  return true;
}

int Mci_SendString(const char* command, char* reply, int replyLength) {
  Reply(reply, replyLength, "");
  MciCommand c;
  if (!Mci_Parse(command, &c)) return kMciUnknownCommand;
  // Handled before the alias lookup, because here the device word is a file name and not yet a
  // known alias.
  if (c.verb == "open") return Open(c);
  const std::string alias = Lower(c.device);
  if (alias == "cdaudio") return kMciNoCdDrive;
  if (c.verb == "close") {
    if (alias == "all") {
      // Erasing a device runs its destructor, which stops and frees its clip.
      g_Mci.devices.clear();
      return kMciOk;
    }
    return g_Mci.devices.erase(alias) ? kMciOk : kMciUnknownDevice;
  }
  auto it = g_Mci.devices.find(alias);
  if (it == g_Mci.devices.end()) return kMciUnknownDevice;
  const int rc = Media(*it->second, c, reply, replyLength);
  if (rc != kMciOk) Reply(reply, replyLength, "");
  return rc;
}

bool Mci_GetErrorString(int code, char* text, int length) {
  // Indexed by the MciError value, so the order must follow the enum: code 3, kMciNoCdDrive, picks
  // the fourth text. A new code needs its text at the matching place.
  static const char* const kTexts[] = {
      "The specified command was carried out.",
      "The command is not recognized.",
      "The device is not open or is not known.",
      "There is no CD drive on this machine.",
      "The file cannot be found.",
      "The file holds no playable MPEG audio.",
      "A parameter of the command is not valid for this device.",
      "The alias is already in use by another device.",
      "The file name is not allowed.",
  };
  const bool known = code >= 0 && code < static_cast<int>(std::size(kTexts));
  Reply(text, length, known ? kTexts[code] : "Unknown error.");
  return known;
}

void Mci_CloseAll() { g_Mci.devices.clear(); }
int Mci_OpenCount() { return static_cast<int>(g_Mci.devices.size()); }

}  // namespace platform
