// The cost of making the game's sounds at build time: one music track composed, one
// encoded to Ogg Vorbis, one effect made, and the whole table on the build's threads.
// "x_realtime" is seconds of audio made per second of one core (higher is better); the
// generator runs on every build of the data file, so the whole table should stay well
// under a minute on two cores.
#include <benchmark/benchmark.h>

#include "media/encode.h"
#include "media/media.h"
#include "media/sound_parts.h"
#include "media/synth.h"

namespace {

double Seconds(const std::vector<float>& interleaved, int channels) {
  return static_cast<double>(interleaved.size()) / channels / gamemedia::synth::kRate;
}

void BM_ComposeMusic(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  double audio = 0;
  for (auto _ : state) {
    gamemedia::MusicTrack t = gamemedia::ComposeMusic(index);
    audio = Seconds(t.samples, 2);
    benchmark::DoNotOptimize(t.samples.data());
  }
  state.counters["audio_s"] = audio;
  state.counters["x_realtime"] = benchmark::Counter(audio * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComposeMusic)->Arg(0)->Arg(9)->Arg(13)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeMusic(benchmark::State& state) {
  const gamemedia::MusicTrack t = gamemedia::ComposeMusic(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> ogg = gamemedia::EncodeVorbis(t.samples, 2, gamemedia::synth::kRate, 0.1f, 1);
    bytes = ogg.size();
  }
  const double audio = Seconds(t.samples, 2);
  state.counters["audio_s"] = audio;
  state.counters["kbit_s"] = bytes * 8 / 1000.0 / audio;
  state.counters["x_realtime"] = benchmark::Counter(audio * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeMusic)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MakeEffect(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gamemedia::MakeEffect(static_cast<int>(state.range(0))).samples.data());
}
BENCHMARK(BM_MakeEffect)->Arg(16)->Arg(23)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_BuildSounds(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gamemedia::BuildSounds().data());
}
BENCHMARK(BM_BuildSounds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
