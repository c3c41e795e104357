// The focus pointer: under focus control o_focus draws a pointer near the bottom-right
// corner of the focused instance, gliding from the previous one in five frames, in the
// room's Draw End for room instances and in Draw GUI End for instances drawn in the GUI
// layer. `drawx`, `drawy` keep where it was drawn, for objects that follow the player's
// pointer. With `debug` set, the last direction search's scores are shown.
#include <algorithm>

#include "game_input.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;
using input::Focused;
using input::InstanceIn;

namespace {

constexpr double kInset = 8;
constexpr double kGlideFrames = 5;

// Where the pointer points at an instance: a position the object fixes, the corner of an
// interactable's box, or the corner of its sprite.
void PointerPoint(CInstance* self, CInstance* other, CInstance* inst, double* x, double* y) {
  const Value px = get(inst, v_cursorposx), py = get(inst, v_cursorposy);
  if (truthy(px) && truthy(py)) {
    *x = get(inst, v_xstart).Real() + px.Real();
    *y = get(inst, v_ystart).Real() + py.Real();
  } else if (input::IsInteractable(self, other, inst)) {
    *x = get(inst, v_x).Real() + var(inst, v_i_right).Real() - kInset;
    *y = get(inst, v_y).Real() + var(inst, v_i_bottom).Real() - kInset;
  } else {
    *x = get(inst, v_x).Real() + get(inst, v_sprite_width).Real() - get(inst, v_sprite_xoffset).Real() - kInset;
    *y = get(inst, v_y).Real() + get(inst, v_sprite_height).Real() - get(inst, v_sprite_yoffset).Real() - kInset;
  }
}

bool DrawnInGui(CInstance* inst) { return inst && truthy(get(inst, v_i_drawgui)); }

}  // namespace

void twl_Object_o_focus_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (truthy(global(v_won)) || puzzle::IsAutoplaying() ||
      menus::TransitionActive()) {
    return;
  }
  CInstance* fi = Focused(self);
  if (fi && !truthy(var(self, v_disabled))) {
    draw_set_alpha(1);
    double cx, cy;
    PointerPoint(self, other, fi, &cx, &cy);
    double px = cx, py = cy;
    if (CInstance* prev = InstanceIn(var(self, v_previnst))) PointerPoint(self, other, prev, &px, &py);
    drawing::ShaderMode(self, other, 1);
    call(b_gpu_set_blendenable, self, other, 1);
    var(self, v_timesincelastjump) += 1;
    if (!DrawnInGui(fi)) {
      const double t = std::clamp(var(self, v_timesincelastjump).Real() / kGlideFrames, 0.0, 1.0);
      double ex = px - (px - cx) * t;
      double ey = py - (py - cy) * t;
      // Pieces that wrap around the room's edges show the pointer on the visible copy.
      if (get(self, v_room).I32() != rm_LevelSelect) {
        const double w = get(self, v_room_width).Real(), h = get(self, v_room_height).Real();
        if (ge(ex, w)) ex -= w;
        if (lt(ex, 0)) ex += w;
        if (ge(ey, h)) ey -= h;
        if (lt(ey, 0)) ey += h;
      }
      const int32_t sprite =
          input::KeyCheck(self, other, input::kConfirm) ? Spr::CursorHand : Spr::Cursor;
      draw_sprite(self, sprite, 0, float(round(ex)), float(round(ey)));
      var(self, v_drawx) = ex;
      var(self, v_drawy) = ey;
    }
  }
  if (truthy(var(self, v_debug))) {
    drawing::ShaderMode(self, other, 0);
    const double ex = var(self, v_endedx).Real(), ey = var(self, v_endedy).Real();
    if (ne(ex, 0) && ne(ey, 0)) {
      draw_circle_colour(float(ex), float(ey), 10, c_red, c_red, false);
      draw_line_width_colour(float(var(self, v_startedx).Real()), float(var(self, v_startedy).Real()), float(ex),
                             float(ey), 5, 8421504, c_red);
    }
    drawing::ShaderMode(self, other, 1);
  }
}

void twl_Object_o_focus_Draw_73(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!DrawnInGui(Focused(self))) event_user(self, other, 1);
}

void twl_Object_o_focus_Draw_75(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (DrawnInGui(Focused(self))) event_user(self, other, 1);
  if (!truthy(var(self, v_debug))) return;
  // Every scored candidate position with its score.
  draw_set_font(fnt_small);
  draw_set_halign(fa_center);
  draw_set_alpha(1);
  const float sx = float(var(self, v_startedx).Real()), sy = float(var(self, v_startedy).Real());
  const Value linex = var(self, v_linex), liney = var(self, v_liney), lines = var(self, v_lines);
  for (int32_t i = 0; i < linex.Length(); ++i) {
    const float x = float(linex.At(i).Real()), y = float(liney.At(i).Real());
    drawing::ShaderMode(self, other, 0);
    draw_set_alpha(0.5f);
    draw_line_width_colour(sx, sy, x, y, 3, 12632256, 4210752);
    drawing::ShaderMode(self, other, 1);
    draw_set_alpha(1);
    const Value label = join(lines.At(i));
    drawing::DrawTextOutline(self, other, x, y, label, c_black);
    draw_set_colour(c_white);
    draw_text(x, y, label);
  }
}
