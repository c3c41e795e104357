// What a shaded pixel costs: the runner's common kinds of draw, each drawn over the
// screen texture (a 1280 x 720 render target, as the application surface is) through
// the builtins a game calls, on the real OpenGL device offscreen. Prints, for every
// kind, milliseconds per whole window of pixels drawn, elapsed and of CPU (all threads,
// the renderer's included): the frame's time less that of a frame that draws one pixel,
// over the windows the kind covers. That frame (a clear, the screen texture onto the back
// buffer, present) is printed whole. Run by hand:
//
//   bench_fill_cost [frames=40] [layers=4] [width=1280] [height=720] [kinds=WORD]
//
// The window is no larger than the display: offscreen, 1024 x 768 (so 1024 x 720 gives
// true figures a window).
// With WORD, only the kinds whose names hold it are drawn.
// Each kind covers the window `layers` times a frame. On Mesa's llvmpipe, run it again
// with LP_PERF=no_rast_linear in the environment to see which kinds its linear
// rasteriser serves (they slow down without it), and with LP_NUM_THREADS=0 (the runner
// asks for 2 raster threads unless told otherwise).
// The opaque kinds named "blended" are drawn with the usual blending kept (alpha 1
// over the target), their twins without it, as the runner leaves it out: the pair shows
// which way the renderer shades them faster.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <ctime>
#include <vector>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "draw/graphic_functions.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_frame.h"
#include "gfx/gr_targets.h"
#include "sprite_device.h"
#include "visual/sprite.h"

namespace {

constexpr int kTile = 80;   // the sprite's size: 16 x 9 of them tile 1280 x 720

struct Options {
  int frames = 40, layers = 4, width = 1280, height = 720;
  std::string only;
};

void Call(const char* name, std::initializer_list<double> values) {
  int32_t id = -1;
  if (!Function_Find(name, &id)) {
    std::fprintf(stderr, "no builtin %s\n", name);
    std::exit(1);
  }
  RValue args[12];
  RValue* p[12];
  int n = 0;
  for (double v : values) {
    RValue_MakeReal(&args[n], v);
    p[n] = &args[n];
    ++n;
  }
  RValue result;
  RValue_MakeUndefined(&result);
  Function_CallBuiltin(nullptr, nullptr, result, n, id, p);
}

struct Kind {
  const char* name;
  double windows;                    // of pixels one call of draw covers
  std::function<void()> draw;        // one cover of the window
};

struct Cost { double wall, cpu; };   // milliseconds a frame: elapsed, and CPU of all threads

double CpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Medians of a frame that draws one pixel (so that the frame is copied and presented)
// and `draw` `layers` times (nothing when null), waiting each frame until the renderer is
// done with it.
Cost FrameMs(const Options& o, const std::function<void()>& draw, bool pointOnScreen = true) {
  std::vector<double> wall, cpu;
  for (int f = 0; f < o.frames + 5; ++f) {
    auto t0 = std::chrono::steady_clock::now();
    const double c0 = CpuMs();
    Start_Frame();
    if (pointOnScreen) Call("draw_point", {double(f % 7), 0});
    if (draw)
      for (int l = 0; l < o.layers; ++l) draw();
    End_Frame(true);
    // One pixel of the window read: waits for the renderer without asking the screen
    // texture for its picture (which may be owed to it by a copy the window took).
    uint32_t pixel;
    GR_D3D_Device->ReadPixels(gpu::TextureH{}, 0, 0, 1, 1, &pixel, 4);
    auto t1 = std::chrono::steady_clock::now();
    if (f >= 5) {  // warm-up frames
      wall.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      cpu.push_back(CpuMs() - c0);
    }
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

void Reset() {
  Call("draw_set_alpha", {1});
  Call("draw_set_colour", {0xFFFFFF});
  GR_State_SetInterpolation(false);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int* ints[] = {&o.frames, &o.layers, &o.width, &o.height};
  for (int i = 1; i < argc && i <= 4; ++i) *ints[i - 1] = std::max(1, std::atoi(argv[i]));
  if (argc > 5) o.only = argv[5];
  if (!benchdevice::Bring("gl", o.width, o.height, kTile)) {
    std::fprintf(stderr, "no device\n");
    return 1;
  }
  InitGraphicFunctions();
  const double W = o.width, H = o.height, area = W * H;
  const int cols = (o.width + kTile - 1) / kTile, rows = (o.height + kTile - 1) / kTile;

  // A rectangle one pixel short of the window: a whole one becomes a clear.
  const auto rectangle = [&] { Call("draw_rectangle", {1, 0, W - 1, H - 1, 0}); };
  // Filled circles of radius 40 on an 80-pixel grid, as the shapes code makes them.
  constexpr int kPrecision = 64;
  const double circleArea = 0.5 * kPrecision * 40.0 * 40.0 * std::sin(2 * M_PI / kPrecision);
  const auto circles = [&] {
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) Call("draw_circle", {x * 80.0 + 40, y * 80.0 + 40, 40, 0});
  };
  // The opaque sprite tiled 1:1 over the window (its origin is its centre).
  const auto tiles = [&](double colour, double alpha, double scale = 1) {
    return [&, colour, alpha, scale] {
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
          Call("draw_sprite_ext", {0, 0, x * 80.0 + 40, y * 80.0 + 40, scale, scale, 0, colour, alpha});
    };
  };
  const double tileWindows = double(cols * rows) * kTile * kTile / area;
  // Rectangles covering part of the target, each a pixel short of its quarter or tile on
  // every side: four large ones, and one a tile.
  const auto quarters = [&] {
    for (int q = 0; q < 4; ++q) {
      const double x = (q & 1) * W / 2, y = (q >> 1) * H / 2;
      Call("draw_rectangle", {x + 1, y + 1, x + W / 2 - 2, y + H / 2 - 2, 0});
    }
  };
  const auto smallRects = [&] {
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) Call("draw_rectangle", {x * 80.0 + 1, y * 80.0 + 1, x * 80.0 + 78, y * 80.0 + 78, 0});
  };
  const double quarterWindows = 4 * (W / 2 - 2) * (H / 2 - 2) / area;
  const double smallWindows = double(cols * rows) * 78 * 78 / area;
  // The draw with the usual blending kept though it changes no pixel.
  const auto blended = [](std::function<void()> draw) {
    return [draw] {
      const GRUnblendedKinds saved = g_GRUnblendedKinds;
      g_GRUnblendedKinds = {false, false};
      draw();
      GR_Batch_Flush();
      g_GRUnblendedKinds = saved;
    };
  };
  int drift = 0;
  const auto drifting = [&](bool repeat) {
    return [&, repeat] {
      g_GRRepeatTiles = repeat;
      GR_State_SetInterpolation(true);
      ++drift;
      Call("draw_sprite_tiled", {0, 0, 0.2 * drift, 0.1 * drift});
      GR_Batch_Flush();
      GR_State_SetInterpolation(false);
      g_GRRepeatTiles = true;
    };
  };
  std::vector<Kind> kinds = {
      {"flat colour, unblended", (W - 1) * (H - 1) / area, rectangle},
      {"flat colour, blended", (W - 1) * (H - 1) / area, blended(rectangle)},
      {"flat quarters, unblended", quarterWindows, quarters},
      {"flat quarters, blended", quarterWindows, blended(quarters)},
      {"flat 80px tiles, unblended", smallWindows, smallRects},
      {"flat 80px tiles, blended", smallWindows, blended(smallRects)},
      {"sprite 1:1, point, unblended", tileWindows, tiles(0xFFFFFF, 1)},
      {"sprite 1:1, point, blended", tileWindows, blended(tiles(0xFFFFFF, 1))},
      {"sprite 1:1, tinted, point, unblended", tileWindows, tiles(0xFFC080, 1)},
      {"sprite 1:1, tinted, point, blended", tileWindows, blended(tiles(0xFFC080, 1))},
      {"flat colour, alpha 0.5", (W - 1) * (H - 1) / area, [&] { Call("draw_set_alpha", {0.5}); rectangle(); Call("draw_set_alpha", {1}); }},
      {"filled circles (64 sides)", cols * rows * circleArea / area, circles},
      {"sprite 1:1, linear", tileWindows, [&, t = tiles(0xFFFFFF, 1)] { GR_State_SetInterpolation(true); t(); GR_State_SetInterpolation(false); }},
      {"sprite 1:1, alpha 0.5, point", tileWindows, tiles(0xFFFFFF, 0.5)},
      {"sprite 1:1, alpha 0.5, linear", tileWindows, [&, t = tiles(0xFFFFFF, 0.5)] { GR_State_SetInterpolation(true); t(); GR_State_SetInterpolation(false); }},
      {"sprite 1:1, tinted, linear", tileWindows, [&, t = tiles(0xFFC080, 1)] { GR_State_SetInterpolation(true); t(); GR_State_SetInterpolation(false); }},
      {"sprite x1.5, linear", tileWindows * 2.25, [&, t = tiles(0xFFFFFF, 1, 1.5)] { GR_State_SetInterpolation(true); t(); GR_State_SetInterpolation(false); }},
      // The tiled sprite over the whole window, drifting a fraction of a pixel each call: as
      // the runner draws it (one tile shaded, copied over the rest), and shaded whole.
      {"tiled, drifting, linear, one tile copied", 1.0, drifting(true)},
      {"tiled, drifting, linear, shaded whole", 1.0, drifting(false)},
  };

  Reset();
  Call("draw_set_circle_precision", {kPrecision});
  const Cost empty = FrameMs(o, nullptr);
  const char* perf = std::getenv("LP_PERF");
  std::printf("window %dx%d, %d frames, %d layers, LP_PERF=%s\n", o.width, o.height, o.frames, o.layers, perf ? perf : "");
  std::printf("  %-40s %8s %8s\n", "", "wall", "cpu");
  std::printf("  %-40s %8.3f %8.3f ms/frame\n", "one pixel drawn (copy, present)", empty.wall, empty.cpu);
  for (const Kind& k : kinds) {
    if (std::string(k.name).find(o.only) == std::string::npos) continue;
    Reset();
    const Cost c = FrameMs(o, k.draw);
    const double windows = o.layers * k.windows;
    std::printf("  %-40s %8.3f %8.3f ms/window\n", k.name, (c.wall - empty.wall) / windows, (c.cpu - empty.cpu) / windows);
  }

  // A frame drawn one room pixel to one window pixel ends with the application surface
  // copied onto the screen. Nothing drawn after it: the window takes the surface's
  // picture as it is. A small draw after it on the screen (a cursor, a caption) needs the
  // copy made first, a whole window of pixels, however small the draw.
  if (std::string("surface copied onto the screen").find(o.only) != std::string::npos) {
    // The screen's size: a display smaller than the window asked for makes it smaller.
    D3DTexture* surface = GR_D3D_CreateTexture(g_GRTextures.screen->width, g_GRTextures.screen->height, 1, 0x42, 6);
    GR_D3D_EnsureResident(surface);
    int frame = 0;
    const auto copy = [&](bool sprite) {
      return [&, sprite] {
        // The surface is cleared and drawn every frame, as a game's is; the screen is not
        // drawn before the copy.
        GR_Batch_Flush();
        GR_D3D_SetRenderTarget(0, surface);
        GR_Clear(0xFF000000u, 1.0f, 0, 1);
        Call("draw_point", {double(++frame % 7), 0});
        GR_Batch_Flush();
        GR_D3D_SetRenderTarget(0, g_GRTextures.screen);
        GR_State_Push();
        for (int s : {RS_CULLMODE, RS_ZENABLE, RS_LIGHTING, RS_FOGENABLE, RS_ALPHABLENDENABLE, RS_ALPHATESTENABLE, RS_STENCILENABLE})
          GR_State_SetRenderState(s, 0);
        GR_SetView2D(0, 0, W, H, 0);
        if (!GR_D3D_CopyOntoScreen(surface, 0, 0)) {
          std::fprintf(stderr, "the surface was not copied\n");
          std::exit(1);
        }
        GR_State_Pop();
        GR_State_ApplyAll();
        if (sprite) Call("draw_sprite_ext", {0, 0, 200, 200, 1, 1, 0, 0xFFFFFF, 1});
      };
    };
    Options once = o;
    once.layers = 1;
    Reset();
    const Cost alone = FrameMs(once, copy(false), false);
    const Cost under = FrameMs(once, copy(true), false);
    std::printf("  %-40s %8.3f %8.3f ms/frame\n", "surface copied onto the screen", alone.wall, alone.cpu);
    std::printf("  %-40s %8.3f %8.3f ms/frame\n", "  then one 80px sprite over it", under.wall, under.cpu);
    GR_D3D_FreeTexture(surface);
  }
  benchdevice::Drop();
  return 0;
}
