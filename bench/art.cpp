// Drawing the game's sprites, which every build of the data file does. The yardstick: the
// whole set within about a second of one core, so the data step stays a small part of a
// build; a fill costs about its canvas's pixel count (tens of millions of pixels a second,
// canvas set-up and the final conversion included).
//   bench_art --benchmark_filter=BuildSprites
#include <benchmark/benchmark.h>

#include "data/art/art.h"
#include "data/art/canvas.h"

namespace {

void BM_BuildSprites(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<gameart::Sprite> sprites = gameart::BuildSprites();
    benchmark::DoNotOptimize(sprites.data());
  }
}
BENCHMARK(BM_BuildSprites)->Unit(benchmark::kMillisecond)->Iterations(3);

// One circle filling most of a square canvas of the given side, as the big discs and
// rings of the illusions do.
void BM_FillCircle(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  for (auto _ : state) {
    gameart::Canvas c(side, side);
    c.Fill(gameart::Path().Circle(side / 2.0, side / 2.0, side * 0.45), gameart::Grey(128));
    gameart::Frame f = c.ToFrame();
    benchmark::DoNotOptimize(f.data());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_FillCircle)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
