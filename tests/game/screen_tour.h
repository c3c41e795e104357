// The screen tour: the game driven headless through every screen a player meets, each shot
// as the window shows it at a fixed frame of its own run. A run starts from a fresh save,
// with a fixed seed, the virtual clock, a display of the game's own size (1280 x 720) unless
// the plan asks for a larger one, and a fixed locale; the screen's plan sends it where it goes, with injected input where a
// player acts, and the picture is read back from the window at the plan's frame.
//
// Adding a screen is one line of the table in screen_tour.cpp, e.g.
//     {"level_zollner", Level(rm_Zollner)},
// then `scripts/screens` writes the new picture; once it has been looked at and found
// right it is copied to tests/screens/ref/ as the reference.
#pragma once
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace screens {

// RGBA pixels (bytes R, G, B, A), rows from the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// What the window shows at the end of the frame just run (the GUI passes included).
Picture CaptureWindow();
bool WritePng(const std::string& path, const Picture& p);
bool ReadPng(const std::string& path, Picture* p);

// Pixels whose channels differ by more than `tolerance` somewhere; `image` shows them red
// over a faded copy of the reference.
struct Difference {
  bool sizesDiffer = false;
  int64_t pixels = 0;
  int worst = 0;
  Picture image;
};
Difference Compare(const Picture& reference, const Picture& shot, int tolerance);

// One screen's plan: `step(frame)` runs after every frame of its run (state set, input
// injected, as a player or a test would), and the picture is taken after frame `shot`.
// A plan with `firstRunFrames` runs the game twice in the same save folder: first
// `firstRunFrames` frames driven by `firstRun`, then the run that is shot, as a player who
// quits and starts the game again.
struct Plan {
  std::function<void(int frame)> step;
  int shot = 0;
  const char* locale = "en_US.UTF-8";
  std::function<void(int frame)> firstRun = nullptr;
  int firstRunFrames = 0;
  // The display of the run (the window's size follows it).
  int width = 1280, height = 720;
};

struct Screen {
  const char* name;
  Plan plan;
};
// GoogleTest names a screen's case by it.
inline void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

const std::vector<Screen>& Tour();

// The display size of the tour's runs, and how far a channel may stray from the reference.
constexpr int kWidth = 1280, kHeight = 720;
constexpr int kTolerance = 16;
// How many pixels may stray beyond it (a few edge pixels a compiler's rounding can move).
constexpr int64_t kStrayPixels = 32;

}  // namespace screens
