// The data structures on game code's hot paths: ds_map lookups and ds_grid cell reads and
// writes, in operations per second, beside a plain std::unordered_map and a plain
// vector as the floor. Run by hand: build/.../bench/bench_ds
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"

namespace {

void EnsureRegistered() {
  static bool done = false;
  if (!done) {
    done = true;
    InitDSFunctions();
  }
}

std::vector<std::string> KeyTexts(int n) {
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back("enemy_" + std::to_string(i * 7919));
  return keys;
}

// ---- map lookups ---------------------------------------------------------------------------
// The class lookup: hash, one bucket, comparison.
void BM_DsMapFind(benchmark::State& state) {
  const int n = int(state.range(0));
  CDS_Map map;
  std::vector<RValue> keys(static_cast<size_t>(n));
  const std::vector<std::string> texts = KeyTexts(n);
  for (int i = 0; i < n; ++i) {
    RValue_MakeString(&keys[size_t(i)], texts[size_t(i)].c_str());
    RValue v;
    RValue_MakeReal(&v, i);
    map.Add(&keys[size_t(i)], &v);
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.Find(&keys[i]));
    if (++i == keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  for (RValue& k : keys) RValue_Free(&k);
}
BENCHMARK(BM_DsMapFind)->Arg(16)->Arg(1000)->Arg(100000);

// What game code pays: ds_map_find_value through the builtin table (lock, index check,
// copy of the value out).
void BM_DsMapFindValueBuiltin(benchmark::State& state) {
  EnsureRegistered();
  const int n = int(state.range(0));
  const int32_t map = int32_t(DsMap_Create());
  const std::vector<std::string> texts = KeyTexts(n);
  for (int i = 0; i < n; ++i) DsMap_AddReal(map, texts[size_t(i)].c_str(), i);
  std::vector<RValue> keys(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) RValue_MakeString(&keys[size_t(i)], texts[size_t(i)].c_str());
  int32_t id = -1;
  Function_Find("ds_map_find_value", &id);
  RValue args[2];
  RValue_MakeReal(&args[0], map);
  RValue* argp[2] = {&args[0], &args[1]};
  RValue result;
  size_t i = 0;
  for (auto _ : state) {
    args[1] = keys[i];  // shallow: the builtin only reads it
    Function_CallBuiltin(nullptr, nullptr, result, 2, id, argp);
    benchmark::DoNotOptimize(result.real);
    if (++i == keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  for (RValue& k : keys) RValue_Free(&k);
  DsMap_Destroy(map);
}
BENCHMARK(BM_DsMapFindValueBuiltin)->Arg(16)->Arg(1000)->Arg(100000);

void BM_StdUnorderedMapFind(benchmark::State& state) {
  const int n = int(state.range(0));
  std::unordered_map<std::string, double> map;
  const std::vector<std::string> texts = KeyTexts(n);
  for (int i = 0; i < n; ++i) map[texts[size_t(i)]] = i;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(texts[i]));
    if (++i == texts.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdUnorderedMapFind)->Arg(16)->Arg(1000)->Arg(100000);

// ---- grid cells -------------------------------------------------------------------------------
constexpr int kGridSide = 64;

// DsGrid_Get then DsGrid_Set of the same cell, walking the grid; range(0) is the checks flag.
void BM_DsGridGetSet(benchmark::State& state) {
  EnsureRegistered();
  DsGrid_RegisterAccessors(state.range(0) != 0);
  state.SetLabel(state.range(0) ? "checks on" : "checks off");
  const int32_t grid = DsGrid_Create(kGridSide, kGridSide);
  RValue cell;
  int x = 0, y = 0;
  for (auto _ : state) {
    DsGrid_Get(&cell, grid, x, y);
    cell.real += 1.0;
    DsGrid_Set(grid, x, y, &cell);
    if (++x == kGridSide) {
      x = 0;
      if (++y == kGridSide) y = 0;
    }
  }
  state.SetItemsProcessed(state.iterations() * 2);
  DsGrid_RegisterAccessors(true);
  Ds_FreeAll();
}
BENCHMARK(BM_DsGridGetSet)->Arg(1)->Arg(0);

void BM_VectorGetSet(benchmark::State& state) {
  std::vector<double> cells(static_cast<size_t>(kGridSide) * kGridSide);
  int x = 0, y = 0;
  for (auto _ : state) {
    double v = cells[size_t(y) * kGridSide + size_t(x)];
    cells[size_t(y) * kGridSide + size_t(x)] = v + 1.0;
    benchmark::ClobberMemory();
    if (++x == kGridSide) {
      x = 0;
      if (++y == kGridSide) y = 0;
    }
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_VectorGetSet);

}  // namespace

BENCHMARK_MAIN();
