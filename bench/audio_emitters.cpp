// The audio system at full positional load: 128 looping voices on 32 moving emitters with
// inverse-distance falloff, one audio tick (emitters moved, fades and gains, positions
// pushed) and one 60 Hz frame of mixing (800 frames at 48 kHz stereo) per iteration, as a
// game frame and the output thread would run them. "core_percent" is the share of one
// core that keeps up with real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/al.h"
#include "audio/al_internal.h"
#include "audio/audio.h"
#include "datafile/audio_group.h"
#include "datafile/chunk_sond.h"
#include "datafile/writer.h"

namespace {

constexpr int kFrameSamples = 800;
constexpr int kEmitters = 32;
constexpr int kVoices = 128;

// The body of chunk `tag` in a data file image: its offset and size.
bool FindChunk(const std::vector<uint8_t>& file, const char* tag, size_t* offset, size_t* size) {
  for (size_t at = 8; at + 8 <= file.size();) {
    uint32_t length;
    std::memcpy(&length, file.data() + at + 4, 4);
    if (std::memcmp(file.data() + at, tag, 4) == 0) {
      *offset = at + 8;
      *size = length;
      return true;
    }
    at += 8 + length;
  }
  return false;
}

void BM_AudioEmitters128Voices(benchmark::State& state) {
  ALCdevice_struct device;
  device.format = AL_FORMAT_STEREO_FLOAT32;
  device.frequency = 48000;
  ALu_BuildPanning(&device);
  ALCcontext* ctx = alcCreateContext(&device, nullptr);
  alcMakeContextCurrent(ctx);

  datafile::DataFileWriter w;
  for (int i = 0; i < 4; ++i) {
    datafile::SoundRecord s;
    s.name = "snd_" + std::to_string(i);
    datafile::AddSound(w, s, datafile::BuildSineWave(220.0 * (i + 1), 8000 / 32767.0, 44100, 44100));
  }
  const std::vector<uint8_t> file = w.build();
  size_t sond = 0, sondSize = 0, audo = 0, audoSize = 0;
  if (!FindChunk(file, "SOND", &sond, &sondSize) || !FindChunk(file, "AUDO", &audo, &audoSize)) {
    state.SkipWithError("the data file has no sounds");
    return;
  }
  Audio_SetEnabled(true);
  Audio_Load(file.data() + sond, sondSize, file.data(), file.size());
  Audio_WAVs(file.data() + audo, audoSize, file.data(), file.size(), 0);
  Audio_Init(nullptr);
  Audio_PrepareSounds();
  Audio_SetFalloffModel(2);
  Audio_ListenerSetPosition(0, 640, 360, 0);
  Audio_ListenerSetOrientation(0, 0, 1, 0, 0, 0, 1);

  int emitters[kEmitters];
  for (int e = 0; e < kEmitters; ++e) {
    emitters[e] = Audio_CreateEmitter();
    Audio_EmitterSetFalloff(emitters[e], 100, 2000, 1);
  }
  int playing = 0;
  for (int v = 0; v < kVoices; ++v)
    if (Audio_PlaySound(emitters[v % kEmitters], v % 4, true, 1) > 0) ++playing;
  if (playing != kVoices) {
    state.SkipWithError("not every voice started");
    return;
  }

  std::vector<float> out(static_cast<size_t>(kFrameSamples) * 2);
  int frame = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Emitters circle the listener.
    for (int e = 0; e < kEmitters; ++e) {
      double a = 0.02 * frame + e * 0.2;
      Audio_EmitterSetPosition(emitters[e], 640 + std::cos(a) * (100 + 20 * e), 360 + std::sin(a) * 300, 0);
    }
    Audio_Tick();
    ALu_Mix(&device, out.data(), kFrameSamples);
    ALu_AdvanceSources(&device, kFrameSamples);
    benchmark::DoNotOptimize(out.data());
    ++frame;
  }
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double audio = static_cast<double>(state.iterations()) * kFrameSamples / 48000.0;
  state.counters["core_percent"] = elapsed / audio * 100.0;
  Audio_Quit();
  Audio_SetEnabled(false);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(ctx);
}

}  // namespace

BENCHMARK(BM_AudioEmitters128Voices)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
