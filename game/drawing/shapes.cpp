// Shapes the drawing builtins do not offer directly: a line given in a turned local frame,
// the outline of a turned rectangle, a right triangle, a filled pie sector; and the outline
// drawn around text and the rectangle on whole pixels.
//
// Angles are degrees, counter-clockwise on the y-down screen. A point (lx, ly) of a frame
// turned by a about (x, y) lies at (x, y) + ldir(lx, a) + ldir(ly, a - 90): local x runs
// along the angle, local y a quarter turn clockwise from it. None of these restores the
// draw colour or alpha it sets.
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

// x + ldir_x(lx, a) + ldir_x(ly, a - 90), added in that order, and the same for y.
double TurnedX(double x, double lx, double ly, double angle) {
  return x + lengthdir_x(float(lx), float(angle)) + lengthdir_x(float(ly), float(angle - 90));
}
double TurnedY(double y, double lx, double ly, double angle) {
  return y + lengthdir_y(float(lx), float(angle)) + lengthdir_y(float(ly), float(angle - 90));
}

// One edge of the turned rectangle: from c - ldir(half, b) + ldir(across, b - 90) to
// c + ldir(half, b) + ldir(across, b - 90).
void TurnedEdge(double cx, double cy, double half, double across, double b, double width) {
  const double ox = lengthdir_x(float(across), float(b - 90));
  const double oy = lengthdir_y(float(across), float(b - 90));
  const double hx = lengthdir_x(float(half), float(b));
  const double hy = lengthdir_y(float(half), float(b));
  draw_line_width(float(cx - hx + ox), float(cy - hy + oy), float(cx + hx + ox), float(cy + hy + oy), float(width));
}

}  // namespace

RValue& twl_Script_draw_line_rotated(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  if (argc >= 11) draw_set_alpha(float(arg.Real(10)));
  const double x = arg.Real(0), y = arg.Real(1);
  const double x1 = arg.Real(2), y1 = arg.Real(3), x2 = arg.Real(4), y2 = arg.Real(5);
  const double width = arg.Real(6);
  const int32_t colour1 = arg.I32(7), colour2 = arg.I32(8);
  const double angle = arg.Real(9);
  const double ax = TurnedX(x, x1, y1, angle), ay = TurnedY(y, x1, y1, angle);
  const double bx = TurnedX(x, x2, y2, angle), by = TurnedY(y, x2, y2, angle);
  draw_line_width_colour(float(ax), float(ay), float(bx), float(by), float(width), colour1, colour2);
  // The end points, so callers can build on them.
  return ret(result, array_of(ax, ay, bx, by));
}

// The rectangle spanned by two corners, turned about its centre; each edge a separate
// thick line, the corners not joined.
RValue& twl_Script_draw_rectangle_rotated(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const double x1 = arg.Real(0), y1 = arg.Real(1), x2 = arg.Real(2), y2 = arg.Real(3);
  const double width = arg.Real(4);
  double b = arg.Real(5);
  const double cx = (x1 + x2) * 0.5, cy = (y1 + y2) * 0.5;
  const double hw = (x2 - x1) * 0.5, hh = (y2 - y1) * 0.5;
  // The two edges along the angle, then the two across it.
  for (int k = 0; k < 2; ++k) {
    b += 180;
    TurnedEdge(cx, cy, hw, hh, b, width);
  }
  b += 90;
  for (int k = 0; k < 2; ++k) {
    b += 180;
    TurnedEdge(cx, cy, hh, hw, b, width);
  }
  return ret(result, 0);
}

// The right angle sits at (x, y).
RValue& twl_Script_draw_tri(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const double x = arg.Real(0), y = arg.Real(1), w = arg.Real(2), h = arg.Real(3);
  const bool outline = arg.Truthy(4);
  draw_triangle(float(x), float(y), float(x + w), float(y), float(x), float(y + h), outline);
  return ret(result, 0);
}

// A sector filled counter-clockwise from the start angle (90, the top, unless given), in
// steps of 6 degrees: a progress ring's fill.
RValue& twl_Script_draw_pie(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const double x = arg.Real(0), y = arg.Real(1);
  const double value = arg.Real(2), max = arg.Real(3);
  const int32_t colour = arg.I32(4);
  const double radius = arg.Real(5), alpha = arg.Real(6);
  if (!gt(value, 0) || eq(alpha, 0)) return ret(result, 0);
  constexpr double kSections = 60, kStep = 360 / kSections;
  const double filled = value / max * kSections;
  if (!gt(filled, 1)) return ret(result, 0);
  draw_set_colour(colour);
  draw_set_alpha(float(alpha));
  draw_primitive_begin(6);
  draw_vertex(float(x), float(y));
  for (double i = 0; le(i, filled); ++i) {
    const double start = argc >= 8 ? arg.Real(7) : 90;
    const double d = i * kStep + start;
    draw_vertex(float(x + lengthdir_x(float(radius), float(d))), float(y + lengthdir_y(float(radius), float(d))));
  }
  draw_primitive_end();
  return ret(result, 0);
}

// Eight copies of the text in the outline colour around (x, y); the caller draws the text
// itself on top. The side copies sit one pixel further out, which reads evenly with the
// font's vertical strokes.
RValue& twl_Script_drawtxtoutline(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const double x = arg.Real(0), y = arg.Real(1);
  const Value text = arg[2];
  const double colour = argc >= 4 ? arg.Real(3) : double(draw_get_colour());
  const double w = argc >= 5 ? arg.Real(4) : -1;
  const double alpha = argc >= 6 ? arg.Real(5) : double(draw_get_alpha());
  const double sep = argc >= 7 ? arg.Real(6) : -1;
  const double d = argc >= 8 ? arg.Real(7) : 1;
  const double angle = argc >= 9 ? arg.Real(8) : 0;
  const double at[8][2] = {{x + d, y + d}, {x + d, y - d}, {x - d, y + d}, {x - d, y - d},
                           {x, y - d},     {x - d - 1, y}, {x, y + d},     {x + d + 1, y}};
  for (const auto& p : at)
    call(b_draw_text_ext_transformed_color, self, other, p[0], p[1], text, sep, w, 1, 1, angle, colour, colour, colour,
         colour, alpha);
  return ret(result, 0);
}

// A rectangle on whole pixels, so thin outlines stay crisp.
RValue& twl_Script_draw_rectangle_int(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const double x1 = round(arg.Real(0)), y1 = round(arg.Real(1));
  const double x2 = round(arg.Real(2)), y2 = round(arg.Real(3));
  draw_rectangle(float(x1), float(y1), float(x2), float(y2), arg.Truthy(4));
  return ret(result, 0);
}
