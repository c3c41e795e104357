// Batched coloured quads per second through the vertex batch and the GPU layer: the
// real OpenGL device offscreen (SDL_VIDEODRIVER=offscreen is set when nothing is), and
// the same work on the null device to show the CPU side alone. Then a level grid's frame
// of small pieces of two textures and outlined circles, drawn as the batch joins them
// and as one draw a piece: what a draw costs the CPU beyond its pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "gfx/gr_targets.h"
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

// A textured quad of `t`, `size` pixels wide, at (x, y).
void Piece(D3DTexture* t, float x, float y, float size) {
  auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, t, 24, 6));
  const uint32_t c = 0xFFFFFFFFu;
  v[0] = {0, 0, c, x, y, 0};
  v[1] = {1, 0, c, x + size, y, 0};
  v[2] = {1, 1, c, x + size, y + size, 0};
  v[3] = {1, 1, c, x + size, y + size, 0};
  v[4] = {0, 1, c, x, y + size, 0};
  v[5] = {0, 0, c, x, y, 0};
}

// A frame of 24 buttons, each a 48-pixel sprite of one texture, a six-letter label of
// another over it and a row of five outlined circles of 64 sides under it, with blending
// on. Argument 1: as the batch joins them (the circles' strips as line lists, the labels
// and sprites past each other); 0: one draw a piece, as strips and a texture change
// were drawn before.
void BM_LevelGridFrameGl(benchmark::State& state) {
  if (!Bring("gl")) {
    state.SkipWithError("no device");
    return;
  }
  const bool joined = state.range(0) != 0;
  D3DTexture* sprite = GR_D3D_CreateTexture(8, 8, 1, 0, 6);
  D3DTexture* font = GR_D3D_CreateTexture(8, 8, 1, 0, 6);
  std::vector<uint32_t> px(64, 0x80FFFFFFu);
  GR_D3D_UpdateTexture(sprite, 8, 8, px.data());
  GR_D3D_UpdateTexture(font, 8, 8, px.data());
  g_GRJoinApart = joined;
  std::vector<GRVertexColour> circle(65);
  for (auto _ : state) {
    Start_Frame();
    GR_State_SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_State_SetBlendMode(0);
    for (int k = 0; k < 24; ++k) {
      const float x = 20.0f + float(k % 6) * 100.0f, y = 20.0f + float(k / 6) * 110.0f;
      Piece(sprite, x, y, 48);
      for (int l = 0; l < 6; ++l) Piece(font, x + float(l) * 8, y + 20, 8);
      for (int d = 0; d < 5; ++d) {
        const float cx = x + float(d) * 12, cy = y + 60;
        for (int i = 0; i <= 64; ++i)
          circle[size_t(i)] = {cx + 5 * std::cos(float(i) * 0.0981748f), cy + 5 * std::sin(float(i) * 0.0981748f), 0,
                               0xFF000000u};
        auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_LINESTRIP, nullptr, 16, 65));
        std::copy(circle.begin(), circle.end(), v);
        if (!joined) GR_Batch_Flush();
      }
    }
    End_Frame(true);
  }
  g_GRJoinApart = true;
  GR_D3D_FreeTexture(sprite);
  GR_D3D_FreeTexture(font);
  Drop();
}

}  // namespace

BENCHMARK(BM_QuadsGl)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadsNullDevice)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelGridFrameGl)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
