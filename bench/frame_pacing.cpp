// How evenly the frame loop paces 60 frames a second on the real clock: each
// iteration is one frame; the counters give the spread of frame-to-frame intervals
// against the 16666 us period. Measured, never asserted. The argument is the sleep
// margin in milliseconds (0 = sleep the whole wait, no spin).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "shell/main_loop.h"
#include "shell/run_loop.h"

namespace {

void BM_FramePacing60(benchmark::State& state) {
  g_FrameTiming = FrameTiming{};
  g_FrameTiming.sleepMargin = static_cast<int32_t>(state.range(0));
  Run_SetMainThread();
  g_RunState.running = true;
  g_RoomRequest = kRoomNone;
  Timing_Init();
  MainLoop_Enter();

  std::vector<int64_t> intervals;
  int64_t last = Timing_Time();
  for (auto _ : state) {
    RunFrame();
    int64_t now = g_FrameTiming.lastFrameStart;
    intervals.push_back(now - last);
    last = now;
  }
  g_RunState.running = false;

  const double period = 1'000'000.0 / 60.0;
  double sum = 0, sumSq = 0, worst = 0;
  for (int64_t v : intervals) {
    double d = static_cast<double>(v) - period;
    sum += static_cast<double>(v);
    sumSq += d * d;
    worst = std::max(worst, std::fabs(d));
  }
  double n = static_cast<double>(intervals.size());
  state.counters["mean_us"] = sum / n;
  state.counters["rms_error_us"] = std::sqrt(sumSq / n);
  state.counters["worst_error_us"] = worst;
}

}  // namespace

BENCHMARK(BM_FramePacing60)->Arg(10)->Arg(2)->Arg(0)->Iterations(180)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
