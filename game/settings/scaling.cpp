// Display scaling: the game is laid out for 1280 x 720. The controller keeps the window's
// target size; these scripts turn it into the whole-window scale, apply the zoom setting,
// keep the GUI layer on whole window pixels, switch fullscreen, and restart the
// controller's rescaling chain (its alarms 7, 9, 8 and the watcher 10).
#include <algorithm>
#include <cmath>

#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr double kDesignWidth = 1280, kDesignHeight = 720;
constexpr double kScaleStep = 0.05;
constexpr double kFullscreenDelay = 15;

// Rounds down to a multiple of the scale step. A remainder that comes out a hair below a
// whole step (1.5 mod 0.05 is 0.0499...) counts as none, so exact multiples stay.
double SnapDown(double scale) {
  const double r = std::fmod(scale, kScaleStep);
  if (!eq(r, kScaleStep)) scale -= r;
  return scale;
}

double Target(const GameVarRef& v) { return get_on(o_KORVATEL, v).Real(); }

}  // namespace

namespace settings {

void RestartRescaling(double delay) {
  GAME_FUNCTION_AS(twl_Script_overwrite_scale);
  set_on(o_KORVATEL, v_alarm, delay, 7);
  for (int32_t k : {8, 9, 10}) set_on(o_KORVATEL, v_alarm, -1, k);
}

double WindowScale(bool snap) {
  GAME_FUNCTION_AS(twl_Script_calculate_scale);
  if (truthy(global(v_compatiblescale))) return 1;
  double scale = std::min(Target(v_targetwidth) / kDesignWidth, Target(v_targetheight) / kDesignHeight);
  if (snap) scale = SnapDown(scale);
  return scale;
}

// A window larger than the design size shows the design at 1 + (scale - 1) x zoom; a
// smaller one is never zoomed.
double ZoomScale(double zoom) {
  GAME_FUNCTION_AS(twl_Script_calculate_zoomscale);
  double s = WindowScale(false);
  if (s > 1) s = 1 + (s - 1) * zoom;
  return SnapDown(s);
}

// The GUI layer covers the window at scale 1; an odd window dimension shifts it by half a
// pixel so its pixels stay on the window's grid.
void RescaleGui(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_rescale_ui);
  const bool evenW = controller::Even(get_on(o_KORVATEL, v_targetwidth).Real());
  const bool evenH = controller::Even(get_on(o_KORVATEL, v_targetheight).Real());
  call(b_display_set_gui_maximize, self, other, 1, 1, evenW ? 0 : -0.5, evenH ? 0 : -0.5);
}

// Leaving fullscreen always comes back to a centred 1280 x 720 window; entering it takes
// the display's whole size. The controller recomputes the scale a little later, once the
// window has settled.
void ToggleFullscreen(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_toggle_fullscreen);
  const double dw = call(b_display_get_width, self, other).Real();
  const double dh = call(b_display_get_height, self, other).Real();
  if (truthy(call(b_window_get_fullscreen, self, other))) {
    call(b_window_set_fullscreen, self, other, false);
    var(self, v_fullscreen) = 0;
    call(b_window_set_size, self, other, kDesignWidth, kDesignHeight);
    call(b_window_set_position, self, other, dw / 2 - kDesignWidth / 2, dh / 2 - kDesignHeight / 2);
  } else {
    call(b_window_set_fullscreen, self, other, true);
    call(b_window_set_size, self, other, dw, dh);
    var(self, v_fullscreen) = 1;
  }
  RestartRescaling(kFullscreenDelay);
}

}  // namespace settings

// (delay)
RValue& twl_Script_overwrite_scale(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  settings::RestartRescaling(arg.Real(0));
  return ret(result, 0);
}

// ([snap])
RValue& twl_Script_calculate_scale(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, settings::WindowScale(argc >= 1 && arg.Truthy(0)));
}

// (zoom)
RValue& twl_Script_calculate_zoomscale(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, settings::ZoomScale(arg.Real(0)));
}

RValue& twl_Script_rescale_ui(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  settings::RescaleGui(self, other);
  return ret(result, 0);
}

RValue& twl_Script_toggle_fullscreen(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  settings::ToggleFullscreen(self, other);
  return ret(result, 0);
}
