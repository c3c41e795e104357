// The interpreter beside a mature one: each workload is written in bytecode (the writer's
// assembler), put in a data file and loaded as the runner loads one, then run; when
// lua5.4 is on the PATH the same work runs there and the ratio is printed.
//   fib(32)      recursive script calls and number arithmetic (7,049,155 calls)
//   string/array a loop that appends to an array, reads it back, joins two strings
//                and keeps a sum (1,000,000 rounds)
//   bench_vm_fib [--benchmark_filter=...] [--only=fib|loop] [--once]   (the side-by-side table
//   last; --once runs each workload once there, without Lua: for callgrind)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "datafile/assembler.h"
#include "datafile/writer.h"
#include "gamedata/code_table.h"
#include "platform/os.h"
#include "lua_yardstick.h"
#include "gamedata/code.h"
#include "shell/entry.h"
#include "gamedata/game_data.h"
#include "gamedata/script.h"
#include "vm/vm.h"


namespace {

const char* kFib = R"(
    push.v argument.#0
    push.i.i 2
    set.i.v lt
    bf recurse
    push.v argument.#0
    ret.v
recurse:
    push.v argument.#0
    push.i.i 1
    sub.i.v
    call.i 100000 1
    push.v argument.#0
    push.i.i 2
    sub.i.v
    call.i 100000 1
    add.v.v
    ret.v
)";

const char* kFibMain = "push.i.i 32\nconv.i.v\ncall.i 100000 1\nret.v\n";

// Locals: 0 the array, 1 the counter, 2 the joined text, 3 the sum.
const char* kLoop = R"(
    push.i.i 0
    conv.i.v
    pop.v.v local.1
    push.i.i 0
    conv.i.v
    pop.v.v local.3
loop:
    push.v local.1
    push.i 1000000
    set.i.v lt
    bf done
    push.v local.1
    push.i.i 2
    mul.i.v
    push.v local.1
    conv.v.i
    pop.v.v local.0[]
    push.s "item"
    push.s "s"
    add.s.s
    conv.s.v
    pop.v.v local.2
    push.v local.3
    push.v local.1
    conv.v.i
    push.v local.0[]
    add.v.v
    pop.v.v local.3
    push.v local.1
    push.i.i 1
    add.i.v
    pop.v.v local.1
    b loop
done:
    push.v local.3
    ret.v
)";

const char* kLua = R"(
local which, out = arg[1], arg[2]
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local function loop()
  local a, sum, t = {}, 0, nil
  local p, q = "item", "s"
  local i = 0
  while i < 1000000 do
    a[i] = i * 2
    t = p .. q
    sum = sum + a[i]
    i = i + 1
  end
  return sum
end
local best = math.huge
for _ = 1, 3 do
  local t = os.clock()
  local r = which == "fib" and fib(32) or loop()
  local d = os.clock() - t
  if r ~= (which == "fib" and 2178309 or 999999000000) then error("wrong result " .. r) end
  if d < best then best = d end
end
local f = assert(io.open(out, "w"))
f:write(string.format("%.6f", best))
f:close()
)";

struct Workload {
  const char* name;     // also the Lua script's argument
  const char* label;
  double ops;           // operations per run
  double expected;      // the run's result
  CCode* unit = nullptr;
};

Workload g_Work[] = {
    {"fib", "fib(32), per call", 7049155, 2178309},
    {"loop", "string/array loop, per round", 1000000, 999999000000.0},
};

bool Load() {
  g_CodeRun.nativeCode = false;
  datafile::DataFileWriter w;
  datafile::Assembler a = datafile::AssemblerFor(w);
  std::vector<uint8_t> fib, fibMain, loop;
  std::string error;
  if (!a.Assemble(kFib, &fib, &error) || !a.Assemble(kFibMain, &fibMain, &error) || !a.Assemble(kLoop, &loop, &error)) {
    std::fprintf(stderr, "assembly failed: %s\n", error.c_str());
    return false;
  }
  w.addScript("fib", static_cast<uint32_t>(w.addCode("gml_Script_fib", fib, 0, 1)));
  w.addCode("gml_Object_o_bench_Create_0", fibMain, 0, 0);
  w.addCode("gml_Object_o_bench_Step_0", loop, 4, 0);
  if (!GameData_LoadImage(w.build(), "", &error) || !GameData_SecondPass() || !Script_Prepare()) {
    std::fprintf(stderr, "load failed: %s\n", error.c_str());
    return false;
  }
  g_Work[0].unit = new CCode(1, 0);
  g_Work[1].unit = new CCode(2, 0);
  return true;
}

double RunOnce(const Workload& w) {
  RValue r;
  RValue_MakeUnset(&r);
  VM_ExecuteCode(w.unit, nullptr, nullptr, &r);
  return r.real;
}

void BM_Interpreter(benchmark::State& state) {
  const Workload& w = g_Work[state.range(0)];
  state.SetLabel(w.label);
  for (auto _ : state) {
    const double r = RunOnce(w);
    if (r != w.expected) state.SkipWithError("wrong result");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.ops));
}
BENCHMARK(BM_Interpreter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Best of three runs of the workload in Lua, in seconds; negative when it could not run.
double LuaSeconds(const std::string& lua, const char* which) {
  std::string report;
  if (!bench::RunLuaScript(lua, {}, kLua, "vm_bench", which, &report)) return -1;
  return std::strtod(report.c_str(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (!Load()) return 1;
  std::string only;
  bool once = false;
  while (argc > 1) {
    if (std::strncmp(argv[argc - 1], "--only=", 7) == 0) {
      only = argv[--argc] + 7;
    } else if (std::strcmp(argv[argc - 1], "--once") == 0) {
      once = true;
      --argc;
    } else {
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const std::string lua = once ? "" : bench::FindOnPath("lua5.4");
  std::printf("%-30s %14s %14s %8s\n", "best of 3", "interpreter", "lua5.4", "ratio");
  for (const Workload& w : g_Work) {
    if (!only.empty() && only != w.name) continue;
    double best = 1e9;
    for (int i = 0; i < (once ? 1 : 3); ++i) {
      const int64_t t = os::NowMicros();
      if (RunOnce(w) != w.expected) std::printf("%s: wrong result\n", w.name);
      best = std::min(best, (os::NowMicros() - t) / 1e6);
    }
    const double ns = best * 1e9 / w.ops;
    const double luaSeconds = lua.empty() ? -1 : LuaSeconds(lua, w.name);
    if (luaSeconds < 0) {
      std::printf("%-30s %11.1f ns %14s\n", w.label, ns, lua.empty() ? "(not installed)" : "(failed)");
    } else {
      const double luaNs = luaSeconds * 1e9 / w.ops;
      std::printf("%-30s %11.1f ns %11.1f ns %7.2fx\n", w.label, ns, luaNs, ns / luaNs);
    }
  }
  return 0;
}
