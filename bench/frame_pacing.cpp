// How evenly the frame loop paces 60 frames a second on the real clock: each
// iteration is one frame; the counters give the spread of frame-to-frame intervals
// against the 16666 us period, and the share of a core the thread used (cpu_percent).
// Measured, never asserted. The argument is the sleep margin in milliseconds (0 = sleep
// the whole wait, no spin). There is no display here, so the loop times frames by
// sleeping, as a run whose display gives no vertical-blank wait does, for a room of
// speed 60.
#include <benchmark/benchmark.h>

#include <ctime>

#include <algorithm>
#include <cmath>
#include <vector>

#include "shell/main_loop.h"
#include "shell/main_thread.h"
#include "shell/run_loop.h"

namespace {

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void BM_FramePacing60(benchmark::State& state) {
  FrameServices services = FrameServices_Default();
  services.displaySleepTiming = [] { return true; };
  services.isVersion2 = [] { return false; };
  services.roomSpeed = [](int& speed) {
    speed = 60;
    return true;
  };
  MainLoop_SetServices(&services);
  g_FrameTiming = FrameTiming{};
  g_FrameTiming.sleepMargin = static_cast<int32_t>(state.range(0));
  Run_SetMainThread();
  g_RunState.running = true;
  g_RunState.roomRequest = kRoomNone;
  Timing_Init();
  MainLoop_Enter();

  std::vector<int64_t> intervals;
  RunFrame();  // the first frame's wait runs from MainLoop_Enter
  int64_t last = g_FrameTiming.lastFrameStart;
  const double cpu0 = ThreadCpuSeconds();
  for (auto _ : state) {
    RunFrame();
    int64_t now = g_FrameTiming.lastFrameStart;
    intervals.push_back(now - last);
    last = now;
  }
  const double cpu = ThreadCpuSeconds() - cpu0;
  g_RunState.running = false;
  MainLoop_SetServices(nullptr);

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
  state.counters["cpu_percent"] = 100.0 * cpu / (sum * 1e-6);
}

}  // namespace

BENCHMARK(BM_FramePacing60)->Arg(10)->Arg(1)->Arg(0)->Iterations(180)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
