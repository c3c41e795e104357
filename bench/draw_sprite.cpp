// draw_sprite calls per second: 10,000 per frame of a 32 x 32 sprite on a texture page
// (from a data file built by the writer), through the builtin call path as game code
// makes it, and the sprite draw alone. The real OpenGL device offscreen presents every
// frame; the null device shows the CPU side alone.
//
// Compared by hand with LÖVE 11.4 (Debian's `love`, SDL_VIDEODRIVER=offscreen, vsync off)
// drawing the same scene: a conf.lua with a 640 x 480 window and a main.lua whose
// love.draw makes 10,000 love.graphics.draw(img, (i*7) % 640, (i*13) % 480, 0, 1, 1, 16, 16)
// calls of one 32 x 32 image and reports frames over love.timer time. On Mesa llvmpipe
// both are bound by software rasterising: BM_DrawSpriteBuiltinGl ~71 ms a frame, LÖVE
// ~70 ms; the CPU side here (null device) is ~0.7 ms for the 10,000 calls.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "datafile/chunk_sprt.h"
#include "datafile/texture_packer.h"
#include "datafile/writer.h"
#include "draw/graphic_functions.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "shell/main_window.h"
#include "shell/shell_services.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "platform/window.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/game_data.h"
#include "visual/sprite.h"

namespace {

constexpr int kPerFrame = 10000;

bool Bring(const char* driver) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("VX_GPU_DRIVER", driver, 1);
  g_MainWindowConfig.fromHeader = false;
  Shell_InstallServices();  // the loop's and the window's rows, as a run has them
  if (!Window_Create(640, 480)) return false;
  if (!GR_D3D_Init(g_MainWindow.handle, 640, 480, 0) || !GR_D3D_Device) return false;
  // One sprite on a page, loaded the way start-up loads it.
  datafile::DataFileWriter w;
  std::vector<uint32_t> px(32 * 32, 0xFF3366CCu);
  datafile::TexturePacker packer;
  const int a = packer.add(32, 32, px.data());
  const std::vector<int> entries = packer.addTo(w);
  datafile::SpriteRecord s = datafile::BitmapSpriteRecord("spr_bench", 32, 32, {px.data()}, 16, 16);
  s.frames = {entries[size_t(a)]};
  datafile::AddSprite(w, s);
  ChunkLoader_Clear();
  Textures_RegisterChunkLoaders();
  Sprite_RegisterChunkLoader();
  std::string error;
  if (!GameData_LoadImage(w.build(), "", &error) || !GameData_SecondPass()) return false;
  Sprite_InitTextures();
  return Sprite_Exists(0);
}

void Drop() {
  Sprite_Shutdown();
  GameData_Free();
  GR_Texture_FreeAll();
  GR_D3D_Final();
  Window_Destroy();
  win::Shutdown();
  unsetenv("VX_GPU_DRIVER");
}

// draw_sprite(spr_bench, 0, x, y) through the builtin table.
void BuiltinFrames(benchmark::State& state, const char* driver) {
  if (!Bring(driver)) {
    state.SkipWithError("no device");
    return;
  }
  static bool registered = false;
  if (!registered) {
    registered = true;
    InitGraphicFunctions();
  }
  int32_t id = -1;
  Function_Find("draw_sprite", &id);
  RValue args[4];
  RValue* p[4] = {&args[0], &args[1], &args[2], &args[3]};
  RValue_MakeReal(&args[0], 0);
  RValue_MakeReal(&args[1], 0);
  RValue result;
  RValue_MakeUndefined(&result);
  for (auto _ : state) {
    Start_Frame();
    for (int i = 0; i < kPerFrame; ++i) {
      RValue_MakeReal(&args[2], double((i * 7) % 640));
      RValue_MakeReal(&args[3], double((i * 13) % 480));
      Function_CallBuiltin(nullptr, nullptr, result, 4, id, p);
    }
    End_Frame(true);
  }
  state.SetItemsProcessed(state.iterations() * kPerFrame);
  Drop();
}

// The sprite's own draw with a transform, no argument handling.
void SpriteDrawFrames(benchmark::State& state, const char* driver) {
  if (!Bring(driver)) {
    state.SkipWithError("no device");
    return;
  }
  CSprite* s = Sprite_Get(0);
  for (auto _ : state) {
    Start_Frame();
    for (int i = 0; i < kPerFrame; ++i)
      s->SpriteDraw(0, float((i * 7) % 640), float((i * 13) % 480), 1.5f, 1.5f, float(i % 360), 0xFFFFFF, 1.0f);
    End_Frame(true);
  }
  state.SetItemsProcessed(state.iterations() * kPerFrame);
  Drop();
}

void BM_DrawSpriteBuiltinGl(benchmark::State& state) { BuiltinFrames(state, "gl"); }
void BM_DrawSpriteBuiltinNull(benchmark::State& state) { BuiltinFrames(state, "null"); }
void BM_SpriteDrawExtGl(benchmark::State& state) { SpriteDrawFrames(state, "gl"); }
void BM_SpriteDrawExtNull(benchmark::State& state) { SpriteDrawFrames(state, "null"); }

BENCHMARK(BM_DrawSpriteBuiltinGl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawSpriteBuiltinNull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpriteDrawExtGl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpriteDrawExtNull)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
