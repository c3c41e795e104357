// Curved outlines the engine has no builtin for: cubic Bezier points and curves drawn as
// thick pieces, a curve turned about a pivot, the ring segment of the Jastrow illusion and
// arc bands or sectors built as primitives.
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

// The point at t of the cubic through p0..p3, summed in a fixed order so a curve's points
// come out the same on every run.
void BezierPoint(double t, const double p[8], double* x, double* y) {
  const double t2 = t * t, t3 = t2 * t;
  const double u = 1 - t, u2 = u * u, u3 = u2 * u;
  double c[2];
  for (int k = 0; k < 2; ++k) {
    c[k] = u3 * p[k];
    c[k] += 3 * u2 * t * p[2 + k];
    c[k] += 3 * u * t2 * p[4 + k];
    c[k] += t3 * p[6 + k];
  }
  *x = c[0];
  *y = c[1];
}

// The point (px, py) of a frame turned by `angle` about (ox, oy).
void Turn(double ox, double oy, double px, double py, double angle, double* x, double* y) {
  *x = ox + lengthdir_x(float(px), float(angle)) + lengthdir_x(float(py), float(angle - 90));
  *y = oy + lengthdir_y(float(px), float(angle)) + lengthdir_y(float(py), float(angle - 90));
}

}  // namespace

namespace drawing {

Point BezierCurvePoint(double t, double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                       double y3) {
  GAME_FUNCTION_AS(twl_Script_bezier_curve_point_find);
  const double p[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
  Point point;
  BezierPoint(t, p, &point.x, &point.y);
  return point;
}

// Each piece runs 2 % past the next point so the thick pieces overlap without gaps; width 0
// draws nothing but still gives the points.
std::vector<Point> DrawBezier(double x, double y, double c1x, double c1y, double c2x, double c2y, double dx, double dy,
                              double width, double segments) {
  GAME_FUNCTION_AS(twl_Script_draw_bezier);
  const double p[8] = {x, y, x + c1x, y + c1y, x + dx + c2x, y + dy + c2y, x + dx, y + dy};
  std::vector<Point> points;
  double prevX = x, prevY = y;
  // A count that is no whole number stops at the last whole step rather than running on.
  for (int32_t i = 0; lt(double(i), segments); ++i) {
    double ptX = 0, ptY = 0;
    BezierPoint((i + 1) / segments, p, &ptX, &ptY);
    const double ex = (ptX - prevX) * 1.02, ey = (ptY - prevY) * 1.02;
    if (gt(width, 0)) draw_line_width(float(prevX), float(prevY), float(prevX + ex), float(prevY + ey), float(width));
    prevX = ptX;
    prevY = ptY;
    points.push_back({ptX, ptY});
  }
  return points;
}

std::vector<Point> DrawBezierRotated(double ox, double oy, double x0, double y0, double x1, double y1, double x2,
                                     double y2, double x3, double y3, double width, int32_t colour, double angle,
                                     double segments) {
  GAME_FUNCTION_AS(twl_Script_draw_bezier_rotated);
  const double local[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
  draw_set_colour(colour);
  double q[8];
  for (int k = 0; k < 4; ++k) Turn(ox, oy, local[2 * k], local[2 * k + 1], angle, &q[2 * k], &q[2 * k + 1]);
  // DrawBezier takes its second control point relative to the end.
  std::vector<Point> points = DrawBezier(q[0], q[1], q[2] - q[0], q[3] - q[1], q[4] - q[0], q[5] - q[1],
                                         q[6] - q[0], q[7] - q[1], width, segments);
  if (gt(width, 0)) {
    draw_circle(float(q[0]), float(q[1]), float(width * 0.5), false);
    draw_circle(float(q[6]), float(q[7]), float(width * 0.5), false);
  }
  return points;
}

// Two curved edges, two straight ends and, in a level, a translucent fill.
void DrawJastrowShape(CInstance* self, CInstance* other, int32_t colour, double width, double segmentsA,
                      double segmentsB) {
  GAME_FUNCTION_AS(twl_Script_draw_jastrov_shape);
  const double s = var(self, v_scale).Real();
  const auto at = [&](const GameVarRef& v, int edge) { return var(self, v).At(edge).Real(); };
  const double ox = at(v_startx, 0), oy = at(v_starty, 0);
  const double angle = var(self, v_ang).Real();
  const double bx = at(v_startx, 1) * s - at(v_startx, 0) * s;
  const double by = at(v_starty, 1) * s - at(v_starty, 0) * s;
  // The edges draw opaque so their overlapping pieces do not darken where they meet.
  call(b_gpu_set_blendenable, self, other, false);
  const std::vector<Point> edgeA =
      DrawBezierRotated(ox, oy, 0, 0, at(v_control1x, 0) * s, at(v_control1y, 0) * s, at(v_control2x, 0) * s,
                        at(v_control2y, 0) * s, at(v_endx, 0) * s, at(v_endy, 0) * s, width, colour, angle, segmentsA);
  const std::vector<Point> edgeB = DrawBezierRotated(
      ox, oy, bx, by, bx + at(v_control1x, 1) * s, by + at(v_control1y, 1) * s, bx + at(v_control2x, 1) * s,
      by + at(v_control2y, 1) * s, bx + at(v_endx, 1) * s, by + at(v_endy, 1) * s, width, colour, angle, segmentsB);
  call(b_gpu_set_blendenable, self, other, true);
  const Segment lineA = DrawLineRotated(ox, oy, 0, 0, bx, by, width, colour, colour, angle);
  const Segment lineB = DrawLineRotated(ox, oy, at(v_endx, 0) * s, at(v_endy, 0) * s,
                                        (at(v_startx, 1) + at(v_endx, 1) - at(v_startx, 0)) * s,
                                        (at(v_starty, 1) + at(v_endy, 1) - at(v_starty, 0)) * s, width, colour, colour,
                                        angle);
  // The level-select preview and the hardest step show the outline alone.
  if (get(self, v_room).I32() == rm_LevelSelect || puzzle::StepOn(4)) return;
  // One fan around the pivot: along edge A nudged up a pixel, across to the end of edge
  // B, back along edge B nudged down a pixel, to the start of edge B.
  draw_set_alpha(0.8f);
  draw_primitive_begin(6);
  draw_vertex(float(ox), float(oy));
  for (const Point& p : edgeA) draw_vertex(float(p.x), float(p.y - 1));
  draw_vertex(float(lineB.x2), float(lineB.y2));
  for (auto p = edgeB.rbegin(); p != edgeB.rend(); ++p) draw_vertex(float(p->x), float(p->y + 1));
  draw_vertex(float(lineA.x2), float(lineA.y2));
  draw_primitive_end();
}

// Band: an arc band of the given width along radius r; otherwise a sector filled out to
// the outer radius. At least 3 steps, in the draw colour and alpha.
void DrawCircleCurve(CInstance* self, double x, double y, double r, double steps, double start, double span,
                     double width, bool band) {
  GAME_FUNCTION_AS(twl_Script_draw_circle_curve);
  const double cx = x + 0.5, cy = y + 0.5;
  const double n = steps > 3 ? steps : 3;
  const double step = span / n, outer = r + width / 2, inner = r - width / 2, end = start + span;
  const auto vertex = [&](double radius, double d) {
    draw_vertex(float(cx + lengthdir_x(float(radius), float(d))), float(cy + lengthdir_y(float(radius), float(d))));
  };
  Ref i = var(self, v_i);
  if (band) {
    draw_primitive_begin(5);
    vertex(inner, start);
    for (i = 1; le(i, n); i += 1) {
      const double a = start + step * i.Real();
      vertex(outer, a - step);
      vertex(inner, a);
    }
    vertex(outer, end);
    vertex(inner, end);
  } else {
    draw_primitive_begin(6);
    draw_vertex(float(cx), float(cy));
    for (i = 1; le(i, n); i += 1) vertex(outer, start + step * i.Real() - step);
    vertex(outer, end);
  }
  draw_primitive_end();
}

}  // namespace drawing

namespace {

Value PointsArray(const std::vector<drawing::Point>& points) {
  Value array = Value::Array();
  for (size_t i = 0; i < points.size(); ++i) array.Elem(int32_t(i)) = array_of(points[i].x, points[i].y);
  return array;
}

}  // namespace

// (t, x0, y0, x1, y1, x2, y2, x3, y3) -> [x, y]
RValue& twl_Script_bezier_curve_point_find(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  const drawing::Point p = drawing::BezierCurvePoint(arg.Real(0), arg.Real(1), arg.Real(2), arg.Real(3), arg.Real(4),
                                                     arg.Real(5), arg.Real(6), arg.Real(7), arg.Real(8));
  return ret(result, array_of(p.x, p.y));
}

// (x, y, c1x, c1y, c2x, c2y, dx, dy, width, segments) -> [[x, y], ...]
RValue& twl_Script_draw_bezier(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, PointsArray(drawing::DrawBezier(arg.Real(0), arg.Real(1), arg.Real(2), arg.Real(3), arg.Real(4),
                                                     arg.Real(5), arg.Real(6), arg.Real(7), arg.Real(8),
                                                     arg.Real(9))));
}

// (ox, oy, x0, y0, x1, y1, x2, y2, x3, y3, width, colour, angle, segments) -> [[x, y], ...]
RValue& twl_Script_draw_bezier_rotated(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, PointsArray(drawing::DrawBezierRotated(
                         arg.Real(0), arg.Real(1), arg.Real(2), arg.Real(3), arg.Real(4), arg.Real(5), arg.Real(6),
                         arg.Real(7), arg.Real(8), arg.Real(9), arg.Real(10), arg.I32(11), arg.Real(12),
                         arg.Real(13))));
}

// (colour, width, segments of edge A, segments of edge B)
RValue& twl_Script_draw_jastrov_shape(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  drawing::DrawJastrowShape(self, other, arg.I32(0), arg.Real(1), arg.Real(2), arg.Real(3));
  return ret(result, 0);
}

// (x, y, r, steps, start, span, width, band)
RValue& twl_Script_draw_circle_curve(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  drawing::DrawCircleCurve(self, arg.Real(0), arg.Real(1), arg.Real(2), arg.Real(3), arg.Real(4), arg.Real(5),
                           arg.Real(6), arg.Truthy(7));
  return ret(result, 0);
}
