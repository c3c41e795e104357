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

namespace drawing {

Segment DrawLineRotated(double x, double y, double x1, double y1, double x2, double y2, double width, int32_t colour1,
                        int32_t colour2, double angle, std::optional<double> alpha) {
  GAME_FUNCTION_AS(twl_Script_draw_line_rotated);
  if (alpha) draw_set_alpha(float(*alpha));
  const double ax = TurnedX(x, x1, y1, angle), ay = TurnedY(y, x1, y1, angle);
  const double bx = TurnedX(x, x2, y2, angle), by = TurnedY(y, x2, y2, angle);
  draw_line_width_colour(float(ax), float(ay), float(bx), float(by), float(width), colour1, colour2);
  // The end points, so callers can build on them.
  return {ax, ay, bx, by};
}

// The rectangle spanned by two corners, turned about its centre; each edge a separate
// thick line, the corners not joined.
void DrawRectangleRotated(double x1, double y1, double x2, double y2, double width, double angle) {
  GAME_FUNCTION_AS(twl_Script_draw_rectangle_rotated);
  double b = angle;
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
}

void DrawRightTriangle(double x, double y, double w, double h, bool outline) {
  GAME_FUNCTION_AS(twl_Script_draw_tri);
  draw_triangle(float(x), float(y), float(x + w), float(y), float(x), float(y + h), outline);
}

// A sector filled in steps of 6 degrees: a progress ring's fill.
void DrawPie(double x, double y, double value, double max, int32_t colour, double radius, double alpha, double start) {
  GAME_FUNCTION_AS(twl_Script_draw_pie);
  if (!gt(value, 0) || eq(alpha, 0)) return;
  constexpr double kSections = 60, kStep = 360 / kSections;
  const double filled = value / max * kSections;
  if (!gt(filled, 1)) return;
  draw_set_colour(colour);
  draw_set_alpha(float(alpha));
  draw_primitive_begin(6);
  draw_vertex(float(x), float(y));
  for (double i = 0; le(i, filled); ++i) {
    const double d = i * kStep + start;
    draw_vertex(float(x + lengthdir_x(float(radius), float(d))), float(y + lengthdir_y(float(radius), float(d))));
  }
  draw_primitive_end();
}

// Eight copies of the text in the outline colour around (x, y); the caller draws the text
// itself on top. The side copies sit one pixel further out, which reads evenly with the
// font's vertical strokes.
void DrawTextOutline(CInstance* self, CInstance* other, double x, double y, const kit::Value& text,
                     std::optional<double> colour, double width, std::optional<double> alpha, double separation,
                     double distance, double angle) {
  GAME_FUNCTION_AS(twl_Script_drawtxtoutline);
  const double c = colour ? *colour : double(draw_get_colour());
  const double a = alpha ? *alpha : double(draw_get_alpha());
  const double d = distance;
  const double at[8][2] = {{x + d, y + d}, {x + d, y - d}, {x - d, y + d}, {x - d, y - d},
                           {x, y - d},     {x - d - 1, y}, {x, y + d},     {x + d + 1, y}};
  for (const auto& p : at)
    call(b_draw_text_ext_transformed_color, self, other, p[0], p[1], text, separation, width, 1, 1, angle, c, c, c, c,
         a);
}

// On whole pixels, so thin outlines stay crisp.
void DrawRectangleInt(double x1, double y1, double x2, double y2, bool outline) {
  GAME_FUNCTION_AS(twl_Script_draw_rectangle_int);
  draw_rectangle(float(round(x1)), float(round(y1)), float(round(x2)), float(round(y2)), outline);
}

}  // namespace drawing

// (x, y, x1, y1, x2, y2, width, colour1, colour2, angle, [alpha]) -> [ax, ay, bx, by]
RValue& twl_Script_draw_line_rotated(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  std::optional<double> alpha;
  if (argc >= 11) alpha = arg.Real(10);
  const drawing::Segment s =
      drawing::DrawLineRotated(arg.Real(0), arg.Real(1), arg.Real(2), arg.Real(3), arg.Real(4), arg.Real(5),
                               arg.Real(6), arg.I32(7), arg.I32(8), arg.Real(9), alpha);
  return ret(result, array_of(s.x1, s.y1, s.x2, s.y2));
}

// (x1, y1, x2, y2, width, angle)
RValue& twl_Script_draw_rectangle_rotated(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  drawing::DrawRectangleRotated(arg.Real(0), arg.Real(1), arg.Real(2), arg.Real(3), arg.Real(4), arg.Real(5));
  return ret(result, 0);
}

// (x, y, w, h, outline)
RValue& twl_Script_draw_tri(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  drawing::DrawRightTriangle(arg.Real(0), arg.Real(1), arg.Real(2), arg.Real(3), arg.Truthy(4));
  return ret(result, 0);
}

// (x, y, value, max, colour, radius, alpha, [start angle])
RValue& twl_Script_draw_pie(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  const double x = arg.Real(0), y = arg.Real(1), value = arg.Real(2), max = arg.Real(3);
  const int32_t colour = arg.I32(4);
  const double radius = arg.Real(5), alpha = arg.Real(6);
  if (argc >= 8) {
    drawing::DrawPie(x, y, value, max, colour, radius, alpha, arg.Real(7));
  } else {
    drawing::DrawPie(x, y, value, max, colour, radius, alpha);
  }
  return ret(result, 0);
}

// (x, y, text, [colour], [width], [alpha], [separation], [distance], [angle])
RValue& twl_Script_drawtxtoutline(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  const std::optional<double> colour = argc >= 4 ? std::optional<double>(arg.Real(3)) : std::nullopt;
  const double width = argc >= 5 ? arg.Real(4) : -1;
  const std::optional<double> alpha = argc >= 6 ? std::optional<double>(arg.Real(5)) : std::nullopt;
  const double separation = argc >= 7 ? arg.Real(6) : -1;
  const double distance = argc >= 8 ? arg.Real(7) : 1;
  const double angle = argc >= 9 ? arg.Real(8) : 0;
  drawing::DrawTextOutline(self, other, arg.Real(0), arg.Real(1), arg[2], colour, width, alpha, separation, distance,
                           angle);
  return ret(result, 0);
}

// (x1, y1, x2, y2, outline)
RValue& twl_Script_draw_rectangle_int(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  drawing::DrawRectangleInt(arg.Real(0), arg.Real(1), arg.Real(2), arg.Real(3), arg.Truthy(4));
  return ret(result, 0);
}
