// Event dispatch: the Step stage over 10,000 instances of one object whose Step handler
// is a native function, as a game's frame runs it. Reported in events per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/instance.h"
#include "datafile/chunk_objt.h"
#include "datafile/writer.h"
#include "gamedata/code_table.h"
#include "shell/entry.h"
#include "scene/event.h"
#include "scene/current_room.h"
#include "gamedata/game_data.h"
#include "scene/object.h"
#include "scene/pending.h"

#include "native_game.h"

namespace {

int64_t g_steps = 0;
void Step(CInstance*, CInstance*) { ++g_steps; }

const GameCodeRow kRows[] = {{"twl_Object_o_bench_Step_0", Step}, {"twl_Object_o_other_Step_0", Step}};

bool LoadGame(int parents) {
  benchgame::UseNativeCode(kRows, 2);
  datafile::DataFileWriter w;
  const int step = w.addCode(kRows[0].name);
  w.addCode(kRows[1].name);
  // A parent chain above the stepped object: dispatch must not get slower with depth.
  int parent = -1;
  for (int p = 0; p < parents; ++p) {
    datafile::ObjectRecord r;
    r.name = "o_parent" + std::to_string(p);
    r.parent = parent;
    parent = datafile::AddObject(w, r);
  }
  datafile::ObjectRecord r;
  r.name = "o_bench";
  r.parent = parent;
  r.events.push_back({datafile::kEvStep, 0, step});
  datafile::AddObject(w, r);
  return benchgame::LoadObjects(w);
}

void BM_StepDispatch(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int parents = static_cast<int>(state.range(1));
  g_Error.headless = true;
  if (!LoadGame(parents)) {
    state.SkipWithError("the benchmark's data file did not load");
    return;
  }
  for (int i = 0; i < count; ++i) Room_AddInstance(static_cast<float>(i % 640), static_cast<float>(i / 640), parents);
  g_steps = 0;
  for (auto _ : state) HandleStep(0);
  if (g_steps != static_cast<int64_t>(count) * state.iterations()) state.SkipWithError("not every instance stepped");
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["events/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate);
  Instances_FreeAll();
  Objects_Free();
  EventLists_Free();
  GameData_Free();
}
BENCHMARK(BM_StepDispatch)->Args({10000, 0})->Args({10000, 8})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
