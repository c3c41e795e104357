// The mixer at full load: 128 looping voices mixed at 48 kHz stereo, as the output
// device's thread runs it. "core_percent" is the share of one core the mix needs to keep
// up with real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "audio/al.h"
#include "audio/al_internal.h"

namespace {

void BM_Mixer128Voices(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  const bool positioned = state.range(1) != 0;
  ALCdevice_struct device;
  device.format = AL_FORMAT_STEREO_FLOAT32;
  device.frequency = 48000;
  ALu_BuildPanning(&device);
  ALCcontext* ctx = alcCreateContext(&device, nullptr);
  alcMakeContextCurrent(ctx);

  // Mono and stereo 16-bit sounds at 44.1 kHz, so every voice resamples.
  std::vector<int16_t> mono(44100), stereo(2 * 44100);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
  for (size_t i = 0; i < stereo.size(); ++i) stereo[i] = static_cast<int16_t>(8000 * std::sin(i * 0.03));
  int buffers[2];
  alGenBuffers(2, buffers);
  alBufferData(buffers[0], AL_FORMAT_MONO16, mono.data(), static_cast<int>(mono.size() * 2), 44100);
  alBufferData(buffers[1], AL_FORMAT_STEREO16, stereo.data(), static_cast<int>(stereo.size() * 2), 44100);
  int sources[128];
  alGenSources(128, sources);
  for (int i = 0; i < 128; ++i) {
    alSourcei(sources[i], AL_BUFFER, buffers[i % 4 == 0 ? 1 : 0]);
    alSourcei(sources[i], AL_LOOPING, 1);
    alSourcef(sources[i], AL_GAIN, 0.1f);
    alSourcef(sources[i], AL_PITCH, 0.9f + 0.002f * i);
    if (positioned) alSource3f(sources[i], AL_POSITION, std::cos(i * 0.3f) * 5, 0, std::sin(i * 0.3f) * 5);
    else alSourcei(sources[i], AL_SOURCE_RELATIVE, 1);
    alSourcePlay(sources[i]);
  }
  std::vector<float> out(static_cast<size_t>(frames) * 2);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ALu_Mix(&device, out.data(), frames);
    ALu_AdvanceSources(&device, frames);
    benchmark::DoNotOptimize(out.data());
  }
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double audio = static_cast<double>(state.iterations()) * frames / 48000.0;
  state.counters["core_percent"] = elapsed / audio * 100.0;
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(ctx);
}

}  // namespace

BENCHMARK(BM_Mixer128Voices)->Args({480, 0})->Args({480, 1})->Args({1600, 1})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
