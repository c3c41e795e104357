// Destroying every instance of an object whose chain has 8 parents: each instance leaves
// its object's list and the 8 ancestors' lists of all their instances, newest first (the
// order a room's teardown meets them). Linear teardown shows as a flat time per instance
// from 1,000 to 16,000 instances. Run by hand: build/.../bench/bench_instance_teardown
#include <benchmark/benchmark.h>

#include <vector>

#include "scene/object.h"

namespace {

constexpr int kLists = 9;  // the object's own list and its 8 ancestors'

void BM_InstanceTeardown(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<char> slots(static_cast<size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<ObjectInstanceList> lists(kLists);
    for (int i = 0; i < n; ++i)
      for (ObjectInstanceList& l : lists) l.Append(reinterpret_cast<CInstance*>(&slots[size_t(i)]));
    state.ResumeTiming();
    for (int i = n - 1; i >= 0; --i)
      for (ObjectInstanceList& l : lists) l.Remove(reinterpret_cast<CInstance*>(&slots[size_t(i)]));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_InstanceTeardown)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
