// Batched coloured quads per second through the vertex batch and the GPU layer: the
// real OpenGL device offscreen (SDL_VIDEODRIVER=offscreen is set when nothing is), and
// the same work on the null device to show the CPU side alone.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "shell/main_window.h"
#include "shell/shell_service_rows.h"
#include "platform/gpu.h"
#include "platform/window.h"

namespace {

bool Bring(const char* driver) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("VX_GPU_DRIVER", driver, 1);
  g_MainWindowConfig.fromHeader = false;
  Shell_InstallServices();  // the loop's and the window's rows, as a run has them
  if (!Window_Create(640, 480)) return false;
  return GR_D3D_Init(g_MainWindow.handle, 640, 480, 0) && GR_D3D_Device != nullptr;
}

void Drop() {
  GR_D3D_Final();
  Window_Destroy();
  win::Shutdown();
  unsetenv("VX_GPU_DRIVER");
}

// One frame of `quads` coloured quads (two triangles each, 16-byte vertices), all in
// one batch, ended (and presented every frame for the real device).
void QuadFrames(benchmark::State& state, const char* driver) {
  if (!Bring(driver)) {
    state.SkipWithError("no device");
    return;
  }
  const int quads = int(state.range(0));
  for (auto _ : state) {
    Start_Frame();
    for (int i = 0; i < quads; ++i) {
      float x = float((i * 7) % 600), y = float((i * 13) % 440);
      auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLELIST, nullptr, 16, 6));
      uint32_t c = 0xFF000000u | uint32_t(i * 2654435761u & 0xFFFFFF);
      v[0] = {x, y, 0, c};
      v[1] = {x + 16, y, 0, c};
      v[2] = {x + 16, y + 16, 0, c};
      v[3] = {x + 16, y + 16, 0, c};
      v[4] = {x, y + 16, 0, c};
      v[5] = {x, y, 0, c};
    }
    End_Frame(true);
  }
  state.SetItemsProcessed(state.iterations() * quads);
  Drop();
}

void BM_QuadsGl(benchmark::State& state) { QuadFrames(state, "gl"); }
void BM_QuadsNullDevice(benchmark::State& state) { QuadFrames(state, "null"); }

}  // namespace

BENCHMARK(BM_QuadsGl)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadsNullDevice)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
