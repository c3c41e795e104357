// The interpreter on call-heavy code: a recursive fib(27) in bytecode (written with the
// writer's assembler, loaded as the runner loads a data file), about 630,000 script calls.
// When lua5.4 is installed the same function is timed there too and both are printed.
//   bench_vm_fib
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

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
#include "gamedata/code.h"
#include "shell/entry.h"
#include "gamedata/game_data.h"
#include "gamedata/script.h"
#include "vm/vm.h"

extern char** environ;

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

const char* kMain = "push.i.i 27\nconv.i.v\ncall.i 100000 1\nret.v\n";

const char* kLuaFib = R"(
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local best = math.huge
for _ = 1, 5 do
  local t = os.clock()
  local r = fib(27)
  local d = os.clock() - t
  if r ~= 196418 then error("wrong result " .. r) end
  if d < best then best = d end
end
local f = assert(io.open(arg[1], "w"))
f:write(string.format("%.6f", best))
f:close()
)";

CCode* g_Main = nullptr;

bool LoadFib() {
  g_NativeCode = false;
  datafile::DataFileWriter w;
  datafile::Assembler a = datafile::AssemblerFor(w);
  std::vector<uint8_t> fib, main;
  std::string error;
  if (!a.Assemble(kFib, &fib, &error) || !a.Assemble(kMain, &main, &error)) {
    std::fprintf(stderr, "assembly failed: %s\n", error.c_str());
    return false;
  }
  w.addScript("fib", static_cast<uint32_t>(w.addCode("gml_Script_fib", fib, 0, 1)));
  w.addCode("gml_Object_o_bench_Create_0", main, 0, 0);
  if (!GameData_LoadImage(w.build(), "", &error) || !GameData_SecondPass() || !Script_Prepare()) {
    std::fprintf(stderr, "load failed: %s\n", error.c_str());
    return false;
  }
  g_Main = new CCode(1, 0);
  return true;
}

double RunOnce() {
  RValue r;
  RValue_MakeUnset(&r);
  VM_ExecuteCode(g_Main, nullptr, nullptr, &r);
  return r.real;
}

void BM_VmFib27(benchmark::State& state) {
  for (auto _ : state) {
    const double r = RunOnce();
    if (r != 196418.0) state.SkipWithError("wrong result");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * 635621);  // script calls per run
}
BENCHMARK(BM_VmFib27)->Unit(benchmark::kMillisecond);

// lua5.4 on the PATH, or "".
std::string FindLua() {
  const std::string path = os::GetEnv("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string candidate = path.substr(start, end - start) + "/lua5.4";
    if (end > start && os::FileExists(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

// Best of five fib(27) runs in Lua, in seconds; negative when it could not run.
double LuaSeconds(const std::string& lua) {
  const std::string dir = os::TempDir();
  const std::string script = dir + "/vm_fib_bench.lua", out = dir + "/vm_fib_bench.txt";
  os::RemoveFile(out);
  if (!os::WriteWholeFileAtomic(script, kLuaFib, std::strlen(kLuaFib))) return -1;
  // An argument vector, no shell.
  std::vector<std::string> args = {lua, script, out};
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, lua.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  std::vector<uint8_t> text;
  if (!os::ReadWholeFile(out, text)) return -1;
  os::RemoveFile(script);
  os::RemoveFile(out);
  return std::strtod(std::string(text.begin(), text.end()).c_str(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (!LoadFib()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  double vmBest = 1e9;
  for (int i = 0; i < 5; ++i) {
    const int64_t t = os::NowMicros();
    RunOnce();
    vmBest = std::min(vmBest, (os::NowMicros() - t) / 1e6);
  }
  std::printf("fib(27), best of 5:\n  bytecode interpreter  %8.2f ms\n", vmBest * 1000);
  const std::string lua = FindLua();
  if (lua.empty()) {
    std::printf("  lua5.4                (not installed)\n");
  } else if (const double s = LuaSeconds(lua); s < 0) {
    std::printf("  lua5.4                (failed to run)\n");
  } else {
    std::printf("  lua5.4                %8.2f ms\n", s * 1000);
  }
  return 0;
}
