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

// (t, x0, y0, x1, y1, x2, y2, x3, y3) -> [x, y].
RValue& twl_Script_bezier_curve_point_find(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const double t = arg.Real(0);
  double p[8];
  for (int k = 0; k < 8; ++k) p[k] = arg.Real(k + 1);
  double x = 0, y = 0;
  BezierPoint(t, p, &x, &y);
  return ret(result, array_of(x, y));
}

// (x, y, c1x, c1y, c2x, c2y, dx, dy, width, segments) -> the curve's points at t = 1/n ..
// 1. The first control point is relative to the start, the end to the start and the second
// control point to the end. Each piece runs 2 % past the next point so the thick pieces
// overlap without gaps; width 0 draws nothing but still gives the points.
RValue& twl_Script_draw_bezier(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const double x = arg.Real(0), y = arg.Real(1);
  const double c1x = arg.Real(2), c1y = arg.Real(3), c2x = arg.Real(4), c2y = arg.Real(5);
  const double dx = arg.Real(6), dy = arg.Real(7);
  const double width = arg.Real(8), segments = arg.Real(9);
  const double p[8] = {x, y, x + c1x, y + c1y, x + dx + c2x, y + dy + c2y, x + dx, y + dy};
  Value points = Value::Array();
  double prevX = x, prevY = y;
  // A count that is no whole number stops at the last whole step rather than running on.
  for (int32_t i = 0; lt(double(i), segments); ++i) {
    double ptX = 0, ptY = 0;
    BezierPoint((i + 1) / segments, p, &ptX, &ptY);
    const double ex = (ptX - prevX) * 1.02, ey = (ptY - prevY) * 1.02;
    if (gt(width, 0)) draw_line_width(float(prevX), float(prevY), float(prevX + ex), float(prevY + ey), float(width));
    prevX = ptX;
    prevY = ptY;
    points.Elem(i) = array_of(ptX, ptY);
  }
  return ret(result, points);
}

// (ox, oy, x0, y0, x1, y1, x2, y2, x3, y3, width, colour, angle, segments) -> the points of
// the cubic through the four local points turned about (ox, oy), drawn in `colour` with
// round caps at both ends.
RValue& twl_Script_draw_bezier_rotated(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const double ox = arg.Real(0), oy = arg.Real(1);
  double local[8];
  for (int k = 0; k < 8; ++k) local[k] = arg.Real(k + 2);
  const double width = arg.Real(10);
  draw_set_colour(arg.I32(11));
  const double angle = arg.Real(12);
  const Value segments = arg[13];
  double q[8];
  for (int k = 0; k < 4; ++k) Turn(ox, oy, local[2 * k], local[2 * k + 1], angle, &q[2 * k], &q[2 * k + 1]);
  // draw_bezier takes its second control point relative to the end.
  Value points = call(twl_Script_draw_bezier, self, other, q[0], q[1], q[2] - q[0], q[3] - q[1], q[4] - q[0],
                      q[5] - q[1], q[6] - q[0], q[7] - q[1], width, segments);
  if (argc > 13 && gt(width, 0)) {
    draw_circle(float(q[0]), float(q[1]), float(width * 0.5), false);
    draw_circle(float(q[6]), float(q[7]), float(width * 0.5), false);
  }
  return ret(result, points);
}

// (colour, width, segments of edge A, segments of edge B): the calling instance's Jastrow
// ring segment: two curved edges, two straight ends and, in a level, a translucent fill.
RValue& twl_Script_draw_jastrov_shape(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const Value colour = arg[0], width = arg[1], segmentsA = arg[2], segmentsB = arg[3];
  const double s = var(self, v_scale).Real();
  const auto at = [&](const GameVarRef& v, int edge) { return var(self, v).At(edge).Real(); };
  const double ox = at(v_startx, 0), oy = at(v_starty, 0);
  const double angle = var(self, v_ang).Real();
  const double bx = at(v_startx, 1) * s - at(v_startx, 0) * s;
  const double by = at(v_starty, 1) * s - at(v_starty, 0) * s;
  // The edges draw opaque so their overlapping pieces do not darken where they meet.
  call(b_gpu_set_blendenable, self, other, false);
  const Value edgeA = call(twl_Script_draw_bezier_rotated, self, other, ox, oy, 0, 0, at(v_control1x, 0) * s,
                           at(v_control1y, 0) * s, at(v_control2x, 0) * s, at(v_control2y, 0) * s, at(v_endx, 0) * s,
                           at(v_endy, 0) * s, width, colour, angle, segmentsA);
  const Value edgeB = call(twl_Script_draw_bezier_rotated, self, other, ox, oy, bx, by, bx + at(v_control1x, 1) * s,
                           by + at(v_control1y, 1) * s, bx + at(v_control2x, 1) * s, by + at(v_control2y, 1) * s,
                           bx + at(v_endx, 1) * s, by + at(v_endy, 1) * s, width, colour, angle, segmentsB);
  call(b_gpu_set_blendenable, self, other, true);
  const Value lineA =
      call(twl_Script_draw_line_rotated, self, other, ox, oy, 0, 0, bx, by, width, colour, colour, angle);
  const Value lineB = call(twl_Script_draw_line_rotated, self, other, ox, oy, at(v_endx, 0) * s, at(v_endy, 0) * s,
                           (at(v_startx, 1) + at(v_endx, 1) - at(v_startx, 0)) * s,
                           (at(v_starty, 1) + at(v_endy, 1) - at(v_starty, 0)) * s, width, colour, colour, angle);
  // The level-select preview and the hardest step show the outline alone.
  if (get(self, v_room).I32() == rm_LevelSelect || puzzle::StepOn(4))
    return ret(result, 0);
  // One fan around the pivot: along edge A nudged up a pixel, across to the end of edge
  // B, back along edge B nudged down a pixel, to the start of edge B.
  draw_set_alpha(0.8f);
  draw_primitive_begin(6);
  draw_vertex(float(ox), float(oy));
  for (int32_t k = 0; k < edgeA.Length(); ++k) {
    const Value p = edgeA.At(k);
    draw_vertex(float(p.At(0).Real()), float(p.At(1).Real() - 1));
  }
  draw_vertex(float(lineB.At(2).Real()), float(lineB.At(3).Real()));
  for (int32_t k = edgeB.Length() - 1; k >= 0; --k) {
    const Value p = edgeB.At(k);
    draw_vertex(float(p.At(0).Real()), float(p.At(1).Real() + 1));
  }
  draw_vertex(float(lineA.At(2).Real()), float(lineA.At(3).Real()));
  draw_primitive_end();
  return ret(result, 0);
}

// (x, y, r, steps, start, span, width, band): an arc band of the given width along radius r
// (band true) or a sector filled out to the outer radius, in at least 3 steps, in the draw
// colour and alpha. The loop counter is the calling instance's `i`.
RValue& twl_Script_draw_circle_curve(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const double cx = arg.Real(0) + 0.5, cy = arg.Real(1) + 0.5;
  const double r = arg.Real(2), steps = arg.Real(3), start = arg.Real(4), span = arg.Real(5);
  const double width = arg.Real(6);
  const bool band = arg.Truthy(7);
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
  return ret(result, 0);
}
