#include "platform/audio_device.h"

#include <SDL.h>

#include <cstring>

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
  SDL_CloseAudioDevice(out->id);  // joins SDL's device thread
  delete out;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string AudioOutput_DriverName(AudioOutput* out) {
  const char* name = SDL_GetCurrentAudioDriver();
  return name ? name : "";
}

}  // namespace platform
