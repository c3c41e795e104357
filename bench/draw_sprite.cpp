// Sprite submission: N rotated sprites a frame, drawn with draw_sprite_ext through the
// builtin table as game code makes the call, into a window of the given size on the real
// OpenGL device offscreen (or the null device: the CPU side alone). Prints the median and
// mean milliseconds a frame. Run by hand:
//
//   bench_draw_sprite [sprites=10000] [size=32] [width=640] [height=480] [frames=60] [driver=gl]
//
// 50000 sprites of 4 x 4 pixels make the scene submission-bound (little rasterising);
// 10000 of 32 x 32 make it fill-bound on a software renderer; 0 sprites times the empty
// frame (clear, the screen texture onto the back buffer, present).
//
// Compared by hand with LÖVE 11.4 (Debian's `love`, SDL_VIDEODRIVER=offscreen, vsync off)
// drawing the same scene: 10,000 love.graphics.draw(img, (i*7) % w, (i*13) % h, r, 1, 1,
// s/2, s/2) calls of one s x s image a frame, frames over love.timer time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "draw/graphic_functions.h"
#include "gfx/gr_frame.h"
#include "sprite_device.h"
#include "visual/sprite.h"

namespace {

struct Options {
  int sprites = 10000, size = 32, width = 640, height = 480, frames = 60;
  std::string driver = "gl";
};

bool Bring(const Options& o) {
  return benchdevice::Bring(o.driver.c_str(), o.width, o.height, o.size);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int* ints[] = {&o.sprites, &o.size, &o.width, &o.height, &o.frames};
  for (int i = 1; i < argc && i <= 5; ++i) *ints[i - 1] = std::max(i == 1 ? 0 : 1, std::atoi(argv[i]));
  if (argc > 6) o.driver = argv[6];
  if (!Bring(o)) {
    std::fprintf(stderr, "no device\n");
    return 1;
  }
  InitGraphicFunctions();
  int32_t id = -1;
  Function_Find("draw_sprite_ext", &id);
  // sprite, subimage, x, y, xscale, yscale, rotation, colour, alpha
  RValue args[9];
  RValue* p[9];
  const double fixed[9] = {0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1};
  for (int i = 0; i < 9; ++i) {
    RValue_MakeReal(&args[i], fixed[i]);
    p[i] = &args[i];
  }
  RValue result;
  RValue_MakeUndefined(&result);
  std::vector<double> ms;
  for (int f = 0; f < o.frames + 5; ++f) {
    auto t0 = std::chrono::steady_clock::now();
    Start_Frame();
    for (int i = 0; i < o.sprites; ++i) {
      RValue_MakeReal(&args[2], double((i * 7) % o.width));
      RValue_MakeReal(&args[3], double((i * 13) % o.height));
      RValue_MakeReal(&args[6], double((i + f) % 360));
      Function_CallBuiltin(nullptr, nullptr, result, 9, id, p);
    }
    End_Frame(true);
    auto t1 = std::chrono::steady_clock::now();
    if (f >= 5) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());  // warm-up frames
  }
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (double v : ms) sum += v;
  std::printf("draw_sprite_ext %d sprites %dx%d, window %dx%d, %s: median %.3f ms/frame, mean %.3f ms/frame (%d frames)\n",
              o.sprites, o.size, o.size, o.width, o.height, o.driver.c_str(), sorted[sorted.size() / 2],
              sum / double(ms.size()), o.frames);
  benchdevice::Drop();
  return 0;
}
