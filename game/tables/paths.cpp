#include "tables/paths.h"

#include <cmath>

#include "tables/assets.h"

namespace {

constexpr double kTau = 6.283185307179586;

// n points of (x(t), y(t)) for t = 0, tau / n, ...; rounded to whole pixels so the file
// does not depend on the last bit of the library's sine.
template <class F>
std::vector<GamePathPoint> Loop(int n, F at) {
  std::vector<GamePathPoint> points;
  for (int k = 0; k < n; ++k) {
    double x = 0, y = 0;
    at(kTau * k / n, &x, &y);
    points.push_back({float(std::lround(x)), float(std::lround(y)), 100.0f});
  }
  return points;
}

std::vector<GamePathSpec> BuildPaths() {
  std::vector<GamePathSpec> paths(kGamePathCount);
  // The flashlight sweeps a wide ellipse over the play area; started at a random point.
  paths[pth_flashlight] = {"pth_flashlight", true, true, 4, Loop(12, [](double t, double* x, double* y) {
                             *x = 640 + 460 * std::cos(t);
                             *y = 360 + 230 * std::sin(t);
                           })};
  // The Cornsweet rings glide on a figure eight through (240, 200) .. (1040, 520).
  paths[pth_movingring] = {"pth_movingring", true, true, 4, Loop(16, [](double t, double* x, double* y) {
                             *x = 640 + 400 * std::sin(t);
                             *y = 360 + 160 * std::sin(2 * t);
                           })};
  // A small circle started relative to the piece: its first point is (0, 0).
  paths[pth_drift] = {"pth_drift", true, true, 4, Loop(8, [](double t, double* x, double* y) {
                        *x = 20 * std::sin(t);
                        *y = 20 * std::cos(t) - 20;
                      })};
  return paths;
}

}  // namespace

const std::vector<GamePathSpec>& GamePaths() {
  static const std::vector<GamePathSpec> paths = BuildPaths();
  return paths;
}
