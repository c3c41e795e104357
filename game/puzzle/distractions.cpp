// Room distractions: rings gliding along a path, a flashlight that darkens all but a
// moving spot, an orb covering the pointer, slowly scrolling bars. Each eases off once the
// round is solved. And the spawner that sends objects straight across a grid level.
#include "puzzle/distractions.h"

#include <algorithm>

#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kPathFlashlight = 0, kPathRings = 1;
constexpr int32_t kPathContinue = 2;
constexpr int32_t kBarsBlend = 2236962;

bool Won() { return truthy(global(v_won)); }

// Starts the path at a point drawn from the seeded list.
void StartPath(CInstance* self, CInstance* other, int32_t path, double speed) {
  call(b_path_start, self, other, path, speed, kPathContinue, 1);
  set(self, v_path_position, controller::SRandom(self, other, 1));
}

}  // namespace

void twl_Object_o_movingring_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  StartPath(self, other, kPathRings, 1.5);
  set(self, v_image_alpha, 1);
  set(self, v_image_speed, 0);
}

void twl_Object_o_movingring_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double alpha = get(self, v_image_alpha).Real();
  if (Won() && alpha > 0.2) {
    set(self, v_image_alpha, alpha - 0.1);
    set(self, v_path_speed, 0.1);
  }
}

void twl_Object_o_movingring_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::ShaderMode(self, other, 1);
  draw_set_colour(c_black);
  draw_set_alpha(float(get(self, v_image_alpha).Real()));
  draw_sprite(self, get(self, v_sprite_index).I32(), get(self, v_image_index).I32(),
              float(kit::round(get(self, v_x).Real())), float(kit::round(get(self, v_y).Real())));
}

void twl_Object_o_flashlight_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  StartPath(self, other, kPathFlashlight, 2);
  set(self, v_image_alpha, 0.5);
}

// A second flashlight (a level may place its own) lightens both.
void twl_Object_o_flashlight_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double alpha = get(self, v_image_alpha).Real();
  if (!Won() && instance_number(o_flashlight) >= 2) set(self, v_image_alpha, std::max(0.35, alpha - 0.05));
  if (Won()) set(self, v_image_alpha, std::max(0.2, alpha - 0.1));
}

// The darkness: black at the flashlight's alpha over everything, times the mask's alpha.
// The mask is opaque all round its hole's square. Where one room pixel is a pixel, the
// square (and a filtered fetch's reach) is the mask's own texels drawn 1:1 in black at
// that alpha, which is what the clip shader makes of them there, and the rest of the view
// up to four plain rectangles around it: the same pixels with no game shader and no mask
// fetch for most of the view. All are cut to the view, as the renderer spends time on the
// parts of a quad far outside its target.
void twl_Object_o_flashlight_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  constexpr float kFetchReach = 2;
  const float alpha = float(get(self, v_image_alpha).Real());
  draw_set_colour(c_black);
  draw_set_alpha(alpha);
  const Value surface = get(self, v_application_surface);
  const float w = float(call(b_surface_get_width, self, other, surface).Real());
  const float h = float(call(b_surface_get_height, self, other, surface).Real());
  var(self, v_clip_x) = kit::round(get(self, v_x).Real());
  var(self, v_clip_y) = kit::round(get(self, v_y).Real());
  const Value mask = global(v_flashlight_mask);
  if (truthy(global(v_layerpictures)) || !truthy(call(b_surface_exists, self, other, mask)) ||
      !drawing::DrawsPixelForPixel(self, other)) {
    drawing::ApplyClipShader(self, other, true, mask);
    draw_rectangle(-w, -h, 2 * w, 2 * h, false);
    drawing::ShaderMode(self, other, 1);
    return;
  }
  // The view's room pixels, first to last.
  const Value camera = get(self, v_view_camera, 0);
  const float viewLeft = float(call(b_camera_get_view_x, self, other, camera).Real());
  const float viewTop = float(call(b_camera_get_view_y, self, other, camera).Real());
  const float viewRight = viewLeft + w - 1, viewBottom = viewTop + h - 1;
  const float cx = float(var(self, v_clip_x).Real()), cy = float(var(self, v_clip_y).Real());
  // The mask's texel under room pixel (x, y) is (x - maskLeft, y - maskTop).
  const float maskLeft = cx - float(call(b_surface_get_width, self, other, mask).Real() / 2);
  const float maskTop = cy - float(call(b_surface_get_height, self, other, mask).Real() / 2);
  auto inView = [&](float left, float top, float right, float bottom, bool masked) {
    left = std::max(left, viewLeft);
    top = std::max(top, viewTop);
    right = std::min(right, viewRight);
    bottom = std::min(bottom, viewBottom);
    if (left > right || top > bottom) return;
    if (masked)
      call(b_draw_surface_part_ext, self, other, mask, left - maskLeft, top - maskTop, right - left + 1,
           bottom - top + 1, left, top, 1, 1, c_black, alpha);
    else
      draw_rectangle(left, top, right, bottom, false);
  };
  const float reach = float(call(b_sprite_get_height, self, other, Spr::Flashlight).Real() * 0.5) + kFetchReach;
  const float left = cx - reach, top = cy - reach, right = cx + reach, bottom = cy + reach;
  inView(left, top, right, bottom, true);
  inView(viewLeft, viewTop, viewRight, top - 1, false);
  inView(viewLeft, bottom + 1, viewRight, viewBottom, false);
  inView(viewLeft, top, left - 1, bottom, false);
  inView(right + 1, top, viewRight, bottom, false);
  drawing::ShaderMode(self, other, 1);
}

void twl_Object_o_blockerorb_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_xoff) = 5;
  var(self, v_yoff) = 5;
  var(self, v_alph) = -0.5;
}

// Follows the pointer, or the focus frame under focus control.
void twl_Object_o_blockerorb_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!eq(global(v_inputmethod), 1)) {
    set(self, v_x, get(self, v_mouse_x));
    set(self, v_y, get(self, v_mouse_y));
  } else if (instance_exists(o_focus)) {
    set(self, v_x, get_on(o_focus, v_drawx));
    set(self, v_y, get_on(o_focus, v_drawy));
  }
  const double alph = var(self, v_alph).Real();
  var(self, v_alph) = Won() ? std::max(0.1, alph - 0.05) : std::min(1.0, alph + 0.05);
}

void twl_Object_o_blockerorb_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double alph = var(self, v_alph).Real();
  if (!(alph > 0)) return;
  const float cx = float(get(self, v_x).Real() + var(self, v_xoff).Real());
  const float cy = float(get(self, v_y).Real() + var(self, v_yoff).Real());
  drawing::ShaderMode(self, other, 0);
  draw_set_alpha(float(alph));
  draw_set_colour(c_white);
  draw_circle(cx, cy, 100, false);
  draw_set_colour(c_black);
  draw_circle(cx, cy, 95, false);
  drawing::ShaderMode(self, other, 1);
}

void twl_Object_o_jailbars_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_newlayer) = call(b_layer_create, self, other, -1000, "TEMP_LAYER_JAILBARS");
  var(self, v_bg) = call(b_layer_background_create, self, other, var(self, v_newlayer), Spr::JailBars);
  call(b_layer_background_htiled, self, other, var(self, v_bg), 1);
  call(b_layer_background_vtiled, self, other, var(self, v_bg), 1);
  call(b_layer_background_blend, self, other, var(self, v_bg), kBarsBlend);
  call(b_layer_background_alpha, self, other, var(self, v_bg), 1);
  var(self, v_xx) = 0;
  var(self, v_xdir) = 0.2 * controller::SChoose(self, other, {-1, 1}).Real();
  var(self, v_w) = call(b_sprite_get_width, self, other, Spr::JailBars);
  set(self, v_alarm, 2, 0);
}

// Creeps the bars sideways, keeping the offset within one tile so it never jumps.
void twl_Object_o_jailbars_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_xx) += var(self, v_xdir).Real();
  call(b_layer_x, self, other, var(self, v_newlayer), var(self, v_xx));
  const double w = var(self, v_w).Real();
  if (ge(var(self, v_xx), w)) {
    var(self, v_xx) -= w;
  } else if (le(var(self, v_xx), -w)) {
    var(self, v_xx) += w;
  }
  set(self, v_alarm, 2, 0);
}

void twl_Object_o_jailbars_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!Won()) return;
  const Value bg = var(self, v_bg);
  const double alpha = call(b_layer_background_get_alpha, self, other, bg).Real();
  call(b_layer_background_alpha, self, other, bg, std::max(0.2, alpha - 0.05));
}

namespace puzzle {

void CreateMovingObject(CInstance* self, CInstance* other, int32_t object, double startoffset, double endoffset,
                        double speed, double headstart, double rowoffset, double columnoffset) {
  GAME_FUNCTION_AS(twl_Script_create_moving_object);
  const double space = var(self, v_spacebetween).Real();
  auto lane = [&](const GameVarRef& first, const GameVarRef& amount, double offset) {
    const double k = controller::SIRandom(self, other, var(self, amount).Real() - 1);
    return offset + var(self, first).Real() + k * space;
  };
  const int32_t side = int32_t(controller::SIRandom(self, other, 3));
  double x = 0, y = 0, direction = 0;
  switch (side) {
    case 0:
      x = -startoffset;
      y = lane(v_firstcolumn, v_amountofcolumns, columnoffset);
      direction = 0;
      break;
    case 1:
      x = get(self, v_room_width).Real() + endoffset;
      y = lane(v_firstcolumn, v_amountofcolumns, columnoffset);
      direction = 180;
      break;
    case 2:
      x = lane(v_firstrow, v_amountofrows, rowoffset);
      y = -startoffset;
      direction = 270;
      break;
    default:
      x = lane(v_firstrow, v_amountofrows, rowoffset);
      y = get(self, v_room_height).Real() + endoffset;
      direction = 90;
      break;
  }
  CInstance* inst = instance_create_depth(float(x), float(y), 0, object);
  if (!inst) return;
  set(inst, v_direction, direction);
  const double ahead = speed * headstart;
  if (side == 0) set(inst, v_x, get(inst, v_x).Real() + ahead);
  if (side == 1) set(inst, v_x, get(inst, v_x).Real() - ahead);
  if (side == 2) set(inst, v_y, get(inst, v_y).Real() + ahead);
  if (side == 3) set(inst, v_y, get(inst, v_y).Real() - ahead);
  set(inst, v_speed, speed);
  if (ne(headstart, 0)) {
    set(inst, v_alarm, std::max(1.0, get(inst, v_alarm, 0).Real() - headstart), 0);
  }
}

void CreateRoomDistraction(CInstance* self, CInstance* other, int32_t kind, int rings) {
  switch (kind) {
    case kDistractionRings: {
      if (instance_exists(o_movingring)) instance_destroy_target(self, other, o_movingring);
      const Value layer = call(b_layer_create, self, other, -1000, "TEMP_LAYER_RINGS");
      for (int i = 0; i < rings; ++i) {
        const Value ring = call(b_instance_create_layer, self, other, 800, 400, layer, int32_t(o_movingring));
        if (CInstance* a = instance_by_id(ring.I32())) set(a, v_visible, 1);
      }
      break;
    }
    case kDistractionOrb:
      instance_create_depth(0, 0, -1000, o_blockerorb);
      break;
    case kDistractionFlashlight: {
      const Value layer = call(b_layer_create, self, other, -1000, "TEMP_LAYER_FLASHLIGHT");
      const Value light = call(b_instance_create_layer, self, other, 800, 400, layer, int32_t(o_flashlight));
      if (CInstance* a = instance_by_id(light.I32())) set(a, v_visible, 1);
      break;
    }
    case kDistractionBars:
      instance_create_depth(0, 0, 0, o_jailbars);
      break;
    case kDistractionSwitcher:
      instance_create_depth(0, 0, 0, o_difftoggler);
      break;
    default:
      break;
  }
}

}  // namespace puzzle

// (object, startoffset, endoffset, speed, [headstart, rowoffset, columnoffset])
RValue& twl_Script_create_moving_object(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  puzzle::CreateMovingObject(self, other, arg.I32(0), arg.Real(1), arg.Real(2), arg.Real(3),
                             arg.Has(4) ? arg.Real(4) : 0, arg.Has(5) ? arg.Real(5) : 0, arg.Has(6) ? arg.Real(6) : 0);
  return ret(result, 0);
}
