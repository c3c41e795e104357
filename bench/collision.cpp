// The Collision stage with 5,000 moving instances: half of one object, half of another,
// each with a Collision event against the other, 16x16 boxes wandering over a 4000x4000
// room. Every frame moves every instance, then runs the stage. The time column is ms per
// frame, for the collision tree and for the pair list, walked testing every pair (sweep=0,
// the yardstick) and with the sweep that skips the boxes that cannot meet (sweep=1).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/instance_collision.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/sprite_lookup.h"
#include "datafile/chunk_objt.h"
#include "datafile/writer.h"
#include "gamedata/code_table.h"
#include "scene/collision_stage.h"
#include "shell/entry.h"
#include "scene/event.h"
#include "scene/current_room.h"
#include "gamedata/game_data.h"
#include "scene/object.h"
#include "scene/pending.h"

#include "native_game.h"

namespace {

int64_t g_hits = 0;
void Hit(CInstance*, CInstance*) { ++g_hits; }

const GameCodeRow kRows[] = {{"twl_Object_o_a_Collision_o_b", Hit}, {"twl_Object_o_b_Collision_o_a", Hit}};

bool Sprite(int32_t index, CollisionSprite* out) {
  if (index != 0) return false;
  *out = CollisionSprite{};
  out->frames = 1;
  out->right = 15;
  out->bottom = 15;
  out->xorigin = 8;
  out->yorigin = 8;
  return true;
}

bool LoadGame() {
  benchgame::UseNativeCode(kRows, 2);
  datafile::DataFileWriter w;
  const int ab = w.addCode(kRows[0].name);
  const int ba = w.addCode(kRows[1].name);
  datafile::ObjectRecord a, b;
  a.name = "o_a";
  a.spriteWord = 0;
  a.events.push_back({datafile::kEvCollision, 1, ab});
  b.name = "o_b";
  b.spriteWord = 0;
  b.events.push_back({datafile::kEvCollision, 0, ba});
  datafile::AddObject(w, a);
  datafile::AddObject(w, b);
  return benchgame::LoadObjects(w);
}

void BM_CollisionStage(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool tree = state.range(1) != 0;
  g_Error.headless = true;
  g_CollisionMode.tree = tree;
  Collision_InstallHooks();
  Collision_SetSweep(state.range(2) != 0);
  SpriteLookup sprites = g_SpriteLookup;
  sprites.collisionSprite = Sprite;
  SpriteLookup_Set(sprites);
  if (!LoadGame()) {
    state.SkipWithError("the benchmark's data file did not load");
    return;
  }
  Collision_ResetTree();
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> pos(0.0f, 4000.0f), vel(-3.0f, 3.0f);
  std::vector<CInstance*> all;
  for (int i = 0; i < count; ++i) {
    CInstance* inst = Room_AddInstance(pos(rng), pos(rng), i & 1);
    inst->hspeed = vel(rng);
    inst->vspeed = vel(rng);
    all.push_back(inst);
  }
  g_hits = 0;
  for (auto _ : state) {
    for (CInstance* i : all) {
      float nx = i->x + i->hspeed, ny = i->y + i->vspeed;
      if (nx < 0 || nx > 4000) i->hspeed = -i->hspeed;
      if (ny < 0 || ny > 4000) i->vspeed = -i->vspeed;
      i->xprevious = i->x;
      i->yprevious = i->y;
      i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
    }
    HandleCollision();
  }
  state.counters["events/frame"] = static_cast<double>(g_hits) / static_cast<double>(state.iterations());
  Instances_FreeAll();
  Collision_ResetTree();
  Objects_Free();
  EventLists_Free();
  GameData_Free();
}
BENCHMARK(BM_CollisionStage)
    ->ArgNames({"instances", "tree", "sweep"})
    ->Args({5000, 1, 0})
    ->Args({5000, 0, 0})
    ->Args({5000, 0, 1})
    ->Args({20000, 1, 0})
    ->Args({20000, 0, 0})
    ->Args({20000, 0, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
