// Particle throughput: 100,000 live particles of one built-in shape (32 x 32 on screen,
// moving with speed, gravity and wiggles, alpha over life) updated and drawn every frame,
// against the yardstick of the sprite-throughput benchmark (bench/draw_sprite.cpp) made
// to the same count here: 100,000 draws of a 32 x 32 sprite a frame, in the same run.
// The real OpenGL device offscreen presents every frame; the null device shows the CPU
// side alone, and the update alone is measured apart. Each measures after one frame that
// uploads its texture and lets the device build its shader variants.
#include <benchmark/benchmark.h>

#include "core/random.h"
#include "gfx/gr_frame.h"
#include "gfx/image.h"
#include "scene/layer.h"
#include "scene/particle.h"
#include "sprite_device.h"
#include "visual/sprite.h"

namespace {

constexpr int kCount = 100000;

// The device and the yardstick's sprite, with the particle textures made as start-up
// makes them.
bool Bring(const char* driver) {
  size_t size = 0;
  const uint8_t* table = BuiltinImage_RunnerTable(&size);
  BuiltinImage_SetTable(table, size);
  if (!benchdevice::Bring(driver)) return false;
  Layer_SetInUseOverride(0);
  Particle_ClearAll();
  Particle_CreateTextures();
  return true;
}

void Drop() {
  Particle_Shutdown();
  benchdevice::Drop();
}

// A system of 100,000 disks spread over the window, living far longer than the run.
int32_t MakeSystem() {
  Random_SetSeed(7);
  const int32_t s = ParticleSystem_Create(-1, true);
  const int32_t t = ParticleType_Create();
  ParticleType_Shape(t, 1);
  ParticleType_Size(t, 0.5f, 0.5f, 0, 0.05f);
  ParticleType_Life(t, 1000000, 1000000);
  ParticleType_Speed(t, 0.1f, 0.5f, 0, 0.1f);
  ParticleType_Direction(t, 0, 360, 0, 5);
  ParticleType_Gravity(t, 0.001f, 270);
  ParticleType_Orientation(t, 0, 360, 1, 0, false);
  ParticleType_Colour2(t, 0xFF8040, 0x4080FF);
  ParticleType_Alpha2(t, 1, 0.5f);
  const int32_t e = ParticleEmitter_Create(s);
  ParticleEmitter_Region(s, e, 0, 640, 0, 480, 0, 0);
  ParticleEmitter_Burst(s, e, t, kCount);
  return s;
}

void ParticleFrames(benchmark::State& state, const char* driver) {
  if (!Bring(driver)) {
    state.SkipWithError("no device");
    return;
  }
  const int32_t s = MakeSystem();
  auto frame = [s] {
    Start_Frame();
    ParticleSystem_Update(s);
    ParticleSystem_DrawIt(s);
    End_Frame(true);
  };
  frame();  // the first frame uploads the texture and builds the device's shader variants
  for (auto _ : state) frame();
  state.SetItemsProcessed(state.iterations() * ParticleSystem_ParticleCount(s));
  Drop();
}

void ParticleUpdates(benchmark::State& state) {
  Layer_SetInUseOverride(0);
  Particle_ClearAll();
  const int32_t s = MakeSystem();
  for (auto _ : state) ParticleSystem_Update(s);
  state.SetItemsProcessed(state.iterations() * ParticleSystem_ParticleCount(s));
  Particle_ClearAll();
}

// The yardstick: as many sprite draws a frame as there are particles.
void SpriteFrames(benchmark::State& state, const char* driver) {
  if (!Bring(driver)) {
    state.SkipWithError("no device");
    return;
  }
  CSprite* sprite = Sprite_Get(0);
  auto frame = [sprite] {
    Start_Frame();
    for (int i = 0; i < kCount; ++i)
      sprite->SpriteDraw(0, float((i * 7) % 640), float((i * 13) % 480), 1.0f, 1.0f, float(i % 360), 0xFFFFFF, 1.0f);
    End_Frame(true);
  };
  frame();
  for (auto _ : state) frame();
  state.SetItemsProcessed(state.iterations() * kCount);
  Drop();
}

void BM_Particles100kGl(benchmark::State& state) { ParticleFrames(state, "gl"); }
void BM_Particles100kNull(benchmark::State& state) { ParticleFrames(state, "null"); }
void BM_Particles100kUpdateOnly(benchmark::State& state) { ParticleUpdates(state); }
void BM_SpriteYardstick100kGl(benchmark::State& state) { SpriteFrames(state, "gl"); }
void BM_SpriteYardstick100kNull(benchmark::State& state) { SpriteFrames(state, "null"); }

BENCHMARK(BM_Particles100kGl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpriteYardstick100kGl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Particles100kNull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpriteYardstick100kNull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Particles100kUpdateOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
