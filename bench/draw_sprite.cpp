// Sprite submission: N rotated sprites a frame, drawn with draw_sprite_ext through the
// builtin table as game code makes the call, into a window of the given size on the real
// OpenGL device offscreen (or the null device: the CPU side alone). Prints the median and
// mean milliseconds a frame. Run by hand:
//
//   bench_draw_sprite [sprites=10000] [size=32] [width=640] [height=480] [frames=60] [driver=gl]
//                     [source=cpp]
//
// Both "cpp" and "bytecode" frames are the runner's draw stage (Start_Frame, DrawRoom with
// its application surface and the copy to the window, End_Frame) around one instance's Draw
// event, so the two draw into the same surfaces and differ only in who runs the loop:
// "cpp" is a Draw event that calls a builtin of this program once, which makes the calls
// from C++; "bytecode" is a Draw event that runs the same loop as bytecode. "both" times the
// two in alternating blocks, with "direct" as a third, and prints their ratios and the load
// average. "direct" is the C++ loop straight onto the screen texture between the frame's
// start and end, without the draw stage (what the application surface and the room cost
// shows against "cpp"). "file:PATH"
// writes the bytecode game (its room, speed 1000, holding the drawing instance, which prints
// the mean milliseconds of frames 11..70 and ends the game) for a run of the whole runner:
//   runner -game PATH
//
// 50000 sprites of 4 x 4 pixels make the scene submission-bound (little rasterising);
// 10000 of 32 x 32 make it fill-bound on a software renderer; 0 sprites times the empty
// frame (clear, the screen texture onto the back buffer, present).
//
// Compared by hand with LÖVE 11.4 (Debian's `love`, SDL_VIDEODRIVER=offscreen, vsync off)
// drawing the same scene: 10,000 love.graphics.draw(img, (i*7) % w, (i*13) % h, r, 1, 1,
// s/2, s/2) calls of one s x s image a frame, frames over love.timer time.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "datafile/assembler.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "draw/graphic_functions.h"
#include "gamedata/code_run.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "scene/current_room.h"
#include "scene/draw_room.h"
#include "shell/shell_service_rows.h"
#include "sprite_device.h"
#include "visual/sprite.h"

namespace {

struct Options {
  int sprites = 10000, size = 32, width = 640, height = 480, frames = 60;
  std::string driver = "gl", source = "cpp";
};

std::string Replace(std::string text, const char* key, int value) {
  const std::string k = std::string("{") + key + "}";
  for (size_t at = text.find(k); at != std::string::npos; at = text.find(k)) text.replace(at, k.size(), std::to_string(value));
  return text;
}

// The Draw event: for i in 0..N-1, draw_sprite_ext(0, 0, (i*7) mod W, (i*13) mod H, 1, 1,
// (i + frame) mod 360, c_white, 1); local 0 is i, self.0 the frame counter.
const char* kDrawLoop = R"(
    push.i.i 0
    conv.i.v
    pop.v.v local.0
loop:
    push.v local.0
    push.i {N}
    set.i.v lt
    bf done
    push.i.i 1
    conv.i.v
    push.i 16777215
    conv.i.v
    push.v local.0
    push.v self.0
    add.v.v
    push.i.i 360
    mod.i.v
    push.i.i 1
    conv.i.v
    push.i.i 1
    conv.i.v
    push.v local.0
    push.i.i 13
    mul.i.v
    push.i {H}
    mod.i.v
    push.v local.0
    push.i.i 7
    mul.i.v
    push.i {W}
    mod.i.v
    push.i.i 0
    conv.i.v
    push.i.i 0
    conv.i.v
    call.i draw_sprite_ext 9
    popz.v
    push.v local.0
    push.i.i 1
    add.i.v
    pop.v.v local.0
    b loop
done:
    push.v self.0
    push.i.i 1
    add.i.v
    pop.v.v self.0
)";

// The Step event of a whole run: frames counted in self.1, the time at frame 10 kept in
// self.2, the mean frame of the next 60 printed and the game ended at frame 70.
const char* kTimeFrames = R"(
    push.v self.1
    push.i.i 1
    add.i.v
    pop.v.v self.1
    push.v self.1
    push.i.i 10
    set.i.v eq
    bf late
    call.i get_timer 0
    pop.v.v self.2
late:
    push.v self.1
    push.i.i 70
    set.i.v eq
    bf done
    call.i get_timer 0
    push.v self.2
    sub.v.v
    push.i 60000
    conv.i.v
    div.v.v
    call.i show_debug_message 1
    popz.v
    push.i.i 0
    conv.i.v
    call.i game_end 1
    popz.v
done:
)";

bool Assemble(datafile::Assembler& a, datafile::DataFileWriter& w, const char* name, const std::string& text,
              uint16_t locals, int* index) {
  std::vector<uint8_t> code;
  std::vector<datafile::FunctionReference> calls;
  std::string error;
  if (!a.Assemble(text, &code, &error, &calls)) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return false;
  }
  *index = w.addCode(name, code, locals, 0);
  w.addFunctionReferences(*index, calls);
  return true;
}

// The objects of an in-process run, their indices in the game.
struct DrawObjects {
  int bytecode = -1;  // Draw event: the loop in bytecode
  int cpp = -1;       // Draw event: one call of bench_sprites_cpp, the loop in C++
};

// Adds the object whose Draw event is the bytecode loop, with `whole` also the frame timing
// and a room that holds it (a game for the runner); without, also the object whose Draw event
// hands the loop to C++ (`objects`).
bool AddDrawGame(const Options& o, datafile::DataFileWriter& w, DrawObjects* objects, bool whole = false) {
  const std::string text = Replace(Replace(Replace(kDrawLoop, "N", o.sprites), "W", o.width), "H", o.height);
  datafile::Assembler a = datafile::AssemblerFor(w);
  int draw, create;
  if (whole) {
    w.setVariableCounts(0, 3, 0);
    w.addVariable("frame", -1, 0);
    w.addVariable("steps", -1, 1);
    w.addVariable("started", -1, 2);
    int step;
    if (!Assemble(a, w, "gml_Object_o_drawer_Draw_0", text, 1, &draw) ||
        !Assemble(a, w, "gml_Object_o_drawer_Create_0",
                  "push.i.i 0\nconv.i.v\npop.v.v self.0\npush.i.i 0\nconv.i.v\npop.v.v self.1\n", 0, &create) ||
        !Assemble(a, w, "gml_Object_o_drawer_Step_0", kTimeFrames, 0, &step))
      return false;
    datafile::ObjectRecord drawer;
    drawer.name = "o_drawer";
    drawer.events.push_back({datafile::kEvCreate, 0, create});
    drawer.events.push_back({datafile::kEvStep, 0, step});
    drawer.events.push_back({datafile::kEvDraw, 0, draw});
    objects->bytecode = datafile::AddObject(w, drawer);
    datafile::RoomRecord room;
    room.name = "rm_main";
    room.width = o.width;
    room.height = o.height;
    room.speed = 1000;
    room.instances.push_back({.x = 0, .y = 0, .object = objects->bytecode, .id = 100001});
    datafile::AddRoom(w, room);
    w.gen8().windowWidth = uint32_t(o.width);
    w.gen8().windowHeight = uint32_t(o.height);
    return true;
  }
  w.setVariableCounts(0, 1, 0);
  w.addVariable("frame", -1, 0);
  int cppDraw;
  if (!Assemble(a, w, "gml_Object_o_drawer_Draw_0", text, 1, &draw) ||
      !Assemble(a, w, "gml_Object_o_drawer_Create_0", "push.i.i 0\nconv.i.v\npop.v.v self.0\n", 0, &create) ||
      !Assemble(a, w, "gml_Object_o_native_Draw_0", "call.i bench_sprites_cpp 0\npopz.v\n", 0, &cppDraw))
    return false;
  datafile::ObjectRecord drawer;
  drawer.name = "o_drawer";
  drawer.events.push_back({datafile::kEvCreate, 0, create});
  drawer.events.push_back({datafile::kEvDraw, 0, draw});
  objects->bytecode = datafile::AddObject(w, drawer);
  datafile::ObjectRecord native;
  native.name = "o_native";
  native.events.push_back({datafile::kEvDraw, 0, cppDraw});
  objects->cpp = datafile::AddObject(w, native);
  return true;
}

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Timing {
  std::vector<double> ms;
  double cpuMs = 0;  // the process's CPU time over the timed frames, every thread's
};

// The C++ loop: the same draw_sprite_ext calls the bytecode loop makes, one frame's worth.
struct CppLoop {
  Options o;
  int32_t id = -1;
  int frame = 0;
};
CppLoop g_loop;

void RunCppLoop(CInstance* self, int frame) {
  RValue args[9];
  RValue* p[9];
  const double fixed[9] = {0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1};
  for (int i = 0; i < 9; ++i) {
    RValue_MakeReal(&args[i], fixed[i]);
    p[i] = &args[i];
  }
  RValue result;
  RValue_MakeUndefined(&result);
  for (int i = 0; i < g_loop.o.sprites; ++i) {
    RValue_MakeReal(&args[2], double((i * 7) % g_loop.o.width));
    RValue_MakeReal(&args[3], double((i * 13) % g_loop.o.height));
    RValue_MakeReal(&args[6], double((i + frame) % 360));
    Function_CallBuiltin(self, self, result, 9, g_loop.id, p);
  }
}

// bench_sprites_cpp(): the Draw event of the C++ object hands its frame's loop to C++.
BUILTIN(F_BenchSpritesCpp) {
  (void)other;
  (void)argc;
  (void)arg;
  (void)result;
  RunCppLoop(self, g_loop.frame++);
}

// `frames` frames of the C++ loop straight onto the screen texture, after `warm` untimed ones.
void DirectFrames(int frames, int warm, Timing* t) {
  double cpu0 = 0;
  for (int f = 0; f < frames + warm; ++f) {
    if (f == warm) cpu0 = CpuMs();
    auto t0 = std::chrono::steady_clock::now();
    Start_Frame();
    RunCppLoop(nullptr, g_loop.frame++);
    End_Frame(true);
    auto t1 = std::chrono::steady_clock::now();
    if (f >= warm) t->ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  t->cpuMs += CpuMs() - cpu0;
}

// `frames` frames of the runner's draw stage, after `warm` untimed ones, with `shown` the
// one visible instance (its Draw event runs the loop) and `hidden` not drawn.
void StageFrames(CInstance* shown, CInstance* hidden, int frames, int warm, Timing* t) {
  shown->instanceFlags |= INSTANCE_VISIBLE;
  if (hidden) hidden->instanceFlags &= ~uint32_t(INSTANCE_VISIBLE);
  double cpu0 = 0;
  for (int f = 0; f < frames + warm; ++f) {
    if (f == warm) cpu0 = CpuMs();
    auto t0 = std::chrono::steady_clock::now();
    Start_Frame();
    DrawRoom();
    End_Frame(true);
    auto t1 = std::chrono::steady_clock::now();
    if (f >= warm) t->ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  t->cpuMs += CpuMs() - cpu0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0.0 : sum / double(v.size());
}

void Print(const Options& o, const char* source, const Timing& t) {
  std::printf("draw_sprite_ext %d sprites %dx%d from %s, window %dx%d, %s: median %.3f ms/frame, mean %.3f "
              "ms/frame, CPU %.3f ms/frame (%zu frames)\n",
              o.sprites, o.size, o.size, source, o.width, o.height, o.driver.c_str(), Median(t.ms), Mean(t.ms),
              t.ms.empty() ? 0.0 : t.cpuMs / double(t.ms.size()), t.ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int* ints[] = {&o.sprites, &o.size, &o.width, &o.height, &o.frames};
  for (int i = 1; i < argc && i <= 5; ++i) *ints[i - 1] = std::max(i == 1 ? 0 : 1, std::atoi(argv[i]));
  if (argc > 6) o.driver = argv[6];
  if (argc > 7) o.source = argv[7];
  if (o.source.rfind("file:", 0) == 0) {
    datafile::DataFileWriter w;
    w.gen8().name = "Sprites";
    std::vector<uint32_t> px(size_t(o.size) * size_t(o.size), 0xFF3366CCu);
    datafile::TexturePacker packer;
    const int a = packer.add(o.size, o.size, px.data());
    const std::vector<int> entries = packer.addTo(w);
    datafile::SpriteRecord s =
        datafile::BitmapSpriteRecord("spr_bench", o.size, o.size, {px.data()}, o.size / 2, o.size / 2);
    s.frames = {entries[size_t(a)]};
    datafile::AddSprite(w, s);
    DrawObjects objects;
    if (!AddDrawGame(o, w, &objects, true)) return 1;
    const std::vector<uint8_t> bytes = w.build();
    return os::WriteWholeFileAtomic(o.source.substr(5), bytes.data(), bytes.size()) ? 0 : 1;
  }
  const bool direct = o.source == "direct";
  if (!direct && o.source != "cpp" && o.source != "bytecode" && o.source != "both") {
    std::fprintf(stderr, "source is cpp, bytecode, both, direct or file:PATH\n");
    return 1;
  }
  g_loop.o = o;
  DrawObjects objects;
  const bool brought =
      direct ? benchdevice::Bring(o.driver.c_str(), o.width, o.height, o.size)
             : benchdevice::Bring(o.driver.c_str(), o.width, o.height, o.size, [&](datafile::DataFileWriter& w) {
                 Function_AddExtra("bench_sprites_cpp", F_BenchSpritesCpp, 0);
                 return AddDrawGame(o, w, &objects);
               });
  if (!brought) {
    std::fprintf(stderr, "no device\n");
    return 1;
  }
  g_Error.headless = true;
  if (direct) InitGraphicFunctions();
  Function_Find("draw_sprite_ext", &g_loop.id);
  if (direct) {
    Timing d;
    DirectFrames(o.frames, 5, &d);
    Print(o, "C++ onto the screen", d);
    benchdevice::Drop();
    return 0;
  }
  CInstance* fromBytecode = Room_AddInstance(0, 0, objects.bytecode);
  CInstance* fromCpp = Room_AddInstance(0, 0, objects.cpp);
  if (!fromBytecode || !fromCpp) {
    std::fprintf(stderr, "no instance\n");
    return 1;
  }
  Timing c, b, d;
  if (o.source == "cpp") {
    StageFrames(fromCpp, fromBytecode, o.frames, 5, &c);
    Print(o, "C++", c);
  } else if (o.source == "bytecode") {
    StageFrames(fromBytecode, fromCpp, o.frames, 5, &b);
    Print(o, "bytecode", b);
  } else {
    // Alternating blocks, so load on the machine falls on both alike.
    const int block = std::max(1, o.frames / 4);
    for (int round = 0; round < 4; ++round) {
      StageFrames(fromCpp, fromBytecode, block, round == 0 ? 5 : 1, &c);
      StageFrames(fromBytecode, fromCpp, block, round == 0 ? 5 : 1, &b);
      DirectFrames(block, round == 0 ? 5 : 1, &d);
    }
    Print(o, "C++", c);
    Print(o, "bytecode", b);
    Print(o, "C++ onto the screen", d);
    double load[3] = {0, 0, 0};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
      if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
      std::fclose(f);
    }
    std::printf("bytecode / C++: median %.2f, CPU %.2f; C++ / C++ onto the screen: median %.2f, CPU %.2f (load average "
                "%.2f %.2f %.2f)\n",
                Median(b.ms) / Median(c.ms), b.cpuMs / c.cpuMs, Median(c.ms) / Median(d.ms), c.cpuMs / d.cpuMs, load[0],
                load[1], load[2]);
  }
  benchdevice::Drop();
  return 0;
}
