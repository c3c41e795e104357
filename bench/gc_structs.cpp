// The collector under a stream of short-lived structs: 1,000,000 structs of two members
// are made and dropped, one frame's collection every 10,000 (100 frames), with and without
// the "GC Thread". Reported: time per struct, the collector's pause per frame (mean and
// worst), the live objects left and the resident memory before and after, which must stay
// flat. Yardstick from the same run: the same records as heap-allocated hash maps, made
// and deleted one by one.
//   bench_gc_structs
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/variables.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"

namespace {

constexpr int kStructs = 1000000;
constexpr int kPerFrame = 10000;

long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4;
}

void SetUpRuntime() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  Code_Variable_Init(0, 4);
  ScriptObjects_Install();
  GC_SetForcedOn(true);
}

void Structs(benchmark::State& state, bool threaded) {
  SetUpRuntime();
  GC_SetMultithreaded(threaded);
  if (threaded) GC_StartThread();
  for (auto _ : state) {
    // A warm-up frame fills the object pool so the first frame is not the outlier.
    for (int i = 0; i < kPerFrame; ++i) {
      VXObjectBase* o = JS_NewPlainObject();
      o->AddMemberReal("x", i, PROP_ALL);
    }
    GC_Collect();
    const long before = ResidentKiB();
    int64_t pauseTotal = 0, pauseWorst = 0;
    int frames = 0;
    for (int i = 0; i < kStructs; ++i) {
      VXObjectBase* o = JS_NewPlainObject();
      o->AddMemberReal("x", i, PROP_ALL);
      o->AddMemberReal("y", -i, PROP_ALL);
      if ((i + 1) % kPerFrame == 0) {
        GC_Collect();
        const int64_t pause = GC_Stats().lastMicros;
        pauseTotal += pause;
        pauseWorst = std::max(pauseWorst, pause);
        ++frames;
      }
    }
    const long after = ResidentKiB();
    state.counters["pause_mean_us"] = double(pauseTotal) / frames;
    state.counters["pause_worst_us"] = double(pauseWorst);
    state.counters["live_objects"] = GC_ObjectCount();
    state.counters["rss_before_KiB"] = double(before);
    state.counters["rss_growth_KiB"] = double(after - before);
  }
  state.SetItemsProcessed(state.iterations() * kStructs);
}

void BM_StructsCollected(benchmark::State& state) { Structs(state, false); }
void BM_StructsCollectedThreaded(benchmark::State& state) { Structs(state, true); }

// The yardstick: the same two-member records as hash maps on the heap.
void BM_HeapMapsYardstick(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kStructs; ++i) {
      auto m = std::make_unique<std::unordered_map<int, double>>();
      (*m)[0] = i;
      (*m)[1] = -i;
      benchmark::DoNotOptimize(m.get());
    }
  }
  state.SetItemsProcessed(state.iterations() * kStructs);
}

BENCHMARK(BM_StructsCollected)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StructsCollectedThreaded)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HeapMapsYardstick)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
