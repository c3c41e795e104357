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

#include "core/builtins.h"
#include "core/rvalue.h"
#include "draw/graphic_functions.h"
#include "gfx/gr_frame.h"
#include "sprite_device.h"
#include "visual/sprite.h"

namespace {

constexpr int kPerFrame = 10000;

using benchdevice::Bring;
using benchdevice::Drop;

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
