// The display chain of the controller's alarms: 7 settles the window size, 9 fits the
// camera to the 1280 x 720 base frame, 8 fits the application surface, and 10 watches for
// the next change and starts the chain again.
#include <cmath>

#include "controller.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;
using controller::SetAlarm;

namespace {

constexpr double kBaseWidth = 1280, kBaseHeight = 720;

double WindowWidth(CInstance* self, CInstance* other) {
  return std::nearbyint(call(b_window_get_width, self, other).Real());
}
double WindowHeight(CInstance* self, CInstance* other) {
  return std::nearbyint(call(b_window_get_height, self, other).Real());
}

}  // namespace

// Corrected resolution: the window no smaller than the minimum; its size becomes the target.
void twl_Object_o_KORVATEL_Alarm_7(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (controller::InBrowser() || truthy(global(v_compatiblescale))) {
    instance_destroy_target(self, other, o_softtransition);
    return;
  }
  double w = WindowWidth(self, other), h = WindowHeight(self, other);
  if (lt(w, global(v_minwidth).Real())) w = global(v_minwidth).Real();
  if (lt(h, global(v_minheight).Real())) h = global(v_minheight).Real();
  show_debug_message(join("Corrected resolution to ", w, "x", h));
  call(b_window_set_size, self, other, w, h);
  var(self, v_targetwidth) = w;
  var(self, v_targetheight) = h;
  settings::RescaleGui(self, other);
  SetAlarm(self, 9, 3);
}

// Camera: the view centred on the base frame at the zoom scale, moved by the offset.
void twl_Object_o_KORVATEL_Alarm_9(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (lt(call(b_window_get_width, self, other), 100) || lt(call(b_window_get_height, self, other), 100)) {
    SetAlarm(self, 9, 1);  // minimised or not shown yet: try again next step
    return;
  }
  const Value cam = get(self, v_view_camera, 0);
  const double z = settings::ZoomScale(global(v_zoompercentage).Real());
  const double w = WindowWidth(self, other), h = WindowHeight(self, other);
  call(b_camera_set_view_size, self, other, cam, w / z, h / z);
  const double x = std::nearbyint((kBaseWidth - w / z) / 2) + global(v_camx).Real();
  const double y = std::nearbyint((kBaseHeight - h / z) / 2) + global(v_camy).Real();
  call(b_camera_set_view_pos, self, other, cam, x, y);
  global(v_scale) = z;
  settings::RescaleGui(self, other);
  SetAlarm(self, 8, 5);
}

// Application surface: the size of the target window; the soft cover of the rescale ends.
void twl_Object_o_KORVATEL_Alarm_8(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const Value surface = get(self, v_application_surface);
  if (truthy(call(b_surface_exists, self, other, surface))) {
    call(b_surface_resize, self, other, surface, std::nearbyint(var(self, v_targetwidth).Real()),
         std::nearbyint(var(self, v_targetheight).Real()));
  }
  settings::RescaleGui(self, other);
  instance_destroy_target(self, other, o_softtransition);
  SetAlarm(self, 10, 3);
}

// Watcher: a window whose size differs from the surface's starts the chain again.
void twl_Object_o_KORVATEL_Alarm_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (truthy(global(v_compatiblescale))) return;
  const Value surface = get(self, v_application_surface);
  const double ww = WindowWidth(self, other);
  const double sw = std::nearbyint(call(b_surface_get_width, self, other, surface).Real());
  const double wh = WindowHeight(self, other);
  const double sh = std::nearbyint(call(b_surface_get_height, self, other, surface).Real());
  if ((ne(ww, sw) || ne(wh, sh)) && ne(ww, 0) && ne(wh, 0) && !truthy(call(b_os_is_paused, self, other))) {
    show_debug_message(join("Resolution change detected: ", ww, "x", wh, " new, ", sw, "x", sh, "old"));
    settings::RestartRescaling(5);
    return;
  }
  SetAlarm(self, 10, 10);
}
