// The two players that drive the platform's MCI stand-in with command strings: the legacy
// music player (one MP3 file at a time under the alias "MediaFile<n>") and the CD layer
// behind the cd_* builtins. Also the AL clips the stand-in's media devices play on.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <strings.h>

#include "audio/al.h"
#include "audio/sound_legacy.h"
#include "core/console.h"
#include "files/loadsave.h"
#include "platform/mci.h"
#include "platform/platform_services.h"

namespace {

// ---- the music player ---------------------------------------------------------------------

// The music player's state, main thread only: one instance.
struct MusicPlayerState {
  int alias = 0;             // n of the open "MediaFile<n>" alias; 0: no file open
  float musicVolume = 1.0f;  // the volume last set, 0..1; kept across files
};
MusicPlayerState g_player;

// Sends a formatted command without a reply; logs `failure` (with `subject` and MCI's
// error text) when it fails.
template <typename... A>
int Send(const char* failure, const char* subject, const char* fmt, A... args) {
  char command[1024];
  std::snprintf(command, sizeof command, fmt, args...);
  const int rc = platform::Mci_SendString(command, nullptr, 0);
  if (rc != 0 && failure) {
    char text[1024];
    platform::Mci_GetErrorString(rc, text, sizeof text);
    if (subject) DebugConsole->Output(failure, subject, text);
    else DebugConsole->Output(failure, text);
  }
  return rc;
}

// The mode of the open file ("" on failure).
std::string MusicMode() {
  char command[64], reply[1024];
  std::snprintf(command, sizeof command, "status MediaFile%d mode", g_player.alias);
  std::memset(reply, 0, sizeof reply);
  if (int rc = platform::Mci_SendString(command, reply, sizeof reply)) {
    char text[1024];
    platform::Mci_GetErrorString(rc, text, sizeof text);
    DebugConsole->Output("error getting mp3 status - %s\n", text);
  }
  return reply;
}

// A name reaches the command line of MCI only when no quote or control character in it
// could end the quoted file name and add words of its own.
bool SafeName(const char* name) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    if (*p == '"' || std::iscntrl(*p)) return false;
  return true;
}

// ---- the CD layer -------------------------------------------------------------------------

// The CD layer's state, main thread only: one instance.
struct CdState {
  // The reply of the last CD command: every CD command shares this short buffer, so
  // replies are cut to 19 characters.
  char reply[20];
};
CdState g_cd;

int Cd(const char* command) { return platform::Mci_SendString(command, g_cd.reply, sizeof g_cd.reply); }

template <typename... A>
int CdF(const char* fmt, A... args) {
  char command[256];
  std::snprintf(command, sizeof command, fmt, args...);
  return Cd(command);
}

// The reply as a decimal integer: 0 without leading digits.
int Value(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

// The decimal value of `count` reply characters from `at`, when the reply is longer than at.
int Field(int at, int count) {
  const int length = static_cast<int>(std::strlen(g_cd.reply));
  if (length <= at) return 0;
  std::string part(g_cd.reply + at, std::min(count, length - at));
  return Value(part.c_str());
}

// Opens the device and asks for the disc.
bool Present() { return CD_IsPresent(); }

}  // namespace

// ---- music ---------------------------------------------------------------------------------

void MCI_PlayMP3(const char* name, bool loop) {
  if (!name) return;
  if (!SafeName(name)) {
    DebugConsole->Output("error opening mp3 file: a quote or control character in its name is refused\n");
    return;
  }
  std::string path = (name[0] == '\\' || name[0] == '/') ? std::string(name)
                                                        : LoadSave_GetWorkingDirectory() + name;
  if (path.size() > 1023) path.resize(1023);
  // The file layer decides what a game may open, as it does for every file builtin: a
  // file of the game's folder or the save area, nothing else.
  const std::string allowed = LoadSave_GetReadPath(path.c_str());
  if (allowed.empty()) {
    DebugConsole->Output("error opening mp3 file %s - %s\n", path.c_str(),
                         "not a file of the game's folder or its save area");
    return;
  }
  path = allowed;
  ++g_player.alias;
  const char* p = path.c_str();
  Send("error opening mp3 file %s - %s\n", p, "open \"%s\" type mpegvideo alias MediaFile%d", p, g_player.alias);
  Send("error opening set file time format for %s - %s\n", p, "set MediaFile%d time format milliseconds", g_player.alias);
  Send("error opening set file seek exactly for %s - %s\n", p, "set MediaFile%d seek exactly on", g_player.alias);
  Send("error playing file for %s - %s\n", p, loop ? "play MediaFile%d repeat" : "play MediaFile%d", g_player.alias);
  MCI_SetMP3Volume(g_player.musicVolume);
}

void MCI_SetMP3Volume(float volume) {
  g_player.musicVolume = volume;
  if (g_player.alias == 0) return;
  const int level = static_cast<int>(volume * 1000.0f);
  char command[64];
  std::snprintf(command, sizeof command, "setaudio MediaFile%d volume to %d", g_player.alias, level);
  if (int rc = platform::Mci_SendString(command, nullptr, 0)) {
    char text[1024];
    platform::Mci_GetErrorString(rc, text, sizeof text);
    DebugConsole->Output("error setting mp3 volume to %g(%d) - %s\n", volume, level, text);
  }
}

float MCI_GetMP3Volume() { return g_player.musicVolume; }

bool MCI_IsPlayingMP3() { return strcasecmp(MusicMode().c_str(), "playing") == 0; }

bool MCI_IsMP3PlayingOrPaused() {
  const std::string mode = MusicMode();
  return strcasecmp(mode.c_str(), "playing") == 0 || strcasecmp(mode.c_str(), "paused") == 0;
}

void MCI_StopMP3() {
  if (g_player.alias == 0 || !MCI_IsMP3PlayingOrPaused()) return;
  Send("error stopping mp3 file seeking - %s\n", nullptr, "seek MediaFile%d to start", g_player.alias);
  Send("error stopping mp3 - %s\n", nullptr, "stop MediaFile%d", g_player.alias);
  Send("error closing mp3 - %s\n", nullptr, "close MediaFile%d", g_player.alias);
  g_player.alias = 0;
}

int MCI_MusicAlias() { return g_player.alias; }

std::string MCI_Command(const char* command) {
  char reply[256];
  std::memset(reply, 0, sizeof reply);
  platform::Mci_SendString(command ? command : "", reply, 255);
  return reply;
}

namespace {

// The clips of the stand-in's media devices: an AL source playing a queue of a few short
// buffers, refilled from the device's decoder as they are played (so a clip of any length
// holds a fraction of a second of samples).
// Four buffers of 32768 frames: a few seconds ahead of the tick, which an output device
// that takes its samples in large pieces (or a late frame) does not run dry.
constexpr int kClipBuffers = 4;
constexpr int kClipBufferFrames = 32768;

struct MediaClip {
  int source = 0;
  int channels = 0;
  int rate = 0;
  MediaPull pull = nullptr;
  void* from = nullptr;
  bool playing = false;
  bool ended = false;  // the source gave its last samples
  int buffers[kClipBuffers] = {};
  std::vector<int16_t> samples[kClipBuffers];  // what each buffer plays (AL reads it in place)
};

// The media clips' state, main thread only: one instance.
struct MediaClipState {
  std::map<int, std::unique_ptr<MediaClip>> clips;  // by clip id (its AL source)
};
MediaClipState g_media;

// Fills buffer k from the source and queues it; false when the source has no more.
bool FillAndQueue(MediaClip& c, int k) {
  if (c.ended) return false;
  std::vector<int16_t>& s = c.samples[k];
  s.resize(static_cast<size_t>(kClipBufferFrames) * static_cast<size_t>(c.channels));
  const int got = c.pull(c.from, s.data(), kClipBufferFrames);
  if (got <= 0) {
    c.ended = true;
    return false;
  }
  if (got < kClipBufferFrames) c.ended = true;
  const int format = c.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  alBufferData(c.buffers[k], format, s.data(), got * c.channels * 2, c.rate);
  alSourceQueueBuffers(c.source, 1, &c.buffers[k]);
  return alGetError() == AL_NO_ERROR;
}

// Takes every buffer off the source (stopped first), played or not.
void EmptyQueue(MediaClip& c) {
  alSourceStop(c.source);
  alSourcei(c.source, AL_BUFFER, 0);
  alGetError();
}

int BufferIndex(const MediaClip& c, int buffer) {
  for (int k = 0; k < kClipBuffers; ++k)
    if (c.buffers[k] == buffer) return k;
  return -1;
}

}  // namespace

void MCI_TickOutput() {
  for (auto& entry : g_media.clips) {
    MediaClip& c = *entry.second;
    if (!c.playing) continue;
    int processed = 0;
    alGetSourcei(c.source, AL_BUFFERS_PROCESSED, &processed);
    for (int i = 0; i < processed; ++i) {
      int buffer = 0;
      alSourceUnqueueBuffers(c.source, 1, &buffer);
      const int k = BufferIndex(c, buffer);
      if (k >= 0) FillAndQueue(c, k);
    }
    // A frame late enough to let the queue run dry stops the source: it goes on.
    int queued = 0, state = 0;
    alGetSourcei(c.source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(c.source, AL_SOURCE_STATE, &state);
    if (queued > 0 && state == AL_STOPPED) alSourcePlay(c.source);
    if (queued == 0 && c.ended) c.playing = false;
    alGetError();
  }
}

int64_t MCI_ClipSampleBytes() {
  int64_t bytes = 0;
  for (auto& entry : g_media.clips)
    for (int k = 0; k < kClipBuffers; ++k) bytes += int64_t(entry.second->samples[k].size() * sizeof(int16_t));
  return bytes;
}

void MCI_InstallOutput() {
  PlatformServices s = Platform_GetServices();
  s.mediaCreate = [](int channels, int rate, MediaPull pull, void* from) {
    if (channels < 1 || channels > 2 || rate <= 0 || !pull) return 0;
    auto c = std::make_unique<MediaClip>();
    c->channels = channels;
    c->rate = rate;
    c->pull = pull;
    c->from = from;
    alGenSources(1, &c->source);
    if (alGetError() != AL_NO_ERROR || c->source == 0) return 0;
    alGenBuffers(kClipBuffers, c->buffers);
    if (alGetError() != AL_NO_ERROR) {
      alDeleteSources(1, &c->source);
      return 0;
    }
    alSourcei(c->source, AL_SOURCE_RELATIVE, 1);
    const int id = c->source;
    g_media.clips[id] = std::move(c);
    return id;
  };
  s.mediaPlay = [](int clip, int, bool) {
    auto it = g_media.clips.find(clip);
    if (it == g_media.clips.end()) return;
    MediaClip& c = *it->second;
    EmptyQueue(c);
    // The device's own looping refills from its start: the source never loops a buffer.
    alSourcei(c.source, AL_LOOPING, 0);
    c.ended = false;
    for (int k = 0; k < kClipBuffers; ++k)
      if (!FillAndQueue(c, k)) break;
    c.playing = true;
    alSourcePlay(c.source);
    alGetError();
  };
  s.mediaStop = [](int clip) {
    auto it = g_media.clips.find(clip);
    if (it == g_media.clips.end()) return;
    it->second->playing = false;
    alSourceStop(clip);
  };
  s.mediaSetGain = [](int clip, float gain) {
    if (g_media.clips.count(clip)) alSourcef(clip, AL_GAIN, gain);
  };
  s.mediaFree = [](int clip) {
    auto it = g_media.clips.find(clip);
    if (it == g_media.clips.end()) return;
    MediaClip& c = *it->second;
    EmptyQueue(c);
    alDeleteSources(1, &c.source);
    alDeleteBuffers(kClipBuffers, c.buffers);
    alGetError();  // a clip outliving its context leaves nothing to report
    g_media.clips.erase(it);
  };
  Platform_SetServices(s);
}

// ---- CD audio --------------------------------------------------------------------------------

int CD_Init() {
  Cd("close cdaudio");
  return Cd("open cdaudio");
}

bool CD_IsPresent() {
  Cd("open cdaudio");
  Cd("status cdaudio media present");
  return std::strcmp(g_cd.reply, "true") == 0;
}

int CD_GetTrackCount() {
  Cd("open cdaudio");
  if (!Present()) return 0;
  Cd("status cdaudio number of tracks");
  return Value(g_cd.reply);
}

bool CD_IsPlaying() {
  Cd("open cdaudio");
  if (!Present()) return false;
  Cd("status cdaudio mode");
  return std::strcmp(g_cd.reply, "playing") == 0;
}

bool CD_IsPaused() {
  Cd("open cdaudio");
  if (!Present()) return false;
  Cd("status cdaudio mode");
  return std::strcmp(g_cd.reply, "paused") == 0 || std::strcmp(g_cd.reply, "stopped") == 0;
}

int CD_GetTrack() {
  Cd("open cdaudio");
  Cd("set cdaudio time format tmsf wait");
  if (!Present()) return 0;
  Cd("status cdaudio position");
  return g_cd.reply[0] ? Field(0, 2) : 0;
}

int CD_GetLength() {
  Cd("open cdaudio");
  Cd("set cdaudio time format ms wait");
  int length = 0;
  if (Present()) {
    Cd("status cdaudio length wait");
    length = Value(g_cd.reply);
  }
  Cd("set cdaudio time format tmsf wait");
  return length;
}

int CD_GetTrackLength(int track) {
  if (track <= 0) return 0;
  Cd("open cdaudio");
  if (track > CD_GetTrackCount()) return 0;
  Cd("set cdaudio time format milliseconds wait");
  int length = 0;
  if (Present()) {
    CdF("status cdaudio length track %d", track);
    length = Value(g_cd.reply);
  }
  Cd("set cdaudio time format tmsf wait");
  return length;
}

int CD_GetPosition() {
  Cd("open cdaudio");
  Cd("set cdaudio time format milliseconds wait");
  int position = 0;
  if (Present()) {
    Cd("status cdaudio position");
    position = Value(g_cd.reply);
  }
  Cd("set cdaudio time format tmsf wait");
  return position;
}

// A TMSF position reads tt:mm:ss:ff; the minutes and seconds are taken from offsets 3 and
// 6, where those fields start.
int CD_GetTrackPosition() {
  Cd("open cdaudio");
  Cd("set cdaudio time format tmsf wait");
  if (!Present()) return 0;
  Cd("status cdaudio position");
  return Field(3, 2) * 60000 + Field(6, 2) * 1000;
}

int CD_Play(int first, int last) {
  if (!Present()) return 0;
  int rc = Cd("set cdaudio time format tmsf wait");
  if (last < first) return rc;
  if (first < 1) first = 1;
  if (last >= CD_GetTrackCount()) return CdF("play cdaudio from %d", first);
  return CdF("play cdaudio from %d to %d", first, last + 1);
}

int CD_Stop() { return Present() ? Cd("stop cdaudio") : 0; }
int CD_Pause() { return Present() ? Cd("pause cdaudio") : 0; }
int CD_Resume() { return Present() ? Cd("play cdaudio") : 0; }

int CD_SetPosition(int milliseconds) {
  if (!Present()) return 0;
  Cd("set cdaudio time format milliseconds wait");
  if (CD_IsPlaying()) CdF("play cdaudio from %d", milliseconds);
  else CdF("seek cdaudio to %d", milliseconds);
  return Cd("set cdaudio time format tmsf");
}

int CD_SetTrackPosition(int milliseconds) {
  if (!Present()) return 0;
  const int track = CD_GetTrack();
  if (track <= 0) return 0;
  char target[48];
  std::snprintf(target, sizeof target, "%d:%d:%d", CD_GetTrack(), milliseconds / 60000, (milliseconds % 60000) / 1000);
  Cd("set cdaudio time format tmsf wait");
  if (CD_IsPlaying()) CdF("play cdaudio from %s", target);
  else CdF("seek cdaudio to %s", target);
  return Cd("set cdaudio time format tmsf");
}

int CD_OpenDoor() {
  Cd("open cdaudio");
  return Cd("set cdaudio door open");
}

int CD_CloseDoor() {
  Cd("open cdaudio");
  return Cd("set cdaudio door closed");
}
