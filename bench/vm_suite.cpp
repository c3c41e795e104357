// The interpreter on the forms of bytecode an independent compiler writes, beside Lua 5.4
// running the same algorithm. Each workload is assembled with the writer's assembler into
// one data file, loaded as the runner loads a game (every builtin family registered, the
// builtin variables, objects and 1,000 instances in the room), and run; the Lua side of
// each is one function of the script below. Arguments are read as the builtin variables
// `argument0`.., instance builtins (`x`, `y`) through their rows, instance variables of
// self by slot, as such compilers emit them.
//   fib            fib(32) by recursion, the argument read as builtin `argument0`
//   self vars      a loop adding two instance variables of self into one (1,000,000 rounds)
//   with x/y       `with` over 1,000 instances writing x and y, 1,000 times
//   2-D array      a 300 x 300 array filled with i + j and summed, 4 times
//   strings        a 20,000-character text built by appending chr(), then 10 scans with
//                  string_char_at counting one letter
//   ds churn       200 rounds of a ds_map and a ds_list of 500 entries filled, read, freed
//   structs        1,000,000 rounds reading two struct members and calling its method
//   fib argument[] fib(32) by recursion, the argument read as `argument[0]`
//   1-D array      a local array of 100,000 filled with 2i and summed, 10 times (a fresh
//                  array each time)
//   script calls   1,000,000 calls of a script returning self.a + self.b, summed
//
//   bench_vm_suite [--rounds=N] [--only=name] [--once] [benchmark flags]
// The table (medians of N interleaved rounds: ours, then lua5.4, then luajit -joff when
// installed, all three on the CPU the table starts on) comes after the Google Benchmark
// runs; --once runs each workload once and prints nothing else (for callgrind).
#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "core/variables.h"
#include "datafile/assembler.h"
#include "datafile/chunk_objt.h"
#include "datafile/writer.h"
#include "gamedata/code.h"
#include "gamedata/code_table.h"
#include "gamedata/game_data.h"
#include "gamedata/script.h"
#include "platform/os.h"
#include "scene/current_room.h"
#include "scene/event.h"
#include "scene/object.h"
#include "shell/builtin_families.h"
#include "shell/chunk_loaders.h"
#include "shell/entry.h"
#include "shell/builtin_variables.h"
#include "shell/shell_service_rows.h"
#include "vm/vm.h"
#include "lua_yardstick.h"


namespace {

constexpr int kInstances = 1000;

// {A0} the row of builtin `argument0`, {X} and {Y} the rows of `x` and `y`, {OBJ} the
// object of the room's instances; instance variable slots: 0 total, 1 step, 2 a, 3 b, 4 get.
const char* kFib = R"(
    push.v builtin.#{A0}
    push.i.i 2
    set.i.v lt
    bf recurse
    push.v builtin.#{A0}
    ret.v
recurse:
    push.v builtin.#{A0}
    push.i.i 1
    sub.i.v
    call.i 100000 1
    push.v builtin.#{A0}
    push.i.i 2
    sub.i.v
    call.i 100000 1
    add.v.v
    ret.v
)";
const char* kFibMain = "push.i.i 32\nconv.i.v\ncall.i 100000 1\nret.v\n";

// fib with its argument read as `argument[0]` ({ARG} the row of builtin `argument`).
const char* kFibIndexed = R"(
    push.i.i 0
    push.v builtin.#{ARG}[]
    push.i.i 2
    set.i.v lt
    bf recurse
    push.i.i 0
    push.v builtin.#{ARG}[]
    ret.v
recurse:
    push.i.i 0
    push.v builtin.#{ARG}[]
    push.i.i 1
    sub.i.v
    call.i 100002 1
    push.i.i 0
    push.v builtin.#{ARG}[]
    push.i.i 2
    sub.i.v
    call.i 100002 1
    add.v.v
    ret.v
)";
const char* kFibIndexedMain = "push.i.i 32\nconv.i.v\ncall.i 100002 1\nret.v\n";

// Locals: 0 the array, 1 i, 2 the sum, 3 the round.
const char* kArray1D = R"(
    push.i.i 0
    conv.i.v
    pop.v.v local.2
    push.i.i 0
    conv.i.v
    pop.v.v local.3
round:
    push.v local.3
    push.i.i 10
    set.i.v lt
    bf done
    push.i.i 0
    conv.i.v
    pop.v.v local.0
    push.i.i 0
    conv.i.v
    pop.v.v local.1
fill:
    push.v local.1
    push.i 100000
    set.i.v lt
    bf filled
    push.v local.1
    push.i.i 2
    mul.i.v
    push.v local.1
    conv.v.i
    pop.v.v local.0[]
    push.v local.1
    push.i.i 1
    add.i.v
    pop.v.v local.1
    b fill
filled:
    push.i.i 0
    conv.i.v
    pop.v.v local.1
sum:
    push.v local.1
    push.i 100000
    set.i.v lt
    bf summed
    push.v local.2
    push.v local.1
    conv.v.i
    push.v local.0[]
    add.v.v
    pop.v.v local.2
    push.v local.1
    push.i.i 1
    add.i.v
    pop.v.v local.1
    b sum
summed:
    push.v local.3
    push.i.i 1
    add.i.v
    pop.v.v local.3
    b round
done:
    push.v local.2
    ret.v
)";

// Locals: 0 i, 1 the sum. self.a = 1, self.b = 2, then get() (self.a + self.b) summed.
const char* kScriptCalls = R"(
    push.i.i 1
    conv.i.v
    pop.v.v self.2
    push.i.i 2
    conv.i.v
    pop.v.v self.3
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
    call.i 100001 0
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

// The struct's method: self.a + self.b.
const char* kGet = "push.v self.2\npush.v self.3\nadd.v.v\nret.v\n";

// Locals: 0 the counter.
const char* kSelfVars = R"(
    push.i.i 0
    conv.i.v
    pop.v.v self.0
    push.i.i 1
    conv.i.v
    pop.v.v self.1
    push.i.i 0
    conv.i.v
    pop.v.v local.0
loop:
    push.v local.0
    push.i 1000000
    set.i.v lt
    bf done
    push.v self.0
    push.v self.1
    add.v.v
    pop.v.v self.0
    push.v self.1
    push.i.i 1
    add.i.v
    pop.v.v self.1
    push.v local.0
    push.i.i 1
    add.i.v
    pop.v.v local.0
    b loop
done:
    push.v self.0
    ret.v
)";

// Locals: 0 the round. Every instance: x = x + 1, y = x + 1; then the first instance's y.
const char* kWith = R"(
    push.i.i 0
    conv.i.v
    pop.v.v local.0
round:
    push.v local.0
    push.i.i 1000
    set.i.v lt
    bf done
    push.i.i {OBJ}
    pushenv leave
body:
    push.v self.#{X}
    push.i.i 1
    add.i.v
    pop.v.v self.#{X}
    push.v self.#{X}
    push.i.i 1
    add.i.v
    pop.v.v self.#{Y}
leave:
    popenv body
    push.v local.0
    push.i.i 1
    add.i.v
    pop.v.v local.0
    b round
done:
    push.v {OBJ}.#{Y}
    ret.v
)";

// Locals: 0 the array, 1 i, 2 j, 3 the sum, 4 the round.
const char* kArray2D = R"(
    push.i.i 0
    conv.i.v
    pop.v.v local.3
    push.i.i 0
    conv.i.v
    pop.v.v local.4
round:
    push.v local.4
    push.i.i 4
    set.i.v lt
    bf done
    push.i.i 0
    conv.i.v
    pop.v.v local.1
fill_row:
    push.v local.1
    push.i.i 300
    set.i.v lt
    bf filled
    push.i.i 0
    conv.i.v
    pop.v.v local.2
fill_col:
    push.v local.2
    push.i.i 300
    set.i.v lt
    bf fill_next
    push.v local.1
    push.v local.2
    add.v.v
    push.v local.1
    conv.v.i
    push.i.i 32000
    mul.i.i
    push.v local.2
    conv.v.i
    add.i.i
    pop.v.v local.0[]
    push.v local.2
    push.i.i 1
    add.i.v
    pop.v.v local.2
    b fill_col
fill_next:
    push.v local.1
    push.i.i 1
    add.i.v
    pop.v.v local.1
    b fill_row
filled:
    push.i.i 0
    conv.i.v
    pop.v.v local.1
sum_row:
    push.v local.1
    push.i.i 300
    set.i.v lt
    bf summed
    push.i.i 0
    conv.i.v
    pop.v.v local.2
sum_col:
    push.v local.2
    push.i.i 300
    set.i.v lt
    bf sum_next
    push.v local.3
    push.v local.1
    conv.v.i
    push.i.i 32000
    mul.i.i
    push.v local.2
    conv.v.i
    add.i.i
    push.v local.0[]
    add.v.v
    pop.v.v local.3
    push.v local.2
    push.i.i 1
    add.i.v
    pop.v.v local.2
    b sum_col
sum_next:
    push.v local.1
    push.i.i 1
    add.i.v
    pop.v.v local.1
    b sum_row
summed:
    push.v local.4
    push.i.i 1
    add.i.v
    pop.v.v local.4
    b round
done:
    push.v local.3
    ret.v
)";

// Locals: 0 the text, 1 i, 2 the count, 3 the round.
const char* kStrings = R"(
    push.s ""
    conv.s.v
    pop.v.v local.0
    push.i.i 0
    conv.i.v
    pop.v.v local.1
build:
    push.v local.1
    push.i.i 20000
    set.i.v lt
    bf built
    push.v local.0
    push.v local.1
    push.i.i 26
    mod.i.v
    push.i.i 97
    add.i.v
    call.i chr 1
    add.v.v
    pop.v.v local.0
    push.v local.1
    push.i.i 1
    add.i.v
    pop.v.v local.1
    b build
built:
    push.i.i 0
    conv.i.v
    pop.v.v local.2
    push.i.i 0
    conv.i.v
    pop.v.v local.3
round:
    push.v local.3
    push.i.i 10
    set.i.v lt
    bf done
    push.i.i 1
    conv.i.v
    pop.v.v local.1
scan:
    push.v local.1
    push.i.i 20000
    set.i.v le
    bf scanned
    push.v local.1
    push.v local.0
    call.i string_char_at 2
    push.s "e"
    set.s.v eq
    bf other
    push.v local.2
    push.i.i 1
    add.i.v
    pop.v.v local.2
other:
    push.v local.1
    push.i.i 1
    add.i.v
    pop.v.v local.1
    b scan
scanned:
    push.v local.3
    push.i.i 1
    add.i.v
    pop.v.v local.3
    b round
done:
    push.v local.2
    ret.v
)";

// Locals: 0 the round, 1 k, 2 the sum, 3 the map, 4 the list.
const char* kDs = R"(
    push.i.i 0
    conv.i.v
    pop.v.v local.2
    push.i.i 0
    conv.i.v
    pop.v.v local.0
round:
    push.v local.0
    push.i.i 200
    set.i.v lt
    bf done
    call.i ds_map_create 0
    pop.v.v local.3
    call.i ds_list_create 0
    pop.v.v local.4
    push.i.i 0
    conv.i.v
    pop.v.v local.1
fill:
    push.v local.1
    push.i.i 500
    set.i.v lt
    bf filled
    push.v local.1
    push.i.i 2
    mul.i.v
    push.v local.1
    push.v local.3
    call.i ds_map_add 3
    popz.v
    push.v local.1
    push.v local.4
    call.i ds_list_add 2
    popz.v
    push.v local.1
    push.i.i 1
    add.i.v
    pop.v.v local.1
    b fill
filled:
    push.i.i 0
    conv.i.v
    pop.v.v local.1
read:
    push.v local.1
    push.i.i 500
    set.i.v lt
    bf read_done
    push.v local.2
    push.v local.1
    push.v local.3
    call.i ds_map_find_value 2
    add.v.v
    push.v local.1
    push.v local.4
    call.i ds_list_find_value 2
    add.v.v
    pop.v.v local.2
    push.v local.1
    push.i.i 1
    add.i.v
    pop.v.v local.1
    b read
read_done:
    push.v local.3
    call.i ds_map_destroy 1
    popz.v
    push.v local.4
    call.i ds_list_destroy 1
    popz.v
    push.v local.0
    push.i.i 1
    add.i.v
    pop.v.v local.0
    b round
done:
    push.v local.2
    ret.v
)";

// Locals: 0 the struct, 1 i, 2 the sum. The struct is {a: 1, b: 2, get: the method}.
const char* kStructs = R"(
    push.i 100001
    conv.i.v
    call.i @@script_ref@@ 1
    push.s "get"
    conv.s.v
    push.i.i 2
    conv.i.v
    push.s "b"
    conv.s.v
    push.i.i 1
    conv.i.v
    push.s "a"
    conv.s.v
    call.i @@NewObject@@ 6
    pop.v.v local.0
    push.i.i 0
    conv.i.v
    pop.v.v local.2
    push.i.i 0
    conv.i.v
    pop.v.v local.1
loop:
    push.v local.1
    push.i 1000000
    set.i.v lt
    bf done
    push.v local.2
    push.v local.0
    push.v value.2
    add.v.v
    push.v local.0
    push.v value.3
    add.v.v
    push.v local.0
    push.v local.0
    push.v value.4
    call.v 0 0
    add.v.v
    pop.v.v local.2
    push.v local.1
    push.i.i 1
    add.i.v
    pop.v.v local.1
    b loop
done:
    push.v local.2
    ret.v
)";

const char* kLua = R"(
local which, out = arg[1], arg[2]

local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end

local function selfvars()
  local self = {total = 0, step = 1}
  self.total = 0
  self.step = 1
  local i = 0
  while i < 1000000 do
    self.total = self.total + self.step
    self.step = self.step + 1
    i = i + 1
  end
  return self.total
end

local things = {}
for i = 0, 999 do things[i + 1] = {x = i % 640, y = math.floor(i / 640)} end
local function with()
  local r = 0
  while r < 1000 do
    for i = #things, 1, -1 do
      local o = things[i]
      o.x = o.x + 1
      o.y = o.x + 1
    end
    r = r + 1
  end
  return things[1].y
end

local function array2d()
  local a, sum, r = {}, 0, 0
  while r < 4 do
    local i = 0
    while i < 300 do
      local row = a[i]
      if not row then row = {} a[i] = row end
      local j = 0
      while j < 300 do
        row[j] = i + j
        j = j + 1
      end
      i = i + 1
    end
    i = 0
    while i < 300 do
      local j = 0
      while j < 300 do
        sum = sum + a[i][j]
        j = j + 1
      end
      i = i + 1
    end
    r = r + 1
  end
  return sum
end

local function strings()
  local s, i = "", 0
  while i < 20000 do
    s = s .. string.char(i % 26 + 97)
    i = i + 1
  end
  local count, r = 0, 0
  while r < 10 do
    i = 1
    while i <= 20000 do
      if string.sub(s, i, i) == "e" then count = count + 1 end
      i = i + 1
    end
    r = r + 1
  end
  return count
end

local function ds()
  local sum, r = 0, 0
  while r < 200 do
    local m, l, n = {}, {}, 0
    local k = 0
    while k < 500 do
      m[k] = k * 2
      n = n + 1
      l[n] = k
      k = k + 1
    end
    k = 0
    while k < 500 do
      sum = sum + m[k] + l[k + 1]
      k = k + 1
    end
    m, l = nil, nil
    r = r + 1
  end
  return sum
end

local function structs()
  local s = {a = 1, b = 2, get = function(self) return self.a + self.b end}
  local sum, i = 0, 0
  while i < 1000000 do
    sum = sum + s.a + s.b + s:get()
    i = i + 1
  end
  return sum
end

local function array1d()
  local sum, r = 0, 0
  while r < 10 do
    local a, i = {}, 0
    while i < 100000 do
      a[i] = i * 2
      i = i + 1
    end
    i = 0
    while i < 100000 do
      sum = sum + a[i]
      i = i + 1
    end
    r = r + 1
  end
  return sum
end

local function calls()
  local self = {a = 1, b = 2}
  local function get(s) return s.a + s.b end
  local sum, i = 0, 0
  while i < 1000000 do
    sum = sum + get(self)
    i = i + 1
  end
  return sum
end

local work = {fib = function() return fib(32) end, selfvars = selfvars, with = with, array2d = array2d,
              strings = strings, ds = ds, structs = structs, fibindexed = function() return fib(32) end,
              array1d = array1d, calls = calls}
local t = os.clock()
local result = work[which]()
local d = os.clock() - t
local f = assert(io.open(out, "w"))
f:write(string.format("%.6f %.17g", d, result))
f:close()
)";

struct Workload {
  const char* name;     // also the Lua function's name
  const char* label;
  double ops;           // operations per run, for the per-operation time
  double expected;      // the run's result (NaN: only a number is checked)
  int unit = -1;        // its code index
  bool withSelf = false;  // runs with an instance of the room as self
};

Workload g_Work[] = {
    {"fib", "fib(32), per call", 7049155, 2178309},
    {"selfvars", "self variables, per round", 1000000, 500000500000.0, -1, true},
    {"with", "with x/y, per instance", 1000000.0, __builtin_nan("")},
    {"array2d", "2-D array, per element", 4 * 2 * 90000.0, 4 * 300.0 * 300.0 * 299.0},
    {"strings", "strings, per character", 20000 + 10 * 20000.0, 10 * 770.0},
    {"ds", "ds_map/ds_list, per entry", 200 * 500.0, 200 * 374250.0},
    {"structs", "structs, per round", 1000000, 6000000},
    {"fibindexed", "fib(32) argument[], per call", 7049155, 2178309},
    {"array1d", "1-D array, per element", 10 * 2 * 100000.0, 10 * 9999900000.0},
    {"calls", "script calls, per call", 1000000, 3000000, -1, true},
};

CInstance* g_Self = nullptr;

std::string Fill(std::string text, const char* key, int value) {
  const std::string k = std::string("{") + key + "}";
  for (size_t at = text.find(k); at != std::string::npos; at = text.find(k)) text.replace(at, k.size(), std::to_string(value));
  return text;
}

bool Load() {
  g_CodeRun.nativeCode = false;
  g_Error.headless = true;
  Shell_InstallServices();
  Variable_BuiltIn_Init();
  Runner_RegisterChunkLoaders();
  datafile::DataFileWriter w;
  // The collector stays off: a collected game would run every script once at load.
  w.setVariableCounts(0, 5, 0);
  const char* names[] = {"total", "step", "a", "b", "get"};
  for (int i = 0; i < 5; ++i) w.addVariable(names[i], -1, i);
  datafile::Assembler a = datafile::AssemblerFor(w);
  int objectIndex = 0;
  auto add = [&](const char* name, std::string text, uint16_t locals, uint16_t args, int* index) {
    text = Fill(text, "ARG", Variable_BuiltIn_Find("argument"));
    text = Fill(Fill(Fill(Fill(text, "A0", Variable_BuiltIn_Find("argument0")), "X", Variable_BuiltIn_Find("x")), "Y",
                     Variable_BuiltIn_Find("y")),
                "OBJ", objectIndex);
    std::vector<uint8_t> code;
    std::vector<datafile::FunctionReference> calls;
    std::string error;
    if (!a.Assemble(text, &code, &error, &calls)) {
      std::fprintf(stderr, "%s: %s\n", name, error.c_str());
      return false;
    }
    *index = w.addCode(name, code, locals, args);
    w.addFunctionReferences(*index, calls);
    return true;
  };
  int fib, get, fibIndexed;
  if (!add("gml_Script_fib", kFib, 0, 1, &fib) || !add("gml_Script_get", kGet, 0, 0, &get) ||
      !add("gml_Script_fib_indexed", kFibIndexed, 0, 1, &fibIndexed))
    return false;
  w.addScript("fib", static_cast<uint32_t>(fib));
  w.addScript("get", static_cast<uint32_t>(get));
  w.addScript("fib_indexed", static_cast<uint32_t>(fibIndexed));
  const char* texts[] = {kFibMain, kSelfVars, kWith, kArray2D, kStrings, kDs, kStructs, kFibIndexedMain, kArray1D,
                         kScriptCalls};
  const uint16_t locals[] = {0, 1, 1, 5, 4, 5, 3, 0, 4, 2};
  static_assert(std::size(texts) == std::size(g_Work) && std::size(locals) == std::size(g_Work));
  for (size_t i = 0; i < std::size(g_Work); ++i) {
    const std::string name = std::string("gml_Object_o_bench_Other_") + std::to_string(10 + i);
    if (!add(name.c_str(), texts[i], locals[i], 0, &g_Work[i].unit)) return false;
  }
  datafile::ObjectRecord thing;
  thing.name = "o_thing";
  objectIndex = datafile::AddObject(w, thing);
  if (objectIndex != 0) return false;
  Objects_RegisterChunkLoader();
  GameLoadOptions options;
  options.registerBuiltins = InitTWLFunctions;
  std::string error;
  if (!GameData_LoadImage(w.build(), "", &error, options) || !GameData_SecondPass() || !Script_Prepare() ||
      !Object_Prepare()) {
    std::fprintf(stderr, "load failed: %s %s\n", error.c_str(), GameData_LastError().c_str());
    return false;
  }
  for (int i = 0; i < kInstances; ++i) {
    CInstance* inst = Room_AddInstance(static_cast<float>(i % 640), static_cast<float>(i / 640), objectIndex);
    if (!g_Self) g_Self = inst;
  }
  return true;
}

double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// One run; false when the result is not the workload's.
bool RunOnce(const Workload& w, double* seconds = nullptr) {
  CCode unit(w.unit, 0);
  RValue r;
  RValue_MakeUnset(&r);
  const double start = CpuSeconds();
  VM_ExecuteCode(&unit, w.withSelf ? g_Self : nullptr, w.withSelf ? g_Self : nullptr, &r);
  if (seconds) *seconds = CpuSeconds() - start;
  const bool ok = r.Kind() == VALUE_NUMBER && (w.expected != w.expected || r.real == w.expected);
  if (!ok) std::fprintf(stderr, "%s: wrong result (kind %u, %.17g)\n", w.name, r.Kind(), r.real);
  RValue_Free(&r);
  return ok;
}

void BM_Workload(benchmark::State& state) {
  const Workload& w = g_Work[state.range(0)];
  state.SetLabel(w.label);
  for (auto _ : state)
    if (!RunOnce(w)) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.ops));
}
BENCHMARK(BM_Workload)->DenseRange(0, static_cast<int>(std::size(g_Work)) - 1)->Unit(benchmark::kMillisecond);

// The workload's CPU seconds in one run of `lua` (with `flags`); negative when it could
// not run or gave another result.
double LuaSeconds(const std::string& lua, const std::vector<std::string>& flags, const Workload& w) {
  std::string report;
  if (!bench::RunLuaScript(lua, flags, kLua, "vm_suite", w.name, &report)) return -1;
  char* end = nullptr;
  const double seconds = std::strtod(report.c_str(), &end);
  const double result = std::strtod(end, nullptr);
  if (w.expected == w.expected && result != w.expected) {
    std::fprintf(stderr, "%s (%s): wrong result %.17g\n", w.name, lua.c_str(), result);
    return -1;
  }
  return seconds;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  os::TuneHeap();  // as the runner's start-up does: large arrays come from the heap and stay
  if (!Load()) return 1;
  std::string only;
  bool once = false;
  int rounds = 5;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
    else if (std::strcmp(argv[i], "--once") == 0) once = true;
    else if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    else rest.push_back(argv[i]);
  }
  if (once) {
    bool ok = true;
    for (const Workload& w : g_Work)
      if (only.empty() || only == w.name) ok = RunOnce(w) && ok;
    return ok ? 0 : 1;
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const std::string lua = bench::FindOnPath("lua5.4"), luajit = bench::FindOnPath("luajit");
  // The table's three programs run on one CPU: this one's, which the Lua children inherit.
  // The virtual CPUs of a shared machine do not all run at one speed, and a ratio of runs
  // made on two of them says more about the CPUs than about the interpreters.
  int cpu = sched_getcpu();
  if (cpu >= 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) cpu = -1;
  }
  double load[3] = {0, 0, 0};
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
    std::fclose(f);
  }
  std::printf("\nCPU time per operation, medians of %d interleaved rounds (load average %.2f %.2f %.2f)", rounds,
              load[0], load[1], load[2]);
  if (cpu >= 0) std::printf(", all three on CPU %d", cpu);
  std::printf("\n");
  std::printf("%-28s %10s %10s %7s %12s %7s\n", "workload", "ours", "lua5.4", "ratio", "luajit -joff", "ratio");
  for (const Workload& w : g_Work) {
    if (!only.empty() && only != w.name) continue;
    std::vector<double> ours, theirs, jit;
    for (int r = 0; r < rounds; ++r) {
      double s;
      if (RunOnce(w, &s)) ours.push_back(s);
      if (!lua.empty()) {
        const double l = LuaSeconds(lua, {}, w);
        if (l >= 0) theirs.push_back(l);
      }
      if (!luajit.empty()) {
        const double j = LuaSeconds(luajit, {"-joff"}, w);
        if (j >= 0) jit.push_back(j);
      }
    }
    const double o = Median(ours) * 1e9 / w.ops, l = Median(theirs) * 1e9 / w.ops, j = Median(jit) * 1e9 / w.ops;
    char ls[32] = "-", lr[32] = "-", js[32] = "-", jr[32] = "-";
    if (!theirs.empty()) {
      std::snprintf(ls, sizeof ls, "%.1f ns", l);
      std::snprintf(lr, sizeof lr, "%.2fx", o / l);
    }
    if (!jit.empty()) {
      std::snprintf(js, sizeof js, "%.1f ns", j);
      std::snprintf(jr, sizeof jr, "%.2fx", o / j);
    }
    std::printf("%-28s %7.1f ns %10s %7s %12s %7s\n", w.label, o, ls, lr, js, jr);
  }
  return 0;
}
