// The art canvas over FreeType's outline rasteriser and stroker.
#include "canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace gameart {

namespace {

constexpr double kPi = 3.14159265358979323846;

// One library serves the whole process and starts on first use. If the start throws, the static
// stays uninitialised, so the next call tries again. Faces and strokers are all created from this
// handle.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) throw std::runtime_error("art: FreeType would not start");
    return l;
  }();
  return lib;
}

// Rounds to the nearest 1/64 of a pixel, the 26.6 unit of FreeType outlines: 1.5 becomes 96, and
// 0.01 becomes 1 (0.64 rounded).
FT_Pos ToFixed(double v) { return static_cast<FT_Pos>(std::lround(v * 64.0)); }

// Device point (y down) to FreeType's raster space (y up), 26.6.
FT_Vector ToFt(Point p) { return FT_Vector{ToFixed(p.x), ToFixed(-p.y)}; }

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace

// ---- colours and transforms --------------------------------------------------------

Color Rgb(uint32_t rgb, float alpha) {
  return Color{((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f,
               alpha};
}
Color Grey(int level, float alpha) {
  // Clamps before dividing, so a level worked out slightly below 0 or above 255 still gives a
  // valid grey.
  float v = std::clamp(level, 0, 255) / 255.0f;
  return Color{v, v, v, alpha};
}
Color WithAlpha(Color c, float alpha) {
  c.a = alpha;
  return c;
}
Color Mix(Color a, Color b, float t) {
  return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
               a.a + (b.a - a.a) * t};
}

// Applying the result to a point equals applying this transform and then n. The offset e, f goes
// through n's linear part as well, and only then is n's own offset added.
Affine Affine::Then(const Affine& n) const {
  Affine r;
  r.a = n.a * a + n.c * b;
  r.b = n.b * a + n.d * b;
  r.c = n.a * c + n.c * d;
  r.d = n.b * c + n.d * d;
  r.e = n.a * e + n.c * f + n.e;
  r.f = n.b * e + n.d * f + n.f;
  return r;
}

Affine Affine::Inverse() const {
  double det = a * d - b * c;
  // A matrix that flattens the plane has no inverse. The identity stands in for it, so callers get
  // finite coordinates instead of a division by zero.
  if (det == 0) return Affine{};
  Affine r;
  r.a = d / det;
  r.b = -b / det;
  r.c = -c / det;
  r.d = a / det;
  // The offset must use the inverted linear part just computed: undoing the shift comes first in
  // effect, so e and f are mapped through the inverse and negated.
  r.e = -(r.a * e + r.c * f);
  r.f = -(r.b * e + r.d * f);
  return r;
}

// The absolute value keeps mirrored transforms, whose determinant is negative, usable. Scales of 2
// and 8 give sqrt(16) = 4, which is the factor Stroke applies to its line width.
double Affine::Scale() const { return std::sqrt(std::fabs(a * d - b * c)); }

// ---- paths -----------------------------------------------------------------------

Path::Subpath& Path::Current() {
  // Lets drawing calls work without a MoveTo. The new subpath starts at the end of the last stored
  // segment, at the last start if that subpath has no segments, or at the origin in an empty path.
  // While open_ is true, subpaths_ is never empty, which MoveTo and Close rely on.
  if (!open_) {
    Subpath s;
    s.start = subpaths_.empty() || subpaths_.back().segments.empty()
                  ? (subpaths_.empty() ? Point{} : subpaths_.back().start)
                  : subpaths_.back().segments.back().p3;
    subpaths_.push_back(s);
    open_ = true;
  }
  return subpaths_.back();
}

Path& Path::MoveTo(double x, double y) {
  // Drops a subpath that was started but never drawn to, so several MoveTo calls in a row leave
  // only the last one.
  if (open_ && subpaths_.back().segments.empty()) subpaths_.pop_back();
  subpaths_.push_back(Subpath{Point{x, y}, {}, false});
  open_ = true;
  return *this;
}

Path& Path::LineTo(double x, double y) {
  Segment s;
  s.p3 = {x, y};
  Current().segments.push_back(s);
  return *this;
}

Path& Path::QuadTo(double cx, double cy, double x, double y) {
  // Current() must run before p0 is read, because it may add the subpath whose start p0 is.
  Subpath& sp = Current();
  Point p0 = sp.segments.empty() ? sp.start : sp.segments.back().p3;
  Segment s;
  s.cubic = true;
  // Raises the quadratic to an identical cubic by placing each control point two thirds of the way
  // from an end to the quadratic's control point. From (0,0) by (3,3) to (6,0) the controls become
  // (2,2) and (4,2).
  s.p1 = {p0.x + 2.0 / 3.0 * (cx - p0.x), p0.y + 2.0 / 3.0 * (cy - p0.y)};
  s.p2 = {x + 2.0 / 3.0 * (cx - x), y + 2.0 / 3.0 * (cy - y)};
  s.p3 = {x, y};
  sp.segments.push_back(s);
  return *this;
}

Path& Path::CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  Segment s;
  s.cubic = true;
  s.p1 = {c1x, c1y};
  s.p2 = {c2x, c2y};
  s.p3 = {x, y};
  Current().segments.push_back(s);
  return *this;
}

Path& Path::Arc(double cx, double cy, double r, double a0, double a1) {
  double t0 = a0 * kPi / 180.0, t1 = a1 * kPi / 180.0;
  Point start{cx + r * std::cos(t0), cy + r * std::sin(t0)};
  // The joining line is added even when the current point is already the arc's start, as happens
  // in RoundRect. Stroke skips such zero-length lines, and in a fill they enclose no area.
  if (open_) {
    LineTo(start.x, start.y);
  } else {
    MoveTo(start.x, start.y);
  }
  double sweep = t1 - t0;
  // Splits the sweep into pieces of at most 90 degrees, since one cubic follows a longer arc
  // poorly. The small subtraction stops rounding error from turning an exact quarter into two
  // pieces: 90 degrees gives 1 and 100 degrees gives 2 of 50. A zero sweep still gives one piece,
  // so the division below holds.
  int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
  double step = sweep / n;
  // Length of the control arms as a fraction of the radius, about 0.5523 for a quarter turn. It
  // takes the sign of the sweep, so the same tangent formulas serve arcs running in either
  // direction.
  double k = 4.0 / 3.0 * std::tan(step / 4.0);
  for (int i = 0; i < n; ++i) {
    double u0 = t0 + step * i, u1 = u0 + step;
    Point p0{cx + r * std::cos(u0), cy + r * std::sin(u0)};
    Point p3{cx + r * std::cos(u1), cy + r * std::sin(u1)};
    CubicTo(p0.x - k * r * std::sin(u0), p0.y + k * r * std::cos(u0),
            p3.x + k * r * std::sin(u1), p3.y - k * r * std::cos(u1), p3.x, p3.y);
  }
  return *this;
}

Path& Path::Close() {
  // Does nothing when no subpath is open, so it may be called freely. The glyph code depends on
  // this, closing before its first contour and after glyphs without outlines.
  if (open_) {
    Subpath& sp = subpaths_.back();
    // A closing line that ends on the start adds nothing: the subpath closes by itself.
    if (!sp.segments.empty() && !sp.segments.back().cubic) {
      // Only a straight last segment is removed, because a cubic that returns to the start carries
      // shape of its own. The size test keeps a lone segment, so the subpath is not emptied.
      Point e = sp.segments.back().p3;
      if (std::fabs(e.x - sp.start.x) < 1e-9 && std::fabs(e.y - sp.start.y) < 1e-9 &&
          sp.segments.size() > 1)
        sp.segments.pop_back();
    }
    sp.closed = true;
    open_ = false;
  }
  return *this;
}

Path& Path::Rect(double x, double y, double w, double h) {
  MoveTo(x, y);
  LineTo(x + w, y);
  LineTo(x + w, y + h);
  LineTo(x, y + h);
  return Close();
}

Path& Path::RoundRect(double x, double y, double w, double h, double r) {
  // Limits the radius to half the shorter side so that opposite corners cannot overlap: a 10 by 4
  // box asked for radius 5 gets 2. A zero or negative radius, width or height ends up in Rect.
  r = std::min({r, w / 2, h / 2});
  if (r <= 0) return Rect(x, y, w, h);
  MoveTo(x + r, y);
  LineTo(x + w - r, y);
  Arc(x + w - r, y + r, r, -90, 0);
  LineTo(x + w, y + h - r);
  Arc(x + w - r, y + h - r, r, 0, 90);
  LineTo(x + r, y + h);
  Arc(x + r, y + h - r, r, 90, 180);
  LineTo(x, y + r);
  Arc(x + r, y + r, r, 180, 270);
  return Close();
}

Path& Path::Circle(double cx, double cy, double r) { return Ellipse(cx, cy, r, r); }

Path& Path::Ellipse(double cx, double cy, double rx, double ry) {
  // The same arm length that Arc computes for a quarter turn, 4/3 tan(22.5 degrees), here scaled
  // separately by each radius.
  const double k = 0.5522847498307936;
  MoveTo(cx + rx, cy);
  CubicTo(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
  CubicTo(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
  CubicTo(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
  CubicTo(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
  return Close();
}

Path& Path::Polygon(const std::vector<Point>& pts) {
  if (pts.empty()) return *this;
  MoveTo(pts[0].x, pts[0].y);
  for (size_t i = 1; i < pts.size(); ++i) LineTo(pts[i].x, pts[i].y);
  return Close();
}

Path& Path::Polyline(const std::vector<Point>& pts) {
  if (pts.empty()) return *this;
  MoveTo(pts[0].x, pts[0].y);
  for (size_t i = 1; i < pts.size(); ++i) LineTo(pts[i].x, pts[i].y);
  open_ = false;  // the next drawing call starts a new subpath
  return *this;
}

Path& Path::Append(const Path& other, const Affine& t) {
  for (const Subpath& s : other.subpaths_) {
    Subpath m;
    // Mapping the control points maps the whole curve exactly, because Bezier curves keep their
    // form under affine transforms. For lines p1 and p2 are mapped too, but they are not read.
    m.start = t.Apply(s.start);
    m.closed = s.closed;
    for (const Segment& g : s.segments) {
      Segment n = g;
      n.p1 = t.Apply(g.p1);
      n.p2 = t.Apply(g.p2);
      n.p3 = t.Apply(g.p3);
      m.segments.push_back(n);
    }
    subpaths_.push_back(m);
  }
  // The appended subpaths are finished as they stand, so a LineTo after this begins a new subpath
  // instead of extending the last one, even if that one was not closed.
  open_ = false;
  return *this;
}

void Path::Bounds(Point* min, Point* max) const {
  *min = {1e300, 1e300};
  *max = {-1e300, -1e300};
  auto take = [&](Point p) {
    min->x = std::min(min->x, p.x);
    min->y = std::min(min->y, p.y);
    max->x = std::max(max->x, p.x);
    max->y = std::max(max->y, p.y);
  };
  for (const Subpath& s : subpaths_) {
    take(s.start);
    for (const Segment& g : s.segments) {
      if (g.cubic) {
        take(g.p1);
        take(g.p2);
      }
      take(g.p3);
    }
  }
  // The box starts inside out, so it is still inverted only if no point was taken. An empty path
  // then reports a zero box at the origin.
  if (min->x > max->x) *min = *max = Point{};
}

// ---- paints ----------------------------------------------------------------------

Paint Solid(Color c) {
  Paint p;
  p.color = c;
  return p;
}

Paint Linear(Point p0, Point p1, std::vector<GradientStop> stops) {
  Paint p;
  p.kind = Paint::Kind::kLinear;
  p.p0 = p0;
  p.p1 = p1;
  p.stops = std::move(stops);
  return p;
}

Paint Radial(Point centre, double r0, double r1, std::vector<GradientStop> stops) {
  Paint p;
  p.kind = Paint::Kind::kRadial;
  p.centre = centre;
  p.r0 = r0;
  p.r1 = r1;
  p.stops = std::move(stops);
  return p;
}

namespace {

Color StopAt(const std::vector<GradientStop>& stops, double t) {
  // Stops must be in ascending order of t. With no stops the result is the default colour, opaque
  // black, and positions beyond either end take the nearest end's colour.
  if (stops.empty()) return Color{};
  if (t <= stops.front().t) return stops.front().color;
  for (size_t i = 1; i < stops.size(); ++i) {
    // Takes the first stop at or after t and blends from the one before: between stops at 0.2 and
    // 0.6, t = 0.3 gives u = 0.25. Two stops with the same t make a hard edge, where t itself
    // shows the first and anything above it blends from the second.
    if (t <= stops[i].t) {
      double span = stops[i].t - stops[i - 1].t;
      float u = span > 0 ? static_cast<float>((t - stops[i - 1].t) / span) : 1.0f;
      return Mix(stops[i - 1].color, stops[i].color, u);
    }
  }
  return stops.back().color;
}

// Evaluates a paint at a user-space point.
Color PaintAt(const Paint& p, Point u) {
  switch (p.kind) {
    case Paint::Kind::kSolid:
      return p.color;
    case Paint::Kind::kLinear: {
      double dx = p.p1.x - p.p0.x, dy = p.p1.y - p.p0.y;
      double len2 = dx * dx + dy * dy;
      // Projects the point onto the line from p0 to p1, so colour is constant across it. From
      // (0,0) to (10,0), the point (4,7) gives 40/100 = 0.4. If the two points coincide, t is 0
      // and the first stop is used.
      double t = len2 > 0 ? ((u.x - p.p0.x) * dx + (u.y - p.p0.y) * dy) / len2 : 0;
      return StopAt(p.stops, std::clamp(t, 0.0, 1.0));
    }
    case Paint::Kind::kRadial: {
      double dist = std::hypot(u.x - p.centre.x, u.y - p.centre.y);
      // r1 may be smaller than r0, which runs the gradient inward. Equal radii would divide by
      // zero, so they give the first stop everywhere.
      double t = p.r1 != p.r0 ? (dist - p.r0) / (p.r1 - p.r0) : 0;
      return StopAt(p.stops, std::clamp(t, 0.0, 1.0));
    }
  }
  return p.color;
}

}  // namespace

// ---- the canvas ------------------------------------------------------------------

// The rasteriser's span callback target: coverage per pixel and the box it touched.
struct SpanSink {
  int width, height;
  std::vector<float>* coverage;
  int minX, minY, maxX, maxY;  // inclusive box of written pixels
};

namespace {

void OnSpans(int y, int count, const FT_Span* spans, void* user) {
  SpanSink* sink = static_cast<SpanSink*>(user);
  // Raster row y spans y to y + 1 with y up, and device rows count down from the top, so row -1 is
  // device row 0 and row -height is the last one.
  int row = -y - 1;
  if (row < 0 || row >= sink->height) return;
  for (int i = 0; i < count; ++i) {
    const FT_Span& s = spans[i];
    int x0 = std::max<int>(0, s.x), x1 = std::min<int>(sink->width, s.x + s.len);
    if (x0 >= x1) continue;
    float cov = s.coverage / 255.0f;
    float* out = &(*sink->coverage)[static_cast<size_t>(row) * sink->width];
    // Stores instead of adding, because the rasteriser reports each pixel's final coverage once
    // per outline. Overlaps within a path are already resolved by the fill rule.
    for (int x = x0; x < x1; ++x) out[x] = cov;
    sink->minX = std::min(sink->minX, x0);
    sink->maxX = std::max(sink->maxX, x1 - 1);
    sink->minY = std::min(sink->minY, row);
    sink->maxY = std::max(sink->maxY, row);
  }
}

}  // namespace

// Sizes below 1 become 1, so the buffers are never empty. px_ is sized from the clamped members,
// which works because width_ and height_ are declared before it.
Canvas::Canvas(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      px_(static_cast<size_t>(width_) * height_ * 4, 0.0f) {}

Canvas::~Canvas() = default;

// Replaces every pixel, whatever the clip, alpha or blend mode. Colours are multiplied by alpha
// here because px_ holds premultiplied values.
void Canvas::Clear(Color c) {
  for (size_t i = 0; i < px_.size(); i += 4) {
    px_[i] = c.r * c.a;
    px_[i + 1] = c.g * c.a;
    px_[i + 2] = c.b * c.a;
    px_[i + 3] = c.a;
  }
}

// Copies the whole state, but the clip only as a shared pointer. That is sound because Clip
// installs a new buffer and never edits the one a saved state may hold.
void Canvas::Save() { stack_.push_back(state_); }

void Canvas::Restore() {
  // A Restore without a matching Save leaves the state as it is.
  if (stack_.empty()) return;
  state_ = stack_.back();
  stack_.pop_back();
}

// The new transform acts on points first and the existing matrix after it. Translate(10, 0)
// followed by Scale(2, 2) sends (1, 0) to (2, 0) and then to (12, 0).
void Canvas::Transform(const Affine& t) { state_.matrix = t.Then(state_.matrix); }

void Canvas::Translate(double x, double y) {
  Affine t;
  t.e = x;
  t.f = y;
  Transform(t);
}

void Canvas::Rotate(double degrees) {
  double r = degrees * kPi / 180.0;
  Affine t;
  t.a = std::cos(r);
  // With y pointing down, a positive angle turns clockwise: 90 degrees takes (1, 0) to (0, 1),
  // which is below the origin.
  t.b = std::sin(r);
  t.c = -std::sin(r);
  t.d = std::cos(r);
  Transform(t);
}

void Canvas::Scale(double sx, double sy) {
  Affine t;
  t.a = sx;
  t.d = sy;
  Transform(t);
}

Path Canvas::ToDevice(const Path& p) const {
  Path d;
  d.Append(p, state_.matrix);
  return d;
}

namespace {

// FreeType's outline of a device path (26.6, y up).
struct FtOutline {
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  // The element type comes from FT_Outline itself, so View can hand over the array without
  // converting it.
  std::vector<decltype(FT_Outline::n_contours)> ends;

  explicit FtOutline(const Path& p) {
    for (const Path::Subpath& s : p.Subpaths()) {
      // A subpath with no segments would become a contour of a single point, so it is left out.
      if (s.segments.empty()) continue;
      points.push_back(ToFt(s.start));
      tags.push_back(FT_CURVE_TAG_ON);
      for (const Path::Segment& g : s.segments) {
        if (g.cubic) {
          points.push_back(ToFt(g.p1));
          tags.push_back(FT_CURVE_TAG_CUBIC);
          points.push_back(ToFt(g.p2));
          tags.push_back(FT_CURVE_TAG_CUBIC);
        }
        points.push_back(ToFt(g.p3));
        tags.push_back(FT_CURVE_TAG_ON);
      }
      // Each contour is recorded by the index of its last point. FreeType closes contours itself,
      // so no closing point is added and the closed flag makes no difference to a fill.
      ends.push_back(static_cast<decltype(FT_Outline::n_contours)>(points.size() - 1));
    }
    // Keeps point indices within the 16-bit fields of FT_Outline. The check follows the loop, so
    // indices of an oversized path may already have been cut short, but the throw comes before
    // they can be used.
    if (points.size() > 32000) throw std::runtime_error("art: path too large for one outline");
  }

  // The result only points into this object's vectors, so the FtOutline must outlive it and must
  // not change while it is in use.
  FT_Outline View(FillRule rule) {
    FT_Outline o{};
    o.n_points = static_cast<decltype(o.n_points)>(points.size());
    o.n_contours = static_cast<decltype(o.n_contours)>(ends.size());
    o.points = points.data();
    o.tags = reinterpret_cast<decltype(o.tags)>(tags.data());
    o.contours = ends.data();
    o.flags = rule == FillRule::kEvenOdd ? FT_OUTLINE_EVEN_ODD_FILL : FT_OUTLINE_NONE;
    return o;
  }
};

}  // namespace

void Canvas::RasteriseOutline(void* outlinePtr, std::vector<float>* coverageOut,
                              const Paint* paint) {
  // Works in two ways. With coverageOut it only writes coverage there, for Clip; otherwise it
  // fills scratch_ and paints from it. The argument is an FT_Outline, passed untyped because the
  // header does not include FreeType.
  FT_Outline* outline = static_cast<FT_Outline*>(outlinePtr);
  // For a clip, returning here leaves the caller's buffer at zero, so clipping to an empty path
  // hides everything.
  if (outline->n_points == 0) return;
  // Coverage first, then composited here: the span order is the rasteriser's business.
  // The scratch buffer stays all zero between calls; only the touched box is cleared.
  std::vector<float>* cov = coverageOut;
  if (!cov) {
    if (scratch_.size() != static_cast<size_t>(width_) * height_)
      scratch_.assign(static_cast<size_t>(width_) * height_, 0.0f);
    cov = &scratch_;
  }
  // The box starts empty, with minima past the far edge and maxima at -1. A maxX still below 0
  // later means no pixel was written.
  SpanSink sink{width_, height_, cov, width_, height_, -1, -1};
  FT_Raster_Params params{};
  params.source = outline;
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
  params.gray_spans = OnSpans;
  params.user = &sink;
  params.clip_box.xMin = 0;
  // The clip box is in whole pixels with y up, so the canvas occupies rows -height to 0.
  params.clip_box.yMin = -height_;
  params.clip_box.xMax = width_;
  params.clip_box.yMax = 0;
  FT_Error err = FT_Outline_Render(Library(), outline, &params);
  if (coverageOut || !paint || sink.maxX < 0) return;
  // A failed render may have written some spans already. They must be wiped, or they would show up
  // in the next fill.
  if (err != 0) {
    for (int y = sink.minY; y <= sink.maxY; ++y)
      std::fill_n(&scratch_[static_cast<size_t>(y) * width_ + sink.minX], sink.maxX - sink.minX + 1, 0.0f);
    return;
  }

  // Gradients are defined in user coordinates, so pixel centres are mapped back through the
  // inverse matrix. Solid colours skip that step.
  Affine toUser = state_.matrix.Inverse();
  const std::vector<float>* clip = state_.clip.get();
  float alpha = static_cast<float>(state_.alpha);
  bool solid = paint->kind == Paint::Kind::kSolid;
  Color sc = paint->color;
  for (int y = sink.minY; y <= sink.maxY; ++y) {
    for (int x = sink.minX; x <= sink.maxX; ++x) {
      size_t at = static_cast<size_t>(y) * width_ + x;
      float c = scratch_[at];
      if (c <= 0) continue;
      // Cleared as soon as it is read and before the clip and alpha tests, so a pixel those tests
      // skip still leaves the scratch buffer zero for the next fill.
      scratch_[at] = 0;
      if (clip) c *= (*clip)[at];
      c *= alpha;
      if (c <= 0) continue;
      float* d = &px_[at * 4];
      if (state_.blend == Blend::kErase) {
        // Erasing scales all four premultiplied components alike, so what remains keeps its hue:
        // coverage 0.5 at alpha 1 halves the pixel. The paint's colour and its own alpha play no
        // part.
        float k = 1 - c;
        d[0] *= k;
        d[1] *= k;
        d[2] *= k;
        d[3] *= k;
        continue;
      }
      Color col = solid ? sc : PaintAt(*paint, toUser.Apply(Point{x + 0.5, y + 0.5}));
      // Premultiplied "over": the paint's alpha is weighted by coverage, clip and global alpha
      // together. White at alpha 0.5 fully covering opaque black gives 0.5 in each colour and 0.5
      // + 1 x 0.5 = 1 in alpha.
      float a = Clamp01(col.a) * c;
      float k = 1 - a;
      d[0] = col.r * a + d[0] * k;
      d[1] = col.g * a + d[1] * k;
      d[2] = col.b * a + d[2] * k;
      d[3] = a + d[3] * k;
    }
  }
}

void Canvas::Rasterise(const Path& devicePath, FillRule rule, std::vector<float>* coverageOut,
                       const Paint* paint) {
  // The outline holds the points that the view refers to, so it stays in scope until rasterising
  // is done.
  FtOutline o(devicePath);
  FT_Outline view = o.View(rule);
  RasteriseOutline(&view, coverageOut, paint);
}

void Canvas::Fill(const Path& path, const Paint& paint, FillRule rule) {
  Rasterise(ToDevice(path), rule, nullptr, &paint);
}

void Canvas::Clip(const Path& path, FillRule rule) {
  // The clip is fixed in device pixels under the current matrix, so later transforms do not move
  // it. The buffer is new each time because saved states may share the old one.
  auto cov = std::make_shared<std::vector<float>>(static_cast<size_t>(width_) * height_, 0.0f);
  Rasterise(ToDevice(path), rule, cov.get(), nullptr);
  if (state_.clip) {
    // Clips combine by multiplying coverage, so they can only shrink: a pixel half inside both
    // paths keeps 0.25.
    for (size_t i = 0; i < cov->size(); ++i) (*cov)[i] *= (*state_.clip)[i];
  }
  state_.clip = cov;
}

void Canvas::Stroke(const Path& path, const Paint& paint, double width, Cap cap, Join join) {
  Path dev = ToDevice(path);
  // The path is transformed first and stroked in device space, so the width needs scaling
  // separately. Under unequal scales the pen stays round and takes the mean scale instead of
  // stretching.
  double radius = width * 0.5 * state_.matrix.Scale();
  if (radius <= 0) return;
  FT_Stroker stroker = nullptr;
  if (FT_Stroker_New(Library(), &stroker) != 0) return;
  FT_Stroker_LineCap ftCap = cap == Cap::kRound    ? FT_STROKER_LINECAP_ROUND
                             : cap == Cap::kSquare ? FT_STROKER_LINECAP_SQUARE
                                                   : FT_STROKER_LINECAP_BUTT;
  FT_Stroker_LineJoin ftJoin = join == Join::kRound   ? FT_STROKER_LINEJOIN_ROUND
                               : join == Join::kBevel ? FT_STROKER_LINEJOIN_BEVEL
                                                      : FT_STROKER_LINEJOIN_MITER_FIXED;
  // The radius is in 26.6 units, while the miter limit of 4 is in 16.16 fixed point. Sharper
  // corners than the limit allows lose their point.
  FT_Stroker_Set(stroker, ToFixed(radius), ftCap, ftJoin, 4 << 16);
  for (const Path::Subpath& s : dev.Subpaths()) {
    if (s.segments.empty()) continue;
    FT_Vector start = ToFt(s.start);
    FT_Vector last = start;
    bool any = false;
    for (const Path::Segment& g : s.segments) {
      FT_Vector to = ToFt(g.p3);
      // Compared after rounding to 1/64 pixel, since a line that short has no direction for the
      // stroker to offset from. Cubics are passed on even if they end where they began, as a loop
      // does.
      if (!g.cubic && to.x == last.x && to.y == last.y) continue;  // degenerate
      if (!any) {
        // Begun only at the first usable segment, so a subpath made solely of zero-length lines
        // draws nothing, not even round caps. The last argument is 1 for an open line, which gets
        // caps; a closed one is joined back to its start.
        FT_Stroker_BeginSubPath(stroker, &start, s.closed ? 0 : 1);
        any = true;
      }
      if (g.cubic) {
        FT_Vector c1 = ToFt(g.p1), c2 = ToFt(g.p2);
        FT_Stroker_CubicTo(stroker, &c1, &c2, &to);
      } else {
        FT_Stroker_LineTo(stroker, &to);
      }
      last = to;
    }
    if (any) FT_Stroker_EndSubPath(stroker);
  }
  FT_UInt nPoints = 0, nContours = 0;
  FT_Stroker_GetCounts(stroker, &nPoints, &nContours);
  if (nPoints > 0) {
    FT_Outline out{};
    if (FT_Outline_New(Library(), nPoints, nContours, &out) == 0) {
      // FT_Outline_New sets the counts to the full capacity, and FT_Stroker_Export appends after
      // the points already counted. Without the reset it would write past the arrays.
      out.n_points = 0;
      out.n_contours = 0;
      FT_Stroker_Export(stroker, &out);
      // The new outline does not carry the even-odd flag, so it is filled by the non-zero rule and
      // a stroke that crosses itself stays solid.
      RasteriseOutline(&out, nullptr, &paint);
      FT_Outline_Done(Library(), &out);
    }
  }
  FT_Stroker_Done(stroker);
}

void Canvas::FillRect(double x, double y, double w, double h, Color c) {
  Fill(Path().Rect(x, y, w, h), c);
}

void Canvas::FillCircle(double cx, double cy, double r, Color c) {
  Fill(Path().Circle(cx, cy, r), c);
}

void Canvas::Line(double x0, double y0, double x1, double y1, Color c, double width, Cap cap) {
  Stroke(Path().MoveTo(x0, y0).LineTo(x1, y1), c, width, cap);
}

void Canvas::DrawCanvas(const Canvas& src, double x, double y) {
  // The offset applies before the current transform, so x and y are in user units and get scaled
  // and rotated with the picture.
  Affine m = Affine{1, 0, 0, 1, x, y}.Then(state_.matrix);
  Affine inv = m.Inverse();
  // The four mapped corners bound the area to visit. Going over target pixels and looking each one
  // up in the source leaves no holes when the picture is enlarged or rotated.
  Point corners[4] = {m.Apply({0, 0}), m.Apply({double(src.width_), 0}),
                      m.Apply({0, double(src.height_)}),
                      m.Apply({double(src.width_), double(src.height_)})};
  double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (const Point& p : corners) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  int x0 = std::max(0, static_cast<int>(std::floor(minX)));
  int x1 = std::min(width_, static_cast<int>(std::ceil(maxX)));
  int y0 = std::max(0, static_cast<int>(std::floor(minY)));
  int y1 = std::min(height_, static_cast<int>(std::ceil(maxY)));
  const std::vector<float>* clip = state_.clip.get();
  float alpha = static_cast<float>(state_.alpha);
  for (int py = y0; py < y1; ++py) {
    for (int pxl = x0; pxl < x1; ++pxl) {
      Point s = inv.Apply({pxl + 0.5, py + 0.5});
      int sx = static_cast<int>(std::floor(s.x)), sy = static_cast<int>(std::floor(s.y));
      // A rotated picture does not fill its bounding box, so centres that fall outside the source
      // are skipped.
      if (sx < 0 || sy < 0 || sx >= src.width_ || sy >= src.height_) continue;
      size_t at = static_cast<size_t>(py) * width_ + pxl;
      float k = alpha * (clip ? (*clip)[at] : 1.0f);
      const float* sp = &src.px_[(static_cast<size_t>(sy) * src.width_ + sx) * 4];
      float* d = &px_[at * 4];
      // Source pixels are already premultiplied, so one factor scales colour and alpha alike. The
      // blend mode is not consulted; pixels are always laid over what is there.
      float a = sp[3] * k, inv1 = 1 - a;
      d[0] = sp[0] * k + d[0] * inv1;
      d[1] = sp[1] * k + d[1] * inv1;
      d[2] = sp[2] * k + d[2] * inv1;
      d[3] = a + d[3] * inv1;
    }
  }
}

void Canvas::DrawFrame(const Frame& f, int w, int h, int x, int y, double scale) {
  // Draws nothing if the frame holds fewer than w x h pixels, which guards the indexing below. The
  // global alpha and blend mode have no effect on this method.
  if (w <= 0 || h <= 0 || scale <= 0 || f.size() < static_cast<size_t>(w) * h) return;
  int dw = std::max(1, static_cast<int>(std::lround(w * scale)));
  int dh = std::max(1, static_cast<int>(std::lround(h * scale)));
  for (int dy = 0; dy < dh; ++dy) {
    int ty = y + dy;
    if (ty < 0 || ty >= height_) continue;
    // The source rows that target row dy covers. Shrinking 8 rows to 3 gives 0-1, 2-4 and 5-7, so
    // each is used once. When enlarging, the range could be empty, so at least one row is taken,
    // which also keeps n above zero.
    int sy0 = dy * h / dh, sy1 = std::max(sy0 + 1, (dy + 1) * h / dh);
    for (int dx = 0; dx < dw; ++dx) {
      int tx = x + dx;
      if (tx < 0 || tx >= width_) continue;
      int sx0 = dx * w / dw, sx1 = std::max(sx0 + 1, (dx + 1) * w / dw);
      float r = 0, g = 0, b = 0, a = 0;
      int n = 0;
      for (int sy = sy0; sy < sy1; ++sy) {
        for (int sx = sx0; sx < sx1; ++sx) {
          uint32_t v = f[static_cast<size_t>(sy) * w + sx];
          float pa = (v >> 24) / 255.0f;
          // Colour is weighted by alpha before averaging, so transparent pixels do not tint the
          // result, and the average comes out premultiplied as px_ needs.
          r += (v & 0xFF) / 255.0f * pa;
          g += ((v >> 8) & 0xFF) / 255.0f * pa;
          b += ((v >> 16) & 0xFF) / 255.0f * pa;
          a += pa;
          ++n;
        }
      }
      r /= n;
      g /= n;
      b /= n;
      a /= n;
      float* d = &px_[(static_cast<size_t>(ty) * width_ + tx) * 4];
      float k = 1 - a;
      d[0] = r + d[0] * k;
      d[1] = g + d[1] * k;
      d[2] = b + d[2] * k;
      d[3] = a + d[3] * k;
    }
  }
}

Color Canvas::PixelStraight(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color{0, 0, 0, 0};
  const float* p = &px_[(static_cast<size_t>(y) * width_ + x) * 4];
  // Dividing by alpha turns the stored values into straight colour, so zero alpha has to be caught
  // first. It reads as transparent black, as does any position off the canvas.
  if (p[3] <= 0) return Color{0, 0, 0, 0};
  return Color{p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

Frame Canvas::ToFrame() const {
  size_t n = static_cast<size_t>(width_) * height_;
  Frame f(n, 0);
  auto to8 = [](float v) { return static_cast<uint32_t>(std::lround(Clamp01(v) * 255.0f)); };
  std::vector<uint8_t> has(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const float* p = &px_[i * 4];
    uint32_t a = to8(p[3]);
    // Tests the rounded alpha, so a trace of paint too faint for 8 bits counts as transparent and
    // is coloured by the passes below.
    if (a == 0) continue;
    uint32_t r = to8(p[0] / p[3]), g = to8(p[1] / p[3]), b = to8(p[2] / p[3]);
    f[i] = r | (g << 8) | (b << 16) | (a << 24);
    has[i] = 1;
  }
  // Two passes of colour bleeding into the transparent border.
  for (int pass = 0; pass < 2; ++pass) {
    // Reads from has and marks in next, so each pass grows by one ring only. Pixels coloured in
    // this pass become sources in the next, which reaches two pixels out; those further away stay
    // 0.
    std::vector<uint8_t> next = has;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        size_t i = static_cast<size_t>(y) * width_ + x;
        if (has[i]) continue;
        uint32_t sr = 0, sg = 0, sb = 0, cnt = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
            size_t j = static_cast<size_t>(ny) * width_ + nx;
            if (!has[j]) continue;
            sr += f[j] & 0xFF;
            sg += (f[j] >> 8) & 0xFF;
            sb += (f[j] >> 16) & 0xFF;
            ++cnt;
          }
        }
        if (cnt == 0) continue;
        // Adding half the count rounds the average to nearest: 255 and 254 give (509 + 1) / 2 =
        // 255. The alpha byte is left at 0, so the pixel stays invisible.
        f[i] = ((sr + cnt / 2) / cnt) | (((sg + cnt / 2) / cnt) << 8) | (((sb + cnt / 2) / cnt) << 16);
        next[i] = 1;
      }
    }
    has.swap(next);
  }
  return f;
}

// ---- text --------------------------------------------------------------------------

namespace {

const char* FaceFile(Face face) {
  switch (face) {
    case Face::kSans: return "DejaVuSans.ttf";
    case Face::kSansBold: return "DejaVuSans-Bold.ttf";
    case Face::kSansCondensed: return "DejaVuSansCondensed.ttf";
    case Face::kSansCondensedBold: return "DejaVuSansCondensed-Bold.ttf";
    case Face::kMonoBold: return "DejaVuSansMono-Bold.ttf";
  }
  return "DejaVuSans.ttf";
}

FT_Face LoadFace(Face face) {
  // Each face is opened once and kept for the life of the process. A face that fails to open
  // throws before it is stored, so a later call tries again.
  static std::map<Face, FT_Face> faces;
  auto it = faces.find(face);
  if (it != faces.end()) return it->second;
  std::string path = std::string("/usr/share/fonts/truetype/dejavu/") + FaceFile(face);
  FT_Face f = nullptr;
  if (FT_New_Face(Library(), path.c_str(), 0, &f) != 0)
    throw std::runtime_error("art: cannot open font " + path +
                             " (packages fonts-dejavu-core and fonts-dejavu-extra)");
  faces[face] = f;
  return f;
}

// Takes the sequence length from the lead byte and adds six bits per following byte: C3 A9 gives
// 3, then (3 << 6) | 0x29 = 0xE9. Input is not validated, and a sequence cut off by the end of the
// string yields the bits read so far.
std::vector<uint32_t> DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    int extra = 0;
    if (c >= 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if (c >= 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    }
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    out.push_back(cp);
  }
  return out;
}

// Carries one glyph's placement to the FreeType callbacks. Map scales font units to pixels and
// flips y, because fonts measure upwards from the baseline and the canvas measures down.
struct GlyphSink {
  Path* path;
  double ox, oy, scale;
  Point Map(const FT_Vector* v) const { return {ox + v->x * scale, oy - v->y * scale}; }
};

int GlyphMove(const FT_Vector* to, void* u) {
  auto* s = static_cast<GlyphSink*>(u);
  // FreeType reports only where a contour begins, so the start of one is what closes the one
  // before. The zero these callbacks return tells it to carry on.
  s->path->Close();
  Point p = s->Map(to);
  s->path->MoveTo(p.x, p.y);
  return 0;
}
int GlyphLine(const FT_Vector* to, void* u) {
  auto* s = static_cast<GlyphSink*>(u);
  Point p = s->Map(to);
  s->path->LineTo(p.x, p.y);
  return 0;
}
int GlyphConic(const FT_Vector* c, const FT_Vector* to, void* u) {
  auto* s = static_cast<GlyphSink*>(u);
  Point pc = s->Map(c), p = s->Map(to);
  s->path->QuadTo(pc.x, pc.y, p.x, p.y);
  return 0;
}
int GlyphCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
  auto* s = static_cast<GlyphSink*>(u);
  Point a = s->Map(c1), b = s->Map(c2), p = s->Map(to);
  s->path->CubicTo(a.x, a.y, b.x, b.y, p.x, p.y);
  return 0;
}

// Lays a line out: calls `glyph` for every glyph with its pen position in font units.
template <typename F>
double LayOut(const std::string& utf8, Face face, F glyph) {
  FT_Face f = LoadFace(face);
  double pen = 0;
  FT_UInt prev = 0;
  for (uint32_t cp : DecodeUtf8(utf8)) {
    FT_UInt gi = FT_Get_Char_Index(f, cp);
    // Index 0 means the face lacks the character, so no kerning is looked up beside it. Its
    // placeholder glyph is still loaded and advances the pen.
    if (prev && gi && FT_HAS_KERNING(f)) {
      FT_Vector k{};
      FT_Get_Kerning(f, prev, gi, FT_KERNING_UNSCALED, &k);
      pen += k.x;
    }
    // Unscaled loading keeps outlines and advances in font units, so layout does not depend on
    // size and no hinting shifts the shapes. A glyph that fails to load adds no width.
    if (FT_Load_Glyph(f, gi, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
      continue;
    // The callback must use f->glyph at once, because the next load on this shared face overwrites
    // it.
    glyph(f, pen);
    pen += f->glyph->advance.x;
    prev = gi;
  }
  return pen;
}

}  // namespace

double Canvas::TextWidth(const std::string& utf8, double size, Face face) {
  FT_Face f = LoadFace(face);
  // Runs the same layout as TextPath with a callback that does nothing, so measured and drawn
  // widths agree. Font units become pixels by size / units_per_EM: 1024 units at size 20 in a
  // 2048-unit em is 10 pixels.
  double w = LayOut(utf8, face, [](FT_Face, double) {});
  return w * size / f->units_per_EM;
}

double Canvas::CapHeight(double size, Face face) {
  FT_Face f = LoadFace(face);
  // Measures the flat-topped H as the height of capitals, and falls back to 0.7 of the size if
  // that glyph will not load.
  FT_UInt gi = FT_Get_Char_Index(f, 'H');
  if (FT_Load_Glyph(f, gi, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return size * 0.7;
  return static_cast<double>(f->glyph->metrics.height) * size / f->units_per_EM;
}

Path Canvas::TextPath(const std::string& utf8, double x, double baselineY, double size, Face face,
                      Align align) {
  // Alignment needs the full width before the first glyph is placed, so the text is laid out once
  // to measure and again to draw.
  double width = TextWidth(utf8, size, face);
  double startX = align == Align::kLeft ? x : align == Align::kCentre ? x - width / 2 : x - width;
  FT_Face f = LoadFace(face);
  double scale = size / f->units_per_EM;
  Path path;
  FT_Outline_Funcs funcs{GlyphMove, GlyphLine, GlyphConic, GlyphCubic, 0, 0};
  LayOut(utf8, face, [&](FT_Face face2, double pen) {
    GlyphSink sink{&path, startX + pen * scale, baselineY, scale};
    FT_Outline_Decompose(&face2->glyph->outline, &funcs, &sink);
    // GlyphMove closes a contour only when another follows, so the glyph's last one is closed
    // here. Left open, it would get end caps when the text is stroked.
    path.Close();
  });
  return path;
}

void Canvas::Text(const std::string& utf8, double x, double baselineY, double size, Face face,
                  Align align, const Paint& paint) {
  Fill(TextPath(utf8, x, baselineY, size, face, align), paint);
}

void Canvas::TextCentred(const std::string& utf8, double cx, double cy, double size, Face face,
                         const Paint& paint) {
  // The baseline sits half the cap height below the centre, since y grows downwards: with capitals
  // 14 pixels high and cy = 50 it is at 57, and they span 43 to 57. Descenders are not considered.
  Text(utf8, cx, cy + CapHeight(size, face) / 2, size, face, Align::kCentre, paint);
}

}  // namespace gameart
