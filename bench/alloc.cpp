// The engine allocator's small-block path: an alloc/free pair of one size, and a burst of
// 1,000 allocations freed afterwards (the pattern of a frame that builds and drops many
// small records). Each prints ns per alloc/free pair. A large block's pair is the
// yardstick of the heap path. Run by hand: build/.../bench/bench_alloc
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "core/memory.h"

namespace {

constexpr int kPairs = 100000;

// Seconds per alloc/free pair, printed with its unit prefix ("12.3n" is 12.3 ns).
benchmark::Counter PerPair(size_t pairsPerIteration) {
  return benchmark::Counter(static_cast<double>(pairsPerIteration),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Pair(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* p = VX_ALLOC(size);
    benchmark::DoNotOptimize(p);
    VX_FREE(p);
  }
  state.SetLabel("ns per alloc/free pair");
}
BENCHMARK(BM_Pair)->Arg(16)->Arg(64)->Arg(256)->Arg(1000);  // 1000: a large block

void BM_SmallBurst(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  std::vector<void*> blocks(1000);
  for (auto _ : state) {
    for (void*& p : blocks) p = VX_ALLOC(size);
    benchmark::ClobberMemory();
    for (void* p : blocks) VX_FREE(p);
  }
  state.counters["per_pair"] = PerPair(blocks.size());
}
BENCHMARK(BM_SmallBurst)->Arg(24)->Arg(128);

// The same pair on a second thread, which keeps the locked path: the price other threads
// pay, and the main thread paid before its small blocks went lock-free.
void BM_SmallPairOtherThread(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    std::thread worker([size] {
      for (int i = 0; i < kPairs; ++i) {
        void* p = VX_ALLOC(size);
        benchmark::DoNotOptimize(p);
        VX_FREE(p);
      }
    });
    worker.join();
  }
  state.counters["per_pair"] = PerPair(kPairs);
}
BENCHMARK(BM_SmallPairOtherThread)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
