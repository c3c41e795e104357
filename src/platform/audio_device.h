// Audio output: a shared-mode style output device. The caller asks for a sample format,
// rate and channel count; the device's own thread asks the caller's render function for
// the frames it needs, interleaved, in the obtained format.
// Built on SDL2 audio: SDL_AUDIODRIVER=disk writes what was rendered to SDL_DISKAUDIOFILE,
// =dummy drops it. Failure to open is reported, never fatal: the caller falls back.
#pragma once
#include <string>

namespace platform {

enum class AudioSampleType { S16, F32 };

struct AudioOutputSpec {
  int frequency = 48000;
  int channels = 2;
  AudioSampleType type = AudioSampleType::F32;
  int periodFrames = 0;  // frames per render call; 0 lets the driver choose
};

// Called on the device thread: fill `frames` interleaved frames at `out`.
typedef void (*AudioRenderFn)(void* user, void* out, int frames);

struct AudioOutput;

// Opens the default output in exactly the wanted format (the layer converts when the
// hardware differs). Null on failure, with the reason in *error.
AudioOutput* AudioOutput_Open(const AudioOutputSpec& wanted, AudioRenderFn render, void* user,
                              AudioOutputSpec* obtained, std::string* error);
// Starts and pauses the render calls; a paused device plays silence.
void AudioOutput_Start(AudioOutput* out);
void AudioOutput_Stop(AudioOutput* out);
// Stops the device thread, joins it and frees the device.
void AudioOutput_Close(AudioOutput* out);

}  // namespace platform
