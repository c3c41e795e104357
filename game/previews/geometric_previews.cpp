// The pictures on the buttons of the geometric illusions: an illusory triangle between
// three discs whose gaps open and close, Zöllner strips sliding past each other, tilted
// lines behind a grey bar (Poggendorff), café-wall rows sliding and an Ehrenstein diamond
// over a moving ring pattern.
#include <cmath>

#include "previews/previews.h"

using namespace kit;
using namespace previews;

namespace {

constexpr int32_t kMiddleGrey = 8421504;

struct Point {
  double x, y;
};

// Corner i of the contour figure's triangle: `dist` from the centre, `start` radians for
// corner 0, the others a third of a turn further each.
Point Corner(double cx, double cy, double dist, int i, double start) {
  const double a = i / 3.0 * kTwoPi + start;
  return {cx + std::cos(a) * dist, cy - std::sin(a) * dist};
}

}  // namespace

// ---- illusory contour ----------------------------------------------------------------------

void twl_Object_o_contourselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_dist) = 40;
  var(self, v_openedmouth) = 300;
  var(self, v_opendir) = 1.5;
  var(self, v_innercolor) = 15066597;
  var(self, v_alph) = 1;
  var(self, v_rot) = 0;
}

void twl_Object_o_contourselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  // Each disc's gap swings between 45 and 135 degrees, through the 60 that fits a corner.
  Ref mouth = var(self, v_openedmouth);
  mouth += var(self, v_opendir).Real();
  if (gt(mouth, 315) || lt(mouth, 225)) {
    mouth = std::fmin(std::fmax(mouth.Real(), 225.0), 315.0);
    var(self, v_opendir) = -var(self, v_opendir).Real();
  }
  var(self, v_rot) += 0.002;
}

void twl_Object_o_contourselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double cx = X(self) + 10, cy = Y(self) + 20;
  const double dist = var(self, v_dist).Real(), rot = var(self, v_rot).Real();
  ShaderMode(self, other, 1);
  Background(self);
  // The outline triangle, pointing down, through the outline variant of the clip.
  drawing::ApplyClipShader(self, other, false);
  Point p[3];
  for (int i = 0; i < 3; ++i) p[i] = Corner(cx, cy, dist, i, -kPi / 2 + rot);
  for (int i = 0; i < 3; ++i) {
    const Point& a = p[i];
    const Point& b = p[(i + 1) % 3];
    draw_line_width_colour(float(a.x), float(a.y), float(b.x), float(b.y), 3, c_black, c_black);
  }
  Clip(self, other);
  // The illusory triangle, pointing up, with a disc over each corner whose gap faces the
  // centre.
  Point q[3];
  for (int i = 0; i < 3; ++i) q[i] = Corner(cx, cy, dist, i, kPi / 2 + rot);
  const Value inner = var(self, v_innercolor);
  call(b_draw_triangle_color, self, other, q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y, inner, inner, inner, false);
  const double mouth = var(self, v_openedmouth).Real();
  for (int i = 0; i < 3; ++i) {
    const double a = i / 3.0 * kTwoPi + kPi / 2 + rot;
    const double start = a * 180 / kPi - 180 * mouth / 360;
    drawing::DrawPie(q[i].x + 1, q[i].y + 1, mouth, 360, c_black, 15, var(self, v_alph).Real(), start);
  }
  Finish(self, other);
}

// ---- Zöllner -------------------------------------------------------------------------------

void twl_Object_o_zollnerselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Ref offset = var(self, v_yy);
  offset += 0.5;
  if (gt(offset, 38)) offset = 0;
}

void twl_Object_o_zollnerselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Background(self);
  Clip(self, other);
  const double x = X(self), y = Y(self), offset = var(self, v_yy).Real();
  draw_sprite_ext(self, Spr::PreviewZollner, 0, float(x - 30), float(y + offset), -1, 1, 0, c_white, 1);
  draw_sprite_ext(self, Spr::PreviewZollner, 0, float(x + 30), float(y - offset), 1, 1, 0, c_white, 1);
  Finish(self, other);
}

// ---- Poggendorff ---------------------------------------------------------------------------

void twl_Object_o_poggenselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Value tilts = Value::Array();
  for (int i = 0; i < 5; ++i) tilts.Elem(i) = controller::SRandomRange(self, other, 5, 10);
  var(self, v_rot) = tilts;
  var(self, v_float_ysin) = 0;
  var(self, v_wperc) = 0.5;
}

void twl_Object_o_poggenselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_float_ysin) += 0.01;
  var(self, v_wperc) = 0.5 + std::sin(var(self, v_float_ysin).Real()) * 0.15;
}

void twl_Object_o_poggenselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  constexpr double ox = -10, oy = -30, length = 80;
  const double x = X(self), y = Y(self), wp = var(self, v_wperc).Real();
  Background(self);
  // The lines are unclipped; the bar over them is clipped.
  ShaderMode(self, other, 0);
  for (int i = 0; i < 5; ++i) {
    drawing::DrawLineRotated(x + ox, y + oy + 15 * i, -length * (1 - wp), 0, length * wp, 0, 3, c_black, c_black,
                             var(self, v_rot).At(i).Real());
  }
  Clip(self, other);
  draw_set_colour(kMiddleGrey);
  draw_rectangle(float(x + ox - 15), float(y - 70), float(x + ox + 15), float(y + 70), false);
  draw_set_colour(c_black);
  event_inherited(self, other);
}

// ---- café wall -----------------------------------------------------------------------------

void twl_Object_o_cafewallselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_xoff) = 0;
}

void twl_Object_o_cafewallselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Scroll(var(self, v_xoff), 0.25, 72);
}

void twl_Object_o_cafewallselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Background(self);
  Clip(self, other);
  const double x = X(self), y = Y(self), offset = var(self, v_xoff).Real();
  for (int i = 0; i < 10; ++i) {
    const double rx = controller::Even(i) ? x + offset : x;
    draw_sprite_ext(self, Spr::CafeRow, 0, float(rx), float(y - 50 + 18 * i), 0.25f, 0.25f, 0, c_white, 1);
  }
  event_inherited(self, other);
}

// ---- Ehrenstein/Orbison --------------------------------------------------------------------

void twl_Object_o_ehrensteinselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_movex) = 1;
  var(self, v_maxx) = 75;
  event_inherited(self, other);
}

void twl_Object_o_ehrensteinselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_movex) = mod(var(self, v_movex).Real() + 0.5, var(self, v_maxx).Real());
  event_inherited(self, other);
}

void twl_Object_o_ehrensteinselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  constexpr double w = 3, h = 2, lw = w + 0.4, t = 25;
  const double x = X(self), y = Y(self), cx = x + 29, cy = y + 14;
  Background(self);
  Clip(self, other);
  drawing::DrawSpriteRepeat(self, other, x + var(self, v_movex).Real(), y, Spr::PreviewOrbison, -2, 1, 0, 0);
  // The diamond is unclipped: four slightly bowed sides and a dot on each corner.
  ShaderMode(self, other, 0);
  draw_set_colour(c_black);
  struct Side {
    double x, y, hx1, hy1, hx2, hy2, ex, ey;
  };
  for (const Side& s : {Side{cx, cy - t, 0, -h, h, 0, t, t}, Side{cx + t, cy, 0, h, h, 0, -t, t},
                        Side{cx, cy + t, 0, h, -h, 0, -t, -t}, Side{cx - t, cy, 0, -h, -h, 0, t, -t}}) {
    drawing::DrawBezier(s.x, s.y, s.hx1, s.hy1, s.hx2, s.hy2, s.ex, s.ey, lw, 8);
  }
  for (const Point& d : {Point{cx, cy - t}, Point{cx, cy + t}, Point{cx - t, cy}, Point{cx + t, cy}}) {
    draw_circle(float(d.x), float(d.y), float(w / 2), false);
  }
  event_inherited(self, other);
}
