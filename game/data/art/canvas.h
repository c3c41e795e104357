// A small anti-aliased vector canvas for drawing the game's sprites at build time.
//
// Paths (lines, cubic curves, arcs) are filled with FreeType's outline rasteriser (exact
// area coverage, 256 levels) and stroked with FreeType's stroker; text is drawn from the
// outlines of Debian's DejaVu faces. Colours are composited in floating point, premultiplied,
// and turned into straight-alpha 8-bit frames at the end. Everything is deterministic.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "art.h"

namespace gameart {

// A colour with straight alpha, every component 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
};
// 0xRRGGBB and an alpha.
Color Rgb(uint32_t rgb, float alpha = 1.0f);
Color Grey(int level, float alpha = 1.0f);  // level 0..255
Color WithAlpha(Color c, float alpha);
Color Mix(Color a, Color b, float t);  // straight interpolation, t = 0 gives a

struct Point {
  double x = 0, y = 0;
};

// An affine transform: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Point Apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  Affine Then(const Affine& next) const;  // this, then next
  Affine Inverse() const;
  double Scale() const;  // the geometric mean of the axis scales
};

// Subpaths of lines and cubic curves in user coordinates (y down, pixel edges on
// integers). Arcs and shapes are turned into cubics on the spot.
class Path {
 public:
  Path& MoveTo(double x, double y);
  Path& LineTo(double x, double y);
  Path& QuadTo(double cx, double cy, double x, double y);
  Path& CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
  // An arc of the circle (cx, cy, r) from angle a0 to a1 in degrees, clockwise on the
  // screen for a1 > a0 (0 = +x, 90 = +y, that is down). Joins the current point with a line,
  // or starts a subpath when there is none.
  Path& Arc(double cx, double cy, double r, double a0, double a1);
  Path& Close();

  // Closed shapes, each its own subpath.
  Path& Rect(double x, double y, double w, double h);
  Path& RoundRect(double x, double y, double w, double h, double r);
  Path& Circle(double cx, double cy, double r);
  Path& Ellipse(double cx, double cy, double rx, double ry);
  Path& Polygon(const std::vector<Point>& pts);  // closed
  Path& Polyline(const std::vector<Point>& pts);  // open

  // Appends another path, mapped through t.
  Path& Append(const Path& other, const Affine& t = Affine());

  bool Empty() const { return subpaths_.empty(); }
  // The box of every point, control points included (so a little generous on curves).
  void Bounds(Point* min, Point* max) const;

  struct Segment {  // a line (cubic = false) or a cubic to p3 from the previous point
    bool cubic = false;
    Point p1, p2, p3;
  };
  struct Subpath {
    Point start;
    std::vector<Segment> segments;
    bool closed = false;
  };
  const std::vector<Subpath>& Subpaths() const { return subpaths_; }

 private:
  Subpath& Current();
  std::vector<Subpath> subpaths_;
  bool open_ = false;  // the last subpath takes more segments
};

// What a fill or stroke paints with: a colour or a gradient whose geometry is in the user
// coordinates at the time of drawing.
struct GradientStop {
  double t;
  Color color;
};
struct Paint {
  enum class Kind { kSolid, kLinear, kRadial } kind = Kind::kSolid;
  Color color;
  Point p0, p1;           // linear: t = 0 at p0, 1 at p1
  Point centre;           // radial: t = (distance - r0) / (r1 - r0)
  double r0 = 0, r1 = 1;
  std::vector<GradientStop> stops;
};
Paint Solid(Color c);
Paint Linear(Point p0, Point p1, std::vector<GradientStop> stops);
Paint Radial(Point centre, double r0, double r1, std::vector<GradientStop> stops);

enum class Cap { kButt, kRound, kSquare };
enum class Join { kMiter, kRound, kBevel };
enum class FillRule { kNonZero, kEvenOdd };
enum class Blend { kOver, kErase };  // erase: removes coverage x alpha from what is there

// The faces the art uses; all from fonts-dejavu-core.
enum class Face { kSans, kSansBold, kSansCondensed, kSansCondensedBold, kMonoBold };
enum class Align { kLeft, kCentre, kRight };

class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }

  void Clear(Color c);

  // State: transform, clip, global alpha and blend mode.
  void Save();
  void Restore();
  void Translate(double x, double y);
  void Rotate(double degrees);  // clockwise on the screen
  void Scale(double sx, double sy);
  void Transform(const Affine& t);  // applied before the current transform
  const Affine& Matrix() const { return state_.matrix; }
  void SetAlpha(double alpha) { state_.alpha = alpha; }
  void SetBlend(Blend b) { state_.blend = b; }
  // Narrows the clip to the inside of a path (anti-aliased).
  void Clip(const Path& path, FillRule rule = FillRule::kNonZero);

  void Fill(const Path& path, const Paint& paint, FillRule rule = FillRule::kNonZero);
  void Fill(const Path& path, Color c) { Fill(path, Solid(c)); }
  void Stroke(const Path& path, const Paint& paint, double width, Cap cap = Cap::kButt,
              Join join = Join::kMiter);
  void Stroke(const Path& path, Color c, double width, Cap cap = Cap::kButt,
              Join join = Join::kMiter) {
    Stroke(path, Solid(c), width, cap, join);
  }
  // Shorthands.
  void FillRect(double x, double y, double w, double h, Color c);
  void FillCircle(double cx, double cy, double r, Color c);
  void Line(double x0, double y0, double x1, double y1, Color c, double width,
            Cap cap = Cap::kButt);

  // Text: a baseline-anchored line of UTF-8 at pixel size `size`.
  void Text(const std::string& utf8, double x, double baselineY, double size, Face face,
            Align align, const Paint& paint);
  // The same, centred on (cx, cy) both ways (using the face's cap height).
  void TextCentred(const std::string& utf8, double cx, double cy, double size, Face face,
                   const Paint& paint);
  // Text as a path (for strokes and outlines).
  static Path TextPath(const std::string& utf8, double x, double baselineY, double size,
                       Face face, Align align);
  static double TextWidth(const std::string& utf8, double size, Face face);
  static double CapHeight(double size, Face face);

  // Draws another canvas's pixels (nearest sample at pixel centres) through the
  // current transform; used to reuse a drawn picture.
  void DrawCanvas(const Canvas& src, double x, double y);
  // Draws a straight-alpha frame of w x h with its top-left at (x, y) in device pixels,
  // scaled by `scale` (area-averaged when shrinking, nearest when growing). Ignores the
  // transform and the clip.
  void DrawFrame(const Frame& f, int w, int h, int x, int y, double scale);

  // The pixels as a straight-alpha frame. Fully transparent pixels take the colour of
  // their opaque neighbours so that filtered sampling shows no dark fringes.
  Frame ToFrame() const;
  // Premultiplied float RGBA of one pixel (for reading back in painters).
  Color PixelStraight(int x, int y) const;

 private:
  struct State {
    Affine matrix;
    double alpha = 1;
    Blend blend = Blend::kOver;
    std::shared_ptr<std::vector<float>> clip;  // coverage 0..1 per pixel, null = none
  };
  void Rasterise(const Path& devicePath, FillRule rule, std::vector<float>* coverageOut,
                 const Paint* paint);
  void RasteriseOutline(void* outline, std::vector<float>* coverageOut, const Paint* paint);
  Path ToDevice(const Path& p) const;

  int width_, height_;
  std::vector<float> px_;  // premultiplied RGBA
  State state_;
  std::vector<State> stack_;
  std::vector<float> scratch_;  // coverage of the fill in progress
};

}  // namespace gameart
