// Output devices of the AL layer: the system output (over the platform's audio output)
// and the silent device, which mixes in real time and drops the result so that sources
// still play, end and advance their queues when no output can be opened.
#include <atomic>
#include <chrono>

#include "audio/al_internal.h"
#include "core/console.h"
#include "platform/audio_device.h"

namespace {

// The system's shared-mode output. The platform layer owns the device thread and asks
// for frames; each request is one mixer update.
struct ALCdevice_output : ALCdevice_struct {
  ~ALCdevice_output() override { platform::AudioOutput_Close(output); }

  void OpenPlayback(const char*) override {
    platform::AudioOutputSpec want, got;
    want.frequency = 48000;
    want.channels = 2;
    want.type = platform::AudioSampleType::F32;
    std::string error;
    output = platform::AudioOutput_Open(want, Render, this, &got, &error);
    if (!output) {
      AL_SetError(AL_INVALID_VALUE);
      return;
    }
    frequency = got.frequency;
    format = got.type == platform::AudioSampleType::F32 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_STEREO16;
    numChannels = got.channels;
  }
  void StartMixer() override {
    if (output) platform::AudioOutput_Start(output);
  }
  void StopMixer() override { stopped = true; }
  void StopClient() override {
    if (output) platform::AudioOutput_Stop(output);
  }

  static void Render(void* user, void* out, int frames) {
    ALCdevice_output* d = static_cast<ALCdevice_output*>(user);
    if (d->stopped) return;
    ALu_Mix(d, out, frames);
    ALu_AdvanceSources(d, frames);
  }

  platform::AudioOutput* output = nullptr;
  std::atomic<bool> stopped{false};
};

// Mixes update-size blocks into a scratch block at the pace of real time. Worker threads
// sleep on the real clock, so its pacing does too, whatever clock the frame loop follows.
struct ALCdevice_null : ALCdevice_struct {
  ~ALCdevice_null() override { thread->Join(); }

  void StartMixer() override { thread->Start(MixerThread, this, "ALCdevice_null thread", 1); }
  void StopMixer() override {
    thread->termMutex->Lock();
    thread->stopRequested = true;
    thread->termMutex->Unlock();
  }

  static int64_t RealMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  static int32_t MixerThread(Thread* t) {
    ALCdevice_null* d = static_cast<ALCdevice_null*>(t->data);
    d->scratch.assign(static_cast<size_t>(d->updateSize) * AL_FormatChannels(d->format) *
                          AL_FormatBytes(d->format),
                      0);
    int64_t start = RealMicros();
    while (!t->stopRequested) {
      int64_t due = (RealMicros() - start) * d->frequency / 1000000;
      if (due < d->updateSize) {
        Thread_Sleep(1);
        continue;
      }
      while (due >= d->updateSize && !t->stopRequested) {
        ALu_Mix(d, d->scratch.data(), d->updateSize);
        ALu_AdvanceSources(d, d->updateSize);
        start += static_cast<int64_t>(d->updateSize) * 1000000 / d->frequency;
        due -= d->updateSize;
      }
    }
    return 0;
  }
};

}  // namespace

ALCdevice* alcOpenDevice(const char*) {
  ALCdevice_struct* device = new ALCdevice_output();
  alGetError();
  bool ok = true;
  device->OpenPlayback("null");
  ok = ok && alGetError() == AL_NO_ERROR;
  if (ok) {
    ALu_BuildPanning(device);
    ok = alGetError() == AL_NO_ERROR;
  }
  if (ok) {
    device->StartClient();
    ok = alGetError() == AL_NO_ERROR;
  }
  if (ok) {
    device->StartMixer();
    ok = alGetError() == AL_NO_ERROR;
  }
  if (ok) return device;
  device->StopMixer();
  delete device;
  OutputConsole->Output("Could not initialize audio output device.  Falling back to use dummy output.\n");
  device = new ALCdevice_null();
  device->OpenPlayback("null");
  ALu_BuildPanning(device);
  device->StartClient();
  device->StartMixer();
  return device;
}

bool alcCloseDevice(ALCdevice* device) {
  if (!device) return true;
  device->StopMixer();
  device->StopClient();
  delete device;  // joins the mixer thread
  return true;
}
