/*
 * Serves recorded sound from one of two sources behind the same calls: an SDL capture queue or a
 * WAVE file held in memory. AudioCapture_Open picks the source, and a nonzero device id tells the
 * later calls which one it was. AudioCapture_Read sizes each read with
 * AudioCapture_NextPacketFrames, so both sources share the 10 ms limit. The file source keeps time
 * by comparing the frames due since opening with those already delivered.
 */
#include "platform/audio_capture.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/os.h"

namespace platform {

namespace {

const char* WaveSource() {
  const char* path = std::getenv("VX_AUDIO_CAPTURE_WAVE");
  return (path && *path) ? path : nullptr;
}

// The bytes are little-endian: 1, 2, 3, 4 give 0x04030201. The top byte is made unsigned before
// the shift so that it cannot run into the sign bit of an int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The fmt and data chunks of a RIFF WAVE image; every chunk is checked against the bytes.
bool ParseWave(const std::vector<uint8_t>& img, AudioCaptureFormat* fmt, size_t* dataAt, size_t* dataLen) {
  if (img.size() < 12 || std::memcmp(img.data(), "RIFF", 4) != 0 || std::memcmp(img.data() + 8, "WAVE", 4) != 0)
    return false;
  bool haveFmt = false;
  size_t at = 12;
  // The position never passes the end of the image, which the checks below ensure, so this
  // unsigned subtraction cannot wrap.
  while (img.size() - at >= 8) {
    const uint8_t* h = img.data() + at;
    uint32_t size = U32(h + 4);
    at += 8;
    if (size > img.size() - at) return false;
    if (std::memcmp(h, "fmt ", 4) == 0 && size >= 16) {
      uint16_t tag = U16(img.data() + at);
      fmt->channels = U16(img.data() + at + 2);
      fmt->rate = static_cast<int>(U32(img.data() + at + 4));
      fmt->bits = U16(img.data() + at + 14);
      bool ok = (tag == 1 && fmt->bits == 16) || (tag == 3 && fmt->bits == 32);
      if (!ok || fmt->channels < 1 || fmt->channels > 8 || fmt->rate <= 0) return false;
      haveFmt = true;
    } else if (std::memcmp(h, "data", 4) == 0) {
      // The samples mean nothing without a format, so a data chunk ahead of the fmt chunk is
      // refused.
      if (!haveFmt) return false;
      *dataAt = at;
      *dataLen = size;
      return true;
    }
    // Chunks are padded to an even length: a size of 5 moves on by 6 bytes.
    at += size + (size & 1);
    if (at > img.size()) return false;
  }
  return false;
}

// Keeps only what follows the last slash. List and Open both build the name here, which is why a
// listed name matches on opening.
std::string WaveName(const char* path) {
  std::string p(path);
  size_t slash = p.find_last_of('/');
  return "WAVE file " + (slash == std::string::npos ? p : p.substr(slash + 1));
}

}  // namespace

struct AudioCapture {
  // SDL capture device
  SDL_AudioDeviceID id = 0;
  // WAVE source
  std::vector<uint8_t> wave;
  size_t dataAt = 0, dataLen = 0;
  int64_t framesDelivered = 0;
  std::chrono::steady_clock::time_point start;
  AudioCaptureFormat format;
  int frameBytes = 0;

  // Frames that real time has made due since opening: 25000 microseconds at a rate of 16000 make
  // 400.
  int64_t FramesDue() const {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    return us * format.rate / 1000000;
  }
};

std::vector<std::string> AudioCapture_List() {
  std::vector<std::string> names;
  if (const char* path = WaveSource()) {
    names.push_back(WaveName(path));
    return names;
  }
  // SDL counts initialisations, so the matching quit below leaves a device that is already open
  // untouched.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
  int n = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < n; ++i)
    if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.push_back(name);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}

AudioCapture* AudioCapture_Open(const std::string& name, const AudioCaptureFormat& wanted,
                                AudioCaptureFormat* obtained, std::string* error) {
  AudioCapture* c = new AudioCapture();
  if (const char* path = WaveSource()) {
    // A WAVE file counts its bytes in 32 bits: a larger one is refused unread.
    if (name != WaveName(path) || !os::ReadWholeFile(path, c->wave, true, UINT32_MAX) ||
        !ParseWave(c->wave, &c->format, &c->dataAt, &c->dataLen)) {
      if (error) *error = "no such capture device";
      delete c;
      return nullptr;
    }
    // Bytes of one frame over all channels: 2 channels of 16 bits make 4.
    c->frameBytes = c->format.channels * c->format.bits / 8;
    c->start = std::chrono::steady_clock::now();
  } else {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      if (error) *error = SDL_GetError();
      delete c;
      return nullptr;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = wanted.rate;
    want.channels = static_cast<Uint8>(wanted.channels);
    want.format = wanted.bits == 16 ? AUDIO_S16SYS : AUDIO_F32SYS;
    want.samples = 512;
    // No allowed changes: SDL converts whatever the endpoint delivers to the wanted format.
    c->id = SDL_OpenAudioDevice(name.c_str(), 1, &want, &have, 0);
    if (c->id == 0) {
      if (error) *error = SDL_GetError();
      delete c;
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
    c->format = wanted;
    c->frameBytes = wanted.channels * wanted.bits / 8;
    // SDL opens a device paused; recording into its queue starts here.
    SDL_PauseAudioDevice(c->id, 0);
  }
  if (obtained) *obtained = c->format;
  return c;
}

int AudioCapture_NextPacketFrames(AudioCapture* c) {
  if (!c || c->frameBytes <= 0) return 0;
  // A hundredth of a second: 160 frames at a rate of 16000.
  const int packet = c->format.rate / 100;
  if (c->id != 0) {
    int frames = static_cast<int>(SDL_GetQueuedAudioSize(c->id)) / c->frameBytes;
    return frames < packet ? frames : packet;
  }
  // The file yields whole packets only, and a late caller catches up one by one: with 400 frames
  // due and packets of 160, two calls succeed and the third waits with 80 left.
  return c->FramesDue() - c->framesDelivered >= packet ? packet : 0;
}

// A maxFrames below the packet size takes just that part; the rest stays queued, or due, for the
// next call.
int AudioCapture_Read(AudioCapture* c, void* dst, int maxFrames, bool* silent) {
  if (silent) *silent = false;
  int frames = AudioCapture_NextPacketFrames(c);
  if (frames > maxFrames) frames = maxFrames;
  if (frames <= 0) return 0;
  size_t bytes = static_cast<size_t>(frames) * c->frameBytes;
  if (c->id != 0) {
    Uint32 got = SDL_DequeueAudio(c->id, dst, static_cast<Uint32>(bytes));
    return static_cast<int>(got) / c->frameBytes;
  }
  size_t from = static_cast<size_t>(c->framesDelivered) * c->frameBytes;
  // Zeroed first so that a packet reaching past the end of the data is padded with silence. Only a
  // packet lying wholly beyond the end is flagged silent.
  std::memset(dst, 0, bytes);
  if (from < c->dataLen) {
    size_t n = std::min(bytes, c->dataLen - from);
    std::memcpy(dst, c->wave.data() + c->dataAt + from, n);
  } else if (silent) {
    *silent = true;
  }
  c->framesDelivered += frames;
  return frames;
}

void AudioCapture_Close(AudioCapture* c) {
  if (!c) return;
  // Only the device source initialised SDL audio, so only it has a quit to balance.
  if (c->id != 0) {
    SDL_CloseAudioDevice(c->id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  delete c;
}

}  // namespace platform
