// Recurring shapes and pictograms of the art.
#include "shapes.h"

#include <cmath>

namespace gameart {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Maps unit-box coordinates (centred, side 1) through a rotation onto the caller's box.
struct Frame2 {
  double cx, cy, s, cosA, sinA;
  Frame2(double x, double y, double side, double angleDeg)
      : cx(x), cy(y), s(side), cosA(std::cos(angleDeg * kPi / 180)), sinA(std::sin(angleDeg * kPi / 180)) {}
  // Rotates first, then scales and shifts. With y pointing down a positive angle turns clockwise
  // on screen: at 90 degrees (0.42, 0) lands at (cx, cy + 0.42 s), so a right-pointing glyph
  // points down.
  Point operator()(double u, double v) const {
    return {cx + (u * cosA - v * sinA) * s, cy + (u * sinA + v * cosA) * s};
  }
};

// Closed outlines are meant for filling; open ones stay a polyline, so a stroke adds no line from
// the last point back to the first.
Path PolyPath(const Frame2& f, std::initializer_list<std::pair<double, double>> pts, bool closed) {
  std::vector<Point> out;
  for (auto [u, v] : pts) out.push_back(f(u, v));
  Path p;
  return closed ? p.Polygon(out) : p.Polyline(out);
}

}  // namespace

// Corners run clockwise on screen from the top point. For a centre of (0, 0), w 100, h 120 and
// slant 30 they start (0, -60), (50, -30), (50, 30).
std::vector<Point> ButtonHexagon(double cx, double cy, double w, double h, double slant) {
  double a = w / 2, b = h / 2;
  return {{cx, cy - b},         {cx + a, cy - b + slant}, {cx + a, cy + b - slant},
          {cx, cy + b},         {cx - a, cy + b - slant}, {cx - a, cy - b + slant}};
}

// Moves each corner along the sum of its two edges' outward normals, scaled so that both edges
// shift by exactly d. Either winding works, and fewer than three points come back unchanged.
std::vector<Point> OffsetPolygon(const std::vector<Point>& pts, double d) {
  size_t n = pts.size();
  if (n < 3) return pts;
  // Orientation decides which side is outwards.
  double area = 0;
  for (size_t i = 0; i < n; ++i) {
    const Point& p = pts[i];
    const Point& q = pts[(i + 1) % n];
    area += p.x * q.y - q.x * p.y;
  }
  double sign = area > 0 ? 1 : -1;  // y down: positive area is clockwise on screen
  std::vector<Point> out(n);
  for (size_t i = 0; i < n; ++i) {
    const Point& prev = pts[(i + n - 1) % n];
    const Point& cur = pts[i];
    const Point& next = pts[(i + 1) % n];
    auto normal = [&](Point a, Point b) {
      double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
      // Unit normal pointing out of the polygon; sign flips it for outlines that run the other way
      // round.
      return Point{sign * dy / len, -sign * dx / len};
    };
    Point n1 = normal(prev, cur), n2 = normal(cur, next);
    double bx = n1.x + n2.x, by = n1.y + n2.y;
    double dot = 1 + n1.x * n2.x + n1.y * n2.y;  // 2 cos^2(half angle)
    // The summed normals have length 2 cos(half angle), so dividing by dot gives the mitre length
    // d / cos(half angle). At a square's corner dot is 1 and the point moves by d in both x and y.
    // When the edges fold back on each other dot nears 0, and plain d avoids the division.
    double k = dot > 1e-9 ? d / dot : d;
    out[i] = {cur.x + bx * k, cur.y + by * k};
  }
  return out;
}

std::vector<Point> RegularPolygon(double cx, double cy, double r, int n, double startDeg) {
  std::vector<Point> pts;
  for (int i = 0; i < n; ++i) {
    double a = (startDeg + 360.0 * i / n) * kPi / 180;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return pts;
}

// Outer and inner corners alternate every 180 / n degrees, beginning with an outer one: five
// points give ten corners, 36 degrees apart.
std::vector<Point> Star(double cx, double cy, double outer, double inner, int n, double startDeg) {
  std::vector<Point> pts;
  for (int i = 0; i < 2 * n; ++i) {
    double a = (startDeg + 180.0 * i / n) * kPi / 180;
    double r = i % 2 == 0 ? outer : inner;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return pts;
}

Path ArrowGlyph(double cx, double cy, double s, double angleDeg) {
  Frame2 f(cx, cy, s, angleDeg);
  return PolyPath(f,
                  {{-0.42, -0.1}, {0.05, -0.1}, {0.05, -0.3}, {0.42, 0}, {0.05, 0.3}, {0.05, 0.1},
                   {-0.42, 0.1}},
                  true);
}

Path Chevron(double cx, double cy, double s, double angleDeg) {
  Frame2 f(cx, cy, s, angleDeg);
  return PolyPath(f, {{-0.15, -0.32}, {0.17, 0}, {-0.15, 0.32}}, false);
}

Path GearGlyph(double cx, double cy, double s) {
  const int teeth = 8;
  double outer = 0.46 * s, root = 0.34 * s;
  std::vector<Point> pts;
  for (int i = 0; i < teeth; ++i) {
    double base = 360.0 * i / teeth;
    // Each tooth rises from the root circle at -14 degrees, is flat from -8 to 8 and falls back at
    // 14. Teeth sit 45 degrees apart, which leaves 17 degrees of root between them.
    for (auto [da, r] : {std::pair{-14.0, root}, {-8.0, outer}, {8.0, outer}, {14.0, root}}) {
      double a = (base + da) * kPi / 180;
      pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
  }
  Path p;
  p.Polygon(pts);
  p.Circle(cx, cy, 0.15 * s);
  return p;  // fill even-odd for the hole
}

Path SpeakerGlyph(double cx, double cy, double s) {
  Frame2 f(cx, cy, s, 0);
  return PolyPath(f,
                  {{-0.42, -0.14}, {-0.2, -0.14}, {0.06, -0.38}, {0.06, 0.38}, {-0.2, 0.14},
                   {-0.42, 0.14}},
                  true);
}

Path PadlockBody(double cx, double cy, double s) {
  return Path().RoundRect(cx - 0.34 * s, cy - 0.06 * s, 0.68 * s, 0.5 * s, 0.08 * s);
}

// The legs start 0.02 s below the top edge of PadlockBody, so the two pictures join without a gap.
Path PadlockShackle(double cx, double cy, double s, bool open) {
  double r = 0.21 * s, top = cy - 0.22 * s;
  Path p;
  // Open lifts the bow by 0.12 s and ends the right leg at cy - 0.24 s, clear of the body, while
  // the left leg stays in it.
  if (open) {
    p.MoveTo(cx - r, cy - 0.04 * s).LineTo(cx - r, top - 0.12 * s);
    p.Arc(cx, top - 0.12 * s, r, 180, 360);
    p.LineTo(cx + r, top - 0.02 * s);
  } else {
    p.MoveTo(cx - r, cy - 0.04 * s).LineTo(cx - r, top);
    p.Arc(cx, top, r, 180, 360);
    p.LineTo(cx + r, cy - 0.04 * s);
  }
  return p;
}

Path TickGlyph(double cx, double cy, double s) {
  Frame2 f(cx, cy, s, 0);
  return PolyPath(f, {{-0.34, 0.02}, {-0.1, 0.26}, {0.36, -0.26}}, false);
}

Path CrossGlyph(double cx, double cy, double s) {
  double d = 0.3 * s;
  Path p;
  p.MoveTo(cx - d, cy - d).LineTo(cx + d, cy + d);
  p.MoveTo(cx + d, cy - d).LineTo(cx - d, cy + d);
  return p;
}

// The first point is the hot spot itself; the rest of the outline lies below and to the right,
// within 0.55 s by 0.9 s.
Path PointerArrow(double tipX, double tipY, double s) {
  Path p;
  std::vector<Point> pts;
  for (auto [u, v] : {std::pair{0.0, 0.0}, {0.0, 0.78}, {0.19, 0.61}, {0.32, 0.9}, {0.44, 0.85},
                      {0.31, 0.56}, {0.55, 0.56}})
    pts.push_back({tipX + u * s, tipY + v * s});
  return p.Polygon(pts);
}

// The hot spot is the top middle of the index finger. Fingers and palm overlap, so an even-odd
// fill would cut holes where they meet.
Path HandPointer(double tipX, double tipY, double s) {
  Path p;
  auto rr = [&](double x, double y, double w, double h, double r) {
    p.RoundRect(tipX + x * s, tipY + y * s, w * s, h * s, r * s);
  };
  rr(-0.09, 0.0, 0.18, 0.6, 0.09);    // index finger
  rr(0.09, 0.34, 0.15, 0.34, 0.07);   // middle finger
  rr(0.22, 0.38, 0.14, 0.32, 0.07);   // ring finger
  rr(0.34, 0.43, 0.12, 0.28, 0.06);   // little finger
  rr(-0.09, 0.45, 0.55, 0.47, 0.14);  // palm
  // Thumb, leaning out to the left.
  std::vector<Point> thumb = {{tipX - 0.09 * s, tipY + 0.55 * s}, {tipX - 0.3 * s, tipY + 0.42 * s},
                              {tipX - 0.38 * s, tipY + 0.52 * s}, {tipX - 0.1 * s, tipY + 0.8 * s}};
  p.Polygon(thumb);
  return p;
}

Path ShuffleArrows(double cx, double cy, double s) {
  Frame2 f(cx, cy, s, 0);
  Path p;
  // The control points share the height of the end they belong to, so both curves leave and arrive
  // level, in line with the arrow heads. They stop at 0.3, short of the head tips at 0.38, so the
  // line does not poke through.
  Point a0 = f(-0.4, -0.22), a1 = f(0.3, 0.22), b0 = f(-0.4, 0.22), b1 = f(0.3, -0.22);
  p.MoveTo(a0.x, a0.y).CubicTo(f(0, -0.22).x, f(0, -0.22).y, f(-0.05, 0.22).x, f(-0.05, 0.22).y, a1.x,
                               a1.y);
  p.MoveTo(b0.x, b0.y).CubicTo(f(0, 0.22).x, f(0, 0.22).y, f(-0.05, -0.22).x, f(-0.05, -0.22).y, b1.x,
                               b1.y);
  // Arrow heads.
  for (double v : {-0.22, 0.22}) {
    Point h0 = f(0.2, v - 0.12), h1 = f(0.38, v), h2 = f(0.2, v + 0.12);
    p.MoveTo(h0.x, h0.y).LineTo(h1.x, h1.y).LineTo(h2.x, h2.y);
  }
  return p;
}

// Traces a lemniscate: t = 0 gives the right end at 0.42 s, a quarter turn gives the crossing at
// the centre, and half a turn the left end.
Path InfinityGlyph(double cx, double cy, double s) {
  std::vector<Point> pts;
  const int n = 96;
  for (int i = 0; i <= n; ++i) {
    double t = 2 * kPi * i / n;
    double d = 1 + std::sin(t) * std::sin(t);
    pts.push_back({cx + 0.42 * s * std::cos(t) / d, cy + 0.42 * s * std::sin(t) * std::cos(t) / d});
  }
  Path p;
  p.Polygon(pts);
  return p;
}

// Sweeps 290 degrees and leaves a 70 degree gap near the top, into which RefreshHead points.
Path RefreshGlyph(double cx, double cy, double s) {
  Path p;
  p.Arc(cx, cy, 0.3 * s, -60, 230);
  return p;
}

// The angle -60 and radius 0.3 s repeat RefreshGlyph's arc start; change them together or the head
// comes away from the arc.
Path RefreshHead(double cx, double cy, double s) {
  double a = -60 * kPi / 180;
  Point tip{cx + 0.3 * s * std::cos(a), cy + 0.3 * s * std::sin(a)};
  // A triangle pointing along the arc's direction at its start (counter-clockwise).
  Point dir{std::sin(a), -std::cos(a)};
  Point nrm{std::cos(a), std::sin(a)};
  double k = 0.16 * s;
  // The apex lies 0.16 s past the arc's start and the base 0.048 s behind it, so the head covers
  // the line's end.
  std::vector<Point> pts = {{tip.x + dir.x * k, tip.y + dir.y * k},
                            {tip.x - dir.x * k * 0.3 + nrm.x * k, tip.y - dir.y * k * 0.3 + nrm.y * k},
                            {tip.x - dir.x * k * 0.3 - nrm.x * k, tip.y - dir.y * k * 0.3 - nrm.y * k}};
  return Path().Polygon(pts);
}

}  // namespace gameart
