#include "platform/audio_device.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {

struct AudioOutput {
  SDL_AudioDeviceID id = 0;
  AudioRenderFn render = nullptr;
  void* user = nullptr;
  int frameBytes = 0;
};

namespace {

void SDLCALL Callback(void* userdata, Uint8* stream, int len) {
  AudioOutput* out = static_cast<AudioOutput*>(userdata);
  // The render function may leave the block untouched (no context): play silence then.
  std::memset(stream, 0, static_cast<size_t>(len));
  if (out->frameBytes > 0) out->render(out->user, stream, len / out->frameBytes);
}

// Devices still open when the process exits (a fatal error calls exit()). Their callback
// thread would keep mixing into buffers the exit handlers are freeing, so an exit handler
// pauses each one and keeps its lock, which waits out a callback in flight and blocks the
// next. It is registered at the first open, after the mixer's buffers exist, so it runs
// before they are destroyed.
constexpr int kMaxOpenDevices = 8;
// The audio-device layer's state.
struct AudioDeviceState {
  // The devices open now (0: a free slot); read by the exit handler on whatever thread
  // calls exit(), so each slot is atomic.
  std::atomic<SDL_AudioDeviceID> openDevices[kMaxOpenDevices];
};
AudioDeviceState g_AudioDevices;

void StopDevicesAtExit() {
  for (auto& slot : g_AudioDevices.openDevices) {
    SDL_AudioDeviceID id = slot.exchange(0);
    if (id == 0) continue;
    SDL_PauseAudioDevice(id, 1);
    SDL_LockAudioDevice(id);
  }
}

void TrackOpenDevice(SDL_AudioDeviceID id) {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(StopDevicesAtExit); });
  for (auto& slot : g_AudioDevices.openDevices) {
    SDL_AudioDeviceID expected = 0;
    if (slot.compare_exchange_strong(expected, id)) return;
  }
}

void UntrackOpenDevice(SDL_AudioDeviceID id) {
  for (auto& slot : g_AudioDevices.openDevices) {
    SDL_AudioDeviceID expected = id;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

}  // namespace

AudioOutput* AudioOutput_Open(const AudioOutputSpec& wanted, AudioRenderFn render, void* user,
                              AudioOutputSpec* obtained, std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  AudioOutput* out = new AudioOutput();
  out->render = render;
  out->user = user;
  SDL_AudioSpec want{}, have{};
  want.freq = wanted.frequency;
  want.channels = static_cast<Uint8>(wanted.channels);
  want.format = wanted.type == AudioSampleType::F32 ? AUDIO_F32SYS : AUDIO_S16SYS;
  want.samples = static_cast<Uint16>(wanted.periodFrames > 0 ? wanted.periodFrames : 1024);
  want.callback = Callback;
  want.userdata = out;
  // No allowed changes: SDL converts to the hardware, the mixer always sees what it asked for.
  out->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (out->id == 0) {
    if (error) *error = SDL_GetError();
    delete out;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  out->frameBytes = wanted.channels * (wanted.type == AudioSampleType::F32 ? 4 : 2);
  TrackOpenDevice(out->id);
  if (obtained) {
    *obtained = wanted;
    obtained->periodFrames = have.samples;
  }
  return out;
}

void AudioOutput_Start(AudioOutput* out) {
  if (out) SDL_PauseAudioDevice(out->id, 0);
}

void AudioOutput_Stop(AudioOutput* out) {
  if (out) SDL_PauseAudioDevice(out->id, 1);
}

void AudioOutput_Close(AudioOutput* out) {
  if (!out) return;
  UntrackOpenDevice(out->id);
  SDL_CloseAudioDevice(out->id);  // joins SDL's device thread
  delete out;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform
