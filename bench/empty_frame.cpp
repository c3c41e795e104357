// The empty frame: the room's draw stage with nothing in the room (the application surface,
// the screen texture, the back buffer, the present) on the real OpenGL device, in
// milliseconds a frame. Two kinds of frame are timed:
//   still:    nothing changes from frame to frame, as in an idle room;
//   changing: the application surface is cleared to another colour every frame, so the
//             whole picture travels to the window each time (clear, copy, blit, swap).
// Run by hand, in a real X window (SDL_VIDEODRIVER=x11 DISPLAY=...) or offscreen (the
// default):
//
//   bench_empty_frame [width=1280] [height=720] [frames=300] [driver=gl]
//
// The yardstick is LOVE's changing frame (`love` on the PATH, bench/love_empty_frame: a
// window of the same size cleared to another colour every frame and presented), run in
// the same run between the blocks of ours, on the same display, with the environment the
// bench was given; the goal is a changing frame no dearer than LOVE's, in time and in CPU
// (every thread's, the renderers' included). One whole-window copy of pixels in memory is
// printed too (a frame cannot cost less than moving its picture once).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "gfx/gr_batch.h"
#include "gfx/gr_frame.h"
#include "gfx/surface.h"
#include "scene/draw_room.h"
#include "lua_yardstick.h"
#include "sprite_device.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The process's CPU time (every thread's, the renderer's included) in milliseconds.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

std::vector<double> TimeFrames(int frames, bool changing, double* cpuMs = nullptr) {
  std::vector<double> ms;
  double cpu0 = 0;
  for (int f = 0; f < frames + 5; ++f) {
    if (f == 5) cpu0 = CpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    Start_Frame();
    if (changing && Surface_Exists(g_Surfaces.applicationSurface)) {
      Surface_PushTarget(0, g_Surfaces.applicationSurface);
      GR_Clear((f & 1) ? 0xFF203040u : 0xFF404040u, 1.0f, 0, 1);
      Surface_PopTarget();
    }
    DrawRoom();
    End_Frame(true);
    const auto t1 = std::chrono::steady_clock::now();
    if (f >= 5) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  if (cpuMs) *cpuMs += CpuMs() - cpu0;
  return ms;
}

// One run of LOVE's changing frame in a window of this size: its median frame time in
// milliseconds (and its mean CPU time a frame into *cpu), or a negative number when it
// could not run.
double LoveChangingFrame(const std::string& love, int width, int height, int frames, double* cpu) {
  const std::string out = os::TempDir() + "/vx_love_empty_frame.txt";
  std::string report;
  if (!bench::RunForReport({love, BENCH_SOURCE_DIR "/love_empty_frame", out, std::to_string(frames),
                            std::to_string(width), std::to_string(height)},
                           out, &report))
    return -1.0;
  double wall = -1;
  if (std::sscanf(report.c_str(), "%lf %lf", &wall, cpu) != 2) return -1.0;
  return wall;
}

}  // namespace

int main(int argc, char** argv) {
  const int width = argc > 1 ? std::max(16, std::atoi(argv[1])) : 1280;
  const int height = argc > 2 ? std::max(16, std::atoi(argv[2])) : 720;
  const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 300;
  const std::string driver = argc > 4 ? argv[4] : "gl";
  // LOVE runs as the user would run it: not with the software renderer's thread count the
  // window layer presets for us (the driver has read it by the time the device is up).
  const bool userThreads = os::HasEnv("LP_NUM_THREADS");
  if (!benchdevice::Bring(driver.c_str(), width, height)) {
    std::fprintf(stderr, "no device\n");
    return 1;
  }
  if (!userThreads) unsetenv("LP_NUM_THREADS");
  // The yardstick: one copy of a window of pixels in memory.
  std::vector<uint32_t> a(size_t(width) * size_t(height), 0x11223344u), b(a.size());
  std::vector<double> copies;
  for (int i = 0; i < 50; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(b.data(), a.data(), a.size() * 4);
    a[size_t(i)] = b[a.size() - 1 - size_t(i)];
    copies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  // Alternating blocks, so load on the machine falls on all kinds alike.
  const std::string love = bench::FindOnPath("love");
  std::vector<double> still, changing, loves, loveCpus;
  double changingCpu = 0;
  for (int round = 0; round < 4; ++round) {
    for (double v : TimeFrames(frames / 4 + 1, false)) still.push_back(v);
    for (double v : TimeFrames(frames / 4 + 1, true, &changingCpu)) changing.push_back(v);
    if (!love.empty()) {
      double cpu = 0;
      const double v = LoveChangingFrame(love, width, height, frames / 4 + 1, &cpu);
      if (v >= 0) {
        loves.push_back(v);
        loveCpus.push_back(cpu);
      }
    }
  }
  const double ourCpu = changingCpu / double(changing.size());
  std::printf("empty frame, window %dx%d, %s: still %.3f ms/frame, changing %.3f ms/frame (medians of %zu), "
              "CPU %.3f ms/frame; one window copy in memory %.3f ms\n",
              width, height, driver.c_str(), Median(still), Median(changing), still.size(), ourCpu, Median(copies));
  if (loves.empty())
    std::printf("LOVE's changing frame: not measured (no `love` on the PATH, or it could not open a window)\n");
  else
    std::printf("LOVE's changing frame: %.3f ms/frame, CPU %.3f ms/frame (medians of %zu runs); ours / LOVE's = "
                "%.2f, CPU %.2f\n",
                Median(loves), Median(loveCpus), loves.size(), Median(changing) / Median(loves),
                ourCpu / Median(loveCpus));
  benchdevice::Drop();
  return 0;
}
