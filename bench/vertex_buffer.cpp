// Vertex buffers from game code's side: element writes per second through the builtin
// rows (the checked set and release mode's fast set), and frames of submitted triangles
// on the real OpenGL device offscreen, unfrozen and frozen. The yardstick is the same
// triangles drawn through draw_primitive_begin / draw_vertex_colour / draw_primitive_end
// in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <initializer_list>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "draw/graphic_functions.h"
#include "draw/vertex_buffer.h"
#include "draw/vertex_format.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "platform/window.h"
#include "shell/main_window.h"
#include "shell/shell_service_rows.h"

namespace {

BuiltinFunction Row(const char* name) {
  int32_t id = -1;
  if (!Function_Find(name, &id)) std::abort();
  return Function_Row(id)->function;
}

// Calls a builtin row directly with real arguments, as the interpreter does.
double Invoke(BuiltinFunction f, std::initializer_list<double> values) {
  RValue args[8];
  int n = 0;
  for (double v : values) RValue_MakeReal(&args[n++], v);
  RValue result;
  RValue_MakeUndefined(&result);
  f(result, nullptr, nullptr, n, args);
  const double r = result.Kind() == VALUE_NUMBER ? result.real : 0.0;
  RValue_Free(&result);
  return r;
}

struct Rows {
  BuiltinFunction formatBegin, addPosition, addColour, formatEnd, create, begin, end, position, colour, submit,
      freeze, primBegin, primVertex, primEnd;
};

Rows Bind() {
  return Rows{Row("vertex_format_begin"), Row("vertex_format_add_position"), Row("vertex_format_add_colour"),
              Row("vertex_format_end"),   Row("vertex_create_buffer"),       Row("vertex_begin"),
              Row("vertex_end"),          Row("vertex_position"),            Row("vertex_colour"),
              Row("vertex_submit"),       Row("vertex_freeze"),              Row("draw_primitive_begin"),
              Row("draw_vertex_colour"),  Row("draw_primitive_end")};
}

bool g_up = false;

// Registration, the table rows and the device, once for the program.
bool Bring() {
  if (g_up) return true;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  g_MainWindowConfig.fromHeader = false;
  Shell_InstallServices();
  if (!Window_Create(640, 480) || !GR_D3D_Init(g_MainWindow.handle, 640, 480, 0) || !GR_D3D_Device) return false;
  InitGraphicFunctions();
  InitVertexFormatFunctions();
  InitVertexBufferFunctions();
  return g_up = true;
}

double Format(const Rows& r) {
  Invoke(r.formatBegin, {});
  Invoke(r.addPosition, {});
  Invoke(r.addColour, {});
  return Invoke(r.formatEnd, {});
}

// `triangles` small triangles spread over the window, one vertex each call pair.
void Fill(const Rows& r, double buffer, double format, int triangles) {
  Invoke(r.begin, {buffer, format});
  for (int i = 0; i < triangles; ++i) {
    const double x = (i * 7) % 600, y = (i * 13) % 440;
    const double colour = double(uint32_t(i * 2654435761u) & 0xFFFFFFu);
    const double corners[3][2] = {{x, y}, {x + 16, y}, {x, y + 16}};
    for (const auto& p : corners) {
      Invoke(r.position, {buffer, p[0], p[1]});
      Invoke(r.colour, {buffer, colour, 1.0});
    }
  }
  Invoke(r.end, {buffer});
}

// Vertices written per second: a position and a colour each, in the checked or the fast set.
void Writes(benchmark::State& state, bool checked) {
  if (!Bring()) return state.SkipWithError("no device");
  const Rows rows = Bind();
  SetVertexWriterFunctions(checked);
  const Rows set = Bind();
  const double format = Format(rows), buffer = Invoke(rows.create, {});
  const int triangles = int(state.range(0));
  for (auto _ : state) Fill(set, buffer, format, triangles);
  state.SetItemsProcessed(state.iterations() * triangles * 3);
  SetVertexWriterFunctions(true);
}

// Frames of `triangles` triangles from one buffer: submitted through the batch, or frozen.
void Submits(benchmark::State& state, bool frozen) {
  if (!Bring()) return state.SkipWithError("no device");
  const Rows r = Bind();
  const double format = Format(r), buffer = Invoke(r.create, {});
  const int triangles = int(state.range(0));
  Fill(r, buffer, format, triangles);
  if (frozen) Invoke(r.freeze, {buffer});
  for (auto _ : state) {
    Start_Frame();
    Invoke(r.submit, {buffer, PR_TRIANGLELIST, -1});
    End_Frame(true);
  }
  state.SetItemsProcessed(state.iterations() * triangles);
}

// The yardstick: the same triangles each frame through the primitive builtins, in runs of
// 333 triangles (the most one primitive run holds).
void Primitives(benchmark::State& state) {
  if (!Bring()) return state.SkipWithError("no device");
  const Rows r = Bind();
  const int triangles = int(state.range(0));
  for (auto _ : state) {
    Start_Frame();
    for (int first = 0; first < triangles; first += 333) {
      Invoke(r.primBegin, {PR_TRIANGLELIST});
      for (int i = first; i < triangles && i < first + 333; ++i) {
        const double x = (i * 7) % 600, y = (i * 13) % 440;
        const double colour = double(uint32_t(i * 2654435761u) & 0xFFFFFFu);
        Invoke(r.primVertex, {x, y, colour, 1.0});
        Invoke(r.primVertex, {x + 16, y, colour, 1.0});
        Invoke(r.primVertex, {x, y + 16, colour, 1.0});
      }
      Invoke(r.primEnd, {});
    }
    End_Frame(true);
  }
  state.SetItemsProcessed(state.iterations() * triangles);
}

void BM_VertexWritesChecked(benchmark::State& state) { Writes(state, true); }
void BM_VertexWritesFast(benchmark::State& state) { Writes(state, false); }
void BM_VertexSubmitTriangles(benchmark::State& state) { Submits(state, false); }
void BM_VertexSubmitFrozenTriangles(benchmark::State& state) { Submits(state, true); }
void BM_DrawPrimitiveTriangles(benchmark::State& state) { Primitives(state); }

}  // namespace

BENCHMARK(BM_VertexWritesChecked)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VertexWritesFast)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VertexSubmitTriangles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VertexSubmitFrozenTriangles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPrimitiveTriangles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
