// The interpreter over instances, from a data file loaded as the runner loads one:
//   obj.x reads      a loop reading an object's instance variable (`o_bench.hp`) and
//                    adding it up, 1,000,000 rounds: ns per read (with its share of the loop)
//   event loop       the Step stage over 1,000 instances whose Step event is bytecode that
//                    adds 1 to an instance variable (no structs anywhere): ns per event
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "datafile/assembler.h"
#include "datafile/chunk_objt.h"
#include "datafile/writer.h"
#include "gamedata/code.h"
#include "gamedata/game_data.h"
#include "scene/current_room.h"
#include "scene/event.h"
#include "shell/entry.h"
#include "shell/shell_service_rows.h"
#include "vm/vm.h"

#include "native_game.h"

namespace {

constexpr int kReads = 1000000;
constexpr int kInstances = 1000;

// Slot 0 is `hp`; every instance starts it at 1.
const char* kCreate = "push.i.i 1\nconv.i.v\npop.v.v self.0\n";
const char* kStep = "push.v self.0\npush.i.i 1\nadd.i.v\npop.v.v self.0\n";
// Locals: 0 the counter, 1 the sum.
const char* kReadLoop = R"(
    push.i.i 0
    conv.i.v
    pop.v.v local.0
    push.i.i 0
    conv.i.v
    pop.v.v local.1
loop:
    push.v local.0
    push.i 1000000
    set.i.v lt
    bf done
    push.v local.1
    push.v 0.0
    add.v.v
    pop.v.v local.1
    push.v local.0
    push.i.i 1
    add.i.v
    pop.v.v local.0
    b loop
done:
    push.v local.1
    ret.v
)";

CCode* g_ReadLoop = nullptr;

bool LoadGame() {
  g_CodeRun.nativeCode = false;
  g_Error.headless = true;
  Shell_InstallServices();
  datafile::DataFileWriter w;
  datafile::Assembler a = datafile::AssemblerFor(w);
  std::vector<uint8_t> create, step, loop;
  std::string error;
  if (!a.Assemble(kCreate, &create, &error) || !a.Assemble(kStep, &step, &error) ||
      !a.Assemble(kReadLoop, &loop, &error)) {
    std::fprintf(stderr, "assembly failed: %s\n", error.c_str());
    return false;
  }
  w.addVariable("hp");
  datafile::ObjectRecord r;
  r.name = "o_bench";
  r.events.push_back({datafile::kEvCreate, 0, w.addCode("gml_Object_o_bench_Create_0", create, 0, 0)});
  r.events.push_back({datafile::kEvStep, 0, w.addCode("gml_Object_o_bench_Step_0", step, 0, 0)});
  datafile::AddObject(w, r);
  const int loopIndex = w.addCode("gml_Object_o_reader_Other_10", loop, 2, 0);
  if (!benchgame::LoadObjects(w)) {
    std::fprintf(stderr, "load failed\n");
    return false;
  }
  g_ReadLoop = new CCode(loopIndex, 0);
  for (int i = 0; i < kInstances; ++i) Room_AddInstance(static_cast<float>(i % 640), static_cast<float>(i / 640), 0);
  return true;
}

void BM_ObjectVariableRead(benchmark::State& state) {
  for (auto _ : state) {
    RValue r;
    RValue_MakeUnset(&r);
    VM_ExecuteCode(g_ReadLoop, nullptr, nullptr, &r);
    if (r.Kind() != VALUE_NUMBER || r.real <= 0) state.SkipWithError("the read loop gave no sum");
    benchmark::DoNotOptimize(r.real);
  }
  state.SetItemsProcessed(state.iterations() * kReads);
  state.counters["ns/read"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kReads, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ObjectVariableRead)->Unit(benchmark::kMillisecond);

void BM_BytecodeStepEvents(benchmark::State& state) {
  for (auto _ : state) HandleStep(0);
  state.SetItemsProcessed(state.iterations() * kInstances);
  state.counters["ns/event"] = benchmark::Counter(static_cast<double>(state.iterations()) * kInstances,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BytecodeStepEvents)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!LoadGame()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
